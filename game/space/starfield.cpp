/*
 * Draws the sky behind the scene: a table of fixed star directions and a cloud of dust round the
 * camera, both projected through the viewport's camera. starfieldInit fills the star table from a
 * fixed seed. Each showStarfield call then locks the back buffer when a render frame is open and
 * hands a Target to drawStars and drawDust, which plot single pixels through putPixel, while warp
 * streaks go through polyDrawLine3D. Dust points live on between frames and are placed again when
 * testDust rejects them. The followed ship and its warp state are remembered so that the frame in
 * which it leaves warp can be noticed.
 */
#include "game/space/starfield.h"

#include "engine/clip.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/viewport.h"
#include "game/scene/objmgr.h"
#include "game/base/random.h"
#include "game/ship/ship.h"
#include "game/space/sky.h"
#include "game/ui/options.h"
#include "zwk/color.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kOptionFewStars = 0x4;
constexpr int kGalaxyType = 5;
constexpr int kMaxGalaxies = 3;
constexpr uint32_t kShipInWarp = 0x1000000;
// Dust is at full brightness up to this camera depth and gone at kDustFar; starfieldDustIntensity
// fades it over the 3276.8 units between.
constexpr float kDustFull = 13107.2f;
constexpr float kDustFar = 16384.0f;
// Points are given up only beyond this depth, past the one where they turn invisible, so dust that
// is replaced for distance has already faded out.
constexpr float kDustTestFar = 23265.28f;
// Brightness along each arm of a cross in 1/65536 parts: about 0.15, 0.3, 0.6, 0.3 and 0.15, with
// the peak on the star's own pixel.
constexpr int32_t kCrossProfile[5] = {9830, 19660, 39321, 19660, 9830};

// The position is stored in a space where the camera sits at its position times the dust scale (9
// in normal flight, 0.04 in warp), so a stored point has a meaning only together with the scale it
// was placed under.
struct Dust {
    Vec3 position;
    int32_t state;  // 1 waiting to be placed, 2 placed
};

Star g_stars[kStarCount];
int32_t g_twinkle[256];
std::vector<Dust> g_dust(kStarDustRecords, Dust{{0.0f, 0.0f, 0.0f}, 1});
int g_enabled = 1;
const Ship* g_followed = nullptr;
bool g_followedInWarp = false;
int g_drawnDust = 0;
// The dust's own random sequence: drawing must not move the game's, which the simulation reads.
constexpr uint32_t kDustSeed = 0x5D05u;
// Carried from frame to frame: drawDust pushes it before placing points and stores what
// randomPopSeed returns, so the dust's sequence goes on where it stopped.
uint32_t g_dustSeed = kDustSeed;

// Where the frame's pixels go: the locked back buffer or the viewport's 8-bit rows.
struct Target {
    Viewport* view;
    bool device;
};

// The clipping here is needed even for stars that passed projectDirection: the arms of a cross
// reach two pixels past the star and may cross the viewport's edge.
void putPixel(const Target& t, int x, int y, uint32_t rgb555)
{
    if (x < 0 || y < 0 || x >= t.view->width || y >= t.view->height) {
        return;
    }
    if (t.device) {
        const float r = static_cast<float>((rgb555 >> 10) & 31) / 31.0f;
        const float g = static_cast<float>((rgb555 >> 5) & 31) / 31.0f;
        const float b = static_cast<float>(rgb555 & 31) / 31.0f;
        polyPutPixel16(x, y, static_cast<uint16_t>(d3d_PackColor(r, g, b)));
    } else if (t.view->buffer != nullptr) {
        t.view->buffer[y * t.view->pitch + x] = color_index_of_rgb555(rgb555);
    }
}

// A 15-bit colour at a fraction 0..1 of its brightness.
uint32_t shade(uint32_t rgb555, float f)
{
    // Each 5-bit channel is scaled and cut down on its own, so none can spill into its neighbour.
    // White at 0.6 gives 31 x 0.6 = 18.6, stored as 18 in all three.
    f = std::clamp(f, 0.0f, 1.0f);
    const auto part = [&](int shift) { return static_cast<uint32_t>(static_cast<float>((rgb555 >> shift) & 31) * f) << shift; };
    return part(10) | part(5) | part(0);
}

// Grey from a level 0..127, clamped first. Level 64 gives 64 / 127 x 31 = 15.6, so 15 in each
// channel.
uint32_t whiteAt(int level)
{
    return shade(0x7FFF, static_cast<float>(std::clamp(level, 0, 127)) / 127.0f);
}

// The star's screen point, or false when it is behind the camera or off the viewport.
bool projectDirection(const Viewport* view, const Object3D* camera, const float d[3], int* x, int* y)
{
    // Only the camera's rotation is applied, not its position, so flying never shifts a star;
    // turning does. x and y are left unwritten when the star is behind the camera.
    Vec3 cam{};
    matTransformTransposed(cam, camera->orientation, Vec3{d[0], d[1], d[2]});
    if (!(cam.z > 0.0f)) {
        return false;
    }
    int32_t screen[3];
    projectPointFixed(cam, screen);
    *x = screen[0] >> 16;
    *y = screen[1] >> 16;
    return *x >= 0 && *y >= 0 && *x < view->width && *y < view->height;
}

// Turns the star into a steady point of random brightness 0..127. The galaxy pointer is dropped,
// not freed, so the object must already be freed or on its way out.
void makeSteady(Star& s)
{
    s.kind = kStarPoint;
    s.galaxy = nullptr;
    s.value = static_cast<int32_t>(randomNext() & 127);
}

void freeGalaxy(Star& s)
{
    if (s.galaxy != nullptr) {
        WorldObject* galaxy = s.galaxy;
        // The pointer is cleared and the callback removed before the free, so that freeing cannot
        // come back through starfieldGalaxyDeleted and turn the star into a point.
        s.galaxy = nullptr;
        objmgrSetDestroyCallback(galaxy, nullptr, nullptr);
        objmgrFreeObject(galaxy);
    }
}

// A background definition no galaxy star uses yet, made into a world object at 1.5 x the direction.
bool makeGalaxy(Star& s, int index)
{
    const int count = objmgrGetCount();
    const int* types = objmgrGetObjectList();
    char** folders = objmgrGetDefinitions();
    if (count <= 0 || types == nullptr || folders == nullptr) {
        return false;
    }
    // Collects the definitions of the background type by index; an empty result leaves the random
    // sequence untouched.
    std::vector<int> backgrounds;
    for (int i = 0; i < count; ++i) {
        if (types[i] == kGalaxyType) {
            backgrounds.push_back(i);
        }
    }
    if (backgrounds.empty()) {
        return false;
    }
    const char* folder = folders[backgrounds[static_cast<size_t>(randomNext()) % backgrounds.size()]];
    // One definition is drawn at random and not drawn again: when another star already shows that
    // folder the call fails, and starfieldInit makes this star a twinkling one.
    for (const Star& other : g_stars) {
        if (other.galaxy != nullptr && std::strcmp(other.galaxy->folder, folder) == 0) {
            return false;
        }
    }
    WorldObject* galaxy = objmgrNewObject(folder, s.direction[0] * 1.5f, s.direction[1] * 1.5f, s.direction[2] * 1.5f);
    if (galaxy == nullptr) {
        return false;
    }
    objmgrSetType(galaxy, kGalaxyType);
    objmgrSetUserData(galaxy, reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    // The world object may be destroyed by others; the callback then clears the star's pointer
    // before drawStars could use it.
    objmgrSetDestroyCallback(galaxy, starfieldGalaxyDeleted, nullptr);
    if (Object3D* model = objmgrGetObject3D(galaxy); model != nullptr) {
        objPointAt(model, Vec3{0.0f, 0.0f, 0.0f}, 2, 1, 0, 1);
    }
    s.kind = kStarGalaxy;
    s.galaxy = galaxy;
    return true;
}

// Camera-relative offset of a dust point, and the dust test's answer (0 visible with x, y, depth).
int testDust(const Viewport* view, const Object3D* camera, const Vec3& p, float scale, int* x, int* y, float* depth)
{
    const Vec3& c = camera->position;
    const Vec3 r{p.x - c.x * scale, p.y - c.y * scale, p.z - c.z * scale};
    Vec3 cam{};
    matTransformTransposed(cam, camera->orientation, r);
    *depth = cam.z;
    if (cam.z < view->near_clip) {
        return 1;
    }
    if (cam.z > kDustTestFar) {
        return 2;
    }
    if (cam.x < -cam.z * view->tan_x) {
        return 3;
    }
    if (cam.x > cam.z * view->tan_x) {
        return 4;
    }
    if (cam.y > cam.z * view->tan_y) {
        return 5;
    }
    if (cam.y < -cam.z * view->tan_y) {
        return 6;
    }
    int32_t screen[3];
    projectPointFixed(cam, screen);
    *x = screen[0] >> 16;
    *y = screen[1] >> 16;
    if (*x < 0) {
        return 3;
    }
    if (*x >= view->width) {
        return 4;
    }
    if (*y < 0) {
        return 7;
    }
    return *y >= view->height ? 8 : 0;
}

// Gives the point a new random place in the camera's axes and marks it placed. Kind 1, a point
// that fell behind, comes back at the far depth; kind 2, one that got too far, comes back just
// past the near plane; kind 3 keeps x positive, the side opposite the one it left by.
void placeDust(const Viewport* view, const Object3D* camera, Dust& d, int kind, float scale)
{
    float x = static_cast<float>((randomNext() & 0x7FFF) - 16384);
    const float y = static_cast<float>((randomNext() & 0x3FFF) - 8192);
    float depth = kDustFar;
    if (kind == 2) {
        depth = view->near_clip + 1.0f;
    } else if (kind != 1) {
        if (kind == 3) {
            x = std::fabs(x);
        }
        // Far enough along the view that the point lies within its sides.
        const bool wide = std::fabs(x) > y;
        const float magnitude = wide ? std::fabs(x) : std::fabs(y);
        const float slope = wide ? view->tan_x : view->tan_y;
        depth = magnitude == 0.0f || slope <= 0.0f ? kDustFar : magnitude / slope;
        depth = std::max(randomFloat(depth), view->near_clip);
    }
    Vec3 world{};
    matTransform(world, camera->orientation, Vec3{x, y, depth});
    const Vec3& c = camera->position;
    // Adds the scaled camera position, which testDust takes off again; both must use the same
    // scale.
    d.position = Vec3{world.x + c.x * scale, world.y + c.y * scale, world.z + c.z * scale};
    d.state = 2;
}

void drawStars(const Target& t, const Object3D* camera)
{
    const int active = starfieldActiveCount();
    if (polyGetRenderMode() > 4) {
        // Galaxy models are moved along with the camera, so they stay 16 units away and are never
        // reached. The whole table is walked, so galaxies outside the active half follow too.
        for (Star& s : g_stars) {
            Object3D* model = s.galaxy != nullptr ? objmgrGetObject3D(s.galaxy) : nullptr;
            if (model != nullptr) {
                objSetPosition(model, camera->position.x + s.direction[0], camera->position.y + s.direction[1],
                               camera->position.z + s.direction[2]);
            }
        }
    }
    for (int i = 0; i < active; ++i) {
        Star& s = g_stars[i];
        int x = 0;
        int y = 0;
        if (!projectDirection(t.view, camera, s.direction, &x, &y)) {
            continue;
        }
        switch (s.kind) {
        case kStarTwinkling:
            // The phase steps by 4 and wraps at 256, so a star runs through 64 table entries and
            // starts over. The entries add up in the intensity, which is clamped, and 65535 >> 9
            // gives the top level 127. Stars off the view are skipped above and keep their phase.
            s.value = (s.value + 4) & 255;
            s.intensity = std::clamp(s.intensity + g_twinkle[s.value], 0, 65535);
            putPixel(t, x, y, whiteAt(s.intensity >> 9));
            break;
        case kStarPoint:
            putPixel(t, x, y, whiteAt(s.value));
            break;
        case kStarCross:
            for (int k = 0; k < 5; ++k) {
                // The star's own colour is dimmed by the profile along both arms; the middle pixel
                // is written twice with the same value.
                const uint32_t c = shade(static_cast<uint32_t>(s.value), kCrossProfile[k] / 65536.0f);
                putPixel(t, x - 2 + k, y, c);
                putPixel(t, x, y - 2 + k, c);
            }
            break;
        case kStarGalaxy:
            // In these render modes the model is not moved with the camera, and a single white
            // pixel stands for the galaxy.
            if (spaceStarfieldShown() != 0 && polyGetRenderMode() <= 4) {
                putPixel(t, x, y, 0x7FFF);
            }
            break;
        default:
            break;
        }
    }
}

void drawDust(const Target& t, const Object3D* camera)
{
    const Ship* player = shipGetPlayer();
    if (player == nullptr) {
        g_followed = nullptr;
        g_followedInWarp = false;
        return;
    }
    const bool inWarp = (player->flags & kShipInWarp) != 0;
    if (player == g_followed && g_followedInWarp && !inWarp) {
        // Out of warp: the cloud moves from the warp scale to the normal one with the camera.
        const Vec3& c = camera->position;
        for (Dust& d : g_dust) {
            // 8.96 is 9.0 - 0.04, the difference of the two scales, so each point keeps its offset
            // from the camera. With the camera at 100 a point at 14 is 14 - 4 = 10 away; moved to
            // 910 it is 910 - 900 = 10 away. Without this step the cloud would jump.
            d.position = Vec3{d.position.x + c.x * 8.96f, d.position.y + c.y * 8.96f, d.position.z + c.z * 8.96f};
        }
    }
    g_followed = player;
    g_followedInWarp = inWarp;
    const float scale = inWarp ? 0.04f : 9.0f;
    // Pushed after the early return above, and the loop has no return, so each push meets its
    // randomPopSeed below.
    randomPushSeed(g_dustSeed);
    for (Dust& d : g_dust) {
        if (d.state == 1) {
            placeDust(t.view, camera, d, 0, scale);
        }
        int x = 0;
        int y = 0;
        float depth = 0.0f;
        int result = testDust(t.view, camera, d.position, scale, &x, &y, &depth);
        if (inWarp) {
            // In warp a point that fails any test is placed again at once, and its streak is drawn
            // from the new place without another test.
            if (result != 0) {
                placeDust(t.view, camera, d, result, scale);
            }
            if (player->model == nullptr) {
                continue;
            }
            const Mat3& m = player->model->orientation;
            // The third column of the ship's orientation is its heading; times the speed it gives
            // the streak's direction and length.
            const Vec3 v{m.m[0][2] * player->speed, m.m[1][2] * player->speed, m.m[2][2] * player->speed};
            const Vec3& c = camera->position;
            // Takes the offset out of the scaled space and puts it round the real camera position,
            // since the line drawing works in world coordinates.
            Vec3 from{d.position.x - c.x * scale + c.x, d.position.y - c.y * scale + c.y, d.position.z - c.z * scale + c.z};
            // The four parts add up to 1/25 of the speed, dim at both ends and white in the
            // middle. At speed 150 they are 1, 2, 2 and 1 units long.
            static constexpr float kParts[4] = {1.0f / 150.0f, 1.0f / 75.0f, 1.0f / 75.0f, 1.0f / 150.0f};
            static constexpr uint32_t kColours[4] = {0x2108, 0x7FFF, 0x7FFF, 0x2108};
            for (int k = 0; k < 4; ++k) {
                const Vec3 to{from.x + v.x * kParts[k], from.y + v.y * kParts[k], from.z + v.z * kParts[k]};
                polyDrawLine3D(from, to, color_index_of_rgb555(kColours[k]));
                from = to;
                ++g_drawnDust;
            }
            continue;
        }
        // In normal flight only points too near or too far are replaced. Those off the sides stay
        // where they are, so turning back shows the same dust again.
        if (result == 1 || result == 2) {
            placeDust(t.view, camera, d, result, scale);
            result = testDust(t.view, camera, d.position, scale, &x, &y, &depth);
        }
        const float f = starfieldDustIntensity(depth);
        if (result == 0 && f > 0.0f) {
            putPixel(t, x, y, whiteAt(static_cast<int>(f * 127.0f)));
            ++g_drawnDust;
        }
    }
    g_dustSeed = randomPopSeed();
}

}  // namespace

void starfieldInit()
{
    // The same sky every time, without disturbing the game's own sequence.
    randomPushSeed(0);
    for (int32_t& t : g_twinkle) {
        const int r = randomNext();
        // Maps a 15-bit random number to a step of about -8191..8192, positive and negative in
        // balance, so the summed intensity drifts both ways.
        t = static_cast<int32_t>((static_cast<int64_t>(r) - 16383) * 32769 / 65536);
    }
    int galaxies = 0;
    for (int i = 0; i < kStarCount; ++i) {
        Star& s = g_stars[i];
        freeGalaxy(s);
        starfieldRandomDirection(s.direction);
        s.intensity = 0;
        s.value = 0;
        // Of the five cases 0 tries a galaxy, 1 twinkles, 4 is a cross, and 2 and 3 are steady
        // points. Case 0 falls through to twinkling once three galaxies exist or none could be
        // made. Adding or dropping a random call here changes every star after it.
        switch (randomNext() % 5) {
        case 0:
            if (galaxies < kMaxGalaxies && makeGalaxy(s, i)) {
                ++galaxies;
                break;
            }
            [[fallthrough]];
        case 1:
            s.kind = kStarTwinkling;
            s.intensity = randomNext() & 0x7FFF;
            s.value = randomNext() & 255;
            break;
        case 4:
            s.kind = kStarCross;
            s.value = (randomNext() & 1) == 0 ? 0x7ED6 : 0x5ADF;
            break;
        default:
            makeSteady(s);
            break;
        }
    }
    // The dust is marked as waiting, not placed: placing needs a camera, which first exists in
    // drawDust.
    for (Dust& d : g_dust) {
        d.state = 1;
    }
    g_dustSeed = kDustSeed;
    g_followed = nullptr;
    g_followedInWarp = false;
    randomPopSeed();
}

void showStarfield(Viewport* viewport)
{
    g_drawnDust = 0;
    const Object3D* camera = viewport != nullptr ? viewportGetCamera(viewport) : nullptr;
    if (g_enabled == 0 || camera == nullptr || polyIsRenderingOn() == 0) {
        return;
    }
    const Target t{viewport, d3d_IsFrameOpen() != 0};
    // The back buffer needs a lock before pixels are written; when it fails nothing is drawn. Past
    // this point the code must reach renderUnlock, so add no return in between.
    if (t.device && renderLock() == 0) {
        return;
    }
    drawStars(t, camera);
    if (!g_dust.empty()) {
        drawDust(t, camera);
    }
    if (t.device) {
        renderUnlock();
    }
}

// The count is cut to a whole number and never negative: 1.5 gives 288, and 0 or less gives an
// empty table, for which showStarfield skips the dust. All points start as waiting, so the cloud
// is built anew.
void starfieldSetDensity(float factor)
{
    const int count = std::max(static_cast<int>(factor * kStarDustRecords), 0);
    g_dust.assign(static_cast<size_t>(count), Dust{{0.0f, 0.0f, 0.0f}, 1});
}

int starfieldDustCount()
{
    return static_cast<int>(g_dust.size());
}

// Frees the galaxy objects and leaves steady points in their place; other stars keep their kind
// and direction.
void starfieldReset()
{
    for (Star& s : g_stars) {
        if (s.kind == kStarGalaxy) {
            freeGalaxy(s);
            makeSteady(s);
        }
    }
}

// Destroy callback set by makeGalaxy. The object is already going, so the star only forgets it and
// must not free it.
void starfieldGalaxyDeleted(WorldObject* object, void*)
{
    for (Star& s : g_stars) {
        if (s.galaxy == object) {
            makeSteady(s);
        }
    }
}

int starfieldToggle()
{
    g_enabled = g_enabled != 0 ? 0 : 1;
    return g_enabled;
}

int starfieldEnabled()
{
    return g_enabled;
}

void starfieldRandomDirection(float out[3])
{
    constexpr float kStep = 0.00019175345f;
    Mat3 m{};
    matIdentity(m);
    Vec3 v{1.0f, 0.0f, 0.0f};
    // 32767 steps of kStep make a full turn. The braces fix the order of the random calls. The
    // first turn, about x, leaves the starting vector on the x axis unmoved but still uses up one
    // random number.
    const float angles[5] = {randomNext() * kStep, randomNext() * kStep, randomNext() * kStep, randomNext() * kStep,
                             randomNext() * kStep};
    // About x, y and z, then about y and z again.
    const int axes[5] = {0, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) {
        const float c = std::cos(angles[i]);
        const float s = std::sin(angles[i]);
        const int a = (axes[i] + 1) % 3;
        const int b = (axes[i] + 2) % 3;
        const float va = v[a] * c - v[b] * s;
        const float vb = v[a] * s + v[b] * c;
        v[a] = va;
        v[b] = vb;
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = v[i] * 16.0f;
    }
}

// The pointer is only compared, never followed. Forgetting it keeps a later ship at the same
// address from being taken for the old one coming out of warp.
void starfieldShipDeleted(const Ship* ship)
{
    if (ship == nullptr || ship == g_followed) {
        g_followed = nullptr;
        g_followedInWarp = false;
    }
}

const Star* starfieldStars()
{
    return g_stars;
}

// Stars past this count stay in the table and are just not drawn, so the option can change at any
// time without a new starfieldInit.
int starfieldActiveCount()
{
    return optionsFlagIsSet(kOptionFewStars) != 0 ? kStarCount / 2 : kStarCount;
}

// The factor is 1 / 3276.8, the width of the fade. At depth 14745.6 the result is 1 - 1638.4 /
// 3276.8 = 0.5.
float starfieldDustIntensity(float depth)
{
    if (depth < kDustFull) {
        return 1.0f;
    }
    return depth < kDustFar ? 1.0f - (depth - kDustFull) * 0.00030517578125f : 0.0f;
}

int starfieldDrawnDust()
{
    return g_drawnDust;
}
