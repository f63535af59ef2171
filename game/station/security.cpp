/*
 * Runs the security station as a blocking screen: it loads the race's pictures, builds buttons and
 * sliders from them, then loops over input until the player leaves. The state is one file-wide
 * record, which the button and slider callbacks read because they receive little more than a
 * number or a box. Sliders set a resource's desired output, while the timed refresh reads back
 * current power and redraws the panels. The button sheet has to be loaded before buttons and
 * sliders are built, since their faces are cut from it. A null ship in the record means no screen
 * is running, and the callbacks here then do nothing or draw an empty bar.
 */
#include "game/station/security.h"

#include "game/base/clock.h"
#include "game/base/tracked.h"
#include "game/script/dialog.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/sound/soundfx.h"
#include "game/station/columns.h"
#include "game/station/engineering.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "game/station/scroll.h"
#include "game/station/security_internal.h"
#include "game/station/station.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/win.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Reset on each entry to the screen and shared by reference with other code through
// securityState().
SecurityState g_secu;

struct Location {
    const char* system;
    const char* label;
};
// The index is the N of button "btnN", the value given to secuOnLocationButton and a team's
// location number, so reordering the rows changes all three. The system name goes to the pending
// sabotage targets; the label is only shown.
constexpr Location kLocations[kSecuLocations] = {
    {"Warp", "Warp"},           {"Medical", "Medical"},     {"Impulse", "Impulse"}, {"Life Support", "Life Supp"},
    {"Auxiliary", "Auxiliary"}, {"Tractor Beam", "Tractor"}, {"Security", "Security"}, {"Shields", "Shields"},
    {"Transporter", "Transport"}, {"Cloak", "Cloak"},
};

constexpr int kKeyF1 = 315;
constexpr int kKeyF2 = 316;
constexpr double kRefreshSeconds = 0.03;

// A button of the screen; the down face lies 100 rows below the up one.
struct SecuButton {
    const char* name;
    int x, y, w, h, flags;
    // Corner of the up face in the sheet. Team1 has (0, 82), so its down face starts at (0, 182).
    int upX, upY;
    int value;       // for secuOnButton; -2 no callback
    bool location;   // secuOnLocationButton instead
    const char* label;
    int labelSize;   // station font size
    int labelStyle;  // 0 (1, 1, 1, 1), 1 (2, 1, 2, 1)
    bool altSound;   // race index 0: the press sound of the second category
};

// Cannot be -1, because that is the Capture button's real callback value.
constexpr int kNoCallback = -2;

constexpr SecuButton kButtons[] = {
    {"Team1", 23, 49, 100, 14, 5, 0, 82, 0, false, "Team #1", 14, 0, true},
    {"Team2", 168, 49, 100, 14, 5, 0, 82, 1, false, "Team #2", 14, 0, true},
    {"Team3", 23, 174, 100, 14, 5, 0, 82, 2, false, "Team #3", 14, 0, false},
    {"Team4", 168, 174, 100, 14, 5, 0, 82, 3, false, "Team #4", 14, 0, true},
    {"RangeUp", 318, 238, 11, 19, 0, 74, 0, kNoCallback, false, nullptr, 0, 0, false},
    {"RangeDown", 300, 238, 11, 19, 0, 58, 0, kNoCallback, false, nullptr, 0, 0, true},
    {"Next", 440, 238, 11, 19, 0, 74, 0, 11, false, nullptr, 0, 0, false},
    {"Prev", 422, 238, 11, 19, 0, 58, 0, 12, false, nullptr, 0, 0, false},
    {"Transport", 302, 450, 70, 14, 0, 0, 66, 8, false, "Transport", 12, 1, true},
    {"Retrieve", 379, 450, 70, 14, 0, 0, 66, 7, false, "Retrieve", 12, 1, false},
    {"Capture", 96, 334, 100, 14, 5, 0, 82, -1, true, "Capture Ship", 12, 1, true},
};

struct PowerButton {
    const char* name;
    int x, y, w, h;
    int upX, upY;
    int value;
    bool altSound;
};
// securityScreen picks these by position: entries 0 and 1 are the Security pair, 2 and 3 the
// Transporter pair, each with the on button first. The values are the cases of secuOnButton.
constexpr PowerButton kPowerButtons[4] = {
    {"SecuOn", 471, 407, 27, 12, 29, 15, 13, false},
    {"SecuPr", 612, 404, 18, 18, 0, 29, 14, false},
    {"TransOn", 471, 446, 27, 12, 29, 15, 15, true},
    {"TransPr", 612, 443, 18, 18, 0, 29, 16, true},
};

int font(int size)
{
    return stationFontId(stationUseAltFonts(), size);
}

// Tells whether a box lies wholly inside the loaded sheet, so that no face address points past its
// pixels. The far edges may touch the border: the 5 x 8 thumb at (44, 0) needs a sheet at least 49
// wide and 8 high.
bool sheet_has(int x, int y, int w, int h)
{
    const Picture& s = g_secu.sheet;
    return s.pixels != nullptr && x >= 0 && y >= 0 && x + w <= s.width && y + h <= s.height;
}

// Picks random press and release sounds. The normal category draws entries 0..7 and the second
// 4..11, so the two overlap in 4..7. Only race index 0 ever uses the second one.
void give_sounds(const char* name, bool altPress, bool altRelease)
{
    const int race = raceIndexOfShip(g_secu.ship);
    const int press = race == 0 && altPress ? 1 : 0;
    const int release = race == 0 && altRelease ? 1 : 0;
    // Entries 8..11 of the table are empty: no sound.
    win_set_button_sounds(windowButtonGetId(name), uiButtonSound(4 * press + std::rand() % 8),
                          uiButtonSound(4 * release + std::rand() % 8));
}

// The down face is passed before the up face. Both are addresses inside the sheet's own pixels,
// and a button whose faces do not both fit in the sheet is added without pictures.
void add_button(const char* name, int x, int y, int w, int h, int flags, int upX, int upY)
{
    windowButtonAdd(name, x, y, w, h, flags);
    if (sheet_has(upX, upY, w, h) && sheet_has(upX, upY + 100, w, h)) {
        const Picture& s = g_secu.sheet;
        windowButtonSetPictures(name, picturePixelAddress(&s, upX, upY + 100), picturePixelAddress(&s, upX, upY),
                                nullptr, w, h, s.pitch);
    }
}

// Puts the caller's font back afterwards, but the text colour stays black, so code that prints
// later has to set its own colour.
void label(const char* name, const char* text, int size, int style)
{
    const int previous = windowGetFont();
    windowSetFont(font(size));
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    if (style == 0) {
        windowButtonSetText(name, text, 1, 1, 1, 1);
    } else {
        windowButtonSetText(name, text, 2, 1, 2, 1);
    }
    windowSetFont(previous);
}

void add_buttons()
{
    for (const SecuButton& b : kButtons) {
        add_button(b.name, b.x, b.y, b.w, b.h, b.flags, b.upX, b.upY);
        // Tested before the value, because Capture's -1 must reach secuOnLocationButton and not
        // secuOnButton.
        if (b.location) {
            windowButtonSetCallback(b.name, secuOnLocationButton, b.value);
        } else if (b.value != kNoCallback) {
            windowButtonSetCallback(b.name, secuOnButton, b.value);
        }
        if (b.label != nullptr) {
            label(b.name, b.label, b.labelSize, b.labelStyle);
        }
        give_sounds(b.name, b.altSound, true);
    }
    // Two columns of five rows, filled left to right. Index 3 (Life Support) lands at x = 26 + 134
    // = 160, y = 360 + 20 = 380.
    for (int i = 0; i < kSecuLocations; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "btn%d", i);
        add_button(name, 26 + 134 * (i % 2), 360 + 20 * (i / 2), 70, 14, 5, 0, 66);
        windowButtonSetCallback(name, secuOnLocationButton, i);
        char text[16];
        std::snprintf(text, sizeof text, "%s", kLocations[i].label);
        // Upper-cases a local copy, since the table is constant. The cast to unsigned char is
        // needed because toupper is undefined for negative values other than EOF.
        for (char* c = text; *c != '\0'; ++c) {
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        }
        label(name, text, 12, 0);
        give_sounds(name, false, true);
    }
}

// Finds buttons by name alone, so the "btn%d" pattern must stay the same as in add_buttons.
void delete_buttons()
{
    for (const PowerButton& b : kPowerButtons) {
        windowButtonDelete(b.name);
    }
    for (const SecuButton& b : kButtons) {
        windowButtonDelete(b.name);
    }
    for (int i = 0; i < kSecuLocations; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "btn%d", i);
        windowButtonDelete(name);
    }
}

// Printed once at entry and not repeated by secuRefresh. Marines/Team and Range/Target each share
// one box, with one word aligned left and the other right.
void draw_labels()
{
    const int previous = windowGetFont();
    windowSetTextColor(0.8235294f, 0.2f, 0.0f);
    windowSetFont(font(12));
    windowPrintRect("SECURITY", 473, 390, 136, 13, kTextAlignCentre);
    windowPrintRect("TRANSPORTERS", 473, 429, 136, 13, kTextAlignCentre);
    windowSetFont(font(10));
    windowPrintRect("Marines", 300, 332, 148, 11, kTextAlignLeft);
    windowPrintRect("Team", 300, 332, 148, 11, kTextAlignRight);
    windowPrintRect("Range", 302, 224, 151, 11, kTextAlignLeft);
    windowPrintRect("Target", 302, 224, 151, 11, kTextAlignRight);
    windowSetFont(previous);
}

// Returns null when no device could be made. A null draw function keeps the device's default
// erase, as the marines slider does. The thumb is set only if the sheet holds it.
ScrollDevice* new_slider(int x, int y, int w, int h, ScrollChangeFn change, ScrollBoxFn draw, void* data)
{
    ScrollDevice* d = scrollNew();
    if (d == nullptr) {
        return nullptr;
    }
    scrollSetBox(d, x, y, w, h);
    if (sheet_has(44, 0, 5, 8)) {
        scrollSetThumb(d, picturePixelAddress(&g_secu.sheet, 44, 0), 5, 8, g_secu.sheet.pitch);
    }
    // 254 has bit 1 clear and bit 2 set: a horizontal slider with colour 0 transparent.
    scrollSetFlags(d, 254);
    scrollSetUserData(d, data);
    scrollSetCallbacks(d, change, draw, nullptr);
    return d;
}

int healthy_marines(const Ship* ship)
{
    return PeopleGetQuantity(shipGetMarines(ship), 0);
}

void set_down(const char* name, bool down, int flags = 0)
{
    win_set_button_state(windowButtonGetId(name), down ? 1 : 0, flags);
}

// A power slider and its two buttons for the resource (Security or Transporter).
void build_power(Resource* r, ScrollDevice** slider, int y, const PowerButton& on, const PowerButton& priority)
{
    if (r == nullptr) {
        return;
    }
    *slider = new_slider(505, y, 71, 8, secuOnPowerSlider, secuDrawPowerSlider, r);
    if (*slider != nullptr) {
        scrollSetRange(*slider, 100, 10);
        // The entry shows the resource's power without asking for another.
        (*slider)->position = secuPowerSliderValue(r, g_secu.generation);
    }
    const PowerButton* buttons[2] = {&on, &priority};
    for (const PowerButton* b : buttons) {
        add_button(b->name, b->x, b->y, b->w, b->h, 1, b->upX, b->upY);
        windowButtonSetCallback(b->name, secuOnButton, b->value);
        give_sounds(b->name, b->altSound, b->value != 14);
    }
    if (resourceIsOn(r) != 0) {
        set_down(on.name, true);
    } else {
        scrollDisable(*slider);
    }
    // The ship has a single focus resource, so at most one of the two priority buttons starts
    // down.
    if (g_secu.ship->focus == r) {
        set_down(priority.name, true);
    }
    scrollDraw(*slider);
}

// The on button is a toggle: press means switched on, release switched off. Switching on asks for
// the power low, which is slider position 0.
void power_on(Resource* r, ScrollDevice* slider, int event)
{
    if (r == nullptr) {
        return;
    }
    if (event == kEventPress) {
        resourceActivateCb(r, 0, 0);
        resourceSetDesiredOutput(r, resourceGetPowerLow(r));
        scrollEnable(slider);
    } else if (event == kEventRelease) {
        resourceDeactivateCb(r, 0, 0);
        resourceSetDesiredOutput(r, 0.0f);
        // Has to come before scrollDisable, because a disabled device ignores new values.
        scrollSetValue(slider, 0);
        scrollDisable(slider);
    }
}

// Press moves the ship's focus to this resource and raises the other priority button, as only one
// resource can hold the focus. Release leaves the ship with no focus.
void power_focus(Resource* r, const char* other, int event)
{
    if (r == nullptr) {
        return;
    }
    if (event == kEventPress) {
        shipSetFocusResource(g_secu.ship, r, 1);
        set_down(other, false);
    } else if (event == kEventRelease) {
        shipSetFocusResource(g_secu.ship, nullptr, 1);
    }
}

void cycle_target(bool next)
{
    Ship* ship = g_secu.ship;
    if (next) {
        shipTargetNext(ship);
    } else {
        shipTargetPrev(ship);
    }
    if (ship->target == nullptr || ship->targetKind == 0) {
        debugPrintf("No targets available.\n");
    }
}

}  // namespace

SecurityState& securityState()
{
    return g_secu;
}

const char* secuLocationResource(int index)
{
    return index >= 0 && index < kSecuLocations ? kLocations[index].system : "bridge";
}

const char* secuLocationLabel(int index)
{
    return index >= 0 && index < kSecuLocations ? kLocations[index].label : "Capture";
}

int secuPowerSliderValue(const Resource* r, double generation)
{
    const float low = resourceGetPowerLow(r);
    const float desired = resourceGetDesiredOutput(r);
    const double span = generation * 0.5 - low;
    // Written as a negated comparison so that a NaN span also gives 0.
    if (r == nullptr || low >= desired || !(span > 0.0)) {
        return 0;
    }
    // With generation 200, low 20 and desired 50, the span is 80 and v = 30 * 100 / 80 = 37.5,
    // returned as 37 because the cast drops the fraction.
    const double v = (desired - low) * 100.0 / span;
    return static_cast<int>(std::clamp(v, 0.0, 100.0));
}

// The reverse of secuPowerSliderValue. A change function gets only the position, so the resource
// comes from the user data of the device that moved last. With generation 200 and low 20, position
// 50 asks for 20 + 50 * 80 * 0.01 = 60.
void secuOnPowerSlider(int value)
{
    ScrollDevice* d = scrollGetCurrent();
    auto* r = static_cast<Resource*>(scrollGetUserData(d));
    if (r == nullptr) {
        return;
    }
    const float low = resourceGetPowerLow(r);
    const float span = static_cast<float>(g_secu.generation * 0.5) - low;
    resourceSetDesiredOutput(r, low + static_cast<float>(value) * span * 0.01f);
    if (scrollIsDragging(d)) {
        stationSliderSoundPitch(value, 100);
    }
}

// Installed as the slider's erase function, so it paints the track's background: the bar shows
// current power, while the thumb stands for desired output. It also draws the readout to the right
// of the track.
void secuDrawPowerSlider(int x, int y, int w, int h)
{
    const Ship* ship = g_secu.ship;
    const Resource* r = nullptr;
    if (ship != nullptr) {
        // An erase function receives only a box, so y tells the sliders apart. 409 must match the
        // y securityScreen gives the Security slider.
        r = y == 409 ? ship->security : ship->transporter;
    }
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    if (r == nullptr) {
        return;
    }
    const float low = resourceGetPowerLow(r);
    const float current = resourceGetCurrentPower(r);
    const float span = static_cast<float>(g_secu.generation * 0.5) - low;
    // Nothing to share (span not above 0): the bar stays empty.
    if (current > low && span > 0.0f) {
        // With low 20, span 80, current power 40 and a 71 wide track, 20 * 71 / 80 = 17.75 draws
        // 17 columns.
        const float length = (current - low) * static_cast<float>(w) / span;
        // clamp lets NaN through, and converting NaN to int is undefined, so a length that is not
        // finite draws no bar.
        const int width = std::isfinite(length) ? static_cast<int>(std::clamp(length, 0.0f, static_cast<float>(w))) : 0;
        windowFillRect(x, y, width, h, 0.4f, 0.0f, 0.0f);
    }
    const int bx = x + w + 4;
    const int by = y - 1;
    windowFillRect(bx, by, 32, 11, 0.0f, 0.0f, 0.0f);
    const int percent = resourceChargePercent(r);
    char text[16];
    float pulse = 1.0f;
    // A charge of 0 reads OFF even while the resource is on; the pulsing text then sets it apart
    // from one that is switched off.
    if (percent != 0) {
        std::snprintf(text, sizeof text, "%d%%", percent);
    } else {
        std::snprintf(text, sizeof text, "OFF");
        if (resourceIsOn(r) != 0) {
            pulse = pulseFactor();
        }
    }
    const int previous = windowGetFont();
    windowSetFont(font(10));
    windowSetTextColor(0.9529412f * pulse, 0.7019608f * pulse, 0.2f * pulse);
    windowPrintRect(text, bx, by, 32, 11, kTextAlignCentre);
    windowSetFont(previous);
    // Takes two corners, not a size: the frame runs from the track's left edge to the readout's
    // far corner.
    windowDrawRect(x, by, bx + 32, by + 11);
}

// Team buttons act on press; Retrieve, Transport, Next and Prev act on release. The on and
// priority buttons are toggles and use both events. Other values are ignored, and the result is
// always 0.
int secuOnButton(int value, int event)
{
    Ship* ship = g_secu.ship;
    if (ship == nullptr) {
        return 0;
    }
    switch (value) {
    case 0:
    case 1:
    case 2:
    case 3:
        if (event == kEventPress) {
            // Button values count from 0 but teams from 1, so value 2 is Team #3.
            secuTeamButton(value + 1);
        }
        break;
    case 7:
        if (event == kEventRelease) {
            secuRetrieve();
        }
        break;
    case 8:
        if (event == kEventRelease) {
            secuTransport();
        }
        break;
    case 11:
    case 12:
        if (event == kEventRelease) {
            cycle_target(value == 11);
        }
        break;
    case 13:
        power_on(ship->security, g_secu.securityPower, event);
        break;
    case 15:
        power_on(ship->transporter, g_secu.transporterPower, event);
        break;
    case 14:
        power_focus(ship->security, "TransPr", event);
        break;
    case 16:
        power_focus(ship->transporter, "SecuPr", event);
        break;
    default:
        break;
    }
    return 0;
}

void secuKey(int code)
{
    Ship* ship = g_secu.ship;
    if (ship == nullptr) {
        return;
    }
    if (code == kKeyF1) {
        resourceDeactivateCb(ship->shields, 0, 0);
        // The kind has to be checked before the cast, since the target may be something other than
        // a ship.
        debugPrintf("Our shields lowered!\n");
    } else if (code == kKeyF2 && ship->targetKind == kTargetShip && ship->target != nullptr) {
        resourceDeactivateCb(static_cast<Ship*>(ship->target)->shields, 0, 0);
        debugPrintf("Target ship's shields lowered!\n");
    }
}

void secuRefresh()
{
    SecurityState& g = g_secu;
    Ship* ship = g.ship;
    if (ship == nullptr) {
        return;
    }
    // Redrawn at each refresh, even with the thumb at rest, so that the bars follow the current
    // power.
    scrollDraw(g.securityPower);
    scrollDraw(g.transporterPower);
    ScrollDevice* m = g.marines;
    if (m != nullptr) {
        const int healthy = healthy_marines(ship);
        if (healthy != m->count) {
            const int difference = healthy - m->count;
            scrollSetRange(m, healthy, 1);
            // Shifts the position by the change in healthy marines. At 10 of 30, a rise to 35
            // gives 15, and a fall to 8 gives 10 - 22 = -12, held at 0. An unset position of -1
            // counts as 0. Writing the field directly does not call secuOnMarinesSlider.
            m->position = std::clamp(std::max(m->position, 0) + difference, 0, healthy);
            scrollDraw(m);
        }
    }
    secuDrawLocationStatus(ship);
    secuDrawSecurityPanel(ship);
    secuDrawTargetPanel(ship);
    secuDrawTransporterLock(ship);
    for (int k = 1; k <= kSecurityTeams; ++k) {
        secuDrawTeamPanel(k);
        secuShowTeamPanel(k);
    }
}

// Does not return until the player leaves, the station is left for good or a conversation starts.
// A null ship returns at once with the state untouched.
void securityScreen(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    SecurityState& g = g_secu;
    g = SecurityState{};
    g.ship = ship;
    g.generation = shipGetTotalGeneration(ship);
    secuWatchShips();
    stationScreenBegin(ship, kStationSecurity, "secu.gfx");
    draw_labels();
    const char race = shipGetRaceLetter(ship);
    char file[32];
    // The race letter is the first character of each file name, so a letter x would load
    // "xsecub.gfx".
    std::snprintf(file, sizeof file, "%csecub.gfx", race);
    pictureLoad(file, &g.sheet);
    std::snprintf(file, sizeof file, "%csecul.gfx", race);
    pictureLoad(file, &g.freePanel);
    std::snprintf(file, sizeof file, "%csecud.gfx", race);
    pictureLoad(file, &g.busyPanel);
    add_buttons();
    stationScreenReady();
    build_power(ship->security, &g.securityPower, 409, kPowerButtons[0], kPowerButtons[1]);
    build_power(ship->transporter, &g.transporterPower, 448, kPowerButtons[2], kPowerButtons[3]);
    g.marines = new_slider(336, 347, 80, 8, secuOnMarinesSlider, nullptr, nullptr);
    if (g.marines != nullptr) {
        scrollSetRange(g.marines, healthy_marines(ship), 1);
        // Setting the thumb left the position at -1; this starts it at 0 without calling the
        // change function.
        g.marines->position = 0;
        scrollDraw(g.marines);
    }
    // Teams count from 1 and 0 means none formed, hence the - 1 on the array index. With no team
    // the location is -1, which selects the Capture button and the bridge.
    const int first = secuFirstFormedTeam(ship);
    secuSetTeamButtons(first);
    const SecurityTeam* team = first > 0 ? &ship->securityTeams[first - 1] : nullptr;
    const int location = team != nullptr ? team->location : -1;
    char name[24];
    if (location >= 0 && location < kSecuLocations) {
        std::snprintf(name, sizeof name, "btn%d", location);
    } else {
        std::snprintf(name, sizeof name, "Capture");
    }
    secuSetPendingTargets(ship, secuLocationResource(location));
    set_down(name, true, 1);
    // Applies to the next team formed, so it starts at capture even when the first team's location
    // button is shown down.
    g.pendingObjective = -1;
    // Cleared before the loop, as a value left set would end the screen at once.
    stationLeaveScreen = 0;
    stationAmbientStart(sfxIdFromName("SECSTATION_AMBIENT"), 7);
    while (stationLeaveScreen == 0) {
        const int key = stationGetKey();
        // A freed station ship is not touched again; a running conversation takes the screen.
        if (stationLeftForGood != 0) {
            break;
        }
        if (dialogRunning() != 0) {
            stationRequestLeave();
            break;
        }
        bool dragging = false;
        ScrollDevice* sliders[3] = {g.securityPower, g.transporterPower, g.marines};
        for (ScrollDevice* d : sliders) {
            // Kept outside the short-circuit below, so each slider is updated even while another
            // is being dragged.
            scrollUpdate(d);
            dragging = dragging || scrollIsDragging(d);
        }
        const double now = timeGetSystemSeconds();
        // The second test catches a clock that stepped back; without it refreshes would stop until
        // the time caught up.
        if (now - g.lastRefresh >= kRefreshSeconds || now < g.lastRefresh) {
            g.lastRefresh = now;
            secuRefresh();
        }
        if (dragging) {
            stationSliderSoundStart();
        } else {
            stationSliderSoundStop();
        }
        secuKey(key);
    }
    // These calls use button names and the record's own pointers, not the ship, which may already
    // be freed after a break on stationLeftForGood. Buttons and sliders go before the sheet their
    // faces were cut from.
    delete_buttons();
    scrollFree(g.securityPower);
    scrollFree(g.transporterPower);
    scrollFree(g.marines);
    g.securityPower = g.transporterPower = g.marines = nullptr;
    pictureFree(&g.sheet);
    pictureFree(&g.freePanel);
    pictureFree(&g.busyPanel);
    stationSliderSoundStop();
    stationScreenEnd();
    // Makes late calls to secuOnButton, secuKey and secuRefresh return without touching the old
    // ship.
    g.ship = nullptr;
}
