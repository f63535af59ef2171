/*
 * Shows and resolves hits on a ship's shields: a transparent mesh whose points light up around
 * struck polygons, and six facings whose charge soaks up damage. A hit enters at shieldAbsorbHit,
 * goes to the owning machine for a remote ship, and is otherwise split into a part drained from
 * the facing and a part that leaks to the hull. The drained part also adds a glow to the ship's
 * record. shieldUpdateGlows must run to turn glows into point alphas, since shieldRender shows
 * only polygons with a nonzero alpha.
 */
#include "game/ship/shield.h"
#include "game/ship/shield_lists.h"

#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/scene/fire.h"
#include "game/base/datafile.h"
#include "game/base/frame.h"
#include "game/ai/motion/rmotion.h"
#include "game/qvnet/session.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/stock_callbacks.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A collapsed facing waits this long (seconds) before it charges again.
constexpr float kCollapseDelay = 30.0f;

// A glow flares for its first 1.2 s, then fades at this rate per second from each point.
constexpr float kGlowStart = 3.0f;
constexpr float kGlowFall = 2.5f;
constexpr float kGlowFade = 0.125f;
constexpr float kGlowMax = 0.5f;

// Hides the mesh only; glows are still added and aged while it is off.
bool g_display = true;

bool remote(const Resource* facing)
{
    return facing->ship != nullptr && netIsMultiplayer() != 0 && netIsRemoteShip(facing->ship) != 0;
}

// A glow without a predecessor is the list head, so the record's pointer moves on;
// shieldClearGlows relies on this to end its loop.
void freeGlow(ShieldRecord* record, ShieldGlow* glow)
{
    if (glow->previous != nullptr) {
        glow->previous->next = glow->next;
    } else {
        record->glows = glow->next;
    }
    if (glow->next != nullptr) {
        glow->next->previous = glow->previous;
    }
    delete glow;
}

}  // namespace

// Returns null when the model or its companion data cannot be loaded, freeing the mesh and record
// built so far.
ShieldRecord* shieldLoad(const char* name, float x, float y, float z)
{
    debug_print("Loading shield %s.\n", name);
    Object3D* mesh = objLoadModel(name, x, y, z);
    if (mesh == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < mesh->polygonCount; ++i) {
        Polygon& p = mesh->polygons[i];
        p.flags |= kPolyTransparent;
        p.shading = 5;
        p.colour = 0xFFFFFF;
        p.alpha = 1.0f;
    }
    for (int32_t i = 0; i < mesh->pointCount && mesh->pointAlpha != nullptr; ++i) {
        mesh->pointAlpha[i] = 0.0f;
    }
    char companion[260];
    std::snprintf(companion, sizeof companion, "%s", name);
    char* dot = std::strrchr(companion, '.');
    // The length of 4 counts the dot, so only a three-character extension is replaced: hull.lwo
    // gives hull.sld, while a name without one is used as it is.
    if (dot != nullptr && std::strlen(dot) == 4) {
        std::memcpy(dot + 1, "sld", 3);
    }
    auto* record = new ShieldRecord{};
    record->lists =
        shieldReadCompanion(companion, mesh->pointCount, mesh->polygonCount, &record->listA, &record->listB);
    if (record->lists == nullptr) {
        objFree(mesh);
        delete record;
        return nullptr;
    }
    record->mesh = mesh;
    record->polygonBytes = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max(mesh->polygonCount, 1)), 1));
    // Polygons start excluded; shieldRender includes each one while a glow lights a corner of it.
    for (int32_t i = 0; i < mesh->polygonCount; ++i) {
        mesh->polygons[i].flags |= kPolyExcluded;
    }
    return record;
}

void shieldClearGlows(ShieldRecord* record)
{
    while (record != nullptr && record->glows != nullptr) {
        freeGlow(record, record->glows);
    }
}

void shieldFree(ShieldRecord* record)
{
    if (record == nullptr) {
        return;
    }
    shieldClearGlows(record);
    objFree(record->mesh);
    std::free(record->lists);
    std::free(record->polygonBytes);
    delete record;
}

void shieldSetPosition(ShieldRecord* record, const Vec3& position)
{
    if (record != nullptr) {
        record->mesh->position = position;
    }
}

void shieldSetOrientation(ShieldRecord* record, const Mat3& orientation)
{
    if (record != nullptr) {
        record->mesh->orientation = orientation;
    }
}

void shieldSetDisplay(int on)
{
    g_display = on != 0;
}

int shieldGlowCount(const ShieldRecord* record)
{
    int n = 0;
    for (const ShieldGlow* g = record != nullptr ? record->glows : nullptr; g != nullptr; g = g->next) {
        ++n;
    }
    return n;
}

void shieldRender(ShieldRecord* record)
{
    if (record == nullptr || !g_display || record->glows == nullptr || record->mesh->pointAlpha == nullptr) {
        return;
    }
    Object3D* mesh = record->mesh;
    // One corner with nonzero alpha is enough to show a polygon, and dark ones are excluded again,
    // so the flags follow the glows as they fade.
    for (int32_t i = 0; i < mesh->polygonCount; ++i) {
        Polygon& p = mesh->polygons[i];
        bool lit = false;
        for (int v = 0; v < p.vertexCount && !lit; ++v) {
            lit = mesh->pointAlpha[p.pointIndices[v]] != 0.0f;
        }
        p.flags = lit ? (p.flags & ~kPolyExcluded) : (p.flags | kPolyExcluded);
    }
    polyRenderObject(mesh, 0);
}

Object3D* shieldGetMesh(const Ship* ship)
{
    return ship != nullptr && ship->shieldRecord != nullptr ? ship->shieldRecord->mesh : nullptr;
}

// Picks the facing by the longest local axis: 0 and 1 are +z and -z, 2 and 3 are +x and -x, 4 and
// 5 are +y and -y. The local point (3, -1, -5) gives 1. Ties prefer z, then x, a zero coordinate
// counts as positive, and a missing facing falls back to the whole group.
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

// Only a machine where the ship is not remote tells the others; a glow for a remote ship is shown
// here without being sent on.
void shieldAddGlow(Ship* ship, int polygon, int effect, float amount)
{
    if (ship != nullptr && netIsMultiplayer() != 0 && netIsRemoteShip(ship) == 0) {
        netSendShieldGlow(ship, polygon, effect, amount);
    }
    shieldAddGlowLocal(ship, polygon, effect, amount);
}

void shieldAddGlowLocal(Ship* ship, int polygon, int effect, float)
{
    if (ship == nullptr) {
        return;
    }
    ShieldRecord* record = ship->shieldRecord;
    // A polygon outside the mesh, such as -1, adds no glow, but the sound below still plays. The
    // range is tested here because shieldUpdateGlows indexes with it unchecked.
    if (record != nullptr && polygon >= 0 && polygon < record->mesh->polygonCount) {
        auto* glow = new ShieldGlow{polygon, kGlowStart, record->glows, nullptr};
        if (record->glows != nullptr) {
            record->glows->previous = glow;
        }
        record->glows = glow;
    }
    if (effect >= 0) {
        sfxPlayOnObject(ship, kSfxOnShip, effect, ship == shipGetPlayer() ? 0 : 1);
    }
}

void shieldTakeHit(Resource* facing, float amount)
{
    if (facing == nullptr) {
        return;
    }
    if (remote(facing)) {
        // The owner drains it and tells everyone of a collapse.
        netSendShieldDrain(facing, amount);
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
    // Only a drain below 0 is a collapse: 10 minus 25 is clamped to 0 and starts the 30 second
    // delay, while 25 minus 25 leaves 0 without one.
    if (facing->charge < 0.0f) {
        facing->charge = 0.0f;
        facing->chargeDelay = kCollapseDelay;
        if (facing->ship != nullptr && netIsMultiplayer() != 0 && netIsRemoteShip(facing->ship) == 0) {
            netSendShieldCollapse(facing);
        }
    }
}

void shieldAbsorbHit(Resource* facing, int type, float amount, int mode, const Vec3& point, const Vec3& direction,
                     int effect, Ship* attacker, int weak, int silent)
{
    if (facing == nullptr) {
        return;
    }
    if (remote(facing)) {
        // The owner resolves the hit; the point goes relative to the ship's model.
        const Object3D* model = facing->ship->model;
        const Vec3 origin = model != nullptr ? model->position : Vec3{};
        const float at[3] = {point.x - origin.x, point.y - origin.y, point.z - origin.z};
        const float along[3] = {direction.x, direction.y, direction.z};
        netSendShieldHit(facing, type, amount, mode, at, along, effect, attacker, weak, silent);
        return;
    }
    // The effect argument is the shield mesh polygon to light: the local version takes it as
    // polygon.
    shieldAbsorbHitLocal(facing, type, amount, mode, point, direction, effect, attacker, weak, silent);
}

void shieldAbsorbHitLocal(Resource* facing, int type, float amount, int mode, const Vec3& point, const Vec3& direction,
                          int polygon, Ship* attacker, int weak, int silent)
{
    if (facing == nullptr || !(amount > 0.0f)) {
        return;
    }
    Ship* ship = facing->ship;
    // An offline or empty facing stops nothing, so the whole amount leaks.
    float leak = amount;
    if ((facing->flags & kResOnline) != 0 && facing->charge > 0.0f) {
        const float baseLeak = weak != 0 ? amount * 0.02f : 0.0f;
        const float readiness = facing->output < 1.0f ? facing->output : 1.0f;
        // Higher readiness means less drain: a hit of 100 at output 0.75 drains 25 and leaks 0.
        // With weak set, 2 leak regardless and 23 are to be drained; a charge of 10 then lets 13
        // more through, 15 in all. At output 1 or above nothing is drained.
        const float w = amount - (readiness * amount + baseLeak);
        leak = baseLeak;
        if (w > 0.0f) {
            if (ship != nullptr) {
                const bool player = ship == shipGetPlayer();
                // With silent the sound index is -1, which shieldAddGlowLocal skips, yet the glow
                // still appears.
                const int flash = silent != 0 ? -1 : type == 1 ? (player ? 49 : 45) : (player ? 47 : 43);
                shieldAddGlow(ship, polygon, flash, w);
            }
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
            const bool player = ship == shipGetPlayer();
            const int hullEffect = silent != 0 ? -1 : type == 1 ? (player ? 50 : 46) : (player ? 48 : 44);
            const float at[3] = {point.x + direction.x * t, point.y + direction.y * t, point.z + direction.z * t};
            fireAddExplosion(ship->model, nullptr, 0, at, ship->quadrant, ship->sector, ship->system,
                             type == 1 ? 1.0f : 0.75f, 0, -1, hullEffect, nullptr);
            if (type == 1) {
                // The push uses the full amount of the hit, the hull damage below only the leak.
                PushShipFromHitPoint(ship, piece, at, amount);
            }
            shipDamageAtPolygonBoth(ship, polygon, leak, piece, attacker, type, mode);
        }
    }
}

void shieldUpdateGlows(ShieldRecord* record)
{
    if (record == nullptr || record->glows == nullptr || record->mesh->pointAlpha == nullptr) {
        return;
    }
    Object3D* mesh = record->mesh;
    const float dt = static_cast<float>(mainGetFrameSeconds());
    const float scale = record->ship != nullptr ? record->ship->scale : 1.0f;
    // reach is compared with a squared distance, hence the scale squared; at scale 1 the radius is
    // about 70.7 units.
    const float reach = record->ship != nullptr ? 5000.0f * scale * scale : 5000.0f;
    for (ShieldGlow* glow = record->glows; glow != nullptr;) {
        ShieldGlow* next = glow->next;
        const float t = glow->timeLeft;
        const float y = std::min(t * 0.25f, 1.0f);
        const Vec3& centre = mesh->polygons[glow->polygon].centre;
        bool alive = false;
        for (int32_t i = 0; i < mesh->pointCount; ++i) {
            const Vec3& p = mesh->points[i];
            const float dx = p.x - centre.x;
            const float dy = p.y - centre.y;
            const float dz = p.z - centre.z;
            const float q = (dx * dx + dy * dy + dz * dz) / reach;
            // Blends from t at the centre to y where the squared distance equals reach. A fresh
            // glow has t 3 and y 0.75, so g is 3 at the centre, 0.75 at that radius and falls to 0
            // a little beyond.
            const float g = t + q * q * (y - t);
            // Each glow subtracts its own fade, so overlapping ones darken faster once run down; a
            // single one takes 4 seconds from the maximum of 0.5.
            float b = mesh->pointAlpha[i] + (std::max(g, 0.0f) - kGlowFade) * dt;
            alive = alive || b >= 0.0f;
            mesh->pointAlpha[i] = std::clamp(b, 0.0f, kGlowMax);
        }
        glow->timeLeft = std::max(t - kGlowFall * dt, 0.0f);
        // The glow goes once every point's unclamped value is below 0, which also leaves all
        // alphas at 0, so the mesh is dark when the last glow is freed.
        if (!alive) {
            freeGlow(record, glow);
        }
        glow = next;
    }
}

// Call it after the group and its facings are in place, since null entries are skipped and a
// facing added later would get no callback.
void shieldInstall(Ship* ship)
{
    Resource* shields = ship != nullptr ? ship->shields : nullptr;
    if (shields == nullptr) {
        return;
    }
    // The group carries its facings with it, on and off; a facing or the group that loses its
    // power comes back on by itself.
    ResourceCallback* slot = shields->callbacks;
    slot[kResDeactivate] = resourceGroupOff;
    slot[kResActivatePulse] = resourceGroupOnPulse;
    slot[kResPowerUp] = resourceGroupOnPower;
    slot[kResPowerUpResume] = resourceGroupOnPower;
    slot[kResPowerLost] = resourceRearm;
    for (Resource* facing : ship->shieldFacings) {
        if (facing != nullptr) {
            facing->callbacks[kResPowerLost] = resourceRearm;
        }
    }
}
