// The 3D star map of the helm and science screens: a small 3D view in a box of the current managed
// window showing one star system's bodies inside its grid box, the station ship and its course,
// with a course destination (sector and system triples), a 16 x 16 x 16 point cursor over the
// system box, an exact point, a selected body and the camera's spin and zoom. One map is open at a
// time; its state is module state on the main thread.
#pragma once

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
constexpr int kStarmapSystemView = 4;

// The star system shown: its sector and system triples (the camera is re-framed).
void starmapSetView(const int sector[3], const int system[3]);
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
// Restarts the twinkle clocks of the map's animations.
void starmapSeedTimers();

void starmapReset();
