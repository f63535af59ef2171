// The science system screen: the star map of the current system beside the object viewer, the
// scan panels, a column of the scanned ship's systems, target and probe stepping, the star map's
// range and the way to the encyclopedia.
#include "game/station/science.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/ai/plans/perception.h"
#include "game/base/bmp.h"
#include "game/base/clock.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/scene/objmgr.h"
#include "game/scene/viewer.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/space/starmap.h"
#include "game/space/sysedit.h"
#include "game/station/columns.h"
#include "game/station/gauge.h"
#include "game/station/picture.h"
#include "game/station/scan.h"
#include "game/station/station.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/win.h"

namespace {

// The screen's own codes start at 101, which leaves the low numbers to the rows of the systems
// column: columnButton passes a row's index into the same scienceSystemButton.
enum : int {
    kNextTarget = 101,
    kPrevTarget = 102,
    kScanTarget = 103,
    kNextProbe = 104,
    kPrevProbe = 105,
    kLaunchProbe = 106,
    kGotoLibrary = 107,
    kShortRange = 108,
    kLongRange = 109,
    kSystemRange = 110,
};

// Star-map flag bits.
constexpr uint32_t kMapSystem = 4;
// Short, long and system range exclude one another: scienceSystemButton clears all three bits
// before it sets one.
constexpr uint32_t kMapLong = 8;
constexpr uint32_t kMapShort = 0x10;
// Set when the range changes from system to short or long, and cleared when system range is
// chosen.
constexpr uint32_t kMapLeftSystem = 0x800;

// The box shared by the ship viewer, the body pictures and the logo, so whichever comes next has
// to cover or close what was there.
constexpr int kViewerX = 252, kViewerY = 151, kViewerW = 216, kViewerH = 142;
constexpr int kColumnX = 116, kColumnY = 300, kColumnW = 260, kColumnH = 90;

// One row of the button table: the place on the screen, then the top left corners of the pressed
// and released pictures within the sheet. Both pictures have the button's own w and h.
struct Button {
    const char* name;
    int x, y, w, h, flags;
    const char* sheet;  // "guide" or "scibtns"
    int downX, downY, upX, upY;
    int code;
    // Picks the callback. The two pads use the same codes 0 to 5, so the code alone does not tell
    // which pad was pressed.
    int kind;  // 0 this screen, 1 star-map pad, 2 viewer pad
};
// The names are also keys: the labels, the initial ShortRange state and the deletion at the end
// find the buttons by them, so a renamed row needs the same change there.
constexpr Button kButtons[] = {
    {"SystemPanUp", 63, 307, 41, 20, 0, "guide", 8, 32, 8, 5, 0, 1},
    {"SystemPanDown", 62, 346, 41, 20, 0, "guide", 8, 83, 8, 59, 1, 1},
    {"SystemPanLeft", 54, 316, 20, 41, 0, "guide", 80, 5, 56, 5, 2, 1},
    {"SystemPanRight", 93, 316, 20, 41, 0, "guide", 80, 48, 56, 48, 3, 1},
    {"SystemZoomIn", 70, 323, 27, 14, 0, "guide", 104, 21, 104, 5, 4, 1},
    {"SystemZoomOut", 70, 336, 27, 13, 0, "guide", 104, 64, 104, 48, 5, 1},
    {"ShipPanUp", 388, 307, 41, 20, 0, "guide", 8, 32, 8, 5, 0, 2},
    {"ShipPanDown", 387, 346, 41, 20, 0, "guide", 8, 83, 8, 59, 1, 2},
    {"ShipPanLeft", 379, 316, 20, 41, 0, "guide", 80, 5, 56, 5, 2, 2},
    {"ShipPanRight", 418, 316, 20, 41, 0, "guide", 80, 48, 56, 48, 3, 2},
    {"ShipZoomIn", 395, 323, 27, 14, 0, "guide", 104, 21, 104, 5, 4, 2},
    {"ShipZoomOut", 395, 336, 27, 13, 0, "guide", 104, 64, 104, 48, 5, 2},
    {"ScanTarget", 509, 124, 118, 17, 0, "scibtns", 0, 30, 0, 48, kScanTarget, 0},
    {"NextTarget", 568, 141, 59, 17, 0, "scibtns", 0, 66, 0, 84, kNextTarget, 0},
    {"PrevTarget", 509, 141, 59, 17, 0, "scibtns", 0, 66, 0, 84, kPrevTarget, 0},
    {"LaunchProbe", 509, 176, 118, 17, 0, "scibtns", 0, 30, 0, 48, kLaunchProbe, 0},
    {"NextProbe", 568, 193, 59, 17, 0, "scibtns", 0, 66, 0, 84, kNextProbe, 0},
    {"PrevProbe", 509, 193, 59, 17, 0, "scibtns", 0, 66, 0, 84, kPrevProbe, 0},
    {"SystemRange", 72, 278, 56, 15, 5, "scibtns", 0, 122, 0, 106, kSystemRange, 0},
    {"ShortRange", 128, 278, 56, 15, 5, "scibtns", 0, 122, 0, 106, kShortRange, 0},
    {"LongRange", 184, 278, 56, 15, 5, "scibtns", 0, 122, 0, 106, kLongRange, 0},
    {"GotoLibrary", 506, 358, 124, 41, 32, "scibtns", 0, 180, 0, 139, kGotoLibrary, 0},
};

// All state of the screen, in one instance. scienceSystemOpen replaces it whole, so these initial
// values are what each visit starts from.
struct SystemState {
    Ship* ship = nullptr;
    // Not owned. It points to a Ship or a WorldObject according to kind, so the two must change
    // together; the delete callbacks replace it when the object goes away.
    void* scanned = nullptr;
    int kind = 0;
    // The scanned ship's systems, count entries long. The array belongs to this screen and is
    // released with std::free in freeSystems; the systems in it are not.
    Resource** systems = nullptr;
    int count = 0;
    int* columnIds = nullptr;
    int columnCount = 0;
    // True while the column's buttons exist. It stays false when the screen is not live, even if
    // systems has entries.
    bool columnShown = false;
    // Index into systems of the chosen row, or -1 for none.
    int selected = -1;
    Ship* probe = nullptr;
    // The probe at which the present round of stepping began; meeting it again ends the round.
    Ship* firstProbe = nullptr;
    // Bits 4 to 14, which include the short range and left-system bits. Choosing system range
    // gives 0x77e4, and long range after that 0x7fe8.
    uint32_t mapFlags = 0x7ff0;
    // 0 means the texts have yet to be fetched, 1 to 5 is the line being typed, 6 is finished, and
    // the initial 7 means nothing was started.
    int typingStep = 7;
    int typingChars = 0;
    // Milliseconds of the last typing step; a negative value lets the next step run at once.
    double typingTime = -1.0;
    char typing[5][40] = {};
    // The time in milliseconds at which the main loop next redraws the scan panel. message()
    // pushes it back to keep its text on view.
    double refreshTime = 0.0;
    int message = 0;
    Picture guide{};
    Picture buttons{};
    bool live = false;  // the viewer and star map are drawn (the screen is up)
    bool viewerOpen = false;
    std::vector<AnimButton*> animations;
};

// The screen's animations; the four larger ones are read into memory whole.
struct Animation {
    const char* file;
    int x, y, w, h;
    bool loadAll;
};
constexpr Animation kAnimations[] = {
    {"sciicon1.flc", 252, 120, 23, 22, false}, {"sciicon2.flc", 445, 120, 23, 22, false},
    {"scianim1.flc", 16, 306, 31, 53, true},   {"scianim2.flc", 444, 306, 31, 53, true},
    {"scianim3.flc", 508, 341, 122, 16, true}, {"scianim4.flc", 446, 463, 135, 17, true},
};
SystemState g_sys;

// Gives an empty string for a missing entry, so callers can pass the result straight to the text
// functions.
const char* text(int number)
{
    const char* s = stringsGet("oxb_", number);
    return s != nullptr ? s : "";
}

// Packs the three parts as 5 bits each, so r, g and b must lie within 0 to 31.
int nearest(int r, int g, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

bool isBodyKind(int kind)
{
    return kind == kScanKindPlanet || kind == kScanKindMoon || kind == kScanKindSun || kind == kScanKindAsteroid;
}

// Needs systems and count as they were when the column was built, because the column's tear-down
// is given both. Calling it with no column is harmless: std::free accepts null and the fields are
// just reset.
void freeColumn()
{
    if (g_sys.columnShown) {
        stationButtonColumnDeleteBack(g_sys.systems, g_sys.count);
    }
    std::free(g_sys.columnIds);
    g_sys.columnIds = nullptr;
    g_sys.columnCount = 0;
    g_sys.columnShown = false;
    g_sys.selected = -1;
}

// The column goes first, since its removal still reads the list that is freed next.
void freeSystems()
{
    freeColumn();
    std::free(g_sys.systems);
    g_sys.systems = nullptr;
    g_sys.count = 0;
}

// windowFillRect takes a width and height, while windowDrawRect elsewhere in this code takes the
// right and bottom edges.
void clearColumnBox()
{
    if (g_sys.live) {
        windowFillRect(kColumnX, kColumnY, kColumnW, kColumnH, 0.0f, 0.0f, 0.0f);
    }
}

int columnButton(int value, int event);

// Replaces the list and the column together and drops the selection by way of freeColumn. The list
// is filled even when the screen is not live, so row codes can be chosen without any buttons.
void buildColumn(Ship* ship)
{
    freeSystems();
    clearColumnBox();
    stationListResources(ship, &g_sys.systems, &g_sys.count);
    if (g_sys.count > 0 && g_sys.live) {
        stationButtonColumnSmall(&g_sys.columnIds, g_sys.systems, g_sys.count, kColumnX, kColumnY, &g_sys.buttons,
                                 columnButton, 0);
        g_sys.columnCount = g_sys.count;
        g_sys.columnShown = g_sys.columnIds != nullptr;
    }
}

// Draws the panel for whatever is scanned, by kind; a kind that is neither ship nor body draws no
// panel. It covers the same box as message(), so calling it replaces a message still showing.
void drawPanel()
{
    Ship* ship = g_sys.ship;
    if (ship == nullptr) {
        return;
    }
    if (g_sys.kind == kScanKindShip) {
        scanDrawShipPanel(ship, static_cast<Ship*>(g_sys.scanned), g_sys.systems, g_sys.count, g_sys.selected);
    } else if (isBodyKind(g_sys.kind)) {
        scanDrawBodyPanel(ship, static_cast<const WorldObject*>(g_sys.scanned));
    }
    if (g_sys.live) {
        windowDrawRect(514, 219, 514 + 110, 219 + 112);
    }
}

// Shows a string in the scan panel's box, green for success and red otherwise. The number is
// recorded before the live test, so scienceSystemMessage reports it even when nothing is drawn.
void message(int number, bool green)
{
    g_sys.message = number;
    // Holds off the periodic panel redraw for two seconds, or it could wipe the text within a
    // second. A new selection still redraws the panel at once.
    g_sys.refreshTime = (timeGetSystemSeconds() * 1000.0) + 2000.0;
    if (!g_sys.live) {
        return;
    }
    const int previous = windowGetFont();
    windowSetFont(8);
    windowFillRect(514, 219, 110, 112, 0.0f, 0.0f, 0.0f);
    windowSetTextColor(green ? 0.0f : 1.0f, green ? 1.0f : 0.0f, 0.0f);
    windowPrintRect(text(number), 514, 221, 110, 100, kTextAlignCentre);
    windowResetTextColor();
    windowSetFont(previous);
    windowDrawRect(514, 219, 514 + 110, 219 + 112);
}

// Call it after the systems list has been rebuilt, as the viewer is given that list. Without
// systems the ship is shown but its systems cannot be picked.
void openViewerOn(Ship* ship, bool withSystems)
{
    if (!g_sys.live) {
        return;
    }
    if (g_sys.viewerOpen) {
        // By now g_sys.systems may already hold the new ship's list, so the old view is closed
        // without one.
        viewerClose(nullptr, 0);
        g_sys.viewerOpen = false;
    }
    viewerResetStyle();
    viewerSetStyle(-1, -1);
    viewerSetOwnFrame(1);
    // viewerOpen returns 0 on success, hence the comparison; on failure viewerOpen stays false and
    // the main loop does not draw the viewer.
    g_sys.viewerOpen = viewerOpen(ship, withSystems ? g_sys.systems : nullptr, withSystems ? g_sys.count : 0,
                                  kViewerX, kViewerY, kViewerW, kViewerH, nearest(0, 0, 0), nullptr, nullptr,
                                  nullptr) == 0;
    viewerSetPicking(withSystems ? 1 : 0);
}

void closeViewer()
{
    if (g_sys.viewerOpen) {
        viewerClose(g_sys.systems, g_sys.count);
        g_sys.viewerOpen = false;
    }
    viewerResetStyle();
}

void showLogo()
{
    if (g_sys.live) {
        closeViewer();
        windowBlitFileScaled("scilogo.gfx", kViewerX, kViewerY, kViewerW, kViewerH);
        windowDrawRect(kViewerX, kViewerY, kViewerX + kViewerW, kViewerY + kViewerH);
    }
}

// The ship always detects itself; another ship counts once its sensor level is above 0.5, so
// exactly 0.5 is not enough.
bool detected(Ship* ship, Ship* target)
{
    return target == ship || GetSensorLevel(ship, target, 0) - 0.5 > 0.0;
}

// Drops the systems list as well as the buttons, so the panel and the viewer have no systems to
// show for a target that is not detected.
void undetectedColumn()
{
    freeSystems();
    if (g_sys.live) {
        const int previous = windowGetFont();
        windowSetFont(8);
        windowPrintRect(text(43), kColumnX, kColumnY, kColumnW, kColumnH, kTextAlignCentre);
        windowSetFont(previous);
        windowDrawRect(kColumnX, kColumnY, kColumnX + kColumnW, kColumnY + kColumnH);
    }
}

// Shows a still picture chosen by the body's kind and code, with the name written over it. The
// details are added below the name later, by scienceSystemTypingStep.
void showBody(const WorldObject* body)
{
    if (!g_sys.live) {
        return;
    }
    closeViewer();
    char file[32];
    // Just the low byte of the code selects the picture.
    const int code = scanBodyCode(body) & 255;
    switch (scanKindOfType(body->type)) {
    case kScanKindPlanet:
    case kScanKindMoon:
        // Planets and moons share one numbered set that starts at code 7: code 12 gives
        // sci05plt.gfx. Suns count from one instead, so code 0 gives sci01sun.gfx.
        std::snprintf(file, sizeof file, "sci%02dplt.gfx", code - 7);
        break;
    case kScanKindAsteroid:
        std::snprintf(file, sizeof file, "sci01ast.gfx");
        break;
    case kScanKindSun:
        std::snprintf(file, sizeof file, "sci%02dsun.gfx", code + 1);
        break;
    default:
        std::snprintf(file, sizeof file, "scilogo.gfx");
        break;
    }
    windowFillRect(kViewerX, kViewerY, kViewerW, kViewerH, 0.0f, 0.0f, 0.0f);
    // A negative result means the picture could not be shown, and the logo takes its place.
    if (windowBlitFileScaled(file, kViewerX, kViewerY, kViewerW, kViewerH) < 0) {
        windowBlitFileScaled("scilogo.gfx", kViewerX, kViewerY, kViewerW, kViewerH);
    }
    const int previous = windowGetFont();
    windowSetFont(104);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(body->name, 256, 155, 208, 134, kTextAlignLeft);
    windowResetTextColor();
    windowSetFont(previous);
    windowDrawRect(kViewerX, kViewerY, kViewerX + kViewerW, kViewerY + kViewerH);
}

int columnButton(int value, int event)
{
    return scienceSystemButton(value, event);
}

// Moves the ship's target first and then scans whatever the target has become; targetKind decides
// how the untyped pointer may be cast. With no target left, the scanned object is not changed
// here.
void stepTarget()
{
    Ship* ship = g_sys.ship;
    shipTargetCycle(ship, 1);
    if (ship->target == nullptr) {
        message(44, false);
        return;
    }
    if (ship->targetKind == kTargetShip) {
        scienceSystemSelect(ship->target, kScanKindShip);
    } else {
        auto* body = static_cast<WorldObject*>(ship->target);
        scienceSystemSelect(body, scanKindOfType(body->type));
    }
}

// Steps the star map from probe to probe. With probes A and B, the presses show A, then B; when
// the next step returns A the round is over and the map goes back to the ship.
void stepProbe(bool forward)
{
    Ship* ship = g_sys.ship;
    Ship* next = forward ? shipNextProbe(ship, g_sys.probe) : shipPrevProbe(ship, g_sys.probe);
    if (next == nullptr) {
        g_sys.probe = nullptr;
        message(49, false);
        return;
    }
    if (g_sys.firstProbe == nullptr) {
        // The test of g_sys.probe matters after a step that found no probe: that clears probe but
        // keeps firstProbe, and meeting firstProbe again must then show it instead of ending the
        // round.
        g_sys.firstProbe = next;
    } else if (next == g_sys.firstProbe && g_sys.probe != nullptr) {
        g_sys.probe = nullptr;
        g_sys.firstProbe = nullptr;
        if (g_sys.live) {
            // The map is closed and opened again because its centre object is given to
            // starmapOpen.
            starmapClose();
            starmapOpen(ship, 19, 120, 221, 154, nullptr);
        }
        message(51, true);
        return;
    }
    g_sys.probe = next;
    if (g_sys.live) {
        starmapClose();
        starmapOpen(next, 19, 120, 221, 154, nullptr);
    }
    message(52, true);
}

// Keeps scanned, probe and firstProbe from pointing at a ship that is gone. The screen's own ship
// is left out of the first test, since it is what the selection falls back to.
void shipDeleted(Ship* ship)
{
    if (g_sys.ship != nullptr && ship != g_sys.ship && g_sys.kind == kScanKindShip && g_sys.scanned == ship) {
        scienceSystemSelect(g_sys.ship, kScanKindShip);
    }
    if (ship == g_sys.probe || ship == g_sys.firstProbe) {
        g_sys.probe = nullptr;
        g_sys.firstProbe = nullptr;
    }
}

// The same fallback for a scanned body; selecting the ship also clears the body held by the
// star-system editor.
void objectDeleted(WorldObject* object)
{
    if (g_sys.ship != nullptr && isBodyKind(g_sys.kind) && g_sys.scanned == object) {
        scienceSystemSelect(g_sys.ship, kScanKindShip);
    }
}

}  // namespace

void* scienceSystemScanned(int* kind)
{
    if (kind != nullptr) {
        *kind = g_sys.kind;
    }
    return g_sys.scanned;
}

int scienceSystemMessage()
{
    return g_sys.message;
}

// The common way to change the scanned object, used by stepping, map picks and deletions. It sets
// the object and kind first, then rebuilds the column and the viewer box, and draws the panel
// last, because the panel reads the new systems list and selection.
void scienceSystemSelect(void* object, int kind)
{
    Ship* ship = g_sys.ship;
    if (ship == nullptr || object == nullptr) {
        return;
    }
    g_sys.scanned = object;
    g_sys.kind = kind;
    g_sys.selected = -1;
    // The star-system editor's commands act on the body scanned here; a ship clears it.
    editSetSelectedBody(isBodyKind(kind) ? static_cast<WorldObject*>(object) : nullptr);
    if (kind == kScanKindShip) {
        auto* target = static_cast<Ship*>(object);
        if (detected(ship, target)) {
            // The column comes before the viewer, since buildColumn makes the list that
            // openViewerOn hands on.
            buildColumn(target);
            openViewerOn(target, true);
        } else {
            undetectedColumn();
            // An undetected ship still within the middle sensor band appears in the viewer without
            // its systems; farther away there is just the logo.
            if ((scanSensorBands(ship, scanSurfaceDistanceSq(ship, target, kScanKindShip)) & kRangeMid) != 0) {
                openViewerOn(target, false);
            } else {
                showLogo();
            }
        }
    } else if (isBodyKind(kind)) {
        freeSystems();
        clearColumnBox();
        showBody(static_cast<WorldObject*>(object));
        // Starts the typing afresh. The negative time lets the first step run without waiting 125
        // ms.
        g_sys.typingStep = 0;
        g_sys.typingChars = 0;
        g_sys.typingTime = -1.0;
    }
    drawPanel();
}

// Follows the ship's target: a ship target is selected in full if it is new, a body is taken over
// directly, and with no such target the ship itself is scanned. If the object has not changed,
// just the panel is redrawn.
void scienceSystemRefresh(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (g_sys.ship == nullptr) {
        g_sys.ship = ship;
    }
    if (ship->target != nullptr && ship->targetKind == kTargetShip) {
        if (g_sys.scanned != ship->target) {
            scienceSystemSelect(ship->target, kScanKindShip);
            return;
        }
    } else if (ship->target != nullptr && ship->targetKind == kTargetObject) {
        auto* body = static_cast<WorldObject*>(ship->target);
        // Set directly and not through scienceSystemSelect, so a refresh neither reloads the
        // body's picture nor starts its typing again.
        g_sys.scanned = body;
        g_sys.kind = scanKindOfType(body->type);
        if (g_sys.live) {
            starmapSetCurrentItem(body, kStarmapItemObject);
        }
        freeSystems();
        clearColumnBox();
    } else if (g_sys.scanned != ship) {
        scienceSystemSelect(ship, kScanKindShip);
        return;
    }
    drawPanel();
}

// The range buttons and the column act on the press, the commands on the release, so a caller that
// simulates a button must pass the matching event. The result is 0 in every case.
int scienceSystemButton(int code, int state)
{
    Ship* ship = g_sys.ship;
    if (ship == nullptr) {
        return 0;
    }
    if (state == kEventPress) {
        if (code == kColumnBackValue) {
            if (g_sys.kind == kScanKindShip) {
                buildColumn(static_cast<Ship*>(g_sys.scanned));
            }
        } else if (code == kShortRange || code == kLongRange || code == kSystemRange) {
            // Read before the flags are rewritten, because leaving system range has to be noticed
            // after its bit is gone.
            const bool wasSystem = (g_sys.mapFlags & kMapSystem) != 0;
            const uint32_t set = code == kShortRange ? kMapShort : code == kLongRange ? kMapLong : kMapSystem;
            g_sys.mapFlags = (g_sys.mapFlags & ~(kMapShort | kMapLong | kMapSystem)) | set;
            if (wasSystem && set != kMapSystem) {
                g_sys.mapFlags |= kMapLeftSystem;
            } else if (set == kMapSystem) {
                g_sys.mapFlags &= ~kMapLeftSystem;
            }
        } else if (code >= 0 && code < g_sys.count) {
            if (g_sys.columnShown && g_sys.selected >= 0 && g_sys.selected < g_sys.columnCount) {
                // Releases the button of the row chosen before, so that two rows do not stay down
                // together.
                win_set_button_state(g_sys.columnIds[g_sys.selected], 0, 0);
            }
            g_sys.selected = code;
            drawPanel();
        }
        return 0;
    }
    if (state != kEventRelease) {
        return 0;
    }
    switch (code) {
    case kNextTarget:
    case kPrevTarget:
        stepTarget();
        break;
    case kScanTarget:
        if (ship->target != nullptr) {
            message(46, false);
            // Using the sensors is an extra that needs both the system and its callback;
            // shipScanTarget is called either way.
            if (ship->sensors != nullptr && ship->sensors->useCallback != nullptr) {
                ship->sensors->useCallback(ship->sensors, 0);
            }
            shipScanTarget(ship);
        } else {
            message(45, false);
        }
        break;
    case kLaunchProbe:
        // Tested in this order, a ship without probes gets message 48 even if it has no target
        // either; 47 means that probes are there but a target is not.
        if (ship->probe != nullptr && ship->probeCount > 0) {
            if (ship->target != nullptr) {
                message(50, false);
                shipMarkProbeLaunch(ship);
            } else {
                message(47, false);
            }
        } else {
            message(48, false);
        }
        break;
    case kNextProbe:
    case kPrevProbe:
        stepProbe(code == kNextProbe);
        break;
    case kGotoLibrary:
        // The station loop goes on, to the library.
        stationCurrent = kStationLibrary;
        // Ends this screen's loop, while clearing stationEndLoop keeps the station loop running so
        // that it can enter the library.
        stationLeaveScreen = 1;
        stationEndLoop = 0;
        break;
    default:
        break;
    }
    return 0;
}

// Opens the screen's state on the ship without drawing (the screen and tests).
void scienceSystemOpen(Ship* ship)
{
    // Drops the old pointers without freeing them, so a previous visit must have been ended with
    // scienceSystemClose.
    g_sys = SystemState{};
    g_sys.ship = ship;
    g_sys.refreshTime = (timeGetSystemSeconds() * 1000.0);
    shipAddDeleteCallback(shipDeleted);
    objmgrAddDeleteCallback(objectDeleted);
}

void scienceSystemClose()
{
    // The callbacks go first, so a later deletion cannot reach a screen that has ended.
    shipRemoveDeleteCallback(shipDeleted);
    objmgrRemoveDeleteCallback(objectDeleted);
    freeSystems();
    g_sys.ship = nullptr;
    g_sys.scanned = nullptr;
    g_sys.kind = 0;
}

// One typing step of a body's details: at most every 125 ms one more character of the current
// line; 1 while typing goes on.
int scienceSystemTypingStep(double nowMs)
{
    if (g_sys.typingStep > 5 || !isBodyKind(g_sys.kind)) {
        return 0;
    }
    // A clock that has gone backwards does not hold up the typing: the last test lets the step run
    // when nowMs is below the stored time.
    if (g_sys.typingTime >= 0.0 && nowMs - g_sys.typingTime < 125.0 && nowMs >= g_sys.typingTime) {
        return 1;
    }
    g_sys.typingTime = nowMs;
    if (g_sys.typingStep == 0) {
        const char* t[6];
        scanBodyDetails(static_cast<const WorldObject*>(g_sys.scanned), &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
        // The first five texts are copied, cut to 39 characters, so typing does not depend on the
        // strings scanBodyDetails returned. This step types nothing.
        for (int i = 0; i < 5; ++i) {
            std::snprintf(g_sys.typing[i], sizeof g_sys.typing[i], "%s", t[i]);
        }
        g_sys.typingStep = 1;
        g_sys.typingChars = 0;
        return 1;
    }
    const char* line = g_sys.typing[g_sys.typingStep - 1];
    const int length = static_cast<int>(std::strlen(line));
    // Each step redraws the whole part typed so far. For a line "abc" three steps show "a", "ab"
    // and "abc", and the third also moves on to the next line; an empty line uses up one step.
    if (g_sys.typingChars < length) {
        ++g_sys.typingChars;
        if (g_sys.live) {
            char part[40];
            std::snprintf(part, sizeof part, "%.*s", g_sys.typingChars, line);
            const int y = 219 + 12 * g_sys.typingStep;
            const int previous = windowGetFont();
            windowSetFont(104);
            windowSetTextColor(1.0f, 1.0f, 1.0f);
            windowPrintRect(part, 256, y, 208, 16, kTextAlignLeft);
            windowResetTextColor();
            windowSetFont(previous);
            windowDrawRect(256, y, 256 + 208, y + 16);
        }
    }
    if (g_sys.typingChars >= length) {
        ++g_sys.typingStep;
        g_sys.typingChars = 0;
    }
    return g_sys.typingStep <= 5 ? 1 : 0;
}

// The characters typed so far of line n (0..4).
int scienceSystemTyped(int line)
{
    if (line < 0 || line > 4 || g_sys.typingStep <= line) {
        return 0;
    }
    return g_sys.typingStep > line + 1 ? static_cast<int>(std::strlen(g_sys.typing[line])) : g_sys.typingChars;
}

void scienceSystemKey(int key)
{
    if (key == '[' || key == ']') {
        // Sent as a release, because the target commands ignore the press.
        scienceSystemButton(kNextTarget, kEventRelease);
    } else if (key > 0) {
        // Zero and negative values, such as a pass without a key, do not reach the editor.
        syseditHandleKey(key);
    }
}

// Builds the screen, runs its loop until the station asks to leave, and takes everything down
// again. One pass reads a key, draws the viewer or types a step, draws the map, follows a map
// pick, handles the key and refreshes the panel when due.
void scienceSystemScreen(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    stationScreenBeginFile(kStationScience, "science.gfx");
    // The colour table leaves out the top four entries of the background's palette as well.
    if (const uint8_t* palette = imageGetLastPalette()) {
        uint8_t skip[256] = {};
        skip[0] = 1;
        for (int i = 252; i < 256; ++i) {
            skip[i] = 1;
        }
        color_build_table_from_palette(palette, skip);
    }
    scienceSystemOpen(ship);
    // Must follow scienceSystemOpen, which resets the whole state and would clear both this flag
    // and the loaded pictures.
    g_sys.live = true;
    pictureLoad("guide.gfx", &g_sys.guide);
    pictureLoad("scibtns.gfx", &g_sys.buttons);
    for (const Button& b : kButtons) {
        windowButtonAdd(b.name, b.x, b.y, b.w, b.h, b.flags);
        const Picture& sheet = std::strcmp(b.sheet, "guide") == 0 ? g_sys.guide : g_sys.buttons;
        // A button gets its pictures when both lie wholly inside the sheet. GotoLibrary, for one,
        // needs a sheet at least 124 wide and 221 high; otherwise, or if the sheet did not load,
        // the button works without pictures.
        if (sheet.pixels != nullptr && b.downX + b.w <= sheet.width && b.upX + b.w <= sheet.width &&
            b.downY + b.h <= sheet.height && b.upY + b.h <= sheet.height) {
            windowButtonSetPictures(b.name, picturePixelAddress(&sheet, b.downX, b.downY),
                                    picturePixelAddress(&sheet, b.upX, b.upY), nullptr, b.w, b.h, sheet.pitch);
        }
        windowButtonSetCallback(b.name,
                                b.kind == 1   ? stationStarmapButton
                                : b.kind == 2 ? stationViewerButton
                                              : scienceSystemButton,
                                b.code);
        win_set_button_sounds(windowButtonGetId(b.name), uiButtonSound(std::rand() % kUiButtonSounds),
                              uiButtonSound(std::rand() % kUiButtonSounds));
    }
    windowSetTextColor(45.0f / 255.0f, 105.0f / 255.0f, 219.0f / 255.0f);
    windowSetFont(107);
    windowPrintRect(text(31), 281, 122, 160, 24, kTextAlignCentre);
    windowSetFont(105);
    windowPrintRect(text(37), 508, 111, 118, 17, kTextAlignCentre);
    windowPrintRect(text(38), 508, 163, 118, 17, kTextAlignCentre);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    const struct {
        const char* name;
        int string;
        int dx, dy;
    } labels[] = {{"ScanTarget", 42, 0, 2},  {"NextTarget", 32, 0, 2},  {"PrevTarget", 33, 0, 2},
                  {"LaunchProbe", 34, 0, 2}, {"NextProbe", 35, 0, 2},   {"PrevProbe", 36, 0, 2},
                  {"GotoLibrary", 53, 13, -6}};
    for (const auto& l : labels) {
        windowButtonSetText(l.name, text(l.string), l.dx, l.dy, l.dx, l.dy);
    }
    windowSetFont(104);
    windowButtonSetText("SystemRange", text(39), 1, 3, 1, 3);
    windowButtonSetText("ShortRange", text(40), 1, 3, 1, 3);
    windowButtonSetText("LongRange", text(41), 1, 3, 1, 3);
    windowResetTextColor();
    for (const Animation& a : kAnimations) {
        AnimButton* button = animButtonNewRegistered(windowGetCurrentId(), a.file, a.x, a.y, a.w, a.h);
        if (button != nullptr && a.loadAll) {
            animButtonFlicLoadAll(button);
        }
        g_sys.animations.push_back(button);
    }
    starmapOpen(ship, 19, 120, 221, 154, nullptr);
    scienceSystemSelect(ship, kScanKindShip);
    stationScreenReady();
    win_set_button_state(windowButtonGetId("ShortRange"), 1, 0);
    // Runs the callback by hand so that the map flags agree with the button just shown as pressed.
    scienceSystemButton(kShortRange, kEventPress);
    syseditEnter();
    void* lastPicked = nullptr;
    while (stationLeaveScreen == 0) {
        const int key = stationGetKey();
        if (stationLeftForGood != 0) {
            // Leaves the loop before the rest of the pass uses the ship; the tear-down below still
            // runs.
            break;
        }
        // When the target is lost, the scan returns to the ship itself.
        if (g_sys.scanned != ship && ship->target == nullptr) {
            scienceSystemSelect(ship, kScanKindShip);
        }
        if (g_sys.kind == kScanKindShip && g_sys.viewerOpen) {
            int pick = -1;
            viewerDraw(g_sys.count > 0 ? g_sys.systems : nullptr, g_sys.count, &pick);
            const int picked = viewerGetPicked();
            // A system picked in the viewer acts like a press on its row. Comparing with the
            // selection keeps a lasting pick from repeating the press on every pass.
            if (picked >= 0 && picked < g_sys.count && picked != g_sys.selected) {
                scienceSystemButton(picked, kEventPress);
            }
        } else if (isBodyKind(g_sys.kind)) {
            scienceSystemTypingStep((timeGetSystemSeconds() * 1000.0));
        }
        starmapDraw(ship, static_cast<int>(g_sys.mapFlags));
        int itemKind = 0;
        void* item = starmapGetCurrentItem(&itemKind);
        // The map goes on reporting its current item, so it is acted on just when it changes;
        // selecting it on every pass would restart the viewer or the typing.
        if (item != nullptr && item != lastPicked) {
            lastPicked = item;
            if (itemKind == kStarmapItemShip) {
                scienceSystemSelect(item, kScanKindShip);
                // Picking the ship itself clears the target. For anything else the target is set
                // in the same pass, or the check at the top of the next one would return the scan
                // to the ship.
                shipSetTarget(ship, item == ship ? nullptr : item, item == ship ? 0 : kTargetShip);
            } else if (itemKind == kStarmapItemObject) {
                auto* body = static_cast<WorldObject*>(item);
                scienceSystemSelect(body, scanKindOfType(body->type));
                shipSetTarget(ship, body, kTargetObject);
            }
        }
        scienceSystemKey(key);
        const double now = (timeGetSystemSeconds() * 1000.0);
        if (now >= g_sys.refreshTime) {
            g_sys.refreshTime = now + 1000.0;
            if (g_sys.kind == kScanKindShip && g_sys.scanned != ship) {
                auto* target = static_cast<Ship*>(g_sys.scanned);
                const bool seen = detected(ship, target);
                // Detection can change while a target stays scanned. A column already up is left
                // alone as long as the target is detected, which keeps the selected row.
                if (seen && !g_sys.columnShown) {
                    buildColumn(target);
                } else if (!seen && g_sys.columnShown) {
                    undetectedColumn();
                    showLogo();
                }
            }
            drawPanel();
        }
    }
    syseditExit();
    // The viewer closes before scienceSystemClose, because it is handed the systems list which
    // that call frees.
    closeViewer();
    starmapClose();
    for (const Button& b : kButtons) {
        windowButtonDelete(b.name);
    }
    for (AnimButton*& a : g_sys.animations) {
        animButtonFree(&a);
    }
    g_sys.animations.clear();
    scienceSystemClose();
    g_sys.live = false;
    // The sheets go after the buttons, which were given addresses inside them.
    pictureFree(&g_sys.guide);
    pictureFree(&g_sys.buttons);
    stationScreenEnd();
}
