// The HUD's targeting overlays: the reticle block with the zoom label and the collision warning,
// the brackets that close in on the target coloured by the banks that reach it, the direction
// frames toward ships off screen, and corner marks for boxes. Screen positions are 3D-view pixels
// of the 640 x 480 view.
#include "game/station/hudtarget.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "game/base/clock.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_collision.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_pictures.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "zwk/font.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kSlot = 7;
constexpr int kWarningSlot = 8;
constexpr int kReticlePicture = 22;
// Bracket pictures: top, left, right; the locked target's; the heavy-weapon overlay's.
constexpr int kBrackets[3] = {23, 24, 25};
constexpr int kLockedBrackets[3] = {57, 58, 59};
constexpr int kOverlayBrackets[3] = {54, 55, 56};
// How much further left the locked target's brackets sit (all three 2 pixels higher).
constexpr int kLockedShift[3] = {5, 4, 3};

// Added before truncating a frame number, so that a direction exactly on a frame's edge (straight
// down, straight behind) is not pushed into the frame before it by rounding.
constexpr double kEdge = 1.0e-9;

constexpr int kCentreX = 320;
constexpr int kCentreY = 240;

bool boxValid(const int32_t r[4])
{
    return r[2] >= r[0] && r[3] >= r[1];
}

bool coversCentre(int l, int t, int r, int b)
{
    return l < kCentreX && t < kCentreY && r > kCentreX && b > kCentreY;
}

// Whether bank b has mounts and d lies inside its range.
bool bankReaches(const Ship* ship, int b, double d)
{
    const Resource* bank = ship->weaponBanks[b];
    return bank != nullptr && bank->numResources > 0 && d < ship->banks[b].range;
}

const char* zoomLabel(int level)
{
    switch (level) {
    case 1:
        return "Wide";
    case 3:
        return "x2";
    case 4:
        return "x4";
    case 5:
        return "x6";
    case 6:
        return "x12";
    default:
        return nullptr;
    }
}

// The other ship's position in camera space, as a direction from the view.
Vec3 cameraDirection(const Ship* other)
{
    Vec3 out{0.0f, 0.0f, 1.0f};
    if (other != nullptr && other->model != nullptr) {
        polyWorldToCamera(other->model->position, out);
    }
    return out;
}

void drawDirectionTo(const Ship* other, int x, int y, int slot)
{
    const Vec3 d = cameraDirection(other);
    const float dir[3] = {d.x, d.y, d.z};
    hudDrawDirectionReticle(dir, x, y, slot);
}

// The closing brackets and, when the target is not straight ahead, its direction frames.
void drawTargetBrackets(const Ship* ship, const Ship* target, int x, int y)
{
    bool ahead = false;
    if (boxValid(target->screenRect)) {
        int b = static_cast<int>(50.0 - (timeGetSystemSeconds() - ship->targetTime) * 200.0);
        b = b < 0 ? 0 : b;
        int l = target->screenRect[0] - b - 2;
        int t = target->screenRect[1] - b - 2;
        int r = target->screenRect[2] + b + 2;
        int btm = target->screenRect[3] + b + 2;

        const double d = hudNoisySurfaceDistance(ship, target, 1.0f);
        const int colour = bankReaches(ship, 1, d) ? 3 : bankReaches(ship, 0, d) ? 8 : kSlot;
        const int overlay = bankReaches(ship, 2, d) || bankReaches(ship, 4, d) ? 4 : 0;

        // Square the box about its centre, then make each side at least 8 pixels.
        const int w = r - l;
        const int h = btm - t;
        if (w > h + 2) {
            l += (w - h) / 2;
            r -= (w - h) / 2;
        } else if (w < h - 2) {
            t += (h - w) / 2;
            btm -= (h - w) / 2;
        }
        if (r - l < 8) {
            const int grow = 8 - (r - l);
            l -= grow / 2;
            r += grow - grow / 2;
        }
        if (btm - t < 8) {
            const int grow = 8 - (btm - t);
            t -= grow / 2;
            btm += grow - grow / 2;
        }

        const bool locked = ship->lockedTarget == target;
        const int places[3][2] = {{(l + r) / 2 - 4, t - 9}, {l - 9, btm - 1}, {r, btm - 1}};
        for (int i = 0; i < 3; ++i) {
            int pw = 0;
            int ph = 0;
            hudGetPicture(kBrackets[i], &pw, &ph);
            const int px = places[i][0];
            const int py = places[i][1];
            if (!(px > 5 && px + pw < 635 && py > 5 && py + ph < 475)) {
                continue;
            }
            if (locked) {
                hudDrawPictureSlot(kLockedBrackets[i], px - kLockedShift[i], py - 2, colour);
            } else {
                hudDrawPictureSlot(kBrackets[i], px, py, colour);
            }
            if (overlay != 0) {
                hudDrawPictureSlot(kOverlayBrackets[i], px, py, overlay);
            }
        }
        ahead = coversCentre(l, t, r, btm);
    }
    if (!ahead) {
        const Vec3 d = cameraDirection(target);
        const float dir[3] = {d.x, d.y, d.z};
        hudDrawDirectionReticle(dir, x, y, kSlot);
        hudDrawDepthReticle(dir, x, y, kSlot);
    }
}

}  // namespace

int hudDrawDirectionReticle(const float direction[3], int x, int y, int slot)
{
    double a = std::atan2(double(direction[1]), double(direction[0])) * 180.0 / std::numbers::pi / 10.0 - 9.0;
    if (a < 0.0) {
        a += 36.0;
    }
    int frame = static_cast<int>(a + kEdge);
    frame = frame < 0 ? 0 : frame > kHudReticles - 1 ? kHudReticles - 1 : frame;
    if (slot != 0) {
        int w = 0;
        int h = 0;
        const uint8_t* rle = hudGetReticle(frame, &w, &h);
        hudDrawPicture(rle, w, h, x, y, slot);
    }
    return frame;
}

int hudDrawDepthReticle(const float direction[3], int x, int y, int slot)
{
    const double len = std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                                 double(direction[2]) * direction[2]);
    // A zero direction has no angle to the view axis: taken as straight ahead.
    double z = len > 0.0 ? direction[2] / len : 1.0;
    z = z > 1.0 ? 1.0 : z < -1.0 ? -1.0 : z;
    const int frame = static_cast<int>(std::acos(z) * kHudRotatingReticles / std::numbers::pi + kEdge);
    if (frame < kHudRotatingReticles && slot != 0) {
        int w = 0;
        int h = 0;
        const uint8_t* rle = hudGetRotatingReticle(frame, &w, &h);
        hudDrawPicture(rle, w, h, x, y, slot);
    }
    return frame;
}

void hudDrawCornerBrackets(int l, int t, int r, int b)
{
    if (l < 6 || t < 6 || r > 634 || b > 474 || renderLock() == 0) {
        return;
    }
    // Each corner: the corner pixel, then two along each of its edges, fading.
    const int corners[4][4] = {{l, t, 1, 1}, {r, t, -1, 1}, {r, b, -1, -1}, {l, b, 1, -1}};
    constexpr int kIntensity[3] = {255, 200, 150};
    for (const auto& c : corners) {
        hudPlot(c[0], c[1], kSlot, kIntensity[0]);
        for (int k = 1; k < 3; ++k) {
            hudPlot(c[0] + k * c[2], c[1], kSlot, kIntensity[k]);
            hudPlot(c[0], c[1] + k * c[3], kSlot, kIntensity[k]);
        }
    }
    renderUnlock();
}

int hudShipOnScreen(const Ship* ship, const Ship* other)
{
    if (ship == nullptr || other == nullptr) {
        return 0;
    }
    const int32_t* r = other->screenRect;
    return boxValid(r) && ((r[0] > 5 && r[1] > 5) || (r[2] < 635 && r[3] < 475)) ? 1 : 0;
}

int hudBoxCoversCentre(int flag, const Ship* ship)
{
    return flag != 0 && ship != nullptr &&
                   coversCentre(ship->screenRect[0], ship->screenRect[1], ship->screenRect[2], ship->screenRect[3])
               ? 1
               : 0;
}

void hudDrawTargetReticle(Ship* ship, int x, int y)
{
    if (ship == nullptr) {
        return;
    }
    hudDrawPictureSlot(kReticlePicture, x - 2, y, kSlot);
    const int saved = font_get_current();
    font_select(hudGetFont());
    if (const char* label = zoomLabel(hudMagnifyLevel()); label != nullptr) {
        hudDrawText(label, x + 31, y + 35, kSlot);
    }
    const Ship* warning = shipGetPredictedCollider();
    const int warningSlot = hudBlink(kWarningSlot);
    if (warning != nullptr && warningSlot != 0) {
        hudDrawTextBox("COLLISION", x + 22 - 100, y + 42, 200, 0, warningSlot, 2, 0);
    }
    font_select(saved);

    if (ship->targetKind == 1 && ship->targetShip != nullptr) {
        drawTargetBrackets(ship, ship->targetShip, x, y);
    }
    if (warning != nullptr && hudShipOnScreen(ship, warning) == 0) {
        drawDirectionTo(warning, x, y, warningSlot);
    }
    if (ship->tractorTarget != nullptr && hudShipOnScreen(ship, ship->tractorTarget) == 0) {
        drawDirectionTo(ship->tractorTarget, x, y, 10);
    }
    if (ship->tractoredBy != nullptr && hudShipOnScreen(ship, ship->tractoredBy) == 0) {
        drawDirectionTo(ship->tractoredBy, x, y, 9);
    }
}
