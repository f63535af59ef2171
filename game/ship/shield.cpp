#include "game/ship/shield.h"

#include "engine/math.h"
#include "engine/poly.h"
#include "game/qvnet/session.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/sound/soundfx.h"

#include <cmath>

namespace {

// A collapsed facing waits this long (seconds) before it charges again.
constexpr float kCollapseDelay = 30.0f;

bool remote(const Resource* facing)
{
    return facing->ship != nullptr && netIsMultiplayer() != 0 && netIsRemoteShip(facing->ship) != 0;
}

}  // namespace

Object3D* shieldGetMesh(const Ship* ship)
{
    return ship != nullptr && ship->shieldRecord != nullptr ? ship->shieldRecord->mesh : nullptr;
}

Resource* shieldFacingAt(Ship* ship, const float point[3])
{
    if (ship == nullptr) {
        return nullptr;
    }
    Vec3 local{point[0], point[1], point[2]};
    if (ship->model != nullptr) {
        objPointToLocal(local, ship->model, local);
    }
    const float ax = std::fabs(local.x);
    const float ay = std::fabs(local.y);
    const float az = std::fabs(local.z);
    int facing = 0;
    if (az >= ax && az >= ay) {
        facing = local.z >= 0.0f ? 0 : 1;
    } else if (ax >= ay) {
        facing = local.x >= 0.0f ? 2 : 3;
    } else {
        facing = local.y >= 0.0f ? 4 : 5;
    }
    return ship->shieldFacings[facing] != nullptr ? ship->shieldFacings[facing] : ship->shields;
}

void shieldAddGlow(Ship* ship, int, int effect, float)
{
    if (ship != nullptr && effect >= 0) {
        sfxPlayOnObject(ship, kSfxOnShip, effect, ship == shipGetPlayer() ? 0 : 1);
    }
}

void shieldTakeHit(Resource* facing, float amount)
{
    if (facing == nullptr || remote(facing)) {
        return;
    }
    shieldTakeHitLocal(facing, amount);
}

void shieldTakeHitLocal(Resource* facing, float amount)
{
    if (facing == nullptr) {
        return;
    }
    const float before = facing->charge;
    facing->charge -= amount;
    if (facing->charge != before && facing->maxCharge > 0.0f) {
        sfxResourceReport(facing, before / facing->maxCharge, facing->charge / facing->maxCharge);
    }
    if (facing->charge < 0.0f) {
        facing->charge = 0.0f;
        facing->chargeDelay = kCollapseDelay;
    }
}

void shieldAbsorbHit(Resource* facing, int type, float amount, int mode, const Vec3& point, const Vec3& direction,
                     int effect, Ship* attacker, int weak, int silent)
{
    if (facing == nullptr || remote(facing)) {
        return;
    }
    shieldAbsorbHitLocal(facing, type, amount, mode, point, direction, effect, attacker, weak, silent);
}

void shieldAbsorbHitLocal(Resource* facing, int type, float amount, int mode, const Vec3& point,
                          const Vec3& direction, int, Ship* attacker, int weak, int)
{
    if (facing == nullptr || !(amount > 0.0f)) {
        return;
    }
    Ship* ship = facing->ship;
    float leak = amount;
    if ((facing->flags & kResOnline) != 0 && facing->charge > 0.0f) {
        const float baseLeak = weak != 0 ? amount * 0.02f : 0.0f;
        const float readiness = facing->output < 1.0f ? facing->output : 1.0f;
        const float w = amount - (readiness * amount + baseLeak);
        leak = baseLeak;
        if (w > 0.0f) {
            if (facing->charge < w) {
                leak = baseLeak + (w - facing->charge);
            }
            shieldTakeHit(facing, w);
        }
        if (ship != nullptr) {
            shipCallDamageCallbacks(ship, type, w > 0.0f ? w : 0.0f, attacker);
        }
    }
    if (leak > 0.0f && ship != nullptr && ship->model != nullptr) {
        int polygon = -1;
        Object3D* piece = nullptr;
        const float t = objRayIntersect(point, direction, ship->model, &polygon, &piece, 0);
        if (t > 0.0f && piece != nullptr) {
            shipDamageAtPolygonBoth(ship, polygon, leak, piece, attacker, type, mode);
        }
    }
}

void shieldUpdateGlows(Ship*) {}
