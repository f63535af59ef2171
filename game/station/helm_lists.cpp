// The helm's two lists (the mission's nav objectives, the sector's systems or the system's bodies)
// with the place list's scroll bar, the title line under the map, the Current Location and
// Destination panels and the mission clock.
#include "game/station/helm.h"

#include "engine/object.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/bodies.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/starmap.h"
#include "game/space/warp.h"
#include "game/station/columns.h"
#include "game/station/damgstat.h"
#include "game/station/helm_internal.h"
#include "game/station/list.h"
#include "game/station/nav.h"
#include "game/station/scroll.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Both lists share this column and size, and each caption sits 22 rows above its list.
constexpr int kListX = 362;
constexpr int kObjectiveY = 41;
constexpr int kPlaceY = 221;
constexpr int kListW = 98;
constexpr int kListH = 145;
constexpr int kCaptionH = 15;
constexpr int kPanelFont = 110;
constexpr int kLineH = 11;
constexpr float kEtaPerUnit = 3.3333333e-06f;  // seconds at warp 1 per unit of distance

// Colour components from 0 to 1 as the window text calls take them; the list colours instead go
// through helmColour with 5-bit components.
struct Shade {
    float r, g, b;
};
constexpr Shade kBright{1.0f, 0.0f, 0.0f};
constexpr Shade kMedium{0.75f, 0.0f, 0.0f};
constexpr Shade kDim{0.5f, 0.0f, 0.0f};
constexpr Shade kTyped{0.8f, 0.8f, 0.0f};

int caption_font()
{
    return stationFontId(stationUseAltFonts(), 14);
}

// Prints centred in a box in a shade, keeping the caller's font.
void print(const char* text, int x, int y, int w, int h, Shade shade, int font)
{
    const int previous = windowGetFont();
    windowSetFont(font);
    windowSetTextColor(shade.r, shade.g, shade.b);
    windowPrintRect(text, x, y, w, h, kTextAlignCentre);
    windowSetFont(previous);
}

void flush(int x, int y, int w, int h)
{
    // This call takes two opposite corners, while the boxes elsewhere in these panels are given as
    // a width and height.
    windowDrawRect(x, y, x + w, y + h);
}

const char* race_name(int letter)
{
    // Matches lower-case letters; any other value, including 0, reads as "Unknown".
    switch (letter) {
    case 'o':
        return "Orisant";
    case 'v':
        return "Vask";
    case 't':
        return "Tarvesh";
    case 's':
        return "Sevrani";
    case 'p':
        return "Pelloran";
    case 'q':
        return "Quessan";
    default:
        return "Unknown";
    }
}

Vec3 ship_position(const Ship* ship)
{
    // Without a ship or model the origin stands in, so the panels and travel times can still be
    // worked out.
    return ship != nullptr && ship->model != nullptr ? ship->model->position : Vec3{0.0f, 0.0f, 0.0f};
}

int eta_seconds(const Vec3& target)
{
    const Vec3 p = ship_position(helmState().ship);
    const float dx = target.x - p.x;
    const float dy = target.y - p.y;
    const float dz = target.z - p.z;
    // The fraction is dropped before 3 seconds are added: a distance of 1000000 units gives 3 + 3
    // = 6, and a target at the ship itself gives 3.
    return static_cast<int>(std::sqrt(dx * dx + dy * dy + dz * dz) * kEtaPerUnit) + 3;
}

// Index of the own system's body named like the text, -1 for none.
int find_body(const char* name)
{
    const QVSystem* system = helmState().ownRecord;
    if (system == nullptr || name == nullptr) {
        return -1;
    }
    // Case is ignored, empty slots are skipped and the first match wins. The result indexes the
    // system's bodies array, which is what the star map and the warp destination take; it is not a
    // row of the place list.
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        if (system->bodies[i] != nullptr && strcasecmp(system->bodies[i]->name, name) == 0) {
            return i;
        }
    }
    return -1;
}

void reset_place_bar()
{
    HelmState& h = helmState();
    const int fit = listFitItems(h.places);
    // The bar's value is the top row, so its range is the number of rows that do not fit: 20
    // entries with room for 12 give 0 to 8. A list that fits entirely gives 0, never a negative
    // range.
    scrollSetRange(h.placeBar, std::max(h.places != nullptr ? h.places->count - fit : 0, 0), fit);
    if (h.placeBar != nullptr) {
        // Forgets the position left by the previous list, so that setting 0 below differs from the
        // stored value.
        h.placeBar->position = -1;
    }
    scrollSetValue(h.placeBar, 0);
}

// Puts one view's contents in both lists: the caption, the places with their pick function, and
// the objectives that belong to the view. Both lists start again from the top.
void show_places(const char* caption, char** items, int count, ListIndexFn onPick, char** objectives,
                 int objectiveCount)
{
    HelmState& h = helmState();
    windowFillRect(kListX, kPlaceY - 22, kListW, kCaptionH, 0.0f, 0.0f, 0.0f);
    print(caption, kListX, kPlaceY - 22, kListW, kCaptionH, kBright, caption_font());
    flush(kListX, kPlaceY - 22, kListW, kCaptionH);
    const int font = stationFontId(stationUseAltFonts(), 12);
    const int colour = helmColour(24, 0, 0);
    const int selected = helmColour(31, 31, 0);
    listSetItems(h.places, items, count, font, 0, colour, selected);
    // Selecting and activating a row run the same function, so a single selection already sets the
    // destination.
    listSetSelectCallback(h.places, onPick);
    listSetActivateCallback(h.places, onPick);
    // The list reports its top row to the bar, and the bar's change function sets the list's top
    // row, so the two agree whichever of them was moved.
    listSetScrollCallback(h.places, helmOnPlaceListScrolled);
    listSetTop(h.places, 0);
    reset_place_bar();
    listSetItems(h.objectives, objectives, objectiveCount, font, 0, colour, selected);
    listSetTop(h.objectives, 0);
}

// Cursor to the own system with its record, told to the star map.
void cursor_home()
{
    HelmState& h = helmState();
    // With the cursor equal to the own system, helmDrawDestinationPanel describes a target inside
    // this system instead of an interstellar one.
    std::copy(h.system, h.system + 3, h.cursor);
    h.cursorRecord = h.ownRecord;
    starmapSetCursor(h.sector, h.cursor);
}

// Makes another system the target: cursor and record first, then any body, grid cell or free point
// chosen earlier is dropped, so that just one kind of target remains, and last the warp
// destination is set.
void pick_system_at(const int quadrant[3], const int sector[3], const int system[3])
{
    HelmState& h = helmState();
    std::copy(system, system + 3, h.cursor);
    // Nothing here requires a record; the destination panel shows "Deep Space" for a null one.
    h.cursorRecord = spaceFindSystem(sector, system);
    starmapSetCursor(sector, system);
    helmDrawGridCursor(h.cursor[0], h.cursor[1], helmHighlightColour());
    starmapSelectBody(-1);
    starmapSetPointCursor(-1, -1, -1);
    starmapClearPoint();
    // Picking the system the ship is already in cancels the destination instead of ordering a warp
    // to it.
    if (helmSameTriple(system, h.system)) {
        warpClearDestination(h.ship);
    } else {
        warpSetDestination(h.ship, quadrant, sector, system, -1);
    }
}

// Makes a body of the own system the target. The index must come from find_body; a row number of
// the list would name the wrong body when the two orders differ.
void pick_body(int index)
{
    HelmState& h = helmState();
    starmapSelectBody(index);
    starmapSetPointCursor(-1, -1, -1);
    starmapClearPoint();
    warpSetDestination(h.ship, h.quadrant, h.sector, h.system, index);
    cursor_home();
}

void line(const char* text, int offset, Shade shade)
{
    print(text, 174, 375 + offset, 155, kLineH, shade, kPanelFont);
}

void location_line(const char* text, int offset, Shade shade)
{
    print(text, 16, 375 + offset, 155, kLineH, shade, kPanelFont);
}

void title_unless_typing(const char* text, Shade shade)
{
    if (!helmTypeAhead()) {
        // helmDrawTitle prints in the current text colour, so it must be set first. During
        // type-ahead the title line belongs to the typed prefix that helmOnSystemPicked shows
        // there.
        windowSetTextColor(shade.r, shade.g, shade.b);
        helmDrawTitle(text);
    }
}

void eta_line(const Vec3& target, int offset, Shade shade)
{
    char text[64];
    std::snprintf(text, sizeof text, "ETA: %d seconds at Warp 1", eta_seconds(target));
    line(text, offset, shade);
}

// Describes a target in the ship's own system. A selected body comes first, then a free point when
// no grid cell is set, then the cell; in the sector view the details shrink to "In-System Warp"
// with the travel time.
void destination_in_system()
{
    HelmState& h = helmState();
    const int body = starmapGetSelectedBody();
    int cell[3];
    const bool hasCell = starmapGetPointCursor(cell) != 0;
    char text[80];
    if (body < 0) {
        int own[3];
        const Vec3 p = ship_position(h.ship);
        const float at[3] = {p.x, p.y, p.z};
        // The ship's own cell is needed because a cursor resting on it is no journey, and the
        // panel then says "None".
        starmapPointToCell(at, own);
        if (!hasCell && starmapIsPointMode() != 0) {
            float point[3];
            starmapGetPoint(point);
            if (h.view == kHelmSectorView) {
                line("In-System Warp", 12, kDim);
            } else {
                std::snprintf(text, sizeof text, "<%.0f, %.0f, %.0f>", point[0], point[1], point[2]);
                line(text, 12, kDim);
            }
            eta_line(Vec3{point[0], point[1], point[2]}, 22, kDim);
        } else if (!hasCell || helmSameTriple(cell, own)) {
            line("None", 12, kDim);
        } else {
            if (h.view == kHelmSectorView) {
                line("In-System Warp", 12, kDim);
            } else {
                std::snprintf(text, sizeof text, "Grid: %d, %d, %d", cell[0], cell[1], cell[2]);
                line(text, 12, kDim);
            }
            float centre[3];
            // Travel time to a grid cell is measured to the point the star map gives for that
            // cell.
            starmapCellToPoint(cell, centre);
            eta_line(Vec3{centre[0], centre[1], centre[2]}, 22, kDim);
        }
    } else if (h.ownRecord != nullptr && body < h.ownRecord->bodyCount && h.ownRecord->bodies[body] != nullptr) {
        const QVBody* b = h.ownRecord->bodies[body];
        if (h.view == kHelmSectorView) {
            line("In-System Warp", 12, kMedium);
            eta_line(starmapBodyPosition(b), 22, kMedium);
        } else {
            line(b->name, 12, kMedium);
            // Suns, moons and planets carry the orbit data printed here; a body of another type
            // shows just its name in this view.
            if (b->type == kQVBodySun || b->type == kQVBodyMoon || b->type == kQVBodyPlanet) {
                eta_line(starmapBodyPosition(b), 22, kMedium);
                // A zero class letter would end the string at that place, so a question mark is
                // printed for it.
                std::snprintf(text, sizeof text, "Class: %c", b->orbit.classLetter != 0 ? b->orbit.classLetter : '?');
                line(text, 32, kMedium);
                std::snprintf(text, sizeof text, "Population: %d", b->orbit.population);
                line(text, 42, kMedium);
                std::snprintf(text, sizeof text, "Temperature: %dK", b->orbit.temperature);
                line(text, 52, kMedium);
                std::snprintf(text, sizeof text, "Surface Water: %d%%", b->orbit.water);
                line(text, 62, kMedium);
            }
        }
    }
    // The cursor is at home in this branch, so the title names the ship's own system whatever the
    // target inside it.
    if (h.ownRecord != nullptr) {
        title_unless_typing(h.ownRecord->name, kBright);
    } else {
        title_unless_typing("Deep Space", kDim);
    }
}

void destination_elsewhere()
{
    HelmState& h = helmState();
    char text[80];
    // The travel time is in seconds, so 216000 reads as 2.50 days. It appears beside the current
    // warp factor and is worked out anew with each drawing of the panel.
    const double days = GetWarpTravelTime(h.ship, h.quadrant, h.sector, h.cursor) / 86400.0;
    char eta[64];
    std::snprintf(eta, sizeof eta, "ETA: %.2f days at warp %.1f", days, shipGetWarpFactor(h.ship));
    std::snprintf(text, sizeof text, "<%d, %d, %d>", h.cursor[0], h.cursor[1], h.cursor[2]);
    if (h.cursorRecord == nullptr) {
        line("Deep Space", 12, kDim);
        line(text, 22, kDim);
        line(eta, 32, kDim);
        title_unless_typing("Deep Space", kDim);
        return;
    }
    // The place list holds systems in the sector view alone, and during type-ahead its selection
    // belongs to the typing, so it is left untouched in both other cases.
    if (h.view == kHelmSectorView && !helmTypeAhead()) {
        for (int row = 0; row < h.sectorNameCount; ++row) {
            if (strcasecmp(h.sectorNames[row], h.cursorRecord->name) == 0) {
                // A row that is already selected is not set again, which matters because a pick in
                // the list ends by drawing this panel.
                if (listGetSelected(h.places) != row) {
                    listSetSelection(h.places, row);
                }
                break;
            }
        }
    }
    line(h.cursorRecord->name, 12, kMedium);
    line(text, 22, kMedium);
    line(eta, 32, kMedium);
    std::snprintf(text, sizeof text, "%s: %s", "Allegiance", race_name(h.cursorRecord->allegiance));
    line(text, 42, kMedium);
    title_unless_typing(h.cursorRecord->name, kBright);
}

}  // namespace

// Prints the captions of the opening view without blanking the boxes or calling flush; show_places
// later replaces the lower one when the view changes.
void helmDrawListCaptions()
{
    print("Mission List", kListX, kObjectiveY - 22, kListW, kCaptionH, kBright, caption_font());
    print("Sector List", kListX, kPlaceY - 22, kListW, kCaptionH, kBright, caption_font());
}

// Gathers the texts for both views once, creates the lists and the bar, and opens with the
// sector's contents. The sector, system and sheet in HelmState must be set before the call;
// switching views later just swaps which arrays are shown.
void helmBuildLists(Ship* ship)
{
    HelmState& h = helmState();
    const NavObjective* first = navObjectives(ship);
    navSystemObjectiveTexts(first, &h.systemTexts, &h.systemTextCount);
    navLocalObjectiveTexts(first, &h.localTexts, &h.localTextCount);
    h.objectives = listNew();
    listSetBox(h.objectives, kListX, kObjectiveY, kListW, kListH);
    listSetSelectCallback(h.objectives, helmOnObjectivePicked);
    // The body names are those of the system the ship is in, not of the one under the cursor.
    spaceListBodyNames(h.sector, h.system, &h.bodyNames, &h.bodyNameCount);
    spaceListSectorSystems(&h.sectorNames, &h.sectorNameCount);
    h.places = listNew();
    listSetBox(h.places, kListX, kPlaceY, kListW, kListH);
    h.placeBar = scrollNew();
    scrollSetBox(h.placeBar, 464, 232, 13, 122);
    scrollSetFlags(h.placeBar, kScrollVertical);
    const Picture& sheet = h.sheet;
    // The size test covers the furthest pieces used: the thumb ends at column 30 + 13 = 43 and the
    // lower arrow faces at row 348 + 13 = 361. With a smaller sheet the bar goes without these
    // pictures.
    if (sheet.pixels != nullptr && sheet.width >= 43 && sheet.height >= 361) {
        scrollSetUpArrow(h.placeBar, picturePixelAddress(&sheet, 14, 166), picturePixelAddress(&sheet, 14, 348), 464,
                         218, 13, 13, sheet.pitch);
        scrollSetDownArrow(h.placeBar, picturePixelAddress(&sheet, 0, 166), picturePixelAddress(&sheet, 0, 348), 464,
                           355, 13, 13, sheet.pitch);
        scrollSetThumb(h.placeBar, picturePixelAddress(&sheet, 30, 166), 13, 9, sheet.pitch);
    }
    scrollSetCallbacks(h.placeBar, helmOnPlaceScroll, nullptr, nullptr);
    scrollDrawArrow(h.placeBar, 0, 0);
    show_places("Sector List", h.sectorNames, h.sectorNameCount, helmOnSystemPicked, h.systemTexts,
                h.systemTextCount);
}

void helmFreeLists()
{
    HelmState& h = helmState();
    // This call takes the count first and the others take it second. All the counts are needed
    // here, so they are reset only after the arrays are freed.
    spaceFreeNameList(h.sectorNameCount, h.sectorNames);
    spaceFreeBodyNames(h.bodyNames, h.bodyNameCount);
    navTextsFree(h.systemTexts, h.systemTextCount);
    navTextsFree(h.localTexts, h.localTextCount);
    h.sectorNames = h.bodyNames = h.systemTexts = h.localTexts = nullptr;
    // Zero counts keep the loops over the names from touching the cleared arrays.
    h.sectorNameCount = h.bodyNameCount = h.systemTextCount = h.localTextCount = 0;
    listFree(h.objectives);
    listFree(h.places);
    scrollFree(h.placeBar);
    h.objectives = h.places = nullptr;
    h.placeBar = nullptr;
}

void helmShowSystemPlaces()
{
    HelmState& h = helmState();
    // The objective texts change with the places, while helmOnObjectivePicked looks rows up by
    // HelmState::view. The view and the displayed lists must therefore be switched together, or a
    // row would resolve to another objective.
    show_places("System List", h.bodyNames, h.bodyNameCount, helmOnBodyPicked, h.localTexts, h.localTextCount);
    const int body = starmapGetSelectedBody();
    if (body >= 0 && h.ownRecord != nullptr && body < h.ownRecord->bodyCount && h.ownRecord->bodies[body] != nullptr) {
        for (int row = 0; row < h.bodyNameCount; ++row) {
            // The selected body is found again by name, as its index need not equal its row in the
            // list.
            if (strcasecmp(h.bodyNames[row], h.ownRecord->bodies[body]->name) == 0) {
                listSetSelection(h.places, row);
                break;
            }
        }
    }
}

void helmShowSectorPlaces()
{
    HelmState& h = helmState();
    show_places("Sector List", h.sectorNames, h.sectorNameCount, helmOnSystemPicked, h.systemTexts,
                h.systemTextCount);
}

// Turns a row of the mission list into a destination by the objective's kind: a system by name, a
// body of the own system, or otherwise a point in the own system. A name that cannot be resolved
// returns early and leaves the old destination and selections alone.
void helmOnObjectivePicked(int row)
{
    HelmState& h = helmState();
    const NavObjective* first = navObjectives(h.ship);
    const NavObjective* o =
        h.view == kHelmSectorView ? navSystemObjectiveAt(first, row) : navLocalObjectiveAt(first, row);
    if (o == nullptr) {
        return;
    }
    if (o->kind == kNavSystem) {
        int quadrant[3];
        int sector[3];
        int system[3];
        if (o->text == nullptr || spaceGetPositionByName(o->text, quadrant, sector, system) == 0) {
            return;
        }
        // The other list is cleared once the target is known to exist, so the two lists do not
        // both show a choice.
        listClearSelection(h.places);
        pick_system_at(quadrant, sector, system);
    } else if (o->kind == kNavBody) {
        const int index = find_body(o->text);
        if (index < 0) {
            return;
        }
        listClearSelection(h.places);
        pick_body(index);
    } else {
        listClearSelection(h.places);
        starmapSelectBody(-1);
        starmapSetPointCursor(-1, -1, -1);
        cursor_home();
        // The point is set after the body and the cell cursor are dropped, since the panel prefers
        // either of those to a free point. The warp destination itself names the own system
        // without a body.
        starmapSetPoint(o->point);
        warpSetDestination(h.ship, h.quadrant, h.sector, h.system, -1);
    }
    helmDrawDestinationPanel();
}

void helmOnSystemPicked(int row)
{
    HelmState& h = helmState();
    if (h.places == nullptr || row < 0 || row >= h.places->count) {
        return;
    }
    const char* name = h.places->items[row];
    if (helmTypeAhead()) {
        // While a name is being typed, a match just shows its letters so far: typePos 2 prints the
        // first 3. The limit of 63 leaves room for the terminator. The return keeps half-typed
        // names from changing the destination.
        if (h.places->typeMatch) {
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "%.*s", std::min(h.places->typePos + 1, 63), name);
            windowSetTextColor(kTyped.r, kTyped.g, kTyped.b);
            helmDrawTitle(prefix);
        }
        return;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    // An unknown name leaves the destination and both selections as they were.
    if (spaceGetPositionByName(name, quadrant, sector, system) == 0) {
        return;
    }
    listClearSelection(h.objectives);
    pick_system_at(quadrant, sector, system);
    helmDrawDestinationPanel();
}

void helmOnBodyPicked(int row)
{
    HelmState& h = helmState();
    if (h.places == nullptr || row < 0 || row >= h.places->count) {
        return;
    }
    // The row is turned into a body index through its name, and a row that matches no body changes
    // nothing.
    const int index = find_body(h.places->items[row]);
    if (index < 0) {
        return;
    }
    pick_body(index);
    listClearSelection(h.objectives);
    helmDrawDestinationPanel();
}

void helmOnPlaceScroll(int value)
{
    // The bar's half of the link with the place list; helmOnPlaceListScrolled is the other.
    listSetTop(helmState().places, value);
}

void helmOnPlaceListScrolled(int top)
{
    scrollSetValue(helmState().placeBar, top);
}

// Draws the line under the map in whatever text colour the caller has set, and restores the font
// but not the colour.
void helmDrawTitle(const char* text)
{
    const int previous = windowGetFont();
    windowSetFont(caption_font());
    windowFillRect(97, 317, 161, 15, 0.0f, 0.0f, 0.0f);
    windowPrintRect(text, 97, 317, 161, 15, kTextAlignCentre);
    windowSetFont(previous);
    flush(97, 317, 161, 15);
}

void helmDrawLocationPanel()
{
    const HelmState& h = helmState();
    windowFillRect(16, 375, 155, 92, 0.0f, 0.0f, 0.0f);
    location_line("Current Location", 0, kBright);
    char text[96];
    const Vec3 p = ship_position(h.ship);
    // One shade for the whole panel tells a charted system from deep space, where the coordinates
    // are still shown but the allegiance has no record to come from.
    const Shade shade = h.ownRecord != nullptr ? kMedium : kDim;
    location_line(h.ownRecord != nullptr ? h.ownRecord->name : "Deep Space", 12, shade);
    std::snprintf(text, sizeof text, "<%d, %d, %d>", h.system[0], h.system[1], h.system[2]);
    location_line(text, 22, shade);
    std::snprintf(text, sizeof text, "<%.0f, %.0f, %.0f>", p.x, p.y, p.z);
    location_line(text, 32, shade);
    if (h.ownRecord != nullptr) {
        std::snprintf(text, sizeof text, "%s: %s", "Allegiance", race_name(h.ownRecord->allegiance));
        location_line(text, 42, shade);
    }
    flush(16, 375, 155, 92);
}

void helmDrawDestinationPanel()
{
    const HelmState& h = helmState();
    // The travel time and warp factor are asked of the ship, so nothing is drawn without one.
    if (h.ship == nullptr) {
        return;
    }
    windowFillRect(174, 375, 155, 92, 0.0f, 0.0f, 0.0f);
    line("Destination", 0, kBright);
    // The cursor alone decides which description is drawn, so the pick functions must move it
    // before they call this.
    if (helmSameTriple(h.cursor, h.system)) {
        destination_in_system();
    } else {
        destination_elsewhere();
    }
    flush(174, 375, 155, 92);
}

void helmDrawMissionClock(int x, int y, double seconds, int width, int height, int font)
{
    char text[32];
    damgstatClockText(seconds, text, sizeof text);
    const int previous = windowGetFont();
    windowSetFont(font);
    windowFillRect(x, y, width, height, 0.0f, 0.0f, 0.0f);
    windowSetTextColor(kBright.r, kBright.g, kBright.b);
    // The text box is one row shorter than the cleared one, which keeps the bottom row out of the
    // centring.
    windowPrintRect(text, x, y, width, height - 1, kTextAlignCentre);
    windowSetFont(previous);
    flush(x, y, width, height);
}
