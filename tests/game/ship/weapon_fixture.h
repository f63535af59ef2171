// Armed ships built by hand for the weapon tests: a cube hull in the Hull's damage area at a
// place on the z axis, an optional cube shield mesh with six facings, and banks whose mounts sit
// under one arc group ("FwdPhasers") and point along +z.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/object.h"
#include "engine/poly.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/phaser.h"
#include "game/ship/special.h"
#include "game/ship/weapon.h"
#include "tests/engine/poly_fixture.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/fake_clock.h"

namespace weapontest {

constexpr float kHullHalf = 10.0f;
constexpr float kShieldHalf = 15.0f;

struct Armed {
    Ship* ship = nullptr;
    Resource* hull = nullptr;
    Resource* arc = nullptr;
    Resource* shields = nullptr;
    ShieldRecord shield{};
};

inline Object3D* cubeAt(float half, float z)
{
    Object3D* cube = polyfixture::makeCube(half);
    cube->position = Vec3{0.0f, 0.0f, z};
    for (int i = 0; i < cube->polygonCount; ++i) {
        objSetPolygonCallback(cube, i, reinterpret_cast<void*>(intptr_t{1}), nullptr);
    }
    return cube;
}

// A ship at z with a Hull that takes 1/1000 of a hit per unit, and an arc group of charge 10 and
// output 50 (the strength of its weapons).
inline Armed makeArmed(const char* name, float z)
{
    Armed a;
    a.ship = testship::makeShip(100.0f);
    std::snprintf(a.ship->name, sizeof a.ship->name, "%s", name);
    a.hull = testship::addTop(a.ship, "Hull", 0.0f);
    a.hull->damageModifier = 0.001f;
    a.ship->hull = a.hull;
    a.ship->damageAreas = static_cast<DamageArea*>(std::malloc(sizeof(DamageArea)));
    a.ship->damageAreas[0].resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    a.ship->damageAreas[0].resources[0] = a.hull;
    a.ship->damageAreas[0].count = 1;
    a.ship->damageAreaCount = 1;
    a.ship->model = cubeAt(kHullHalf, z);
    a.ship->radius = kHullHalf * 1.7320508f;
    a.arc = testship::addTop(a.ship, "FwdPhasers", 0.0f);
    a.arc->maxCharge = a.arc->charge = 10.0f;
    a.arc->output = 50.0f;
    return a;
}

// Shields with six facings of the given charge and a cube mesh around the hull.
inline void addShields(Armed& a, float charge)
{
    static const char* const kNames[kShieldFacings] = {"ShieldFore", "ShieldAft", "ShieldStarboard",
                                                       "ShieldPort", "ShieldTop", "ShieldBottom"};
    a.shields = testship::addTop(a.ship, "Shields", 0.0f);
    a.shields->flags |= kResOnline;
    a.ship->shields = a.shields;
    for (int i = 0; i < kShieldFacings; ++i) {
        Resource* f = testship::addSub(a.shields, kNames[i], 0.0f);
        f->flags |= kResOnline;
        f->maxCharge = 1000.0f;
        f->charge = charge;
        f->output = 0.0f;
        a.ship->shieldFacings[i] = f;
    }
    a.shield.mesh = cubeAt(kShieldHalf, a.ship->model->position.z);
    a.shield.ship = a.ship;
    a.ship->shieldRecord = &a.shield;
}

// A mount of the bank at the hull's front face, pointing along +z, with its own weapon resource
// under the arc group; the bank gets the kind's flag and fire function.
inline WeaponMount* addMount(Armed& a, int bank, const char* name, uint32_t kindFlags, WeaponFireFn fire)
{
    WeaponBank& b = a.ship->banks[bank];
    b.ship = a.ship;
    b.flags |= kindFlags;
    b.fire = fire;
    b.shotsLeft = b.shotsMax = INT32_MAX;
    b.range = 1000.0f;
    b.maxSpeed = b.initialSpeed = 10000.0f;
    b.pulseDuration = 1000;
    b.strength = 5.0f;
    WeaponMount* m = weaponBankMount(&b, name);
    Resource* weapon = testship::addSub(a.arc, name, 0.0f);
    weapon->data.p = m;
    weapon->callbacks[kResUseStep] = weaponUseStep;
    m->resource = weapon;
    m->position[2] = kHullHalf + 1.0f;
    m->axis[2] = 1.0f;
    m->aim[2] = 1.0f;
    m->part = a.ship->model;
    m->arc = 0.5f;
    m->arcCos = std::cos(0.5f);
    m->speed = b.maxSpeed;
    m->pulseDuration = b.pulseDuration;
    return m;
}

inline float hullLoss(const Armed& a)
{
    return (1.0f - a.hull->efficiency) / a.hull->damageModifier;
}

// Frees the hand-built parts the ship list does not own.
inline void release(Armed& a)
{
    if (a.ship == nullptr) {
        return;
    }
    shieldClearGlows(&a.shield);
    objFree(a.shield.mesh);
    a.shield.mesh = nullptr;
    a.ship->shieldRecord = nullptr;
    objFree(a.ship->model);
    a.ship->model = nullptr;
}

// Ends a weapon test: the beams, shells and fields go, the ships' hand-built parts, every ship,
// the timed events, the frame state and the fake clock.
inline void freeWorld(std::initializer_list<Armed*> ships)
{
    specialObjectsFree();
    specialObjectsReset();
    phaserShutdown();
    for (Armed* a : ships) {
        release(*a);
    }
    shipFreeAll();
    shipReleaseFreed();
    eventQueueFree();
    mainResetFrameState();
    testclock::uninstall();
}

// Fires the first mount of bank 0 (a full arc group first) and runs its use step: the new beam.
inline PhaserBeam* fireBeam(Armed& a, WeaponMount* mount, const float* target = nullptr)
{
    a.arc->charge = a.arc->maxCharge;
    shipFireWeapon(a.ship, 0, 0, nullptr, target);
    weaponUseStep(mount->resource, 0, 0);
    return phaserNext(nullptr);
}

}  // namespace weapontest
