/*
 * Draws the star map into a rectangle of the current window and turns clicks on it into cursors
 * and selections. The state sits in g_map: starmapOpen makes its viewport, camera object and
 * light, starmapClose frees them, and the setters mostly just change fields that the next
 * starmapDraw reads. Drawing picks one level from the view flags, loads that level's table or
 * icons when it is entered, aims the camera, draws, and last takes the mouse. What was drawn
 * leaves screen boxes and nodes behind, and starmapClickAt searches those, so picking answers for
 * the picture on screen. Map coordinates are centred on zero and reach the level's scale on each
 * side.
 */
#include "game/space/starmap.h"

#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/sprite.h"
#include "engine/viewport.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/base/clock.h"
#include "game/base/tracked.h"
#include "game/base/fontmgr.h"
#include "game/base/icon.h"
#include "game/base/random.h"
#include "engine/dirty.h"
#include "game/scene/objmgr.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "game/space/bodies.h"
#include "game/space/atmosphere.h"
#include "game/space/galaxy.h"
#include "game/space/sky.h"
#include "game/space/system_bodies.h"
#include "game/space/system_file.h"
#include "game/station/nav.h"
#include "game/ui/window.h"
#include "zwk/color.h"
#include "zwk/mouse.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRoot3 = 1.7320508f;
// The system box is cut into 16 cells along each axis for the cell cursor; starmapCellToPoint and
// starmapPointToCell build on the same division, with 8 as its half.
constexpr int kCells = 16;
constexpr float kFallbackScale = 33554432.0f;  // a system without orbits
constexpr int kPickRadius = 3;                 // pixels round an item's dot that pick it
constexpr int kOrbitSegments = 30;
constexpr int kSectorCells = 32 * 32 * 32;
constexpr int kNebulaDust = 0x80000;  // view flag: the nebula's dust at the system level
constexpr int kNebulaDustPoints = 2000;
constexpr uint32_t kNebulaDustSeed = 0x4E42;

// The angles and default zoom outlive closing: starmapOpen carries this struct over, while
// starmapReset puts it back to these values.
struct Camera {
    float spinX = 0.0f;
    float spinY = 0.0f;
    float zoom = 1.0f;         // distance = scale x zoom
    float defaultZoom = 1.0f;  // the zoom of a re-framed camera
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// Left, top, right and bottom in viewport pixels, the last two inclusive. The box may reach past
// the viewport's edges, and it counts only while shown is set in the current frame.
struct HitBox {
    int box[4];
    float depth;
    bool shown;
};

// One drawn item of the ship levels, for picking.
struct Node {
    void* item;
    int kind;
    int x, y;
    float depth;
};

// The pointers to the viewport, eye, light, tables, sprites and icons are owned here and freed by
// starmapClose. Overwriting the struct without closing first would leak them. A first component of
// -1 in courseSector or cell means that none is set.
struct Map {
    Camera camera;
    Viewport* viewport = nullptr;
    Object3D* eye = nullptr;
    Light* light = nullptr;
    float savedAmbient = 0.0f;
    int windowSlot = -1;
    int x = 0, y = 0, width = 0, height = 0;
    StarmapOverlayFn overlay = nullptr;
    StarmapBodyFn onBody = nullptr;
    StarmapPointFn onPoint = nullptr;
    int level = 0;
    // No flag set equals -1, so the first draw after opening frames the camera afresh.
    int lastFlags = -1;
    int viewSector[3] = {};
    int viewSystem[3] = {};
    // Cell tables: the quadrant's sector codes (level 1), the view sector's star descriptors
    // (level 2, -1 none).
    int8_t quadrantMap[64] = {};
    int32_t* sectorTable = nullptr;
    int gridSize = 0;
    int cursor[3] = {};
    int hovered[3] = {};
    int courseSector[3] = {-1, -1, -1};
    int courseSystem[3] = {-1, -1, -1};
    int courseValue = 0;
    int cell[3] = {-1, -1, -1};
    bool pointMode = false;
    float point[3] = {};
    int selectedBody = -1;
    void* currentItem = nullptr;
    int currentKind = kStarmapItemNone;
    int currentBody = -1;
    bool wasDown = false;
    // The body list of the view system with its icons (level 4), made when the view moved.
    bool listLoaded = false;
    int listSector[3] = {};
    int listSystem[3] = {};
    SpriteAnim** listSprites = nullptr;
    SystemBody* list = nullptr;
    int listCount = 0;
    // One icon and one screen box per body of the view system: sized to its body list.
    std::vector<SpriteAnim*> icons;
    std::vector<HitBox> hits;
    std::vector<Node> nodes;
    int drawnIcons = 0;
    int drawnOrbits = 0;
    int drawnDust = 0;
};
Map g_map;
double g_timers[7] = {};

// Components run 0..31. They are not masked, so a larger value would spill into the next channel.
int rgb(int r, int g, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

const QVSystem* view_system()
{
    return spaceFindSystem(g_map.viewSector, g_map.viewSystem);
}

// Before the first draw no level is set; the camera is then placed for the system level.
int view_level()
{
    return g_map.level != 0 ? g_map.level : kStarmapSystemView;
}

// Puts the eye on a sphere round the origin from yaw and pitch and turns it to the centre. With
// both angles 0 it stands at (0, 0, -distance). Whatever changes an angle or the zoom calls this;
// it does nothing while the map has no eye.
void place_camera()
{
    if (g_map.eye == nullptr) {
        return;
    }
    const Camera& c = g_map.camera;
    const float distance = starmapLevelScale(view_level()) * c.zoom;
    const float cp = std::cos(c.pitch);
    objSetPosition(g_map.eye, distance * cp * std::sin(c.yaw), distance * std::sin(c.pitch),
                   -distance * cp * std::cos(c.yaw));
    objPointAt(g_map.eye, Vec3{0.0f, 0.0f, 0.0f}, 2, 0, 1, -1);
}

// A point of the view in viewport pixels; false behind the camera.
bool project(const Vec3& world, int* sx, int* sy, float* depth)
{
    Vec3 c;
    polyWorldToCamera(world, c);
    if (c.z <= 1.0f) {
        return false;
    }
    const ViewportProjection& p = viewportProjection();
    *sx = static_cast<int>(p.centre_x + p.scale_x * c.x / c.z);
    *sy = static_cast<int>(p.centre_y + p.scale_y * c.y / c.z);
    *depth = c.z;
    return true;
}

// Builds a point from coordinates given for axes named at run time, so one loop can draw the lines
// of all three directions.
Vec3 axis_point(int a, float u, int b, float v, int c, float w)
{
    float p[3] = {};
    p[a] = u;
    p[b] = v;
    p[c] = w;
    return Vec3{p[0], p[1], p[2]};
}

// The grid box: the twelve edges in the edge colour; on each face beyond the camera (or on the
// centre planes under kStarmapGridCentre) the 15 inner lines of each chosen family (the lines
// that run along axis x, y or z).
void draw_grid(int flags, float s, int gridColour, int edgeColour)
{
    const float e[2] = {-s, s};
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        const int c = (a + 2) % 3;
        for (float u : e) {
            for (float v : e) {
                polyDrawLine3D(axis_point(a, -s, b, u, c, v), axis_point(a, s, b, u, c, v), edgeColour);
            }
        }
    }
    const int families = flags & (kStarmapGridX | kStarmapGridY | kStarmapGridZ);
    if (families == 0 || g_map.eye == nullptr) {
        return;
    }
    const float eye[3] = {g_map.eye->position.x, g_map.eye->position.y, g_map.eye->position.z};
    const bool centre = (flags & kStarmapGridCentre) != 0;
    for (int f = 0; f < 3; ++f) {
        for (int side = 0; side < 2; ++side) {
            const float plane = e[side];
            // A face is skipped when the camera is on its side of the centre, which leaves the far
            // faces as a background. In centre mode one pass per axis is enough, so the second is
            // skipped.
            if (centre ? side == 1 : eye[f] * plane >= 0.0f) {
                continue;  // a face on the camera's side would hide the view
            }
            const float at = centre ? 0.0f : plane;
            for (int a = 0; a < 3; ++a) {
                // A line along axis a cannot stand on the face across that same axis. The shift
                // relies on the X, Y and Z flags being neighbouring bits in this order.
                if (a == f || (families & (kStarmapGridX << a)) == 0) {
                    continue;
                }
                // The three axis numbers add up to 3, so this is the remaining one, along which
                // the lines are spaced.
                const int across = 3 - a - f;
                for (int i = 1; i < 16; ++i) {
                    // Steps of an eighth of the half width: with s = 8 the lines stand at -7, -6
                    // up to 7, which makes 16 divisions.
                    const float v = -s + s * static_cast<float>(i) / 8.0f;
                    polyDrawLine3D(axis_point(a, -s, across, v, f, at), axis_point(a, s, across, v, f, at), gridColour);
                }
            }
        }
    }
}

void draw_cell_box(int colour)
{
    if (g_map.cell[0] < 0) {
        return;
    }
    float centre[3];
    starmapCellToPoint(g_map.cell, centre);
    // Half a cell: the box is 2s wide and has 16 cells, so a cell is s / 8 wide and reaches s / 16
    // to each side of its centre.
    const float h = starmapScale() / 16.0f;
    const float lo[3] = {centre[0] - h, centre[1] - h, centre[2] - h};
    const float hi[3] = {centre[0] + h, centre[1] + h, centre[2] + h};
    // Each of the four passes draws one edge along x, one along y and one along z, twelve in all.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const float a = i == 0 ? lo[1] : hi[1];
            const float b = j == 0 ? lo[2] : hi[2];
            polyDrawLine3D(Vec3{lo[0], a, b}, Vec3{hi[0], a, b}, colour);
            const float c = i == 0 ? lo[0] : hi[0];
            polyDrawLine3D(Vec3{c, lo[1], b}, Vec3{c, hi[1], b}, colour);
            polyDrawLine3D(Vec3{c, j == 0 ? lo[1] : hi[1], lo[2]}, Vec3{c, j == 0 ? lo[1] : hi[1], hi[2]}, colour);
        }
    }
}

// Writes a filled disc straight into the map's 8-bit rows, clipped pixel by pixel. Radius 0 is one
// pixel, 1 a plus of five, 2 a disc of thirteen.
void draw_dot(int x, int y, int radius, int colour)
{
    Viewport* v = g_map.viewport;
    for (int j = -radius; j <= radius; ++j) {
        for (int i = -radius; i <= radius; ++i) {
            const int px = x + i;
            const int py = y + j;
            if (px >= 0 && py >= 0 && px < v->width && py < v->height && i * i + j * j <= radius * radius) {
                v->buffer[static_cast<std::ptrdiff_t>(py) * v->pitch + px] = static_cast<uint8_t>(colour);
            }
        }
    }
}

void draw_label(int x, int y, const char* text, int colour)
{
    Viewport* v = g_map.viewport;
    // A label is dropped as a whole when its start lies outside or its height would pass the
    // bottom row. Only the width is cut, by the room left in the row. A null text draws nothing,
    // which add_node relies on for shots.
    if (text == nullptr || x < 0 || y < 0 || x >= v->width || y + fontHeight() >= v->height) {
        return;
    }
    fontDrawText8(v->buffer + static_cast<std::ptrdiff_t>(y) * v->pitch + x, text, v->width - x, v->pitch, colour);
}

// A line from a point straight down to the base plane of the box.
void draw_drop_line(const Vec3& p, float s, int colour)
{
    polyDrawLine3D(p, Vec3{p.x, -s, p.z}, colour);
}

// The course marker from a point of the map to another: the helm's dashes, or a plain line where
// the course is shorter than one of them.
void draw_course(const Vec3& from, const Vec3& to)
{
    if (helmDrawCourseLine3D(from, to) == 0) {
        polyDrawLine3D(from, to, rgb(31, 31, 0));
    }
}

void free_tables()
{
    delete[] g_map.sectorTable;
    g_map.sectorTable = nullptr;
    // A zero grid size also switches the cell cursor off: starmapMoveCursor and
    // starmapCursorOccupied test it before touching a cell.
    g_map.gridSize = 0;
}

// The x coordinate runs fastest in both tables. Cell (1, 2, 3) of the quadrant is entry 1 + 8 + 48
// = 57; cell (5, 2, 1) of a sector is 5 + 64 + 1024 = 1093. Cells are not range-checked here, so
// the caller must stay inside the grid.
bool cell_occupied(const int cell[3])
{
    if (g_map.level == kStarmapQuadrantView) {
        return g_map.quadrantMap[cell[0] + 4 * cell[1] + 16 * cell[2]] > 0;
    }
    if (g_map.level == kStarmapSectorView && g_map.sectorTable != nullptr) {
        return g_map.sectorTable[cell[0] + 32 * cell[1] + 1024 * cell[2]] != -1;
    }
    return false;
}

// Moving the cell cursor makes the cell the current thing, in place of a ship or object picked
// earlier.
void cursor_is_current()
{
    g_map.currentItem = nullptr;
    g_map.currentKind = kStarmapItemCell;
}

void build_level_table(int level)
{
    // The old table goes first, since a sector's table is an allocation that the next line of work
    // would overwrite.
    free_tables();
    if (level == kStarmapQuadrantView) {
        const int8_t* cells = spaceGetQuadrantMap();
        if (cells != nullptr) {
            // The quadrant codes are copied, so the map does not depend on the source afterwards;
            // without a source the quadrant is shown empty.
            std::memcpy(g_map.quadrantMap, cells, sizeof g_map.quadrantMap);
        } else {
            std::memset(g_map.quadrantMap, 0, sizeof g_map.quadrantMap);
        }
        g_map.gridSize = 4;
        // The cursor starts on the place being viewed: its sector here, its system in the sector
        // case below.
        std::copy(g_map.viewSector, g_map.viewSector + 3, g_map.cursor);
    } else if (level == kStarmapSectorView) {
        const int quadrant[3] = {0, 0, 0};
        g_map.sectorTable = spaceBuildSectorTable(quadrant, g_map.viewSector);
        g_map.gridSize = 32;
        std::copy(g_map.viewSystem, g_map.viewSystem + 3, g_map.cursor);
    }
}

void free_body_list()
{
    if (g_map.listSprites != nullptr || g_map.list != nullptr) {
        spaceFreeBodySprites(g_map.listSprites, g_map.list, g_map.listCount);
    }
    g_map.listSprites = nullptr;
    g_map.list = nullptr;
    g_map.listCount = 0;
    g_map.listLoaded = false;
}

// The system level's body list and icons, made again only when the view moved.
void load_system_level()
{
    if (g_map.listLoaded && std::equal(g_map.viewSector, g_map.viewSector + 3, g_map.listSector) &&
        std::equal(g_map.viewSystem, g_map.viewSystem + 3, g_map.listSystem)) {
        return;
    }
    free_body_list();
    const int quadrant[3] = {0, 0, 0};
    spaceMakeBodyIcons(quadrant, g_map.viewSector, g_map.viewSystem, &g_map.listSprites, &g_map.list, &g_map.listCount);
    std::copy(g_map.viewSector, g_map.viewSector + 3, g_map.listSector);
    std::copy(g_map.viewSystem, g_map.viewSystem + 3, g_map.listSystem);
    // Set even when the system has no bodies, so that an empty system is not loaded again on each
    // draw.
    g_map.listLoaded = true;
    for (int i = 0; i < g_map.listCount && g_map.listSprites != nullptr; ++i) {
        if (g_map.listSprites[i] != nullptr) {
            spriteAdvance(g_map.listSprites[i]);  // its pixels in the game's palette
        }
    }
    // The second set of icons, one per record of the system file, must follow the same view; this
    // also sizes the hit boxes.
    starmapLoadBodyIcons();
}

// The cell table is held only at the quadrant and sector levels. The body list is kept when the
// system level is left, so coming back to the same system costs nothing.
void enter_level(int level)
{
    g_map.level = level;
    if (level == kStarmapQuadrantView || level == kStarmapSectorView) {
        build_level_table(level);
    } else {
        free_tables();
    }
    if (level == kStarmapSystemView) {
        load_system_level();
    }
}

// True when the ship has a model and is in the very system the map shows; only then can its model
// position be used as a point of the map.
bool ship_in_view(const Ship* ship)
{
    return ship != nullptr && ship->model != nullptr && std::equal(ship->sector, ship->sector + 3, g_map.viewSector) &&
           std::equal(ship->system, ship->system + 3, g_map.viewSystem);
}

// Draws an icon at a point of the map into the map's own buffer (whatever the render mode), at its
// picture size at the re-framed distance, growing as the camera zooms in, and keeps its screen box;
// false when it is off the view.
bool draw_icon(SpriteAnim* sprite, const Vec3& at, HitBox* hit)
{
    const auto* image = sprite != nullptr ? static_cast<const uint8_t*>(spriteGetFrameImage(sprite)) : nullptr;
    const int w = sprite != nullptr ? spriteGetFrameWidth(sprite) : 0;
    const int h = sprite != nullptr ? spriteGetFrameHeight(sprite) : 0;
    int sx = 0, sy = 0;
    float depth = 0.0f;
    if (image == nullptr || w <= 0 || h <= 0 || !project(at, &sx, &sy, &depth)) {
        return false;
    }
    // The picture grows as the zoom falls: with a default of 1 and a zoom of 0.5 a 32-pixel icon
    // is drawn 64 wide. The clamps below hold it between one pixel and four times its size.
    const float grow = g_map.camera.zoom > 0.0f ? g_map.camera.defaultZoom / g_map.camera.zoom : 1.0f;
    const int dw = std::clamp(static_cast<int>(static_cast<float>(w) * grow), 1, 4 * w);
    const int dh = std::clamp(static_cast<int>(static_cast<float>(h) * grow), 1, 4 * h);
    const int left = sx - dw / 2;
    const int top = sy - dh / 2;
    Viewport* v = g_map.viewport;
    if (left + dw <= 0 || top + dh <= 0 || left >= v->width || top >= v->height) {
        return false;
    }
    // Starts at the first row inside the viewport when the icon hangs over the top; the columns do
    // the same at the left edge. The source row is y * h / dh, the nearest pixel with no
    // smoothing.
    for (int y = std::max(0, -top); y < dh && top + y < v->height; ++y) {
        const uint8_t* row = image + static_cast<std::ptrdiff_t>(y * h / dh) * w;
        uint8_t* out = v->buffer + static_cast<std::ptrdiff_t>(top + y) * v->pitch;
        for (int x = std::max(0, -left); x < dw && left + x < v->width; ++x) {
            const uint8_t p = row[x * w / dw];
            // Zero is the transparent pixel, so what was drawn before shows through.
            if (p != 0) {
                out[left + x] = p;
            }
        }
    }
    if (hit != nullptr) {
        hit->box[0] = left;
        hit->box[1] = top;
        // The far edges are inclusive, to match the <= tests in starmapClickAt.
        hit->box[2] = left + dw - 1;
        hit->box[3] = top + dh - 1;
        hit->depth = depth;
        hit->shown = true;
    }
    ++g_map.drawnIcons;
    return true;
}

// Orbits are taken round the map's origin, where the central body stands, counted from time 0. The
// time must be in the unit of the orbit's period.
Vec3 orbit_position(const QVOrbitFields& o, double t)
{
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    float at[3];
    OrbitPositionAtTime(centre, at, o.majorAngle, o.minorAngle, o.major, o.minor, 0.0, o.period, t);
    return Vec3{at[0], at[1], at[2]};
}

void draw_orbit(const QVOrbitFields& o, int colour)
{
    // Thirty equal steps in time make one period, so the last point falls on the first and the
    // curve closes.
    const double step = static_cast<double>(o.period) / kOrbitSegments;
    Vec3 previous = orbit_position(o, 0.0);
    for (int k = 1; k <= kOrbitSegments; ++k) {
        const Vec3 next = orbit_position(o, step * k);
        polyDrawLine3D(previous, next, colour);
        previous = next;
    }
    ++g_map.drawnOrbits;
}

void draw_quadrant_level()
{
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                const int code = g_map.quadrantMap[i + 4 * j + 16 * k];
                int sx = 0, sy = 0;
                float depth = 0.0f;
                // The four cells are one unit wide and centred at -1.5, -0.5, 0.5 and 1.5, which
                // fits the level's scale of 2. hover_nearest_cell uses the same offsets.
                if (code > 0 && project(Vec3{i - 1.5f, j - 1.5f, k - 1.5f}, &sx, &sy, &depth)) {
                    draw_dot(sx, sy, 2, spaceGridColour(code));
                }
            }
        }
    }
}

void draw_sector_level()
{
    if (g_map.sectorTable == nullptr) {
        return;
    }
    for (int n = 0; n < kSectorCells; ++n) {
        const int32_t star = g_map.sectorTable[n];
        if (star == -1) {
            continue;
        }
        // Takes the table index apart again: 1093 gives i = 5, j = 2 and k = 1.
        const int i = n & 31;
        const int j = (n >> 5) & 31;
        const int k = n >> 10;
        int sx = 0, sy = 0;
        float depth = 0.0f;
        if (project(Vec3{i - 15.5f, j - 15.5f, k - 15.5f}, &sx, &sy, &depth)) {
            // Only the low byte of the descriptor chooses the colour.
            draw_dot(sx, sy, 0, spaceStarColour(star & 255));
        }
    }
}

void draw_system_level(Ship* ship, int flags, float s)
{
    const int dropColour = rgb(0, 10, 14);
    // Boxes of the last frame are switched off first, so a body that is not drawn this time cannot
    // be clicked.
    for (HitBox& h : g_map.hits) {
        h.shown = false;
    }
    if (ship_in_view(ship)) {
        int sx = 0, sy = 0;
        float depth = 0.0f;
        if (project(ship->model->position, &sx, &sy, &depth)) {
            draw_dot(sx, sy, 2, rgb(0, 31, 0));
        }
        if ((flags & kStarmapDropLines) != 0) {
            draw_drop_line(ship->model->position, s, dropColour);
        }
    }
    for (int i = 0; i < g_map.listCount && g_map.listSprites != nullptr; ++i) {
        // Moons are left out, since at this scale they would sit on top of their planet.
        if (g_map.list[i].type == kSystemBodyMoon) {
            continue;
        }
        const float* p = g_map.list[i].position;
        // These icons keep no hit box; clicking goes by the body records drawn below.
        if (draw_icon(getPlanetIcon(i, kStarmapItemBody), Vec3{p[0], p[1], p[2]}, nullptr) &&
            (flags & kStarmapDropLines) != 0) {
            draw_drop_line(Vec3{p[0], p[1], p[2]}, s, dropColour);
        }
    }
    const QVSystem* system = view_system();
    if (ship == nullptr || system == nullptr) {
        return;
    }
    const int orbitColour = rgb(0, 14, 20);
    const int selectColour = rgb(31, 31, 0);
    const double now = static_cast<double>(timeGetTick20());
    // Limited by the hit boxes too, because the loop writes into them by body index.
    const int count = std::min<int>(system->bodyCount, static_cast<int>(g_map.hits.size()));
    Vec3 selectedAt{};
    bool selectedShown = false;
    for (int i = 0; i < count; ++i) {
        const QVBody* body = system->bodies[i];
        if (body == nullptr) {
            continue;
        }
        SpriteAnim* icon = i < static_cast<int>(g_map.icons.size()) ? g_map.icons[i] : nullptr;
        // Body 0 is the centre of the system and has no orbit to draw. As it leaves the loop here,
        // selecting it gives neither a label nor a course line.
        if (i == 0) {
            draw_icon(icon, Vec3{0.0f, 0.0f, 0.0f}, &g_map.hits[0]);
            continue;
        }
        // Only bodies that circle body 0 are drawn; an orbit round another body would be wrongly
        // centred on the origin.
        if (spaceBodyParentIndex(system, i) != 0) {
            continue;
        }
        const QVOrbitFields& o = body->orbit;
        if (o.major == 0.0f && o.minor == 0.0f) {
            break;  // the bodies after one without an orbit are not on the map
        }
        draw_orbit(o, i == g_map.selectedBody ? selectColour : orbitColour);
        const Vec3 at = orbit_position(o, now);
        draw_icon(icon, at, &g_map.hits[i]);
        // The position is remembered even when the icon was not drawn, so the label and course
        // line can still be placed.
        if (i == g_map.selectedBody) {
            selectedAt = at;
            selectedShown = true;
        }
    }
    if (selectedShown) {
        const HitBox& h = g_map.hits[g_map.selectedBody];
        int sx = 0, sy = 0;
        float depth = 0.0f;
        // The label stands to the right of the icon; without a box it goes beside the projected
        // position, and without that it is left out.
        if (h.shown) {
            draw_label(h.box[2] + 2, h.box[1], system->bodies[g_map.selectedBody]->name, selectColour);
        } else if (project(selectedAt, &sx, &sy, &depth)) {
            draw_label(sx + 4, sy, system->bodies[g_map.selectedBody]->name, selectColour);
        }
        if (ship_in_view(ship)) {
            draw_course(ship->model->position, selectedAt);
        }
    }
    if (ship_in_view(ship)) {
        const Vec3 from = ship->model->position;
        const bool here = std::equal(g_map.courseSector, g_map.courseSector + 3, g_map.viewSector) &&
                          std::equal(g_map.courseSystem, g_map.courseSystem + 3, g_map.viewSystem);
        if (!here && g_map.courseSector[0] >= 0) {
            float a[3] = {from.x, from.y, from.z};
            float b[3];
            for (int k = 0; k < 3; ++k) {
                b[k] = 2.0f * s *
                       (2.0f * s * static_cast<float>(g_map.courseSector[k] - g_map.viewSector[k]) +
                        static_cast<float>(g_map.courseSystem[k] - g_map.viewSystem[k]));
            }
            // The target lies in another system and so usually outside the box; the line is cut at
            // the box's faces and dropped when it misses the box.
            if (starmapClipSegment(a, b, s) != 0) {
                draw_course(Vec3{a[0], a[1], a[2]}, Vec3{b[0], b[1], b[2]});
            }
        }
        // The cell cursor comes before the free point. No line is drawn when the ship is already
        // in the chosen cell.
        if (g_map.cell[0] >= 0) {
            int own[3];
            const float p[3] = {from.x, from.y, from.z};
            starmapPointToCell(p, own);
            if (!std::equal(own, own + 3, g_map.cell)) {
                float centre[3];
                starmapCellToPoint(g_map.cell, centre);
                draw_course(from, Vec3{centre[0], centre[1], centre[2]});
            }
        } else if (g_map.pointMode) {
            draw_course(from, Vec3{g_map.point[0], g_map.point[1], g_map.point[2]});
        }
    }
    draw_cell_box(rgb(31, 31, 31));
}

// The current nebula as a haze of dust in the upper half of its sphere, thinning toward its core.
// The points come from a fixed seed, so the haze stands still and the game's own sequence is kept.
void draw_nebula_dust()
{
    // With no nebula, or one without size, nothing is drawn. This return stands before the seed is
    // pushed, so push and pop stay paired.
    const Object3D* nebula = nebulaGetModel();
    const double r = nebula != nullptr ? nebula->maxPointDistance : 0.0;
    if (!(r > 0.0)) {
        return;
    }
    const double r2 = r * r;
    const auto radius = static_cast<float>(r);
    randomPushSeed(kNebulaDustSeed);
    for (int i = 0; i < kNebulaDustPoints; ++i) {
        const float x = randomFloat(2.0f * radius) - radius;
        // y runs from 0 to the radius while x and z run both ways, which gives the upper half.
        const float y = randomFloat(radius);
        const float z = randomFloat(2.0f * radius) - radius;
        const double d2 = static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
        // The squared distance as a class 0..31 of the squared radius. Classes up to 5 are
        // dropped, which leaves a hole of about 0.44 of the radius; points past the radius are the
        // corners of the random box. The three random calls come before the test, so each point
        // uses the same share of the sequence.
        const int distanceClass = static_cast<int>(31.0 * d2 / r2);
        if (d2 > r2 || distanceClass <= 5) {
            continue;
        }
        int sx = 0, sy = 0;
        float depth = 0.0f;
        const Vec3 at{nebula->position.x + x, nebula->position.y + y, nebula->position.z + z};
        if (project(at, &sx, &sy, &depth)) {
            // Brightest at the middle of the shell, dim at its core and its rim.
            const int shade = std::max(4, 31 - std::abs(distanceClass - 18) * 2);
            draw_dot(sx, sy, 0, rgb(shade * 3 / 4, shade / 3, shade));
            ++g_map.drawnDust;
        }
    }
    randomPopSeed();
}

// Any one of the three flag bits hides a ship, as does the name, compared without regard to case.
bool ship_hidden_from_map(const Ship* ship)
{
    return (ship->flags & (0x10000000u | 0x2000000u | 0x400000u)) != 0 ||
           strcasecmp(ship->name, "external camera") == 0;
}

// Draws one item of a ship level and records it for picking. The kind must match the real type
// behind the item pointer, since the label below casts by it.
void add_node(void* item, int kind, const Vec3& world, const Ship* from, float s, int flags, int colour)
{
    // Without a ship to centre on, or without its model, the world position is used as it is.
    Vec3 p = world;
    if (from != nullptr && from->model != nullptr) {
        // Into the ship's own axes, the ship at the centre.
        Vec3 local;
        objPointToLocal(local, from->model, world);
        p = local;
    }
    int sx = 0, sy = 0;
    float depth = 0.0f;
    // Items outside the box or behind the camera are neither drawn nor recorded, so they cannot be
    // picked.
    if (std::fabs(p.x) > s || std::fabs(p.y) > s || std::fabs(p.z) > s || !project(p, &sx, &sy, &depth)) {
        return;
    }
    draw_dot(sx, sy, 1, colour);
    if ((flags & kStarmapDropLines) != 0) {
        draw_drop_line(p, s, rgb(0, 10, 14));
    }
    g_map.nodes.push_back(Node{item, kind, sx, sy, depth});
    // The current item is compared by address and kind only and never followed, so one that has
    // since been deleted does no harm here.
    if (item == g_map.currentItem && kind == g_map.currentKind) {
        const char* name = kind == kStarmapItemShip     ? static_cast<Ship*>(item)->name
                           : kind == kStarmapItemObject ? static_cast<WorldObject*>(item)->name
                                                        : nullptr;
        draw_label(sx + 4, sy - 4, name, rgb(31, 31, 31));
    }
}

void draw_ship_level(Ship* ship, int flags, float s)
{
    // Nodes hold plain pointers to ships, shots and objects, so the list is made anew on each
    // draw.
    g_map.nodes.clear();
    // The ship decides which system counts as here; without one the map's view does.
    const int* sector = ship != nullptr ? ship->sector : g_map.viewSector;
    const int* system = ship != nullptr ? ship->system : g_map.viewSystem;
    auto here = [&](const int* a, const int* b) {
        return std::equal(a, a + 3, sector) && std::equal(b, b + 3, system);
    };
    if ((flags & kStarmapShowShips) != 0) {
        for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
            if (other->model != nullptr && !ship_hidden_from_map(other) && here(other->sector, other->system)) {
                add_node(other, kStarmapItemShip, other->model->position, ship, s, flags,
                         other == ship ? rgb(0, 31, 0) : rgb(31, 8, 8));
            }
        }
    }
    if ((flags & kStarmapShowShots) != 0) {
        // Shots and objects are not compared by system as ships are; only the box test in add_node
        // limits them.
        for (Shot* shot = shotNext(nullptr); shot != nullptr; shot = shotNext(shot)) {
            add_node(shot, kStarmapItemShot, Vec3{shot->position[0], shot->position[1], shot->position[2]}, ship, s,
                     flags, rgb(31, 20, 0));
        }
    }
    static const int kObjectFlags[4][2] = {
        {kStarmapShowObjects1, 1}, {kStarmapShowObjects3, 3}, {kStarmapShowObjects4, 4}, {kStarmapShowObjects2, 2}};
    for (const auto& [bit, type] : kObjectFlags) {
        if ((flags & bit) == 0) {
            continue;
        }
        for (WorldObject* o = objmgrFindByType(nullptr, type); o != nullptr; o = objmgrFindByType(o, type)) {
            if (o->model != nullptr) {
                add_node(o, kStarmapItemObject, o->model->position, ship, s, flags, rgb(20, 20, 31));
            }
        }
    }
}

void hover_nearest_cell(int mx, int my)
{
    // Finds the occupied cell whose projected centre is nearest to the pixel, by squared distance
    // and with no upper limit. On a tie the first one found stays. When no cell qualifies the
    // hovered cell is left unchanged.
    int best = -1;
    int bestDistance = 0;
    const int n = g_map.gridSize;
    // Half the span between the first and last cell centre: 1.5 for 4 cells, 15.5 for 32, the
    // offsets used when drawing.
    const float half = (static_cast<float>(n) - 1.0f) / 2.0f;
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const int cell[3] = {i, j, k};
                int sx = 0, sy = 0;
                float depth = 0.0f;
                if (!cell_occupied(cell) || !project(Vec3{i - half, j - half, k - half}, &sx, &sy, &depth)) {
                    continue;
                }
                const int d = (sx - mx) * (sx - mx) + (sy - my) * (sy - my);
                if (best < 0 || d < bestDistance) {
                    // Packs the cell into one number with the grid size as base; the lines after
                    // the loop take it apart again.
                    best = i + n * j + n * n * k;
                    bestDistance = d;
                }
            }
        }
    }
    if (best >= 0) {
        g_map.hovered[0] = best % n;
        g_map.hovered[1] = (best / n) % n;
        g_map.hovered[2] = best / (n * n);
    }
}

// A press that starts this frame over the map is a click at its viewport pixel.
void take_mouse()
{
    const bool down = (mouse_get_buttons() & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) != 0;
    const bool starts = down && !g_map.wasDown;
    // Stored before any return, so a press that began outside the map and is dragged onto it does
    // not count as a click.
    g_map.wasDown = down;
    if (!starts) {
        return;
    }
    int mx = 0;
    int my = 0;
    mouse_get_position(&mx, &my);
    // From screen to window to map pixel; a press outside the rectangle is ignored.
    mx -= windowGetX() + g_map.x;
    my -= windowGetY() + g_map.y;
    if (mx < 0 || my < 0 || mx >= g_map.width || my >= g_map.height) {
        return;
    }
    starmapClickAt(mx, my);
}

// Every other light off while the map draws (restored after), the map's light at its camera.
constexpr int kSavedLights = 64;
Light* g_lightsOff[kSavedLights];
int g_lightsOffCount = 0;

void map_lights_on()
{
    g_map.savedAmbient = lightGetAmbient();
    g_lightsOffCount = 0;
    for (Light* l = lightNext(nullptr); l != nullptr; l = lightNext(l)) {
        // Only lights that are on are switched off and noted, so map_lights_off does not light
        // others. The table holds 64; lights beyond that stay on. The noted lights must stay alive
        // until the draw ends, the overlay call included.
        if (l != g_map.light && (l->flags & kLightOn) != 0 && g_lightsOffCount < kSavedLights) {
            g_lightsOff[g_lightsOffCount++] = l;
            lightOff(l);
        }
    }
    lightSetAmbient(0.2f);
    if (g_map.light != nullptr && g_map.eye != nullptr) {
        lightSetPosition(g_map.light, g_map.eye->position);
        lightOn(g_map.light);
    }
}

void map_lights_off()
{
    if (g_map.light != nullptr) {
        lightOff(g_map.light);
    }
    for (int i = 0; i < g_lightsOffCount; ++i) {
        lightOn(g_lightsOff[i]);
    }
    g_lightsOffCount = 0;
    lightSetAmbient(g_map.savedAmbient);
}

}  // namespace

// Makes the map in a rectangle of the current window. The whole state except the camera is reset,
// so callbacks, view, course and cursors have to be set after this call. When the rectangle does
// not fit the window or no viewport can be made, the map stays closed and starmapIsOpen gives 0.
void starmapOpen(Ship* ship, int x, int y, int width, int height, StarmapOverlayFn overlay)
{
    starmapClose();
    const Camera camera = g_map.camera;
    g_map = Map{};
    g_map.camera = camera;
    // The viewing angles and spin carry over from the last map, but a zoomed camera goes back to
    // its default.
    g_map.camera.zoom = camera.defaultZoom;
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    if (buffer == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > pitch ||
        y + height > windowGetHeight()) {
        return;
    }
    // The viewport draws directly into the window's pixels, so its rows are as far apart as the
    // window is wide.
    g_map.viewport = viewportNew(buffer + static_cast<std::ptrdiff_t>(y) * pitch + x, x, y, width, height, pitch,
                                 windowDrawRectOf, width / 2, height / 2, kPi / 3.0f, 1.0f, 1.0f, 1e6f, 0.5f, 0.0f);
    if (g_map.viewport == nullptr) {
        return;
    }
    g_map.windowSlot = windowGetCurrent();
    g_map.viewport->present_argument = g_map.windowSlot;
    g_map.x = x;
    g_map.y = y;
    g_map.width = width;
    g_map.height = height;
    g_map.overlay = overlay;
    g_map.eye = objNew();
    if (g_map.eye != nullptr) {
        viewportSetCamera(g_map.viewport, g_map.eye);
    }
    g_map.savedAmbient = lightGetAmbient();
    g_map.light = lightNew(0.75f, 0.0f, 0.0f, -1.0f);
    if (g_map.light != nullptr) {
        lightMakePoint(g_map.light);
        // The light stays off outside starmapDraw, so it does not shine on other scenes.
        lightOff(g_map.light);
    }
    if (ship != nullptr) {
        for (int i = 0; i < 3; ++i) {
            // Sector coordinates are held to 0..3 and system coordinates to 0..31, the ranges the
            // cell tables are indexed with.
            g_map.viewSector[i] = ship->sector[i] & 3;
            g_map.viewSystem[i] = ship->system[i] & 31;
        }
    }
    place_camera();
}

// Frees what starmapOpen and the levels made. Each step checks its pointer, so closing a closed
// map is harmless.
void starmapClose()
{
    if (g_map.viewport != nullptr) {
        // The camera is taken off the viewport before the eye object is freed, and the viewport
        // stops being the current one before it is freed itself.
        viewportClearCamera(g_map.viewport);
        if (viewportGetCurrent() == g_map.viewport) {
            viewportSetCurrent(nullptr);
        }
        viewportFree(g_map.viewport);
        g_map.viewport = nullptr;
        lightSetAmbient(g_map.savedAmbient);
    }
    if (g_map.eye != nullptr) {
        objFree(g_map.eye);
        g_map.eye = nullptr;
    }
    if (g_map.light != nullptr) {
        lightFree(g_map.light);
        g_map.light = nullptr;
    }
    starmapFreeBodyIcons();
    free_body_list();
    free_tables();
    g_map.nodes = std::vector<Node>();
    // Level 0 makes the next draw enter its level and build the tables just freed.
    g_map.level = 0;
    g_map.lastFlags = -1;
}

int starmapIsOpen()
{
    return g_map.viewport != nullptr ? 1 : 0;
}

int starmapGetLevel()
{
    return g_map.level;
}

// Half the width of the level's box. The quadrant and sector values are half their 4 and 32 cells
// at one unit each. Any other level, 0 included, takes the widest orbit of the viewed system plus
// a tenth: an extent of 1000 gives 1100.
float starmapLevelScale(int level)
{
    switch (level) {
    case kStarmapQuadrantView:
        return 2.0f;
    case kStarmapSectorView:
        return 16.0f;
    case kStarmapShipView:
        return 500000.0f;
    case kStarmapNearShipView:
        return 20000.0f;
    default: {
        const float extent = spaceSystemOrbitExtent(g_map.viewSector, g_map.viewSystem);
        return extent > 0.0f ? 1.1f * extent : kFallbackScale;
    }
    }
}

int starmapDraw(Ship* ship, int viewFlags)
{
    Viewport* v = g_map.viewport;
    if (v == nullptr || g_map.eye == nullptr) {
        return 0;
    }
    // When several view flags are set the first in this order wins; with none of them nothing is
    // drawn.
    const int level = (viewFlags & kStarmapSystemView) != 0     ? kStarmapSystemView
                      : (viewFlags & kStarmapShipView) != 0     ? kStarmapShipView
                      : (viewFlags & kStarmapNearShipView) != 0 ? kStarmapNearShipView
                      : (viewFlags & kStarmapSectorView) != 0   ? kStarmapSectorView
                      : (viewFlags & kStarmapQuadrantView) != 0 ? kStarmapQuadrantView
                                                                : 0;
    if (level == 0) {
        return 0;
    }
    Camera& c = g_map.camera;
    if (level != g_map.level) {
        enter_level(level);
        c.zoom = c.defaultZoom;
    } else if (level == kStarmapSystemView) {
        // Still at the system level, but the view may have moved to another system; the call
        // returns at once when it has not.
        load_system_level();
    }
    // Any change of the flags, even of a grid or drop-line option, brings the zoom back to its
    // default.
    if (viewFlags != g_map.lastFlags) {
        c.zoom = c.defaultZoom;
        g_map.lastFlags = viewFlags;
    }
    // The spin is applied per draw, so its speed follows the frame rate.
    starmapRotateBy(c.spinX, c.spinY);
    place_camera();
    const float s = starmapLevelScale(level);
    const float distance = s * c.zoom;
    // The box's corners are s x 1.732 from the centre. Outside that sphere the near plane is 1,
    // inside it a hundredth of the distance; the far plane just takes in the farthest corner. With
    // s = 16 and zoom 2 the distance is 32, more than 27.7, so the planes are 1 and 59.7.
    viewportSetClip(v, distance > s * kRoot3 ? 1.0f : 0.01f * distance, distance + s * kRoot3);
    Viewport* previous = viewportGetCurrent();
    viewportSetCurrent(v);
    map_lights_on();
    polyClearView8(static_cast<uint8_t>(rgb(0, 0, 0)));
    // Has to come before any level is drawn, since project() and the line drawing depend on the
    // camera set up here.
    polySetupCamera();
    g_map.drawnIcons = 0;
    g_map.drawnOrbits = 0;
    g_map.drawnDust = 0;
    draw_grid(viewFlags, s, rgb(0, 6, 10), rgb(0, 12, 18));
    switch (level) {
    case kStarmapQuadrantView:
        draw_quadrant_level();
        break;
    case kStarmapSectorView:
        draw_sector_level();
        break;
    case kStarmapSystemView:
        draw_system_level(ship, viewFlags, s);
        if ((viewFlags & kNebulaDust) != 0) {
            draw_nebula_dust();
        }
        break;
    default:
        draw_ship_level(ship, viewFlags, s);
        break;
    }
    // The station's picture over the map (its zero pixels let the map through).
    viewportDrawMask();
    if (g_map.overlay != nullptr) {
        g_map.overlay();
    }
    map_lights_off();
    // Done while the map is still the current viewport, because picking a cell projects the cells
    // again.
    take_mouse();
    viewportSetCurrent(previous);
    windowDrawRect(g_map.x, g_map.y, g_map.x + g_map.width, g_map.y + g_map.height);
    return 1;
}

// Takes a pixel relative to the map's corner. At the grid levels the nearest occupied cell becomes
// the cursor, at the system level a body is selected, and at the ship levels an item becomes
// current. A miss at the latter two changes nothing.
void starmapClickAt(int x, int y)
{
    if (g_map.viewport == nullptr) {
        return;
    }
    if (g_map.level == kStarmapQuadrantView || g_map.level == kStarmapSectorView) {
        hover_nearest_cell(x, y);
        std::copy(g_map.hovered, g_map.hovered + 3, g_map.cursor);
        cursor_is_current();
        return;
    }
    if (g_map.level == kStarmapSystemView) {
        int best = -1;
        for (int i = 0; i < static_cast<int>(g_map.hits.size()); ++i) {
            const HitBox& h = g_map.hits[i];
            // Where icons overlap, the one nearest to the camera wins.
            if (h.shown && x >= h.box[0] && x <= h.box[2] && y >= h.box[1] && y <= h.box[3] &&
                (best < 0 || h.depth < g_map.hits[best].depth)) {
                best = i;
            }
        }
        if (best >= 0) {
            g_map.selectedBody = best;
            g_map.currentBody = best;
            if (g_map.onBody != nullptr) {
                g_map.onBody(best);
            }
        }
        return;
    }
    const Node* front = nullptr;
    for (const Node& n : g_map.nodes) {
        // A square of 7 by 7 pixels round the dot counts as a hit, and the nearest item in depth
        // is taken.
        if (std::abs(n.x - x) <= kPickRadius && std::abs(n.y - y) <= kPickRadius &&
            (front == nullptr || n.depth < front->depth)) {
            front = &n;
        }
    }
    if (front != nullptr) {
        g_map.currentItem = front->item;
        g_map.currentKind = front->kind;
    }
}

// Shows a sector with the cursor on the given system. The table is built here and the level set at
// once, so a following sector-level draw does not enter the level again.
void starmapSetView(const int sector[3], const int system[3])
{
    for (int i = 0; i < 3; ++i) {
        g_map.viewSector[i] = sector[i] & 3;
        g_map.viewSystem[i] = system[i] & 31;
    }
    build_level_table(kStarmapSectorView);
    g_map.level = kStarmapSectorView;
    cursor_is_current();
    place_camera();
}

void starmapGetView(int sector[3], int system[3])
{
    std::copy(g_map.viewSector, g_map.viewSector + 3, sector);
    std::copy(g_map.viewSystem, g_map.viewSystem + 3, system);
}

// Sets the target of the course, not the cell cursor, which starmapMoveCursor and clicks move.
// Each component is masked into its range.
void starmapSetCursor(const int sector[3], const int system[3])
{
    for (int i = 0; i < 3; ++i) {
        g_map.courseSector[i] = sector[i] & 3;
        g_map.courseSystem[i] = system[i] & 31;
    }
}

void starmapGetCursor(int sector[3], int system[3])
{
    for (int i = 0; i < 3; ++i) {
        sector[i] = g_map.courseSector[i];
        system[i] = g_map.courseSystem[i];
    }
}

// Switched on, the viewed system becomes the course target and the value is stored with it.
// Switched off, the target is cleared to -1 while the value stays as it was.
void starmapCourseFromCursor(int on, int value)
{
    if (on != 0) {
        starmapSetCursor(g_map.viewSector, g_map.viewSystem);
        g_map.courseValue = value;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        g_map.courseSector[i] = -1;
        g_map.courseSystem[i] = -1;
    }
}

int starmapGetCourseValue()
{
    return g_map.courseValue;
}

// Each axis stops at the edge of the grid and does not wrap. Without a grid, at the system and
// ship levels, nothing happens.
void starmapMoveCursor(int dx, int dy, int dz)
{
    if (g_map.gridSize <= 0) {
        return;
    }
    const int d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
        g_map.cursor[i] = std::clamp(g_map.cursor[i] + d[i], 0, g_map.gridSize - 1);
    }
    cursor_is_current();
}

namespace {

// Walks the sector table one cell at a time in the given direction until it meets a star, and puts
// the cursor there. The starting cell is not tried again, so a lone star keeps the cursor where it
// is.
void step_system(int direction)
{
    if (g_map.level != kStarmapSectorView || g_map.sectorTable == nullptr) {
        return;
    }
    const int from = g_map.cursor[0] + 32 * g_map.cursor[1] + 1024 * g_map.cursor[2];
    for (int k = 1; k < kSectorCells; ++k) {
        // The second modulo lifts negative numbers: from cell 0 going back, -1 becomes 32767, the
        // last cell (31, 31, 31).
        const int n = ((from + direction * k) % kSectorCells + kSectorCells) % kSectorCells;
        if (g_map.sectorTable[n] != -1) {
            g_map.cursor[0] = n & 31;
            g_map.cursor[1] = (n >> 5) & 31;
            g_map.cursor[2] = n >> 10;
            cursor_is_current();
            return;
        }
    }
}

}  // namespace

void starmapNextSystem()
{
    step_system(1);
}

void starmapPrevSystem()
{
    step_system(-1);
}

void starmapGetCellCursor(int cell[3])
{
    std::copy(g_map.cursor, g_map.cursor + 3, cell);
}

// The grid size is tested first, since without a table the cursor still holds its old numbers.
int starmapCursorOccupied()
{
    return g_map.gridSize > 0 && cell_occupied(g_map.cursor) ? 1 : 0;
}

int starmapCursorColour()
{
    return starmapCursorOccupied() != 0 ? rgb(0, 31, 0) : rgb(14, 14, 14);
}

void starmapSetViewDirection(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f) {
        return;
    }
    // The camera stands at the direction times the distance, looking back at the centre.
    g_map.camera.pitch = std::asin(std::clamp(y / length, -1.0f, 1.0f));
    // The reverse of place_camera: (0, 0, -1) gives yaw 0 and (1, 0, 0) a quarter turn. A zero
    // vector has no direction and is ignored above.
    g_map.camera.yaw = std::atan2(x, -z);
    place_camera();
}

void starmapRotateBy(float dx, float dy)
{
    Camera& c = g_map.camera;
    if (dx != 0.0f || dy != 0.0f) {
        // The pitch stops at 1.5 radians, just short of straight up or down. A drag of 640 across
        // or 480 down turns the camera by 2 radians.
        c.pitch = std::clamp(c.pitch + 2.0f * dy / 480.0f, -1.5f, 1.5f);
        c.yaw += 2.0f * dx / 640.0f;
        place_camera();
    }
}

void starmapSetSpin(float x, float y)
{
    g_map.camera.spinX = x;
    g_map.camera.spinY = y;
}

void starmapGetSpin(float* x, float* y)
{
    if (x != nullptr) {
        *x = g_map.camera.spinX;
    }
    if (y != nullptr) {
        *y = g_map.camera.spinY;
    }
}

// Steps build on each other: 0.1 twice gives 0.9 x 0.9 = 0.81 of the distance. A positive step
// moves closer.
void starmapZoomBy(float step)
{
    g_map.camera.zoom *= 1.0f - step;
    place_camera();
}

// Also changes the default, so this is the zoom that level changes, flag changes and reopening go
// back to.
void starmapSetZoom(float factor)
{
    g_map.camera.zoom = factor;
    g_map.camera.defaultZoom = factor;
    place_camera();
}

void starmapZoomFromDefault(float step)
{
    // Measured from the default and not from the current zoom, so repeating the same step has no
    // further effect.
    g_map.camera.zoom = g_map.camera.defaultZoom * (1.0f - step);
    place_camera();
}

float starmapGetZoom()
{
    return g_map.camera.zoom;
}

// All three at -1 remove the cell cursor without telling the callback. Otherwise each value is
// clamped to 0..15, so (-1, 3, 20) becomes (0, 3, 15). Setting a cell ends point mode, as only one
// of the two may be active.
void starmapSetPointCursor(int cx, int cy, int cz)
{
    if (cx == -1 && cy == -1 && cz == -1) {
        g_map.cell[0] = g_map.cell[1] = g_map.cell[2] = -1;
        return;
    }
    g_map.cell[0] = std::clamp(cx, 0, kCells - 1);
    g_map.cell[1] = std::clamp(cy, 0, kCells - 1);
    g_map.cell[2] = std::clamp(cz, 0, kCells - 1);
    g_map.pointMode = false;
    if (g_map.onPoint != nullptr) {
        g_map.onPoint();
    }
}

// A point outside the box ends up in the nearest cell at its edge.
void starmapSetPointCursorAt(const float point[3])
{
    int cell[3];
    starmapPointToCell(point, cell);
    starmapSetPointCursor(cell[0], cell[1], cell[2]);
}

// Needs a cell that is already set; the step then goes through starmapSetPointCursor and so
// reaches the callback too.
void starmapMovePointCursor(int dx, int dy, int dz)
{
    if (g_map.cell[0] < 0) {
        return;
    }
    starmapSetPointCursor(g_map.cell[0] + dx, g_map.cell[1] + dy, g_map.cell[2] + dz);
}

// Answers 0 and leaves the output alone when no cell is set; a null output just asks whether there
// is one.
int starmapGetPointCursor(int cell[3])
{
    if (g_map.cell[0] < 0) {
        return 0;
    }
    if (cell != nullptr) {
        std::copy(g_map.cell, g_map.cell + 3, cell);
    }
    return 1;
}

void starmapCellToPoint(const int cell[3], float point[3])
{
    const float s = starmapScale();
    for (int i = 0; i < 3; ++i) {
        // The centre of the cell, hence the half. With a scale of 800, cell 10 lies at 2.5 x 100 =
        // 250.
        point[i] = (static_cast<float>(cell[i]) + 0.5f - 8.0f) * s / 8.0f;
    }
}

void starmapPointToCell(const float point[3], int cell[3])
{
    const float s = starmapScale();
    for (int i = 0; i < 3; ++i) {
        // Undoes starmapCellToPoint: the added s / 16 and the -0.5 cancel out, leaving point x 8 /
        // s + 8. At a scale of 800, 250 gives 10.5 and so cell 10. The clamp keeps points outside
        // the box in the edge cells.
        cell[i] = std::clamp(static_cast<int>((point[i] + s / 16.0f) / s * 8.0f - 0.5f + 8.0f), 0, kCells - 1);
    }
}

// Chooses a free point in place of a cell. Unlike starmapSetPointCursor it does not run the point
// callback.
void starmapSetPoint(const float point[3])
{
    std::copy(point, point + 3, g_map.point);
    g_map.pointMode = true;
    g_map.cell[0] = g_map.cell[1] = g_map.cell[2] = -1;
}

void starmapClearPoint()
{
    g_map.pointMode = false;
}

int starmapIsPointMode()
{
    return g_map.pointMode ? 1 : 0;
}

void starmapGetPoint(float point[3])
{
    std::copy(g_map.point, g_map.point + 3, point);
}

void starmapSetBodyClickCallback(StarmapBodyFn callback)
{
    g_map.onBody = callback;
}

void starmapSetPointCallback(StarmapPointFn callback)
{
    g_map.onPoint = callback;
}

void starmapSelectBody(int index)
{
    // Checked against the largest possible body count, not the viewed system's; readers of the
    // selection compare it with the real count themselves.
    g_map.selectedBody = index >= 0 && index < kQVMaxBodies ? index : -1;
}

int starmapGetSelectedBody()
{
    return g_map.selectedBody;
}

// A body that has been built as a ship with a model is where that model is; otherwise the record's
// own coordinates are used. The body must not be null.
Vec3 starmapBodyPosition(const QVBody* body)
{
    if (body->orbit.ship != nullptr && body->orbit.ship->model != nullptr) {
        return body->orbit.ship->model->position;
    }
    return Vec3{body->orbit.coords[0], body->orbit.coords[1], body->orbit.coords[2]};
}

float starmapScale()
{
    return starmapLevelScale(kStarmapSystemView);
}

void starmapSeedTimers()
{
    // A fixed seed gives the same offsets on each call. Each timer starts up to about 0.7 seconds
    // in the past, so they do not run in step.
    randomSetSeed(7);
    const double now = timeGetSeconds();
    for (double& t : g_timers) {
        t = now - randomNext() * 0.000021362956;
    }
}

const double* starmapTimers()
{
    return g_timers;
}

// One icon and one hit box for each record of the viewed system, in the same order, so that a body
// index fits both. Body 0 gets its own picture. An icon that fails to load stays null, and
// draw_icon passes over it.
void starmapLoadBodyIcons()
{
    starmapFreeBodyIcons();
    const QVSystem* system = view_system();
    const int count = system != nullptr ? std::max(0, static_cast<int>(system->bodyCount)) : 0;
    g_map.icons.assign(static_cast<size_t>(count), nullptr);
    g_map.hits.assign(static_cast<size_t>(count), HitBox{});
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i) {
        g_map.icons[i] = iconLoad(0, i == 0 ? "01qvs000.icn" : "01qvp000.icn", origin, 1.0f);
        if (g_map.icons[i] != nullptr) {
            spriteAdvance(g_map.icons[i]);  // its pixels in the game's palette
        }
    }
}

void starmapFreeBodyIcons()
{
    for (SpriteAnim* icon : g_map.icons) {
        if (icon != nullptr) {
            iconFree(icon);
        }
    }
    // Both lists are emptied together, so that no hit box outlives its icon.
    g_map.icons.clear();
    g_map.hits.clear();
}

int starmapBodyIconCount()
{
    int n = 0;
    for (const SpriteAnim* icon : g_map.icons) {
        n += icon != nullptr ? 1 : 0;
    }
    return n;
}

// Answers 0 for an index out of range and for a body not drawn in the last frame. The depth may be
// null, the box may not.
int starmapBodyHitBox(int index, int box[4], float* depth)
{
    if (index < 0 || index >= static_cast<int>(g_map.hits.size()) || !g_map.hits[index].shown) {
        return 0;
    }
    std::copy(g_map.hits[index].box, g_map.hits[index].box + 4, box);
    if (depth != nullptr) {
        *depth = g_map.hits[index].depth;
    }
    return 1;
}

void starmapHoveredCell(float out[3])
{
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(g_map.hovered[i]);
    }
}

void starmapSetCurrentItem(void* item, int kind)
{
    g_map.currentItem = item;
    g_map.currentKind = kind;
}

void* starmapGetCurrentItem(int* kind)
{
    if (kind != nullptr) {
        *kind = g_map.currentKind;
    }
    return g_map.currentItem;
}

// Stored unchecked; starmapGetCurrentBodyInfo tests it against the viewed system.
void starmapSetCurrentBody(int index)
{
    g_map.currentBody = index;
}

int starmapGetCurrentBody()
{
    return g_map.currentBody;
}

int starmapGetCurrentBodyInfo(const char** name, int* type)
{
    const QVSystem* system = view_system();
    const int i = g_map.currentBody;
    // The view may have moved since the index was set, so it is checked on each call. The name
    // handed out points into the system's record and is not a copy.
    if (system == nullptr || i < 0 || i >= system->bodyCount || system->bodies[i] == nullptr) {
        return 0;
    }
    if (name != nullptr) {
        *name = system->bodies[i]->name;
    }
    if (type != nullptr) {
        *type = system->bodies[i]->type;
    }
    return 1;
}

const QVBody* starmapGetSelectedBodyRecord()
{
    const QVSystem* system = view_system();
    const int i = g_map.selectedBody;
    return system != nullptr && i >= 0 && i < system->bodyCount ? system->bodies[i] : nullptr;
}

// The index counts in the body list made by spaceMakeBodyIcons, not in the system's records. The
// sprite stays the map's and is freed when another system is loaded.
SpriteAnim* getPlanetIcon(int index, int kind)
{
    if (kind != kStarmapItemBody) {
        debugPrintf("Invalid type given to getPlanetIcon\n");
        return nullptr;
    }
    if (g_map.listSprites == nullptr || index < 0 || index >= g_map.listCount) {
        return nullptr;
    }
    return g_map.listSprites[index];
}

void starmapCopyLocation(const StarmapLocation* source, StarmapLocation* destination)
{
    if (source != nullptr && destination != nullptr) {
        *destination = *source;
    }
}

// Cuts the segment to the cube from -s to s, in place. With s = 10, a segment from 0 to 40 along x
// leaves at t = 10 / 40 = 0.25, so b becomes 10. Answers 0, with both ends untouched, when the
// segment misses the cube.
int starmapClipSegment(float a[3], float b[3], float s)
{
    // Liang-Barsky against the six faces.
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = b[i] - a[i];
        const float p[2] = {-d, d};
        const float q[2] = {a[i] + s, s - a[i]};
        for (int k = 0; k < 2; ++k) {
            // The segment runs parallel to this face: it is either outside it for its whole length
            // or not limited by it.
            if (p[k] == 0.0f) {
                if (q[k] < 0.0f) {
                    return 0;
                }
                continue;
            }
            const float t = q[k] / p[k];
            // A negative p means the segment comes in through the face and may raise the start; a
            // positive one means it goes out and may lower the end.
            if (p[k] < 0.0f) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
        }
    }
    if (t0 > t1) {
        return 0;
    }
    // Both new ends are worked out from the old ones before either is written back.
    float na[3];
    float nb[3];
    for (int i = 0; i < 3; ++i) {
        na[i] = a[i] + t0 * (b[i] - a[i]);
        nb[i] = a[i] + t1 * (b[i] - a[i]);
    }
    std::copy(na, na + 3, a);
    std::copy(nb, nb + 3, b);
    return 1;
}

void starmapDrawnCounts(int* icons, int* orbits)
{
    if (icons != nullptr) {
        *icons = g_map.drawnIcons;
    }
    if (orbits != nullptr) {
        *orbits = g_map.drawnOrbits;
    }
}

int starmapDrawnDust()
{
    return g_map.drawnDust;
}

// Lays a picture over the map as its mask; null pixels or an empty size take it away. The map must
// be open.
void starmapSetImage(const uint8_t* pixels, int width, int height)
{
    Viewport* v = g_map.viewport;
    if (v == nullptr) {
        return;
    }
    if (pixels == nullptr || width <= 0 || height <= 0) {
        viewportSetMaskRle(v, nullptr);
        return;
    }
    if (width == v->width && height == v->height) {
        viewportSetMask(v, pixels, width, height);
        return;
    }
    // Nearest pixel of the image for every pixel of the rectangle.
    std::vector<uint8_t> scaled(static_cast<size_t>(v->width) * static_cast<size_t>(v->height));
    for (int y = 0; y < v->height; ++y) {
        // For a picture 320 wide on a map 640 wide, column 101 reads 101 x 320 / 640 = 50. The
        // 64-bit product cannot overflow, and the result stays below the picture's size.
        const int64_t sy = static_cast<int64_t>(y) * height / v->height;
        for (int x = 0; x < v->width; ++x) {
            const int64_t sx = static_cast<int64_t>(x) * width / v->width;
            scaled[static_cast<size_t>(y) * static_cast<size_t>(v->width) + static_cast<size_t>(x)] =
                pixels[sy * width + sx];
        }
    }
    viewportSetMask(v, scaled.data(), v->width, v->height);
}

// Closing comes first, because the assignment would lose the pointers it frees. Unlike starmapOpen
// this also drops the camera's angles and default zoom.
void starmapReset()
{
    starmapClose();
    g_map = Map{};
}
