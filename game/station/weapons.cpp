/*
 * Runs the weapons station of one ship, from building its panels to tearing them down when the
 * player leaves. weaponsScreen clears the shared state, loads the button sheet, adds the mode
 * panel, viewer, list, tractor slider, cloak and bank rows, then presses the buttons that match
 * the ship's present settings before it draws and starts polling. From there the button and slider
 * callbacks do the work: they receive only a number and an event, find the ship through the shared
 * state, and write straight to its resources, fire mode and targeting. The mount buttons exist
 * only while a bank row is expanded, so the mode and level handlers depend on the open row that
 * the expand handler records.
 */
#include "game/station/weapons.h"

#include "engine/blit.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/station/columns.h"
#include "game/station/engineering.h"
#include "game/station/powermacro.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/station/verbal_orders.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "game/base/tracked.h"
#include "game/station/list.h"
#include "zwk/win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The single state of the screen. Callbacks carry no pointer of their own, so everything they
// need, from the ship to the open row, has to be found here; weaponsScreen resets it on entry.
WeaponsState g_weap;

// Values of the mode panel's buttons.
enum : int {
    kRangeMinus = 101,
    kRangePlus = 102,
    // The three fire buttons must stay consecutive and in this order: the value minus kFireAtWill
    // is stored as the ship's fire mode and indexes kFireButtons, so kCeaseFire gives 105 - 103 =
    // 2.
    kFireAtWill = 103,
    kAttackLocked = 104,
    kCeaseFire = 105,
    kAuto = 106,
    kBoreSight = 107,
    kGunnery = 108,
    kTractorOn = 109,
    kTractorPriority = 110,
    kTractorLabel = 111,
    kPrev = 112,
    kZero = 113,
    kNext = 114,
    kLock = 115,
    // The five filter values must stay consecutive too, since the value minus kEnemy indexes both
    // kFilterButtons and kFilterValues.
    kEnemy = 116,
    kFriendly = 117,
    kInWarp = 118,
    kCelestial = 119,
    kAll = 120,
    kCloak = 121,
};

// Bit in a bank's flags that the BoreSight button sets and the Auto button clears.
constexpr uint32_t kBankBoreSight = 0x2000;
// The down face of a mode-panel button lies this many rows below its up face on the sheet.
constexpr int kDownRows = 131;

// The name is the key by which later calls find the button again, so it has to match the strings
// in kFireButtons, kFilterButtons and the handlers. upX and upY give the corner of the up face on
// the sheet; value is what weaponsModeButton receives.
struct ModeButton {
    const char* name;
    int x, y, w, h, flags;
    int upX, upY;
    int value;
};

// Only the up face is listed, as the down face is derived from it. CeaseFire, with its up face at
// (0, 20), has its down face at (0, 151), both 136 by 19.
constexpr ModeButton kModeButtons[] = {
    {"FireAtWill", 5, 241, 136, 19, 5, 0, 0, kFireAtWill},
    {"AttackLocked", 5, 260, 136, 19, 5, 137, 0, kAttackLocked},
    {"CeaseFire", 5, 279, 136, 19, 5, 0, 20, kCeaseFire},
    {"Auto", 144, 241, 94, 19, 5, 137, 20, kAuto},
    {"BoreSight", 144, 260, 94, 19, 5, 0, 40, kBoreSight},
    {"Gunnery", 144, 279, 94, 19, 1, 95, 40, kGunnery},
    {"Prev", 432, 241, 43, 19, 0, 274, 0, kPrev},
    {"Zero", 475, 241, 19, 19, 0, 232, 20, kZero},
    {"Next", 494, 241, 43, 19, 0, 252, 20, kNext},
    {"Lock", 430, 272, 106, 30, 1, 0, 100, kLock},
    {"Enemy", 540, 239, 94, 19, 5, 190, 40, kEnemy},
    {"Friendly", 540, 258, 94, 19, 5, 0, 60, kFriendly},
    {"InWarp", 540, 277, 94, 19, 5, 95, 60, kInWarp},
    {"Celestial", 540, 296, 94, 19, 5, 190, 60, kCelestial},
    {"All", 540, 315, 94, 19, 5, 0, 80, kAll},
    {"RangeMinus", 445, 189, 15, 22, 0, 285, 40, kRangeMinus},
    {"RangePlus", 461, 189, 15, 22, 0, 301, 40, kRangePlus},
};

// Indexed by fire mode, 0 to 2.
const char* const kFireButtons[3] = {"FireAtWill", "AttackLocked", "CeaseFire"};
// The filter buttons by value 116..120 and the targeting filter each sets.
const char* const kFilterButtons[5] = {"Enemy", "Friendly", "InWarp", "Celestial", "All"};
// Filter numbers do not follow the button order, hence the table: InWarp is button 2 but filter 5,
// and All is button 4 but filter 0.
constexpr int kFilterValues[5] = {1, 2, 5, 4, 0};

// The fraction is the share above full power, so 150% is 0.5.
struct Level {
    const char* label;
    float fraction;
};
// mountLevel holds an index into this table. weaponsLevelOf and the two cycles in
// weaponsMountLevelButton name the indexes as plain numbers, so a level added or moved here means
// changing those as well. Shields use 0, 1, 3, 4 and 5; weapon banks use 2, 5, 6 and 7.
constexpr Level kLevels[8] = {{"110%", 0.1f},  {"120%", 0.2f}, {"125%", 0.25f}, {"130%", 0.3f},
                              {"140%", 0.4f},  {"150%", 0.5f}, {"175%", 0.75f}, {"200%", 1.0f}};

// The position of a mount among its bank's subresources decides its name here and its letter in
// kColumnLetters.
constexpr const char* const kMountNames[kWeaponsMountColumns] = {"FORE", "AFT", "PORT", "STARBOARD", "DORSAL",
                                                                "VENTRAL"};
constexpr const char* const kColumnLetters[kWeaponsMountColumns] = {"F", "A", "P", "S", "D", "V"};
// Indexed by mountMode: 0 off, 1 charging, 2 overloaded.
constexpr const char* const kModeLabels[3] = {"OFF", "CHARGE", "OVERLOAD"};

constexpr int kFontSmall = 111;
constexpr float kRowRed = 0.6f;

Ship* ship()
{
    return g_weap.ship;
}

void set_down(const char* name, bool down, int flags = 0)
{
    win_set_button_state(windowButtonGetId(name), down ? 1 : 0, flags);
}

// Also false when the sheet has no pixels, so no face address is worked out from a picture that
// did not load.
bool sheet_has(int x, int y, int w, int h)
{
    const Picture& s = g_weap.sheet;
    return s.pixels != nullptr && x >= 0 && y >= 0 && x + w <= s.width && y + h <= s.height;
}

// Both faces have to lie wholly on the sheet, otherwise neither is set and the button keeps what
// it had. They share one size and one pitch.
void set_faces(const char* name, int upX, int upY, int downX, int downY, int w, int h)
{
    if (sheet_has(upX, upY, w, h) && sheet_has(downX, downY, w, h)) {
        const Picture& s = g_weap.sheet;
        windowButtonSetPictures(name, picturePixelAddress(&s, downX, downY), picturePixelAddress(&s, upX, upY),
                                nullptr, w, h, s.pitch);
    }
}

// The two sounds are drawn independently, so a button may get the same one twice.
void give_sounds(const char* name)
{
    win_set_button_sounds(windowButtonGetId(name), uiButtonSound(std::rand() % kUiButtonSounds),
                          uiButtonSound(std::rand() % kUiButtonSounds));
}

// The button is added first because the faces, callback and sounds are attached to it by name.
void add_button(const char* name, int x, int y, int w, int h, int flags, int upX, int upY, int downX, int downY,
                WindowButtonCallback callback, int value)
{
    windowButtonAdd(name, x, y, w, h, flags);
    set_faces(name, upX, upY, downX, downY, w, h);
    windowButtonSetCallback(name, callback, value);
    give_sounds(name);
}

// The previous font is put back afterwards, but the text colour stays black, so later text has to
// set its own.
void label_button(const char* name, const char* text, int font, int dx0, int dy0, int dx1, int dy1)
{
    const int previous = windowGetFont();
    windowSetFont(font);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    windowButtonSetText(name, text, dx0, dy0, dx1, dy1);
    windowSetFont(previous);
}

// The target pointer can stand for other kinds of object, so the kind is tested along with it.
bool names_ship(const Ship* s)
{
    return s != nullptr && s->targetKind == kTargetShip && s->target != nullptr;
}

// The clamp keeps a mount index inside the six-entry name and letter tables: a bank reporting 8
// mounts counts as 6, a negative number as 0.
int mount_count(const Resource* row)
{
    if (row == nullptr || row->subresources == nullptr) {
        return 0;
    }
    return std::clamp(row->numResources, 0, kWeaponsMountColumns);
}

// Builds the name shared by the code that adds, changes and deletes a numbered button, for example
// "BankBtn" and 3 give "BankBtn03".
void button_name(char* out, size_t size, const char* stem, int n)
{
    std::snprintf(out, size, "%s%02d", stem, n);
}

void print_column_letters()
{
    for (int j = 0; j < kWeaponsMountColumns; ++j) {
        weaponsPrint(kColumnLetters[j], 175 + 22 * j, 357, 10, 11, kTextAlignCentre, 0.87f, 0.38f, 0.0f, kFontSmall);
    }
}

// Goes through all six columns whatever the open row holds, so no count has to be remembered from
// the time the buttons were added.
void delete_mount_buttons()
{
    for (int i = 0; i < kWeaponsMountColumns; ++i) {
        char name[24];
        button_name(name, sizeof name, "BankBtn", i);
        windowButtonDelete(name);
        button_name(name, sizeof name, "LevelBtn", i);
        windowButtonDelete(name);
    }
}

void flush_bank_area()
{
    windowDrawRect(14, 352, 329, 465);
}

// The power the full slider travel covers: from the tractor's low power up to half the ship's
// generation. With a generation of 100 and a low power of 5 it is 45. It can be zero or negative
// on a ship with little generation, which the bar drawing has to allow for.
float tractor_span()
{
    Resource* t = ship() != nullptr ? ship()->tractorBeam : nullptr;
    return static_cast<float>(g_weap.generation * 0.5) - resourceGetPowerLow(t);
}

}  // namespace

WeaponsState& weaponsState()
{
    return g_weap;
}

void weaponsPrint(const char* text, int x, int y, int w, int h, int align, float r, float g, float b, int font)
{
    const int previous = windowGetFont();
    windowSetFont(font);
    windowSetTextColor(r, g, b);
    windowPrintRect(text, x, y, w, h, align);
    windowSetFont(previous);
}

// Turns a position and size into the two corners that windowDrawRect takes.
void weaponsFlush(int x, int y, int w, int h)
{
    windowDrawRect(x, y, x + w, y + h);
}

// There is no clipping: a sprite that would cross any edge of the window is left out whole, since
// the blit writes directly into the window buffer. The window width doubles as the buffer pitch,
// and the colour arrives as RGB555 and is turned into a palette index.
void weaponsDrawShaded(const uint8_t* rle, int w, int h, int x, int y, int colour)
{
    uint8_t* buffer = windowGetBuffer();
    if (rle == nullptr || buffer == nullptr || x < 0 || y < 0 || x + w > windowGetWidth() ||
        y + h > windowGetHeight()) {
        return;
    }
    const int pitch = windowGetWidth();
    spriteBlitRleShaded(rle, w, h, buffer + static_cast<ptrdiff_t>(y) * pitch + x, pitch,
                        color_index_of_rgb555(static_cast<uint32_t>(colour)));
}

void weaponsAddButtons()
{
    for (const ModeButton& b : kModeButtons) {
        add_button(b.name, b.x, b.y, b.w, b.h, b.flags, b.upX, b.upY, b.upX, b.upY + kDownRows, weaponsModeButton,
                   b.value);
    }
}

// Without a tractor beam, or if the slider cannot be allocated, it returns before any tractor
// button is added.
void weaponsAddTractor()
{
    WeaponsState& g = g_weap;
    Resource* t = ship()->tractorBeam;
    if (t == nullptr) {
        debugPrintf("No resource for tractor power\n");
        return;
    }
    g.tractor = scrollNew();
    if (g.tractor == nullptr) {
        debugPrintf("Error allocating memory for tractor power slide bar!\n");
        return;
    }
    ScrollDevice* d = g.tractor;
    scrollSetBox(d, 283, 251, 79, 8);
    if (sheet_has(285, 63, 5, 8)) {
        scrollSetThumb(d, picturePixelAddress(&g.sheet, 285, 63), 5, 8, g.sheet.pitch);
    }
    scrollSetFlags(d, 254);
    scrollSetUserData(d, t);
    scrollSetCallbacks(d, weaponsTractorChange, weaponsTractorErase, nullptr);
    scrollSetRange(d, 101, 10);
    // The set-up shows the tractor's power without asking for another.
    int position = 0;
    if (g.generation > 0.0) {
        // Scales the desired output to the slider's 101 steps. If the scale were 2, a desired
        // output of 20 from a generation of 100 would give 40.4, cut to 40. The test for a finite
        // value comes before the conversion because turning a NaN into an int is undefined.
        const double p = engTractorSliderScale() * static_cast<double>(resourceGetDesiredOutput(t)) * 101.0 /
                         g.generation;
        position = std::isfinite(p) ? static_cast<int>(std::clamp(p, 0.0, 101.0)) : 0;
    }
    d->position = position;
    scrollDraw(d);

    add_button("TractorOnBtn", 250, 248, 29, 14, 1, 200, 100, 200, 231, weaponsTractorButton, kTractorOn);
    if (resourceIsOn(t) != 0) {
        set_down("TractorOnBtn", true);
    } else {
        // With the tractor off the slider takes no input until the On button is pressed.
        scrollDisable(d);
    }
    add_button("TractorBtn", 292, 274, 85, 18, 1, 225, 80, 225, 80, weaponsTractorButton, kTractorLabel);
    if (g.tractorEnabled) {
        set_faces("TractorBtn", 95, 80, 95, 211, 85, 18);
        label_button("TractorBtn", "TRACTOR", stationFontId(1, 14), 1, 1, 1, 1);
    }
    windowButtonSetEnabled("TractorBtn", 0);
    add_button("TractorPriorityBtn", 406, 246, 18, 18, 1, 296, 20, 296, 151, weaponsTractorButton, kTractorPriority);
    // The priority button starts down when the tractor already is the ship's focus resource.
    if (ship()->focus == t) {
        set_down("TractorPriorityBtn", true);
    }
}

// Maps the position linearly onto the tractor's range. With a low power of 5 and a span of 45,
// position 50 asks for about 27.3 and position 101 for the full 50. The sound pitch follows only a
// real drag, not a position set by code.
void weaponsTractorChange(int position)
{
    Resource* t = ship() != nullptr ? ship()->tractorBeam : nullptr;
    if (t == nullptr) {
        return;
    }
    const float low = resourceGetPowerLow(t);
    resourceSetDesiredOutput(t, low + static_cast<float>(position) * tractor_span() / 101.0f);
    if (scrollIsDragging(g_weap.tractor)) {
        stationSliderSoundPitch(position, 101);
    }
}

// Repaints the track under the thumb. The bar shows the power the tractor has now, while the thumb
// shows what was asked for, so the two can differ as power builds up or drains.
void weaponsTractorErase(int x, int y, int w, int h)
{
    Resource* t = ship() != nullptr ? ship()->tractorBeam : nullptr;
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    if (t == nullptr) {
        return;
    }
    const float low = resourceGetPowerLow(t);
    const float current = resourceGetCurrentPower(t);
    const float span = tractor_span();
    // No power to share out (span not above 0): the bar stays empty.
    if (current > low && span > 0.0f) {
        // With a low power of 5, a span of 45 and a track 79 wide, a current power of 27.5 fills
        // 39 pixels. The clamp holds the bar inside the track when the current power exceeds the
        // span.
        const float length = (current - low) * static_cast<float>(w) / span;
        const int len = std::isfinite(length) ? static_cast<int>(std::clamp(length, 0.0f, static_cast<float>(w))) : 0;
        windowFillRect(x, y, len, h, 0.4f, 0.0f, 0.0f);
    }
    const int bx = x + 81;
    const int by = y - 1;
    windowFillRect(bx, by, 41, 12, 0.0f, 0.0f, 0.0f);
    const int percent = resourceChargePercent(t);
    char text[16];
    if (percent != 0) {
        std::snprintf(text, sizeof text, "%d%%", percent);
    } else {
        std::snprintf(text, sizeof text, "OFF");
    }
    // A zero charge reads OFF in either case, but steady when the tractor is switched off and
    // pulsing when it is on and has no charge yet.
    if (percent != 0 || resourceIsOn(t) == 0) {
        weaponsPrint(text, bx, by, 41, 12, kTextAlignCentre, 0.98f, 0.86f, 0.42f, kFontSmall);
    } else {
        const float pulse = pulseFactor();
        weaponsPrint(text, bx, by, 41, 12, kTextAlignCentre, 243.0f / 255.0f * pulse, 179.0f / 255.0f * pulse,
                     51.0f / 255.0f * pulse, kFontSmall);
    }
    weaponsFlush(bx, by, 41, 12);
}

// Press and release are the two positions of a latching button: press switches the tractor on or
// gives it priority, release undoes that. Giving up priority leaves the ship with no focus
// resource. The label area is redrawn at the end because switching changes its face.
int weaponsTractorButton(int value, int event)
{
    WeaponsState& g = g_weap;
    Resource* t = ship() != nullptr ? ship()->tractorBeam : nullptr;
    if (t != nullptr && value == kTractorOn) {
        if (event == kEventPress) {
            g.tractorEnabled = true;
            set_faces("TractorBtn", 95, 80, 95, 211, 85, 18);
            label_button("TractorBtn", "TRACTOR", stationFontId(1, 14), 1, 1, 1, 1);
            resourceActivateCb(t, 0, 0);
            scrollEnable(g.tractor);
            windowButtonSetEnabled("TractorBtn", 1);
        } else if (event == kEventRelease) {
            resourceDeactivateCb(t, 0, 0);
            scrollSetValue(g.tractor, 0);
            scrollDisable(g.tractor);
            g.tractorEnabled = false;
            set_faces("TractorBtn", 225, 80, 225, 80, 85, 18);
        }
    } else if (t != nullptr && value == kTractorPriority) {
        if (event == kEventPress) {
            shipSetFocusResource(ship(), t, 1);
        } else if (event == kEventRelease) {
            shipSetFocusResource(ship(), nullptr, 1);
        }
    }
    windowDrawRect(292, 274, 377, 292);
    return 0;
}

// The cloak has its own line above the bank rows. Without a cloak that line is left blank and the
// rows do not move up.
void weaponsAddCloak()
{
    Resource* cloak = ship()->cloak;
    if (cloak == nullptr) {
        return;
    }
    weaponsPrint(cloak->name, 17, 357, 107, 12, kTextAlignLeft, kRowRed, 0.0f, 0.0f, kFontSmall);
    add_button("CloakOnBtn", 124, 357, 29, 14, 1, 200, 100, 200, 231, weaponsModeButton, kCloak);
    if (resourceIsOn(cloak) != 0) {
        set_down("CloakOnBtn", true);
    }
}

// Packs the shields and banks 0, 1, 2 and 4 into consecutive rows, skipping those the ship lacks,
// so a row number is not a bank number. With no shields and only banks 0 and 4, bank 4 is row 1.
void weaponsAddBankRows()
{
    WeaponsState& g = g_weap;
    Ship* s = ship();
    g.rowCount = 0;
    // Row 0 holds the shields only if the ship has them, and the expand handler needs this to
    // choose the shield levels.
    g.firstIsShields = s->shields != nullptr;
    Resource* const candidates[kWeaponsRows - 1] = {s->shields, s->weaponBanks[0], s->weaponBanks[1],
                                                    s->weaponBanks[2], s->weaponBanks[4]};
    for (Resource* r : candidates) {
        if (r != nullptr) {
            g.rows[g.rowCount++] = r;
        }
    }
    // The list closes with a null after at most kWeaponsRows - 1 entries.
    g.rows[g.rowCount] = nullptr;
    print_column_letters();
    for (int n = 0; n < g.rowCount; ++n) {
        Resource* r = g.rows[n];
        char name[24];
        button_name(name, sizeof name, "OnBtn", n);
        // Rows are 19 pixels apart, so row 2 has its button at 414. The row number is the callback
        // value, which is why the handlers can index g.rows with it.
        add_button(name, 124, 376 + 19 * n, 29, 14, 1, 200, 100, 200, 231, weaponsBankOnButton, n);
        if (resourceIsOn(r) != 0) {
            set_down(name, true);
        }
        button_name(name, sizeof name, "ExpandBtn", n);
        add_button(name, 157, 379 + 19 * n, 11, 7, 1, 303, 63, 291, 63, weaponsExpandButton, n);
        weaponsPrint(r->name, 17, 376 + 19 * n, 107, 12, kTextAlignLeft, kRowRed, 0.0f, 0.0f, kFontSmall);
    }
}

// Switches every mount of the row together, passing over empty slots. It walks the bank's own
// count, not the six columns the panel can show.
int weaponsBankOnButton(int row, int event)
{
    const WeaponsState& g = g_weap;
    if (row < 0 || row >= g.rowCount) {
        return 0;
    }
    Resource* r = g.rows[row];
    for (int32_t i = 0; r->subresources != nullptr && i < r->numResources; ++i) {
        Resource* mount = r->subresources[i];
        if (mount == nullptr) {
            continue;
        }
        if (event == kEventPress) {
            resourceActivateCb(mount, 0, 0);
        } else if (event == kEventRelease) {
            resourceDeactivateCb(mount, i == 0 ? 1 : 0, 0);
        }
    }
    return 0;
}

// Null stands for every way a mount can be absent: no row open, an index past the row's mounts, or
// an empty slot. The handlers therefore need only one test.
Resource* weaponsOpenMount(int mount)
{
    const WeaponsState& g = g_weap;
    if (g.openRow < 0 || g.openRow >= g.rowCount || mount < 0 || mount >= mount_count(g.rows[g.openRow])) {
        return nullptr;
    }
    return g.rows[g.openRow]->subresources[mount];
}

// Rounds a power fraction down to the nearest level its kind of row offers. For shields 0.35 gives
// level 3 (130%) and anything under 0.2 gives level 0 (110%); for weapons 0.6 gives level 5 (150%)
// and anything under 0.5, or no mount, gives level 2 (125%).
int weaponsLevelOf(int mount)
{
    const Resource* m = weaponsOpenMount(mount);
    const float f = m != nullptr ? resourceGetPowerFraction(m) : 0.0f;
    if (g_weap.openIsShields) {
        if (m == nullptr || f < 0.2f) {
            return 0;
        }
        return f < 0.3f ? 1 : f < 0.4f ? 3 : f < 0.5f ? 4 : 5;
    }
    if (m == nullptr || f < 0.5f) {
        return 2;
    }
    return f < 0.75f ? 5 : f < 1.0f ? 6 : 7;
}

void weaponsDrawMountMode(int mount)
{
    if (mount < 0 || mount >= kWeaponsMountColumns) {
        return;
    }
    char name[24];
    button_name(name, sizeof name, "BankBtn", mount);
    set_faces(name, 107, 100, 107, 231, 53, 14);
    label_button(name, kModeLabels[std::clamp(g_weap.mountMode[mount], 0, 2)], kFontSmall, 1, 2, 1, 2);
}

void weaponsDrawMountLevel(int mount)
{
    if (mount < 0 || mount >= kWeaponsMountColumns) {
        return;
    }
    char name[24];
    button_name(name, sizeof name, "LevelBtn", mount);
    // A level means something only in overload, so the other two modes get a face without a label.
    if (g_weap.mountMode[mount] == 2) {
        set_faces(name, 161, 231, 161, 231, 38, 14);
        label_button(name, kLevels[std::clamp(g_weap.mountLevel[mount], 0, 7)].label, kFontSmall, 1, 2, 1, 2);
    } else {
        set_faces(name, 230, 100, 230, 100, 38, 14);
    }
}

// Keeps at most one row open, because the mount buttons of all rows share the same names and the
// same place on the screen.
int weaponsExpandButton(int row, int event)
{
    WeaponsState& g = g_weap;
    if (row < 0 || row >= g.rowCount) {
        return 0;
    }
    char name[24];
    if (event == kEventPress) {
        // Opening a second row while one is open raises the first row's button and removes its
        // mount buttons before the new ones are added under the same names.
        if (g.openRow >= 0 && g.openRow != row) {
            button_name(name, sizeof name, "ExpandBtn", g.openRow);
            set_down(name, false);
            delete_mount_buttons();
        }
        // Has to be set before the loop below, as weaponsOpenMount and weaponsLevelOf read the
        // open row and its kind.
        g.openRow = row;
        g.openIsShields = row == 0 && g.firstIsShields;
        // A red rectangle with a black one laid a pixel inside it leaves a one-pixel frame.
        windowFillRect(166, 371, 163, 95, kRowRed, 0.0f, 0.0f);
        windowFillRect(167, 372, 161, 93, 0.0f, 0.0f, 0.0f);
        const int count = mount_count(g.rows[row]);
        for (int i = 0; i < count; ++i) {
            const int y = 375 + 15 * i;
            weaponsPrint(kMountNames[i], 171, y, 54, 12, kTextAlignRight, kRowRed, 0.0f, 0.0f, kFontSmall);
            button_name(name, sizeof name, "BankBtn", i);
            add_button(name, 231, y, 53, 14, 0, 107, 100, 107, 231, weaponsMountModeButton, i);
            button_name(name, sizeof name, "LevelBtn", i);
            add_button(name, 286, y, 38, 14, 0, 230, 100, 230, 100, weaponsMountLevelButton, i);
            const Resource* m = weaponsOpenMount(i);
            const float f = m != nullptr ? resourceGetPowerFraction(m) : -1.0f;
            // A negative fraction means off, and -1 stands in for an empty slot. Above that, the
            // lowest overload step separates charge from overload: 0.15 is an overload for
            // shields, which start at 0.1, but only a charge for weapons, which start at 0.25.
            g.mountMode[i] = f < 0.0f ? 0 : f < (g.openIsShields ? 0.1f : 0.25f) ? 1 : 2;
            g.mountLevel[i] = weaponsLevelOf(i);
            weaponsDrawMountMode(i);
            weaponsDrawMountLevel(i);
        }
        flush_bank_area();
    } else if (event == kEventRelease && g.openRow == row) {
        delete_mount_buttons();
        windowFillRect(166, 371, 163, 95, 0.0f, 0.0f, 0.0f);
        g.openRow = -1;
        g.openIsShields = false;
        print_column_letters();
        flush_bank_area();
    }
    return 0;
}

// Each press steps the mount through off, charge, overload and back to off.
int weaponsMountModeButton(int mount, int event)
{
    WeaponsState& g = g_weap;
    Resource* m = weaponsOpenMount(mount);
    if (m == nullptr || event != kEventPress) {
        return 0;
    }
    g.mountMode[mount] = g.mountMode[mount] >= 2 ? 0 : g.mountMode[mount] + 1;
    switch (g.mountMode[mount]) {
    case 0:
        resourceDeactivateCb(m, 0, 0);
        break;
    case 1:
        resourceActivateCb(m, 0, 0);
        break;
    default:
        // Overload is reached only from charge and begins at the lowest step of its kind, 110% for
        // shields and 125% for weapons.
        resourceSetPowerFraction(m, g.openIsShields ? 0.1f : 0.25f);
        break;
    }
    weaponsDrawMountMode(mount);
    // The level is read back from the mount, since the mode change may have altered its fraction,
    // and must be known before the level button is drawn.
    g.mountLevel[mount] = weaponsLevelOf(mount);
    weaponsDrawMountLevel(mount);
    flush_bank_area();
    return 0;
}

int weaponsMountLevelButton(int mount, int event)
{
    WeaponsState& g = g_weap;
    Resource* m = weaponsOpenMount(mount);
    if (m == nullptr || event != kEventPress) {
        return 0;
    }
    // Each entry is the level that follows its index. Shields go 110, 120, 130, 140, 150 and back
    // to 110%; weapons go 125, 150, 175, 200 and back to 125%. Entries for levels the kind does
    // not use lead back into its cycle.
    static constexpr int kShieldCycle[8] = {1, 3, 3, 4, 5, 0, 0, 0};
    static constexpr int kWeaponCycle[8] = {2, 2, 5, 5, 5, 6, 7, 2};
    const int level = std::clamp(g.mountLevel[mount], 0, 7);
    g.mountLevel[mount] = g.openIsShields ? kShieldCycle[level] : kWeaponCycle[level];
    resourceSetPowerFraction(m, kLevels[g.mountLevel[mount]].fraction);
    weaponsDrawMountLevel(mount);
    flush_bank_area();
    return 0;
}

// One handler serves the mode panel, and the event decides which half applies: settings take
// effect on the press, stepping through targets waits for the release, and Gunnery and Zero use
// both, one to switch on and the other to switch off.
int weaponsModeButton(int value, int event)
{
    Ship* s = ship();
    if (s == nullptr) {
        return 0;
    }
    if (event == kEventPress) {
        switch (value) {
        case kFireAtWill:
        case kAttackLocked:
        case kCeaseFire: {
            const int mode = value - kFireAtWill;
            // The fire buttons act as a radio group kept by hand: the one pressed is down already,
            // so only the other two are raised.
            for (int i = 0; i < 3; ++i) {
                if (i != mode) {
                    set_down(kFireButtons[i], false);
                }
            }
            s->fireMode = mode;
            if (mode == 0) {
                GunnerFireAtAnyEnemy(s);
            } else if (mode == 1) {
                GunnerFireAtMyTargetOnly(s);
            } else {
                GunnerCeaseFire(s);
            }
            break;
        }
        case kAuto:
        case kBoreSight:
            set_down(value == kAuto ? "BoreSight" : "Auto", false);
            // Every bank record, carried or not.
            for (WeaponBank& bank : s->banks) {
                bank.flags = value == kBoreSight ? (bank.flags | kBankBoreSight) : (bank.flags & ~kBankBoreSight);
            }
            break;
        case kGunnery:
            verbalGunneryChair(1);
            break;
        case kZero:
            // Only a ship can be locked; with another kind of target, or none, the lock stays as
            // it was.
            if (names_ship(s)) {
                shipLockTarget(s);
            }
            break;
        case kEnemy:
        case kFriendly:
        case kInWarp:
        case kCelestial:
        case kAll:
            // InWarp, for example, is 118 - 116 = 2, which selects filter 5.
            s->targetingMode = kFilterValues[value - kEnemy];
            for (int i = 0; i < 5; ++i) {
                if (i != value - kEnemy) {
                    set_down(kFilterButtons[i], false);
                }
            }
            break;
        default:
            break;
        }
        return 0;
    }
    if (event != kEventRelease) {
        return 0;
    }
    switch (value) {
    case kGunnery:
        verbalGunneryChair(0);
        break;
    case kPrev:
    case kNext: {
        // Remembered so that the Zero button is raised only if the step really changed the target.
        // If it lands on the same one, the button stays as it was.
        const int kind = s->targetKind;
        const void* target = s->target;
        if (value == kPrev) {
            shipTargetPrev(s);
        } else {
            shipTargetNext(s);
        }
        if (s->targetKind != kind || s->target != target) {
            set_down("Zero", false);
        }
        break;
    }
    case kZero:
        if (names_ship(s)) {
            shipUnlockTarget(s);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Returns only when the player leaves the station. The order of the set-up matters: state first,
// then the sheet, then the buttons that take their faces from it, and last the pressed states,
// which need the buttons to exist.
void weaponsScreen(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    WeaponsState& g = g_weap;
    // Drops all that an earlier visit left behind, so it has to come before anything is stored in
    // the state.
    g = WeaponsState{};
    g.ship = ship;
    // Read once on entry, so the tractor's range stays fixed for the whole visit even if the
    // ship's generation changes meanwhile.
    g.generation = shipGetTotalGeneration(ship);
    g.altFonts = stationUseAltFonts();
    stationScreenBegin(ship, kStationWeapons, "weap.gfx");
    stationSetSelectOpenHook(weaponsViewerPause);
    stationSetSelectCloseHook(weaponsViewerResume);
    char file[32];
    // The sheet depends on the ship's race: a race letter of f would load fweapb.gfx.
    std::snprintf(file, sizeof file, "%cweapb.gfx", shipGetRaceLetter(ship));
    pictureLoadRaw(file, &g.sheet);
    weaponsAddButtons();
    g.viewed = ship;
    weaponsOpenViewer(ship);
    stationScreenReady();
    weaponsBuildList();
    weaponsAddTractor();
    weaponsAddCloak();
    weaponsAddBankRows();
    set_down(kFireButtons[std::clamp(ship->fireMode, 0, 2)], true, 1);
    if ((ship->flags2 & kShip2GunneryView) != 0) {
        set_down("Gunnery", true, 1);
    }
    // One bank with the bit set is enough to show BoreSight as down, since the button writes the
    // bit to all banks alike.
    bool bore = false;
    for (const WeaponBank& bank : ship->banks) {
        bore = bore || (bank.flags & kBankBoreSight) != 0;
    }
    set_down(bore ? "BoreSight" : "Auto", true, 1);
    // All is the fallback, so only the first four filters are searched and an unknown targeting
    // mode also shows as All.
    const char* filter = "All";
    for (int i = 0; i < 4; ++i) {
        if (ship->targetingMode == kFilterValues[i]) {
            filter = kFilterButtons[i];
        }
    }
    set_down(filter, true, 1);
    if (names_ship(ship) && ship->targetLocked != 0) {
        set_down("Zero", true, 1);
    }
    windowDraw();
    // Cleared just before the loop, so a request to leave that is still set from before does not
    // end the visit at once.
    stationLeaveScreen = 0;
    g.tractorEnabled = false;
    while (stationLeaveScreen == 0) {
        stationGetKey();
        // A freed station ship is not touched again.
        if (stationLeftForGood != 0) {
            break;
        }
        listUpdate(g.list);
        scrollUpdate(g.tractor);
        const bool dragging = scrollIsDragging(g.tractor);
        weaponsFollowTarget();
        // Tested on each pass, so the slider sound lasts as long as the drag; weaponsTractorChange
        // sets its pitch.
        if (dragging) {
            stationSliderSoundStart();
        } else {
            stationSliderSoundStop();
        }
        weaponsDrawViewer();
        weaponsUpdate();
    }
    // Reached by both ways out of the loop, including the one where the ship is gone.
    weaponsTearDown();
}
