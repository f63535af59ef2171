/*
 * Turns helm, camera and single-shot orders into process trees. In most plans CreateProcess makes
 * fresh cells from the plan's fields, a steering process writes position and facing, and
 * RUpdateShipCoords moves the ship from those same cells, so both must be given the same pair.
 * Monitors, gunnery and power management run beside them. Some plans also change the agent as they
 * expand, setting its loitering mode or its target, and the tractor plan releases its beam when
 * destroyed.
 */
#include "game/ai/plans/movementplans.h"

#include <algorithm>
#include <new>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/followmonitor.h"
#include "game/ai/plans/tractorpummel.h"
#include "game/ai/targeting/gunner.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/approach.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/camerafollow.h"
#include "game/ai/tasks/cameramoves.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/formation.h"
#include "game/ai/tasks/helmsman.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/selfdestruct.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/stop.h"
#include "game/ai/tasks/towing.h"
#include "game/ai/tasks/tractorprocs.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/space/warp.h"
#include "zwk/debug.h"

namespace {

// Steering flag words: avoid ships and obstacles and weapons fire; the same, turning the facing by
// at most one step's turn.
constexpr int32_t kAvoidAll = 3;
// The added bit, 4, is what asks for the turn limit.
constexpr int32_t kAvoidAllOneStepTurn = 7;

Ship* PlanShip(const RPlan* plan)
{
    // Gives null for a missing agent as well as for one that is not a ship agent. Callers must
    // allow for that, as Radius and AvoidUnlessCamera do.
    auto* agent = dynamic_cast<RShipAI*>(plan->Agent());
    return agent != nullptr ? agent->ship : nullptr;
}

void SetLoiteringMode(const RPlan* plan)
{
    if (auto* agent = dynamic_cast<RShipAI*>(plan->Agent())) {
        // The old mode bits are cleared first so that two modes are never set together; the other
        // flags are kept. The leaving-terrain bit sits in a second word and has to be cleared
        // separately.
        agent->flags = (agent->flags & ~RShipAI::kModeBits) | RShipAI::kLoitering;
        agent->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
    }
}

double Radius(const Ship* ship)
{
    // A missing ship counts as a point, so the radius formulas fall back on their fixed parts.
    return ship != nullptr ? ship->radius : 0.0;
}

// The steering flag word of a plan whose ship may be the external camera ship, which avoids nothing.
int32_t AvoidUnlessCamera(const Ship* own)
{
    // The null test keeps a missing ship from matching a null camera ship and so losing its
    // avoidance.
    return own != nullptr && own == shipGetCameraShip() ? 0 : kAvoidAll;
}

// The gunner of the helmsman plans fires every class of weapon.
constexpr int32_t kGunnerMask = 511;

}  // namespace

RProcess* CoastThenStopPlan::CreateProcess()
{
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // The null object cell tells the steering that there is no target ship.
    return new RDisabling(new CoastThenStop(NewDoubleCell(seconds), position, facing),
                          new RUpdateShipCoords(NewObjectCell(nullptr), position, facing, NewIntCell(kAvoidAll)));
}

double BuzzAroundShipRadius(const Ship* own, const Ship* other)
{
    // Own radius 100 and other radius 4000 give 7000. With an other radius of 200 the sum is only
    // 1300, so 5000 is used.
    return std::max(5000.0, 1.5 * Radius(other) + 10.0 * Radius(own));
}

double LoiterRadius(const Ship* own)
{
    // The floor applies up to an own radius of 500; a radius of 600 gives 6000.
    return std::max(5000.0, 10.0 * Radius(own));
}

RProcess* FlyInDirectionPlan::CreateProcess()
{
    Ship* own = PlanShip(this);
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    // Facing starts at zero here, where the other plans in this file start it at the forward axis.
    RRSVar* facing = NewVectorCell(RVector());
    debug_print("  Loading FlyInDirectionPlan for %s\n", own != nullptr ? own->name : "");
    return new RDisabling(new RFlyInDirection(NewVectorCell(direction), NewDoubleCell(speed), position, facing),
                          new RUpdateShipCoords(none, position, facing, NewIntCell(kAvoidAllOneStepTurn)),
                          new PowerManagementWhileFlyingAwayFrom(none));
}

RProcess* BuzzAroundPointPlan::CreateProcess()
{
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(
        new RBuzzAroundPoint(NewVectorCell(point), NewDoubleCell(Radius(PlanShip(this)) + 3000.0), position, facing),
        new RUpdateShipCoords(none, position, facing, NewIntCell(kAvoidAll)),
        new PowerManagementWhileFlyingAwayFrom(none));
}

RProcess* BuzzAroundShipPlan::CreateProcess()
{
    // Mode and target are set on expansion rather than in the constructor, so a plan that is built
    // but not yet run leaves the agent alone.
    SetLoiteringMode(this);
    SetTargetQuietOf(Agent(), ship);
    RRSVar* target = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(
        new FailWhenShipNoLongerExists(target),
        new RBuzzAroundShip(target, NewDoubleCell(BuzzAroundShipRadius(PlanShip(this), ship)), position, facing),
        new RUpdateShipCoords(target, position, facing, NewIntCell(kAvoidAll)),
        new PowerManagementWhileFlyingAwayFrom(target));
}

RProcess* LoiterAroundCurrentLocationPlan::CreateProcess()
{
    SetLoiteringMode(this);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(
        new LoiterAroundCurrentLocation(NewDoubleCell(LoiterRadius(PlanShip(this))), position, facing),
        new RUpdateShipCoords(NewObjectCell(nullptr), position, facing, NewIntCell(kAvoidAll)));
}

BuzzAroundShipThenPointPlan::BuzzAroundShipThenPointPlan(RIA* agent, Ship* other)
    : RPlan("BuzzAroundShipThenPointPlan", agent), ship(other)
{
    // The type makes this plan a sequence of child plans, so its own CreateProcess has nothing to
    // build. The order matters: the second child takes over when circling the ship has ended, and
    // needs no ship.
    type_ = kSequence;
    AddChildren(new BuzzAroundShipPlan(agent, other), new LoiterAroundCurrentLocationPlan(agent));
}

RProcess* FleeShipPlan::CreateProcess()
{
    Ship* own = PlanShip(this);
    RRSVar* target = NewObjectCell(ship);
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RRSVar* flags = NewIntCell(AvoidUnlessCamera(own));
    // Braking uses a tenth of the ship's acceleration, so 500 gives a gentle 50; without a ship it
    // is 0.
    RRSVar* braking = NewDoubleCell(own != nullptr ? 0.1 * own->maxAcceleration[2] : 0.0);
    debug_print("  Loading FleeShip for %s\n", own != nullptr ? own->name : "");
    // Cloaking, shooting and power management enclose both stages, so they go on while the ship
    // brakes. The flee and the braking share the position, facing and flags cells, but the braking
    // steers with no target because the ship fled from may no longer exist.
    return new RDisabling(new MonitorCloaking(), new RShootAtEnemies(NewIntCell(511)),
                          new RSequential(new RDisabling(new FailWhenShipNoLongerExists(target),
                                                         new RFleeShip(target, NewDoubleCell(distance), position, facing),
                                                         new RUpdateShipCoords(target, position, facing, flags),
                                                         new FollowMonitorTarget()),
                                          new RDisabling(new RSlowToStop(braking, position, facing),
                                                         new RUpdateShipCoords(none, position, facing, flags))),
                          new PowerManagementWhileFlyingAwayFrom(target));
}

RProcess* FlyToShipThenAIOffPlan::CreateProcess()
{
    Ship* own = PlanShip(this);
    if (arrival < 0.0) {
        // The result is stored in the plan, so a later expansion finds it non-negative and keeps
        // the same distance even if the radii have changed. Radii of 1000 for the goal ship and
        // 200 for the own ship give 1600.
        arrival = 1.2 * Radius(ship) + 2.0 * Radius(own);
    }
    RRSVar* target = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RRSVar* flags = NewIntCell(kAvoidAll);
    debug_print("  Loading FlyToShipThenAIOffPlan for ship %s object %s\n", own != nullptr ? own->name : "",
                ship != nullptr ? ship->name : "");
    return new RDisabling(
        new RSequential(new FlyToShipThenSucceedProcess(target, NewDoubleCell(arrival), position, facing),
                        new RDisabling(new RUpdateShipCoords(target, position, facing, flags), new TurnShipAIOff())),
        new RUpdateShipCoords(target, position, facing, flags), new PowerManagementWhileFlyingAwayFrom(target));
}

RProcess* HelmsmanMaintainCoursePlan::CreateProcess()
{
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(
        new HelmsmanMaintainCourseProc(position, facing),
        new RUpdateShipCoords(NewObjectCell(nullptr), position, facing, NewIntCell(AvoidUnlessCamera(PlanShip(this)))),
        new AIGunner(NewIntCell(kGunnerMask)));
}

// Letting go is tied to the plan's destruction and not to the end of a process, so the beam is
// switched off however the tow came to an end.
TractorAndGoToPointPlan::~TractorAndGoToPointPlan()
{
    // An agent being torn down is no longer a ship agent, and its ship may be gone.
    if (auto* agent = dynamic_cast<RShipAI*>(Agent())) {
        SwitchTractorBeamOff(agent->ship);
    }
}

RProcess* TractorAndGoToPointPlan::CreateProcess()
{
    Ship* own = PlanShip(this);
    debug_print("  Loading TractorProcess for %s\n", own != nullptr ? own->name : "");
    RRSVar* target = NewObjectCell(ship);
    // Radii of 300 and 200 give a stand-off of 2000.
    RRSVar* standOff = NewDoubleCell(Radius(ship) + Radius(own) + 1500.0);
    RRSVar* flags = NewIntCell(kAvoidAll);
    // Locking starts at three quarters of the maximum range, which leaves some slack for the two
    // ships to drift apart before the limit: a maximum of 4000 gives 3000.
    RRSVar* reach = NewDoubleCell(0.75 * ResourceTuning().MaxTractorRange);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // A lock that fails leaves the approach running: the sequence waits until the ship is held.
    RProcess* closeAndLock = new RDisabling(new RDisabling(new RStickToTargetShip(target, standOff, position, facing),
                                                           new RUpdateShipCoords(target, position, facing, flags)),
                                            new RSequential(new RWithinRange(target, reach),
                                                            new TractorShipSucceedWhenTractored(target, reach),
                                                            new SucceedWhenShipTractored(target)));
    // The check that the ship is held belongs to this stage alone. During the approach nothing is
    // held yet, and the check would fail at once.
    RProcess* tow = new RDisabling(new FailWhenShipNotTractored(target),
                                   new GoToPointWhileTractoringAnotherShip(NewVectorCell(point), position, facing),
                                   new RUpdateShipCoords(target, position, facing, flags));
    return new RDisabling(new RSequential(closeAndLock, tow), new PowerManagementWhileTractoring(target));
}

CameraFollowPlan::CameraFollowPlan(RIA* agent, Ship* other, double distance, double angle)
    : RPlan("CameraFollowPlan", agent), ship(other), distance(distance), angle(angle)
{
    // The target is set here and again on expansion, since the agent may have been given another
    // in between.
    SetTargetQuietOf(agent, other);
}

RProcess* CameraFollowPlan::CreateProcess()
{
    SetTargetQuietOf(Agent(), ship);
    RRSVar* followed = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // This update takes no flags cell, unlike RUpdateShipCoords, so the camera plans pass no
    // avoidance word.
    return new RDisabling(new RCameraFollow(followed, NewDoubleCell(distance), NewDoubleCell(angle), position, facing),
                          new RUpdateShipCoordsX(followed, position, facing));
}

RProcess* CameraFollowPlan2::CreateProcess()
{
    SetTargetQuietOf(Agent(), ship);
    RRSVar* followed = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // The offset goes in as three separate cells, which must stay in the order x, y, z.
    return new RDisabling(new RCameraFollow2(followed, NewDoubleCell(offset.x), NewDoubleCell(offset.y),
                                             NewDoubleCell(offset.z), position, facing),
                          new RUpdateShipCoordsX(followed, position, facing));
}

namespace {

// Turns to the ship and fires the shot process once, facing it until something else ends the plan.
RProcess* ShootOnceAt(RPlan* plan, Ship* ship, RProcess* shot)
{
    if (auto* agent = dynamic_cast<RShipAI*>(plan->Agent())) {
        // This is the announcing form, unlike the quiet one that the circling and camera plans
        // use.
        agent->SetTarget(ship);
    }
    RRSVar* target = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RRSVar* flags = NewIntCell(kAvoidAll);
    return new RSequential(new SetShipToldToAttack(target),
                           new RDisabling(new AdjustCollisionAvoidanceFlags(target, flags),
                                          new RTurnToShip(target, position, facing),
                                          new RUpdateShipCoords(target, position, facing, flags), shot,
                                          new PowerManagementWhileFightingInPlace(target)));
}

}  // namespace

RProcess* ShootPhaser1xPlan::CreateProcess()
{
    debug_print("  Loading ShootPhaser1xProcess\n");
    // These flags are the plan's weapon classes and arcs, not the steering word that ShootOnceAt
    // keeps under the same name.
    return ShootOnceAt(this, ship, new RShootPhaser1x(NewIntCell(flags)));
}

RProcess* ShootPhoton1xPlan::CreateProcess()
{
    debug_print("  Loading ShootPhoton1xProcess\n");
    return ShootOnceAt(this, ship, new RShootPhoton1x(NewIntCell(flags)));
}

RProcess* BlindlyShootPlan::CreateProcess()
{
    // No steering process is included, so this tree fires without turning the ship; power
    // management gets an empty target.
    return new RDisabling(new RBlindlyShoot(NewIntCell(flags)),
                          new PowerManagementWhileFightingInPlace(NewObjectCell(nullptr)));
}

RProcess* CameraFlyByPlan::CreateProcess()
{
    // One process does the whole move, with no shared position cells or steering update. The three
    // doubles have the same cell type, so swapping two of them would still compile.
    return new CameraFlyByProcess(NewVectorCell(direction), NewDoubleCell(startSpeed), NewDoubleCell(endSpeed),
                                  NewDoubleCell(acceleration), NewObjectCell(ship));
}

RProcess* CameraPanPlan::CreateProcess()
{
    return new CameraPanProcess(NewVectorCell(direction), NewDoubleCell(startSpeed), NewDoubleCell(endSpeed),
                                NewDoubleCell(acceleration), NewVectorCell(axis), NewDoubleCell(rate));
}

void SetTargetQuietOf(RIA* agent, Ship* other)
{
    // Any other kind of agent, or none, is passed over silently, so plans can call this without
    // testing their agent first.
    if (auto* shipAgent = dynamic_cast<RShipAI*>(agent)) {
        shipAgent->SetTargetQuiet(other);
    }
}
