/*
 * Runs the science station's screen: target filters and selection, scan and probe buttons, power
 * sliders for the scanners and ECM, a detail readout and two displays of surrounding ships.
 * scienceScreen builds it all, then loops until the station is left, polling the sliders,
 * following the ship's target and redrawing parts at different intervals. The buttons and sliders
 * call back into scienceButton and the slider handlers, which work on the ship and widgets held in
 * g_sci. scienceOpenControls fills that state and scienceCloseControls tears it down, so the
 * handlers belong between those two calls.
 */
#include "game/station/science.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/blit.h"
#include "engine/object.h"
#include "game/ai/plans/perception.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sysrep.h"
#include "game/scene/viewer.h"
#include "game/ship/radar.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/sound/soundfx.h"
#include "game/station/engineering.h"
#include "game/station/gauge.h"
#include "game/station/hud_pictures.h"
#include "game/station/hud_timers.h"
#include "game/station/list.h"
#include "game/station/picture.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/base/clock.h"
#include "game/base/tracked.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/win.h"

namespace {

enum : int {
    kNext = 6,
    kPrev = 7,
    kZero = 8,
    kScan = 9,
    // The five filter codes must stay consecutive and in the order of kFilterNames and
    // kFilterModes, because code - kEnemy is used as the index into both.
    kEnemy = 10,
    kFriendly = 11,
    kInWarp = 12,
    kCelestial = 13,
    kAll = 14,
    kProbe = 22,
    kScanOn = 23,
    kScanPr = 24,
    kEcmOn = 25,
    kEcmPr = 26,
};

// Distance in rows between the two faces of a button or arrow on the picture sheet: the second
// face has the same column and lies 236 rows lower.
constexpr int kDownRows = 236;

struct ButtonSpec {
    const char* name;
    int flags;
    int x, y, w, h;
    int sheetX, sheetY;
    int code;  // -1: no callback
};
constexpr ButtonSpec kButtons[] = {
    {"RangeDown", 0, 12, 180, 11, 19, 58, 0, -1},   {"RangeUp", 0, 30, 180, 11, 19, 74, 0, -1},
    {"ModeDown", 0, 279, 180, 11, 19, 58, 0, -1},   {"ModeUp", 0, 297, 180, 11, 19, 74, 0, -1},
    {"Enemy", 5, 14, 237, 93, 19, 0, 49, kEnemy},   {"Friendly", 5, 14, 256, 93, 19, 0, 69, kFriendly},
    {"InWarp", 5, 14, 275, 93, 19, 0, 89, kInWarp}, {"Celestial", 5, 14, 294, 93, 19, 0, 109, kCelestial},
    {"All", 5, 14, 313, 93, 21, 0, 129, kAll},      {"Prev", 0, 118, 237, 45, 20, 68, 188, kPrev},
    {"Zero", 1, 164, 237, 21, 20, 46, 188, kZero},  {"Next", 0, 186, 237, 45, 20, 0, 188, kNext},
    {"Scan", 0, 121, 266, 111, 34, 0, 152, kScan},  {"Probe", 0, 244, 296, 63, 22, 0, 210, kProbe},
};
constexpr ButtonSpec kSystemButtons[2][2] = {
    {{"ScanOn", 1, 394, 390, 27, 17, 29, 15, kScanOn}, {"ScanPr", 1, 549, 387, 18, 18, 0, 29, kScanPr}},
    {{"EcmOn", 1, 394, 438, 27, 17, 29, 15, kEcmOn}, {"EcmPr", 1, 549, 435, 18, 18, 0, 29, kEcmPr}},
};
constexpr const char* kFilterNames[5] = {"Enemy", "Friendly", "InWarp", "Celestial", "All"};
// Targeting mode by filter button. The modes do not follow the button order: InWarp is the third
// button but mode 5, and Celestial is the fourth but mode 4.
constexpr int kFilterModes[5] = {1, 2, 5, 4, 0};

struct Rgb {
    float r, g, b;
};
constexpr Rgb kLabel{0.82f, 0.2f, 0.0f};
constexpr Rgb kStationText{0.953f, 0.702f, 0.2f};
constexpr Rgb kGrey{0.7f, 0.7f, 0.7f};
constexpr Rgb kBar{0.4f, 0.0f, 0.0f};
constexpr Rgb kProbeText{0.988f, 0.737f, 0.2f};

constexpr int kListItems = 20;

// What the open screen holds. The sliders, the list, the item strings and the three pictures are
// owned here and released by scienceCloseControls; ship and viewed are only borrowed.
struct ScienceState {
    Ship* ship = nullptr;
    Ship* viewed = nullptr;
    bool viewerOpen = false;
    ScrollDevice* sliders[2] = {nullptr, nullptr};
    bool buttonsOf[2] = {false, false};
    ScrollDevice* listBar = nullptr;
    ListDevice* list = nullptr;
    Picture fore{};
    Picture aft{};
    Picture sheet{};
    char* items[kListItems] = {};
    // The ship's total generation, read once when the controls open. Slider positions and
    // requested power are both worked out from this figure, so the scale holds still while the
    // screen is up.
    double generation = 0.0;
    // Negative means not drawn yet, which makes the first pass of the loop draw at once.
    double sliderTime = -1.0;
    double detailTime = -1.0;
    // Rows printed by the last detail readout, or -1 when it showed "No Details".
    int detailRows = 0;
};
ScienceState g_sci;

// Maps slider 0 to the scanners and slider 1 to the ECM. The result is null without a ship or when
// the ship lacks that system, so callers test it.
Resource* systemOf(int which)
{
    if (g_sci.ship == nullptr) {
        return nullptr;
    }
    return which == 0 ? g_sci.ship->scanners : g_sci.ship->ecm;
}

// Puts the previous font back but leaves the text colour at c; a caller that needs the default
// colour resets it afterwards.
void print(const char* text, int x, int y, int w, int h, int align, const Rgb& c, int font)
{
    const int previous = windowGetFont();
    windowSetFont(font);
    windowSetTextColor(c.r, c.g, c.b);
    windowPrintRect(text, x, y, w, h, align);
    windowSetFont(previous);
}

void flush(int x, int y, int w, int h)
{
    windowDrawRect(x, y, x + w, y + h);
}

int nearest(int r, int g, int b)
{
    // Packs the parts as 5 bits each, so they must lie in 0 to 31: pure red, 31, 0, 0, becomes
    // 0x7C00.
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

void addButton(const ButtonSpec& b)
{
    windowButtonAdd(b.name, b.x, b.y, b.w, b.h, b.flags);
    const Picture& sheet = g_sci.sheet;
    // Both faces have to lie inside the loaded sheet before their addresses are taken. Probe
    // reaches lowest and needs 210 + 236 + 22 = 468 rows. A button that fails the test is still
    // added, just without pictures.
    if (sheet.pixels != nullptr && b.sheetX + b.w <= sheet.width && b.sheetY + kDownRows + b.h <= sheet.height) {
        windowButtonSetPictures(b.name, picturePixelAddress(&sheet, b.sheetX, b.sheetY + kDownRows),
                                picturePixelAddress(&sheet, b.sheetX, b.sheetY), nullptr, b.w, b.h, sheet.pitch);
    }
    if (b.code >= 0) {
        windowButtonSetCallback(b.name, scienceButton, b.code);
    }
    win_set_button_sounds(windowButtonGetId(b.name), uiButtonSound(std::rand() % kUiButtonSounds),
                          uiButtonSound(std::rand() % kUiButtonSounds));
}

void setButton(const char* name, int down, int withEvent)
{
    win_set_button_state(windowButtonGetId(name), down, withEvent != 0 ? 1 : 0);
}

// A system also counts as on when one of its direct subresources is on, even if its own flag is
// clear.
bool isOn(const Resource* r)
{
    if ((r->flags & kResOn) != 0) {
        return true;
    }
    for (int i = 0; i < r->numResources; ++i) {
        if (r->subresources[i] != nullptr && (r->subresources[i]->flags & kResOn) != 0) {
            return true;
        }
    }
    return false;
}

double span(const Resource* r, double generation)
{
    // The power a slider can hand out: half the ship's generation less the system's low mark. This
    // can be zero or negative on a weak ship, so each caller tests it before dividing or scaling.
    return generation / 2.0 - resourceGetPowerLow(r);
}

void buildSlider(int which)
{
    Resource* s = systemOf(which);
    // A ship without this system gets neither slider nor buttons, and buttonsOf stays false so
    // that closing does not delete buttons that were never added.
    if (s == nullptr) {
        return;
    }
    ScrollDevice* d = scrollNew();
    g_sci.sliders[which] = d;
    if (d == nullptr) {
        return;
    }
    const int y = which == 0 ? 392 : 440;
    scrollSetBox(d, 430, y, 80, 8);
    const Picture& sheet = g_sci.sheet;
    if (sheet.pixels != nullptr && 44 + 5 <= sheet.width && 8 <= sheet.height) {
        scrollSetThumb(d, picturePixelAddress(&sheet, 44, 0), 5, 8, sheet.pitch);
    }
    scrollSetFlags(d, 254);
    scrollSetUserData(d, s);
    d->position = -1;
    scrollSetRange(d, 100, 10);
    scrollSetCallbacks(d, nullptr, scienceSliderErase, nullptr);
    scrollSetValue(d, scienceSliderValue(s, g_sci.generation));
    // The moved handler goes in only after the starting value is set. That value is cut to a whole
    // percent, so passing it through the handler would slightly alter the power the system already
    // asks for.
    scrollSetCallbacks(d, scienceSliderMoved, nullptr, nullptr);
    for (const ButtonSpec& b : kSystemButtons[which]) {
        addButton(b);
    }
    g_sci.buttonsOf[which] = true;
    if (isOn(s)) {
        // The button is set down without asking for an event, and its callback is then called
        // directly.
        setButton(kSystemButtons[which][0].name, 1, 0);
        scienceButton(kSystemButtons[which][0].code, 0);
    } else {
        scrollDisable(d);
    }
    if (g_sci.ship->focus == s) {
        setButton(kSystemButtons[which][1].name, 1, 0);
        scienceButton(kSystemButtons[which][1].code, 0);
    }
}

void buildList()
{
    static const char* const kHead[2] = {"Name: Tarvesh Vornhall", "Class: Heavy Cruiser"};
    for (int i = 0; i < kListItems; ++i) {
        char line[32];
        if (i < 2) {
            std::snprintf(line, sizeof line, "%s", kHead[i]);
        } else {
            std::snprintf(line, sizeof line, "Line %d", i);
        }
        // Each string is a separate heap copy held in g_sci.items. The list is given these
        // pointers, so scienceCloseControls frees the list before the strings.
        g_sci.items[i] = static_cast<char*>(std::malloc(std::strlen(line) + 1));
        if (g_sci.items[i] != nullptr) {
            std::memcpy(g_sci.items[i], line, std::strlen(line) + 1);
        }
    }
    ListDevice* list = listNew();
    g_sci.list = list;
    if (list == nullptr) {
        return;
    }
    listSetBox(list, 201, 377, 138, 88);
    const int red = nearest(31, 0, 0);
    listSetItems(list, g_sci.items, kListItems, 110, 0, red, red);
    listSetTop(list, 0);
    ScrollDevice* bar = scrollNew();
    g_sci.listBar = bar;
    if (bar == nullptr) {
        return;
    }
    scrollSetBox(bar, 343, 390, 13, 60);
    scrollSetFlags(bar, kScrollVertical);
    const Picture& sheet = g_sci.sheet;
    if (sheet.pixels != nullptr && sheet.width >= 42 && sheet.height >= 13 + kDownRows) {
        scrollSetThumb(bar, picturePixelAddress(&sheet, 29, 0), 13, 9, sheet.pitch);
        scrollSetUpArrow(bar, picturePixelAddress(&sheet, 14, 0), picturePixelAddress(&sheet, 14, kDownRows), 343,
                         376, 13, 13, sheet.pitch);
        scrollSetDownArrow(bar, picturePixelAddress(&sheet, 0, 0), picturePixelAddress(&sheet, 0, kDownRows), 343,
                           451, 13, 13, sheet.pitch);
    }
    // The bar scrolls over the lines that do not fit: with 8 visible of 20 the range is 12 and the
    // page 8. The max calls keep the range from going negative and the page at 1 or more.
    const int fit = listFitItems(list);
    scrollSetRange(bar, std::max(0, kListItems - fit), std::max(1, fit));
    scrollSetValue(bar, 0);
    scrollSetCallbacks(bar, scienceListScroll, nullptr, nullptr);
    scrollDrawArrow(bar, 0, 0);
}

void openViewer(Ship* object)
{
    viewerResetStyle();
    viewerSetStyle(-1, -1);
    viewerSetOwnFrame(1);
    // viewerOpen returns 0 on success. The result is remembered so that closeViewer does not close
    // a view that failed to open, and the loop does not draw it.
    g_sci.viewerOpen = viewerOpen(object, nullptr, 0, 335, 50, 290, 276, nearest(0, 0, 0), nullptr, nullptr,
                                  nullptr) == 0;
    viewerSetIsolatedLighting(0);
    viewerSetPicking(0);
    g_sci.viewed = object;
}

void closeViewer()
{
    if (g_sci.viewerOpen) {
        viewerClose(nullptr, 0);
        g_sci.viewerOpen = false;
    }
    viewerResetStyle();
}

// Hook pair for the station's select: the viewer gives up its own frame while the select is open
// and takes it back when it closes.
void selectOpen()
{
    if (g_sci.viewed != nullptr) {
        viewerSetOwnFrame(0);
    }
}

void selectClose()
{
    if (g_sci.viewed != nullptr) {
        viewerSetOwnFrame(1);
    }
}

Ship* shipTargetOf(const Ship* ship)
{
    // The target is an untyped pointer that may lead to something other than a ship, so the kind
    // must be checked before the cast.
    return ship->targetKind == kTargetShip ? static_cast<Ship*>(ship->target) : nullptr;
}

// True only while scienceScreen runs. With it false, controls opened on their own follow the
// target without touching the 3D view. It stands outside g_sci, which scienceOpenControls
// overwrites.
bool withViewer = false;

void switchViewed(Ship* object)
{
    // Called on each pass of the loop through scienceFollowTarget, so an unchanged object must
    // return here; otherwise the viewer would be closed and reopened whenever the object is
    // confirmed.
    if (object == g_sci.viewed) {
        return;
    }
    if (withViewer) {
        closeViewer();
        openViewer(object);
    } else {
        g_sci.viewed = object;
    }
}

}  // namespace

ScrollDevice* scienceSlider(int which)
{
    return which == 0 || which == 1 ? g_sci.sliders[which] : nullptr;
}

Ship* scienceViewed()
{
    return g_sci.viewed;
}

int scienceDetailRows()
{
    return g_sci.detailRows;
}

// Turns the requested output into a slider position, the reverse of scienceSliderMoved. With a low
// mark of 10 and a generation of 100 the span is 40, so a request of 30 gives 20 * 100 / 40 = 50.
// A request at or below the low mark, or an empty span, gives 0.
int scienceSliderValue(const Resource* s, double generation)
{
    if (s == nullptr) {
        return 0;
    }
    const double low = resourceGetPowerLow(s);
    const double desired = resourceGetDesiredOutput(s);
    const double range = span(s, generation);
    if (desired <= low || range <= 0.0) {
        return 0;
    }
    const double v = std::trunc((desired - low) * 100.0 / range);
    return static_cast<int>(std::clamp(v, 0.0, 100.0));
}

void scienceOpenControls(Ship* ship)
{
    // Replaces the whole state, dropping any pointers it held, so controls that are already open
    // must be closed first.
    g_sci = ScienceState{};
    g_sci.ship = ship;
    g_sci.viewed = ship;
    char file[32];
    std::snprintf(file, sizeof file, "%cscib.gfx", shipGetRaceLetter(ship));
    pictureLoad(file, &g_sci.sheet);
    for (const ButtonSpec& b : kButtons) {
        addButton(b);
    }
    g_sci.generation = shipGetTotalGeneration(ship);
    const int filter = ship->targetingMode;
    // Finds the button for the ship's current mode, the reverse of kFilterModes; a mode without a
    // button of its own shows as All.
    const char* pressed = filter == 1   ? "Enemy"
                          : filter == 2 ? "Friendly"
                          : filter == 4 ? "Celestial"
                          : filter == 5 ? "InWarp"
                                        : "All";
    for (int i = 0; i < 5; ++i) {
        if (std::strcmp(kFilterNames[i], pressed) == 0) {
            setButton(pressed, 1, 0);
            scienceButton(kEnemy + i, 0);
        }
    }
    // Shows an existing lock on a ship target as a pressed Zero button.
    if (shipTargetOf(ship) != nullptr && ship->targetLocked != 0) {
        setButton("Zero", 1, 0);
        scienceButton(kZero, 0);
    }
    buildList();
    buildSlider(0);
    buildSlider(1);
}

// Releases in dependency order: buttons, sliders and the list bar were given addresses inside the
// sheet's pixels, so the sheet is freed after them. Pointers are cleared along the way, and a null
// ship makes a late scienceButton call return at once.
void scienceCloseControls()
{
    for (int which = 0; which < 2; ++which) {
        if (g_sci.buttonsOf[which]) {
            windowButtonDelete(kSystemButtons[which][0].name);
            windowButtonDelete(kSystemButtons[which][1].name);
        }
        scrollFree(g_sci.sliders[which]);
        g_sci.sliders[which] = nullptr;
    }
    scrollFree(g_sci.listBar);
    g_sci.listBar = nullptr;
    listFree(g_sci.list);
    g_sci.list = nullptr;
    for (char*& item : g_sci.items) {
        std::free(item);
        item = nullptr;
    }
    for (const ButtonSpec& b : kButtons) {
        windowButtonDelete(b.name);
    }
    pictureFree(&g_sci.fore);
    pictureFree(&g_sci.aft);
    pictureFree(&g_sci.sheet);
    g_sci.ship = nullptr;
    g_sci.viewed = nullptr;
}

int scienceButton(int code, int state)
{
    Ship* ship = g_sci.ship;
    if (ship == nullptr) {
        return 0;
    }
    if (state == kEventPress) {
        if (code == kZero) {
            if (ship->targetKind == kTargetShip && ship->target != nullptr) {
                shipLockTarget(ship);
            }
        } else if (code >= kEnemy && code <= kAll) {
            ship->targetingMode = kFilterModes[code - kEnemy];
            // Makes the five filters exclusive by letting go of the other four. Their release
            // event falls through to the default case and changes nothing.
            for (int i = 0; i < 5; ++i) {
                if (kEnemy + i != code) {
                    setButton(kFilterNames[i], 0, 1);
                }
            }
        } else if (code == kScanOn || code == kEcmOn) {
            const int which = code == kScanOn ? 0 : 1;
            Resource* s = systemOf(which);
            if (s != nullptr) {
                resourceActivateCb(s, 0, 0);
                // A system just switched on asks for its low mark, which is slider position 0;
                // more power has to be dragged in.
                resourceSetDesiredOutput(s, resourceGetPowerLow(s));
                scrollEnable(g_sci.sliders[which]);
                if (netIsMultiplayer() != 0) {
                    netSendSystemState(s);
                }
            }
        } else if (code == kScanPr || code == kEcmPr) {
            Resource* s = systemOf(code == kScanPr ? 0 : 1);
            shipSetFocusResource(ship, s, 1);
            // The other priority button goes up without an event, because its release case clears
            // the focus and would undo the choice just made.
            setButton(code == kScanPr ? "EcmPr" : "ScanPr", 0, 0);
        }
        return 0;
    }
    if (state != kEventRelease) {
        return 0;
    }
    switch (code) {
    case kNext:
    case kPrev: {
        const void* before = ship->target;
        const int kind = ship->targetKind;
        if (code == kNext) {
            shipTargetNext(ship);
        } else {
            shipTargetPrev(ship);
        }
        // A lock belongs to the target it was made on. When the selection really changed, Zero is
        // let go with an event so that its release case runs; with nothing else to select, the
        // button stays as it is.
        if (ship->target != before || ship->targetKind != kind) {
            setButton("Zero", 0, 1);
        }
        break;
    }
    case kZero:
        if (ship->targetKind == kTargetShip) {
            ship->targetLocked = 0;
            ship->lockedTarget = nullptr;
        }
        break;
    case kScan:
        if (ship->scanners == nullptr) {
            debugPrintf("No sensors available on this ship.\n");
        } else if (ship->target == nullptr) {
            debugPrintf("Please select a target before attempting a scan.\n");
        } else {
            if (ship->scanners->useCallback != nullptr) {
                // The use callback is optional and its answer is not looked at; shipScanTarget
                // runs either way.
                ship->scanners->useCallback(ship->scanners, 0);
            }
            shipScanTarget(ship);
        }
        break;
    case kProbe:
        if (ship->probe != nullptr && ship->probeCount > 0) {
            if (ship->target == nullptr) {
                debugPrintf("Please select a target before launching a probe.");
            } else {
                debugPrintf("Launching probe at current target.");
                shipMarkProbeLaunch(ship);
                // Repaints the number at once instead of waiting for the next timed redraw.
                scienceDrawProbeCount(ship);
            }
        } else {
            debugPrintf("No probes available on this ship.");
        }
        break;
    case kScanOn:
    case kEcmOn: {
        const int which = code == kScanOn ? 0 : 1;
        Resource* s = systemOf(which);
        if (s != nullptr) {
            resourceDeactivateCb(s, 0, 0);
            // The slider's value function would ask for powerLow again: it goes to 0 first.
            scrollSetValue(g_sci.sliders[which], 0);
            resourceSetDesiredOutput(s, 0.0f);
            scrollDisable(g_sci.sliders[which]);
            if (netIsMultiplayer() != 0) {
                netSendSystemState(s);
            }
        }
        break;
    }
    case kScanPr:
    case kEcmPr:
        shipSetFocusResource(ship, nullptr, 1);
        break;
    default:
        break;
    }
    return 0;
}

void scienceSliderMoved(int value)
{
    ScrollDevice* d = scrollGetCurrent();
    auto* s = d != nullptr ? static_cast<Resource*>(scrollGetUserData(d)) : nullptr;
    // The handler receives only a value, so it finds the system through the current slider's user
    // data. A slider that is not one of this screen's two is ignored.
    if (s == nullptr || (d != g_sci.sliders[0] && d != g_sci.sliders[1])) {
        return;
    }
    const double low = resourceGetPowerLow(s);
    const double range = span(s, g_sci.generation);
    // With a low mark of 10 and a span of 40, position 50 asks for 10 + 50 * 40 * 0.01 = 30.
    // Without a usable span the request stays at the low mark.
    const double desired = range > 0.0 ? low + value * range * 0.01 : low;
    resourceSetDesiredOutput(s, static_cast<float>(desired));
    if (scrollIsDragging(d)) {
        stationSliderSoundPitch(value, 100);
    }
}

// Paints the slider's background: a bar for the power the system receives now, which may differ
// from what the thumb requests, and the charge text beside it.
void scienceSliderErase(int x, int y, int w, int h)
{
    ScrollDevice* d = scrollGetCurrent();
    auto* s = d != nullptr ? static_cast<Resource*>(scrollGetUserData(d)) : nullptr;
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    if (s == nullptr) {
        return;
    }
    const double low = resourceGetPowerLow(s);
    const double range = span(s, g_sci.generation);
    if (s->currentPower > low && range > 0.0) {
        // Scales the power above the low mark to the width: a low mark of 10, a span of 40, a
        // width of 80 and a current power of 20 give a bar of 20 pixels. The clamp keeps it inside
        // the slider.
        const double b = std::trunc((s->currentPower - low) * w / range);
        windowFillRect(x, y, static_cast<int>(std::clamp(b, 0.0, static_cast<double>(w))), h, kBar.r, kBar.g, kBar.b);
    }
    const int p = resourceChargePercent(s);
    char text[16];
    if (p != 0) {
        std::snprintf(text, sizeof text, "%d%%", p);
    } else {
        std::snprintf(text, sizeof text, "OFF");
    }
    windowFillRect(x + w + 4, y - 1, 32, 11, 0.0f, 0.0f, 0.0f);
    // "OFF" pulses when the system is switched on but has no charge, which tells it apart from one
    // that is switched off.
    const float pulse = p == 0 && isOn(s) ? pulseFactor() : 1.0f;
    print(text, x + w + 4, y - 1, 32, 11, kTextAlignCentre,
          Rgb{kStationText.r * pulse, kStationText.g * pulse, kStationText.b * pulse}, 111);
    // The text lies to the right of the rectangle handed in, so its area is sent to the screen
    // here.
    flush(x + w + 4, y - 1, 32, 11);
}

void scienceListScroll(int value)
{
    if (g_sci.list != nullptr) {
        listSetTop(g_sci.list, value);
    }
}

// Keeps the viewed object equal to the ship's target when that is a ship, and goes back to the own
// ship when there is none or the target is of another kind.
void scienceFollowTarget(Ship* ship)
{
    Ship* target = shipTargetOf(ship);
    if (g_sci.viewed == ship || g_sci.viewed == nullptr) {
        if (target != nullptr) {
            switchViewed(target);
        }
    } else if (target == nullptr) {
        switchViewed(ship);
    } else if (target != g_sci.viewed) {
        switchViewed(target);
    }
}

void scienceDrawDetails(Ship* ship, Ship* target)
{
    if (ship == nullptr || target == nullptr) {
        return;
    }
    // The own ship is read at level 1. For others, 0.01 is enough for the outline, while the
    // shield facings and the condition rows need 0.5.
    const double level = target == ship ? 1.0 : GetSensorLevel(ship, target, 0);
    windowFillRect(11, 375, 90, 90, 0.0f, 0.0f, 0.0f);
    windowFillRect(104, 376, 78, 89, 0.0f, 0.0f, 0.0f);
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    const int shade = nearest(26, 6, 0);
    if (level >= 0.5 && buffer != nullptr) {
        static constexpr int kFacingOrder[6] = {0, 1, 3, 2, 4, 5};  // fore, aft, port, starboard, top, bottom
        for (int i = 0; i < 6; ++i) {
            const Resource* facing = target->shieldFacings[kFacingOrder[i]];
            int w = 0;
            int h = 0;
            const uint8_t* picture = hudGetPicture(i, &w, &h);
            // A facing is drawn only while it is online, so a gap in the ring means that shield is
            // down or missing.
            if (facing != nullptr && resourceIsOnline(facing) && picture != nullptr) {
                spriteBlitRleShaded(picture, w, h, buffer + 375 * pitch + 11, pitch, shade);
            }
        }
    }
    if (level >= 0.01 && buffer != nullptr) {
        int w = 0;
        int h = 0;
        const uint8_t* mask = shipRadarBaseMask(target, &w, &h);
        if (mask != nullptr) {
            // The outline goes on after the facings, 8 pixels in from their corner on both axes.
            spriteBlitRleShaded(mask, w, h, buffer + (375 + 8) * pitch + 11 + 8, pitch, shade);
        }
    }
    const int previous = windowGetFont();
    windowSetFont(110);
    if (level >= 0.5) {
        const struct {
            const char* label;
            Resource* system;
        } rows[] = {{"Hull", target->hull},           {"Comm", target->comm},
                    {"Warp", target->warp},           {"Impulse", target->impulse},
                    {"Sensors", target->sensors},     {"Tractor", target->tractorBeam},
                    {"Primary", target->weaponBanks[0]}, {"Secondary", target->photons},
                    {"Advanced", target->weaponBanks[4]}};
        int n = 0;
        windowSetTextColor(kLabel.r, kLabel.g, kLabel.b);
        for (const auto& row : rows) {
            // Missing systems are skipped without advancing n, so the rows close up and n ends as
            // the number printed.
            if (row.system == nullptr) {
                continue;
            }
            const int y = 376 + 10 * n;
            windowPrintRect(row.label, 104, y, 78, 11, kTextAlignLeft);
            char text[16];
            std::snprintf(text, sizeof text, "%d%%", static_cast<int>(resourceGetCondition(row.system) * 100.0f));
            windowPrintRect(text, 104, y, 78, 11, kTextAlignRight);
            ++n;
        }
        g_sci.detailRows = n;
    } else {
        windowSetTextColor(kGrey.r, kGrey.g, kGrey.b);
        windowPrintRect("No Details", 104, 376, 78, 11, kTextAlignCentre);
        g_sci.detailRows = -1;
    }
    // One update covers both cleared areas; its right edge of 341 also takes in the list box,
    // which spans 201 to 339.
    windowDrawRect(11, 375, 341, 465);
    windowResetTextColor();
    windowSetFont(previous);
}

void scienceDrawProbeCount(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    windowFillRect(260, 254, 32, 19, 0.0f, 0.0f, 0.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%d", ship->probeCount);
    print(text, 260, 254, 32, 19, kTextAlignCentre, kProbeText, 114);
    windowResetTextColor();
    flush(260, 254, 32, 19);
}

// Places another ship on the fore or aft display. Returns 0 when a ship or model is missing or the
// other is not within range; dx and dy are then left untouched, so the caller must not use them.
int scienceBlip(const Ship* ship, const Ship* other, float range, int* fore, int* dx, int* dy)
{
    if (ship == nullptr || other == nullptr || ship->model == nullptr || other->model == nullptr) {
        return 0;
    }
    const Mat3& m = ship->model->orientation;
    const Vec3& a = ship->model->position;
    const Vec3& b = other->model->position;
    const double d[3] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                         static_cast<double>(b.z) - a.z};
    double v[3];
    for (int i = 0; i < 3; ++i) {
        // Projects the offset onto the columns of the orientation, which gives it in the ship's
        // own axes: sideways, up, and ahead as the third.
        v[i] = m.m[0][i] * d[0] + m.m[1][i] * d[1] + m.m[2][i] * d[2];
    }
    *fore = v[2] > 0.0 ? 1 : 0;
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length < range)) {
        return 0;
    }
    // Dividing by the length keeps direction and drops distance, so a ship dead ahead sits in the
    // centre and one abeam on a circle of 41 pixels. An offset of (3, 0, 4) has length 5 and gives
    // dx = 41 * 3 / 5, cut to 24, on the fore display. Zero length is handled apart to avoid the
    // division.
    if (length == 0.0) {
        *dx = 0;
        *dy = 0;
    } else {
        *dx = static_cast<int>(41.0 * v[0] / length);
        *dy = static_cast<int>(-41.0 * v[1] / length);
    }
    return 1;
}

void scienceDrawSensorDisplays(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    constexpr int kForeX = 163;
    constexpr int kAftX = 42;
    constexpr int kTop = 78;
    constexpr int kSize = 115;
    windowFillRect(kForeX, kTop, kSize, kSize, 0.0f, 0.0f, 0.0f);
    windowFillRect(kAftX, kTop, kSize, kSize, 0.0f, 0.0f, 0.0f);
    if (g_sci.fore.pixels != nullptr) {
        windowBlitScaled(g_sci.fore.pixels, g_sci.fore.width, g_sci.fore.height, kForeX, kTop, kSize, kSize);
    }
    if (g_sci.aft.pixels != nullptr) {
        windowBlitScaled(g_sci.aft.pixels, g_sci.aft.width, g_sci.aft.height, kAftX, kTop, kSize, kSize);
    }
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    const int height = windowGetHeight();
    const float range = shipSensorDisplayRange(ship);
    const Ship* target = shipTargetOf(ship);
    const int white = nearest(31, 31, 31);
    const int blue = nearest(0, 0, 31);
    const int red = nearest(31, 0, 0);
    const int grey = nearest(24, 24, 24);
    // A pulse of 1.0 becomes 65536 >> 9 = 128, twice the shade of 64 used for the edges of a blip.
    const int pulseLevel = static_cast<int>(pulseFactor() * 65536.0f) >> 9;
    for (Ship* other = shipNext(nullptr); other != nullptr && buffer != nullptr; other = shipNext(other)) {
        if (other == ship || strcasecmp(other->name, "external camera") == 0) {
            continue;
        }
        int fore = 0;
        int dx = 0;
        int dy = 0;
        if (scienceBlip(ship, other, range, &fore, &dx, &dy) == 0) {
            continue;
        }
        int colour = grey;
        // Without flag 0x100000 a ship is grey whatever else is set. With it, the flags2 bit
        // decides first for white, then 0x200000 for blue, and red is what remains.
        if ((other->flags & 0x100000u) != 0) {
            colour = (other->flags2 & 0x2000u) != 0 ? white : (other->flags & 0x200000u) != 0 ? blue : red;
        }
        if (other == target) {
            colour = color_shade(pulseLevel, colour);
        }
        // Taken from the colour after pulsing, so the whole cross of a targeted ship pulses and
        // not just its centre.
        const int edge = color_shade(64, colour);
        // The centre is 57 pixels into the square and a blip reaches at most 42 from it, so the
        // cross stays inside the area flushed below.
        const int cx = (fore != 0 ? kForeX : kAftX) + kSize / 2 + dx;
        const int cy = kTop + kSize / 2 + dy;
        const int points[5][3] = {{0, 0, colour}, {-1, 0, edge}, {1, 0, edge}, {0, -1, edge}, {0, 1, edge}};
        for (const auto& p : points) {
            const int x = cx + p[0];
            const int y = cy + p[1];
            if (x >= 0 && x < pitch && y >= 0 && y < height) {
                buffer[y * pitch + x] = static_cast<uint8_t>(p[2]);
            }
        }
    }
    flush(kForeX, kTop, kSize, kSize);
    flush(kAftX, kTop, kSize, kSize);
}

void scienceScreen(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    stationScreenBegin(ship, kStationScience, "sci.gfx");
    stationSetSelectOpenHook(nullptr);
    stationSetSelectCloseHook(nullptr);
    stationSetSelectOpenHook(selectOpen);
    stationSetSelectCloseHook(selectClose);
    const char* const labels[4] = {"RANGE", "MODE", "SENSORS", "ECM"};
    const int boxes[4][5] = {{12, 166, 30, 11, 111}, {279, 166, 30, 11, 111}, {430, 372, 102, 15, 112},
                             {430, 420, 102, 15, 112}};
    for (int i = 0; i < 4; ++i) {
        print(labels[i], boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3], kTextAlignCentre, kLabel, boxes[i][4]);
    }
    windowResetTextColor();
    // Must come before the two display pictures are loaded, since it resets g_sci and would lose
    // them.
    scienceOpenControls(ship);
    char file[32];
    std::snprintf(file, sizeof file, "%cscir1.gfx", shipGetRaceLetter(ship));
    pictureLoad(file, &g_sci.fore);
    std::snprintf(file, sizeof file, "%cscir2.gfx", shipGetRaceLetter(ship));
    pictureLoad(file, &g_sci.aft);
    withViewer = true;
    openViewer(ship);
    stationScreenReady();
    scienceDrawProbeCount(ship);
    stationAmbientStart(sfxIdFromName("SCISTATION_AMBIENT"), 6);
    while (stationLeaveScreen == 0) {
        stationGetKey();
        // Checked straight after the key is read, so nothing more is drawn once the station has
        // been left for good.
        if (stationLeftForGood != 0) {
            break;
        }
        bool dragging = false;
        for (ScrollDevice* d : g_sci.sliders) {
            if (d != nullptr) {
                scrollUpdate(d);
                // Either slider being dragged keeps the sound going; the list bar does not count.
                dragging = dragging || scrollIsDragging(d);
            }
        }
        if (g_sci.listBar != nullptr) {
            scrollUpdate(g_sci.listBar);
        }
        scienceFollowTarget(ship);
        if (dragging) {
            stationSliderSoundStart();
        } else {
            stationSliderSoundStop();
        }
        if (g_sci.viewed != nullptr && g_sci.viewed != ship) {
            viewerAimFrom(ship, g_sci.viewed);
        }
        if (g_sci.viewerOpen) {
            viewerDraw(nullptr, 0, nullptr);
        }
        const double now = timeGetSystemSeconds();
        // The sliders are redrawn at most every 0.03 seconds. The last test catches a clock that
        // has gone backwards, which would otherwise hold up drawing until it caught up.
        if (g_sci.sliderTime < 0.0 || now - g_sci.sliderTime >= 0.03 || now < g_sci.sliderTime) {
            g_sci.sliderTime = now;
            for (ScrollDevice* d : g_sci.sliders) {
                if (d != nullptr) {
                    scrollRedraw(d);
                }
            }
            // Sits inside the slider interval, so the details and the probe count refresh on the
            // first slider redraw at least 0.1 seconds after the last one.
            if (g_sci.detailTime < 0.0 || now - g_sci.detailTime >= 0.1 || now < g_sci.detailTime) {
                g_sci.detailTime = now;
                scienceDrawDetails(ship, g_sci.viewed);
                scienceDrawProbeCount(ship);
            }
        }
        scienceDrawSensorDisplays(ship);
    }
    // The loop can end in the middle of a drag, so the sound is stopped here as well.
    stationSliderSoundStop();
    // The viewer goes first, while the ship and the controls are still in place; the hooks are
    // cleared before the station screen ends, so that a later screen does not call into this one.
    closeViewer();
    withViewer = false;
    scienceCloseControls();
    stationSetSelectOpenHook(nullptr);
    stationSetSelectCloseHook(nullptr);
    stationScreenEnd();
}
