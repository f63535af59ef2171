/*
 * Builds the process trees that bring a ship to rest, hold it facing another ship, or spin it
 * while it fires. In the steered trees a manoeuvre process and a coordinate update are handed the
 * same position and facing cells, and that sharing is what joins the two. The cells are made while
 * the tree is built, so each tree starts from its own opening values. The face-and-shoot plans
 * also share one set of opening cells and one rule that vetoes, mandates or allows them.
 */
#include "game/ai/plans/stopplans.h"

#include <algorithm>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/planagent.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/selfdestruct.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/stop.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// The fore arc, with no class bit.
constexpr uint32_t kForeArc = 0x20;

// The stored ship, or the agent's target of the moment.
Ship* ShipOrTarget(const RPlan* plan, Ship* stored)
{
    // A stored ship wins. Otherwise the agent's target is read once, while the tree is being
    // built.
    if (stored != nullptr) {
        return stored;
    }
    // The cast gives null for no agent or for one that is not an RShipAI; the spin plans then put
    // null in their target cell.
    auto* agent = dynamic_cast<RShipAI*>(plan->Agent());
    return agent != nullptr ? agent->target : nullptr;
}

// The stand-off and firing phase shared by both face-and-shoot plans.
struct FacingCells {
    RRSVar* target;
    RRSVar* position;
    RRSVar* facing;
    RRSVar* flags;
    // Distance handed to RStopAndFace, fixed from both radii when the cells are made.
    RRSVar* standOff;
};

FacingCells MakeFacingCells(const RPlan* plan, Ship* target)
{
    // Radii of 100 and 300 give a stand-off of 1.5 x 400 + 1000 = 1600. The facing starts as a
    // unit vector, so it is a valid direction from the outset.
    return {NewObjectCell(target), NewVectorCell(RVector()), NewVectorCell(RVector(0, 0, 1)), NewIntCell(planagent::kAvoidAll),
            NewDoubleCell(1.5 * (planagent::Radius(target) + planagent::Radius(planagent::Own(plan))) + 1000.0)};
}

}  // namespace

// Runs its tests from the strongest reason to the weakest and returns at the first that holds, so
// a mandate is found before the firepower test can choose or veto.
int FaceAndShootVetoMandateOrChooseStatus(RShipAI* agent, Ship* target)
{
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    // The null tests come first because the later ones read both ships. Fighters and targets the
    // AI ignores are vetoed whatever the distance.
    if (own == nullptr || target == nullptr || IsShipIgnoredByAI(target) != 0 || (own->flags2 & kShip2Fighter) != 0) {
        return RPlan::kVeto;
    }
    const double v = ShipMaxVelocity(own);
    // A tenth of the speed capacity, capped at 20: a capacity of 150 gives 15, and one of 300
    // gives 20 rather than 30.
    const double limit = std::min(0.1 * shipGetSpeedCapacity(own), 20.0);
    const double d = ShipCentreDistance(own, target);
    // An almost stationary ship must take the plan when the target is near and the
    // closing-and-facing test holds. The distance runs between centres, so the radii are not taken
    // off.
    if (v < limit && d < 5000.0 && IsShipClosingAndFacing(own, target) != 0) {
        return RPlan::kMandate;
    }
    // Critical damage widens the range from 5000 to 6000 and drops the speed condition.
    if (d < 6000.0 && ShipHasCriticalDamage(own) != 0 && IsShipClosingAndFacing(own, target) != 0) {
        // The middle form asks the bank of the mask's first class bit: the fore arc has none.
        const bool allReady = GetPrimaryTimeToReady(own, kForeArc) == 0.0 && GetTimeToReady(own, kForeArc) == 0.0 &&
                              GetSpecialTimeToReady(own, kForeArc) == 0.0;
        // One non-zero time is enough for the mandate. With all three at zero the ship falls
        // through to the firepower test.
        if (!allReady) {
            debug_print("FaceAndShoot mandated for %s since it's near death.\n", own->name);
            return RPlan::kMandate;
        }
    }
    const double radii = planagent::Radius(target) + planagent::Radius(own);
    // Both bounds are exclusive: with radii adding up to 400, the distance must lie between 1400
    // and 5400.
    if (HasFirepowerAdvantage(agent, target) != 0 && radii + 1000.0 < d && d < radii + 5000.0) {
        return RPlan::kChoose;
    }
    return RPlan::kVeto;
}

RProcess* StopPlan::CreateProcess()
{
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // Brakes with half the forward acceleration. No child here is a success condition such as
    // SucceedWhenStopped, since the plan is meant to hold the ship at rest.
    return new RDisabling(new RSlowToStop(NewDoubleCell(0.5 * planagent::ForwardAcceleration(planagent::Own(this))), position, facing),
                          new RUpdateShipCoords(NewObjectCell(nullptr), position, facing,
                                                NewIntCell(planagent::kAvoidAllOneStepTurn)));
}

RProcess* StopThenAIOffPlan::CreateProcess()
{
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // A tenth of the forward acceleration makes this stop gentler than StopPlan's. The inner
    // sequence runs beside the braking and switches the AI off only after the stop has succeeded;
    // in the other order the ship would lose its AI while still moving.
    return new RDisabling(
        new RSlowToStop(NewDoubleCell(0.1 * planagent::ForwardAcceleration(planagent::Own(this))), position, facing),
        new RUpdateShipCoords(NewObjectCell(nullptr), position, facing, NewIntCell(planagent::kAvoidAllOneStepTurn)),
        new RSequential(new SucceedWhenStopped(), new TurnShipAIOff()));
}

RProcess* XStopPlan::CreateProcess()
{
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(new RStopX(position, facing), new RUpdateShipCoordsX(NewObjectCell(nullptr), position, facing));
}

RProcess* StopAndFacePlan::CreateProcess()
{
    RRSVar* target = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // The adjusting process and the coordinate update must hold this same cell, or adjusted flags
    // would not reach the steering.
    RRSVar* flags = NewIntCell(planagent::kAvoidAll);
    // The distance here is 1.5 x the radii with nothing added: radii of 100 and 300 give 600,
    // against 1600 in the face-and-shoot plans.
    return new RDisabling(
        new AdjustCollisionAvoidanceFlags(target, flags),
        new RStopAndFace(target, NewDoubleCell(1.5 * (planagent::Radius(planagent::Own(this)) + planagent::Radius(ship))), position, facing),
        new RUpdateShipCoords(target, position, facing, flags), new PowerManagementWhileGoingTowardsEnemy(target));
}

RProcess* JustShootPlan::CreateProcess()
{
    return new RShootAtEnemies(NewIntCell(planagent::kAllWeapons));
}

RProcess* FaceAndShootPlan::CreateProcess()
{
    debug_print("  Loading FaceAndShootPlan\n");
    const FacingCells c = MakeFacingCells(this, target);
    // The destroyed-ship test is the child that ends this phase with success and lets the sequence
    // go on to the rest.
    RProcess* fight =
        new RDisabling(new SucceedWhenShipDestroyed(c.target), new AdjustCollisionAvoidanceFlags(c.target, c.flags),
                       new RStopAndFace(c.target, c.standOff, c.position, c.facing),
                       new RUpdateShipCoords(c.target, c.position, c.facing, c.flags),
                       new RShootAtEnemies(NewIntCell(mask)), new PowerManagementWhileGoingTowardsEnemy(c.target));
    // One third in single precision, as the tuning has it.
    const double third = static_cast<double>(1.0F / 3.0F);
    // Reuses the fight's cells, so braking takes over from the last commanded position and facing.
    // There is no shooting process in this phase.
    RProcess* rest =
        new RDisabling(new RSlowToStop(NewDoubleCell(planagent::ForwardAcceleration(planagent::Own(this)) * third), c.position, c.facing),
                       new RUpdateShipCoords(c.target, c.position, c.facing, c.flags),
                       new PowerManagementWhileGoingTowardsEnemy(c.target));
    return new RSequential(fight, rest);
}

int FaceAndShootPlan::VetoMandateOrChooseStatus()
{
    // An agent that is not an RShipAI becomes null in the cast, and the shared rule answers null
    // with a veto.
    return FaceAndShootVetoMandateOrChooseStatus(dynamic_cast<RShipAI*>(Agent()), target);
}

RProcess* FaceAndShootPlan2::CreateProcess()
{
    debug_print("  Loading FaceAndShootProcess2 for %s\n", planagent::NameOf(planagent::Own(this)));
    const FacingCells c = MakeFacingCells(this, target);
    // Drawn once per tree: a draw of 0.5 gives 3 + 4 x 0.5 = 5 seconds.
    RRSVar* seconds = NewDoubleCell(3.0 + 4.0 * RandomUniform(0));
    // The mode flag is set before the manoeuvre starts. The timer stands where FaceAndShootPlan
    // has its destroyed-ship test, so this form ends by time.
    return new RSequential(
        new SetFacingAndShootingFlagProcess(),
        new RDisabling(new AdjustCollisionAvoidanceFlags(c.target, c.flags),
                       new RStopAndFace(c.target, c.standOff, c.position, c.facing),
                       new RUpdateShipCoords(c.target, c.position, c.facing, c.flags),
                       new RShootAtEnemies(NewIntCell(mask)), new PowerManagementWhileGoingTowardsEnemy(c.target),
                       new SucceedAfterWaitingNSeconds(seconds)));
}

int FaceAndShootPlan2::VetoMandateOrChooseStatus()
{
    return FaceAndShootVetoMandateOrChooseStatus(dynamic_cast<RShipAI*>(Agent()), target);
}

RProcess* SpinAndShootPlan::CreateProcess()
{
    debug_print("  Loading SpinAndShootProcess\n");
    return new RDisabling(new RSpinAt(NewObjectCell(ShipOrTarget(this, ship)), NewDoubleCell(rate)),
                          new RShootAtEnemies(NewIntCell(planagent::kAllWeapons)));
}

RProcess* SpinInPlaceAndShootPlan::CreateProcess()
{
    debug_print("  Loading SpinInPlaceAndShootPlan\n");
    // Needs no target cell, because the spin takes nothing but its rate.
    return new RDisabling(new SpinInPlace(NewDoubleCell(rate)), new RShootAtEnemies(NewIntCell(planagent::kAllWeapons)));
}

RProcess* SpinAndShootAndBlowUpPlan::CreateProcess()
{
    debug_print("  Loading SpinAndShootProcess\n");
    RRSVar* target = NewObjectCell(ShipOrTarget(this, ship));
    // The spin and the self-destruct share one target cell, so both work from the same ship.
    return new RDisabling(new RSpinAt(target, NewDoubleCell(rate)),
                          new BlowUpWhenEnemyNear(target, NewDoubleCell(distance)),
                          new RShootAtEnemies(NewIntCell(planagent::kAllWeapons)));
}
