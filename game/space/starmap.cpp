#include "game/space/starmap.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/viewport.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "game/station/nav.h"
#include "game/ui/window.h"
#include "zwk/color.h"
#include "zwk/mouse.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kCells = 16;
constexpr float kFallbackScale = 33554432.0f;  // a system without bodies
constexpr int kPickRadius = 6;                 // pixels around a body's dot that pick it

struct Camera {
    float spinX = 0.0f;
    float spinY = 0.0f;
    float zoom = 1.0f;         // distance = scale x zoom
    float defaultZoom = 1.0f;  // the zoom of a re-framed camera
    float yaw = 0.0f;
    float pitch = 0.0f;
};

struct BodyDot {
    int x, y;
    float depth;
    bool shown;
};

struct Map {
    Camera camera;
    Viewport* viewport = nullptr;
    Object3D* eye = nullptr;
    int windowSlot = -1;
    int x = 0, y = 0, width = 0, height = 0;
    StarmapOverlayFn overlay = nullptr;
    StarmapBodyFn onBody = nullptr;
    StarmapPointFn onPoint = nullptr;
    int viewSector[3] = {};
    int viewSystem[3] = {};
    int courseSector[3] = {-1, -1, -1};
    int courseSystem[3] = {-1, -1, -1};
    int cell[3] = {-1, -1, -1};
    bool pointMode = false;
    float point[3] = {};
    int selectedBody = -1;
    bool wasDown = false;
    BodyDot dots[kQVMaxBodies] = {};
};
Map g_map;

int rgb(int r, int g, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (g << 5) | b));
}

const QVSystem* view_system()
{
    return spaceFindSystem(g_map.viewSector, g_map.viewSystem);
}

bool has_position(const QVBody* body)
{
    return body->type == kQVBodySun || body->type == kQVBodyPlanet || body->type == kQVBodyMoon ||
           body->type == kQVBodyNebula;
}

void place_camera()
{
    if (g_map.eye == nullptr) {
        return;
    }
    const Camera& c = g_map.camera;
    const float distance = starmapScale() * c.zoom;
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

void draw_box(float s, int colour)
{
    const float e[2] = {-s, s};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            polyDrawLine3D(Vec3{-s, e[i], e[j]}, Vec3{s, e[i], e[j]}, colour);
            polyDrawLine3D(Vec3{e[i], -s, e[j]}, Vec3{e[i], s, e[j]}, colour);
            polyDrawLine3D(Vec3{e[i], e[j], -s}, Vec3{e[i], e[j], s}, colour);
        }
    }
}

// The base plane's grid lines every s / 8.
void draw_grid(float s, int colour)
{
    for (int i = 1; i < 16; ++i) {
        const float v = -s + s * static_cast<float>(i) / 8.0f;
        polyDrawLine3D(Vec3{v, -s, -s}, Vec3{v, -s, s}, colour);
        polyDrawLine3D(Vec3{-s, -s, v}, Vec3{s, -s, v}, colour);
    }
}

void draw_cell_box(int colour)
{
    if (g_map.cell[0] < 0) {
        return;
    }
    float centre[3];
    starmapCellToPoint(g_map.cell, centre);
    const float h = starmapScale() / 16.0f;
    const float lo[3] = {centre[0] - h, centre[1] - h, centre[2] - h};
    const float hi[3] = {centre[0] + h, centre[1] + h, centre[2] + h};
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

void draw_bodies(const QVSystem* system)
{
    for (BodyDot& d : g_map.dots) {
        d.shown = false;
    }
    if (system == nullptr) {
        return;
    }
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = system->bodies[i];
        if (body == nullptr || !has_position(body)) {
            continue;
        }
        BodyDot& d = g_map.dots[i];
        if (!project(starmapBodyPosition(body), &d.x, &d.y, &d.depth)) {
            continue;
        }
        d.shown = true;
        const bool sun = body->type == kQVBodySun;
        const int colour = i == g_map.selectedBody ? rgb(31, 31, 0) : sun ? rgb(31, 24, 8) : rgb(12, 20, 31);
        draw_dot(d.x, d.y, sun ? 3 : 2, colour);
    }
}

// A press that starts this frame over the map picks the nearest body dot under it.
void pick_body()
{
    const bool down = (mouse_get_buttons() & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) != 0;
    const bool starts = down && !g_map.wasDown;
    g_map.wasDown = down;
    if (!starts) {
        return;
    }
    int mx = 0;
    int my = 0;
    mouse_get_position(&mx, &my);
    mx -= windowGetX() + g_map.x;
    my -= windowGetY() + g_map.y;
    if (mx < 0 || my < 0 || mx >= g_map.width || my >= g_map.height) {
        return;
    }
    int best = -1;
    for (int i = 0; i < kQVMaxBodies; ++i) {
        const BodyDot& d = g_map.dots[i];
        if (d.shown && std::abs(d.x - mx) <= kPickRadius && std::abs(d.y - my) <= kPickRadius &&
            (best < 0 || d.depth < g_map.dots[best].depth)) {
            best = i;
        }
    }
    if (best >= 0) {
        g_map.selectedBody = best;
        if (g_map.onBody != nullptr) {
            g_map.onBody(best);
        }
    }
}

bool ship_in_view(const Ship* ship)
{
    return ship != nullptr && ship->model != nullptr && std::equal(ship->sector, ship->sector + 3, g_map.viewSector) &&
           std::equal(ship->system, ship->system + 3, g_map.viewSystem);
}

}  // namespace

void starmapOpen(Ship* ship, int x, int y, int width, int height, StarmapOverlayFn overlay)
{
    starmapClose();
    const Camera camera = g_map.camera;
    g_map = Map{};
    g_map.camera = camera;
    g_map.camera.zoom = camera.defaultZoom;
    uint8_t* buffer = windowGetBuffer();
    const int pitch = windowGetWidth();
    if (buffer == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > pitch ||
        y + height > windowGetHeight()) {
        return;
    }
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
    if (ship != nullptr) {
        for (int i = 0; i < 3; ++i) {
            g_map.viewSector[i] = ship->sector[i] & 3;
            g_map.viewSystem[i] = ship->system[i] & 31;
        }
    }
    place_camera();
}

void starmapClose()
{
    if (g_map.viewport != nullptr) {
        viewportClearCamera(g_map.viewport);
        if (viewportGetCurrent() == g_map.viewport) {
            viewportSetCurrent(nullptr);
        }
        viewportFree(g_map.viewport);
        g_map.viewport = nullptr;
    }
    if (g_map.eye != nullptr) {
        objFree(g_map.eye);
        g_map.eye = nullptr;
    }
}

int starmapIsOpen()
{
    return g_map.viewport != nullptr ? 1 : 0;
}

int starmapDraw(Ship* ship, int)
{
    Viewport* v = g_map.viewport;
    if (v == nullptr || g_map.eye == nullptr) {
        return 0;
    }
    Camera& c = g_map.camera;
    if (c.spinX != 0.0f || c.spinY != 0.0f) {
        c.pitch = std::clamp(c.pitch + 2.0f * c.spinY / 480.0f, -1.5f, 1.5f);
        c.yaw += 2.0f * c.spinX / 640.0f;
    }
    place_camera();
    const float s = starmapScale();
    const float distance = s * c.zoom;
    viewportSetClip(v, distance > s * 1.7320508f ? 1.0f : 0.01f * distance, distance + s * 1.7320508f);
    Viewport* previous = viewportGetCurrent();
    viewportSetCurrent(v);
    polyClearView8(static_cast<uint8_t>(rgb(0, 0, 0)));
    polySetupCamera();

    draw_grid(s, rgb(0, 6, 10));
    draw_box(s, rgb(0, 12, 18));
    const QVSystem* system = view_system();
    draw_bodies(system);
    if (system != nullptr && g_map.selectedBody >= 0 && g_map.selectedBody < system->bodyCount && ship_in_view(ship) &&
        system->bodies[g_map.selectedBody] != nullptr) {
        helmDrawCourseLine3D(ship->model->position, starmapBodyPosition(system->bodies[g_map.selectedBody]));
    }
    if (ship_in_view(ship)) {
        int sx = 0;
        int sy = 0;
        float depth = 0.0f;
        if (g_map.cell[0] >= 0) {
            float centre[3];
            starmapCellToPoint(g_map.cell, centre);
            helmDrawCourseLine3D(ship->model->position, Vec3{centre[0], centre[1], centre[2]});
        } else if (g_map.pointMode) {
            helmDrawCourseLine3D(ship->model->position, Vec3{g_map.point[0], g_map.point[1], g_map.point[2]});
        }
        if (project(ship->model->position, &sx, &sy, &depth)) {
            draw_dot(sx, sy, 2, rgb(0, 31, 0));
        }
    }
    draw_cell_box(rgb(31, 31, 31));
    if (g_map.overlay != nullptr) {
        g_map.overlay();
    }
    viewportSetCurrent(previous);
    pick_body();
    windowDrawRect(g_map.x, g_map.y, g_map.x + g_map.width, g_map.y + g_map.height);
    return 1;
}

void starmapSetView(const int sector[3], const int system[3])
{
    for (int i = 0; i < 3; ++i) {
        g_map.viewSector[i] = sector[i] & 3;
        g_map.viewSystem[i] = system[i] & 31;
    }
    place_camera();
}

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

void starmapSetViewDirection(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f) {
        return;
    }
    // The camera stands at the direction times the distance, looking back at the centre.
    g_map.camera.pitch = std::asin(std::clamp(y / length, -1.0f, 1.0f));
    g_map.camera.yaw = std::atan2(x, -z);
    place_camera();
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

void starmapZoomBy(float step)
{
    g_map.camera.zoom *= 1.0f - step;
    place_camera();
}

void starmapSetZoom(float factor)
{
    g_map.camera.zoom = factor;
    g_map.camera.defaultZoom = factor;
    place_camera();
}

void starmapZoomFromDefault(float step)
{
    g_map.camera.zoom = g_map.camera.defaultZoom * (1.0f - step);
    place_camera();
}

float starmapGetZoom()
{
    return g_map.camera.zoom;
}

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

void starmapSetPointCursorAt(const float point[3])
{
    int cell[3];
    starmapPointToCell(point, cell);
    starmapSetPointCursor(cell[0], cell[1], cell[2]);
}

void starmapMovePointCursor(int dx, int dy, int dz)
{
    if (g_map.cell[0] < 0) {
        return;
    }
    starmapSetPointCursor(g_map.cell[0] + dx, g_map.cell[1] + dy, g_map.cell[2] + dz);
}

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
        point[i] = (static_cast<float>(cell[i]) + 0.5f - 8.0f) * s / 8.0f;
    }
}

void starmapPointToCell(const float point[3], int cell[3])
{
    const float s = starmapScale();
    for (int i = 0; i < 3; ++i) {
        cell[i] = std::clamp(static_cast<int>((point[i] + s / 16.0f) / s * 8.0f - 0.5f + 8.0f), 0, kCells - 1);
    }
}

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
    g_map.selectedBody = index >= 0 && index < kQVMaxBodies ? index : -1;
}

int starmapGetSelectedBody()
{
    return g_map.selectedBody;
}

Vec3 starmapBodyPosition(const QVBody* body)
{
    if (body->orbit.ship != nullptr && body->orbit.ship->model != nullptr) {
        return body->orbit.ship->model->position;
    }
    return Vec3{body->orbit.coords[0], body->orbit.coords[1], body->orbit.coords[2]};
}

float starmapScale()
{
    const QVSystem* system = view_system();
    float extent = 0.0f;
    if (system != nullptr) {
        for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
            const QVBody* body = system->bodies[i];
            if (body == nullptr) {
                continue;
            }
            const float* c = body->orbit.coords;
            const float reach = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) + body->orbit.major;
            extent = std::max({extent, reach, body->type == kQVBodyBelt ? body->belt.outerRadius : 0.0f});
        }
    }
    return extent > 0.0f ? 1.1f * extent : kFallbackScale;
}

void starmapSeedTimers() {}

void starmapReset()
{
    starmapClose();
    g_map = Map{};
}
