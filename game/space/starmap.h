// The 3D star map of the helm, science and library screens: a small 3D view in a box of the
// current managed window showing one of four levels inside its grid box: the quadrant's 4 x 4 x 4
// sectors (1), a sector's 32 x 32 x 32 system cells (2), a star system's bodies, orbits, the station
// ship and its course (4), or the ships, shots and objects round a ship (8, 16). It keeps a cell
// cursor, a course destination (sector and system triples), a 16 x 16 x 16 point cursor over the
// system box, an exact point, a selected body, the current item and the camera's spin and zoom.
// One map is open at a time; its state is module state on the main thread.
#pragma once

#include <cstdint>

struct Ship;

// Run after the map is drawn (the station's own marks), when a body is clicked (its index) and
// when the point cursor moves.
using StarmapOverlayFn = void (*)();
using StarmapBodyFn = void (*)(int index);
using StarmapPointFn = void (*)();

// Opens the map in the box of the current window, its view location from the ship (or zero);
// every cursor, selection and callback is reset. starmapClose frees the view.
void starmapOpen(Ship* ship, int x, int y, int width, int height, StarmapOverlayFn overlay);
void starmapClose();
int starmapIsOpen();
// Draws the open map for this frame (a click that starts now over a body selects it and tells the
// body callback); 1 when drawn.
int starmapDraw(Ship* ship, int viewFlags);
// View flags: the level (tested 4, 8 or 16, 2, 1 in that order), then what is drawn.
constexpr int kStarmapQuadrantView = 1;
constexpr int kStarmapSectorView = 2;
constexpr int kStarmapSystemView = 4;
constexpr int kStarmapShipView = 8;
constexpr int kStarmapNearShipView = 16;
constexpr int kStarmapShowShips = 0x20;
constexpr int kStarmapShowShots = 0x40;
constexpr int kStarmapShowObjects1 = 0x80;
constexpr int kStarmapShowObjects3 = 0x100;
constexpr int kStarmapShowObjects4 = 0x200;
constexpr int kStarmapShowObjects2 = 0x400;
constexpr int kStarmapDropLines = 0x800;
constexpr int kStarmapGridX = 0x1000;
constexpr int kStarmapGridY = 0x2000;
constexpr int kStarmapGridZ = 0x4000;
constexpr int kStarmapGridCentre = 0x8000;
// The level the last draw showed: 0 none, else 1, 2, 4, 8 or 16.
int starmapGetLevel();
// The half-size of the view box of a level (the system level's from the view system).
float starmapLevelScale(int level);

// The star system shown: its sector and system triples; the sector's cell table is built, the
// level becomes 2 and the cell cursor (and the current item) that system's cell.
void starmapSetView(const int sector[3], const int system[3]);
void starmapGetView(int sector[3], int system[3]);
// The cell cursor of levels 1 (sector triple) and 2 (system triple): moved by whole cells and
// clamped to the grid; the cell becomes the current item. Next and previous go to the next cell
// holding a system in linear order (x + 32y + 1024z), wrapping round; a sector without systems
// leaves the cursor where it is.
void starmapMoveCursor(int dx, int dy, int dz);
void starmapNextSystem();
void starmapPrevSystem();
void starmapGetCellCursor(int cell[3]);
// 1 when the cursor cell holds a system (level 2) or a charted sector (level 1): the cursor takes
// the occupied colour, else the empty one.
int starmapCursorOccupied();
int starmapCursorColour();
// The course destination from the view location (on) or none (off); the value is kept.
void starmapCourseFromCursor(int on, int value);
int starmapGetCourseValue();
// One rotation step of the camera as the spin gives at every draw.
void starmapRotateBy(float dx, float dy);
// The course destination; starmapGetCursor gives it back (-1 each for none).
void starmapSetCursor(const int sector[3], const int system[3]);
void starmapGetCursor(int sector[3], int system[3]);
// Camera at (x, y, z) x distance, pointed at the centre.
void starmapSetViewDirection(float x, float y, float z);

void starmapSetSpin(float x, float y);
void starmapGetSpin(float* x, float* y);
// Scales the camera distance by 1 - step.
void starmapZoomBy(float step);
// The distance factor of the re-framed camera (the default); starmapZoomFromDefault(f) sets the
// distance to the default one x (1 - f).
void starmapSetZoom(float factor);
void starmapZoomFromDefault(float step);
// The camera distance factor now (1 at start).
float starmapGetZoom();

// The point cursor: a cell 0..15 per axis of the system box (clamped), or none. Setting or moving
// it runs the point callback and leaves point mode; -1, -1, -1 clears it without the callback.
void starmapSetPointCursor(int cx, int cy, int cz);
// The cell holding a point of the system.
void starmapSetPointCursorAt(const float point[3]);
void starmapMovePointCursor(int dx, int dy, int dz);
// 1 and the cell when one is set.
int starmapGetPointCursor(int cell[3]);
// The centre of a cell of the system box.
void starmapCellToPoint(const int cell[3], float point[3]);
void starmapPointToCell(const float point[3], int cell[3]);
// Point mode: an exact point of the system; the cell cursor is cleared. starmapClearPoint leaves it.
void starmapSetPoint(const float point[3]);
void starmapClearPoint();
int starmapIsPointMode();
void starmapGetPoint(float point[3]);

void starmapSetBodyClickCallback(StarmapBodyFn callback);
void starmapSetPointCallback(StarmapPointFn callback);
// The selected body of the view system, -1 for none.
void starmapSelectBody(int index);
int starmapGetSelectedBody();
// Where a body of a star system stands now: its ship's model once built, else its coordinates.
struct QVBody;
struct Vec3;
Vec3 starmapBodyPosition(const QVBody* body);
// The half-size of the system box the map shows.
float starmapScale();
// Restarts the twinkle clocks of the map's animations: the random generator seeded with 7, seven
// clocks drawn from it.
void starmapSeedTimers();
const double* starmapTimers();

// The body icons of the view system: one sprite and one screen box per body ("01qvs000.icn" for
// body 0, "01qvp000.icn" for the others); a missing file leaves the body without both.
void starmapLoadBodyIcons();
void starmapFreeBodyIcons();
int starmapBodyIconCount();
// The screen box of a body's icon in the last draw (viewport pixels); 0 when it was not drawn.
int starmapBodyHitBox(int index, int box[4], float* depth);
// A click at viewport pixels as the level takes it (the draw calls it for a press that starts over
// the map): levels 1 and 2 make the hovered cell the cursor, level 4 selects the nearest body whose
// box holds the point, levels 8 and 16 the frontmost item under it.
void starmapClickAt(int x, int y);
// The cell under the mouse at levels 1 and 2 ((0, 0, 0) after open), as three floats.
void starmapHoveredCell(float out[3]);

// The current item: what the cursor or a click chose (kinds below) and the current body.
enum : int {
    kStarmapItemNone = 0,
    kStarmapItemShip = 1,
    kStarmapItemBody = 2,
    kStarmapItemShot = 3,
    kStarmapItemObject = 4,
    kStarmapItemCell = 5,
};
void starmapSetCurrentItem(void* item, int kind);
void* starmapGetCurrentItem(int* kind);
void starmapSetCurrentBody(int index);
int starmapGetCurrentBody();
// The name and type of the current body of the view system; 0 when there is none.
int starmapGetCurrentBodyInfo(const char** name, int* type);
// The selected body's record of the view system, or null.
const QVBody* starmapGetSelectedBodyRecord();
// The icon sprite of a body node of the level-4 body list; another kind writes its debug line.
struct SpriteAnim;
SpriteAnim* getPlanetIcon(int index, int kind);
// A location: quadrant, sector and system triples, then the course value and the level.
struct StarmapLocation {
    int quadrant[3];
    int sector[3];
    int system[3];
    int value;
    int level;
};
void starmapCopyLocation(const StarmapLocation* source, StarmapLocation* destination);
// Clips the segment a-b to the box [-s, s]^3; 0 when nothing of it is inside.
int starmapClipSegment(float a[3], float b[3], float s);
// What the last draw put on the map: body icons and orbits.
void starmapDrawnCounts(int* icons, int* orbits);
// The nebula dust points the last draw put on the map (view flag 0x80000 at the system level).
int starmapDrawnDust();
// A picture laid over the map at every draw, its zero pixels transparent: copied, and scaled to the
// map's rectangle when its size differs. No pixels remove it.
void starmapSetImage(const uint8_t* pixels, int width, int height);

void starmapReset();
