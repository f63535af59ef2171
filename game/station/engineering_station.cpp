// The engineering station's screen: rows of power sliders, priorities and on/off buttons, the
// weapon-mount panel, the medical button, the two lamp gauges, the power macros and the
// self-destruct sequence.
#include "game/station/engineering.h"

#include "game/ai/targeting/rpower.h"
#include "game/base/clock.h"
#include "game/base/flic.h"
#include "game/base/tracked.h"
#include "game/ship/breakdwn.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/space/warp.h"
#include "game/station/engineering_panel.h"
#include "game/station/engineering_station.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "game/station/medical.h"
#include "game/station/powermacro.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Sliders run from 0 to 150 for every kind of row; full_scale gives the power that the 150 steps
// span.
constexpr int kSliderSteps = 150;
constexpr int kMaxOn = 24;
constexpr int kMaxBanks = 8;
constexpr int kMaxMounts = 6;
constexpr const char* kModes[3] = {"OFF", "CHARGE", "OVERLOAD"};
constexpr const char* kLevels[4] = {"125%", "150%", "175%", "200%"};
constexpr const char* kMedical[4] = {"OFFLINE", "STANDBY", "MEDICAL ALERT", "EMERGENCY"};

// One line of the screen. slider stays null for kinds 3 to 5. The devices' user data points back
// here, so a row must keep its place in g_eng.rows.
struct Row {
    EngRowSpec spec;
    ScrollDevice* slider;
    ScrollDevice* priority;
};

// The index in g_eng.on is both the number in the name "OnBtn%02d" and the callback's value.
// slider is null for rows without one.
struct OnButton {
    Resource* resource;
    ScrollDevice* slider;
};

struct BankButton {
    Resource* resource;
    ScrollDevice* priority;
};

// mode indexes kModes and level indexes kLevels; the level is shown and changed in mode 2 alone.
struct Mount {
    Resource* resource;
    int mode;
    int level;
};

// All the state of the open screen but the effect handle. Entering and leaving both replace it
// with a fresh Eng, so anything that has to be freed must be freed before that.
struct Eng {
    Ship* ship = nullptr;
    // The ship's total generation as read on entry. Sliders and gauges are scaled by it, so their
    // scale does not follow later changes.
    double total = 0.0;
    // Set while the rows are built, so that giving a priority control its first value does not
    // take the focus from the ship's focus system.
    bool setup = false;
    Row rows[kEngMaxRows] = {};
    int rowCount = 0;
    OnButton on[kMaxOn] = {};
    int onCount = 0;
    BankButton banks[kMaxBanks] = {};
    int bankCount = 0;
    ScrollDevice* cloakPriority = nullptr;
    bool mountOpen = false;
    Mount mounts[kMaxMounts] = {};
    int mountCount = 0;
    int medical = 0;
    const Row* medicalRow = nullptr;
    MacroPanel panel{};
    // 0 idle, 1 first animation playing, 2 waiting for the confirming press, 3 second animation
    // playing.
    int destruct = 0;
    double destructTime = 0.0;
    FlicAnimation* animation = nullptr;
    Picture sheet{}, mountPanel{}, bankPanel{}, gauges{};
};
Eng g_eng;
// Kept outside Eng, so that the power-off effect started in leave() does not lose its handle when
// g_eng is replaced.
Sound* g_effect = nullptr;  // the station's one-shot effects

void play_effect(const char* name)
{
    sfxPlay(&g_effect, sfxIdFromName(name), 17, 8, 0, 0, 0, 1);
}

Row* row_of(const ScrollDevice* device)
{
    return device != nullptr ? static_cast<Row*>(scrollGetUserData(device)) : nullptr;
}

float power_low(const Resource* r)
{
    return resourceGetPowerLow(r);
}

// The full scale of a row's slider; 0 when the ship gives it none.
double full_scale(const Row& row)
{
    Ship* ship = g_eng.ship;
    switch (row.spec.kind) {
    case 0:
        // These sliders start at the system's power low and end at half the total generation:
        // total 400 and low 20 give a span of 180.
        return g_eng.total * 0.5 - power_low(row.spec.resource);
    case 1:
        return shipImpulsePowerFor(ship, 1.5f * ship->maxVelocity);
    case 2:
        return warpSpeedAtFactor(ship, 1.0) * 10.0;
    default:
        return 0.0;
    }
}

// A scale of 0 (or less) never divides: such a slider stays empty.
int scaled(double value, double scale, int steps)
{
    // Written as a negation so that a scale that is not a number gives 0 as well.
    if (!(scale > 0.0) || !std::isfinite(value)) {
        return 0;
    }
    // Truncated, then held within 0 and steps: value 30 on a scale of 120 with 150 steps is 37.5
    // and gives 37.
    const double v = std::trunc(value * steps / scale);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(steps)));
}

int slider_position(const Row& row)
{
    const Resource* r = row.spec.resource;
    const float d = resourceGetDesiredOutput(r);
    if (row.spec.kind == 0 && d <= power_low(r)) {
        return 0;
    }
    // The inverse of on_slider. With total 400 and power low 20, an output of 110 is (110 - 20) *
    // 150 / 180 = step 75.
    return scaled(row.spec.kind == 0 ? d - power_low(r) : d, full_scale(row), kSliderSteps);
}

void on_slider(int p)
{
    Row* row = row_of(scrollGetCurrent());
    if (row == nullptr) {
        return;
    }
    Resource* r = row->spec.resource;
    // When power low exceeds half the total the span would be negative; with 0 instead, each step
    // asks for power low itself.
    const double scale = std::max(full_scale(*row), 0.0);
    if (row->spec.kind == 0) {
        // Position 0 asks for power low and not for nothing; switching such a system off is left
        // to its on/off button.
        resourceSetDesiredOutput(r, static_cast<float>(power_low(r) + p * scale / kSliderSteps));
        if (scrollIsDragging(row->slider)) {
            stationSliderSoundPitch(p, kSliderSteps);
        }
    } else {
        const auto d = static_cast<float>(scale * p / kSliderSteps);
        resourceSetDesiredOutput(r, d);
        // Kinds 1 and 2 have no on/off button, so the slider switches them itself and position 0
        // turns them off.
        if (d > 0.0f) {
            resourceActivate(r);
        } else {
            resourceDeactivate(r, 0);
            resourceSetDesiredOutput(r, 0.0f);
        }
    }
    // Settings changed by hand no longer match the chosen macro, so its button comes up.
    macroPanelClearSelection(g_eng.panel);
}

uint8_t scale_colour(int r, int g, int b)
{
    // Each channel is a 5-bit value from 0 to 31, packed as the rgb555 lookup takes it.
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

void fill_line(uint8_t* buffer, int pitch, int x0, int x1, int y, uint8_t colour)
{
    const int w = windowGetWidth();
    const int h = windowGetHeight();
    if (buffer == nullptr || y < 0 || y >= h) {
        return;
    }
    // x1 is included. The clipping matters because the bytes go straight into the window's buffer.
    for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) {
        buffer[y * pitch + x] = colour;
    }
}

void draw_slider(int x, int y, int w, int h)
{
    // The scroll device calls this while it is the current one, so its user data leads to the row
    // being drawn.
    Row* row = row_of(scrollGetCurrent());
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    if (row == nullptr) {
        return;
    }
    const Resource* r = row->spec.resource;
    const float power = resourceGetCurrentPower(r);
    if (row->spec.kind == 0) {
        // The bar shows the present power and the thumb the wanted output, on the same scale, so
        // the two can differ.
        const int b = power <= power_low(r) ? 0 : scaled(power - power_low(r), full_scale(*row), w);
        windowFillRect(x, y, b, h, 0.4f, 0.0f, 0.0f);
        engReadout(r, x + w + 4, y - 1);
        return;
    }
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    const uint8_t scale = scale_colour(17, 0, 0);
    auto vline = [&](int lx) {
        for (int ly = y; ly < y + h; ++ly) {
            fill_line(buffer, pitch, lx, lx, ly, scale);
        }
    };
    if (row->spec.kind == 1) {
        // Five marks split the scale into four nearly equal parts.
        for (int lx : {2, 41, 80, 119, 157}) {
            vline(x + lx);
        }
    } else {
        vline(x + 2);
        // With the marks at 2 and 157 these make eleven, so the scale has ten nearly equal parts,
        // in line with the factor 10 in full_scale.
        for (int k = 0; k <= 8; ++k) {
            vline(x + 16 + 16 * k);
        }
        vline(x + 157);
    }
    fill_line(buffer, pitch, x + 2, x + w - 2, y + 3, scale);
    const int b = scaled(power, full_scale(*row), w - 4);
    if (b > 0) {
        // A bright line between two darker ones makes the bar three pixels thick, centred on the
        // scale line.
        fill_line(buffer, pitch, x + 2, x + 2 + b, y + 3, scale_colour(22, 18, 8));
        fill_line(buffer, pitch, x + 2, x + 2 + b, y + 2, scale_colour(9, 7, 4));
        fill_line(buffer, pitch, x + 2, x + 2 + b, y + 4, scale_colour(9, 7, 4));
    }
}

void set_priorities(Resource* r, int priority)
{
    for (int32_t i = 0; i < r->numResources; ++i) {
        if (r->subresources[i] != nullptr) {
            resourceSetPriorities(r->subresources[i], priority);
        }
    }
    resourceSetPriorities(r, priority);
}

void on_priority(int p)
{
    Row* row = row_of(scrollGetCurrent());
    if (row == nullptr) {
        return;
    }
    Resource* r = row->spec.resource;
    // Any new setting of the focus system's control ends its focus, except during set-up, when
    // add_row merely shows the present state.
    if (!g_eng.setup && g_eng.ship->focus == r) {
        shipSetFocusResource(g_eng.ship, nullptr, 0);
    }
    // Position 9 stands for the focus and carries no priority. Positions 0 to 8 give priorities 9
    // to 1, so position 3 sets priority 6.
    if (p != 9) {
        set_priorities(r, 9 - p);
    }
    macroPanelClearSelection(g_eng.panel);
}

void draw_priority(int x, int y, int w, int h)
{
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    const ScrollDevice* d = scrollGetCurrent();
    if (d == nullptr || d->position < 0) {
        return;
    }
    char text[12];
    // The inverse of the position, as in on_priority; the focus position 9 therefore prints 0, and
    // in white.
    std::snprintf(text, sizeof text, "%d", 9 - d->position);
    constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
    engPrint(text, x, y, w, h, kTextAlignCentre, d->position == 9 ? kWhite : kEngAmber, 10);
}

void medical_label()
{
    const Row* row = g_eng.medicalRow;
    if (row == nullptr) {
        return;
    }
    // The label is drawn into the faces themselves, so they are taken from the sheet again first,
    // otherwise the new text would land on the old.
    engButtonFaces(g_eng.sheet, "Critical", 99, 12, 0, 52, 0, 152);
    engButtonLabel("Critical", kMedical[std::clamp(g_eng.medical, 0, 3)], 2, 1);
    engFlush(row->spec.x + 37, row->spec.y - 2, 99, 12);
}

int on_medical(int, int event)
{
    const Row* row = g_eng.medicalRow;
    if (event != kEventPress || row == nullptr) {
        return 0;
    }
    Resource* r = row->spec.resource;
    // A system that is off ignores the press, so the button steps through 1, 2, 3 and back to 1
    // and does not lead to state 0.
    if (resourceIsOn(r) == 0) {
        return 0;
    }
    g_eng.medical = g_eng.medical >= 3 ? 1 : g_eng.medical + 1;
    const float low = resourceGetPowerLow(r);
    const float high = resourceGetPowerHigh(r);
    // A power low of 10 and high of 30 give 10, 20 and 30 for states 1 to 3.
    const float levels[4] = {0.0f, low, (low + high) / 2.0f, high};
    resourceActivate(r);
    resourceSetDesiredOutput(r, levels[g_eng.medical]);
    medical_label();
    return 0;
}

void mount_name(char* out, int which, int i)
{
    // which is 1 for a mode button and 2 for a level button, so the level button of row 3 is
    // "WBank203". out must hold 24 bytes.
    std::snprintf(out, 24, "WBank%d%02d", which, i);
}

void mount_level_from_output(Mount& m)
{
    // Below 0 reads as "OFF", below 0.25 as "CHARGE" and from there as "OVERLOAD", whose level
    // rises at 0.5, 0.75 and 1.0. An output of 0.6 is "OVERLOAD" at "150%".
    const float e = resourceGetEffectiveOutput(m.resource);
    m.mode = e < 0.0f ? 0 : (e < 0.25f ? 1 : 2);
    m.level = e >= 1.0f ? 3 : (e >= 0.75f ? 2 : (e >= 0.5f ? 1 : 0));
}

void draw_mount(int i)
{
    const Mount& m = g_eng.mounts[i];
    char mode[24];
    char level[24];
    mount_name(mode, 1, i);
    mount_name(level, 2, i);
    engButtonFaces(g_eng.sheet, mode, 51, 12, 0, 66, 0, 166);
    engButtonLabel(mode, kModes[std::clamp(m.mode, 0, 2)], 2, 1);
    if (m.mode == 2) {
        engButtonFaces(g_eng.sheet, level, 36, 12, 55, 66, 55, 166);
    } else {
        // Outside overload both faces come from the same corner, so a press on the level button
        // shows no change.
        engButtonFaces(g_eng.sheet, level, 36, 12, 64, 36, 64, 36);
    }
    engButtonLabel(level, m.mode == 2 ? kLevels[std::clamp(m.level, 0, 3)] : "", 2, 1);
    engFlush(228, 376 + 15 * i, 93, 12);
}

int on_mount(int value, int event)
{
    if (event != kEventPress) {
        return 0;
    }
    // The low byte is the mount's row, and bit 0x100 marks the level button.
    const int i = value & 0xFF;
    if (i >= g_eng.mountCount) {
        return 0;
    }
    Mount& m = g_eng.mounts[i];
    Resource* r = m.resource;
    if ((value & 0x100) == 0) {
        m.mode = m.mode + 1;
        // With subsystems and a power low equal to its power high, a mount skips overload and goes
        // from "CHARGE" straight to "OFF".
        if (m.mode == 2 && r->numResources > 0 && resourceGetPowerLow(r) == resourceGetPowerHigh(r)) {
            m.mode = 3;
        }
        if (m.mode >= 3) {
            m.mode = 0;
        }
        if (m.mode == 0) {
            resourceDeactivate(r, 0);
            resourceSetDesiredOutput(r, 0.0f);
        } else if (m.mode == 1) {
            resourceActivate(r);
            resourceSetDesiredOutput(r, resourceGetPowerLow(r));
        } else {
            resourceSetPowerFraction(r, 0.25f);
        }
        // mount_level_from_output sets the mode as well; the mode chosen by the press is put back
        // and just the level is taken from the output.
        const int mode = m.mode;
        mount_level_from_output(m);
        m.mode = mode;
    } else if (m.mode == 2) {
        // Level 1 becomes 2 with fraction 0.75, which is "175%"; level 3 wraps to 0 with fraction
        // 0.25, which is "125%".
        m.level = (m.level + 1) % 4;
        resourceSetPowerFraction(r, 0.25f * static_cast<float>(m.level + 1));
    }
    draw_mount(i);
    return 0;
}

void delete_mount_buttons()
{
    // Covers all six possible rows whatever mountCount says. The count of 0 set afterwards makes
    // on_mount ignore every row.
    for (int i = 0; i < kMaxMounts; ++i) {
        char name[24];
        mount_name(name, 1, i);
        windowButtonDelete(name);
        mount_name(name, 2, i);
        windowButtonDelete(name);
    }
    g_eng.mountCount = 0;
}

void blit_picture(const Picture& p, int x, int y, int w, int h)
{
    if (p.pixels != nullptr) {
        // No more is copied than the picture holds, so a smaller picture leaves the rest of the
        // area as it was.
        windowBlit(p.pixels, p.pitch, x, y, std::min(w, p.width), std::min(h, p.height));
    }
}

void draw_bank_panel()
{
    blit_picture(g_eng.bankPanel, 160, 372, 124, 97);
    for (int i = 0; i < g_eng.bankCount; ++i) {
        const Resource* bank = g_eng.banks[i].resource;
        for (int32_t j = 0; j < bank->numResources; ++j) {
            const int level = resourcePowerBand(bank->subresources[j]);
            if (level <= 0) {
                continue;
            }
            // Band 1 takes the first lamp picture, bands 2 and 3 the second and higher bands the
            // third; band 0 or less shows no lamp.
            const int px = level == 1 ? 30 : (level <= 3 ? 42 : 54);
            const Picture& s = g_eng.sheet;
            if (s.pixels != nullptr && px + 10 <= s.width && 34 <= s.height) {
                windowBlit(picturePixelAddress(&s, px, 24), s.pitch, 162 + 22 * j, 390 + 16 * i, 10, 10);
            }
        }
    }
    engFlush(160, 372, 174, 97);
}

void open_mounts(int bankIndex)
{
    Resource* bank = g_eng.banks[bankIndex].resource;
    // Buttons of a bank opened before go first, because the new ones use the same names.
    delete_mount_buttons();
    blit_picture(g_eng.mountPanel, 160, 372, 174, 97);
    // 15 * i < 90 stops after six rows, which is the size of g_eng.mounts.
    for (int32_t i = 0; i < bank->numResources && 15 * i < 90; ++i) {
        char mode[24];
        char level[24];
        mount_name(mode, 1, i);
        mount_name(level, 2, i);
        engAddButton(g_eng.sheet, mode, 228, 376 + 15 * i, 51, 12, 0, 0, 66, on_mount, i);
        engAddButton(g_eng.sheet, level, 285, 376 + 15 * i, 36, 12, 0, 64, 36, on_mount, 0x100 | i);
        Mount& m = g_eng.mounts[i];
        m.resource = bank->subresources[i];
        mount_level_from_output(m);
        g_eng.mountCount = i + 1;
        draw_mount(i);
    }
    engFlush(160, 372, 174, 97);
    g_eng.mountOpen = true;
}

void set_bank_priorities_enabled(bool on)
{
    // The mount panel covers x 160 to 334, and the priority controls stand at x 300 to 331. Those
    // of the banks and the cloak are therefore disabled while it is open and drawn again when it
    // closes.
    for (int i = 0; i < g_eng.bankCount; ++i) {
        on ? scrollEnable(g_eng.banks[i].priority) : scrollDisable(g_eng.banks[i].priority);
        if (on) {
            scrollDraw(g_eng.banks[i].priority);
        }
    }
    if (g_eng.cloakPriority != nullptr) {
        on ? scrollEnable(g_eng.cloakPriority) : scrollDisable(g_eng.cloakPriority);
        if (on) {
            scrollDraw(g_eng.cloakPriority);
        }
    }
}

int on_bank(int value, int event)
{
    if (value < 0 || value >= g_eng.bankCount) {
        return 0;
    }
    if (event == kEventPress) {
        for (int i = 0; i < g_eng.bankCount; ++i) {
            // Raised without its callback, so the release branch below does not run for the other
            // bank and close the panel that is about to open.
            if (i != value) {
                char name[24];
                std::snprintf(name, sizeof name, "OnBank%02d", i);
                engSetButton(name, false);
            }
        }
        set_bank_priorities_enabled(false);
        open_mounts(value);
    } else if (event == kEventRelease) {
        delete_mount_buttons();
        // Once this is false, engineeringStationFrame draws the bank lamps again.
        g_eng.mountOpen = false;
        draw_bank_panel();
        set_bank_priorities_enabled(true);
    }
    return 0;
}

void refresh_mount_row(int i)
{
    // The row is read from the open bank's own mount, so switching a different bank redraws it
    // with its true state.
    if (g_eng.mountOpen && i < g_eng.mountCount) {
        mount_level_from_output(g_eng.mounts[i]);
        draw_mount(i);
    }
}

int on_switch(int value, int event)
{
    if (value < 0 || value >= g_eng.onCount) {
        return 0;
    }
    OnButton& b = g_eng.on[value];
    Resource* r = b.resource;
    if (event == kEventPress) {
        // A system without subsystems is switched itself; for one with subsystems each of those is
        // switched, and the rows of an open mount panel follow.
        if (r->numResources <= 0) {
            if (strcasecmp(r->name, "cloak") == 0) {
                resourceUse(r);
            } else {
                resourceActivate(r);
                resourceSetDesiredOutput(r, resourceGetPowerLow(r));
            }
        } else {
            for (int32_t i = 0; i < r->numResources; ++i) {
                resourceActivate(r->subresources[i]);
                resourceSetDesiredOutput(r->subresources[i], resourceGetPowerLow(r->subresources[i]));
                refresh_mount_row(i);
            }
        }
        scrollEnable(b.slider);
    } else if (event == kEventRelease) {
        if (r->numResources <= 0) {
            resourceDeactivate(r, 0);
            resourceSetDesiredOutput(r, 0.0f);
        } else {
            for (int32_t i = 0; i < r->numResources; ++i) {
                resourceDeactivate(r->subresources[i], 0);
                resourceSetDesiredOutput(r->subresources[i], 0.0f);
                refresh_mount_row(i);
            }
        }
        scrollSetValue(b.slider, 0);
        scrollDisable(b.slider);
    } else {
        return 0;
    }
    macroPanelClearSelection(g_eng.panel);
    return 0;
}

ScrollDevice* new_slider(Row& row)
{
    ScrollDevice* d = scrollNew();
    if (d == nullptr) {
        debugPrintf("Error allocating new scroll device!\n");
        return nullptr;
    }
    const EngRowSpec& s = row.spec;
    scrollSetBox(d, s.x, s.y, s.w, s.h);
    scrollSetFlags(d, 254);
    // The thumbs of kinds 0, 1 and 2 lie side by side along the top of the sheet. If the sheet
    // does not hold the thumb, the slider gets no picture for it.
    const int thumbX = s.kind == 0 ? 30 : (s.kind == 1 ? 38 : 46);
    const int thumbH = s.kind == 0 ? 8 : 7;
    const Picture& sheet = g_eng.sheet;
    if (sheet.pixels != nullptr && thumbX + 5 <= sheet.width && thumbH <= sheet.height) {
        scrollSetThumb(d, picturePixelAddress(&sheet, thumbX, 0), 5, thumbH, sheet.pitch);
    }
    d->position = 0;
    scrollSetRange(d, kSliderSteps, 10);
    // The callbacks find their row through this pointer. rows is a fixed array, so the address
    // holds as long as the screen is open.
    scrollSetUserData(d, &row);
    scrollSetCallbacks(d, on_slider, draw_slider, nullptr);
    return d;
}

ScrollDevice* new_priority(Row& row)
{
    ScrollDevice* d = scrollNew();
    if (d == nullptr) {
        debugPrintf("Error allocating new scroll device!\n");
        return nullptr;
    }
    const int y = row.spec.y;
    const Picture& sheet = g_eng.sheet;
    scrollSetBox(d, 320, y - 1, 11, 11);
    // 17 by 120 is what the arrows need: the right one ends at column 10 + 7 and the pressed faces
    // end at row 114 + 6.
    if (sheet.pixels != nullptr && sheet.width >= 17 && sheet.height >= 120) {
        scrollSetUpArrow(d, picturePixelAddress(&sheet, 10, 14), picturePixelAddress(&sheet, 10, 114), 300, y + 1, 7, 6,
                         sheet.pitch);
        scrollSetDownArrow(d, picturePixelAddress(&sheet, 0, 14), picturePixelAddress(&sheet, 0, 114), 310, y + 1, 7,
                           6, sheet.pitch);
    }
    scrollSetFlags(d, 1);
    d->position = 0;
    scrollSetRange(d, 9, 0);
    scrollSetUserData(d, &row);
    scrollSetCallbacks(d, on_priority, draw_priority, nullptr);
    return d;
}

void add_row(const EngRowSpec& spec)
{
    if (g_eng.rowCount >= kEngMaxRows) {
        debugPrintf("We are over the maximum slider limit of %d!\n", kEngMaxRows);
        return;
    }
    // The slot does not count until rowCount goes up at the end, so a row whose device could not
    // be made is left out and the next row uses its slot.
    Row& row = g_eng.rows[g_eng.rowCount];
    row = Row{spec, nullptr, nullptr};
    Resource* r = spec.resource;
    if (spec.kind <= 2) {
        row.slider = new_slider(row);
        if (row.slider == nullptr) {
            return;
        }
        scrollSetValue(row.slider, slider_position(row));
    }
    row.priority = new_priority(row);
    if (row.priority == nullptr) {
        scrollFree(row.slider);
        return;
    }
    // The focus is shown as position 9. It is set before the limits below, whose upper bound of 8
    // lies under it.
    scrollSetValue(row.priority, g_eng.ship->focus == r ? 9 : 9 - r->abovePowerLowPriority);
    scrollSetLimits(row.priority, -1, 8);
    scrollDrawArrow(row.priority, 0, 0);
    scrollRedraw(row.priority);
    char label[32];
    std::snprintf(label, sizeof label, "%s", spec.label);
    // toupper is defined for unsigned char values, so each character is converted first; a plain
    // negative char would be undefined behaviour.
    for (char* c = label; *c != '\0'; ++c) {
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    const int lx = spec.kind == 0 ? spec.x - 133 : (spec.kind <= 2 ? spec.x - 103 : spec.x - 100);
    const int lw = spec.kind == 0 ? 135 : (spec.kind <= 2 ? 105 : 102);
    engPrint(label, lx, spec.y, lw, 11, kTextAlignLeft, kEngTitle, 10);
    if (spec.kind == 0 || spec.kind >= 3) {
        if (g_eng.onCount < kMaxOn) {
            char name[24];
            std::snprintf(name, sizeof name, "OnBtn%02d", g_eng.onCount);
            const int bx = spec.kind == 0 ? spec.x - 33 : spec.x;
            engAddButton(g_eng.sheet, name, bx, spec.y - 2, 27, 12, 1, 0, 0, on_switch, g_eng.onCount);
            g_eng.on[g_eng.onCount++] = OnButton{r, row.slider};
            if (resourceIsOn(r) != 0) {
                engSetButton(name, true);
            } else {
                scrollDisable(row.slider);
            }
        }
    }
    if (spec.kind == 4 && g_eng.bankCount < kMaxBanks) {
        char name[24];
        std::snprintf(name, sizeof name, "OnBank%02d", g_eng.bankCount);
        windowButtonAdd(name, spec.x + 33, spec.y + 1, 11, 7, 1);
        // The pressed face lies beside the up face and not 100 rows below it, so engAddButton does
        // not fit here.
        engButtonFaces(g_eng.sheet, name, 11, 7, 34, 14, 20, 14);
        windowButtonSetCallback(name, on_bank, g_eng.bankCount);
        g_eng.banks[g_eng.bankCount++] = BankButton{r, row.priority};
    } else if (spec.kind == 5) {
        g_eng.cloakPriority = row.priority;
    } else if (spec.kind == 3) {
        engAddButton(g_eng.sheet, "Critical", spec.x + 37, spec.y - 2, 99, 12, 0, 0, 52, on_medical, 0);
        // Points into g_eng.rows. medical_label and on_medical do nothing while it is null.
        g_eng.medicalRow = &row;
        g_eng.medical = medicalPowerState(g_eng.ship);
        medical_label();
    }
    ++g_eng.rowCount;
}

// ---- Self-destruct ----

int on_destruct_arm(int, int event);
// Declared ahead, because add_destruct installs both callbacks and stands before them.
int on_destruct_confirm(int, int event);

void add_destruct(bool confirm)
{
    windowButtonAdd("Destruct", 542, 117, 92, 110, 5);
    // The confirming button has separate up and down faces. The arming one uses a single face for
    // both, since a press removes it and starts the animation in its place.
    if (confirm) {
        engButtonFaces(g_eng.sheet, "Destruct", 92, 110, 0, 312, 0, 200);
        windowButtonSetCallback("Destruct", on_destruct_confirm, 0);
    } else {
        engButtonFaces(g_eng.sheet, "Destruct", 92, 110, 0, 424, 0, 424);
        windowButtonSetCallback("Destruct", on_destruct_arm, 0);
    }
}

void start_animation(const char* pattern)
{
    char file[32];
    std::snprintf(file, sizeof file, pattern, shipGetRaceLetter(g_eng.ship));
    // A file that does not load leaves animation null, and destruct_frame then moves to the next
    // state at once. The loop flag is cleared because destruct_frame waits for the animation to
    // end.
    g_eng.animation = flicLoad(file);
    if (g_eng.animation != nullptr) {
        flicClearFlags(g_eng.animation, kFlicLoop);
    }
}

void computer_says(const char* clip)
{
    sfxQueueSpeech(2, sfxPositionFromName("COMPUTER"), clip, nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
}

int on_destruct_arm(int, int event)
{
    // Acts in state 0 alone, so the sequence cannot be started twice. destruct_frame adds the
    // confirming button when the animation is over.
    if (event != kEventPress || g_eng.destruct != 0) {
        return 0;
    }
    windowButtonDelete("Destruct");
    start_animation("%cenga.flc");
    g_eng.destruct = 1;
    play_effect("ENGSTATION_SELF_DESTRUCT_BUTTON_TOUCH");
    computer_says("comp02");
    return 0;
}

int on_destruct_confirm(int, int event)
{
    if (event != kEventPress || g_eng.destruct != 2) {
        return 0;
    }
    debugPrintf("BOOM!\n");
    Ship* ship = g_eng.ship;
    // The flag is read before shipBreakDown is called, so "comp01" goes with a ship that had it
    // set before this press.
    computer_says((ship->flags2 & kShip2BrokenDown) != 0 ? "comp01" : "comp03");
    shipBreakDown(ship, 1, 10.0f);
    // Ends the loop in stationRunScreen after the current frame.
    stationLeaveScreen = 1;
    stationEndLoop = 1;
    return 0;
}

void destruct_frame()
{
    if (g_eng.animation != nullptr) {
        uint8_t* buffer = windowGetBuffer();
        const int pitch = windowGetWidth();
        // Frames are written straight into the window's buffer at (542, 117), the corner of the
        // button. Without a buffer the animation counts as ended, so the sequence still moves on.
        const int result = buffer != nullptr ? flicNextFrame(g_eng.animation, buffer + 117 * pitch + 542, pitch)
                                             : kFlicEnded;
        if (result == kFlicEnded || result == kFlicReadError || result == kFlicNoAnimation) {
            flicClose(g_eng.animation);
            g_eng.animation = nullptr;
        }
    }
    // Reached in the same frame in which the animation ends: state 1 becomes 2 with the confirming
    // button, and state 3 goes back to 0 with the arming one.
    if (g_eng.animation == nullptr) {
        if (g_eng.destruct == 1) {
            g_eng.destruct = 2;
            g_eng.destructTime = timeGetSystemSeconds();
            add_destruct(true);
        } else if (g_eng.destruct == 3) {
            g_eng.destruct = 0;
            add_destruct(false);
        }
    }
    // After five seconds without a confirming press the button goes and the second animation leads
    // back to the start. A press is refused from then on, as on_destruct_confirm wants state 2.
    if (g_eng.destruct == 2 && timeGetSystemSeconds() - g_eng.destructTime > 5.0) {
        windowButtonDelete("Destruct");
        start_animation("%cenga2.flc");
        g_eng.destruct = 3;
        play_effect("ENGSTATION_SELF_DESTRUCT_BUTTON_TOUCH");
    }
    engFlush(542, 117, 92, 110);
}

// ---- Gauges ----

void lamp(int x, int y, int state)
{
    const Picture& s = g_eng.sheet;
    // The three lamp pictures lie ten columns apart, so state 2 is at column 68.
    const int px = 48 + 10 * state;
    if (s.pixels != nullptr && px + 9 <= s.width && 21 <= s.height) {
        windowBlit(picturePixelAddress(&s, px, 12), s.pitch, x, y, 9, 9);
    }
}

// first and last are lamp numbers, and x is the place of lamp first. Note that y comes before x.
struct LampRow {
    int first, last, y, x;
};
// Nine rows from the bottom up hold lamps 1 to 42. This field is drawn with step -11, so lamp 6,
// the third in the row from 4 to 7, is at x 433 - 22 = 411 and y 403.
constexpr LampRow kGeneration[9] = {{1, 3, 416, 430},   {4, 7, 403, 433},   {8, 12, 389, 436},
                                    {13, 17, 375, 439}, {18, 22, 362, 442}, {23, 27, 348, 445},
                                    {28, 32, 334, 448}, {33, 37, 321, 451}, {38, 42, 308, 454}};
// The same numbering, drawn to the right with step 11: lamp 8 is at x 518 + 22 = 540 and y 403.
constexpr LampRow kConsumption[9] = {{1, 5, 417, 515},   {6, 10, 403, 518},  {11, 15, 389, 521},
                                     {16, 20, 375, 524}, {21, 25, 362, 527}, {26, 30, 348, 530},
                                     {31, 35, 334, 533}, {36, 39, 321, 536}, {40, 42, 308, 539}};

void lamp_field(const LampRow (&rows)[9], int step, int lit, int two, int one)
{
    for (const LampRow& r : rows) {
        // one includes two: with lit 20, two 5 and one 12, lamps 1 to 5 get state 2, lamps 6 to 12
        // state 1 and lamps 13 to 20 state 0. Lamps above lit are not drawn and show the
        // background picture.
        for (int k = r.first; k <= r.last && k <= lit; ++k) {
            lamp(r.x + step * (k - r.first), r.y, k <= two ? 2 : (k <= one ? 1 : 0));
        }
    }
}

void draw_gauges()
{
    Ship* ship = g_eng.ship;
    // The background is painted again each frame, which puts out lamps that are no longer lit.
    blit_picture(g_eng.gauges, 390, 304, 198, 124);
    const double t = g_eng.total;
    EngGaugeCounts c = engineeringGaugeCounts(ship, t);
    lamp_field(kGeneration, -11, c.generation, c.generationTwo, c.generationOne);
    lamp_field(kConsumption, 11, c.consumption, c.consumptionTwo, c.consumptionOne);
    engFlush(390, 304, 198, 124);
}

// ---- Macros ----

void apply_macro(int n)
{
    loadPowerMacro(g_eng.ship, n);
    for (int i = 0; i < g_eng.rowCount; ++i) {
        Row& row = g_eng.rows[i];
        if (row.slider != nullptr) {
            scrollEnable(row.slider);
            scrollSetValue(row.slider, slider_position(row));
        }
        scrollSetValue(row.priority, 9 - row.spec.resource->abovePowerLowPriority);
        scrollDrawArrow(row.priority, 0, 0);
    }
    // Must follow the loop above, which enables every slider; this one disables those whose system
    // is off.
    for (int i = 0; i < g_eng.onCount; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "OnBtn%02d", i);
        const bool on = resourceIsOn(g_eng.on[i].resource) != 0;
        engSetButton(name, on);
        on ? scrollEnable(g_eng.on[i].slider) : scrollDisable(g_eng.on[i].slider);
    }
}

void leave()
{
    play_effect("ENGSTATION_POWER_OFF");
    for (int i = 0; i < g_eng.rowCount; ++i) {
        scrollFree(g_eng.rows[i].slider);
        scrollFree(g_eng.rows[i].priority);
    }
    g_eng.rowCount = 0;
    for (int i = 0; i < g_eng.onCount; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "OnBtn%02d", i);
        windowButtonDelete(name);
    }
    for (int i = 0; i < g_eng.bankCount; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "OnBank%02d", i);
        windowButtonDelete(name);
    }
    delete_mount_buttons();
    windowButtonDelete("Critical");
    // The panel lives in g_eng and closing it writes the macro names, so this has to come before
    // g_eng is replaced.
    macroPanelClose(g_eng.panel);
    pictureFree(&g_eng.sheet);
    pictureFree(&g_eng.mountPanel);
    pictureFree(&g_eng.bankPanel);
    pictureFree(&g_eng.gauges);
    windowButtonDelete("Destruct");
    if (g_eng.animation != nullptr) {
        flicClose(g_eng.animation);
    }
    stationSliderSoundStop();
    stationScreenEnd();
    // Drops the pointers freed above, so that engineeringStationView reports an empty screen from
    // now on.
    g_eng = Eng{};
}

}  // namespace

EngGaugeCounts engineeringGaugeCounts(Ship* ship, double total)
{
    EngGaugeCounts c{};
    // Without a positive total all counts stay 0 and both gauges are dark.
    if (ship == nullptr || !(total > 0.0)) {
        return c;
    }
    double gens[3] = {};
    double gt = 0.0;
    for (int i = 0; i < 3; ++i) {
        gens[i] = ship->generators[i] != nullptr ? GetGeneratorMaxOutput(ship->generators[i]) : 0.0;
        gt += gens[i];
    }
    // Generation without its spare part is what is in use. Generation 180, spare 30 and total 200
    // give 150 * 42 / 200 = 31.5, so 31 lamps.
    const double served = std::max(0.0, shipGetCurrentGeneration(ship) - ship->spareGeneration);
    c.generation = scaled(served, total, 42);
    if (gt > 0.0) {
        // The lamps are shared out by the generators' maximum outputs. With 100, 60 and 40, 31
        // lamps give 31 * 0.2, so 6, for the third generator, and 31 * 0.5, so 15, for the second
        // and third together.
        c.generationTwo = static_cast<int>(c.generation * gens[2] / gt);
        c.generationOne = static_cast<int>(c.generation * (gens[1] / gt + gens[2] / gt));
    }
    // a collects the power of kinds 1 and 2, b that of kinds 4 and up, and o that of kinds 0 and
    // 3.
    double a = 0.0, b = 0.0, o = 0.0;
    EngRowSpec rows[kEngMaxRows];
    const int count = engineeringRowSpecs(ship, rows);
    for (int i = 0; i < count; ++i) {
        const Resource* r = rows[i].resource;
        double p = 0.0;
        // A bank's power is the sum over its mounts; an empty mount slot adds nothing.
        if (rows[i].kind == 4 && r->numResources > 0) {
            for (int32_t j = 0; j < r->numResources; ++j) {
                p += r->subresources[j] != nullptr ? resourceGetCurrentPower(r->subresources[j]) : 0.0f;
            }
        } else {
            p = resourceGetCurrentPower(r);
        }
        (rows[i].kind == 1 || rows[i].kind == 2 ? a : (rows[i].kind >= 4 ? b : o)) += p;
    }
    const double u = a + b + o;
    c.consumption = scaled(u, total, 42);
    // With a 60, b 30, o 10 and a total of 200, 21 lamps are lit: consumptionTwo is 21 * 0.3, so
    // 6, and consumptionOne is 21 * 0.4, so 8, because it counts b and o together as lamp_field
    // expects.
    if (u > 0.0) {
        c.consumptionTwo = static_cast<int>(c.consumption * b / u);
        c.consumptionOne = static_cast<int>(c.consumption * (b / u + o / u));
    }
    return c;
}

void engineeringStationEnter(Ship* ship)
{
    g_eng = Eng{};
    g_eng.ship = ship;
    g_eng.setup = true;
    stationScreenBegin(ship, kStationEngineering, "eng.gfx");
    const char race = shipGetRaceLetter(ship);
    char file[32];
    const char* const names[4] = {"%cengb.gfx", "%cengk.gfx", "%cengp.gfx", "%cengr.gfx"};
    Picture* pictures[4] = {&g_eng.sheet, &g_eng.mountPanel, &g_eng.bankPanel, &g_eng.gauges};
    // The race letter completes each file name. The pictures have to be loaded before any button
    // is made, since the faces are cut from the sheet.
    for (int i = 0; i < 4; ++i) {
        std::snprintf(file, sizeof file, names[i], race);
        pictureLoad(file, pictures[i]);
    }
    add_destruct(false);
    MacroPanel& p = g_eng.panel;
    p = MacroPanel{};
    p.count = kPowerMacros;
    p.ext = "pmc";
    p.firstKey = 1;
    p.buttonX = 350, p.buttonY = 92, p.buttonW = 27, p.buttonH = 12, p.faceX = 0, p.faceY = 22;
    p.saveX = 410, p.saveY = 239, p.saveFaceX = 0, p.saveFaceY = 36;
    p.listX = 384, p.listY = 95, p.listW = 140, p.listH = 126;
    p.msgX = 352, p.msgY = 224, p.msgW = 174, p.msgH = 12;
    p.apply = apply_macro;
    p.save = savePowerMacro;
    macroPanelOpen(p, ship, g_eng.sheet);
    stationScreenReady();
    // Must be known before the rows are added, because add_row places the kind 0 sliders with it.
    g_eng.total = shipGetTotalGeneration(ship);
    EngRowSpec specs[kEngMaxRows];
    const int count = engineeringRowSpecs(ship, specs);
    for (int i = 0; i < count; ++i) {
        add_row(specs[i]);
    }
    draw_bank_panel();
    // The labels and readouts of the rows reach the screen with the whole window.
    windowDraw();
    g_eng.setup = false;
    stationAmbientStart(sfxIdFromName("ENGSTATION_AMBIENT"), 2);
    play_effect("ENGSTATION_POWER_ON");
}

void engineeringStationFrame(int code)
{
    bool dragging = false;
    // The controls are updated before anything is redrawn, so the frame shows what the player has
    // just set.
    for (int i = 0; i < g_eng.rowCount; ++i) {
        Row& row = g_eng.rows[i];
        if (row.slider != nullptr) {
            scrollUpdate(row.slider);
            dragging = dragging || scrollIsDragging(row.slider);
        }
        scrollUpdate(row.priority);
    }
    // One sound serves all the sliders and runs while any of them is being dragged.
    dragging ? stationSliderSoundStart() : stationSliderSoundStop();
    macroPanelUpdate(g_eng.panel);
    macroPanelKey(g_eng.panel, code);
    // The frame's redraw.
    destruct_frame();
    for (int i = 0; i < g_eng.rowCount; ++i) {
        if (g_eng.rows[i].slider != nullptr) {
            scrollRedraw(g_eng.rows[i].slider);
        }
    }
    if (g_eng.medicalRow != nullptr) {
        const Resource* m = g_eng.medicalRow->spec.resource;
        engReadout(m, 261, 262);
        engFlush(261, 262, 32, 11);
        // The state is read from the ship each frame, so the label also follows changes not made
        // with the button; it is redrawn when the state differs.
        const int state = medicalPowerState(g_eng.ship);
        if (state != g_eng.medical) {
            g_eng.medical = state;
            medical_label();
        }
    }
    // Follows systems that were switched on by other means. Buttons of systems that are off are
    // left as they are.
    for (int i = 0; i < g_eng.onCount; ++i) {
        if (resourceIsOn(g_eng.on[i].resource) != 0) {
            char name[24];
            std::snprintf(name, sizeof name, "OnBtn%02d", i);
            engSetButton(name, true);
            scrollEnable(g_eng.on[i].slider);
        }
    }
    // The mount panel takes the same place on the screen, and the bank picture would paint over
    // it.
    if (!g_eng.mountOpen) {
        draw_bank_panel();
    }
    draw_gauges();
    macroPanelMessage(g_eng.panel);
    if (code == 315) {
        for (int i = 0; i < g_eng.rowCount; ++i) {
            const Resource* r = g_eng.rows[i].spec.resource;
            debugPrintf("%s: power %f desired %f\n", r->name, static_cast<double>(resourceGetCurrentPower(r)),
                        static_cast<double>(resourceGetDesiredOutput(r)));
        }
    }
}

void engineeringStationLeave()
{
    leave();
}

void engineeringStationRun(Ship* ship)
{
    stationRunScreen(ship, engineeringStationEnter, engineeringStationFrame, engineeringStationLeave);
}

EngStationView engineeringStationView()
{
    EngStationView v{};
    v.rows = g_eng.rowCount;
    v.destructState = g_eng.destruct;
    v.medicalState = g_eng.medical;
    // mountCount is reported while the panel is open; a closed panel counts as 0 rows.
    v.mountRows = g_eng.mountOpen ? g_eng.mountCount : 0;
    v.saveMode = g_eng.panel.saveMode;
    for (int i = 0; i < g_eng.rowCount && i < kEngMaxRows; ++i) {
        // -1 marks a row that has no such control, as for the sliders of kinds 3 to 5.
        v.slider[i] = g_eng.rows[i].slider != nullptr ? g_eng.rows[i].slider->position : -1;
        v.priority[i] = g_eng.rows[i].priority != nullptr ? g_eng.rows[i].priority->position : -1;
    }
    return v;
}

void engineeringStationSetSlider(int row, int position)
{
    if (row >= 0 && row < g_eng.rowCount && g_eng.rows[row].slider != nullptr) {
        scrollSetValue(g_eng.rows[row].slider, position);
    }
}

void engineeringStationSetDestructTime(double seconds)
{
    // Matters in state 2, which destruct_frame enters by setting the time itself. A value 6
    // seconds in the past then makes the next frame run into the five-second limit.
    g_eng.destructTime = seconds;
}
