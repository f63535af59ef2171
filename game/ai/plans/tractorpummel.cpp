/*
 * Builds the process trees that close on a ship, fire at it and lock the tractor beam on it, and
 * decides when the learning plans may be chosen. Each CreateProcess first resolves the two ships
 * with PummelShips, then draws one set of cells with MakeCells and passes it to the shared tree
 * builders. The processes of a tree are tied together by those cells, so partners must be given
 * the same ones. The order's plan runs its tree without a time limit, while the two learning plans
 * put theirs inside LimitedFight and follow it with a release of the beam. The destructors release
 * the beam as well, which covers a plan that goes away in the middle of its tree.
 */
#include "game/ai/plans/tractorpummel.h"

#include "engine/object.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ai/tasks/tractorfight.h"
#include "game/ai/tasks/tractorprocs.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kMinBeamEfficiency = 0.6;
constexpr double kMassFactor = 2.0;
constexpr double kSpeedFraction = 0.2;
constexpr double kPowerFraction = 0.8;

// The cells every tractor-and-pummel tree shares; drawn afresh at each expansion.
struct PummelCells {
    // The members are pointers, so a copy of this struct still refers to the same cells.
    RRSVar* target;
    RRSVar* mask;
    RRSVar* stick;  // where to hold station: both radii + 1400 + up to 500
    RRSVar* position;
    RRSVar* facing;
    RRSVar* flags;
    RRSVar* reach;   // three quarters of the tractor range
    RRSVar* pummel;  // seconds of fire before the lock, 7 to 12
};

// The own ship must not be null, which PummelShips has established for its callers. The target may
// be null and then adds nothing to the distance.
PummelCells MakeCells(Ship* own, Ship* target)
{
    const double radii = (target != nullptr ? target->radius : 0.0) + own->radius;
    PummelCells c{};
    c.target = NewObjectCell(target);
    c.mask = NewIntCell(511);
    // Radii of 100 and 200 give 1700 to 2200; a draw of 0.5 gives 1950.
    c.stick = NewDoubleCell(radii + 1400.0 + 500.0 * RandomUniform(0));
    c.position = NewVectorCell(RVector());
    c.facing = NewVectorCell(RVector());
    c.flags = NewIntCell(3);
    c.reach = NewDoubleCell(0.75 * ResourceTuning().MaxTractorRange);
    // A draw of 0.5 gives 9.5 seconds.
    c.pummel = NewDoubleCell(7.0 + 5.0 * RandomUniform(0));
    return c;
}

// Station keeping and steering share the position and facing cells, so they have to be used as a
// pair.
RProcess* StickAndSteer(const PummelCells& c)
{
    return new RConcurrent(new RStickToTargetShip(c.target, c.stick, c.position, c.facing),
                           new RUpdateShipCoords(c.target, c.position, c.facing, c.flags));
}

// Uncloak, approach on going-towards-enemy power until within reach, then fire for the pummel
// time and lock the beam, all on tractoring power.
RProcess* TractorChain(const PummelCells& c)
{
    // The first wait is for distance and the second for time, so the lock is not tried before the
    // target has come within reach and the pummel time has run. The range is not waited for again
    // in between; RTractorShip is given the reach itself.
    return new RSequential(
        new RUncloakShip(),
        new RDisabling(new RWithinRange(c.target, c.reach), new PowerManagementWhileGoingTowardsEnemy(c.target)),
        new RDisabling(new PowerManagementWhileTractoring(c.target),
                       new RSequential(new SucceedAfterWaitingNSeconds(c.pummel), new RTractorShip(c.target, c.reach))),
        new PowerManagementWhileTractoring(c.target));
}

// The time limit of the learning plans, 20 to 40 seconds.
RRSVar* TimeLimit()
{
    // A draw of 0.25 gives 25 seconds. Each call makes a new cell with its own draw.
    return NewDoubleCell(20.0 * (RandomUniform(0) + 1.0));
}

// The own ship and the ship to tractor (the field, else the agent's target); false without a ship.
bool PummelShips(RIA* agent, Ship* field, Ship*& own, Ship*& target)
{
    // A static_cast checks nothing, so the agent must be null or a live ship agent. During
    // teardown that no longer holds, which is why ReleaseBeamOf uses a dynamic_cast.
    RShipAI* ai = static_cast<RShipAI*>(agent);
    if (ai == nullptr || ai->ship == nullptr) {
        return false;
    }
    own = ai->ship;
    // The target can still be null here although the result is true; true vouches only for the own
    // ship.
    target = field != nullptr ? field : ai->target;
    return true;
}

void ReleaseBeamOf(RIA* agent)
{
    // An agent being torn down is no longer a ship agent; its ship may be going too.
    if (RShipAI* ai = dynamic_cast<RShipAI*>(agent)) {
        SwitchTractorBeamOff(ai->ship);
    }
}

}  // namespace

// It does not ask whether the beam is on or who switched it on, so a call affects the ship's beam
// whichever plan locked it.
void SwitchTractorBeamOff(Ship* ship)
{
    if (ship != nullptr && ship->tractorBeam != nullptr) {
        resourceDeactivate(ship->tractorBeam, 0);
    }
}

// A chain of tests in which the first failure vetoes. The null tests have to stay in front, since
// the later ones read both ships and the beam without asking again. The result is never a mandate.
int TractorPummelVetoStatus(RShipAI* agent, Ship* target)
{
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr || target == nullptr) {
        return RPlan::kVeto;
    }
    const Resource* beam = own->tractorBeam;
    if (beam == nullptr || (beam->flags & kResDestroyed) != 0 || beam->efficiency < kMinBeamEfficiency) {
        return RPlan::kVeto;
    }
    // With an own mass of 100, a target of 200 passes and one of 201 is vetoed.
    if (kMassFactor * own->mass < target->mass) {
        return RPlan::kVeto;
    }
    RVector line;
    double gap = 0.0;
    // Only the returned speed matters here; line and gap are filled because the call needs
    // somewhere to put them. With a top speed of 100, anything below 20 is vetoed.
    if (RelativeBearingGeometry(own, target, line, gap) < kSpeedFraction * own->maxVelocity) {
        return RPlan::kVeto;
    }
    // A target without a model counts as standing still. The value is signed, so a target moving
    // backwards fails the test however fast it is.
    const double forward = target->model != nullptr ? target->model->localVelocity.z : 0.0;
    if (forward < kSpeedFraction * target->maxVelocity) {
        return RPlan::kVeto;
    }
    // The comparison is strict: with a maximum of 100, an output of 80 is vetoed and 81 passes. A
    // ship whose generators give 0 of 0 is vetoed too.
    if (!(GetTotalGeneratorOutput(own) > kPowerFraction * GetTotalGeneratorMaxOutput(own))) {
        return RPlan::kVeto;
    }
    return IsWinningAgainst(agent, target) != 0 ? RPlan::kChoose : RPlan::kVeto;
}

// ---- the order's plan ----

TractorAndPummelPlan::TractorAndPummelPlan(RIA* agent, Ship* targetShip)
    : RPlan("TractorAndPummelPlan", kLeaf, agent), target(targetShip)
{
}

TractorAndPummelPlan::~TractorAndPummelPlan()
{
    ReleaseBeamOf(Agent());
}

RProcess* TractorAndPummelPlan::CreateProcess()
{
    Ship* own = nullptr;
    Ship* t = nullptr;
    // Without an own ship there is no tree, and the caller gets null.
    if (!PummelShips(Agent(), target, own, t)) {
        return nullptr;
    }
    const PummelCells c = MakeCells(own, t);
    debug_print("  Loading TractorAndPummelProcess for %s\n", own->name);
    // Unlike TractorChain, this sequence has no power stages, because one tractoring power process
    // covers the whole tree below.
    RProcess* lock = new RSequential(
        new RUncloakShip(), new RWithinRange(c.target, c.reach),
        new RSequential(new SucceedAfterWaitingNSeconds(c.pummel), new RTractorShip(c.target, c.reach)));
    return new RDisabling(new AdjustCollisionAvoidanceFlags(c.target, c.flags), new RShootAtEnemies(c.mask),
                          new RConcurrent(new SetAttackingFlagProcess(), StickAndSteer(c), lock),
                          new PowerManagementWhileTractoring(c.target));
}

// ---- the fight plans' tactics ----

namespace {

// The learning plans' time-limited fight around the middle member: flags, fire, and the ends at the
// time limit, on unusable weapons and on a hulk.
RProcess* LimitedFight(const PummelCells& c, RProcess* middle)
{
    // The middle member supplies the movement and the beam work; everything else here is common to
    // both learning plans. The time limit is drawn in this call, so it differs from one expansion
    // to the next.
    return new RDisabling(new AdjustCollisionAvoidanceFlags(c.target, c.flags), new RShootAtEnemies(c.mask), middle,
                          new SucceedAfterWaitingNSeconds(TimeLimit()), new FailWhenWeaponsNotOperable(),
                          new FailWhenShipHulked());
}

}  // namespace

TractorPummelLearningPlan::TractorPummelLearningPlan(const char* name, RIA* agent, Ship* targetShip)
    : ShipLearningPlan(name, kLeaf, agent), target(targetShip)
{
}

TractorPummelLearningPlan::~TractorPummelLearningPlan()
{
    ReleaseBeamOf(Agent());
}

int TractorPummelLearningPlan::VetoMandateOrChooseStatus()
{
    return TractorPummelVetoStatus(static_cast<RShipAI*>(Agent()), target);
}

TractorAndPummelSubPlan::TractorAndPummelSubPlan(RIA* agent, Ship* targetShip)
    : TractorPummelLearningPlan("TractorAndPummelSubPlan", agent, targetShip)
{
}

RProcess* TractorAndPummelSubPlan::CreateProcess()
{
    Ship* own = nullptr;
    Ship* t = nullptr;
    if (!PummelShips(Agent(), target, own, t)) {
        return nullptr;
    }
    const PummelCells c = MakeCells(own, t);
    debug_print("  Loading TractorAndPummelSubPlan for %s\n", own->name);
    RProcess* fight = LimitedFight(c, new RConcurrent(StickAndSteer(c), TractorChain(c)));
    // The attacking flag is set before the fight starts, and the release follows the fight. The
    // class keyword makes the name mean the type even where a function or member of the same name
    // hides it.
    return new RSequential(new SetAttackingFlagProcess(), fight, new class StopTractoringShip());
}

TractorAndPummelSubPlanB::TractorAndPummelSubPlanB(RIA* agent, Ship* targetShip)
    : TractorPummelLearningPlan("TractorAndPummelSubPlanB", agent, targetShip)
{
}

RProcess* TractorAndPummelSubPlanB::CreateProcess()
{
    Ship* own = nullptr;
    Ship* t = nullptr;
    if (!PummelShips(Agent(), target, own, t)) {
        return nullptr;
    }
    const PummelCells c = MakeCells(own, t);
    RRSVar* up = NewVectorCell(RVector());
    // The beam must have held for 2 to 3.5 seconds; a draw of 0.5 gives 2.75.
    RRSVar* hold = NewDoubleCell(2.0 + 1.5 * RandomUniform(0));
    debug_print("  Loading TractorAndPummelSubPlanB for %s\n", own->name);
    // Stick until the beam has held the ship for a while, then turn the best side toward it.
    RProcess* holdPhase =
        new RDisabling(new RStickToTargetShip(c.target, c.stick, c.position, c.facing),
                       new RUpdateShipCoords(c.target, c.position, c.facing, c.flags),
                       new RSequential(new SucceedWhenShipTractored(c.target), new SucceedAfterWaitingNSeconds(hold)));
    // The turning phase reuses the position and facing cells but steers through the variant that
    // also takes the up cell, which RTractorFight1 shares.
    RProcess* fightPhase = new RDisabling(new RTractorFight1(c.target, c.position, up, c.facing),
                                          new UpdateShipCoordsPYZ(c.target, c.position, up, c.facing, c.flags));
    // TractorChain has to run beside the two phases, not after them: the hold phase waits for the
    // ship to be tractored, and the chain is what locks the beam.
    RProcess* fight = LimitedFight(
        c, new RConcurrent(new SetAttackingFlagProcess(), new RConditional(holdPhase, fightPhase), TractorChain(c)));
    return new RSequential(fight, new class StopTractoringShip());
}
