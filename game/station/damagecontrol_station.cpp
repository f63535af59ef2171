// The damage-control station's screen: a row per repairable system with its condition, damage
// level, repair share and repair time, the bank panel of single mounts, the damage-control
// system's power and focus, the mission clock and the four repair macros.
#include "game/station/damagecontrol.h"

#include "game/base/clock.h"
#include "game/base/tracked.h"
#include "game/qvnet/session.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/breakdwn.h"
#include "game/ship/ship_services.h"
#include "game/station/gauge.h"
#include "game/station/damagecontrol_station.h"
#include "game/station/damgstat.h"
#include "game/station/engineering.h"
#include "game/station/engineering_panel.h"
#include "game/station/hud_readings.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Both damage-control switches report to on_switch, which tells them apart by these two button
// values.
constexpr int kOnValue = 108;
constexpr int kFocusValue = 109;
// Indexed by a mount's position in its bank, which the row list keeps within 0..3.
constexpr const char* kMountLabels[4] = {"Fwd", "Aft", "Prt", "Stbd"};

// A slider carries the address of its row as user data, so a row must stay at its place in
// g_dc.rows for as long as its slider lives.
struct DcRow {
    DamageRowSpec spec;
    ScrollDevice* slider;
    // System rows are shown from the start, mount rows only while the panel shows their bank. The
    // frame loop, follow and apply_macro pass over hidden rows.
    bool visible;
};

// The slider and button callbacks reach the station through this one global, so only one ship's
// station can be open at a time. Entering and leaving both reset it to these defaults.
struct Dc {
    Ship* ship = nullptr;
    // The ship's power generation, read once in build; half of it is the top of the power slider.
    double total = 0.0;
    ScrollDevice* power = nullptr;
    DcRow rows[kDamageMaxRows] = {};
    int rowCount = 0;
    // System rows come first, so 0..systemRows-1 are systems and banks, and systemRows..rowCount-1
    // are mounts. Loops over only one sort rely on this order.
    int systemRows = 0;
    int openBank = -1;  // the row whose mounts the panel shows
    // True while the station itself moves a slider, which makes on_share leave the shares alone.
    bool setting = false;
    MacroPanel panel{};
    // System time of the last redraw in seconds; a negative value makes the next frame redraw at
    // once.
    double lastUpdate = 0.0;
    Picture sheet{}, panelPicture{};
};
Dc g_dc;

// Gives null for no device and for the power slider, which is made without user data, so callers
// check before using the row.
DcRow* row_of(const ScrollDevice* d)
{
    return d != nullptr ? static_cast<DcRow*>(scrollGetUserData(d)) : nullptr;
}

// Plain pointer distance, so the row must be an element of g_dc.rows and not a copy.
int index_of(const DcRow* row)
{
    return static_cast<int>(row - g_dc.rows);
}

bool locked(const Resource* r)
{
    return (r->flags & kResShareLocked) != 0;
}

// A full slider stands for a quarter of the repair output: a share of 0.125 gives 50, 0.25 gives
// 100, and 0.6 gives 240, which is held at 100. A share that is not finite reads as 0.
int share_position(float share)
{
    const double p = std::trunc(static_cast<double>(share) * 400.0);
    return static_cast<int>(std::clamp(std::isfinite(p) ? p : 0.0, 0.0, 100.0));
}

// The station setting a slider does not count as the player moving it.
void set_slider(ScrollDevice* d, int position)
{
    g_dc.setting = true;
    scrollSetValue(d, position);
    g_dc.setting = false;
}

// Moves a row's slider to its resource's present share. Hidden mount rows are left alone, and
// open_panel brings them up to date when their bank is shown.
void follow(DcRow& row)
{
    if (row.visible && row.slider != nullptr) {
        set_slider(row.slider, share_position(resourceGetDCProportion(row.spec.resource)));
    }
}

// A lock button is known only by this name, so making, setting and deleting it must all build the
// name here. Row 3 gives "3Lock", mount row 12 gives "12SubLock".
void lock_name(char* out, const DcRow& row)
{
    std::snprintf(out, 24, row.spec.kind == 2 ? "%dSubLock" : "%dLock", index_of(&row));
}

// The power the slider spans, from the system's low power up to half the ship's generation: with
// 400 generated and a low of 50 it is 150. It can be zero or negative on a weak ship, which the
// callers guard against. The ship must have a damage-control system.
float power_scale()
{
    const Resource* dc = g_dc.ship->damageControl;
    return static_cast<float>(g_dc.total * 0.5) - resourceGetPowerLow(dc);
}

void on_power(int p)
{
    Resource* dc = g_dc.ship->damageControl;
    // Position 0 asks for the low power and 100 for half the generation. With a low of 50 and a
    // span of 150, position 40 asks for 50 + 60 = 110. A negative span counts as 0, so the request
    // never drops below the low power.
    resourceSetDesiredOutput(dc, resourceGetPowerLow(dc) + static_cast<float>(p) * std::max(power_scale(), 0.0f) * 0.01f);
    if (scrollIsDragging(g_dc.power)) {
        stationSliderSoundPitch(p, 100);
    }
}

void draw_power(int x, int y, int w, int h)
{
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    const Resource* dc = g_dc.ship->damageControl;
    const float scale = power_scale();
    const float above = resourceGetCurrentPower(dc) - resourceGetPowerLow(dc);
    // The bar shows the power actually received, not the slider's position: 75 above the low on a
    // span of 150 fills 36 of 72 pixels. The scale test also keeps the division from a zero span.
    const int b = scale > 0.0f && above > 0.0f ? std::min(w, static_cast<int>(above * static_cast<float>(w) / scale)) : 0;
    windowFillRect(x, y, b, h, 0.4f, 0.0f, 0.0f);
    engReadout(dc, 572, 317);
}

// Averages the mounts' conditions, each weighted by 1 / repairRate, so a mount that is slow to
// repair counts for more. A mount at 1.0 with rate 2 and one at 0.5 with rate 1 give (0.5 + 0.5) /
// (0.5 + 1) = 0.67. Without a mount that counts the result is 0.
float bank_condition(const Resource* bank)
{
    double num = 0.0;
    double den = 0.0;
    for (int32_t i = 0; i < bank->numResources; ++i) {
        const Resource* m = bank->subresources[i];
        // A mount that nothing repairs adds no weight rather than an infinity.
        if (m == nullptr || (m->flags & kResMarker) != 0 || !(m->repairRate > 0.0f)) {
            continue;
        }
        num += m->efficiency / m->repairRate;
        den += 1.0 / m->repairRate;
    }
    return den > 0.0 ? static_cast<float>(num / den) : 0.0f;
}

// A negative time is how damageRepairSeconds reports a resource at its repair limit, so it must be
// caught before the formatting.
void time_text(char* text, int size, double t)
{
    if (t < 0.0) {
        std::snprintf(text, static_cast<size_t>(size), "MAX");
    } else {
        formatRepairTime(text, size, t);
    }
}

// Besides its own bar, a slider's draw callback rewrites the readings of its row. This is how
// condition, damage level and repair time stay current: each timed redraw of the slider refreshes
// them too.
void draw_share(int x, int y, int w, int h)
{
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    DcRow* row = row_of(scrollGetCurrent());
    if (row == nullptr) {
        return;
    }
    const ScrollDevice* d = row->slider;
    windowFillRect(x, y, d->position * w / 100, h, 0.4f, 0.0f, 0.0f);
    Resource* r = row->spec.resource;
    char text[32];
    if (row->spec.kind == 2) {
        // The same 15-pixel spacing from y 396 as in open_panel; the two must change together or
        // the readings leave their mounts' lines.
        const int my = 396 + 15 * row->spec.mount;
        windowFillRect(483, my, 34, 11, 0.0f, 0.0f, 0.0f);
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(resourceGetCondition(r) * 100.0f));
        engPrint(text, 483, my, 34, 11, kTextAlignCentre, kEngAmber, 10);
        windowFillRect(587, my, 40, 11, 0.0f, 0.0f, 0.0f);
        time_text(text, sizeof text, damageRepairSeconds(g_dc.ship, r, 1.0f));
        engPrint(text, 587, my, 40, 11, kTextAlignCentre, kEngAmber, 10);
        engFlush(483, my, 144, 11);
        return;
    }
    // A bank without mounts shows its own condition.
    const float c = row->spec.kind == 1 && r->numResources > 0 ? bank_condition(r) : resourceGetCondition(r);
    const int ry = row->spec.y;
    windowFillRect(108, ry, 44, 11, 0.0f, 0.0f, 0.0f);
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(c * 100.0f));
    engPrint(text, 108, ry, 44, 11, kTextAlignCentre, kEngAmber, 10);
    windowFillRect(154, ry, 66, 11, 0.0f, 0.0f, 0.0f);
    engPrint(damageLevelText(c), 154, ry, 66, 11, kTextAlignCentre, kEngAmber, 10);
    windowFillRect(370, ry, 56, 11, 0.0f, 0.0f, 0.0f);
    time_text(text, sizeof text, damageRepairSeconds(g_dc.ship, r, static_cast<float>(shipRepairFactor(g_dc.ship))));
    engPrint(text, 370, ry, 56, 11, kTextAlignCentre, kEngAmber, 10);
    // One flush covers the row from the condition at x 108 to the end of the repair time at 426,
    // the slider between them included.
    engFlush(108, ry, 318, 11);
}

// A move by the player sets the share, position 40 being 0.1, and lets damageShareChange balance
// the other rows. Balancing moves their sliders in turn, and the setting flag stops those moves
// from starting another round.
void on_share(int p)
{
    DcRow* row = row_of(scrollGetCurrent());
    if (row == nullptr || g_dc.setting) {
        return;
    }
    damageShareChange(index_of(row), static_cast<float>(p) * 0.0025f);
    // The shares no longer match the macro that was chosen, so its selection is dropped.
    macroPanelClearSelection(g_dc.panel);
}

// Takes away the mounts' lock buttons and hides their rows. The sliders themselves stay allocated
// until leave, so a bank can be opened again without rebuilding them.
void delete_sublocks()
{
    for (int i = g_dc.systemRows; i < g_dc.rowCount; ++i) {
        char name[24];
        lock_name(name, g_dc.rows[i]);
        windowButtonDelete(name);
        g_dc.rows[i].visible = false;
    }
}

int on_lock(int value, int event);

void close_panel()
{
    delete_sublocks();
    // The plain fill is what remains on screen when the panel picture could not be loaded.
    windowFillRect(460, 368, 167, 100, 0.2f, 0.0f, 0.0f);
    const Picture& p = g_dc.panelPicture;
    if (p.pixels != nullptr) {
        windowBlitScaled(p.pixels, p.width, p.height, 460, 368, 167, 100);
    }
    engFlush(460, 368, 167, 100);
    g_dc.openBank = -1;
}

void open_panel(int bankRow)
{
    // The former bank's buttons and rows go first, since a switch from one bank to another comes
    // here without passing through close_panel.
    delete_sublocks();
    windowFillRect(460, 368, 167, 100, 0.0f, 0.0f, 0.0f);
    const Resource* bank = g_dc.rows[bankRow].spec.resource;
    if (bank->numResources > 0) {
        engPrint(bank->name, 460, 374, 167, 13, kTextAlignCentre, kEngTitle, 12);
    }
    for (int i = g_dc.systemRows; i < g_dc.rowCount; ++i) {
        DcRow& row = g_dc.rows[i];
        if (row.spec.bank != bank) {
            continue;
        }
        const int j = row.spec.mount;
        const int y = 396 + 15 * j;
        // Must be set before follow is called below, because follow ignores hidden rows and the
        // slider would keep an old position.
        row.visible = true;
        windowFillRect(518, y - 1, 52, 10, 0.5f, 0.0f, 0.0f);
        windowFillRect(519, y, 50, 8, 0.0f, 0.0f, 0.0f);
        engPrint(kMountLabels[j], 460, y, 21, 11, kTextAlignCentre, kEngAmber, 10);
        follow(row);
        char name[24];
        lock_name(name, row);
        engAddButton(g_dc.sheet, name, 574, y - 2, 12, 11, 1, 20, 29, on_lock, i);
        // Both cases are set explicitly, because a macro may have changed the lock while this row
        // was hidden and skipped by apply_macro.
        if (locked(row.spec.resource)) {
            engSetButton(name, true);
            scrollDisable(row.slider);
        } else {
            scrollEnable(row.slider);
        }
    }
    engFlush(460, 368, 167, 100);
    g_dc.openBank = bankRow;
}

// Makes the bank buttons work as a group: pressing one puts out the others and shows its mounts,
// releasing it restores the empty panel. The value is the bank's row index.
int on_bank(int value, int event)
{
    if (value < 0 || value >= g_dc.systemRows) {
        return 0;
    }
    if (event == kEventPress) {
        for (int i = 0; i < g_dc.systemRows; ++i) {
            if (i != value && g_dc.rows[i].spec.kind == 1) {
                engSetButton((std::to_string(i) + "Bank").c_str(), false);
            }
        }
        open_panel(value);
    } else if (event == kEventRelease) {
        close_panel();
    }
    return 0;
}

// Serves system and mount locks alike, the value being the row index. The lock is a flag on the
// ship's resource and not on the row, so it outlasts the station's screen.
int on_lock(int value, int event)
{
    if (value < 0 || value >= g_dc.rowCount) {
        debugPrintf("Error - lock button argument is out of range!\n");
        return 0;
    }
    DcRow& row = g_dc.rows[value];
    if (row.slider == nullptr) {
        debugPrintf("Error - No resource slider for that lock button.\n");
        return 0;
    }
    if (event == kEventPress) {
        scrollDisable(row.slider);
        row.spec.resource->flags |= kResShareLocked;
    } else if (event == kEventRelease) {
        scrollEnable(row.slider);
        row.spec.resource->flags &= ~kResShareLocked;
    } else {
        return 0;
    }
    // Locking or unlocking changes how much of the total is held fast, so the reach of the
    // unlocked sliders has to be worked out again.
    damageApplyLockLimits();
    macroPanelClearSelection(g_dc.panel);
    return 0;
}

int on_switch(int value, int event)
{
    Resource* dc = g_dc.ship->damageControl;
    if (dc == nullptr) {
        return 0;
    }
    if (value == kOnValue) {
        if (event == kEventPress) {
            resourceActivate(dc);
            // Starts at the low power, which is what position 0 of the power slider stands for.
            resourceSetDesiredOutput(dc, resourceGetPowerLow(dc));
            scrollEnable(g_dc.power);
        } else if (event == kEventRelease) {
            resourceDeactivate(dc, 0);
            resourceSetDesiredOutput(dc, 0.0f);
            scrollSetValue(g_dc.power, 0);
            scrollDisable(g_dc.power);
        }
    } else if (value == kFocusValue) {
        if (event == kEventPress) {
            shipSetFocusResource(g_dc.ship, dc, 1);
        } else if (event == kEventRelease) {
            // Releasing the button clears the ship's focus altogether; no earlier focus is brought
            // back.
            shipSetFocusResource(g_dc.ship, nullptr, 1);
        }
    }
    return 0;
}

void apply_macro(int n)
{
    loadDamageMacro(g_dc.ship, n);
    for (int i = 0; i < g_dc.rowCount; ++i) {
        DcRow& row = g_dc.rows[i];
        if (!row.visible || row.slider == nullptr) {
            continue;
        }
        // The slider is enabled while it is moved to its new share and is disabled again
        // afterwards if the macro locked the row.
        scrollEnable(row.slider);
        follow(row);
        char name[24];
        lock_name(name, row);
        const bool on = locked(row.spec.resource);
        engSetButton(name, on);
        if (on) {
            scrollDisable(row.slider);
        }
    }
}

// Makes a slider with positions 0..100, used for both power and shares; null when no device can be
// had. The user pointer is the row, or null for power.
ScrollDevice* new_slider(int x, int y, int w, void* user, ScrollChangeFn change, ScrollBoxFn draw)
{
    ScrollDevice* d = scrollNew();
    if (d == nullptr) {
        return nullptr;
    }
    scrollSetBox(d, x, y, w, 8);
    scrollSetFlags(d, 254);
    const Picture& s = g_dc.sheet;
    // The thumb is a 5 by 8 piece of the button sheet starting at x 44, hence the minimum width of
    // 49. With a smaller or absent sheet no thumb is set.
    if (s.pixels != nullptr && s.width >= 49 && s.height >= 8) {
        scrollSetThumb(d, picturePixelAddress(&s, 44, 0), 5, 8, s.pitch);
    }
    d->position = 0;
    scrollSetRange(d, 100, 10);
    scrollSetUserData(d, user);
    scrollSetCallbacks(d, change, draw, nullptr);
    return d;
}

// Lays out the controls for g_dc.ship. The ship, the button sheet and the panel picture must be in
// place already, since they are read here and by the helpers it calls.
void build()
{
    Ship* ship = g_dc.ship;
    g_dc.total = shipGetTotalGeneration(ship);
    Resource* dc = ship->damageControl;
    if (dc != nullptr) {
        windowFillRect(495, 317, 74, 10, 0.5f, 0.0f, 0.0f);
        g_dc.power = new_slider(496, 318, 72, nullptr, on_power, draw_power);
        const float d = resourceGetDesiredOutput(dc);
        const float scale = power_scale();
        int p = 0;
        if (d > resourceGetPowerLow(dc) && scale > 0.0f) {
            // The reverse of on_power: a request of 110 with a low of 50 and a span of 150 gives
            // 60 * 100 / 150 = 40.
            p = static_cast<int>(std::clamp(std::trunc((d - resourceGetPowerLow(dc)) * 100.0f / scale), 0.0f, 100.0f));
        }
        scrollSetValue(g_dc.power, p);
        engAddButton(g_dc.sheet, "DamgOn", 462, 316, 27, 12, 1, 29, 15, on_switch, kOnValue);
        if (resourceIsOn(dc) != 0) {
            engSetButton("DamgOn", true);
        } else {
            scrollDisable(g_dc.power);
        }
        engAddButton(g_dc.sheet, "DamgPr", 606, 313, 18, 18, 1, 0, 29, on_switch, kFocusValue);
        engSetButton("DamgPr", ship->focus == dc);
    }
    DamageRowSpec specs[kDamageMaxRows];
    const int count = damageRowSpecs(ship, specs);
    g_dc.rowCount = 0;
    g_dc.systemRows = 0;
    for (int i = 0; i < count; ++i) {
        // The row is filled in place, not in a local, because its address goes to the slider and
        // its index into the button names.
        DcRow& row = g_dc.rows[g_dc.rowCount];
        row = DcRow{specs[i], nullptr, specs[i].kind != 2};
        if (row.spec.kind != 2) {
            ++g_dc.systemRows;
            windowFillRect(233, row.spec.y - 1, 106, 10, 0.5f, 0.0f, 0.0f);
            row.slider = new_slider(234, row.spec.y, 104, &row, on_share, draw_share);
            char label[32];
            std::snprintf(label, sizeof label, "%s", row.spec.label);
            engPrint(label, 18, row.spec.y, 90, 11, kTextAlignLeft, kEngTitle, 10);
            char name[24];
            lock_name(name, row);
            engAddButton(g_dc.sheet, name, 344, row.spec.y - 2, 12, 11, 1, 20, 29, on_lock, g_dc.rowCount);
            follow(row);  // before a lock disables the slider
            if (locked(row.spec.resource)) {
                engSetButton(name, true);
                scrollDisable(row.slider);
            }
            // A bank without mounts has nothing to show in the panel and gets no button.
            if (row.spec.kind == 1 && row.spec.resource->numResources > 0) {
                const std::string bank = std::to_string(g_dc.rowCount) + "Bank";
                engAddButton(g_dc.sheet, bank.c_str(), 167, row.spec.y - 1, 40, 11, 1, 0, 82, on_bank, g_dc.rowCount);
                engButtonLabel(bank.c_str(), "Bank", 1, 1);
            }
        } else {
            row.slider = new_slider(519, 396 + 15 * row.spec.mount, 50, &row, on_share, draw_share);
            row.slider->position = share_position(resourceGetDCProportion(row.spec.resource));
        }
        ++g_dc.rowCount;
    }
    // Paints the panel in its empty state, as no bank is open yet.
    close_panel();
    windowDraw();
}

void draw_clock()
{
    char text[32];
    // The difference is negative before the deadline and the text drops the sign, so the clock
    // counts down to the deadline and then up from it.
    damgstatClockText(timeGetGameSeconds() - timeGetMissionDeadline(), text, sizeof text);
    windowFillRect(485, 260, 116, 16, 0.0f, 0.0f, 0.0f);
    engPrint(text, 485, 260, 116, 16, kTextAlignCentre, kEngAmber, 14);
    engFlush(485, 260, 116, 16);
}

// Undoes damageStationEnter. Buttons are deleted while the rows still exist, because their names
// come from the rows' kinds and indices; clearing g_dc comes last.
void leave()
{
    delete_sublocks();
    for (int i = 0; i < g_dc.rowCount; ++i) {
        DcRow& row = g_dc.rows[i];
        if (row.spec.kind != 2) {
            char name[24];
            lock_name(name, row);
            windowButtonDelete(name);
            windowButtonDelete((std::to_string(i) + "Bank").c_str());
        }
        scrollFree(row.slider);
    }
    g_dc.rowCount = 0;
    scrollFree(g_dc.power);
    windowButtonDelete("DamgOn");
    windowButtonDelete("DamgPr");
    macroPanelClose(g_dc.panel);
    // The sheet is freed after the sliders, whose thumbs were given an address inside its pixels.
    pictureFree(&g_dc.sheet);
    pictureFree(&g_dc.panelPicture);
    stationSliderSoundStop();
    stationScreenEnd();
    g_dc = Dc{};
}

}  // namespace

// Sets one share and then brings the total back to 1 by changing the other unlocked rows. Hidden
// mount rows take part like the rest, so a change on screen can also alter shares that are not
// shown.
void damageShareChange(int index, float share)
{
    if (index < 0 || index >= g_dc.rowCount) {
        return;
    }
    resourceSetDCProportion(g_dc.rows[index].spec.resource, share);
    float sum = 0.0f;
    for (int i = 0; i < g_dc.rowCount; ++i) {
        sum += resourceGetDCProportion(g_dc.rows[i].spec.resource);
    }
    // The others that give or take: not this row, not locked.
    int order[kDamageMaxRows];
    int n = 0;
    for (int i = 0; i < g_dc.rowCount; ++i) {
        if (i != index && !locked(g_dc.rows[i].spec.resource)) {
            order[n++] = i;
        }
    }
    // With all other rows locked nothing can balance the change, and the total stays as it is.
    if (n == 0) {
        return;
    }
    if (sum > 1.0f) {
        // Smallest first, so that what a small share cannot give passes on to the larger ones. An
        // excess of 0.3 over shares 0.05, 0.3 and 0.4 first asks 0.1 each: the first gives its
        // 0.05 and ends at 0, then the other two give 0.125 each and end at 0.175 and 0.275.
        std::stable_sort(order, order + n, [](int a, int b) {
            return resourceGetDCProportion(g_dc.rows[a].spec.resource) <
                   resourceGetDCProportion(g_dc.rows[b].spec.resource);
        });
        float excess = sum - 1.0f;
        for (int k = 0; k < n && excess > 0.0f; ++k) {
            Resource* r = g_dc.rows[order[k]].spec.resource;
            const float part = excess / static_cast<float>(n - k);
            const float s = resourceGetDCProportion(r);
            if (s > part) {
                resourceSetDCProportion(r, s - part);
                excess -= part;
            } else {
                resourceSetDCProportion(r, 0.0f);
                excess = std::max(0.0f, excess - s);
            }
        }
    } else if (sum < 1.0f) {
        // A total of 0.7 with three unlocked rows gives each 0.1 more. A share may pass 0.25 this
        // way, and its slider then just stands at 100.
        const float part = (1.0f - sum) / static_cast<float>(n);
        for (int k = 0; k < n; ++k) {
            Resource* r = g_dc.rows[order[k]].spec.resource;
            resourceSetDCProportion(r, resourceGetDCProportion(r) + part);
        }
    }
    // The sliders move only once all shares are final; the changed row itself is left out, as its
    // slider is the one being moved.
    for (int k = 0; k < n; ++k) {
        follow(g_dc.rows[order[k]]);
    }
}

void damageApplyLockLimits()
{
    float lockedSum = 0.0f;
    for (int i = 0; i < g_dc.rowCount; ++i) {
        if (locked(g_dc.rows[i].spec.resource)) {
            lockedSum += resourceGetDCProportion(g_dc.rows[i].spec.resource);
        }
    }
    // Locked shares of 0.875 leave 0.125, which puts the limit at position 50. As long as the
    // locked shares come to 0.75 or less, the limit is the full 100.
    const int high = share_position(1.0f - lockedSum);
    debugPrintf("Setting new max to %d\n", high);
    for (int i = 0; i < g_dc.rowCount; ++i) {
        DcRow& row = g_dc.rows[i];
        if (row.slider != nullptr && !locked(row.spec.resource)) {
            scrollSetLimits(row.slider, -1, high);
        }
    }
}

void damageStationEnter(Ship* ship)
{
    // Starts from defaults, so that no row, slider or flag of an earlier visit is carried over.
    g_dc = Dc{};
    g_dc.ship = ship;
    stationScreenBegin(ship, kStationDamage, "damg.gfx");
    engPrint("Damage Control", 460, 294, 166, 13, kTextAlignCentre, kEngTitle, 12);
    engPrint("Repair Orders", 460, 56, 166, 13, kTextAlignCentre, kEngTitle, 12);
    engPrint("Mission Clock", 460, 238, 166, 13, kTextAlignCentre, kEngTitle, 12);
    const char race = shipGetRaceLetter(ship);
    char file[32];
    // The artwork is chosen by the ship's race letter, put in front of the file name: letter 'f'
    // loads "fdamgb.gfx".
    std::snprintf(file, sizeof file, "%cdamgb.gfx", race);
    pictureLoad(file, &g_dc.sheet);
    std::snprintf(file, sizeof file, "%cdamgp.gfx", race);
    pictureLoad(file, &g_dc.panelPicture);
    MacroPanel& p = g_dc.panel;
    p = MacroPanel{};
    p.count = kDamageMacros;
    p.ext = "dmc";
    p.firstKey = 9;
    p.buttonX = 462, p.buttonY = 78, p.buttonW = 27, p.buttonH = 12, p.faceX = 0, p.faceY = 15;
    p.saveX = 510, p.saveY = 164, p.saveFaceX = 0, p.saveFaceY = 50;
    p.listX = 496, p.listY = 80, p.listW = 130, p.listH = 64;
    p.msgX = 460, p.msgY = 146, p.msgW = 164, p.msgH = 12;
    p.apply = apply_macro;
    p.save = saveDamageMacro;
    // Needs the sheet loaded above, from which the panel's buttons are drawn, and the apply and
    // save functions set just before.
    macroPanelOpen(p, ship, g_dc.sheet);
    stationScreenReady();
    build();
}

// Sliders, the macro panel and its keys are handled on each call, while drawing is held to the
// timed part below.
void damageStationFrame(int code)
{
    bool dragging = false;
    for (int i = 0; i < g_dc.rowCount; ++i) {
        DcRow& row = g_dc.rows[i];
        if (row.visible && row.slider != nullptr) {
            scrollUpdate(row.slider);
            dragging = dragging || scrollIsDragging(row.slider);
        }
    }
    if (g_dc.power != nullptr) {
        scrollUpdate(g_dc.power);
        dragging = dragging || scrollIsDragging(g_dc.power);
    }
    macroPanelUpdate(g_dc.panel);
    macroPanelKey(g_dc.panel, code);
    const double now = timeGetSystemSeconds();
    // Redraws at most once in 0.03 seconds, about 33 times a second. A system clock that has gone
    // back also redraws, or the screen would stand still until it caught up.
    if (g_dc.lastUpdate < 0.0 || now - g_dc.lastUpdate >= 0.03 || now < g_dc.lastUpdate) {
        g_dc.lastUpdate = now;
        for (int i = 0; i < g_dc.rowCount; ++i) {
            if (g_dc.rows[i].visible && g_dc.rows[i].slider != nullptr) {
                scrollRedraw(g_dc.rows[i].slider);
            }
        }
        scrollRedraw(g_dc.power);
        draw_clock();
        macroPanelMessage(g_dc.panel);
    }
    // Decided once for all sliders together, so that an idle slider does not silence the sound of
    // the one being dragged.
    dragging ? stationSliderSoundStart() : stationSliderSoundStop();
}

void damageStationForceRedraw()
{
    g_dc.lastUpdate = -1.0;
}

void damageStationLeave()
{
    leave();
}

void damageStationRun(Ship* ship)
{
    stationRunScreen(ship, damageStationEnter, damageStationFrame, damageStationLeave);
}

// Answers for hidden mount rows too; their position is the one from when they were built or last
// shown, not necessarily their present share.
int damageStationSliderPosition(int row)
{
    return row >= 0 && row < g_dc.rowCount && g_dc.rows[row].slider != nullptr ? g_dc.rows[row].slider->position : -1;
}

bool damageStationRowVisible(int row)
{
    return row >= 0 && row < g_dc.rowCount && g_dc.rows[row].visible;
}
