/*
 * Supplies special cases to a fight: hunting a target that has cloaked, using a weapon that works
 * through the tractor beam, and getting out of terrain before a warp pursuit. Each plan's status
 * is its gate, and the processes it creates work together through shared cells, one writing a
 * position and facing that another steers by. The cloaked search also marks the agent while it
 * exists; the mark keeps a second search from being mandated and goes when the plan is destroyed.
 */
#include "game/ai/plans/fightchildren.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/specialweapons.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/circlebehind.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/leaveterrain.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/stationkeeping.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kUnseenBeforeSearch = 2.5;
constexpr uint32_t kTurbulenceBank = 0x10000;
constexpr int kSpecialBank = 4;

}  // namespace

int IsCloakedSearchMandated(RShipAI* agent, Ship* ship)
{
    if (agent == nullptr || agent->ship == nullptr || ship == nullptr || shipIsAlive(ship) == 0) {
        return 0;
    }
    // A warp sequence already under way is not broken off for a search, and a target that is
    // merely out of sight but not cloaked does not call for one.
    if (IsShipInWarpSequence(agent->ship) != 0 || (ship->flags & kShipCloaked) == 0) {
        return 0;
    }
    if ((agent->flags & RShipAI::kSearchingForCloakedShip) != 0) {
        return 0;
    }
    // The comparison is strict, so a target unseen for exactly 2.5 seconds is not yet searched
    // for.
    return agent->PerceivedValueOf(ship) > kUnseenBeforeSearch ? 1 : 0;
}

SearchForCloakedShipWhileFightingPlan::SearchForCloakedShipWhileFightingPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("SearchForCloakedShipWhileFightingPlan", kLeaf, agent), target(targetShip)
{
}

SearchForCloakedShipWhileFightingPlan::~SearchForCloakedShipWhileFightingPlan()
{
    // An agent being torn down is no longer a ship agent, and its marks go with it.
    if (RShipAI* ai = dynamic_cast<RShipAI*>(Agent())) {
        // Removing the mark is what allows a new search to be mandated, so a finished plan must be
        // destroyed and not just left idle.
        ai->flags &= ~RShipAI::kSearchingForCloakedShip;
    }
}

int SearchForCloakedShipWhileFightingPlan::VetoMandateOrChooseStatus()
{
    // Once this plan has created its process, its own mark turns the status into kVeto. The status
    // therefore says whether to start a search, not whether to continue one.
    return IsCloakedSearchMandated(static_cast<RShipAI*>(Agent()), target) != 0 ? kMandate : kVeto;
}

RProcess* SearchForCloakedShipWhileFightingPlan::CreateProcess()
{
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    if (ai == nullptr || ai->ship == nullptr) {
        return nullptr;
    }
    Ship* own = ai->ship;
    // Set only after the null checks, so a failed creation leaves no mark behind.
    ai->flags |= RShipAI::kSearchingForCloakedShip;
    debug_print("  Loading SearchForCloakedShipProcess for %s\n", own->name);
    Ship* t = target != nullptr ? target : ai->target;
    const double radii = (t != nullptr ? t->radius : 0.0) + own->radius;
    RRSVar* ownCell = NewObjectCell(own);
    RRSVar* targetCell = NewObjectCell(t);
    RRSVar* point = NewVectorCell(RVector());
    // With radii adding up to 300, the ship flies to a point between 1700 and 2200 behind the
    // target while it can see it.
    RRSVar* behind = NewDoubleCell(radii + 1400.0 + 500.0 * RandomUniform(0));
    RRSVar* side = NewDoubleCell(0.0);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(3);
    // The circling radius is kept between these two bounds and starts at the outer one: with radii
    // of 300 in all, from 1300 to 3800.
    RRSVar* inner = NewDoubleCell(radii + 1000.0);
    RRSVar* outer = NewDoubleCell(radii + 3500.0);
    RRSVar* radius = NewDoubleCell(radii + 3500.0);
    RRSVar* mask = NewIntCell(511);
    // Puts the own position into the point before the search begins. Without this step a target
    // not yet seen would have the ship circle the zero vector.
    RProcess* start = new RDisabling(new GetShipPosition(ownCell, point), new RSucceed());
    // While the target is visible the ship flies behind it and keeps overwriting the point with
    // its position. When it vanishes the point stays as it was, and the ship circles the last
    // place stored.
    RProcess* search = new RecurrentIfThenElse(
        new IfSeesThenSucceedElseFail(targetCell),
        new RConcurrent(new RFlyToPointBehind(targetCell, behind, side, position, facing),
                        new GetShipPosition(targetCell, point)),
        new RConcurrent(new AdjustLoiterRadius(point, inner, outer, radius),
                        new RBuzzAroundPoint(point, radius, position, facing)));
    return new RSequential(start, new RDisabling(search, new RUpdateShipCoords(targetCell, position, facing, flags),
                                                 new RShootAtEnemies(mask),
                                                 new PowerManagementWhileSearchingForCloakedShip(targetCell)));
}

// ---- the tractor-borne special weapon ----

int HasTractorSpecialWeapon(const Ship* ship)
{
    if (ship == nullptr || ship->tractorBeam == nullptr || (ship->tractorBeam->flags & kResDestroyed) != 0) {
        // A destroyed beam counts as no beam, since the weapon fires through it.
        return 0;
    }
    // The bank must be fitted and its flag set; either one alone is not enough.
    return ship->weaponBanks[kSpecialBank] != nullptr && (ship->banks[kSpecialBank].flags & kTurbulenceBank) != 0
               ? 1
               : 0;
}

double TractorBeamWaitSeconds(const Ship* ship)
{
    // The beam's activation time is kept in milliseconds, as its activation delay counts it.
    const double activation = ship != nullptr && ship->tractorBeam != nullptr ? ship->tractorBeam->activateTime : 0;
    // A beam with an activation time of 1500 gives 1.9 seconds. Without a ship or beam only the
    // 0.4 margin is left.
    return activation / 1000.0 + 0.4;
}

TractorSpecialWeaponPlan::TractorSpecialWeaponPlan(const char* name, RIA* agent, Ship* targetShip, bool circleBehind)
    : ShipLearningPlan(name, kLeaf, agent), target(targetShip), circleBehind_(circleBehind)
{
}

int TractorSpecialWeaponPlan::VetoMandateOrChooseStatus()
{
    const RShipAI* ai = static_cast<const RShipAI*>(Agent());
    if (ai == nullptr || ai->target == nullptr) {
        return kVeto;
    }
    return HasTractorSpecialWeapon(ai->ship) != 0 ? kChoose : kVeto;
}

RProcess* TractorSpecialWeaponPlan::CreateProcess()
{
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    if (ai == nullptr || ai->ship == nullptr) {
        return nullptr;
    }
    Ship* own = ai->ship;
    debug_print("  Loading %s for %s\n", Name(), own->name);
    RRSVar* t = NewObjectCell(target);
    RRSVar* mask = NewIntCell(511);
    // Drawn like the distance of the cloaked search: both radii plus 1400 to 1900. Only the stick
    // station uses it.
    const double stickDistance =
        (target != nullptr ? target->radius : 0.0) + own->radius + 1400.0 + 500.0 * RandomUniform(0);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(3);
    // One cell serves both the end of the approach and the shot, so the two cannot disagree.
    // Staying at three quarters of the maximum leaves room for the target to move while the beam
    // builds up: a maximum of 4000 gives 3000.
    RRSVar* range = NewDoubleCell(0.75 * ResourceTuning().MaxTractorRange);
    // Bounds the whole attempt to between 25 and 35 seconds, for a target that cannot be brought
    // into range.
    RRSVar* duration = NewDoubleCell(25.0 + 10.0 * RandomUniform(0));
    RRSVar* beamWait = NewDoubleCell(TractorBeamWaitSeconds(own));
    RProcess* station = nullptr;
    // Circling also produces an up vector and so needs the steering process that takes one;
    // sticking to the target sets only position and facing.
    if (circleBehind_) {
        RRSVar* up = NewVectorCell(RVector());
        station = new RConcurrent(new CircleBehindEnemy(t, position, up, facing),
                                  new UpdateShipCoordsPYZ(t, position, up, facing, flags));
    } else {
        station = new RConcurrent(new RStickToTargetShip(t, NewDoubleCell(stickDistance), position, facing),
                                  new RUpdateShipCoords(t, position, facing, flags));
    }
    // Approach power until within range, then uncloak, wait for the beam and fire through it.
    RProcess* attack = new RSequential(
        new RDisabling(new RWithinRange(t, range), new PowerManagementWhileGoingTowardsEnemy(t)), new RUncloakShip(),
        new RDisabling(new RSequential(new SucceedAfterWaitingNSeconds(beamWait),
                                       new ShootTractorBasedSpecialWeapon(t, range)),
                       new PowerManagementWhileTractoring(t)));
    // Ordinary shooting runs beside the sequence and does not wait for the beam.
    return new RDisabling(new RShootAtEnemies(mask),
                          new RConcurrent(new SetAttackingFlagProcess(), new AdjustCollisionAvoidanceFlags(t, flags),
                                          station, attack),
                          new SucceedAfterWaitingNSeconds(duration));
}

LeaveTerrainBeforeWarpingPlan::LeaveTerrainBeforeWarpingPlan(RIA* agent, Ship* targetShip)
    : RPlan("LeaveTerrainBeforeWarpingPlan", kLeaf, agent), target(targetShip)
{
}

int LeaveTerrainBeforeWarpingPlan::VetoMandateOrChooseStatus()
{
    const RShipAI* ai = static_cast<const RShipAI*>(Agent());
    Ship* own = ai != nullptr ? ai->ship : nullptr;
    // Looked up again at each status call and set to null outside terrain, so the member is only
    // as fresh as the last call. A missing own ship also gives null, and the veto below then
    // returns before the pursuit tests use it.
    terrain = own != nullptr ? FindTerrainContainingShip(own) : nullptr;
    if (terrain == nullptr || target == nullptr) {
        return kVeto;
    }
    // Either kind of warp pursuit is enough, and the second test is made only when the first says
    // no. Terrain alone does not mandate leaving.
    const bool pursuit =
        ShouldFollowTargetInSystemWarp(own, target) != 0 || ShouldWarpToTargetDuringCombat(own, target) != 0;
    return pursuit ? kMandate : kVeto;
}

