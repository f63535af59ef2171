#include "game/ai/targeting/warpprocs.h"

#include <cstdint>
#include <cstring>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/base/clock.h"
#include "game/space/warp.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/ship/tractor.h"
#include "zwk/debug.h"

namespace {

constexpr uint32_t kWarpControl = 0x800000;
constexpr uint32_t kWarpingOut = 0x8000000;
constexpr uint32_t kWarpHook = 0x4000;
constexpr double kWarpSpeed = 60000.0;  // units a second

// The destination near the target: the offset taken in the target's axes from the base point.
int16_t SetUpNear(const RProcess* process, const RVector& base)
{
    Ship* target = InputShip(process, 0);
    if (target == nullptr) {
        return RProcess::FAILED;
    }
    const RVector offset = RMatrix::Transform(ShipOrientation(target), InputVector(process, 1));
    TaskWriteVector(process, 0, RVector::Sum(base, offset));
    return RProcess::SUCCEEDED;
}

// Whether a destination record (quadrant, sector and system triples) names the ship's location.
bool InOwnSystem(const Ship* own, const int32_t* record)
{
    return std::memcmp(record, own->quadrant, sizeof own->quadrant) == 0 &&
           std::memcmp(record + 3, own->sector, sizeof own->sector) == 0 &&
           std::memcmp(record + 6, own->system, sizeof own->system) == 0;
}

}  // namespace

WarpAIInit::WarpAIInit() : RProcess("WarpAIInit", nullptr, nullptr, nullptr, nullptr) {}

int16_t WarpAIInit::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr || IsShipInWarpSequence(own) != 0) {
        return FAILED;
    }
    own->flags |= kWarpControl;
    own->flags2 |= kWarpHook;
    // A held ship does not go along into the warp.
    if (own->tractorTarget != nullptr) {
        tractorRelease(own);
    }
    return SUCCEEDED;
}

IsPlayerShip::IsPlayerShip(RRSVar* isPlayer)
    : RProcess("IsPlayerShip", nullptr, nullptr, new RRSVarList(isPlayer), nullptr)
{
}

int16_t IsPlayerShip::Execute()
{
    Ship* own = ProcessShip(this);
    OutputInt(this, 0, own != nullptr && own == shipGetPlayer() ? 1 : 0);
    return SUCCEEDED;
}

SetupWarpWhereTargetShipWarpingTo::SetupWarpWhereTargetShipWarpingTo(RRSVar* target, RRSVar* offset,
                                                                     RRSVar* destination)
    : RProcess("SetupWarpWhereTargetShipWarpingTo", nullptr, new RRSVarList(target, offset),
               new RRSVarList(destination), nullptr)
{
}

int16_t SetupWarpWhereTargetShipWarpingTo::Execute()
{
    const Ship* target = InputShip(this, 0);
    RVector point;
    if (target != nullptr) {
        point.FromFloats(target->warpPosition);
        // A warp that leaves the system: the ship's destination becomes the target's. (An in-system
        // warp keeps the ship's record, which names its own system once it has jumped.)
        Ship* own = ProcessShip(this);
        const int* record = (target->flags & kWarpingOut) != 0 ? warpGetDestination(target) : nullptr;
        if (own != nullptr && record != nullptr && !InOwnSystem(own, record)) {
            warpSetDestination(own, record, record + 3, record + 6, record[kWarpPlanetField]);
        }
    }
    return SetUpNear(this, point);
}

SetupWarpWhereTargetShipAt::SetupWarpWhereTargetShipAt(RRSVar* target, RRSVar* offset, RRSVar* destination)
    : RProcess("SetupWarpWhereTargetShipAt", nullptr, new RRSVarList(target, offset), new RRSVarList(destination),
               nullptr)
{
}

int16_t SetupWarpWhereTargetShipAt::Execute()
{
    const Ship* target = InputShip(this, 0);
    return SetUpNear(this, target != nullptr ? ShipPosition(target) : RVector());
}

RTurnToClearDirection::RTurnToClearDirection(RRSVar* position, RRSVar* facing)
    : RProcess("RTurnToClearDirection", nullptr, nullptr, new RRSVarList(position, facing), nullptr)
{
}

int16_t RTurnToClearDirection::Execute()
{
    if (const Ship* own = ProcessShip(this)) {
        TaskHoldShip(this, own);
    }
    return SUCCEEDED;
}

SetNonPlayerWarpPower::SetNonPlayerWarpPower(RRSVar* isPlayer)
    : RProcess("SetNonPlayerWarpPower", nullptr, new RRSVarList(isPlayer), nullptr, nullptr)
{
}

int16_t SetNonPlayerWarpPower::Execute()
{
    return RUNNING;
}

AfterFindingClearDirectionPriorToWarp::AfterFindingClearDirectionPriorToWarp(RRSVar* isPlayer, RRSVar* position,
                                                                             RRSVar* facing)
    : RProcess("AfterFindingClearDirectionPriorToWarp", nullptr, new RRSVarList(isPlayer),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t AfterFindingClearDirectionPriorToWarp::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    if (agent == nullptr || own == nullptr) {
        return FAILED;
    }
    TaskHoldShip(this, own);
    if (HasWorkingWarp(own) != 0) {
        debug_print("%s OK to warp out - warp ready tests succeeded!\n", own->name);
        return SUCCEEDED;
    }
    debug_print("%s cannot warp out - warp ready tests failed!\n", own->name);
    agent->lastWarpTime = timeGetGameSeconds();
    return FAILED;
}

SucceedIfTargetShipWarpsToSameSystem_ElseFail::SucceedIfTargetShipWarpsToSameSystem_ElseFail(RRSVar* target)
    : RProcess("SucceedIfTargetShipWarpsToSameSystem_ElseFail", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedIfTargetShipWarpsToSameSystem_ElseFail::Execute()
{
    const Ship* own = ProcessShip(this);
    const Ship* target = InputShip(this, 0);
    if (own == nullptr || target == nullptr) {
        return FAILED;
    }
    const auto* stored = static_cast<const int32_t*>(target->warpDestination);
    if (stored == nullptr) {
        return SameSystemOrWarpDestination(own, target) != 0 ? SUCCEEDED : FAILED;
    }
    return InOwnSystem(own, stored) ? SUCCEEDED : FAILED;
}

RWarpFromAToB::RWarpFromAToB(RRSVar* destination, RRSVar* object)
    : RProcess("RWarpFromAToB", nullptr, new RRSVarList(destination, object), nullptr, nullptr)
{
}

int16_t RWarpFromAToB::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    if (agent == nullptr || own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    const RVector destination = InputVector(this, 0);
    const RVector p = ShipPosition(own);
    const RVector left = RVector::Difference(destination, p);
    const double distance = RVector::Length(left);
    const double step = kWarpSpeed * SteeringFrameSeconds();
    agent->flags |= RShipAI::kFastTurn;
    own->flags |= kWarpingOut;
    for (int i = 0; i < 3; ++i) {
        own->warpPosition[i] = static_cast<float>(i == 0 ? destination.x : i == 1 ? destination.y : destination.z);
    }
    const RVector next = distance <= step ? destination : RVector::Sum(p, RVector::Scaled(left, step / distance));
    shipSetPosition(own, static_cast<float>(next.x), static_cast<float>(next.y), static_cast<float>(next.z));
    if (distance > step) {
        return RUNNING;
    }
    own->flags &= ~kWarpingOut;
    agent->flags &= ~RShipAI::kFastTurn;
    return SUCCEEDED;
}

RWarpOut::RWarpOut() : RProcess("RWarpOut", nullptr, nullptr, nullptr, nullptr) {}

int16_t RWarpOut::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return FAILED;
    }
    // The warp module takes the ship to its destination's star system.
    if (warpEngage(own) == 0) {
        debug_print("%s cannot warp to another star system\n", own->name);
        return FAILED;
    }
    return SUCCEEDED;
}

ResetPlayerShip::ResetPlayerShip(RRSVar* isPlayer)
    : RProcess("ResetPlayerShip", nullptr, new RRSVarList(isPlayer), nullptr, nullptr)
{
}

int16_t ResetPlayerShip::Execute()
{
    return SUCCEEDED;
}

InterSystemWarpCruise::InterSystemWarpCruise() : RProcess("InterSystemWarpCruise", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t InterSystemWarpCruise::Execute()
{
    return SUCCEEDED;
}

RWarpIn2::RWarpIn2(RRSVar* destination) : RProcess("RWarpIn2", nullptr, new RRSVarList(destination), nullptr, nullptr)
{
}

int16_t RWarpIn2::Execute()
{
    // In the new system the ship comes out at the arrival point.
    if (Ship* own = ProcessShip(this)) {
        const RVector at = InputVector(this, 0);
        shipSetPosition(own, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    }
    return SUCCEEDED;
}

AfterWarpin::AfterWarpin() : RProcess("AfterWarpin", nullptr, nullptr, nullptr, nullptr) {}

int16_t AfterWarpin::Execute()
{
    return SUCCEEDED;
}

WarpCleanup::WarpCleanup(RRSVar* isPlayer, RRSVar* argument)
    : RProcess("WarpCleanup", nullptr, new RRSVarList(isPlayer, argument), nullptr, nullptr)
{
}

int16_t WarpCleanup::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        own->flags &= ~(kWarpControl | kWarpingOut);
        own->flags2 &= ~kWarpHook;
    }
    if (RShipAI* agent = ProcessAgent(this)) {
        agent->flags &= ~RShipAI::kFastTurn;
    }
    return SUCCEEDED;
}
