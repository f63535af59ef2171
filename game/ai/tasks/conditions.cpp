/*
 * Polls conditions on the agent's ship and, except for the rest test, one other ship. Each Execute
 * gets the agent through AgentOf and the other ship through InputShip, then answers RUNNING until
 * its test passes. The two range tests share SquaredDistance, which sets the real own position
 * against the perceived other one. RCantGetAwayFrom alone keeps state between runs, a ring of
 * distances and frame times, so its answer depends on its recent runs.
 */
#include "game/ai/tasks/conditions.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/shiptests.h"
#include "game/base/frame.h"
#include "game/ship/ship.h"

namespace {

RShipAI* AgentOf(const RProcess* process)
{
    return dynamic_cast<RShipAI*>(process->GetIA());
}

// Only the cell's type is checked, not what the object is, so the input must hold a Ship; a
// missing list, missing cell or other type gives null.
Ship* InputShip(const RProcess* process, int index)
{
    const RRSVar* cell = process->Inputs() != nullptr ? process->Inputs()->Slot(index) : nullptr;
    return cell != nullptr && cell->type == RRSVar::kObject ? static_cast<Ship*>(cell->value.p) : nullptr;
}

// An int cell is converted, while a missing cell or another type reads as 0. With range 0,
// RWithinRange cannot succeed, since no square is below 0.
double InputDouble(const RProcess* process, int index)
{
    const RRSVar* cell = process->Inputs() != nullptr ? process->Inputs()->Slot(index) : nullptr;
    if (cell == nullptr) {
        return 0.0;
    }
    return cell->type == RRSVar::kDouble ? cell->value.d : cell->type == RRSVar::kInt ? cell->value.i : 0.0;
}

// The squared distance from the own ship to the other's estimate; false without both ships (a
// missing ship makes no perception record).
bool SquaredDistance(const RProcess* process, double& squared)
{
    RShipAI* agent = AgentOf(process);
    Ship* other = InputShip(process, 0);
    if (agent == nullptr || other == nullptr) {
        return false;
    }
    RPerceivedShip* seen = agent->GetPerception(other);
    if (seen == nullptr) {
        return false;
    }
    squared = RVector::LengthSquared(RVector::Difference(ShipPosition(agent->ship), seen->GetPosition()));
    return true;
}

}  // namespace

RAtStop::RAtStop() : RProcess("RAtStop", nullptr, nullptr, nullptr, nullptr) {}

int16_t RAtStop::Execute()
{
    const RShipAI* agent = AgentOf(this);
    if (agent == nullptr) {
        return RUNNING;
    }
    return ShipExactlyAtRest(agent->ship) != 0 ? SUCCEEDED : RUNNING;
}

RWithinRange::RWithinRange(RRSVar* ship, RRSVar* range)
    : RProcess("RWithinRange", nullptr, new RRSVarList(ship, range), nullptr, nullptr)
{
}

int16_t RWithinRange::Execute()
{
    const double range = InputDouble(this, 1);
    double squared = 0.0;
    // Comparing squares avoids a root: range 100 tests against 10000, and a distance of exactly
    // 100 keeps it running.
    return SquaredDistance(this, squared) && squared < range * range ? SUCCEEDED : RUNNING;
}

ROutOfRange::ROutOfRange(RRSVar* ship, RRSVar* range)
    : RProcess("ROutOfRange", nullptr, new RRSVarList(ship, range), nullptr, nullptr)
{
}

int16_t ROutOfRange::Execute()
{
    const double range = InputDouble(this, 1);
    double squared = 0.0;
    return SquaredDistance(this, squared) && squared > range * range ? SUCCEEDED : RUNNING;
}

RCantGetAwayFrom::RCantGetAwayFrom(RRSVar* pursuer)
    : RProcess("RCantGetAwayFrom", nullptr, new RRSVarList(pursuer), nullptr, nullptr)
{
    distances_ = new (std::nothrow) double[kSamples]();
    steps_ = new (std::nothrow) double[kSamples]();
    // The destructor does not run when the constructor throws, so whichever array was allocated is
    // freed here; deleting null does nothing.
    if (distances_ == nullptr || steps_ == nullptr) {
        delete[] distances_;
        delete[] steps_;
        throw MemoryExhausted();
    }
}

RCantGetAwayFrom::~RCantGetAwayFrom()
{
    delete[] distances_;
    delete[] steps_;
}

int16_t RCantGetAwayFrom::Execute()
{
    RShipAI* agent = AgentOf(this);
    Ship* pursuer = InputShip(this, 0);
    if (agent == nullptr || pursuer == nullptr) {
        return RUNNING;
    }
    RPerceivedShip* seen = agent->GetPerception(pursuer);
    if (seen == nullptr) {
        return RUNNING;
    }
    Ship* own = agent->ship;
    RVector toPursuer = RVector::Difference(seen->GetPosition(), ShipPosition(own));
    const double dist = toPursuer.Normalize();
    double dt = mainGetFrameSeconds();
    if (!(dt > 0.0)) {
        dt = 0.000001;
    }
    // Samples are recorded before the speed test, so the ring also fills while the ship is slower.
    // Unwritten slots hold 0, which makes the early spread as large as the distance itself.
    distances_[next_] = dist;
    steps_[next_] = dt;
    next_ = (next_ + 1) % count_;

    const double fullSpeed = shipGetImpulseOutput(own);
    const double forwardSpeed = own->model != nullptr ? own->model->localVelocity.z : 0.0;
    if (forwardSpeed != fullSpeed) {
        return RUNNING;
    }
    const auto [low, high] = std::minmax_element(distances_, distances_ + count_);
    double span = 0.0;
    for (int i = 1; i < count_; ++i) {
        span += steps_[i];
    }
    // At full speed 200 and a span of 0.9 s, the spread must stay below 18. On the first run the
    // span is 0, and testing it first avoids the division.
    if (span <= 0.0 || (*high - *low) / span >= 0.1 * fullSpeed) {
        return RUNNING;
    }
    // toPursuer is a unit vector since Normalize, so -0.5 is the cosine of 120 degrees off the
    // nose.
    return RVector::Dot(toPursuer, ShipAxisZ(own)) < -0.5 ? FAILED : RUNNING;
}

RCanSee::RCanSee(RRSVar* ship) : RProcess("RCanSee", nullptr, new RRSVarList(ship), nullptr, nullptr) {}

int16_t RCanSee::Execute()
{
    RShipAI* agent = AgentOf(this);
    Ship* other = InputShip(this, 0);
    if (agent == nullptr || other == nullptr) {
        return RUNNING;
    }
    RPerceivedShip* seen = agent->GetPerception(other);
    return seen != nullptr && seen->GetTimeSinceSeen() == 0.0 ? SUCCEEDED : RUNNING;
}
