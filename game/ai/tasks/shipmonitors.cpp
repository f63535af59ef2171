/*
 * Leaf processes that watch a ship or feed data to a plan, and report through the status Execute
 * returns. The constructors only place variable cells in the input and output lists; Execute
 * fetches them through InputShip and InputDouble and finds the own ship through the process's
 * agent. The classes keep no fields of their own, so a verdict follows from the current cells,
 * ship flags and agent; SucceedWhenStopped also asks the base class whether it has started. What a
 * missing ship or agent means differs from class to class, so check each Execute before reusing
 * one.
 */
#include "game/ai/tasks/shipmonitors.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/readyvalue.h"
#include "game/ai/tasks/shiptests.h"
#include "game/base/frame.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"

namespace {

// The cast gives null when the process has no agent or one of another kind, and the callers here
// test for that.
RShipAI* AgentOf(const RProcess* process)
{
    return dynamic_cast<RShipAI*>(process->GetIA());
}

Ship* OwnShip(const RProcess* process)
{
    const RShipAI* agent = AgentOf(process);
    return agent != nullptr ? agent->ship : nullptr;
}

// Null for a missing list, an empty slot or a cell of another type. The stored pointer is cast
// without a further check, so an object cell wired to this input must hold a Ship.
Ship* InputShip(const RProcess* process, int index)
{
    const RRSVar* cell = process->Inputs() != nullptr ? process->Inputs()->Slot(index) : nullptr;
    return cell != nullptr && cell->type == RRSVar::kObject ? static_cast<Ship*>(cell->value.p) : nullptr;
}

double InputDouble(const RProcess* process, int index)
{
    const RRSVar* cell = process->Inputs() != nullptr ? process->Inputs()->Slot(index) : nullptr;
    if (cell == nullptr) {
        return 0.0;
    }
    // An integer cell is widened, so a plan may give a radius as 5 or 5.0; a cell of another type
    // reads as 0.
    return cell->type == RRSVar::kDouble ? cell->value.d : cell->type == RRSVar::kInt ? cell->value.i : 0.0;
}

bool IsHulk(const Ship* ship)
{
    return (ship->flags2 & kShip2Hulk) != 0;
}

bool IsGone(const Ship* ship)
{
    // The order matters: flags2 is read only after shipIsAlive has answered non-zero.
    return shipIsAlive(ship) == 0 || IsHulk(ship);
}

}  // namespace

FailWhenShipHulked::FailWhenShipHulked() : RProcess("FailWhenShipHulked", nullptr, nullptr, nullptr, nullptr) {}

int16_t FailWhenShipHulked::Execute()
{
    const Ship* own = OwnShip(this);
    // Without an own ship the answer stays RUNNING, so a missing agent does not end the branch.
    return own != nullptr && IsHulk(own) ? FAILED : RUNNING;
}

FailWhenWeaponsNotOperable::FailWhenWeaponsNotOperable()
    : RProcess("FailWhenWeaponsNotOperable", nullptr, nullptr, nullptr, nullptr)
{
}

// One arc at the threshold is enough: ready values of 0.1 and 0.2 return RUNNING at the second arc
// without looking at the other two.
int16_t FailWhenWeaponsNotOperable::Execute()
{
    constexpr int kArcs = 4;
    constexpr double kLeastReady = 0.2;
    const Ship* own = OwnShip(this);
    // The null test sits in the loop condition, so without an own ship no arc is tried and the
    // result is FAILED, the opposite of what FailWhenShipHulked answers.
    for (int arc = 0; own != nullptr && arc < kArcs; ++arc) {
        if (ShipReadyValue(own, arc) >= kLeastReady) {
            return RUNNING;
        }
    }
    return FAILED;
}

SetupShipAIMemory::SetupShipAIMemory(RRSVar* ship)
    : RProcess("SetupShipAIMemory", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

// SUCCEEDED also when there is no agent to prepare, so a missing agent does not fail the branch
// over a memory that could not be opened.
int16_t SetupShipAIMemory::Execute()
{
    if (RShipAI* agent = AgentOf(this)) {
        agent->OpenLearningMemory(InputShip(this, 0));
    }
    return SUCCEEDED;
}

SucceedWhenStopped::SucceedWhenStopped() : RProcess("SucceedWhenStopped", nullptr, nullptr, nullptr, nullptr) {}

int16_t SucceedWhenStopped::Execute()
{
    // The first step's history may still hold the last frame before the stop order.
    if (State() == NOT_STARTED) {
        return RUNNING;
    }
    const Ship* own = OwnShip(this);
    // ShipAtRest compares two recorded frames, which is why the first step above must not trust
    // it. Without an own ship the process goes on waiting.
    return own != nullptr && ShipAtRest(own) != 0 ? SUCCEEDED : RUNNING;
}

TurnShipAIOff::TurnShipAIOff() : RProcess("TurnShipAIOff", nullptr, nullptr, nullptr, nullptr) {}

int16_t TurnShipAIOff::Execute()
{
    RShipAI* agent = AgentOf(this);
    if (agent == nullptr) {
        return SUCCEEDED;
    }
    // The AI bits are cleared before the root is reported, so the ship is already marked as not
    // flown by the AI when OnPlanDeleted runs.
    ClearShipAIFlags(agent->ship, kShipAIOn | kShipAIFlies);
    if (RPlan* root = agent->Planner()->Root()) {
        agent->OnPlanDeleted(root);
    }
    return SUCCEEDED;
}

FailWhenShipNoLongerExists::FailWhenShipNoLongerExists(RRSVar* ship)
    : RProcess("FailWhenShipNoLongerExists", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

// Shares IsGone with SucceedWhenShipNoLongerExists and differs only in the status, so a change to
// that test moves both monitors together.
int16_t FailWhenShipNoLongerExists::Execute()
{
    return IsGone(InputShip(this, 0)) ? FAILED : RUNNING;
}

SucceedWhenShipNoLongerExists::SucceedWhenShipNoLongerExists(RRSVar* ship)
    : RProcess("SucceedWhenShipNoLongerExists", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

int16_t SucceedWhenShipNoLongerExists::Execute()
{
    return IsGone(InputShip(this, 0)) ? SUCCEEDED : RUNNING;
}

SucceedWhenWingmanBossDies::SucceedWhenWingmanBossDies()
    : RProcess("SucceedWhenWingmanBossDies", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t SucceedWhenWingmanBossDies::Execute()
{
    // The boss is the leader of the ship's escort slot. A wingman without a leader has none left
    // to lose: that counts as the leader gone.
    const RShipAI* agent = AgentOf(this);
    // No agent means the leader cannot be looked up, which is kept apart from having no leader:
    // the first waits, the second succeeds.
    if (agent == nullptr) {
        return RUNNING;
    }
    const Ship* leader = shipGetEscortLeader(agent->ship);
    return leader == nullptr || IsGone(leader) ? SUCCEEDED : RUNNING;
}

GetShipPosition::GetShipPosition(RRSVar* ship, RRSVar* position)
    : RProcess("GetShipPosition", nullptr, new RRSVarList(ship), new RRSVarList(position), nullptr)
{
}

int16_t GetShipPosition::Execute()
{
    const Ship* ship = InputShip(this, 0);
    RRSVar* out = Outputs() != nullptr ? Outputs()->Slot(0) : nullptr;
    // The position is written into the vector the output cell already points to; the cell itself
    // is not retyped or given storage. With no ship, the last position written stays in place.
    if (ship != nullptr && out != nullptr && out->type == RRSVar::kVector && out->value.p != nullptr) {
        *static_cast<RVector*>(out->value.p) = ShipPosition(ship);
    }
    return RUNNING;
}

IfSeesThenSucceedElseFail::IfSeesThenSucceedElseFail(RRSVar* ship)
    : RProcess("IfSeesThenSucceedElseFail", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

int16_t IfSeesThenSucceedElseFail::Execute()
{
    Ship* ship = InputShip(this, 0);
    RShipAI* agent = AgentOf(this);
    if (ship == nullptr || agent == nullptr) {
        return FAILED;
    }
    RPerceivedShip* seen = agent->GetPerception(ship);
    // The test is for exactly 0.0, so a contact lost even a moment ago fails; an old sighting does
    // not count as seeing.
    return seen != nullptr && seen->GetTimeSinceSeen() == 0.0 ? SUCCEEDED : FAILED;
}

AdjustLoiterRadius::AdjustLoiterRadius(RRSVar* centre, RRSVar* inner, RRSVar* outer, RRSVar* radius)
    : RProcess("AdjustLoiterRadius", nullptr, new RRSVarList(centre, inner, outer), new RRSVarList(radius), nullptr)
{
}

// With a band of 10 to 20, a distance of 5 gives 10 and one of 25 gives 20. Inside the band, a
// distance of 12 at speed 4 with a frame of 0.1 seconds gives 12 + 0.05 x 4 x 0.1 = 12.02, and the
// outer radius caps that sum.
int16_t AdjustLoiterRadius::Execute()
{
    const Ship* own = OwnShip(this);
    const RRSVar* centreCell = Inputs()->Slot(0);
    RRSVar* out = Outputs()->Slot(0);
    if (own == nullptr || out == nullptr) {
        return RUNNING;
    }
    RVector centre;
    if (centreCell != nullptr && centreCell->type == RRSVar::kVector && centreCell->value.p != nullptr) {
        centre = *static_cast<const RVector*>(centreCell->value.p);
    }
    const double inner = InputDouble(this, 1);
    const double outer = InputDouble(this, 2);
    const double d = RVector::Length(RVector::Difference(ShipPosition(own), centre));
    double radius = 0.0;
    if (d < inner) {
        radius = inner;
    } else if (d > outer) {
        radius = outer;
    } else {
        double dt = mainGetFrameSeconds();
        // Written as a negated comparison so that a NaN frame time is replaced as well as zero or
        // a negative one. The tiny step keeps the radius practically at the present distance.
        if (!(dt > 0.0)) {
            dt = 0.000001;
        }
        const RVector velocity = ShipWorldVelocity(own);
        radius = std::min(outer, d + 0.05 * RVector::Length(velocity) * dt);
    }
    // Type and value are set together, so the output cell reads as a double whatever it held
    // before.
    out->type = RRSVar::kDouble;
    out->value.d = radius;
    return RUNNING;
}

