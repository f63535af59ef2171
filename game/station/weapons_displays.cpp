// The weapons screen's displays: the viewer on the target (or on the own ship), the subsystem
// list that picks the sub-target, the own and target panels, the mount indicators, and the
// screen's tear-down.
#include "game/station/weapons.h"

#include "engine/d3d_frame.h"
#include "game/ai/plans/perception.h"
#include "game/base/clock.h"
#include "game/scene/viewer.h"
#include "game/ship/radar.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/station/columns.h"
#include "game/station/damgstat.h"
#include "game/station/gauge.h"
#include "game/station/hud_pictures.h"
#include "game/station/list.h"
#include "game/station/scan.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The shade row the panels draw their pictures through: (26, 6, 0) in 5-bit components.
constexpr int kPanelShade = (26 << 10) | (6 << 5) | 0;
constexpr int kFontList = 110;
constexpr int kFontSmall = 111;
constexpr uint64_t kFacingActive = kResOnline;

// Packs three 5-bit parts into one RGB555 value and looks up its palette index. Each part must be
// 0 to 31, since a larger one would spill into its neighbour's bits. For example, (20, 0, 0) packs
// to 20480.
int cube(int r, int g, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

// The target pointer is cast without a runtime check, so the kind test is what makes the cast
// valid. A null ship, or a target of another kind, gives null, which callers read as "no target".
Ship* target_ship(const Ship* s)
{
    if (s == nullptr || s->targetKind != kTargetShip) {
        return nullptr;
    }
    return static_cast<Ship*>(s->target);
}


// The fill takes a width and height while the draw call takes the opposite corner, so both
// describe one box: 275 + 130 = 405 and 40 + 162 = 202.
void clear_list_area()
{
    windowFillRect(275, 40, 130, 162, 0.0f, 0.0f, 0.0f);
    windowDrawRect(275, 40, 405, 202);
}

// Order matters here: the old viewer closes before another opens, and the viewed ship is stored
// before the list is filled, because weaponsFillSubsystems reads it from the state.
void switch_view(Ship* object)
{
    WeaponsState& g = weaponsState();
    if (g.viewerUp) {
        viewerClose(nullptr, 0);
        g.viewerUp = false;
    }
    g.viewed = object;
    weaponsFillSubsystems();
    weaponsOpenViewer(object);
}

}  // namespace

// The shield facings in panel order (fore, aft, port, starboard, top, bottom) as the ship record
// keeps them (fore, aft, starboard, port, top, bottom).
static constexpr int kFacingOrder[6] = {0, 1, 3, 2, 4, 5};

void weaponsDrawFacings(const Ship* s, const int pictures[6], int x, int y)
{
    for (int i = 0; i < 6; ++i) {
        // The picture index follows panel order but the facing comes through kFacingOrder, so slot
        // 2 (port) reads the ship's entry 3. Facings that are missing or not online are skipped;
        // the rest are drawn over each other at the same origin.
        const Resource* facing = s->shieldFacings[kFacingOrder[i]];
        if (facing == nullptr || (facing->flags & kFacingActive) == 0) {
            continue;
        }
        int w = 0;
        int h = 0;
        const uint8_t* rle = hudGetPicture(pictures[i], &w, &h);
        weaponsDrawShaded(rle, w, h, x, y, kPanelShade);
    }
}

void weaponsDrawSilhouette(const Ship* s, int x, int y)
{
    int w = 0;
    int h = 0;
    const uint8_t* rle = shipRadarBaseMask(s, &w, &h);
    weaponsDrawShaded(rle, w, h, x, y, kPanelShade);
}

// viewerOpen returns 0 on success, and viewerUp records that result. The lighting, picking and
// zoom settings are applied only to a viewer that did open; after a failure weaponsDrawViewer
// simply does nothing.
void weaponsOpenViewer(Ship* object)
{
    WeaponsState& g = weaponsState();
    viewerSetStyle(-1, -1);
    viewerSetOwnFrame(1);
    g.viewerUp = viewerOpen(object, nullptr, 0, 18, 17, 206, 184, cube(0, 0, 0), nullptr, nullptr,
                            weaponsViewerClear) == 0;
    if (g.viewerUp) {
        viewerSetIsolatedLighting(0);
        viewerSetPicking(0);
        viewerZoomBy(0.2f);
    }
}

void weaponsViewerClear()
{
    // Zero means the buffer was not locked, so this path must leave without unlocking.
    if (d3d_LockBuffer(0) == 0) {
        return;
    }
    uint8_t* colour = g_lockedBuffer.colour;
    const int pitch = g_lockedBuffer.colour_pitch;
    const int width = g_lockedBuffer.colour_desc.width;
    const int height = g_lockedBuffer.colour_desc.height;
    // The writes below go straight to memory, so the buffer must reach at least 225 by 202 pixels.
    // A smaller one is left untouched, yet still unlocked at the end.
    if (colour != nullptr && width >= 18 + 207 && height >= 17 + 185) {
        for (int row = 0; row < 185; ++row) {
            // Pixels are two bytes wide here: each row skips 36 bytes and clears 414. Rows are
            // stepped by the pitch, which may be larger than the visible width.
            std::memset(colour + static_cast<ptrdiff_t>(17 + row) * pitch + 18 * 2, 0, 207 * 2);
        }
    }
    d3d_UnlockBuffer();
}

void weaponsViewerPause()
{
    // Tear-down sets the viewed ship to null, so a pause or resume arriving after it changes
    // nothing in the viewer.
    if (weaponsState().viewed != nullptr) {
        viewerSetOwnFrame(0);
    }
}

void weaponsViewerResume()
{
    if (weaponsState().viewed != nullptr) {
        viewerSetOwnFrame(1);
    }
}

void weaponsBuildList()
{
    WeaponsState& g = weaponsState();
    g.list = listNew();
    if (g.list == nullptr) {
        return;
    }
    // The box, callbacks and style are set before the first fill, so the items arrive in a list
    // that is already configured.
    listSetBox(g.list, 280, 45, 115, 152);
    listSetSelectCallback(g.list, weaponsSubsystemSelect);
    listSetDrawItemCallback(g.list, weaponsDrawSubsystem);
    listSetStyle(g.list, kListWrapped);
    weaponsFillSubsystems();
}

void weaponsFillSubsystems()
{
    WeaponsState& g = weaponsState();
    Ship* v = g.viewed;
    // The count is reset before the null test, so with no viewed ship the draw and select
    // callbacks reject every index instead of using stale entries.
    g.itemCount = 0;
    if (v == nullptr) {
        return;
    }
    Resource* const candidates[kWeaponsListItems] = {
        v->hull,           v->comm,     v->warp,           v->impulse, v->sensors, v->tractorBeam,
        v->weaponBanks[0], v->photons, v->weaponBanks[2], v->weaponBanks[4]};
    Resource* subtarget = nullptr;
    // Kind 1 marks a sub-target that is a Resource, the same value weaponsSubsystemSelect passes
    // when it sets one.
    if (g.ship != nullptr && g.ship->subtargetKind == 1) {
        subtarget = static_cast<Resource*>(g.ship->subtarget);
    }
    int remembered = -1;
    for (Resource* r : candidates) {
        // Absent systems are skipped and the arrays stay packed, so a list index is also the index
        // into itemResources. On a ship without comm and warp, impulse moves from index 3 to index
        // 1.
        if (r == nullptr || g.itemCount >= kWeaponsListItems) {
            continue;
        }
        g.itemNames[g.itemCount] = r->name;
        g.itemConditions[g.itemCount] = resourceGetCondition(r);
        g.itemResources[g.itemCount] = r;
        if (r == subtarget) {
            remembered = g.itemCount;
        }
        ++g.itemCount;
    }
    if (g.list == nullptr) {
        return;
    }
    listSetItems(g.list, g.itemNames, g.itemCount, kFontList, 0, cube(20, 0, 0), cube(30, 0, 0));
    // The station ship's sub-target is selected again when it is among the viewed ship's systems;
    // otherwise no selection is set here.
    if (remembered >= 0) {
        listSetSelection(g.list, remembered);
    }
    listSetTop(g.list, 0);
}

int weaponsDrawSubsystem(int, const char* name, int w, int, int x, int y, int, int, int index)
{
    const WeaponsState& g = weaponsState();
    // The own ship's systems are listed but not shown.
    if (g.viewed == g.ship || index < 0 || index >= g.itemCount) {
        return 1;
    }
    // The first item wipes the whole list area, so items have to be drawn in rising order;
    // anything drawn before index 0 would be erased.
    if (index == 0) {
        clear_list_area();
    }
    const Resource* r = g.itemResources[index];
    const float c = r != nullptr ? resourceGetCondition(r) : 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    damgstatEfficiencyColour(c, &red, &green, &blue);
    // The colour goes to a palette index and back to 5-bit parts, so the text uses a shade the
    // palette really holds.
    const int colour = cube(static_cast<int>(31.0f * red), static_cast<int>(31.0f * green),
                            static_cast<int>(31.0f * blue));
    const int previous = windowGetFont();
    windowSetFont(kFontList);
    const int line = std::max(font_height(), 1);
    const uint32_t rgb = color_rgb555_of_index(colour);
    const float fr = static_cast<float>((rgb >> 10) & 31) / 31.0f;
    const float fg = static_cast<float>((rgb >> 5) & 31) / 31.0f;
    const float fb = static_cast<float>(rgb & 31) / 31.0f;
    windowSetTextColor(fr, fg, fb);
    // Name and percentage share one rectangle, aligned to opposite sides. The percentage is cut,
    // not rounded: a condition of 0.999 shows 99%.
    windowPrintRect(name, x, y, w, line, kTextAlignLeft);
    char figure[16];
    std::snprintf(figure, sizeof figure, "%d%%", static_cast<int>(100.0f * c));
    windowPrintRect(figure, x, y, w, line, kTextAlignRight);
    windowSetFont(previous);
    // The selected item gets a frame of four one-pixel bars. The side bars stop at y + 8, so the
    // bottom bar is one pixel wider than the top one to fill the lower right corner.
    if (listGetSelected(g.list) == index) {
        windowFillRect(x - 3, y - 2, w + 7, 1, 0.5f, 0.0f, 0.0f);
        windowFillRect(x - 3, y + 9, w + 8, 1, 0.5f, 0.0f, 0.0f);
        windowFillRect(x - 3, y - 2, 1, 11, 0.5f, 0.0f, 0.0f);
        windowFillRect(x + w + 4, y - 2, 1, 11, 0.5f, 0.0f, 0.0f);
        windowDrawRect(x - 3, y - 2, x + w + 4, y + 11);
    }
    return 1;
}

void weaponsSubsystemSelect(int index)
{
    const WeaponsState& g = weaponsState();
    // While the viewer shows the own ship, a click must not make one of its systems the
    // sub-target.
    if (g.viewed == g.ship || g.ship == nullptr || index < 0 || index >= g.itemCount) {
        return;
    }
    shipSetSubtarget(g.ship, g.itemResources[index], 1);
}

// Compares the current target with the viewed ship and switches only when they differ, so the
// viewer and list are not rebuilt on every pass.
void weaponsFollowTarget()
{
    WeaponsState& g = weaponsState();
    Ship* target = target_ship(g.ship);
    if (g.viewed == g.ship) {
        if (target != nullptr) {
            switch_view(target);
        }
    } else if (target == nullptr) {
        switch_view(g.ship);
        // The item drawer returns early for the own ship and never clears, so the last target's
        // entries would stay visible without this.
        clear_list_area();
    } else if (target != g.viewed) {
        switch_view(target);
    }
}

void weaponsDrawViewer()
{
    const WeaponsState& g = weaponsState();
    if (!g.viewerUp) {
        return;
    }
    // Aiming needs two different ships; the own ship is drawn from whatever angle the viewer
    // already has.
    if (g.viewed != g.ship) {
        viewerAimFrom(g.ship, g.viewed);
    }
    viewerDraw(nullptr, 0, nullptr);
}

int weaponsIndicator(float f, bool shieldsRow)
{
    // Written as a negated comparison so that NaN, as well as a negative fraction, reads as off.
    if (!(f >= 0.0f)) {
        return 0;
    }
    // Shields move up at lower fractions than weapons: 0.2 gives column 2 on the shields row but
    // column 1 on a weapon row. A fraction of exactly 0 still gives column 1.
    if (shieldsRow) {
        return f <= 0.1f ? 1 : f <= 0.3f ? 2 : 3;
    }
    return f <= 0.24f ? 1 : f <= 0.74f ? 2 : 3;
}

void weaponsUpdate()
{
    WeaponsState& g = weaponsState();
    const double now = timeGetSystemSeconds();
    // Limits the redraw to about ten times a second. The second test lets a clock that has jumped
    // backwards refresh at once rather than stall until it catches up.
    if (now - g.lastRefresh < 0.1 && now >= g.lastRefresh) {
        return;
    }
    g.lastRefresh = now;
    if (g.tractor != nullptr) {
        scrollDraw(g.tractor);
    }
    listRedraw(g.list);
    // An open mount panel covers the area where these indicators lie, so they are drawn only while
    // every row is closed.
    if (g.openRow < 0) {
        const Picture& sheet = g.sheet;
        for (int i = 0; i < g.rowCount; ++i) {
            const Resource* row = g.rows[i];
            const int count = row->subresources != nullptr ? std::clamp(row->numResources, 0, kWeaponsMountColumns) : 0;
            for (int j = 0; j < count; ++j) {
                const Resource* m = row->subresources[j];
                if (m == nullptr) {
                    continue;
                }
                // The mount's power between its low and high levels; equal levels read full.
                const float low = resourceGetPowerLow(m);
                const float span = resourceGetPowerHigh(m) - low;
                const float current = resourceGetCurrentPower(m);
                float f = -1.0f;
                if (span > 0.0f) {
                    // With low 2, high 6 and current 4 the fraction is 0.5, which on a weapon row
                    // is column 2 and so sheet x 203.
                    f = (current - low) / span;
                } else {
                    // With no span to divide by, a current power under the low level still reads
                    // as off.
                    f = current < low ? -1.0f : 1.0f;
                }
                const int x = 181 + 11 * weaponsIndicator(f, i == 0 && g.firstIsShields);
                const uint8_t* face = picturePixelAddress(&sheet, x, 80);
                // The whole 10 by 10 cell must lie inside the sheet; otherwise this indicator is
                // skipped.
                if (face != nullptr && x + 10 <= sheet.width && 90 <= sheet.height) {
                    // Mounts step 22 pixels across and rows 19 down: the third mount of the second
                    // row lands at (219, 396).
                    windowBlit(face, sheet.pitch, 175 + 22 * j, 377 + 19 * i, 10, 10);
                }
            }
        }
        windowDrawRect(14, 352, 329, 465);
    }
    weaponsOwnPanel();
    weaponsTargetPanel(g.ship);
}

void weaponsOwnPanel()
{
    const Ship* s = weaponsState().ship;
    windowFillRect(346, 354, 284, 109, 0.0f, 0.0f, 0.0f);
    if (s != nullptr) {
        static constexpr int kPictures[6] = {0, 1, 2, 3, 13, 14};
        weaponsDrawFacings(s, kPictures, 346, 354);
        // The silhouette sits 8 pixels right of and below the facings' origin, the same offset the
        // target panel uses.
        weaponsDrawSilhouette(s, 354, 362);
    }
    windowDrawRect(346, 354, 630, 463);
}

void weaponsTargetPanel(Ship* s)
{
    windowFillRect(440, 50, 189, 159, 0.0f, 0.0f, 0.0f);
    weaponsPrint("RANGE", 446, 180, 29, 12, kTextAlignLeft, 0.88f, 0.43f, 0.05f, kFontSmall);
    // A non-null result also proves that s is non-null, so the sensor and name calls below always
    // get two ships.
    Ship* t = target_ship(s);
    if (t != nullptr) {
        const float level = static_cast<float>(GetSensorLevel(s, t, 0));
        static constexpr int kPictures[6] = {0, 1, 2, 3, 4, 5};
        weaponsDrawFacings(t, kPictures, 485, 55);
        weaponsDrawSilhouette(t, 493, 63);
        weaponsPrint(scanTargetName(s, t, kScanKindShip, level), 445, 150, 180, 12, kTextAlignCentre, 0.7f, 0.0f,
                     0.0f, kFontList);
    } else {
        weaponsPrint("<No Target>", 445, 100, 180, 16, kTextAlignCentre, 0.7f, 0.0f, 0.0f,
                     stationFontId(stationUseAltFonts(), 14));
    }
    windowDrawRect(440, 50, 629, 209);
}

void weaponsTearDown()
{
    WeaponsState& g = weaponsState();
    char name[24];
    // The mount buttons are deleted only when a panel is open, and the names must match the
    // two-digit form, such as BankBtn00.
    if (g.openRow >= 0) {
        for (int i = 0; i < kWeaponsMountColumns; ++i) {
            std::snprintf(name, sizeof name, "BankBtn%02d", i);
            windowButtonDelete(name);
            std::snprintf(name, sizeof name, "LevelBtn%02d", i);
            windowButtonDelete(name);
        }
        windowFillRect(166, 371, 163, 95, 0.0f, 0.0f, 0.0f);
        g.openRow = -1;
    }
    // Runs over every possible row number, not just rowCount.
    for (int n = 0; n < kWeaponsRows; ++n) {
        std::snprintf(name, sizeof name, "OnBtn%02d", n);
        windowButtonDelete(name);
        std::snprintf(name, sizeof name, "ExpandBtn%02d", n);
        windowButtonDelete(name);
    }
    windowButtonDelete("CloakOnBtn");
    scrollFree(g.tractor);
    // Cleared after the free because weaponsUpdate tests this pointer before drawing the slider.
    g.tractor = nullptr;
    windowButtonDelete("TractorOnBtn");
    windowButtonDelete("TractorBtn");
    windowButtonDelete("TractorPriorityBtn");
    listFree(g.list);
    g.list = nullptr;
    static constexpr const char* const kModeNames[17] = {
        "FireAtWill", "AttackLocked", "CeaseFire", "Auto",   "BoreSight", "Gunnery",  "Prev",      "Zero",      "Next",
        "Lock",       "Enemy",        "Friendly",  "InWarp", "Celestial", "All",      "RangeMinus", "RangePlus"};
    for (const char* n : kModeNames) {
        windowButtonDelete(n);
    }
    pictureFree(&g.sheet);
    if (g.viewerUp) {
        // The render hook is removed while the viewer is still open, before the close.
        viewerSetPostRenderHook(nullptr);
        viewerClose(nullptr, 0);
        g.viewerUp = false;
    }
    stationSliderSoundStop();
    stationScreenEnd();
    // The ships are cleared last; from here target_ship finds no target and the pause and resume
    // calls do nothing.
    g.viewed = nullptr;
    g.ship = nullptr;
}
