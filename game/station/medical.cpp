/*
 * Draws the medical station and runs its sick-bay controls. The screen function resets one shared
 * state record, draws the fixed texts, adds the buttons, then alternates key handling and updates
 * until the station is left, and finally releases what it loaded. The button callback receives
 * just a number and an event, so it finds the ship and its medical system through that record.
 * Presses change the system's desired output; the update derives the power state back from that
 * output and redraws the state button when it differs. The figures and bars are redrawn on a
 * slower clock of a tenth of a second.
 */
#include "game/station/medical.h"

#include "game/base/clock.h"
#include "game/base/strings.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/resource/marines.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/station/columns.h"
#include "game/station/engineering.h"
#include "game/station/gauge.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "game/ship/radar.h"
#include "game/station/picture.h"
#include "game/station/weapons.h"
#include "game/station/station.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

enum : int { kCritical = 0, kOnOff = 5, kPriority = 6 };

struct Colour {
    float r, g, b;
};
constexpr Colour kHeader{210.0f / 255.0f, 0.2f, 0.0f};
constexpr Colour kValue{243.0f / 255.0f, 179.0f / 255.0f, 51.0f / 255.0f};
constexpr Colour kLabel{0.7f, 0.0f, 0.0f};
constexpr Colour kBlack{0.0f, 0.0f, 0.0f};

// Indexed by the power state, so the order must match the values medicalPowerState returns.
constexpr const char* const kStateWords[4] = {"OFFLINE", "STANDBY", "MEDICAL ALERT", "EMERGENCY"};
// Rows in the picture sheet between a button's two faces: the state button has one at row 36 and
// the other at row 96.
constexpr int kFaceRows = 60;

// Reset when the screen opens. A null ship makes medicalButton ignore its events.
struct MedicalState {
    Ship* ship = nullptr;
    int powerState = 0;
    Picture sheet{};
    AnimButton* animation = nullptr;
    // System seconds of the last redraw of the figures; negative until the first one, so the first
    // update draws them without waiting.
    double panelTime = -1.0;
};
MedicalState g_med;

int font(int size)
{
    return stationFontId(stationUseAltFonts(), size);
}

// Restores the caller's font but leaves the text colour changed, so code that writes text another
// way has to set its own colour first, as medicalDrawStateButton does.
void print(const char* text, int x, int y, int w, int h, int align, Colour c, int size)
{
    const int previous = windowGetFont();
    windowSetFont(font(size));
    windowSetTextColor(c.r, c.g, c.b);
    windowPrintRect(text, x, y, w, h, align);
    windowSetFont(previous);
}

// The window call takes two corners, while boxes in this code are a corner and a size.
void flush(int x, int y, int w, int h)
{
    windowDrawRect(x, y, x + w, y + h);
}

Resource* sick_bay()
{
    return g_med.ship != nullptr ? g_med.ship->medical : nullptr;
}

// Each limit already belongs to the next word: 0.95f is Average and 1.21f Legendary. A column
// without a people group gets 1.0 and so reads Average.
const char* experience_word(float factor)
{
    if (factor < 0.85f) {
        return "Incompetent";
    }
    if (factor < 0.95f) {
        return "Trainee";
    }
    if (factor < 1.06f) {
        return "Average";
    }
    if (factor < 1.21f) {
        return "Veteran";
    }
    return "Legendary";
}

// Finds the button by name, so it must run after windowButtonAdd. The two sounds are drawn
// independently and may be the same.
void give_sounds(const char* name)
{
    win_set_button_sounds(windowButtonGetId(name), uiButtonSound(std::rand() % kUiButtonSounds),
                          uiButtonSound(std::rand() % kUiButtonSounds));
}

void add_button(const char* name, int x, int y, int w, int h, int flags, int upX, int upY, int number)
{
    windowButtonAdd(name, x, y, w, h, flags);
    const Picture& sheet = g_med.sheet;
    // Both faces must lie wholly inside the sheet, or the addresses would point past its pixels.
    // The state button needs 36 + 60 + 14 = 110 rows. Without a fitting sheet the button is still
    // added and keeps its callback.
    if (sheet.pixels != nullptr && upX + w <= sheet.width && upY + kFaceRows + h <= sheet.height) {
        windowButtonSetPictures(name, picturePixelAddress(&sheet, upX, upY + kFaceRows),
                                picturePixelAddress(&sheet, upX, upY), nullptr, w, h, sheet.pitch);
    }
    windowButtonSetCallback(name, medicalButton, number);
    give_sounds(name);
}

// The counts are healthy, wounded, critical and dead, in that order; the total includes the dead.
struct Column {
    int counts[4];
    int total;
    int complement;  // the recommended complement of the column: crew or marines
    float experience;
};

Column column(Ship* ship, bool marines)
{
    Column c{};
    // The crew column adds up groups 0 and 2, the marines column has group 1 alone, and -1 marks
    // the unused slot.
    const int groups[2] = {marines ? 1 : 0, marines ? -1 : 2};
    for (int g : groups) {
        if (g < 0) {
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            c.counts[k] += shipGetPeople(ship, g, k);
        }
    }
    for (int k = 0; k < 4; ++k) {
        c.total += c.counts[k];
    }
    c.complement = marines ? ship->maxMarines : ship->maxCrew;
    // The experience comes from one group only, not from an average over the groups that were
    // counted.
    const PeopleGroup* first = marines ? shipGetMarines(ship) : ship->crew;
    c.experience = first != nullptr ? first->experience : 1.0f;
    return c;
}

// Blanks each box before writing, as new figures would otherwise print over the old ones. The bars
// step by 21 rows to stay level with the labels of medicalDrawStatic. Nothing is flushed here;
// medicalScreenUpdate flushes both columns together.
void draw_column(const Column& c, int x)
{
    static constexpr Colour kBars[4] = {{1.0f, 0.6f, 0.0f}, {0.9f, 0.5f, 0.2f}, {0.7f, 0.2f, 0.0f}, {0.4f, 0.4f, 0.4f}};
    for (int n = 0; n < 4; ++n) {
        medicalBar(x, 349 + 21 * n, 88, 14, c.counts[n], c.total, kBars[n].r, kBars[n].g, kBars[n].b);
    }
    windowFillRect(x, 308, 88, 14, 0.0f, 0.0f, 0.0f);
    print(experience_word(c.experience), x, 308, 88, 14, kTextAlignCentre, kValue, 12);
    windowFillRect(x, 329, 88, 14, 0.0f, 0.0f, 0.0f);
    char text[16];
    if (const int staffing = medicalStaffingPercent(c.counts[0], c.total, c.complement); staffing >= 0) {
        std::snprintf(text, sizeof text, "%d%%", staffing);
    } else {
        std::snprintf(text, sizeof text, "---");
    }
    print(text, x, 329, 88, 14, kTextAlignCentre, kValue, 12);
}

void refresh_state_button()
{
    medicalDrawStateButton();
    // The same box as the "Critical" button in medicalAddButtons; move both together.
    flush(49, 352, 95, 14);
}

}  // namespace

int medicalStaffingPercent(int healthy, int aboard, int complement)
{
    if (aboard <= 0) {
        return -1;
    }
    // A ship short of its complement is not fully staffed however healthy those aboard are.
    const long long against = std::max(aboard, complement);
    // Rounds down, and the 64-bit product cannot overflow. With 40 healthy of 50 aboard, a
    // complement of 80 gives 4000 / 80 = 50, and a complement of 30 gives 4000 / 50 = 80. The
    // divisor is at least the number aboard, which is above zero here.
    return static_cast<int>(static_cast<long long>(healthy) * 100 / against);
}

// Sorts the desired output into bands. With low 10 and high 30, less than 10 is state 0, from 10
// to below 20 is 1, from 20 to below 30 is 2, and 30 or more is 3. The low, middle and high levels
// medicalButton sets each open a band, so they read back as the state that was chosen.
int medicalPowerState(const Ship* ship)
{
    const Resource* m = ship != nullptr ? ship->medical : nullptr;
    if (m == nullptr || resourceIsOn(m) == 0) {
        return 0;
    }
    const float low = resourceGetPowerLow(m);
    const float high = resourceGetPowerHigh(m);
    const float desired = resourceGetDesiredOutput(m);
    if (desired < low) {
        return 0;
    }
    if (desired >= high) {
        return 3;
    }
    return desired < (low + high) / 2.0f ? 1 : 2;
}

void medicalDrawStatic(Ship* ship)
{
    print("Recommended Crew Complement:", 410, 114, 214, 15, kTextAlignCentre, kHeader, 14);
    print("Maximum Crew Complement:", 410, 182, 214, 15, kTextAlignCentre, kHeader, 14);
    // Recommended: the crew and the marines the ship is manned for; maximum: all it has room for.
    const int counts[3] = {ship->maxCrew, ship->maxMarines, ship->maxLifeForms};
    const int rows[3] = {134, 152, 202};
    const char* const labels[3] = {"Starship Personnel", "Marines", "Crewmen"};
    for (int i = 0; i < 3; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", counts[i]);
        print(text, 442, rows[i], 36, 15, kTextAlignRight, kValue, 12);
        print(labels[i], 486, rows[i], 138, 15, kTextAlignLeft, kLabel, 12);
    }
    static constexpr struct {
        uint32_t bit;
        const char* name;
    } kOfficers[] = {{0x1, "Captain"},           {0x2, "Chief Engineer"},         {0x8, "Weapons Officer"},
                     {0x10, "Science Officer"},  {0x20, "Security Officer"},      {0x40, "Communications Officer"},
                     {0x80, "Chief Medical Officer"}, {0x100, "Librarian"}};
    int line = 0;
    for (const auto& o : kOfficers) {
        if ((ship->legendary & o.bit) != 0) {
            // The row advances only for officers present, so a captain and a weapons officer take
            // rows 112 and 130 with no gap between them.
            print(o.name, 20, 112 + 18 * line, 174, 18, kTextAlignLeft, kValue, 12);
            ++line;
        }
    }
    if (line == 0) {
        const char* none = stringsGet("oxb_", 144);
        print(none != nullptr ? none : "", 20, 112, 174, 18, kTextAlignLeft, kValue, 12);
    }
    print("Starship Class:", 224, 113, 200, 18, kTextAlignLeft, kHeader, 12);
    print(ship->className, 224, 131, 200, 18, kTextAlignLeft, kValue, 10);
    // The ship's picture is its radar silhouette, through the grey shade row.
    int width = 0;
    int height = 0;
    const uint8_t* silhouette = shipRadarBaseMask(ship, &width, &height);
    // The colour packs three 5-bit fields of 24 each; equal fields make it grey.
    weaponsDrawShaded(silhouette, width, height, 228, 154, (24 << 10) | (24 << 5) | 24);
    static constexpr const char* const kCrewLabels[6] = {"Crew Experience", "Staffing Level", "Active Duty",
                                                        "Wounded",         "Critical",       "Dead"};
    for (int n = 0; n < 6; ++n) {
        print(kCrewLabels[n], 228, 308 + 21 * n, 116, 21, kTextAlignCentre, kLabel, 12);
    }
    print("SICK BAY", 22, 330, 168, 16, kTextAlignCentre, kLabel, 12);
}

// The sheet stacks the first faces at rows 0, 20 and 36 and the second ones 60 rows lower, at 60,
// 80 and 96. The sheet stays loaded while the screen runs, because medicalDrawStateButton takes
// faces from it again.
void medicalAddButtons(Ship* ship)
{
    char file[32];
    std::snprintf(file, sizeof file, "%cmedb.gfx", shipGetRaceLetter(ship));
    pictureLoad(file, &g_med.sheet);
    add_button("Critical", 49, 352, 95, 14, 0, 0, 36, kCritical);
    add_button("OnOff", 16, 352, 31, 14, 1, 0, 20, kOnOff);
    add_button("Priority", 178, 350, 18, 18, 1, 0, 0, kPriority);
}

void medicalDrawStateButton()
{
    const int state = std::clamp(g_med.powerState, 0, 3);
    // Fresh faces first: a label is drawn over what the face holds.
    const Picture& sheet = g_med.sheet;
    // The size test is the right and bottom edge of the lower face: 95 columns and 96 + 14 = 110
    // rows.
    if (sheet.pixels != nullptr && sheet.width >= 95 && sheet.height >= 110) {
        windowButtonSetPictures("Critical", picturePixelAddress(&sheet, 0, 96), picturePixelAddress(&sheet, 0, 36),
                                nullptr, 95, 14, sheet.pitch);
    }
    windowSetTextColor(kBlack.r, kBlack.g, kBlack.b);
    const int previous = windowGetFont();
    windowSetFont(font(12));
    windowButtonSetText("Critical", kStateWords[state], 1, 1, 1, 1);
    windowSetFont(previous);
}

// Returns 0 in every case. The power limits are read anew on each event.
int medicalButton(int number, int event)
{
    Ship* ship = g_med.ship;
    Resource* m = sick_bay();
    if (ship == nullptr || m == nullptr) {
        return 0;
    }
    const float low = resourceGetPowerLow(m);
    const float high = resourceGetPowerHigh(m);
    if (number == kCritical && event == kEventPress) {
        if (resourceIsOn(m) == 0) {
            return 0;
        }
        // Steps 1, 2, 3 and back to 1, and from 0 to 1. It never lands on 0, so going offline is
        // left to the OnOff button, and levels[0] is just a filler that keeps the indexes equal to
        // the states.
        g_med.powerState = g_med.powerState >= 3 ? 1 : g_med.powerState + 1;
        resourceActivateCb(m, 0, 0);
        const float levels[4] = {0.0f, low, (low + high) / 2.0f, high};
        resourceSetDesiredOutput(m, levels[g_med.powerState]);
        refresh_state_button();
    } else if (number == kOnOff) {
        if (event == kEventPress) {
            resourceActivateCb(m, 0, 0);
            // The state word is not touched here: the next medicalScreenUpdate sees the new
            // output, reads it as another state and redraws the button.
            resourceSetDesiredOutput(m, low);
        } else if (event == kEventRelease) {
            resourceDeactivateCb(m, 0, 0);
            resourceSetDesiredOutput(m, 0.0f);
        }
    } else if (number == kPriority) {
        if (event == kEventPress) {
            shipSetFocusResource(ship, m, 1);
        } else if (event == kEventRelease) {
            shipSetFocusResource(ship, nullptr, 1);
        }
    }
    return 0;
}

void medicalBar(int x, int y, int width, int height, int value, int total, float r, float g, float b)
{
    windowFillRect(x - 44, y + 1, 36, height, 0.0f, 0.0f, 0.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    print(text, x - 44, y + 1, 36, height, kTextAlignRight, kValue, 12);
    windowFillRect(x, y, width, height, 0.0f, 0.0f, 0.0f);
    // Returning after the clears leaves an empty black bar and the figure, and keeps a zero total
    // out of the division below.
    if (value <= 0 || total <= 0) {
        return;
    }
    // For example, 5 of 20 in a width of 88 gives 440 / 20 = 22 pixels. The minimum keeps a value
    // above the total inside the box.
    const int length = static_cast<int>(std::min<long long>(width, static_cast<long long>(value) * width / total));
    windowFillRect(x, y, length, height, r * 0.5f, g * 0.5f, b * 0.5f);
    // Full-colour lines on every second column over the half-bright fill give the bar its stripes.
    for (int column = x; column < x + length; column += 2) {
        windowFillRect(column, y, 1, height, r, g, b);
    }
}

// Needs a ship that is not null. The state is compared on every call, so a button press shows
// without waiting for the slower redraw.
void medicalScreenUpdate(Ship* ship)
{
    g_med.ship = ship;
    const int state = medicalPowerState(ship);
    if (state != g_med.powerState) {
        g_med.powerState = state;
        refresh_state_button();
    }
    const double now = timeGetSystemSeconds();
    // The last test redraws at once if the clock has gone back, instead of waiting for it to catch
    // up.
    if (g_med.panelTime >= 0.0 && now - g_med.panelTime < 0.1 && now >= g_med.panelTime) {
        return;
    }
    g_med.panelTime = now;
    const Resource* m = ship->medical;
    windowFillRect(145, 354, 32, 12, 0.0f, 0.0f, 0.0f);
    const int percent = m != nullptr ? resourceChargePercent(m) : 0;
    char text[16];
    if (percent > 0) {
        std::snprintf(text, sizeof text, "%d%%", percent);
        print(text, 145, 354, 32, 12, kTextAlignCentre, kValue, 10);
    } else {
        // The word pulses when the system is on but has no charge to show, and stays steady when
        // it is off or absent.
        const float pulse = m != nullptr && resourceIsOn(m) != 0 ? pulseFactor() : 1.0f;
        print("OFF", 145, 354, 32, 12, kTextAlignCentre, Colour{kValue.r * pulse, kValue.g * pulse, kValue.b * pulse},
              10);
    }
    flush(145, 354, 32, 12);
    draw_column(column(ship, false), 389);
    draw_column(column(ship, true), 528);
    // One box covers both columns, from the left figures at 389 - 44 = 345 to the right bars' end
    // at 528 + 88 = 616.
    flush(322, 302, 304, 132);
}

void medicalScreen(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    g_med = MedicalState{};
    g_med.ship = ship;
    stationScreenBegin(ship, kStationMedical, "med.gfx");
    medicalDrawStatic(ship);
    medicalAddButtons(ship);
    Resource* m = ship->medical;
    if (m != nullptr && resourceIsOn(m) != 0) {
        // The fresh buttons have to show what is already true of the ship: system on here, system
        // in focus below.
        win_set_button_state(windowButtonGetId("OnOff"), 1, 0);
    }
    if (m != nullptr && ship->focus == m) {
        win_set_button_state(windowButtonGetId("Priority"), 1, 0);
    }
    // Set before the first draw, so the first update finds no difference and does not redraw the
    // button needlessly.
    g_med.powerState = medicalPowerState(ship);
    medicalDrawStateButton();
    stationScreenReady();
    const char race = shipGetRaceLetter(ship);
    if (race == 't' || race == 'T') {
        char file[32];
        std::snprintf(file, sizeof file, "%cmeda.flc", race);
        g_med.animation = animButtonNewRegistered(windowGetCurrentId(), file, 24, 395, 167, 47);
    }
    stationAmbientStart(sfxIdFromName("MEDSTATION_AMBIENT"), 4);
    while (stationLeaveScreen == 0) {
        stationGetKey();
        // Tested straight after the key handling, so no further update touches the ship once the
        // station is left for good.
        if (stationLeftForGood != 0) {
            break;
        }
        medicalScreenUpdate(ship);
    }
    animButtonFree(&g_med.animation);
    // The buttons go before the sheet, since their pictures were given as addresses inside its
    // pixels.
    windowButtonDelete("Critical");
    windowButtonDelete("OnOff");
    windowButtonDelete("Priority");
    pictureFree(&g_med.sheet);
    stationScreenEnd();
    g_med.ship = nullptr;
}
