/*
 * Runs the helm screen, where the player picks a destination on a sector grid or inside the
 * current system and orders the ship there. helmScreen builds the screen, loops over keys, lists,
 * gauges, timed redraws and mouse until asked to leave, and then tears it down. Buttons, pads,
 * keys and star map callbacks all work on one shared HelmState, whose ship is set only while the
 * screen is open. Engage merely marks the order; the warp is given after the loop, while the star
 * map still holds the chosen target. The warp and terrain-warning helpers need no open screen.
 */
#include "game/station/helm.h"

#include "engine/object.h"
#include "game/ai/core/rorders_warp.h"
#include "game/script/dialog.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/space/galaxy.h"
#include "game/space/space.h"
#include "game/space/starmap.h"
#include "game/space/warp.h"
#include "game/station/columns.h"
#include "game/station/damgstat.h"
#include "game/station/helm_internal.h"
#include "game/station/list.h"
#include "game/station/nav.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "zwk/color.h"
#include "zwk/kb.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kSpeechCrewReport = 2;
constexpr int kSpeakerHelm = 16;

// Event queue callback; it needs no data, so the event carries a null pointer.
void report_terrain(void*)
{
    sfxQueueSpeech(kSpeechCrewReport, kSpeakerHelm, "helm05", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
}

}  // namespace

void helmWarpToSystem(Ship* ship, const QVSystem* record, const int quadrant[3], const int sector[3],
                      const int system[3])
{
    // A system's record may name the body to arrive at; without a record -1 is passed as the body.
    if (record == nullptr || record->warpInBody != -1) {
        WarpShipToPlanetInAnotherSystem(ship, quadrant, sector, system, record != nullptr ? record->warpInBody : -1);
        return;
    }
    // The offset counts only when the record names no body. All zeros means none is given: {0, 0,
    // 0} warps with body -1, while {0, 50, 0} warps to that point.
    const float* point = record->warpInOffset;
    if (point[0] == 0.0f && point[1] == 0.0f && point[2] == 0.0f) {
        WarpShipToPlanetInAnotherSystem(ship, quadrant, sector, system, -1);
        return;
    }
    WarpShipToLocationInAnotherSystem(ship, quadrant, sector, system, point[0], point[1], point[2]);
}

// Queues the helm officer's spoken report after the delay and returns 1. Returns 0 without a ship
// or warp, or when the terrain check gives a nonzero result. The event does not hold the ship, so
// it may fire after the ship is gone.
int helmWarnOfTerrain(Ship* ship, uint32_t delayMs)
{
    if (ship == nullptr || ship->warp == nullptr || spaceCheckTerrainEffect(ship->warp, 0) != 0) {
        return 0;
    }
    eventQueueAdd(report_terrain, nullptr, delayMs, __FILE__, __LINE__);
    return 1;
}

// ---- The helm screen ----

namespace {

// The one state of the screen. Its ship is null while the screen is closed, which the button, key
// and star map handlers use as their test to do nothing.
HelmState g_helm;

constexpr int kArrowUp = 328;
constexpr int kArrowDown = 336;
constexpr int kArrowLeft = 331;
constexpr int kArrowRight = 333;
constexpr int kKeyEnter = 13;
constexpr uint8_t kScanLeftShift = 0x2a;
constexpr uint8_t kScanRightShift = 0x36;
// run_transition maps elapsed time to 0..1 by doubling it, which fits half a second only; change
// the two together.
constexpr double kTransitionSeconds = 0.5;
constexpr float kZoomStart = 0.01f;
constexpr float kZoomStepMax = 0.5f;

// These values reach helmOnButton. Evasive, Persue and Maintain must stay consecutive and in this
// order, because the value less kButtonEvasive becomes the ship's order 0..2 and the index into
// kCourseButtons.
enum : int {
    kButtonSystem = 6,
    kButtonSector = 7,
    kButtonEngage = 8,
    kButtonEvasive = 9,
    kButtonPersue = 10,
    kButtonMaintain = 11,
    kButtonCenter = 16,
};

// A button's box in the window, the corner of its up face on the control sheet and the value given
// to helmOnButton.
struct HelmButton {
    const char* name;
    int x, y, w, h, flags;
    int faceX, faceY;
    int value;
};

constexpr HelmButton kButtons[] = {
    {"Center", 20, 341, 42, 13, 0x20, 90, 166, kButtonCenter},
    {"Engage", 497, 358, 136, 42, 0, 0, 0, kButtonEngage},
    {"Evasive", 359, 408, 120, 19, 1, 0, 76, kButtonEvasive},
    {"Persue", 359, 427, 120, 19, 1, 0, 97, kButtonPersue},
    {"Maintain", 359, 446, 120, 28, 1, 0, 118, kButtonMaintain},
    {"System", 112, 336, 62, 16, 5, 0, 148, kButtonSystem},
    {"Sector", 180, 336, 62, 16, 5, 64, 148, kButtonSector},
};
// The down face lies this many rows below the up face: Center has its up face at row 166 and its
// down face at 348.
constexpr int kDownFaceRows = 182;

// A pad button relative to the pad's origin, with its faces on the sheet.
struct PadButton {
    char letter;
    int dx, dy, w, h;
    int upX, upY, downX, downY;
};

constexpr PadButton kPad[] = {
    {'L', 0, 11, 10, 18, 0, 377, 44, 377},  {'R', 31, 11, 10, 18, 31, 377, 75, 377},
    {'U', 12, 0, 18, 10, 12, 366, 56, 366}, {'D', 12, 30, 18, 10, 12, 396, 56, 396},
    {'I', 11, 12, 9, 16, 11, 378, 55, 378}, {'O', 21, 12, 9, 16, 21, 378, 65, 378},
};
// The first origin belongs to the view pad, the second to the cursor pad.
constexpr int kPadOrigins[2][2] = {{54, 315}, {258, 315}};

const char* const kCourseButtons[3] = {"Evasive", "Persue", "Maintain"};

int grid_colour()
{
    return helmColour(0, 7, 12);
}

int border_colour()
{
    return helmColour(0, 14, 22);
}

bool shift_held()
{
    return keyboard_key_state(kScanLeftShift) != ::kKeyUp || keyboard_key_state(kScanRightShift) != ::kKeyUp;
}

void set_button_down(const char* name, bool down)
{
    win_set_button_state(windowButtonGetId(name), down ? 1 : 0, 0);
}

// Two sounds are drawn at random for each button, so they may differ each time the screen opens.
void give_sounds(const char* name)
{
    win_set_button_sounds(windowButtonGetId(name), uiButtonSound(std::rand() % kUiButtonSounds),
                          uiButtonSound(std::rand() % kUiButtonSounds));
}

// A button with faces cut from the control sheet (the down face some rows below the up one).
void add_button(const char* name, int x, int y, int w, int h, int flags, int upX, int upY, int downX, int downY,
                WindowButtonCallback callback, int value)
{
    windowButtonAdd(name, x, y, w, h, flags);
    const Picture& sheet = g_helm.sheet;
    // Faces are set only when both lie within the sheet; a missing or smaller sheet leaves the
    // button without pictures. The addresses point into the sheet's own pixels, so the sheet has
    // to be loaded before the buttons are added.
    if (sheet.pixels != nullptr && upX + w <= sheet.width && downX + w <= sheet.width && upY + h <= sheet.height &&
        downY + h <= sheet.height) {
        windowButtonSetPictures(name, picturePixelAddress(&sheet, downX, downY), picturePixelAddress(&sheet, upX, upY),
                                nullptr, w, h, sheet.pitch);
    }
    windowButtonSetCallback(name, callback, value);
    give_sounds(name);
}

// Gives names such as L1 and L2. Buttons are deleted by name, so add_buttons and delete_buttons
// must build the same ones.
void pad_name(char* out, size_t size, char letter, int pad)
{
    std::snprintf(out, size, "%c%d", letter, pad);
}

void add_buttons()
{
    for (const HelmButton& b : kButtons) {
        add_button(b.name, b.x, b.y, b.w, b.h, b.flags, b.faceX, b.faceY, b.faceX, b.faceY + kDownFaceRows,
                   helmOnButton, b.value);
    }
    for (int pad = 0; pad < 2; ++pad) {
        // Goes through the entries of kPad; i is handed on as the direction.
        for (int i = 0; i < 6; ++i) {
            const PadButton& p = kPad[i];
            char name[16];
            pad_name(name, sizeof name, p.letter, pad + 1);
            add_button(name, kPadOrigins[pad][0] + p.dx, kPadOrigins[pad][1] + p.dy, p.w, p.h, 0, p.upX, p.upY,
                       p.downX, p.downY, pad == 0 ? helmOnViewPad : helmOnCursorPad, i);
        }
    }
}

void delete_buttons()
{
    for (const HelmButton& b : kButtons) {
        windowButtonDelete(b.name);
    }
    for (int pad = 1; pad <= 2; ++pad) {
        for (const PadButton& p : kPad) {
            char name[16];
            pad_name(name, sizeof name, p.letter, pad);
            windowButtonDelete(name);
        }
    }
}

// A 257 x 257 picture from the file, or a black one when it is missing or of another size.
void load_map_picture(const char* file, Picture* picture)
{
    pictureFree(picture);
    if (pictureLoad(file, picture) != nullptr && picture->width == kHelmMapSize && picture->height == kHelmMapSize) {
        return;
    }
    // Also releases a picture that loaded with the wrong size. The black one keeps the map
    // drawable, and if memory runs out the sizes become 0 and later drawing skips it.
    pictureFree(picture);
    picture->pixels = static_cast<uint8_t*>(std::calloc(kHelmMapSize * kHelmMapSize, 1));
    picture->width = picture->height = picture->pitch = picture->pixels != nullptr ? kHelmMapSize : 0;
}

// Points outside the picture are dropped, so callers may draw frames and lines without cutting
// them first.
void put(Picture& p, int x, int y, int colour)
{
    if (p.pixels != nullptr && x >= 0 && y >= 0 && x < p.width && y < p.height) {
        p.pixels[static_cast<ptrdiff_t>(y) * p.pitch + x] = static_cast<uint8_t>(colour);
    }
}

void build_grid_picture()
{
    HelmState& h = g_helm;
    const char race = shipGetRaceLetter(h.ship);
    char file[32];
    std::snprintf(file, sizeof file, "%c%s.gfx", race, helmMapName());
    load_map_picture(file, &h.grid);
    const int grid = grid_colour();
    // 32 cells of 8 pixels, with lines at 0 to 248; the closing line at 256 comes from the border,
    // which is why the map is 257 pixels wide.
    for (int line = 0; line < 256; line += 8) {
        for (int i = 0; i < kHelmMapSize; ++i) {
            put(h.grid, line, i, grid);
            put(h.grid, i, line, grid);
        }
    }
    // Drawn after the grid so that it covers the grid lines along the edges.
    const int border = border_colour();
    for (int i = 0; i < kHelmMapSize; ++i) {
        put(h.grid, 0, i, border);
        put(h.grid, i, 0, border);
        put(h.grid, 256, i, border);
        put(h.grid, i, 256, border);
    }
    if (h.grid.pixels != nullptr) {
        spaceDrawSectorSystems(h.grid.pixels, h.grid.pitch, helmColour(31, 31, 24), helmColour(20, 20, 10));
    }
    // Marks the ship's own system just inside its cell: for system (5, 3) the frame runs from (41,
    // 25) to (47, 31), between the grid lines at 40 and 48.
    const int x = 8 * h.system[0];
    const int y = 8 * h.system[1];
    const int highlight = helmHighlightColour();
    for (int i = 1; i <= 7; ++i) {
        put(h.grid, x + i, y + 1, highlight);
        put(h.grid, x + i, y + 7, highlight);
        put(h.grid, x + 1, y + i, highlight);
        put(h.grid, x + 7, y + i, highlight);
    }
    std::snprintf(file, sizeof file, "%chelms.gfx", race);
    load_map_picture(file, &h.backdrop);
}

void blit_map(const Picture& p)
{
    if (p.pixels != nullptr) {
        windowBlit(p.pixels, p.pitch, kHelmMapX, kHelmMapY, kHelmMapSize, kHelmMapSize);
    }
}

void flush_map()
{
    windowDrawRect(kHelmMapX, kHelmMapY, kHelmMapX + kHelmMapSize, kHelmMapY + kHelmMapSize);
}

// The marching course line on the grid: grey levels that step along it and move with the warp
// factor.
void draw_course_line(int x0, int y0, int x1, int y1)
{
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    const int height = windowGetHeight();
    if (buffer == nullptr) {
        return;
    }
    // The start level falls from 31 to 3 in ten steps, which shifts the pattern along the line.
    // Warp factor 4 at 1.6 seconds gives 12, then 2 after the remainder, then 8 * 0.1 * 31 = 24.
    // At warp factor 0 the level stays at 31 and the line stands still.
    const double factor = shipGetWarpFactor(g_helm.ship);
    int level = static_cast<int>((10 - static_cast<long long>(factor * timeGetSystemSeconds() * 2.0) % 10) * 0.1 *
                                 31.0);
    // Bresenham's line with dy held negative, so one error term serves all slopes and both
    // directions.
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        if (x0 >= 0 && y0 >= 0 && x0 < pitch && y0 < height) {
            // The same 5-bit level in red, green and blue gives a grey, which is then turned into
            // a palette index.
            const auto k = static_cast<uint32_t>(level);
            buffer[static_cast<ptrdiff_t>(y0) * pitch + x0] = color_index_of_rgb555((k << 10) | (k << 5) | k);
        }
        level = level >= 31 ? 0 : level + 1;
        // Tested after the pixel and before the step, so the end point is drawn and a line of one
        // point ends at once.
        if (x0 == x1 && y0 == y1) {
            break;
        }
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// Presses the button of the given order and releases the other two.
void course_button(int mode)
{
    for (int i = 0; i < 3; ++i) {
        set_button_down(kCourseButtons[i], i == mode);
    }
}

// The ship's own cell of the system box.
void own_cell(int cell[3])
{
    const Ship* ship = g_helm.ship;
    const float zero[3] = {};
    // Without a ship or model the origin stands in. The position is handed on as three floats in a
    // row, starting at x.
    const float* p = ship != nullptr && ship->model != nullptr ? &ship->model->position.x : zero;
    starmapPointToCell(p, cell);
}

void set_cell_at_ship_when_unset()
{
    if (starmapGetPointCursor(nullptr) == 0) {
        int cell[3];
        own_cell(cell);
        starmapSetPointCursor(cell[0], cell[1], cell[2]);
    }
}

// The first move starts from the ship's own cell; later ones go on from the chosen cell.
void move_cell(int dx, int dy, int dz)
{
    set_cell_at_ship_when_unset();
    starmapMovePointCursor(dx, dy, dz);
}

void clear_list_selections()
{
    listClearSelection(g_helm.objectives);
    listClearSelection(g_helm.places);
}

// The Enter of a transition: into System view the own cell grows to the whole map, out of it the
// map shrinks to the own cell.
void run_transition()
{
    HelmState& h = g_helm;
    const double elapsed = timeGetSystemSeconds() - h.transitionStart;
    if (elapsed < kTransitionSeconds) {
        double t = 2.0 * elapsed;
        // Shrinking uncovers the grid around the box, so the grid is drawn afresh first and the
        // time runs backwards.
        if (h.transition < 0) {
            blit_map(h.grid);
            t = 1.0 - t;
        }
        const double cell[4] = {8.0 * h.system[0] + 1, 8.0 * h.system[1] + 1, 8.0 * h.system[0] + 7,
                                8.0 * h.system[1] + 7};
        const double full[4] = {0.0, 0.0, kHelmMapSize, kHelmMapSize};
        int box[4];
        // Each edge moves in a straight line from the cell to the whole map. For system (5, 3)
        // halfway through, the edges are 20, 12, 152 and 144.
        for (int i = 0; i < 4; ++i) {
            box[i] = static_cast<int>(cell[i] + (full[i] - cell[i]) * std::clamp(t, 0.0, 1.0));
        }
        const int w = box[2] - box[0];
        const int hgt = box[3] - box[1];
        // The red fill is laid down first and the backdrop placed one pixel inside it, which
        // leaves a red frame. A box of 2 pixels or less has no room for the picture.
        windowFillRect(kHelmMapX + box[0], kHelmMapY + box[1], w, hgt, 0.75f, 0.0f, 0.0f);
        if (w > 2 && hgt > 2 && h.backdrop.pixels != nullptr) {
            windowBlitScaled(h.backdrop.pixels, h.backdrop.width, h.backdrop.height, kHelmMapX + box[0] + 1,
                             kHelmMapY + box[1] + 1, w - 2, hgt - 2);
        }
    } else {
        // The last step shows the target view in full and clears the transition, which lets
        // helmKey accept keys and helmScreen draw the star map again.
        blit_map(h.transition > 0 ? h.backdrop : h.grid);
        h.transition = 0;
        starmapSeedTimers();
        if (h.view == kHelmSectorView) {
            helmDrawGridCursor(h.cursor[0], h.cursor[1], helmHighlightColour());
        }
    }
    flush_map();
}

void select_grid_cell(int x, int y)
{
    HelmState& h = g_helm;
    h.cursor[0] = x;
    h.cursor[1] = y;
    h.cursorRecord = spaceFindSystem(h.sector, h.cursor);
    starmapSetCursor(h.sector, h.cursor);
    helmDrawGridCursor(x, y, helmHighlightColour());
    // Targets inside the own system are dropped, because order_warp tries point, cell and body
    // before the destination; one left behind would win over the system chosen here.
    clear_list_selections();
    starmapSelectBody(-1);
    starmapSetPointCursor(-1, -1, -1);
    starmapClearPoint();
    // Choosing the own system means no warp to another one. All three coordinates are compared,
    // although the grid changes only the first two.
    if (helmSameTriple(h.cursor, h.system)) {
        warpClearDestination(h.ship);
    } else {
        warpSetDestination(h.ship, h.quadrant, h.sector, h.cursor, -1);
    }
    helmDrawDestinationPanel();
}

// The star map's own targets are tried in turn: free point, chosen cell, selected body; only
// without any of them does the ship's stored destination count. The map's state is read here, so
// this must run before leave_screen closes it.
void order_warp()
{
    Ship* ship = g_helm.ship;
    helmWarnOfTerrain(ship, 3);
    int cell[3];
    if (starmapIsPointMode() != 0) {
        float p[3];
        starmapGetPoint(p);
        WarpShipToLocationInSameSystem(ship, p[0], p[1], p[2]);
    } else if (starmapGetPointCursor(cell) != 0) {
        float p[3];
        starmapCellToPoint(cell, p);
        WarpShipToLocationInSameSystem(ship, p[0], p[1], p[2]);
    } else if (starmapGetSelectedBody() < 0) {
        const int* d = warpGetDestination(ship);
        if (d != nullptr) {
            // The destination is nine numbers in a row: quadrant at 0, sector at 3 and system at
            // 6.
            helmWarpToSystem(ship, spaceFindSystem(d + 3, d + 6), d, d + 3, d + 6);
        }
    } else {
        WarpShipToPlanetInSameSystem(ship, starmapGetSelectedBody());
    }
}

void enter_screen(Ship* ship)
{
    HelmState& h = g_helm;
    // Overwrites all pointers without freeing them, so leave_screen must have run for the previous
    // visit.
    h = HelmState{};
    h.ship = ship;
    stationScreenBegin(ship, kStationHelm, "helm.gfx");
    helmDrawListCaptions();
    const char race = shipGetRaceLetter(ship);
    char file[32];
    std::snprintf(file, sizeof file, "%chelmb.gfx", race);
    // Loaded before add_buttons, which cuts the button faces out of it.
    pictureLoadRaw(file, &h.sheet);
    add_buttons();
    for (int i = 0; i < 3; ++i) {
        h.quadrant[i] = ship->quadrant[i];
        h.sector[i] = ship->sector[i];
        h.system[i] = ship->system[i];
    }
    const int* destination = warpGetDestination(ship);
    // The cursor starts on the ship's own system and moves to the stored destination's system when
    // there is one.
    std::copy(h.system, h.system + 3, h.cursor);
    if (destination != nullptr) {
        std::copy(destination + 6, destination + 9, h.cursor);
    }
    h.ownRecord = spaceFindSystem(h.sector, h.system);
    h.cursorRecord = spaceFindSystem(h.sector, h.cursor);
    build_grid_picture();
    stationScreenReady();
    helmBuildGauges(ship);
    starmapSetZoom(2.78f);
    starmapOpen(ship, kHelmMapX, kHelmMapY, kHelmMapSize, kHelmMapSize, nullptr);
    starmapSetViewDirection(0.0f, -0.55f, 1.0f);
    starmapSetView(h.sector, h.system);
    starmapSetBodyClickCallback(helmOnStarmapBodyPicked);
    starmapSetPointCallback(helmOnStarmapCellMoved);
    starmapSetCursor(h.sector, h.cursor);
    helmBuildLists(ship);
    helmDrawLocationPanel();
    helmDrawDestinationPanel();
    h.view = kHelmSectorView;
    set_button_down("Sector", true);
    // An order outside 0..2 is shown as Maintain; the ship's own value stays as it is.
    course_button(ship->helmOrder >= 0 && ship->helmOrder <= 2 ? ship->helmOrder : 2);
    helmDrawGridCursor(h.cursor[0], h.cursor[1], helmHighlightColour());
    h.zoomStep = kZoomStart;
    // Cleared last, so the loop in helmScreen starts whatever value an earlier screen left behind.
    stationLeaveScreen = 0;
}

void leave_screen()
{
    HelmState& h = g_helm;
    starmapClose();
    helmFreeLists();
    helmFreeGauges();
    pictureFree(&h.grid);
    pictureFree(&h.backdrop);
    // The buttons go before the sheet, since their faces were given as addresses within its
    // pixels.
    delete_buttons();
    pictureFree(&h.sheet);
    stationSliderSoundStop();
    stationScreenEnd();
    // From here on the handlers that test the ship do nothing.
    h.ship = nullptr;
}

}  // namespace

HelmState& helmState()
{
    return g_helm;
}

// Channels are 0..31 and are not checked; a larger value would spill into the next channel. (31,
// 31, 0) packs to 32736 before the palette lookup.
int helmColour(int r, int g, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

bool helmSameTriple(const int a[3], const int b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

int helmHighlightColour()
{
    return helmColour(31, 31, 0);
}

bool helmTypeAhead()
{
    return g_helm.places != nullptr && g_helm.places->pending;
}

void helmDrawGridCursor(int x, int y, int colour)
{
    const HelmState& h = g_helm;
    // Redrawing the whole grid wipes the previous cursor and course line.
    blit_map(h.grid);
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    if (buffer != nullptr) {
        for (int i = 0; i <= 6; ++i) {
            // A frame of 7 x 7 pixels inside the cell: column 5 covers window pixels 90 to 96.
            // Nothing is cut at the window's edge here, so x and y must be grid cells 0..31.
            const int px = 8 * x + 50;
            const int py = 8 * y + 54;
            buffer[static_cast<ptrdiff_t>(py) * pitch + px + i] = static_cast<uint8_t>(colour);
            buffer[static_cast<ptrdiff_t>(py + 6) * pitch + px + i] = static_cast<uint8_t>(colour);
            buffer[static_cast<ptrdiff_t>(py + i) * pitch + px] = static_cast<uint8_t>(colour);
            buffer[static_cast<ptrdiff_t>(py + i) * pitch + px + 6] = static_cast<uint8_t>(colour);
        }
    }
    if (x != h.system[0] || y != h.system[1]) {
        // Runs from cell centre to cell centre, the centre being 3 pixels in from the frame's
        // corner (50 + 3 and 54 + 3).
        draw_course_line(8 * h.system[0] + 53, 8 * h.system[1] + 57, 8 * x + 53, 8 * y + 57);
    }
    flush_map();
}

void helmScreen(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    HelmState& h = g_helm;
    enter_screen(ship);
    while (stationLeaveScreen == 0) {
        const int key = stationGetKey();
        // A freed station ship is not touched again.
        if (stationLeftForGood != 0) {
            break;
        }
        // A running conversation takes the screen.
        if (dialogRunning() != 0) {
            stationRequestLeave();
            break;
        }
        helmKey(key);
        listUpdate(h.objectives);
        listUpdate(h.places);
        scrollUpdate(h.placeBar);
        // Typed keys go to the list of places only in Sector view.
        if (h.view == kHelmSectorView) {
            textRegionKey(h.places, key, kTextKeyTyping);
        }
        bool dragging = false;
        for (ScrollDevice* gauge : h.gauges) {
            // Updated outside the dragging test, so all gauges are served even after one is found
            // being dragged.
            scrollUpdate(gauge);
            dragging = dragging || scrollIsDragging(gauge);
        }
        helmUpdate();
        // The star map waits for the transition to end, as both draw to the same area.
        if (h.view == kHelmSystemView && h.transition == 0) {
            starmapDraw(h.ship, kStarmapSystemView);
        }
        helmMouse();
        // The mark holds for one pass: helmMouse has read it just before, and the next press must
        // start without it.
        h.bodyPicked = false;
        if (dragging) {
            stationSliderSoundStart();
        } else {
            stationSliderSoundStop();
        }
        if (key == kKeyEnter) {
            listFirePendingActivation(h.places);
        }
    }
    // Given only after the loop, and not when the station was left for good, since the ship may
    // then be freed.
    if (h.engage && stationLeftForGood == 0) {
        order_warp();
    }
    leave_screen();
}

int helmOnButton(int value, int event)
{
    HelmState& h = g_helm;
    if (h.ship == nullptr) {
        return 0;
    }
    // View and course buttons act when pressed, Engage and Center when released.
    if (event == kEventPress) {
        switch (value) {
        case kButtonSystem:
            h.transition = 1;
            h.transitionStart = timeGetSystemSeconds();
            set_button_down("Sector", false);
            h.view = kHelmSystemView;
            helmShowSystemPlaces();
            break;
        case kButtonSector:
            h.transition = -1;
            h.transitionStart = timeGetSystemSeconds();
            set_button_down("System", false);
            h.view = kHelmSectorView;
            helmShowSectorPlaces();
            // The next zoom-in starts from what the map shows now.
            if (h.backdrop.pixels != nullptr && windowGetBuffer() != nullptr) {
                const int pitch = windowGetWidth();
                // Copied row by row because window and backdrop have different pitches. The
                // shrinking transition that starts now also paints from this copy.
                for (int row = 0; row < kHelmMapSize; ++row) {
                    std::memcpy(h.backdrop.pixels + static_cast<ptrdiff_t>(row) * h.backdrop.pitch,
                                windowGetBuffer() + static_cast<ptrdiff_t>(kHelmMapY + row) * pitch + kHelmMapX,
                                kHelmMapSize);
                }
            }
            break;
        case kButtonEvasive:
        case kButtonPersue:
        case kButtonMaintain:
            // Evasive gives 0, Persue 1 and Maintain 2.
            h.ship->helmOrder = value - kButtonEvasive;
            course_button(h.ship->helmOrder);
            break;
        default:
            break;
        }
        return 0;
    }
    if (event != kEventRelease) {
        return 0;
    }
    if (value == kButtonEngage) {
        // Engage does nothing when the ship is already there: own system, no free point, no body,
        // and either no cell or the ship's own cell.
        if (helmSameTriple(h.cursor, h.system) && starmapIsPointMode() == 0 && starmapGetSelectedBody() < 0) {
            int cell[3];
            int own[3];
            own_cell(own);
            if (starmapGetPointCursor(cell) == 0 || helmSameTriple(cell, own)) {
                return 0;
            }
        }
        if (warpGetDestination(h.ship) != nullptr) {
            // Ends the screen's loop; helmScreen sees `engage` and gives the order after it.
            stationLeaveScreen = 1;
            stationEndLoop = 1;
            h.engage = true;
        }
    } else if (value == kButtonCenter && h.view == kHelmSystemView) {
        // Stops the turning and returns to the view direction enter_screen starts with.
        starmapSetSpin(0.0f, 0.0f);
        starmapSetViewDirection(0.0f, -0.55f, 1.0f);
        starmapZoomFromDefault(0.0f);
    }
    return 0;
}

int helmOnViewPad(int direction, int event)
{
    HelmState& h = g_helm;
    if (h.view == kHelmSectorView) {
        return 0;
    }
    float spin[2];
    starmapGetSpin(&spin[0], &spin[1]);
    if (event == kEventPress) {
        if (direction <= 3) {
            // L and R turn the second rate, U and D the first.
            const int which = direction <= 1 ? 1 : 0;
            // L and U subtract 5, R and D add 5. A step that would reach 100 either way is
            // refused: from 95 the rate stays at 95.
            const float next = spin[which] + (direction % 2 == 0 ? -5.0f : 5.0f);
            if (next > -100.0f && next < 100.0f) {
                spin[which] = next;
                starmapSetSpin(spin[0], spin[1]);
            }
        } else if (direction == 4 || direction == 5) {
            starmapZoomBy(direction == 4 ? h.zoomStep : -h.zoomStep);
            h.zoomStep = std::min(h.zoomStep + 0.01f, kZoomStepMax);
        }
    } else if (event == kEventRelease) {
        if (direction == 4 || direction == 5) {
            h.zoomStep = kZoomStart;
        } else if (direction >= 0 && direction <= 3) {
            starmapSetSpin(0.0f, 0.0f);
        }
    }
    return 0;
}

int helmOnCursorPad(int direction, int event)
{
    if (event != kEventPress) {
        return 0;
    }
    // In the order L, R, U, D. The pad goes through helmKey, so it obeys the same limits, view and
    // Shift rules as the keyboard.
    static constexpr int kKeys[4] = {kArrowLeft, kArrowRight, kArrowUp, kArrowDown};
    if (direction >= 0 && direction <= 3) {
        helmKey(kKeys[direction]);
    } else if (direction == 4 || direction == 5) {
        move_cell(0, 0, direction == 4 ? -1 : 1);
    }
    return 0;
}

void helmKey(int code)
{
    HelmState& h = g_helm;
    // Negative codes are passes without a key, and input is ignored while the map is changing
    // views.
    if (code < 0 || h.transition != 0 || h.ship == nullptr) {
        return;
    }
    if (h.view == kHelmSectorView) {
        int x = h.cursor[0];
        int y = h.cursor[1];
        if (code == kArrowUp && y > 0) {
            --y;
        } else if (code == kArrowDown && y <= 30) {
            // Tests for 30 so that the cursor stops at 31, the last cell. A key that would leave
            // the grid returns without selecting again.
            ++y;
        } else if (code == kArrowLeft && x > 0) {
            --x;
        } else if (code == kArrowRight && x <= 30) {
            ++x;
        } else {
            return;
        }
        select_grid_cell(x, y);
        return;
    }
    // With Shift held, up and down move along the third axis instead of the second.
    const bool shift = shift_held();
    if (code == kArrowUp) {
        move_cell(0, shift ? 0 : -1, shift ? -1 : 0);
    } else if (code == kArrowDown) {
        move_cell(0, shift ? 0 : 1, shift ? 1 : 0);
    } else if (code == kArrowLeft) {
        move_cell(-1, 0, 0);
    } else if (code == kArrowRight) {
        move_cell(1, 0, 0);
    }
}

void helmMouse()
{
    HelmState& h = g_helm;
    if ((mouse_get_buttons() & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) == 0) {
        h.mousePressed = false;
        return;
    }
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    x -= windowGetX();
    y -= windowGetY();
    if (!h.mousePressed) {
        h.pressX = h.lastX = x;
        h.pressY = h.lastY = y;
        // Decided once per press: a drag begun outside the map stays ignored when it crosses it,
        // and one begun inside goes on beyond the edge.
        h.pressInMap = x >= 50 && x <= 305 && y >= 54 && y <= 309;
        // A click that picked a body must not also set a cell, as order_warp would prefer the
        // cell.
        if (h.pressInMap && h.view == kHelmSystemView && !h.bodyPicked) {
            set_cell_at_ship_when_unset();
        }
        h.mousePressed = true;
    }
    if (!h.pressInMap) {
        return;
    }
    if (h.view == kHelmSectorView) {
        // The clamp keeps a drag past the edge on the last cell: 256 pixels in gives 32, which
        // becomes 31.
        const int cx = std::clamp((x - kHelmMapX) / 8, 0, 31);
        const int cy = std::clamp((y - kHelmMapY) / 8, 0, 31);
        // Without this test a held button would select the same cell again on every pass.
        if (cx != h.cursor[0] || cy != h.cursor[1]) {
            select_grid_cell(cx, cy);
        }
        return;
    }
    // Ten pixels of drag make one cell. From 200 to 177 gives 2 and moves two cells to the lower
    // side; the odd 3 pixels are dropped as lastX becomes 177. Shorter moves leave lastX alone and
    // so add up.
    const int dx = (h.lastX - x) / 10;
    const int dy = (h.lastY - y) / 10;
    if (shift_held()) {
        if (dy != 0) {
            move_cell(0, 0, -dy);
            h.lastY = y;
            clear_list_selections();
        }
        // Follows the pointer while Shift is held, so sideways travel does not turn into a jump
        // when Shift is let go.
        h.lastX = x;
        return;
    }
    if (dx != 0) {
        move_cell(-dx, 0, 0);
        h.lastX = x;
    }
    if (dy != 0) {
        move_cell(0, -dy, 0);
        h.lastY = y;
    }
    if (dx != 0 || dy != 0) {
        clear_list_selections();
    }
}

void helmUpdate()
{
    HelmState& h = g_helm;
    if (h.ship == nullptr) {
        return;
    }
    if (h.transition != 0) {
        run_transition();
    }
    const double now = timeGetSystemSeconds();
    // Ten times a second. The second test catches a clock that went backwards, which would
    // otherwise stop the refresh until it caught up.
    if (now - h.gaugeTime >= 0.1 || now < h.gaugeTime) {
        h.gaugeTime = now;
        helmRefreshGaugeLimits();
        if (h.view == kHelmSectorView && h.transition == 0) {
            float r = 0.0f;
            float g = 0.0f;
            float b = 0.0f;
            damgstatEfficiencyColour(0.15f, &r, &g, &b);
            // Redrawing the cursor at this pace is also what makes the course line march; the
            // colour's parts are scaled to 0..31.
            helmDrawGridCursor(h.cursor[0], h.cursor[1],
                               helmColour(static_cast<int>(r * 31.0f), static_cast<int>(g * 31.0f),
                                           static_cast<int>(b * 31.0f)));
        }
        // Negative until the deadline is reached, positive after it.
        helmDrawMissionClock(508, 418, timeGetGameSeconds() - timeGetMissionDeadline(), 108, 16,
                             stationFontId(stationUseAltFonts(), 14));
        float spin[2];
        starmapGetSpin(&spin[0], &spin[1]);
        for (float& s : spin) {
            // Turning fades by 1 each tenth of a second and stops at exactly 0, so one step of 5
            // lasts about half a second.
            s = s > 0.0f ? std::max(s - 1.0f, 0.0f) : std::min(s + 1.0f, 0.0f);
        }
        starmapSetSpin(spin[0], spin[1]);
    }
    if (now - h.panelTime >= 0.25 || now < h.panelTime) {
        h.panelTime = now;
        helmDrawDestinationPanel();
        helmDrawLocationPanel();
    }
}

void helmOnStarmapBodyPicked(int index)
{
    HelmState& h = g_helm;
    if (h.ship == nullptr) {
        return;
    }
    const QVSystem* system = h.ownRecord;
    if (system != nullptr && index >= 0 && index < system->bodyCount && system->bodies[index] != nullptr) {
        // List rows need not match body numbers, so the row is found by name, ignoring case; the
        // first match is selected.
        for (int row = 0; row < h.bodyNameCount; ++row) {
            if (strcasecmp(h.bodyNames[row], system->bodies[index]->name) == 0 && h.view == kHelmSystemView) {
                listSetSelection(h.places, row);
                break;
            }
        }
    }
    // The chosen cell is dropped because order_warp would try it before the body.
    starmapSetPointCursor(-1, -1, -1);
    warpSetDestination(h.ship, h.quadrant, h.sector, h.system, index);
    // A body lies in the ship's own system, so the grid cursor goes back there, away from any
    // other system picked earlier.
    std::copy(h.system, h.system + 3, h.cursor);
    h.cursorRecord = h.ownRecord;
    starmapSetCursor(h.sector, h.cursor);
    h.bodyPicked = true;
    helmDrawDestinationPanel();
}

void helmOnStarmapCellMoved()
{
    HelmState& h = g_helm;
    if (h.ship == nullptr) {
        return;
    }
    // The own system without a body becomes the destination. Engage requires a stored destination,
    // even for a move inside the system.
    warpSetDestination(h.ship, h.quadrant, h.sector, h.system, -1);
    std::copy(h.system, h.system + 3, h.cursor);
    h.cursorRecord = h.ownRecord;
    starmapSetCursor(h.sector, h.cursor);
    // The cell takes the place of a body or list entry chosen before, so both selections are
    // dropped.
    clear_list_selections();
    starmapSelectBody(-1);
    helmDrawDestinationPanel();
}
