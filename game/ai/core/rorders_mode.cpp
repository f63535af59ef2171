/*
 * Changes how a ship behaves or where it is without giving it a plan. Most agent orders set or
 * clear bits in the agent's flags through two small helpers, while the cloak, AI switch and
 * emergency orders also act on the ship or on agent timers. The placement functions write straight
 * into the ship's model, and a ship may have none, so each tests for it. Spin is kept on the ship
 * and velocity on the model, which is why stopping a ship takes both.
 */
#include "game/ai/core/rorders_mode.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/ria_memory.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ship/cloak.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// bits may hold several flags at once; the others keep their values. A null line makes the change
// silent, and a given line must take exactly one string, the ship's name.
int SetFlag(RShipAI* agent, uint32_t bits, const char* line)
{
    if (agent == nullptr) {
        return 0;
    }
    agent->flags |= bits;
    if (line != nullptr) {
        debug_print(line, agent->ship->name);
    }
    return 1;
}

int ClearFlag(RShipAI* agent, uint32_t bits, const char* line)
{
    if (agent == nullptr) {
        return 0;
    }
    agent->flags &= ~bits;
    if (line != nullptr) {
        debug_print(line, agent->ship->name);
    }
    return 1;
}

bool HasCloak(const Ship* ship)
{
    return ship->cloak != nullptr;
}

// Spin lives on the ship itself, so this works without a model.
void StopSpin(Ship* ship)
{
    ship->angularVelocity[0] = 0.0F;
    ship->angularVelocity[1] = 0.0F;
    ship->angularVelocity[2] = 0.0F;
}

void StopMoving(Ship* ship)
{
    if (ship->model != nullptr) {
        ship->model->localVelocity = Vec3{0.0F, 0.0F, 0.0F};
    }
    StopSpin(ship);
}

// The reverse speed that holds the ship's present forward motion, within its impulse limits.
void SetReverseToHold(RShipAI* agent)
{
    Ship* ship = agent->ship;
    const double forward = ship->model != nullptr ? ship->model->localVelocity.z : 0.0;
    const double low = ShipImpulseReverseLimit(ship);
    const double high = shipGetTopSpeed(ship);
    // Negates the forward speed, then clamps it. With limits of -50 and 200, a ship moving forward
    // at 80 gives -80 and is held to -50, while one drifting backward at 30 gives 30 and stays
    // unchanged. Without a model the forward speed counts as 0.
    double speed = -forward;
    if (speed < low) {
        speed = low;
    } else if (speed > high) {
        speed = high;
    }
    agent->emergencyReverseTimer = 0.01;
    agent->emergencyReverseSpeed = speed;
}

using AxisPointer = void (*)(RMatrix&, const RVector&);

// Stops the ship, then turns its present orientation so that the axis chosen by the callback lies
// along the direction. The stop comes before the model test, so spin is cleared even on a ship
// without a model. The answer is 0 on every path and says nothing about success.
int PointAxis(Ship* ship, double x, double y, double z, AxisPointer point)
{
    if (ship == nullptr) {
        return 0;
    }
    StopMoving(ship);
    if (ship->model == nullptr) {
        return 0;
    }
    RVector d(x, y, z);
    // A zero vector has no direction to normalize, so it stands for +z. Other input keeps its
    // direction and loses its length: (3, 0, 4) becomes (0.6, 0, 0.8).
    if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) {
        d.Set(0.0, 0.0, 1.0);
    }
    d.Normalize();
    // The turn is worked out on a copy; the model's float matrix is written once, when the result
    // is complete.
    RMatrix m = ShipOrientation(ship);
    point(m, d);
    m.ToFloats(&ship->model->orientation.m[0][0]);
    return 0;
}

}  // namespace

int SetAffectedByGravity(RShipAI* agent)
{
    return ClearFlag(agent, RShipAI::kNoGravity, "%s affected by gravity\n");
}

int SetUnaffectedByGravity(RShipAI* agent)
{
    return SetFlag(agent, RShipAI::kNoGravity, "%s NOT susceptable to gravity\n");
}

int SetAffectedByTractoring(RShipAI* agent)
{
    return ClearFlag(agent, RShipAI::kNoTractoring, "%s affected by tractoring \n");
}

int SetUnaffectedByTractoring(RShipAI* agent)
{
    return SetFlag(agent, RShipAI::kNoTractoring, "%s NOT affected by tractoring \n");
}

// Sets only the general bit and leaves the shot bit as it was. Switching back on clears both, so
// an earlier choice to turn shot avoidance off is lost after an off and on pair.
int SetCollisionAvoidanceOff(RShipAI* agent)
{
    return SetFlag(agent, RShipAI::kCollisionAvoidanceOff, "%s's collision avoidance turned off\n");
}

int SetCollisionAvoidanceOn(RShipAI* agent)
{
    return ClearFlag(agent, RShipAI::kCollisionAvoidanceOff | RShipAI::kShotCollisionAvoidanceOff,
                     "%s's collision avoidance turned on\n");
}

int SetShotCollisionAvoidanceOff(RShipAI* agent)
{
    return SetFlag(agent, RShipAI::kShotCollisionAvoidanceOff, "%s's shot collision avoidance turned off\n");
}

int SetShotCollisionAvoidanceOn(RShipAI* agent)
{
    return ClearFlag(agent, RShipAI::kShotCollisionAvoidanceOff, "%s's shot collision avoidance turned on\n");
}

// The agent holds a single ship here, so a second call replaces the first, and a null ship has the
// same effect as ClearIgnoreCollisionsWith.
int IgnoreCollisionsWith(RShipAI* agent, Ship* other)
{
    if (agent == nullptr) {
        return 0;
    }
    agent->ignoreCollisionsWith = other;
    debug_print("%s ignoring collisions with %s\n", agent->ship->name, other != nullptr ? other->name : "(none)");
    return 1;
}

int ClearIgnoreCollisionsWith(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    agent->ignoreCollisionsWith = nullptr;
    debug_print("%s clearing '''ignore collisions''' ship\n", agent->ship->name);
    return 1;
}

int SetImmovable(RShipAI* agent)
{
    return SetFlag(agent, RShipAI::kImmovable, "%s made immovable\n");
}

int SetMovable(RShipAI* agent)
{
    return ClearFlag(agent, RShipAI::kImmovable, nullptr);
}

int SetRealPhysics(RShipAI* agent)
{
    return SetFlag(agent, RShipAI::kRealPhysics, "%s ordered to use real physics\n");
}

int SetPhonyPhysics(RShipAI* agent)
{
    return ClearFlag(agent, RShipAI::kRealPhysics, "%s ordered to use phony physics\n");
}

int SetExclusiveTargetOn(RShipAI* agent)
{
    return SetFlag(agent, RShipAI::kExclusiveTarget, "Exclusive target mode for %s turned ON\n");
}

int SetExclusiveTargetOff(RShipAI* agent)
{
    return ClearFlag(agent, RShipAI::kExclusiveTarget, "Exclusive target mode for %s turned OFF\n");
}

int SetFollowEnemyIntoInSystemWarp(RShipAI* agent)
{
    // The helper's 0 for a missing agent is dropped on purpose of the fixed answer 1; nothing is
    // changed in that case.
    SetFlag(agent, RShipAI::kFollowIntoInSystemWarp, nullptr);
    return 1;
}

int ClearFollowEnemyIntoInSystemWarp(RShipAI* agent)
{
    ClearFlag(agent, RShipAI::kFollowIntoInSystemWarp, nullptr);
    return 1;
}

// ---- cloak policy ----

int OrderCloak(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    debug_print("%s ordered to cloak\n", ship->name);
    // Engages the cloak once and leaves the two policy bits alone; OrderStayCloaked is the order
    // that also records a lasting policy.
    if (HasCloak(ship)) {
        cloakEngage(ship);
    }
    return 1;
}

int OrderUncloak(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    debug_print("%s ordered to uncloak\n", ship->name);
    // Looks for the ship's "Cloak" resource, where the other cloak orders test the cloak pointer.
    // The policy bits stay as they are.
    if (shipFindResource(ship, "Cloak") != nullptr) {
        cloakDisengage(ship);
    }
    return 1;
}

int OrderStayCloaked(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    debug_print("%s ordered to stay cloaked\n", ship->name);
    if (HasCloak(ship)) {
        // Sets one policy bit and clears the other in a single assignment, so the two are not left
        // on together. Both clear means the agent may choose, which is the state OrderCloakAtWill
        // restores.
        agent->flags = (agent->flags | RShipAI::kStayCloaked) & ~RShipAI::kStayUncloaked;
        cloakEngage(ship);
    }
    return 1;
}

int OrderStayUncloaked(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    debug_print("%s ordered to stay uncloaked\n", ship->name);
    if (HasCloak(ship)) {
        agent->flags = (agent->flags | RShipAI::kStayUncloaked) & ~RShipAI::kStayCloaked;
        cloakDisengage(ship);
    }
    return 1;
}

int OrderCloakAtWill(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    if (HasCloak(agent->ship)) {
        agent->flags &= ~(RShipAI::kStayCloaked | RShipAI::kStayUncloaked);
    }
    return 1;
}

// ---- AI switch ----

int SetAIOn(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    SetShipAIFlags(agent->ship, kShipAIOn | kShipAIFlies);
    return 1;
}

int SetAIOff(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    // The flags go first, then the motion. Acceleration is cleared along with the motion, so that
    // a thrust left from the last AI step does not remain on the model.
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    if (ship->model != nullptr) {
        ship->model->acceleration = Vec3{0.0F, 0.0F, 0.0F};
        objStopMotion(ship->model);
    }
    return 1;
}

// ---- learning ----

int SetLearning(RShipAI* agent, int on)
{
    if (agent == nullptr) {
        return 0;
    }
    // Turning learning on also marks the memory file for saving, since lessons would otherwise not
    // be kept. Turning it off leaves that mark in place; SetSaveAI with 0 removes it. An agent may
    // have no memory file, and learning is then switched on alone.
    if (on != 0) {
        agent->SetFlags(agent->Flags() | RIA::kLearningOn);
        if (RMemoryFile* file = agent->MemoryFile(); file != nullptr) {
            file->SetFlags(file->Flags() | RMemoryFile::kMarkedForSaving);
        }
        debug_print("AI for %s will learn (and be saved).\n", agent->ship->name);
    } else {
        agent->SetFlags(agent->Flags() & ~RIA::kLearningOn);
        debug_print("AI for %s will NOT learn.\n", agent->ship->name);
    }
    return 1;
}

int SetSaveAI(RShipAI* agent, int on)
{
    if (agent == nullptr) {
        return 0;
    }
    // Touches only the saving mark, not learning. Without a memory file there is nothing to mark,
    // yet the line is written and the answer is 1.
    if (RMemoryFile* file = agent->MemoryFile(); file != nullptr) {
        const uint32_t bits = file->Flags();
        file->SetFlags(on != 0 ? bits | RMemoryFile::kMarkedForSaving : bits & ~RMemoryFile::kMarkedForSaving);
    }
    debug_print(on != 0 ? "AI for %s will be saved.\n" : "AI for %s will NOT be saved.\n", agent->ship->name);
    return 1;
}

int RewardShipAI(RShipAI* agent, double amount)
{
    if (agent == nullptr) {
        return 0;
    }
    // The amount is passed on whatever its sign; the sign only chooses the line, and an amount of
    // 0 writes none.
    agent->AddExternalReward(amount);
    if (amount > 0.0) {
        debug_print("AI for %s rewarded.\n", agent->ship->name);
    } else if (amount < 0.0) {
        debug_print("AI for %s spanked.\n", agent->ship->name);
    }
    return 1;
}

// ---- emergency manoeuvres ----

int OrderEmergencyStop(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to attempt emergency stop\n", agent->ship->name);
    if (agent->ship != nullptr) {
        GetShipAI(agent->ship)->emergencyStopTimer = 0.01;
    }
    return 1;
}

RShipAI* SetShipAIMotionTimer(Ship* ship, double seconds)
{
    if (ship == nullptr) {
        return nullptr;
    }
    RShipAI* agent = GetShipAI(ship);
    // Replaces the time left on the stop timer instead of adding to it. OrderEmergencyStop fills
    // the same field with 0.01.
    agent->emergencyStopTimer = seconds;
    return agent;
}

int OrderEmergencyReverse(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to attempt emergency reverse \n", agent->ship->name);
    // The speed is measured once, at the moment of the order, so later changes of motion need a
    // new order.
    SetReverseToHold(agent);
    return 1;
}

// The same manoeuvre as OrderEmergencyReverse, reached from a ship and without a line.
void HoldCurrentSpeed(Ship* ship)
{
    if (ship != nullptr) {
        SetReverseToHold(GetShipAI(ship));
    }
}

int OrderBreakdown(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to breakdown \n", agent->ship->name);
    BuffetShip(agent->ship, 20.0);
    return 1;
}

// ---- direct placement ----

int TeleportShip(Ship* ship, double x, double y, double z)
{
    if (ship == nullptr) {
        return 0;
    }
    // The doubles are narrowed to the model's floats, so far from the origin the ship lands on the
    // nearest position a float can hold.
    if (ship->model != nullptr) {
        ship->model->position =
            Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    StopMoving(ship);
    return 0;
}

void SetShipVelocity(Ship* ship, double x, double y, double z)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->model != nullptr) {
        // The velocity is in the ship's own axes, z being forward: (0, 0, 100) flies the ship
        // ahead whichever way it points.
        ship->model->localVelocity =
            Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    StopSpin(ship);
    // The AI is switched off so that its steering does not replace the velocity just set. SetAIOn
    // gives control back.
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
}

int PointShipAxisXAlong(Ship* ship, double x, double y, double z)
{
    return PointAxis(ship, x, y, z, PointAxisXAlong);
}

int PointShipAxisYAlong(Ship* ship, double x, double y, double z)
{
    return PointAxis(ship, x, y, z, PointAxisYAlong);
}

int PointShipAxisZAlong(Ship* ship, double x, double y, double z)
{
    return PointAxis(ship, x, y, z, PointAxisZAlong);
}

void SaveShipOrientation(Ship* ship, char* text, std::size_t size)
{
    // The size is tested before anything is written: three numbers of up to 16 digits, two spaces
    // and the ending zero make 48 + 2 + 1 = 51.
    if (ship == nullptr || text == nullptr || size < kOrientationTextSize) {
        return;
    }
    const RVector v = RotationVectorFromMatrix(ShipOrientation(ship));
    // Copying the bytes keeps the exact bit pattern, where decimal text could round it. A
    // component of 1.0 is written as 3ff0000000000000.
    uint64_t bits[3];
    std::memcpy(&bits[0], &v.x, sizeof bits[0]);
    std::memcpy(&bits[1], &v.y, sizeof bits[1]);
    std::memcpy(&bits[2], &v.z, sizeof bits[2]);
    std::snprintf(text, size, "%" PRIx64 " %" PRIx64 " %" PRIx64, bits[0], bits[1], bits[2]);
}

int SetShipOrientation(RShipAI* agent, const char* text)
{
    if (agent == nullptr || text == nullptr) {
        return 0;
    }
    uint64_t bits[3] = {0, 0, 0};
    // Numbers not read stay 0.
    (void)std::sscanf(text, "%" SCNx64 " %" SCNx64 " %" SCNx64, &bits[0], &bits[1], &bits[2]);
    double d[3];
    std::memcpy(d, bits, sizeof d);
    // Not every 64-bit pattern is a usable number: 7ff0000000000000 reads back as infinity. One
    // such value refuses the whole text before the model is touched.
    for (const double value : d) {
        if (!std::isfinite(value)) {
            debug_print("%s: orientation text \"%s\" holds no finite rotation\n", agent->ship->name, text);
            return 0;
        }
    }
    Ship* ship = agent->ship;
    if (ship->model != nullptr) {
        // Only the orientation is written. Unlike the axis functions, this leaves velocity and
        // spin running, and it answers 1 even when there is no model to turn.
        RotationMatrixFromVector(RVector(d[0], d[1], d[2])).ToFloats(&ship->model->orientation.m[0][0]);
    }
    return 1;
}
