/*
 * Runs the energy and damage screens of the engineering station as one loop over a single shared
 * state. A Goto button stores the other screen and asks to leave, and the loop then starts it.
 * Entering lists the ship's systems before anything reads the list, each frame draws the view and
 * then refreshes the rows or gauges, and leaving closes the view before the list is freed. Button
 * presses and picks in the view both select through engAllocSelect, which keeps the buttons in
 * step. Selection, alert and emergency flag pass between the screens and are cleared when the loop
 * ends.
 */
#include "game/station/engineering_alloc.h"

#include "game/base/clock.h"
#include "game/base/strings.h"
#include "game/scene/viewer.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/station/engineering.h"
#include "game/station/engineering_panel.h"
#include "game/station/engineering_rates.h"
#include "game/station/gauge.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kNone = 0;
constexpr int kEnergy = 1;
constexpr int kDamage = 2;
constexpr int kKeyLeft = 331;
constexpr int kKeyRight = 333;
constexpr int kRowStep = 18;
constexpr int kButtonW = 120;
constexpr int kButtonH = 14;
constexpr double kTransporterSeconds = 2.0;

// What differs in placing the two screens: the backdrop, the box of the ship view and the top left
// corner of the column of system buttons.
struct Layout {
    const char* backdrop;
    int viewX, viewY, viewW, viewH;
    int columnX, columnY;
};
constexpr Layout kEnergyLayout = {"engalloc.gfx", 63, 144, 198, 179, 324, 246};
constexpr Layout kDamageLayout = {"engdamag.gfx", 62, 145, 199, 180, 294, 116};

// The state of the running screen. It is replaced as a whole on entry and when the loop ends, so a
// field that must outlast a change of screen has to be copied over in enter.
struct Alloc {
    Ship* ship = nullptr;
    int screen = kNone;
    int next = kNone;  // the screen a "Goto" button leaves for
    // Row in the engRates list, or -1 when no system is selected.
    int selected = -1;
    bool viewerUp = false;
    // -1 until an alert button is pressed, then 0 for green, 1 for yellow and 2 for red.
    int alert = -1;
    bool emergency = false;
    // Time of the last accepted transporter press in seconds; negative means there was none on
    // this screen.
    double transporterStart = -1.0;
    float generatorValue = 0.0f;
    float systemValue = 0.0f;
    // The damage screen fills slots 0 to 2 and the energy screen 0 to 3; slot 4 is for the moving
    // picture of a yellow or red alert.
    AnimButton* gauges[5] = {};
    char fraction[kEngRateSaved][8] = {};
    int layoutX = 0, layoutY = 0;
};
Alloc g_alloc;

// Row buttons are found again by name, so creating, setting and deleting them must use the same
// pattern and row number.
void button_name(char* out, int size, const char* pattern, int index)
{
    std::snprintf(out, static_cast<size_t>(size), pattern, index);
}

void add_button(const char* name, int x, int y, int w, int h, int flags, const char* down, const char* up, int value)
{
    windowButtonAdd(name, x, y, w, h, flags);
    if (down != nullptr) {
        windowButtonSetGfx(name, down, up, nullptr);
    }
    // Every button made here shares one callback and is told apart by value alone.
    windowButtonSetCallback(name, engAllocButton, value);
}

void print_string(int entry, int x, int y, int w)
{
    const char* text = stringsGet("oxb_", entry);
    if (text != nullptr) {
        engPrint(text, x, y, w, 12, kTextAlignLeft, kEngAmber, 12);
    }
}

// The column of system buttons, one toggle per listed system, labelled with its name.
void add_system_column(const Layout& l, bool locks)
{
    for (int i = 0; i < engRatesCount(); ++i) {
        const Resource* r = engRatesSystem(i);
        char name[24];
        button_name(name, sizeof name, "engsys%d", i);
        // Rows are 18 apart and the buttons 14 high, which leaves a gap of 4: the third row of the
        // energy screen is at 246 + 36 = 282.
        const int y = l.columnY + kRowStep * i;
        add_button(name, l.columnX, y, kButtonW, kButtonH, 1, "buttons.gfx", "buttons.gfx", kEngAllocSystem + i);
        windowButtonSetText(name, r->name, 4, 1, 4, 1);
        if (locks) {
            button_name(name, sizeof name, "sliderwin%d", i);
            add_button(name, l.columnX + kButtonW + 72, y, 14, 12, 1, "dclockdn.gfx", "dclockup.gfx",
                       kEngAllocLock + i);
            // The new button takes its position from the stored lock, so a row that is already
            // locked is shown as such.
            engSetButton(name, engRateLocked(i));
        }
    }
}

void add_gauge(int slot, const char* flic, int x, int y, int w, int h)
{
    g_alloc.gauges[slot] = animButtonNewRegistered(windowGetCurrentId(), flic, x, y, w, h);
}

void add_thermometer(int slot, const char* picture, const float* value, int x, int y, int w, int h)
{
    AnimButton* g = animButtonNewRegistered(windowGetCurrentId(), nullptr, x, y, w, h);
    // Without a button there is nothing to attach to, and the slot simply stays null.
    if (g != nullptr) {
        animButtonSetValueSource(value, g);
        attachBufferToThermometer(picture, g, 0);
    }
    g_alloc.gauges[slot] = g;
}

void open_view(const Layout& l)
{
    viewerResetStyle();
    viewerSetOwnFrame(1);
    // A result of 0 counts as success. If the view does not open, viewerUp stays false, and frame
    // and engAllocScreenLeave pass over the view while the rest of the screen works.
    g_alloc.viewerUp = viewerOpen(g_alloc.ship, engRatesItems(), engRatesCount(), l.viewX, l.viewY, l.viewW, l.viewH, 0, nullptr,
                                  stationNoDraw, nullptr) == 0;
    viewerSetPicking(1);
}

void enter(Ship* ship, int screen)
{
    const Layout& l = screen == kEnergy ? kEnergyLayout : kDamageLayout;
    // The selection is a row number, so it means something only for the same ship. run clears the
    // ship first, which makes a new visit start with nothing selected.
    const bool keepSelection = g_alloc.ship == ship && g_alloc.selected >= 0;
    const int selected = keepSelection ? g_alloc.selected : -1;
    const int alert = g_alloc.alert;
    const bool emergency = g_alloc.emergency;
    // This also clears next, so the loop in run ends unless a Goto button sets it again. Gauge
    // pointers are overwritten without being freed, so engAllocScreenLeave must have run for the
    // previous screen.
    g_alloc = Alloc{};
    g_alloc.ship = ship;
    g_alloc.screen = screen;
    g_alloc.alert = alert;
    g_alloc.emergency = emergency;
    stationScreenBeginFile(kStationEngineering, l.backdrop);
    // The list has to exist before the next steps: the selection is checked against its count, and
    // the view and the button column are built from it.
    engRatesList(ship);
    g_alloc.selected = selected < engRatesCount() ? selected : -1;
    open_view(l);
    add_system_column(l, screen == kDamage);
    add_button("ActTrans", 540, 440, 80, 24, 0, "trandnea.gfx", "tranupea.gfx",
               kEngAllocTransporter);
    if (screen == kDamage) {
        print_string(9, 20, 20, 300);
        print_string(7, 20, 40, 300);
        print_string(11, 294, 96, 300);
        add_button("GotoEnergy", 540, 400, 80, 30, 0, "ea_dn.gfx", "ea_up.gfx", kEngAllocGotoEnergy);
        add_button("Reset", 440, 440, 80, 24, 0, "Dcalrtdn.gfx", "Dcalrtup.gfx", kEngAllocReset);
        if (const char* label = stringsGet("oxb_", 26)) {
            windowButtonSetText("Reset", label, 6, 6, 6, 6);
        }
        add_gauge(0, "dc_icon.flc", 20, 60, 64, 48);
        add_gauge(1, "tr_dam01.flc", 540, 340, 80, 50);
        add_gauge(2, "bgr.flc", 62, 340, 199, 40);
    } else {
        print_string(9, 20, 20, 300);
        print_string(12, 20, 40, 300);
        print_string(24, 324, 226, 200);
        print_string(8, 480, 120, 140);
        print_string(10, 480, 280, 140);
        print_string(17, 20, 340, 200);
        print_string(18, 20, 380, 200);
        print_string(19, 20, 420, 200);
        add_button("GotoDamage", 540, 400, 80, 30, 0, "damctrld.gfx", "damctrlu.gfx", kEngAllocGotoDamage);
        add_button("GreenAlert", 480, 140, 40, 30, 5, "grna_on.gfx", "grna_off.gfx", kEngAllocGreen);
        add_button("YellowAlert", 525, 140, 40, 30, 5, "yloa_on.gfx", "yloa_off.gfx", kEngAllocYellow);
        add_button("RedAlert", 570, 140, 40, 30, 5, "reda_on.gfx", "reda_off.gfx", kEngAllocRed);
        add_button("EngageSystem", 480, 300, 80, 24, 1, "stdpwrdn.gfx", "stdpwrup.gfx", kEngAllocEngage);
        add_button("EmergencyPower", 480, 330, 80, 24, 1, "empowrdn.gfx", "empowrup.gfx", kEngAllocEmergency);
        // The thermometers get the addresses of fields that energy_frame rewrites; g_alloc is
        // static, so the addresses stay valid when its contents are replaced.
        add_thermometer(0, "grnslide.gfx", &g_alloc.generatorValue, 20, 356, 200, 12);
        add_thermometer(1, "redslide.gfx", &g_alloc.systemValue, 20, 396, 200, 12);
        add_gauge(2, "ea_icon.flc", 20, 60, 64, 48);
        add_gauge(3, "tr_eng01.flc", 540, 340, 80, 50);
        // The alert was carried over from the last screen but its button is new, so it has to be
        // put down again.
        if (g_alloc.alert >= 0) {
            engSetButton(g_alloc.alert == 0 ? "GreenAlert" : g_alloc.alert == 1 ? "YellowAlert" : "RedAlert", true);
        }
    }
    stationScreenReady();
    // Selecting again once the buttons exist puts the right one down and, on the energy screen,
    // sets the engage button too.
    if (g_alloc.selected >= 0) {
        engAllocSelect(g_alloc.selected);
    }
}

// Black for a destroyed system; the rest by the worst damage of the system and its parts.
float worst_damage(const Resource* r)
{
    // Damage is 1 minus efficiency, and the worst value counts: a system at 0.9 with a part at 0.4
    // gives 0.6. Hidden and destroyed parts are left out.
    float u = 1.0f - r->efficiency;
    for (int32_t i = 0; i < r->numResources; ++i) {
        const Resource* sub = r->subresources[i];
        if (sub != nullptr && (sub->flags & (kResHiddenSystem | kResDestroyed)) == 0) {
            u = std::max(u, 1.0f - sub->efficiency);
        }
    }
    return std::clamp(u, 0.0f, 1.0f);
}

void damage_rows()
{
    const Layout& l = kDamageLayout;
    // Read once for all rows, so that tints which pulse do so in step.
    const uint32_t ms = timeGetMs();
    // The second limit keeps the row within the fraction array, which has kEngRateSaved texts.
    for (int i = 0; i < engRatesCount() && i < kEngRateSaved; ++i) {
        Resource* r = engRatesSystem(i);
        const int y = l.columnY + kRowStep * i;
        if ((r->flags & kResDestroyed) != 0) {
            // Nothing repairs a destroyed system: it gives its whole share to the others.
            if (engRateLocked(i)) {
                // The lock and its button are separate states, so both are cleared here.
                engRateSetLocked(i, false);
                char name[24];
                button_name(name, sizeof name, "sliderwin%d", i);
                engSetButton(name, false);
            }
            // The amount is never below 1500: a default rate of 200 counts as 500, while 800 gives
            // 2400.
            engRateChange(i, 3.0f * std::max(r->defaultRepairRate, 500.0f));
        }
        // A fraction of 0.456 becomes 46 and prints as "046%". The limit of 999 keeps the text at
        // four characters, which fits its buffer of eight.
        const int percent = std::clamp(static_cast<int>(std::lround(engRateFraction(r) * 100.0f)), 0, 999);
        std::snprintf(g_alloc.fraction[i], sizeof g_alloc.fraction[i], "%03d%%", percent);
        const int x = l.columnX + kButtonW + 4;
        // The old figure is painted over first, otherwise the new one would be drawn on top of it.
        windowFillRect(x, y + 2, 40, 10, 0.0f, 0.0f, 0.0f);
        engPrint(g_alloc.fraction[i], x, y + 2, 40, 10, kTextAlignLeft, kEngAmber, 10);
        const EngTint t = engDamageTint(r, ms);
        windowFillRect(x + 44, y + 2, 20, 10, t.r, t.g, t.b);
        engFlush(x, y, 66, 14);
    }
    if (g_alloc.ship != nullptr && (g_alloc.ship->flags & kShipDisabled) != 0) {
        // The box is cleared on every pass, so the message vanishes in the odd half seconds and
        // blinks once a second.
        windowFillRect(170, 120, 120, 12, 0.0f, 0.0f, 0.0f);
        if ((ms / 500) % 2 == 0) {
            print_string(27, 170, 120, 120);
        }
        engFlush(170, 120, 120, 12);
    }
}

void energy_frame()
{
    const Ship* ship = g_alloc.ship;
    const Generator* g = ship->generators[0];
    // The first generator's share of the ship's generation.
    const float total = resourceShipGeneratorOutput(ship->hull);
    // An output of 30 out of a total of 120 shows as 0.25. The test of the total prevents a
    // division by zero when nothing is generated.
    g_alloc.generatorValue = g != nullptr && total > 0.0f ? std::clamp(g->output / total, 0.0f, 1.0f) : 0.0f;
    const Resource* s = engRatesSystem(g_alloc.selected);
    g_alloc.systemValue = s != nullptr ? std::clamp(resourceGetPowerFraction(s), 0.0f, 1.0f) : 0.0f;
    // Set on each frame, so the button follows the stored flag.
    engSetButton("EmergencyPower", g_alloc.emergency);
}

void frame(int code)
{
    if (g_alloc.viewerUp) {
        viewerDraw(engRatesItems(), engRatesCount(), nullptr);
        // The view's pick of a part of the model selects the system it belongs to.
        if (const int picked = viewerGetPicked(); picked >= 0 && picked != g_alloc.selected) {
            // Going through engAllocSelect moves the button column along with the pick; an
            // unchanged pick is ignored, so the buttons are not set again on each frame.
            engAllocSelect(picked);
        }
    }
    engRatesFrame();
    // The arrow keys work on both screens and move the selected system's share by 5 points, held
    // within 0 and 1: from 0.98 the right key gives 1.0. A locked system does not move.
    if ((code == kKeyLeft || code == kKeyRight) && g_alloc.selected >= 0 && !engRateLocked(g_alloc.selected)) {
        const float a = engRateFraction(engRatesSystem(g_alloc.selected));
        engRateSetFraction(g_alloc.selected, std::clamp(a + (code == kKeyRight ? 0.05f : -0.05f), 0.0f, 1.0f));
    }
    if (g_alloc.screen == kDamage) {
        damage_rows();
    } else {
        energy_frame();
    }
}

void delete_buttons()
{
    // Goes through every possible row and the names of both screens, so the result depends neither
    // on the current system count nor on which screen is being left.
    for (int i = 0; i < kEngRateSaved; ++i) {
        char name[24];
        button_name(name, sizeof name, "engsys%d", i);
        windowButtonDelete(name);
        button_name(name, sizeof name, "sliderwin%d", i);
        windowButtonDelete(name);
    }
    for (const char* name : {"GotoEnergy", "GotoDamage", "ActTrans", "Reset", "GreenAlert", "YellowAlert", "RedAlert",
                             "EngageSystem", "EmergencyPower"}) {
        windowButtonDelete(name);
    }
}

void run(Ship* ship, int first)
{
    if (ship == nullptr) {
        return;
    }
    // A null ship never matches in enter, so the first screen does not take over an old selection.
    g_alloc.ship = nullptr;
    g_alloc.next = first;
    while (g_alloc.next != kNone && stationLeftForGood == 0) {
        // Copied because entering the screen resets next, while the choice of the three callbacks
        // needs one steady value.
        const int screen = g_alloc.next;
        stationRunScreen(ship, screen == kEnergy ? engAllocationScreenEnter : engDamageScreenEnter,
                         screen == kEnergy ? engAllocationScreenFrame : engDamageScreenFrame,
                         engAllocScreenLeave);
        // Ending the station wins over a Goto button pressed on the same screen.
        if (stationEndLoop != 0) {
            g_alloc.next = kNone;
        }
    }
    // Clears the alert and emergency flag as well, so they do not reach the next visit.
    g_alloc = Alloc{};
}

}  // namespace

EngTint engDamageTint(const Resource* r, uint32_t ms)
{
    if (r == nullptr || (r->flags & kResDestroyed) != 0) {
        return EngTint{0.0f, 0.0f, 0.0f};
    }
    const float u = worst_damage(r);
    // The curve makes light damage show early. At u = 0.5, v is 0.75, which gives red 1 and green
    // 0.5; no damage is pure green and full damage pure red, with yellow where v is 0.5.
    const float v = 1.0f - (1.0f - u) * (1.0f - u);
    EngTint t{std::min(1.0f, 2.0f * v), v < 0.5f ? 1.0f : 1.0f - 2.0f * (v - 0.5f), 0.0f};
    // v above 0.9 means damage above roughly 0.68. A system that is also not operational loses its
    // green, and its red climbs from 0 to almost 1 every 500 ms: at 250 ms it is 0.5.
    if ((r->flags & kResOperational) == 0 && v > 0.9f) {
        t.g = 0.0f;
        t.r = static_cast<float>((2u * ms) % 1000u) * 0.001f;
    }
    // As a 5-bit colour of the palette.
    const auto five = [](float c) { return std::round(std::clamp(c, 0.0f, 1.0f) * 31.0f) / 31.0f; };
    // Each channel snaps to a step of 1/31: 0.5 becomes 15.5, rounds to 16 and ends as about
    // 0.516.
    return EngTint{five(t.r), five(t.g), 0.0f};
}

void engAllocSelect(int index)
{
    // An index outside the list leaves the present selection and its buttons untouched.
    if (index < 0 || index >= engRatesCount()) {
        return;
    }
    g_alloc.selected = index;
    // The column works as a radio group, so every button is set and not just the new one.
    for (int i = 0; i < engRatesCount(); ++i) {
        char name[24];
        button_name(name, sizeof name, "engsys%d", i);
        engSetButton(name, i == index);
    }
    if (g_alloc.screen == kEnergy) {
        // The engage button acts on whichever system is selected, so it must show that system's
        // state after each change.
        engSetButton("EngageSystem", resourceIsPowered(engRatesSystem(index)) != 0);
    }
}

int engAllocButton(int value, int event)
{
    Ship* ship = g_alloc.ship;
    if (ship == nullptr) {
        return 0;
    }
    // The value carries the row: base plus row number for the system buttons here and for the
    // locks below. Single buttons are handled in the switch.
    if (value >= kEngAllocSystem && value < kEngAllocSystem + kEngRateSaved) {
        if (event == kEventPress) {
            engAllocSelect(value - kEngAllocSystem);
        } else if (event == kEventRelease && value - kEngAllocSystem == g_alloc.selected) {
            // The selected system's button stays down.
            char name[24];
            button_name(name, sizeof name, "engsys%d", g_alloc.selected);
            engSetButton(name, true);
        }
        return 0;
    }
    if (value >= kEngAllocLock && value < kEngAllocLock + kEngRateSaved) {
        if (event == kEventPress || event == kEventRelease) {
            // For this toggle, a press means it went down and locks the row, and a release unlocks
            // it.
            engRateSetLocked(value - kEngAllocLock, event == kEventPress);
        }
        return 0;
    }
    switch (value) {
    case kEngAllocGotoEnergy:
    case kEngAllocGotoDamage:
        if (event == kEventRelease) {
            // Stored before the screen is left, because run reads next as soon as stationRunScreen
            // returns.
            g_alloc.next = value == kEngAllocGotoDamage ? kDamage : kEnergy;
            stationLeaveScreen = 1;
        }
        break;
    case kEngAllocTransporter:
        if (event == kEventPress) {
            const double now = timeGetSystemSeconds();
            // Presses within two seconds of the last accepted one are ignored: after one at 10.0,
            // a press at 11.5 does nothing and one at 12.0 counts. A clock that has gone backwards
            // also lets the press through, so the button cannot stay blocked.
            if (g_alloc.transporterStart < 0.0 || now - g_alloc.transporterStart >= kTransporterSeconds ||
                now < g_alloc.transporterStart) {
                g_alloc.transporterStart = now;
                resourceUse(ship->transporter);
            }
        }
        break;
    case kEngAllocReset:
        if (event == kEventRelease) {
            engRatesReset();
            engRatesResetFor(3);
            for (int i = 0; i < engRatesCount(); ++i) {
                char name[24];
                button_name(name, sizeof name, "sliderwin%d", i);
                engSetButton(name, false);
            }
        }
        break;
    case kEngAllocGreen:
    case kEngAllocYellow:
    case kEngAllocRed:
        if (event == kEventPress) {
            // Relies on the green, yellow and red values being consecutive and in that order.
            const int level = value - kEngAllocGreen;
            const char* names[3] = {"GreenAlert", "YellowAlert", "RedAlert"};
            for (int i = 0; i < 3; ++i) {
                engSetButton(names[i], i == level);
            }
            g_alloc.alert = level;
            char file[16];
            std::snprintf(file, sizeof file, "%s", level == 0 ? "grna001.gfx" : level == 1 ? "eng_yel.flc"
                                                                                           : "eng_red.flc");
            AnimButton** box = &g_alloc.gauges[4];
            // The old animation goes before its box is repainted. Green is a still picture drawn
            // straight into the window, so just yellow and red put a new animation in the slot,
            // which engAllocScreenLeave frees.
            animButtonFree(box);
            windowFillRect(569, 220, 62, 49, 0.0f, 0.0f, 0.0f);
            if (level == 0) {
                windowBlitFileScaled(file, 569, 220, 62, 49);
            } else {
                *box = animButtonNewRegistered(windowGetCurrentId(), file, 569, 220, 62, 49);
            }
            engFlush(569, 220, 62, 49);
        }
        break;
    case kEngAllocEngage:
        // With no system to act on, the button has no effect.
        if (Resource* s = engRatesSystem(g_alloc.selected); s != nullptr) {
            if (event == kEventPress) {
                resourceActivate(s);
            } else if (event == kEventRelease) {
                resourceDeactivate(s, 0);
            }
        }
        break;
    case kEngAllocEmergency:
        if (event == kEventPress || event == kEventRelease) {
            g_alloc.emergency = event == kEventPress;
        }
        break;
    default:
        break;
    }
    return 0;
}

// stationRunScreen is given plain functions that say nothing about the screen, so each screen has
// its own small entry and frame function around the shared code.
void engDamageScreenEnter(Ship* ship)
{
    enter(ship, kDamage);
}

void engAllocationScreenEnter(Ship* ship)
{
    enter(ship, kEnergy);
}

void engDamageScreenFrame(int code)
{
    frame(code);
}

void engAllocationScreenFrame(int code)
{
    frame(code);
}

void engAllocScreenLeave()
{
    // The view is closed while the systems list still exists, since the list is handed to it;
    // engRatesFree comes later for that reason.
    if (g_alloc.viewerUp) {
        // A ship freed meanwhile left its systems freed with it: the view forgets them unread.
        viewerClose(stationLeftForGood == 0 ? engRatesItems() : nullptr, stationLeftForGood == 0 ? engRatesCount() : 0);
        g_alloc.viewerUp = false;
    }
    viewerResetStyle();
    for (AnimButton*& g : g_alloc.gauges) {
        animButtonFree(&g);
    }
    delete_buttons();
    engRatesFree();
    stationScreenEnd();
    // Ship, selection, alert and emergency flag are left in place, because enter reads them when
    // the other screen follows.
    g_alloc.screen = kNone;
}

void engAllocationScreenRun(Ship* ship)
{
    run(ship, kEnergy);
}

void engDamageScreenRun(Ship* ship)
{
    run(ship, kDamage);
}

EngAllocView engAllocView()
{
    // Once run has returned this reports screen 0, with -1 for both selection and alert. The row
    // texts are filled by the damage screen alone and are empty on the energy screen.
    EngAllocView v{};
    v.screen = g_alloc.screen;
    v.selected = g_alloc.selected;
    v.systems = engRatesCount();
    v.alert = g_alloc.alert;
    v.emergency = g_alloc.emergency;
    for (int i = 0; i < kEngRateSaved; ++i) {
        v.fraction[i] = g_alloc.fraction[i];
    }
    return v;
}
