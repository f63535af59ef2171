/*
 * Draws the dust around the camera and the backdrops behind it, switches view settings between
 * open space and atmosphere, and plots map marks. A single cell of dust points is kept and wrapped
 * around the camera each frame, so it seems to fill space without end. spaceDrawDust works from
 * the camera's movement since its last call, so it must run once a frame; the view ship's flags
 * and the surroundings decide between points, puffs and streaks. The mini map takes its bodies
 * from mapBody and its scale from spaceSystemOrbitExtent, which applies the same choice.
 */
#include "game/space/sky.h"

#include "engine/blit.h"
#include "engine/clip.h"
#include "engine/d3d_frame.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/viewport.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/atmosphere.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/sunglow.h"
#include "game/space/terrain.h"
#include "zwk/color.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultDust = 1000;
// Must stay half of kDustCell: wrapped relies on one shift by a whole cell bringing a point back
// within half a cell.
constexpr float kDustHalfCell = 5000.0f;
constexpr float kDustCell = 10000.0f;
// Any one of these flags on the view ship replaces the dust points with streaks.
constexpr uint32_t kShipWarpBits = 0x800000 | 0x1000000 | 0x8000000;
// The map centre, half of the width and height below; world position (0, 0) lands here.
constexpr int kMapX = 83;
constexpr int kMapY = 54;
constexpr int kMapWidth = 166;
constexpr int kMapHeight = 108;

int g_colour = 0;
int g_starfieldShown = 1;
// Offsets within half a cell of zero on each axis, not world positions; they stay fixed until the
// wanted count changes.
std::vector<Vec3> g_dust;
// Only compared with the current view ship, never dereferenced, so it may outlive the ship it
// points to.
const Ship* g_dustShip = nullptr;
Vec3 g_previousCamera{0.0f, 0.0f, 0.0f};
int g_streaks = 0;

// Made while drawing, so from a sequence of its own (the same cloud for the same count): the
// game's sequence, which the simulation reads, is left as it was.
void makeDust(int count)
{
    g_dust.assign(static_cast<size_t>(count), Vec3{});
    // Seeding with the count makes the cloud repeatable; the matching pop below must run before
    // anything else draws random numbers.
    randomPushSeed(static_cast<uint32_t>(count));
    for (Vec3& q : g_dust) {
        for (int axis = 0; axis < 3; ++axis) {
            q[axis] = randomFloat(kDustCell) - kDustHalfCell;
        }
    }
    randomPopSeed();
}

// The 10000-unit cell holding the centre and the centre's place within it.
void cellOf(const Vec3& centre, Vec3& base, Vec3& remainder)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Truncation goes toward zero, so the remainder takes the centre's sign: 12000 gives base
        // 10000 and remainder 2000, -12000 gives -10000 and -2000.
        base[axis] = std::trunc(centre[axis] / kDustCell) * kDustCell;
        remainder[axis] = centre[axis] - base[axis];
    }
}

// Dust point q wrapped into the cube of 10000 around the centre whose cell is (base, remainder).
Vec3 wrapped(const Vec3& q, const Vec3& base, const Vec3& remainder)
{
    Vec3 a{};
    for (int axis = 0; axis < 3; ++axis) {
        a[axis] = base[axis] + q[axis];
        // The point and the centre share the same base, so their distance is the difference of the
        // offsets. With centre 17000 (base 10000, remainder 7000) and q -4000, off is -11000, and
        // adding a cell moves the point from 6000 to 16000, within 5000 of the centre. The offset
        // lies within 5000 and the remainder within 10000 of zero, so off stays within 15000 and
        // one shift is enough.
        const float off = q[axis] - remainder[axis];
        if (off > kDustHalfCell) {
            a[axis] -= kDustCell;
        } else if (off < -kDustHalfCell) {
            a[axis] += kDustCell;
        }
    }
    return a;
}

// Each dust point becomes a line of five equal segments running toward far, darkening along the
// way. The ship must have a model; spaceDrawDust checks that before calling.
void drawStreaks(const Ship* ship, const Vec3& far)
{
    const double s = ship->speed > 0.0f ? ship->speed : 0.0f;
    // A segment is this fraction of the way to far, so streaks grow with the square root of speed:
    // at speed 100 the factor is 0.00001, about one unit for a point 100000 away.
    const double k = std::sqrt(s) * 0.000001;
    // The same for every positive speed; a still ship's streaks have no length anyway.
    const double d = s > 0.0 ? 128.0 * std::sqrt(s * 0.001001001) / std::sqrt(s * 0.001) : 1.0;
    const Vec3& p = ship->model->position;
    // Wrapping around the position divided by d makes the dust pass about 128 times slower than
    // the ship really moves, so the streaks do not jump about from frame to frame.
    const Vec3 scaled{static_cast<float>(p.x / d), static_cast<float>(p.y / d), static_cast<float>(p.z / d)};
    Vec3 base{};
    Vec3 remainder{};
    cellOf(scaled, base, remainder);
    uint8_t colours[5];
    for (const Vec3& q : g_dust) {
        Vec3 a = wrapped(q, base, remainder);
        for (int axis = 0; axis < 3; ++axis) {
            // Moves the point from the scaled centre to the ship, keeping its offset from the
            // centre.
            a[axis] = a[axis] - scaled[axis] + p[axis];
        }
        Vec3 w{};
        double near = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            w[axis] = static_cast<float>((far[axis] - a[axis]) * k);
            near += static_cast<double>(a[axis] - p[axis]) * (a[axis] - p[axis]);
        }
        // Brightness falls with the squared distance from the ship: at 2500 units g is 7 and i is
        // 24, while at 5000 units g reaches 31 and i is 0.
        const int g = std::min(static_cast<int>(near * 0.00000124), 31);
        const int i = 31 - g;
        // Drops points from roughly 4750 units outward, which would be almost black.
        if (i <= 3) {
            continue;
        }
        // Shades of red from head to tail; for i = 31 they are 31, 27, 23, 15 and 7. The shift by
        // 10 below puts them in the red bits of the 5-5-5 colour.
        const int reds[5] = {i, i * 7 / 8, i * 3 / 4, i / 2, i / 4};
        for (int n = 0; n < 5; ++n) {
            colours[n] = color_index_of_rgb555(static_cast<uint32_t>(reds[n]) << 10);
        }
        Vec3 from = a;
        for (int n = 0; n < 5; ++n) {
            const Vec3 to{from.x + w.x, from.y + w.y, from.z + w.z};
            polyDrawLine3D(from, to, colours[n]);
            from = to;
            ++g_streaks;
        }
    }
}

void drawPoint(const Vec3& a)
{
    Viewport* vp = viewportGetCurrent();
    if (vp == nullptr) {
        return;
    }
    Vec3 cam{};
    polyWorldToCamera(a, cam);
    // Must come before the projection, which divides by depth; written as a negation so that a NaN
    // depth is rejected too.
    if (!(cam.z > vp->near_clip)) {
        return;
    }
    int32_t screen[3];
    projectPointFixed(cam, screen);
    // The projection returns 16.16 fixed point, so 65536 is one pixel.
    const float x = static_cast<float>(screen[0]) * (1.0f / 65536.0f);
    const float y = static_cast<float>(screen[1]) * (1.0f / 65536.0f);
    // Nothing later clips the software write, so this test is what keeps it inside the viewport's
    // buffer.
    if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(vp->width) && y < static_cast<float>(vp->height))) {
        return;
    }
    if (d3d_IsFrameOpen() != 0) {
        const float u = static_cast<float>(screen[2]) * (1.0f / 65536.0f) * 4.656684e-10f;
        // Vertices take screen coordinates, so the viewport's origin is added here; the software
        // path below indexes from vp->buffer without it.
        D3DTLVERTEX v{x + static_cast<float>(vp->x), y + static_cast<float>(vp->y), u, 1.0f - u, 0x3F3F3F3Fu, 0u,
                      0.0f, 0.0f};
        d3d_DrawPoints(&v, 1);
    } else if (vp->buffer != nullptr) {
        vp->buffer[static_cast<int>(y) * vp->pitch + static_cast<int>(x)] = color_index_of_rgb555(0x1CE7);
    }
}

void drawBackdrops(const Vec3& c)
{
    const Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return;
    }
    QVSystem* system = spaceFindSystem(player->sector, player->system);
    if (system == nullptr) {
        return;
    }
    // Both settings are global to the polygon code, so they are saved here and put back after the
    // loop for whatever draws next.
    const int level = polyGetTextureLevel();
    const int mip = polyGetMipmap();
    polySetMipmap(0);
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        QVBody* body = system->bodies[i];
        if (body == nullptr || body->type != kQVBodyWallpaper || body->wallpaper.model == nullptr) {
            continue;
        }
        const QVWallpaperFields& w = body->wallpaper;
        // Placed relative to the camera every frame, so flying toward a backdrop never brings it
        // closer: with the camera at x = 100, direction (0, 0, 1) and distance 50000, it stands at
        // (100, 0, 50000).
        objSetPosition(w.model, c.x + w.direction[0] * w.distance, c.y + w.direction[1] * w.distance,
                       c.z + w.direction[2] * w.distance);
        polyRenderObject(w.model, 4);
    }
    polySetMipmap(mip);
    polySetTextureLevel(level);
    // Drawn after the backdrops so that the glows lie over them.
    spaceDrawSunGlows(system);
}

// Body i is a planet of the first sun or a moon of one of its planets (the bodies the maps show).
bool mapBody(const QVSystem& system, int i)
{
    const QVBody* body = system.bodies[i];
    if (body == nullptr || (body->type != kQVBodyPlanet && body->type != kQVBodyMoon)) {
        return false;
    }
    const int want = body->type == kQVBodyPlanet ? kQVBodySun : kQVBodyPlanet;
    // Parents are not stored but follow from body order: the closest earlier body of the wanted
    // type is the parent. In the order sun, planet, sun, planet, the planet at 1 finds parent 0
    // and passes, while the one at 3 finds parent 2 and fails. Finding none ends at -1, which
    // fails as well.
    int parent = i;
    while (parent >= 0 && (system.bodies[parent] == nullptr || system.bodies[parent]->type != want)) {
        --parent;
    }
    return parent == 0;
}

// Writes a white pixel with four grey neighbours and checks no bounds, so callers must keep x and
// y at least one pixel inside the picture.
void plotMark(uint8_t* buffer, int pitch, int x, int y)
{
    const uint8_t white = color_index_of_rgb555(0x7FFF);
    const uint8_t grey = color_index_of_rgb555(0x5294);
    buffer[y * pitch + x] = white;
    buffer[y * pitch + x - 1] = grey;
    buffer[y * pitch + x + 1] = grey;
    buffer[(y - 1) * pitch + x] = grey;
    buffer[(y + 1) * pitch + x] = grey;
}

}  // namespace

void spaceSetAtmosphereView(int colour)
{
    // The stored colour, the starfield switch and the shields change even without a viewport; the
    // settings further down reach only the viewport that is current at the call.
    g_colour = colour;
    g_starfieldShown = colour == 0 ? 1 : 0;
    // Shields do not hold inside an atmosphere; leaving it brings back the ones it took down.
    shipSuppressAllShields(colour != 0 ? 1 : 0, 0);
    Viewport* viewport = viewportGetCurrent();
    if (viewport == nullptr) {
        return;
    }
    viewport->clear_colour = static_cast<uint8_t>(colour);
    if (colour == 0) {
        viewportSetClip(viewport, 4.0f, 80000.0f);
        viewportSetFactors(viewport, 0.5f, 0.0f);
        viewportSetFog(viewport, 0, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Inside: a short view that fades into the atmosphere's colour from the eye to the far clip.
    viewportSetClip(viewport, 4.0f, 4000.0f);
    viewportSetFactors(viewport, 1.0f, 1.0f);
    viewportSetFog(viewport, colour, 0.0f, 1.0f, 0.0f, 0.75f);
}

int spaceGetAtmosphere()
{
    return g_colour;
}

int spaceStarfieldShown()
{
    return g_starfieldShown;
}

void spaceDrawDust(Ship* viewShip)
{
    // Reset before the early return, so a frame without a view ship reports no streaks.
    g_streaks = 0;
    if (viewShip == nullptr) {
        return;
    }
    const Vec3* camera = polyGetCameraPosition();
    // A copy, since the same value is needed again at the end as the next frame's previous camera.
    const Vec3 c = camera != nullptr ? *camera : Vec3{0.0f, 0.0f, 0.0f};
    const double dt = mainGetFrameSeconds();
    const int debris = atmosphereDebrisAt(&c.x);
    const int wanted = debris > 0 ? debris : kDefaultDust;
    // Entering or leaving a debris region usually changes the count and so rebuilds the cloud;
    // equal counts keep the points they have.
    if (static_cast<int>(g_dust.size()) != wanted) {
        makeDust(wanted);
    }
    if (viewShip != g_dustShip) {
        // A new view ship: no motion, so no streak, in its first frame.
        g_dustShip = viewShip;
        g_previousCamera = c;
    }
    Vec3 v{c.x - g_previousCamera.x, c.y - g_previousCamera.y, c.z - g_previousCamera.z};
    const float length = vecLength(v);
    Vec3 far = c;
    if (length > 0.0f) {
        for (int axis = 0; axis < 3; ++axis) {
            // A target 100000 units ahead along the camera's motion, far enough for the streaks to
            // run nearly parallel.
            far[axis] += v[axis] / length * 100000.0f;
        }
    }
    // A frame of zero length counts as no motion instead of dividing by zero.
    const double speed = dt > 0.0 ? length / dt : 0.0;
    if ((viewShip->flags & kShipWarpBits) != 0) {
        if (viewShip->model != nullptr && nebulaCameraInside() == 0 && length > 0.0f) {
            drawStreaks(viewShip, far);
        }
    } else {
        const bool puffs = nebulaCameraInside() != 0 || debris > 0;
        if (!puffs) {
            d3d_SetFogColor(63, 63, 63);
        }
        // Plain points show only while the camera moves; puffs are drawn for a still camera too.
        if (speed > 0.0 || puffs) {
            Vec3 base{};
            Vec3 remainder{};
            cellOf(c, base, remainder);
            for (size_t i = 0; i < g_dust.size(); ++i) {
                const Vec3 a = wrapped(g_dust[i], base, remainder);
                if (puffs) {
                    // The point's index goes along with its position because the wrapped position
                    // can jump by a cell, while the index stays with the same point.
                    nebulaPuffsDraw(&a.x, static_cast<int>(i));
                } else {
                    drawPoint(a);
                }
            }
        }
    }
    drawBackdrops(c);
    g_previousCamera = c;
}

void spaceFreeDust()
{
    g_dust.clear();
    g_dust.shrink_to_fit();
    // Makes the next draw treat its ship as new and restart from the current camera, even if a new
    // ship happens to reuse the old address.
    g_dustShip = nullptr;
    spaceFreeSunGlows();
}

int spaceDustCount()
{
    return static_cast<int>(g_dust.size());
}

// Uses the same wrap as the drawing. The index is not checked and must lie from 0 to
// spaceDustCount() - 1.
void spaceDustPointAround(int i, const float centre[3], float out[3])
{
    Vec3 base{};
    Vec3 remainder{};
    cellOf(Vec3{centre[0], centre[1], centre[2]}, base, remainder);
    const Vec3 a = wrapped(g_dust[static_cast<size_t>(i)], base, remainder);
    out[0] = a.x;
    out[1] = a.y;
    out[2] = a.z;
}

int spaceDustStreaks()
{
    return g_streaks;
}

// Samples the orbits around a centre at the origin and returns the largest absolute coordinate on
// any axis, z included.
float spaceSystemOrbitExtent(const int sector[3], const int system[3])
{
    const QVSystem* s = spaceFindSystem(sector, system);
    if (s == nullptr || s->bodyCount <= 0) {
        return 0.0f;
    }
    float most[3] = {0.0f, 0.0f, 0.0f};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < s->bodyCount && i < kQVMaxBodies; ++i) {
        if (!mapBody(*s, i)) {
            continue;
        }
        const QVOrbitFields& o = s->bodies[i]->orbit;
        if (o.major == 0.0f && o.minor == 0.0f) {
            // One orbit without size makes the whole result 0, whatever was measured before it.
            return 0.0f;
        }
        // Thirty samples an orbit; a body with no period is sampled once, where it starts.
        const double step = static_cast<double>(o.period * 0.033333335f);
        // The t == 0 test guarantees a first sample when the period is 0. A period of 600 steps by
        // about 20, giving samples at 0, 20, 40 and so on up to 580.
        for (double t = 0.0; t == 0.0 || (step > 0.0 && t < o.period); t += step) {
            float at[3];
            OrbitPositionAtTime(centre, at, o.majorAngle, o.minorAngle, o.major, o.minor, o.focus, o.period, t);
            for (int axis = 0; axis < 3; ++axis) {
                most[axis] = std::max(most[axis], std::fabs(at[axis]));
            }
            if (step <= 0.0) {
                break;
            }
        }
    }
    return std::max({most[0], most[1], most[2]});
}

void spaceMarkSectorSystems(uint8_t* buffer, int pitch)
{
    if (buffer == nullptr) {
        return;
    }
    for (int row = 0; row < spaceQVCount(); ++row) {
        const QVSystem* s = spaceQVSystem(row);
        bool here = true;
        for (int axis = 0; axis < 3; ++axis) {
            here = here && s->location.sector[axis] == spaceCurrentLocation.sector[axis];
        }
        const int x = s->location.system[0];
        const int y = s->location.system[1];
        if (here && x >= 0 && x < 32 && y >= 0 && y < 32) {
            // Each system covers 8 x 8 pixels and is marked in the middle: system (5, 10) goes to
            // (44, 84). Coordinates run from 4 to 252, which leaves room for the arms of the mark.
            plotMark(buffer, pitch, x * 8 + 4, y * 8 + 4);
        }
    }
}

void spaceDrawMiniMap(const uint8_t* picture, int width, int height, uint8_t* buffer, int pitch)
{
    const int row = spaceCurrentQVRow();
    if (row < 0 || row >= spaceQVCount() || picture == nullptr || buffer == nullptr) {
        return;
    }
    const QVSystem* s = spaceQVSystem(row);
    const float extent = spaceSystemOrbitExtent(s->location.sector, s->location.system);
    // The orbit box, 2 x extent on a side, fills the drawing area's shorter side.
    const double scale = extent > 0.0f ? std::min(kMapWidth, kMapHeight) * 0.5 / extent : 0.0;
    spriteBlitRleShaded(picture, width, height, buffer + kMapY * pitch + kMapX, pitch, color_index_of_rgb555(0x7FEB));
    const uint8_t white = color_index_of_rgb555(0x7FFF);
    for (int i = 0; i < s->bodyCount && i < kQVMaxBodies; ++i) {
        const Ship* ship = mapBody(*s, i) ? s->bodies[i]->orbit.ship : nullptr;
        // A body's ship is null until its bodies are built and again after spaceUnloadBodies.
        if (ship == nullptr || ship->model == nullptr) {
            continue;
        }
        const int x = static_cast<int>(scale * ship->model->position.x + kMapX);
        const int y = static_cast<int>(scale * ship->model->position.y + kMapY);
        if (x >= 0 && x < kMapWidth && y >= 0 && y < kMapHeight) {
            spriteBlitRleShaded(picture, width, height, buffer + y * pitch + x, pitch, white);
        }
    }
    const Ship* player = shipGetPlayer();
    if (player == nullptr || player->model == nullptr) {
        return;
    }
    const int x = static_cast<int>(scale * player->model->position.x + 86);
    const int y = static_cast<int>(scale * player->model->position.y + 57);
    // Keeps the whole cross, arms included, within columns 3 to 170 and rows 10 to 105.
    if (x > 3 && x < 170 && y > 10 && y < 105) {
        plotMark(buffer, pitch, x, y);
    }
}

void spaceUpdate()
{
    // The star-system step chooses the frame's lights before the ships move and draw.
    lightUpdateActive();
    spaceSystemFrame();
}
