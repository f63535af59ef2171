// Galactic coordinates, the warp speed table, the warp view's flag, warp flashes, the player's
// departure camera and pursuit through warp.
#include "game/space/warp.h"

#include "engine/object.h"
#include "engine/sprite.h"
#include "game/ai/core/rcommands.h"
#include "game/ai/core/rorders_camera.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/ship_ais.h"
#include "game/qvnet/session.h"
#include "game/script/interpret.h"
#include "game/base/driver.h"
#include "game/base/imageseq.h"
#include "game/base/keymap.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/space/location.h"
#include "game/station/hud.h"
#include "game/station/letterbox.h"

#include <cmath>
#include <cstdint>

namespace {

// Days to cross one galactic unit by warp factor.
constexpr double kDaysPerUnit[20] = {365.0, 365.0, 3.63, 2.59, 2.16, 1.8,  1.5,  1.2,  0.96, 0.77,
                                     0.73,  0.69,  0.66, 0.63, 0.6,  0.57, 0.54, 0.51, 0.41, 0.01};
constexpr double kPerDay = 1.0 / 86400.0;
constexpr int kWarpBoomSound = 25;
constexpr uint32_t kShipInWarp = 0x01000000;
constexpr uint32_t kShipWarpingOut = 0x08000000;
constexpr uint32_t kShip2Pursued = 0x100;

// One flash in a singly linked list, newest first. It owns its sprite clone but not the frames,
// which belong to g_flashAnimation. delay counts the drawing passes it still sits out.
struct WarpFlash {
    SpriteAnim* sprite;
    int sector[3];
    int system[3];
    int delay;
    int serial;
    WarpFlash* next;
};

int g_warpActive = 0;
SpriteAnim* g_flashAnimation = nullptr;
WarpFlash* g_flashes = nullptr;
// Goes up with each flash and is not reset when flashes are freed, so it tells how many were ever
// made, while warpFlashCount tells how many are live.
int g_flashSerial = 0;

void freeFlashes()
{
    while (g_flashes != nullptr) {
        WarpFlash* next = g_flashes->next;
        // A clone shares the animation's frames.
        spriteFreeShallow(g_flashes->sprite);
        delete g_flashes;
        g_flashes = next;
    }
}

void locationOf(const Ship* ship, int quadrant[3], int sector[3], int system[3])
{
    for (int i = 0; i < 3; ++i) {
        quadrant[i] = ship->quadrant[i];
        sector[i] = ship->sector[i];
        system[i] = ship->system[i];
    }
}

// The target's present galactic coordinates and the vector to its destination's.
void targetCourse(const Ship* target, double from[3], double v[3])
{
    shipGalacticCoordinate(target, from);
    const int* d = warpGetDestination(target);
    for (int i = 0; i < 3; ++i) {
        // The destination is nine integers: quadrant, sector and system, three axes each. Quadrant
        // 1, sector 2, system 3 on an axis gives 10203. Without a destination the vector is zero,
        // so pursuitMeetingPoint falls back to the target's present location.
        const double to = d != nullptr ? d[i] * 10000.0 + d[3 + i] * 100.0 + d[6 + i] : from[i];
        v[i] = to - from[i];
    }
}

// The pursuer's destination and warp factor when the target is warping: the target's present
// location when its reach covers the way left, else the point that reach gives (the target bound
// there too). 0 with the location in the triples, 1 with the meeting point in the coordinates.
int pursuitMeetingPoint(Ship* target, int quadrant[3], int sector[3], int system[3], float point[3])
{
    shipSetFlags(target, 1, 0, kShip2Pursued);
    // Reach is the distance the target covers at its present factor within kWarpPursuitSeconds, in
    // galactic units.
    const double reach = warpSpeedForFactor(shipGetWarpFactor(target)) * kWarpPursuitSeconds;
    double from[3];
    double v[3];
    targetCourse(target, from, v);
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length < reach) {
        locationOf(target, quadrant, sector, system);
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        // Goes reach units along the course: with 500 left and a reach of 100, the point lies a
        // fifth of the way. length is at least reach here, so the division has a nonzero divisor.
        point[i] = static_cast<float>(from[i] + v[i] / length * reach);
    }
    // Shortens the target's own trip to the same point, so that pursuer and target come out of
    // warp in one place.
    warpSetDestinationCoords(target, point);
    return 1;
}

// Picks the factor that covers the pursuer's warp distance in kWarpPursuitSeconds. The destination
// must be set first, since the distance depends on it.
void chooseFactor(Ship* pursuer)
{
    warpSetFactor(pursuer, warpFactorForDistance(shipGetWarpDistance(pursuer), kWarpPursuitSeconds));
}

}  // namespace

// Packs each axis into one number, with two decimal digits each for sector and system: quadrant 1,
// sector 23, system 45 becomes 12345. warpSplitCoordinates undoes this as long as sector and
// system lie in 0..99.
void warpJoinCoordinates(float out[3], const int quadrant[3], const int sector[3], const int system[3])
{
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(quadrant[i] * 10000 + system[i] + sector[i] * 100);
    }
}

void warpSplitCoordinates(const float coordinates[3], int quadrant[3], int sector[3], int system[3])
{
    for (int i = 0; i < 3; ++i) {
        const double v = coordinates[i];
        // Rounding down instead of toward zero keeps sector and system in 0..99 for negative
        // coordinates too: -1 becomes quadrant -1, sector 99, system 99.
        const double q = std::floor(v * 0.0001);
        const double r = v - q * 10000.0;
        const double s = std::floor(r * 0.01);
        quadrant[i] = static_cast<int>(q);
        sector[i] = static_cast<int>(s);
        system[i] = static_cast<int>(std::floor(r - s * 100.0));
    }
}

double warpSpeedForFactor(double factor)
{
    // Beyond the table (and for a factor of -1 or less) the last entry holds.
    double days = kDaysPerUnit[19];
    if (factor > -1.0 && factor < 2.0) {
        // Runs straight from 365 days at factor 0 to 3.63 at factor 2, so factor 1 takes about
        // 184.3 days. The table's entry for index 1 is not used.
        days = kDaysPerUnit[2] + (kDaysPerUnit[0] - kDaysPerUnit[2]) * (2.0 - factor) * 0.5;
    } else if (factor >= 2.0 && factor < 9.0) {
        const int i = static_cast<int>(factor);
        // Blends neighbouring whole factors: 2.5 gives 3.63 - 1.04 * 0.5 = 3.11 days.
        days = kDaysPerUnit[i] - (kDaysPerUnit[i] - kDaysPerUnit[i + 1]) * (factor - i);
    } else if (factor >= 9.0 && factor < 10.0) {
        // Tenths of a factor between 9.0 and 10.0.
        const int k = static_cast<int>(factor * 10.0);
        // From 9.0 on, each tenth has its own entry, starting at index 9. Factor 9.95 gives k = 99
        // and blends entries 18 and 19: 0.41 - 0.5 * 0.4 = 0.21 days.
        days = kDaysPerUnit[k - 81] - (factor * 10.0 - k) * (kDaysPerUnit[k - 81] - kDaysPerUnit[k - 80]);
    }
    // Turns days per unit into units per second.
    return 1.0 / days * kPerDay;
}

// Halves the range 0..10 eight times, which relies on speed rising with the factor. The last
// interval is 10 / 256 wide, so the midpoint is within about 0.02 of the answer. A distance out of
// reach ends near 9.98, and a distance of 0 near 0.02 rather than at 0.
double warpFactorForDistance(double distance, double multiplier)
{
    double lo = 0.0;
    double hi = 10.0;
    for (int i = 0; i < 8; ++i) {
        const double mid = (lo + hi) * 0.5;
        if (warpSpeedForFactor(mid) * multiplier > distance) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return (lo + hi) * 0.5;
}

double warpMaxFactor(const Ship* ship)
{
    return ship != nullptr && ship->warp != nullptr ? 9.9 : 0.0;
}

// A plain flag, not a count: a single warpEnd clears it however many begins came before. While it
// is set, warpAddFlash leaves out the boom.
void warpBegin()
{
    g_warpActive = 1;
}

void warpEnd()
{
    g_warpActive = 0;
}

int warpIsActive()
{
    return g_warpActive;
}

void warpInit()
{
    // Calling this again drops the live flashes but keeps the animation already loaded.
    freeFlashes();
    if (g_flashAnimation == nullptr) {
        g_flashAnimation = mainLoadImageSequence("warp%02d.col", 0, nullptr, nullptr, 1.0f);
    }
    warpRegisterCleanup();
}

void warpShutdown()
{
    // Flashes go first because their clones use the frames that spriteFree releases with the
    // animation.
    freeFlashes();
    if (g_flashAnimation != nullptr) {
        spriteFree(g_flashAnimation);
        g_flashAnimation = nullptr;
    }
    warpClearCallbacks();
}

void warpAddFlash(Ship* ship, int quiet)
{
    if (ship == nullptr || ship->model == nullptr || g_flashAnimation == nullptr) {
        return;
    }
    const Vec3& at = ship->model->position;
    const float position[3] = {at.x, at.y, at.z};
    SpriteAnim* sprite = spriteClone(g_flashAnimation, position);
    if (sprite == nullptr) {
        return;
    }
    // As many frames a second as it has frames: one second long.
    spriteSetFrameRate(sprite, spriteGetFrameCount(sprite));
    spriteSetFrame(sprite, 0);
    // A delay of 1 hides the flash until one counting draw pass has ended. The new flash becomes
    // the head of the list.
    auto* flash = new WarpFlash{sprite, {}, {}, 1, g_flashSerial++, g_flashes};
    for (int i = 0; i < 3; ++i) {
        flash->sector[i] = ship->sector[i] & 3;
        flash->system[i] = ship->system[i] & 31;
    }
    g_flashes = flash;
    const bool player = ship == shipGetPlayer();
    if (player) {
        hudMessagesClear();
    }
    if (quiet == 0) {
        // The music feeds itself through its sound's read callback: a flash has nothing to keep
        // fed.
        if (g_warpActive == 0) {
            sfxPlayOnObject(ship, 1, kWarpBoomSound, 1);
        }
    }
}

void warpUpdateFlashes()
{
    // link points at whichever pointer leads to the current flash, so the head needs no special
    // case. After a removal it stays put, since it already leads to the next flash.
    WarpFlash** link = &g_flashes;
    while (*link != nullptr) {
        WarpFlash* flash = *link;
        if (spriteAdvance(flash->sprite) != 0) {
            *link = flash->next;
            spriteFreeShallow(flash->sprite);
            delete flash;
            continue;
        }
        link = &flash->next;
    }
}

void warpDrawFlashes(int countDown)
{
    static constexpr int kQuadrant[3] = {0, 0, 0};
    for (WarpFlash* flash = g_flashes; flash != nullptr; flash = flash->next) {
        // Flashes store no quadrant, so they are compared as lying in quadrant 0.
        if (flash->delay == 0 && spaceIsCurrentSystem(kQuadrant, flash->sector, flash->system) != 0) {
            spriteDraw(flash->sprite, 0.0f, 1.0f);
        }
    }
    // Counting down after the drawing, and only on request, lets several views be drawn in one
    // frame with the same set of flashes.
    if (countDown != 0) {
        for (WarpFlash* flash = g_flashes; flash != nullptr; flash = flash->next) {
            if (flash->delay > 0) {
                --flash->delay;
            }
        }
    }
}

int warpFlashCount()
{
    int count = 0;
    for (const WarpFlash* flash = g_flashes; flash != nullptr; flash = flash->next) {
        ++count;
    }
    return count;
}

int warpFlashesMade()
{
    return g_flashSerial;
}

void warpUpdateShipAI(Ship* ship)
{
    if (ship != nullptr && (ship->flags2 & kShip2WarpHook) != 0) {
        UpdateShipAI(ship);
    }
}

void warpDepartureCamera(Ship* ship)
{
    if (ship == nullptr || ship != shipGetPlayer()) {
        return;
    }
    // The outside camera takes over from any look-around view.
    cameraSetLookMode(0);
    // A multiplayer game is not paused while the camera is set up. The unpause at the end runs in
    // both cases.
    if (netIsMultiplayer() == 0) {
        mainPauseGame(1);
    }
    Ship* camera = shipGetCameraShip();
    shipShowBridgeScreenDefault(camera);
    letterboxStart();
    if (camera != nullptr && spaceIsCurrentSystem(camera->quadrant, camera->sector, camera->system) == 0) {
        int quadrant[3];
        int sector[3];
        int system[3];
        locationOf(ship, quadrant, sector, system);
        // Brings a camera ship left in another system to the departing ship's location; one
        // already in the current system is not moved.
        shipSetGalaxyPosition(camera, quadrant, sector, system);
    }
    const double r = ship->model != nullptr ? ship->model->radius : 0.0;
    const double sx = (randomNext() & 1) != 0 ? -1.0 : 1.0;
    const double sy = (randomNext() & 1) != 0 ? 1.0 : -1.0;
    // The camera spot scales with the ship: a radius of 100 gives 400 to a random side, 50 up or
    // down at random, and 400 along z. The follow distance is three quarters of that offset's
    // length, here about 426.
    const RVector offset(sx * 4.0 * r, sy * 0.5 * r, 4.0 * r);
    MakeCameraGoTo(ship, offset);
    MakeCameraFollow(ship, RVector::Length(offset) * 0.75, 0.7853981852531433);
    keyEnableGameKeys(1);
    mainPauseGame(0);
}

void warpPursue(Ship* pursuer, Ship* target)
{
    if (pursuer == nullptr || target == nullptr) {
        return;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    // A target that is not warping out is pursued to where it is now, and not at all if that is
    // the current system. One that is warping out is met at the point pursuitMeetingPoint works
    // out.
    if ((target->flags & kShipWarpingOut) == 0) {
        if (spaceIsCurrentSystem(target->quadrant, target->sector, target->system) != 0) {
            return;
        }
        locationOf(target, quadrant, sector, system);
        warpSetDestination(pursuer, quadrant, sector, system, 0);
        chooseFactor(pursuer);
        OrderWarpToShip(pursuer, target);
        return;
    }
    float point[3];
    if (pursuitMeetingPoint(target, quadrant, sector, system, point) == 0) {
        warpSetDestination(pursuer, quadrant, sector, system, 0);
    } else {
        warpSetDestinationCoords(pursuer, point);
    }
    chooseFactor(pursuer);
    WarpShipToWhereTargetIsWarping(pursuer, target);
}

// Makes the same choice of destination as warpPursue but sends it as a network order, so no factor
// is chosen here and a target in the current system is not turned away. For a warping target,
// pursuitMeetingPoint still changes that target locally.
void warpPursueRemote(Ship* pursuer, Ship* target)
{
    if (pursuer == nullptr || target == nullptr) {
        return;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    if ((target->flags & kShipWarpingOut) == 0) {
        locationOf(target, quadrant, sector, system);
        netSendWarpOrder(pursuer, quadrant, sector, system);
        return;
    }
    float point[3];
    if (pursuitMeetingPoint(target, quadrant, sector, system, point) == 0) {
        netSendWarpOrder(pursuer, quadrant, sector, system);
    } else {
        netSendWarpOrderTo(pursuer, point);
    }
}

void warpPursueTarget()
{
    Ship* player = shipGetPlayer();
    Ship* target = player != nullptr ? player->targetShip : nullptr;
    if (target == nullptr) {
        return;
    }
    // Single-player pursuit is handled locally in every case, as is a multiplayer target that is
    // not warping out.
    if (netIsMultiplayer() == 0) {
        warpPursue(player, target);
        return;
    }
    if ((target->flags & kShipWarpingOut) == 0) {
        warpPursue(player, target);
        return;
    }
    // The owner of a warping target knows where it is bound.
    netSendWarpToShip(player, target);
}
