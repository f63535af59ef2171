/*
 * Decides whether a ship under AI control dodges other ships and fire, and publishes the answer as
 * a flag word for the steering. The processes write their output cell on every Execute and return
 * RUNNING, so they do not end a disabling set they share with a manoeuvre. Since they overwrite
 * the word, a set should hold one of them per flag cell.
 */
#include "game/ai/plans/avoidflags.h"

#include <algorithm>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"

namespace {

constexpr int32_t kFullAvoidance = kSteerAvoidShips | kSteerAvoidFire;
constexpr int32_t kShipsOnly = kSteerAvoidShips;

}  // namespace

int32_t CollisionAvoidanceFlagsFor(Ship* ship, Ship* target)
{
    // Nothing to press an attack on: avoid everything.
    if (ship == nullptr || ship->ai == nullptr || shipIsAlive(target) == 0) {
        return kFullAvoidance;
    }
    const double d = ShipCentreDistance(ship, target);
    const double W = GetMaxWeaponRange(ship);
    // Fighters keep dodging fire at any distance, and so does a ship out of its own weapon range
    // or facing a target that is not hostile.
    if ((ship->flags2 & kShip2Fighter) != 0 || d > W || ship->ai->IsHostile(target) == 0) {
        return kFullAvoidance;
    }
    // Forward speed up to which the ship counts as slow. Radius 500 and top speed 1000 give
    // max(100, 350) = 350.
    const double m = std::max(0.2 * ship->radius, 0.35 * ShipMaxVelocity(ship));
    // A ship without a model counts as standing still, and so as slow.
    const double s = ship->model != nullptr ? ship->model->localVelocity.z : 0.0;
    // At a weapon range of 6000, a ship within 3000 ignores fire at any speed; between 3000 and
    // 6000 it must also be slow.
    return s <= m || d <= W / 2.0 ? kShipsOnly : kFullAvoidance;
}

AdjustCollisionAvoidanceFlags::AdjustCollisionAvoidanceFlags(RRSVar* target, RRSVar* flags)
    : RProcess("AdjustCollisionAvoidanceFlags", nullptr, new RRSVarList(target), new RRSVarList(flags), nullptr)
{
}

int32_t AvoidFlagsUnlessCamera(const Ship* own)
{
    return own != nullptr && own == shipGetCameraShip() ? 0 : kFullAvoidance;
}

int16_t AdjustCollisionAvoidanceFlags::Execute()
{
    OutputInt(this, 0, CollisionAvoidanceFlagsFor(ProcessShip(this), InputShip(this, 0)));
    return RUNNING;
}

SetFullCollisionAvoidanceFlags::SetFullCollisionAvoidanceFlags(RRSVar* flags)
    : RProcess("SetFullCollisionAvoidanceFlags", nullptr, nullptr, new RRSVarList(flags), nullptr)
{
}

int16_t SetFullCollisionAvoidanceFlags::Execute()
{
    OutputInt(this, 0, kFullAvoidance);
    return RUNNING;
}

TurnOffCollisionAvoidanceIfCloseAndSlow::TurnOffCollisionAvoidanceIfCloseAndSlow(RRSVar* followed, RRSVar* flags)
    : RProcess("TurnOffCollisionAvoidanceIfCloseAndSlow", nullptr, new RRSVarList(followed), new RRSVarList(flags),
               nullptr)
{
}

int16_t TurnOffCollisionAvoidanceIfCloseAndSlow::Execute()
{
    constexpr double kCloseMargin = 3000.0;
    constexpr double kSlowSpeed = 400.0;
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    Ship* followed = InputShip(this, 0);
    // Full avoidance stands unless both ships are known and both tests below pass.
    int32_t word = 3;
    if (own != nullptr && followed != nullptr) {
        const double reach = own->radius + followed->radius + kCloseMargin;
        const RVector gap = RVector::Difference(PerceivedPosition(agent, followed), ShipPosition(own));
        if (RVector::Length(gap) < reach && RVector::Length(ShipWorldVelocity(own)) < kSlowSpeed) {
            word = 1;
        }
    }
    OutputInt(this, 0, word);
    return RUNNING;
}
