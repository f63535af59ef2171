// The tractor plans of combatplans.h: holding a ship in the own beam, and the two ways of fighting
// a ship that holds the own ship in its beam.
#include <new>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/tractorpummel.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/stop.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ai/tasks/tractorfight.h"
#include "game/ai/tasks/tractorprocs.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr int32_t kAvoidAll = 3;
// Avoid all, turning by at most one step's turn; the tractor fights start from it.
constexpr int32_t kAvoidAllOneStepTurn = 7;
constexpr int32_t kEveryWeapon = 511;

// The cast gives null both for a plan without an agent and for an agent that is not, or no longer,
// a ship agent, so each caller has to test the result before using it.
RShipAI* PlanAgent(const RPlan* plan)
{
    return dynamic_cast<RShipAI*>(plan->Agent());
}

// Null has two causes here, an agent that is no ship agent and a ship agent without a ship. The
// small helpers below accept null, so the trees can be built without testing for it again.
Ship* PlanShip(const RPlan* plan)
{
    RShipAI* agent = PlanAgent(plan);
    return agent != nullptr ? agent->ship : nullptr;
}

// A missing ship counts as radius 0, so the distance sums stay usable and merely lose that ship's
// share.
double Radius(const Ship* ship)
{
    return ship != nullptr ? ship->radius : 0.0;
}

// The empty string stands in for a missing ship because passing a null pointer to a %s conversion
// is undefined.
const char* NameOf(const Ship* ship)
{
    return ship != nullptr ? ship->name : "";
}

// The range at which a beam is locked and held.
double TractorReach()
{
    // Locking at three quarters leaves a margin before the beam's limit: a maximum of 4000 gives
    // 3000. The tuning is read at each call, so a tree keeps the reach that held when it was
    // expanded.
    return 0.75 * ResourceTuning().MaxTractorRange;
}

// The forward acceleration limit: the third value of the ship's MaxAcceleration line.
double ForwardAcceleration(const Ship* ship)
{
    return ship != nullptr ? ship->maxAcceleration[2] : 0.0;
}

}  // namespace

TractorPlan::~TractorPlan()
{
    // An agent being torn down is no longer a ship agent, and its ship may be gone.
    if (RShipAI* agent = PlanAgent(this)) {
        // The ship may be null or have no beam; the callee tests both, so only the agent is
        // checked here.
        SwitchTractorBeamOff(agent->ship);
    }
}

// Builds two phases in sequence: close and lock, then brake and hold. Both work on the same
// position, facing and flags cells, so the second phase starts from the values the first one left.
RProcess* TractorPlan::CreateProcess()
{
    Ship* own = PlanShip(this);
    debug_print("  Loading TractorProcess for %s\n", NameOf(own));
    RRSVar* target = NewObjectCell(ship);
    // With radii of 200 and 100 the stand-off is 1800.
    RRSVar* standOff = NewDoubleCell(Radius(ship) + Radius(own) + 1500.0);
    RRSVar* flags = NewIntCell(kAvoidAll);
    RRSVar* reach = NewDoubleCell(TractorReach());
    // About a third of the forward limit, so 30 gives 9.9; without an own ship it is 0.
    RRSVar* braking = NewDoubleCell(0.33 * ForwardAcceleration(own));
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // Movement runs beside a sequence that waits for the range and only then tries the lock. Both
    // steps take the same reach cell, so the distance waited for and the distance locked at cannot
    // drift apart.
    RProcess* close = new RDisabling(
        new RDisabling(new RStickToTargetShip(target, standOff, position, facing),
                       new RUpdateShipCoords(target, position, facing, flags),
                       new PowerManagementWhileGoingTowardsEnemy(target)),
        new RSequential(new RWithinRange(target, reach),
                        new RDisabling(new RTractorShip(target, reach), new PowerManagementWhileTractoring(target))));
    // Braking replaces station keeping here, while the coordinates update and the tractoring power
    // management go on against the same target cell.
    RProcess* hold = new RDisabling(new RSlowToStop(braking, position, facing),
                                    new RUpdateShipCoords(target, position, facing, flags),
                                    new PowerManagementWhileTractoring(target));
    return new RSequential(close, hold);
}

RProcess* TractorFightPlan::CreateProcess()
{
    RShipAI* agent = PlanAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (ship == nullptr && agent != nullptr) {
        // This writes the plan's own field, so a later expansion keeps this ship even if the agent
        // has changed its target by then.
        ship = agent->target;
    }
    // A mismatch is only logged; the tree is still built against the ship in the field.
    if (own != nullptr && ship != own->tractoredBy) {
        debug_print("Warning - TargetShip differs from tractoring ship in TractorFight1 process for %s!\n",
                    NameOf(own));
    }
    debug_print("  Loading TractorFight1Process (%s fights tractoring ship %s)\n", NameOf(own), NameOf(ship));
    RRSVar* target = NewObjectCell(ship);
    // Radii of 200 and 100 give a loiter distance of 10300.
    RRSVar* loiter = NewDoubleCell(Radius(ship) + Radius(own) + 10000.0);
    RRSVar* flags = NewIntCell(kAvoidAllOneStepTurn);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* pitchYaw = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // The pitchYaw cell links RTractorFight1 to UpdateShipCoordsPYZ, just as the flags cell links
    // the flag adjustment to the steering. Giving either partner a cell of its own would cut that
    // link.
    RProcess* fight = new RDisabling(
        new FailWhenShipNoLongerExists(target), new AdjustCollisionAvoidanceFlags(target, flags),
        new RTractorFight1(target, position, pitchYaw, facing),
        new UpdateShipCoordsPYZ(target, position, pitchYaw, facing, flags),
        new RShootAtEnemies(NewIntCell(kEveryWeapon)), new PowerManagementWhileFightingTractoring(target));
    // This follows the fight in the sequence and steers with RUpdateShipCoords, which takes no
    // pitchYaw cell.
    RProcess* circle = new RDisabling(new LoiterAroundCurrentLocation(loiter, position, facing),
                                      new RUpdateShipCoords(target, position, facing, flags),
                                      new PowerManagementWhileFightingTractoring(target));
    return new RSequential(fight, circle);
}

RProcess* TractorFightPlan2::CreateProcess()
{
    Ship* own = PlanShip(this);
    debug_print("  Loading TractorFightPlan2 process (%s tractors tractoring ship %s)\n", NameOf(own), NameOf(ship));
    // The activation delay counts milliseconds: the beam is held that long plus one second.
    const double activateSeconds =
        own != nullptr && own->tractorBeam != nullptr ? own->tractorBeam->activateTime / 1000.0 : 0.0;
    // A draw of 0.5 gives 15 seconds; the range is 10 to 20. It is drawn once per expansion, not
    // again while the tree runs.
    const double pause = 10.0 * (RandomUniform(0) + 1.0);
    RRSVar* target = NewObjectCell(ship);
    RRSVar* flags = NewIntCell(kAvoidAllOneStepTurn);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* pitchYaw = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // The inner sequence is one beam cycle beside the continuous fight: lock, hold, release,
    // pause. With an activateTime of 2500 the hold is 3.5 seconds. The release must come after
    // that wait, or the beam would be dropped before its activation delay had passed.
    return new RDisabling(
        new AdjustCollisionAvoidanceFlags(target, flags), new RTractorFight1(target, position, pitchYaw, facing),
        new UpdateShipCoordsPYZ(target, position, pitchYaw, facing, flags),
        new RShootAtEnemies(NewIntCell(kEveryWeapon)),
        new RSequential(new RTractorShip(target, NewDoubleCell(TractorReach())),
                        new SucceedAfterWaitingNSeconds(NewDoubleCell(activateSeconds + 1.0)), new StopTractoringShip(),
                        new SucceedAfterWaitingNSeconds(NewDoubleCell(pause))),
        new PowerManagementWhileFightingTractoring(target));
}

int TractorFightPlan2::VetoMandateOrChooseStatus()
{
    RShipAI* agent = PlanAgent(this);
    const Ship* own = agent != nullptr ? agent->ship : nullptr;
    // The null tests come first because the last one reads the beam's flags. Unlike
    // TractorPummelVetoStatus, this asks nothing about efficiency, mass or speed.
    if (agent == nullptr || agent->target == nullptr || own == nullptr || own->tractorBeam == nullptr ||
        (own->tractorBeam->flags & kResDestroyed) != 0) {
        return kVeto;
    }
    return kChoose;
}
