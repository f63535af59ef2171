/*
 * Makes a ship swing between closing on its target and running away from it, with a chosen side
 * rolled toward the target. The plan first decides whether the tactic suits the moment, then
 * builds shared cells and a group of processes around them. The steering process writes position,
 * up, facing and flags into those cells each step, and UpdateShipCoordsPYZ is given the same cells
 * to move the ship, while shooting and a timer run alongside. ChoosePotShotSide is asked anew at
 * each switch between closing and running out, so the side follows the state of guns and shields.
 */
#include "game/ai/plans/potshots.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/readyvalue.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"

namespace {

// Shield facing slots of the ship record: fore, aft, starboard, port, top, bottom.
constexpr int kShieldStarboard = 2;
constexpr int kShieldPort = 3;
constexpr int kShieldTop = 4;
constexpr int kShieldBottom = 5;

}  // namespace

int ChoosePotShotSide(Ship* ship, double d)
{
    // Arc 3 is paired with the starboard shield and arc 2 with the port one, the same numbers as
    // the side codes kStarboard and kPort.
    const double ps = ArcFirePotential(ship, 3, d);
    const double pp = ArcFirePotential(ship, 2, d);
    const double rs = ShieldFacingRating(ship->shieldFacings[kShieldStarboard]);
    const double rp = ShieldFacingRating(ship->shieldFacings[kShieldPort]);
    // The shield rating only weights the firepower, so a side whose guns promise nothing scores 0
    // however strong its shield.
    const double cs = LerpClamped(0.0, 0.2, 1.0, 1.0, rs) * ps;
    const double cp = LerpClamped(0.0, 0.2, 1.0, 1.0, rp) * pp;
    if (cs == 0.0 && cp == 0.0) {
        struct Choice {
            int code;
            double rating;
        };
        // The order settles ties, since only a strictly better rating replaces the best so far:
        // top and bottom at 0.5 with both sides at 0.8 give starboard.
        const Choice order[4] = {{HighSpeedPotShotsFromDistanceProcess::kTop,
                                  ShieldFacingRating(ship->shieldFacings[kShieldTop])},
                                 {HighSpeedPotShotsFromDistanceProcess::kBottom,
                                  ShieldFacingRating(ship->shieldFacings[kShieldBottom])},
                                 {HighSpeedPotShotsFromDistanceProcess::kStarboard, rs},
                                 {HighSpeedPotShotsFromDistanceProcess::kPort, rp}};
        Choice best = order[0];
        for (const Choice& c : order) {
            if (c.rating > best.rating) {
                best = c;
            }
        }
        return best.code;
    }
    // Equal scores go to starboard: 3 against 3 gives starboard, 0 against 2 gives port.
    return cs > 0.0 && cs >= cp ? HighSpeedPotShotsFromDistanceProcess::kStarboard
                                : HighSpeedPotShotsFromDistanceProcess::kPort;
}

// The order within the two lists fixes the index numbers that Execute reads and writes by, so a
// cell moved here must be moved there too.
HighSpeedPotShotsFromDistanceProcess::HighSpeedPotShotsFromDistanceProcess(RRSVar* target, RRSVar* firing,
                                                                           RRSVar* runOut, RRSVar* position,
                                                                           RRSVar* up, RRSVar* facing, RRSVar* flags)
    : RProcess("HighSpeedPotShotsFromDistanceProcess", nullptr, new RRSVarList(target, firing, runOut),
               new RRSVarList(position, up, facing, flags), nullptr)
{
}

int16_t HighSpeedPotShotsFromDistanceProcess::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    if (own == nullptr || target == nullptr) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    const double firing = InputDouble(this, 1);
    const double runOut = InputDouble(this, 2);
    const double v = ShipMaxVelocity(own);
    const RVector p = ShipPosition(own);
    // Uses where the agent believes the target to be, so the run goes on toward the estimate while
    // the target is out of sight.
    const RVector toTarget = RVector::Difference(PerceivedPosition(agent, target), p);
    const double dist = RVector::Length(toTarget);
    const RVector e = RVector::Normalized(toTarget);
    if (State() == NOT_STARTED) {
        // A point 100000 behind the ship on the line from the target. It is fixed in space, so the
        // way out does not swing round as the target moves.
        runOutPoint_ = RVector::Difference(p, RVector::Scaled(e, 100000.0));
    }
    RVector facing;
    if (runningOut_ == 0) {
        facing = ShipHeadingAfterTurnToward(own, e, dt);
        const double radii = target->radius + own->radius;
        // Two ways to end the run in: within firing distance with the target less than about 26
        // degrees off the nose, or much too close whatever the facing. With a firing distance of
        // 10000 and radii adding up to 300, the second applies below 7700.
        if ((RVector::Dot(facing, e) > 0.9 && dist <= firing) || dist < firing - (radii + 2000.0)) {
            runningOut_ = 1;
            side_ = ChoosePotShotSide(own, firing);
            // The facing for this step is already worked out, so the ship starts turning away on
            // the next one.
            runOutPoint_ = RVector::Difference(p, RVector::Scaled(e, 100000.0));
        }
        AllocatePowerGoingTowardsEnemy(own, target);
    } else {
        facing = ShipHeadingAfterTurnToward(own, RVector::Normalized(RVector::Difference(runOutPoint_, p)), dt);
        // The run out ends on distance alone, and runOut lies beyond firing, which keeps the two
        // phases from flipping at a single distance.
        if (dist >= runOut) {
            runningOut_ = 0;
            side_ = ChoosePotShotSide(own, firing);
        }
        AllocatePowerFlyingAway(own, target);
    }
    RVector up;
    // The cross products are perpendicular to both the facing and the line to the target, so the
    // roll lays a flank toward it; swapping the operands shows the other flank. Bottom is likewise
    // the reverse of top. Until the first run out begins no side is chosen and the default
    // applies.
    switch (side_) {
    case kPort:
        up = RVector::Cross(e, facing);
        break;
    case kStarboard:
        up = RVector::Cross(facing, e);
        break;
    case kBottom:
        up = RVector::Negated(PerpendicularUnit(facing, e));
        break;
    case kTop:
        up = PerpendicularUnit(facing, e);
        break;
    default:
        break;
    }
    // The place reached in one step at full speed along the new facing: at 300 a second and a step
    // of 0.05 s, 15 units ahead.
    TaskWriteVector(this, 0, RVector::Sum(p, RVector::Scaled(facing, v * dt)));
    TaskWriteVector(this, 1, RVector::Normalized(up));
    TaskWriteVector(this, 2, facing);
    OutputInt(this, 3, kSteerAvoidShips);
    agent->RequestUncloak();
    return RUNNING;
}

HighSpeedPotShotsFromDistancePlan::HighSpeedPotShotsFromDistancePlan(RIA* agent, Ship* targetShip)
    : TacticPlan("HighSpeedPotShotsFromDistancePlan", kLeaf, agent, targetShip)
{
}

int HighSpeedPotShotsFromDistancePlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr) {
        return kVeto;
    }
    RPerceivedShip* seen = ShipAgent()->GetPerception(target);
    // Turns the believed world velocity into the target's own axes, so that z is its speed along
    // its nose, negative in reverse.
    const RVector local = seen->GetOrientation().RowTimes(seen->GetVelocity());
    if (local.z > 500.0 || GetEngagementRange(own) > 20000.0) {
        return kVeto;
    }
    // Comes after the vetoes, so a long reversing target still gets no mandate when the engagement
    // range is too great. A ship without an agent has no reverse time to read.
    if (target->ai != nullptr && target->ai->reverseTime > 10.0) {
        return kMandate;
    }
    return kChoose;
}

RProcess* HighSpeedPotShotsFromDistancePlan::CreateProcess()
{
    Ship* own = OwnShip();
    // The radii are added because Execute measures from centre to centre. A range of 8000 with
    // radii of 200 and 100 gives 7300, which is 1000 inside the range.
    const double firing = GetEngagementRange(own) + target->radius + own->radius - 1000.0;
    const double runOut =
        firing + shipGetTopSpeed(own) * (1.2 + 0.2 * RandomUniform(0)) / ShipAverageMaxTurnRate(own);
    TacticCells cells(target, RandomSeconds(3.0, 2.0), true);
    RRSVar* firingCell = NewDoubleCell(firing);
    RRSVar* runOutCell = NewDoubleCell(runOut);
    // The steering process never finishes by itself, so the timer is what brings the group to an
    // end and lets the final coast follow.
    return new RSequential(
        new RDisabling(new HighSpeedPotShotsFromDistanceProcess(cells.target, firingCell, runOutCell, cells.position,
                                                                cells.up, cells.facing, cells.flags),
                       new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new SucceedAfterWaitingNSeconds(cells.time)),
        FinalCoast(cells));
}
