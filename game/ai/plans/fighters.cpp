/*
 * Launches and recalls a carrier's fighters by giving plans to each fighter's own agent.
 * launchFighter and retrieveFighter only check the request, add the plan and switch the fighter's
 * AI on; the processes the plans create then do the work run by run. The launch process waits for
 * a location, puts the fighter outside and later adds the plan for its order, while the retrieval
 * process flies it home and stows it. Both sides depend on the aboard and launching bits in the
 * fighter's flags, and launches are spaced by the time stamped on the carrier's launch location.
 */
#include "game/ai/plans/fighters.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/base/clock.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "zwk/debug.h"

namespace {

// Set while the fighter is stowed in its carrier.
constexpr uint32_t kFighterAboard = 0x400000;
// Set from launch until the fighter is clear of the carrier, and again once it is back aboard.
constexpr uint32_t kFighterLaunching = 0x40000000;
// A launch location whose model part has this bit is hidden.
constexpr uint32_t kPartHidden = 0x1;
// Counted per location, not per carrier: fighters sent to different locations do not wait for each
// other.
constexpr uint32_t kLaunchIntervalMs = 3000;
// Planner message that carries a plan to load. fightplan.cpp keeps its own copy of the number, so
// change both together.
constexpr int32_t kLoadPlan = 7;

RVector Unit(const RVector& v, const RVector& otherwise)
{
    // The fallback avoids a division by zero, for instance when the carrier's velocity exactly
    // cancels the launch velocity.
    const double length = RVector::Length(v);
    return length > 0.0 ? RVector::Scaled(v, 1.0 / length) : otherwise;
}

// The order's plan for a fighter clear of its carrier (codes 0..4); an unusable target turns the
// targeted orders into following as wingman.
RPlan* OrderPlan(RShipAI* agent, Ship* carrier, int code, Ship* target)
{
    Ship* own = agent->ship;
    // The fighter itself and its own carrier count as no target, so a mistaken order cannot turn
    // it on either.
    const bool usable = target != nullptr && IsShipIgnoredByAI(target) == 0 && target != own && target != carrier;
    if (code <= 2 && usable) {
        agent->flags |= RShipAI::kAttackStance;
        agent->SetTarget(target);
        if (code == 0) {
            return new FightPlan(agent, target, nullptr);
        }
        if (code == 1) {
            return new CaptureShipPlan(agent, target, carrier);
        }
        return new DefendTargetPlan(agent, target, 20000.0, 40000.0);
    }
    if (code == 3) {
        auto* plan = new WingmanWaitInFormationForEnemyToAttackPlan(50000.0);
        // The constructor takes only the distance, so the agent has to be set before the plan is
        // handed on.
        plan->SetAgent(agent);
        return plan;
    }
    return new FollowAsWingmanPlan(agent);
}

Ship* FighterOf(Ship* carrier, int fighter)
{
    // A number equal to fighterCount is already out of range. The slot itself may hold null, so
    // callers test the result as well.
    if (carrier == nullptr || carrier->fighters == nullptr || fighter < 0 || fighter >= carrier->fighterCount) {
        return nullptr;
    }
    return carrier->fighters[fighter];
}

}  // namespace

void launchFighter(Ship* carrier, int fighter, int code, Ship* target)
{
    Ship* ship = FighterOf(carrier, fighter);
    if (ship == nullptr) {
        return;
    }
    if (code < 0 || code > 4) {
        debug_print("Invalid order %d given to launchFighter\n", code);
        return;
    }
    // The aboard bit must be set here, and clear in retrieveFighter, so an order that does not fit
    // where the fighter is does nothing.
    if (IsShipIgnoredByAI(ship) != 0 || (ship->flags & kFighterAboard) == 0) {
        return;
    }
    RShipAI* agent = GetShipAI(ship);
    // Drops a stance left from an earlier flight. OrderPlan sets it again, but only for codes 0 to
    // 2 with a usable target.
    agent->flags &= ~RShipAI::kAttackStance;
    agent->AddPlan(new FighterLaunchPlan(agent, carrier, code, target, fighter));
    // Needed on every launch, because a retrieval ends by switching the fighter's AI off.
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
}

void retrieveFighter(Ship* carrier, int fighter)
{
    Ship* ship = FighterOf(carrier, fighter);
    if (ship == nullptr || IsShipIgnoredByAI(ship) != 0 || (ship->flags & kFighterAboard) != 0) {
        return;
    }
    RShipAI* agent = GetShipAI(ship);
    agent->AddPlan(new FighterRetrievalPlan(agent, carrier, fighter));
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    debug_print("Fighter %d (%x) received orders to return to %s\n", fighter, ship->netId, carrier->name);
}

int IsLaunchLocationUsable(const FighterPoint* location)
{
    // A location tied to no model part has nothing that could hide it, so it counts as usable.
    return location != nullptr && (location->part == nullptr || (location->part->flags & kPartHidden) == 0) ? 1 : 0;
}

int FindLaunchLocation(Ship* carrier, int fighter)
{
    if (carrier == nullptr || IsShipIgnoredByAI(carrier) != 0 || fighter < 0 || fighter >= carrier->fighterCount) {
        return -1;
    }
    const int n = carrier->fighterPointCount;
    for (int k = 0; k < n; ++k) {
        // With 3 locations, fighter 4 tries 1, then 2, then 0. With no locations the loop body
        // never runs, so there is no remainder by zero. The time of the last launch plays no part
        // here: a usable location that is still waiting is returned all the same.
        const int at = (fighter + k) % n;
        if (IsLaunchLocationUsable(&carrier->fighterPoints[at]) != 0) {
            return at;
        }
    }
    return -1;
}

int IsFighterLaunchReady(int fighter, Ship* carrier)
{
    const int at = FindLaunchLocation(carrier, fighter);
    // The index test comes first because a null carrier gives -1 and must not be dereferenced. At
    // exactly 3000 ms the location is still not ready, which matches the wait in
    // FighterLaunchProcess.
    return at >= 0 && timeGetMs() - carrier->fighterPoints[at].lastLaunchMs > kLaunchIntervalMs ? 1 : 0;
}

double FighterLaunchSpeed(double speedCapacity)
{
    // A capacity of 4000 gives 1000; a capacity of 1200 would give 300 and is raised to 500.
    return std::max(0.25 * speedCapacity, 500.0);
}

RProcess* FighterLaunchPlan::CreateProcess()
{
    RRSVar* ship = NewObjectCell(carrier);
    // These two cells join the halves: the launch process writes position and facing, and the
    // coordinate update takes the same cells.
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(new FighterLaunchProcess(ship, NewIntCell(code), NewObjectCell(target), NewIntCell(fighter),
                                                   position, facing),
                          new RUpdateShipCoordsX(ship, position, facing));
}

RProcess* FighterRetrievalPlan::CreateProcess()
{
    auto* agent = dynamic_cast<RShipAI*>(Agent());
    RRSVar* ship = NewObjectCell(carrier);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RRSVar* flags = NewIntCell(3);
    // Looked up once, when the process is created, and not refreshed here if another enemy comes
    // nearer.
    RRSVar* enemy = NewObjectCell(agent != nullptr ? FindNearestEnemy(agent->ship) : nullptr);
    return new RSequential(
        new RDisabling(new FighterRetrievalProcess(ship, NewIntCell(fighter), position, facing),
                       new RUpdateShipCoords(ship, position, facing, flags),
                       new PowerManagementWhileFlyingAwayFrom(enemy)),
        new TurnShipAIOff());
}

FighterLaunchProcess::FighterLaunchProcess(RRSVar* carrier, RRSVar* code, RRSVar* target, RRSVar* fighter,
                                           RRSVar* position, RRSVar* facing)
    : RProcess("FighterLaunchProcess", nullptr, new RRSVarList(carrier, code, target, fighter),
               new RRSVarList(position, facing), nullptr)
{
}

// Works in two phases told apart by launched_: waiting for a location and leaving through it, then
// coasting. It returns RUNNING on every path, so it never ends by itself.
int16_t FighterLaunchProcess::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        return RUNNING;
    }
    Ship* carrier = InputShip(this, 0);
    const int code = InputInt(this, 1);
    const int fighter = InputInt(this, 3);
    const double dt = SteeringFrameSeconds();
    if (launched_ == 0) {
        const int at = FindLaunchLocation(carrier, fighter);
        const uint32_t now = timeGetMs();
        if (at < 0 || now - carrier->fighterPoints[at].lastLaunchMs <= kLaunchIntervalMs) {
            // Writing back the fighter's own position and axis keeps the outputs valid and the
            // fighter where it is during the wait.
            TaskWriteVector(this, 0, ShipPosition(own));
            TaskWriteVector(this, 1, ShipAxisZ(own));
            return RUNNING;
        }
        FighterPoint& location = carrier->fighterPoints[at];
        launched_ = 1;
        // Stamped as soon as the location is taken, so the next fighter that picks it waits out
        // the interval.
        location.lastLaunchMs = now;
        const double start[3] = {location.start[0], location.start[1], location.start[2]};
        const double direction[3] = {location.direction[0], location.direction[1], location.direction[2]};
        double point[3];
        double heading[3];
        ModelPointToWorld(start, location.part, carrier, point);
        ModelDirectionToWorld(direction, location.part, carrier, heading);
        const RVector out = RVector::FromArray(heading);
        // Starts two of its own radii beyond the launch point: a fighter of radius 10 appears 20
        // units out.
        const RVector from = RVector::Sum(RVector::FromArray(point), RVector::Scaled(out, 2.0 * own->radius));
        const double speed = FighterLaunchSpeed(shipGetSpeedCapacity(carrier));
        // Adding the carrier's velocity makes the launch speed relative to the carrier, so a
        // moving carrier does not run into its own fighter.
        launchVelocity_ = RVector::Sum(ShipWorldVelocity(carrier), RVector::Scaled(out, speed));
        const RVector facing = Unit(launchVelocity_, out);
        RMatrix turned = ShipOrientation(own);
        PointAxisZAlong(turned, facing);
        // Gives successive fighters different sideways directions. With 5 fighters, number 2 gets
        // 2π * 2 / 5, or 144 degrees, around the launch facing. The lower bound of 1 prevents a
        // division by zero.
        const double angle = 2.0 * M_PI * (fighter % 5) / std::max(carrier->fighterCount, 1);
        spread_ = RVector::Scaled(RVector::Sum(RVector::Scaled(turned.GetColumn(0), std::cos(angle)),
                                               RVector::Scaled(turned.GetColumn(1), std::sin(angle))),
                                  0.2 * speed);
        shipAttachEscort(carrier, own);
        // The launching bit goes on before the aboard bit comes off, so the fighter is never
        // without both in between.
        shipSetFlags(own, 1, kFighterLaunching, 0);
        shipSetFlags(own, 0, kFighterAboard, 0);
        // The carrier may have travelled while the fighter was stowed, so the fighter takes over
        // its present location.
        shipSetGalaxyPosition(own, carrier->quadrant, carrier->sector, carrier->system);
        debug_print("Fighter %d launched from location %d\n", fighter, at);
        TaskWriteVector(this, 0, from);
        TaskWriteVector(this, 1, facing);
        return RUNNING;
    }
    // With a carrier radius of 300 and a fighter radius of 10, the fighter is clear beyond 460
    // units. A dead carrier ends the wait at once.
    const bool leaving = shipIsAlive(carrier) != 0 &&
                         ShipCentreDistance(carrier, own) <= 1.5 * carrier->radius + own->radius;
    // Clearing the launching bit makes this handover happen only once; later runs just coast.
    if (!leaving && (own->flags & kFighterLaunching) != 0) {
        shipSetFlags(own, 0, kFighterLaunching, 0);
        if (code >= 0 && code <= 4) {
            agent->AddPlan(OrderPlan(agent, carrier, code, InputShip(this, 2)));
            SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
        }
    }
    TaskWriteVector(this, 0, RVector::Sum(ShipPosition(own), RVector::Scaled(launchVelocity_, dt)));
    TaskWriteVector(this, 1, Unit(launchVelocity_, ShipAxisZ(own)));
    // The spread acts as a sideways acceleration, so the path starts straight out of the location
    // and then curves away from those of other fighters.
    launchVelocity_ = RVector::Sum(launchVelocity_, RVector::Scaled(spread_, dt));
    return RUNNING;
}

FighterRetrievalProcess::FighterRetrievalProcess(RRSVar* carrier, RRSVar* fighter, RRSVar* position, RRSVar* facing)
    : RProcess("FighterRetrievalProcess", nullptr, new RRSVarList(carrier, fighter), new RRSVarList(position, facing),
               nullptr)
{
}

int16_t FighterRetrievalProcess::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        return RUNNING;
    }
    Ship* carrier = InputShip(this, 0);
    const int at = FindLaunchLocation(carrier, InputInt(this, 1));
    if (State() == NOT_STARTED) {
        location_ = at;
    }
    // Must stay ahead of the code below, which dereferences the carrier: a null carrier also gives
    // -1. The recall is then dropped for a waiting plan.
    if (at < 0) {
        auto* wait = new WingmanWaitInFormationForEnemyToAttackPlan(50000.0);
        wait->SetAgent(agent);
        agent->SendPlannerMessage(kLoadPlan, 0, wait);
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const double speed = shipGetImpulseOutput(own);
    const RVector d = RVector::Difference(ShipPosition(carrier), ShipPosition(own));
    const double dist = RVector::Length(d);
    const RVector u = Unit(d, ShipAxisZ(own));
    // Distance is between centres: radii of 10 and 300 mean the fighter is taken aboard within 510
    // units.
    if (own->radius + carrier->radius + 200.0 > dist) {
        shipSetFlags(own, 1, kFighterLaunching | kFighterAboard, 0);
        shipStopMotion(own);
        debug_print("Fighter %x retrieved\n", own->netId);
        // Success lets the sequence in CreateProcess go on to switch the AI off.
        return SUCCEEDED;
    }
    TaskWriteVector(this, 0, RVector::Sum(ShipPosition(carrier), RVector::Scaled(u, speed * dt)));
    TaskWriteVector(this, 1, ShipHeadingAfterTurnToward(own, u, dt));
    return RUNNING;
}
