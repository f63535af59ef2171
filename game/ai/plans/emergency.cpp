/*
 * Tests whether a chasing or closing target calls for a sudden reverse or stop, and builds the
 * process networks that fly it. In each network one process writes a position and facing into
 * shared cells, and others steer by them, shoot and manage power, with a final coast at the end.
 * The reverse manoeuvre runs in two phases and keeps its side direction in the target's axes, so
 * that it turns with the target. A plan's status has to pass before its process is created,
 * because creation uses the own ship and the target without testing them.
 */
#include "game/ai/plans/emergency.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rorders_mode.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_contact.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/orbitattack.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/encounter.h"
#include "game/ai/tasks/evasive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

int IsCarriedFighter(const Ship* ship)
{
    return (ship->flags2 & kShip2Fighter) != 0 ? 1 : 0;
}

RVector ToLocal(const RMatrix& m, const RVector& v)
{
    // Projects v on the three columns, which undoes ToWorld as long as the columns are
    // perpendicular unit vectors.
    return {RVector::Dot(m.GetColumn(0), v), RVector::Dot(m.GetColumn(1), v), RVector::Dot(m.GetColumn(2), v)};
}

RVector ToWorld(const RMatrix& m, const RVector& v)
{
    return RVector::Sum(RVector::Sum(RVector::Scaled(m.GetColumn(0), v.x), RVector::Scaled(m.GetColumn(1), v.y)),
                        RVector::Scaled(m.GetColumn(2), v.z));
}

// Follow distance of the stick-to-target sets: 0 to 500 + 1.5 own radius + both radii.
double FollowDistance(const Ship* own, const Ship* target)
{
    // The own radius counts 2.5 times in all. With an own radius of 100 and a target radius of 200
    // the result lies between 450 and 950.
    return 500.0 * RandomUniform(0) + 1.5 * own->radius + own->radius + target->radius;
}

}  // namespace

EmergencyReverseManeuverPlan1::EmergencyReverseManeuverPlan1(RIA* agent, Ship* targetShip)
    : TacticPlan("EmergencyReverseManeuverPlan1", kLeaf, agent, targetShip)
{
}

int EmergencyReverseManeuverPlan1::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr || IsCarriedFighter(own) != 0 || shipIsAlive(target) == 0) {
        return kVeto;
    }
    // Position, heading and velocity of the target come from the agent's perception, so the
    // decision follows what the agent has seen of it.
    RPerceivedShip* seen = ShipAgent()->GetPerception(target);
    const double v = ShipMaxVelocity(own);
    const RVector ownAxis = ShipAxisZ(own);
    const RVector targetAxis = seen->GetOrientation().GetColumn(2);
    // Each speed is measured along that ship's own nose, so sideways drift does not count. Both
    // are held against the own top speed: at v = 1000 each ship must make at least 250 forward.
    const double ownSpeed = RVector::Dot(ShipWorldVelocity(own), ownAxis);
    const double chaserSpeed = RVector::Dot(seen->GetVelocity(), targetAxis);
    if (ownSpeed < 0.25 * v || chaserSpeed < 0.25 * v) {
        return kVeto;
    }
    const RVector fromTarget = RVector::Difference(ShipPosition(own), seen->GetPosition());
    const double d = RVector::Length(fromTarget);
    // About 59 degrees. It limits both the angle between the two headings and the angle between
    // the own nose and the line from the target, so the target has to be behind and pointing the
    // same way.
    const double cosLimit = std::cos(0.33 * kPi);
    if (RVector::Dot(ownAxis, targetAxis) < cosLimit ||
        RVector::Dot(RVector::Normalized(fromTarget), ownAxis) < cosLimit) {
        return kVeto;
    }
    // Distance between the hulls, not the centres. Radii of 100 and 200 at a centre distance of
    // 400 give exactly 100, which still passes.
    const double gap = d - own->radius - target->radius;
    if (gap < 100.0 || gap > 10000.0) {
        return kVeto;
    }
    // Time for the target to cover the present distance at its present speed, with the own motion
    // left out. Acceleration must add at least a tenth to that distance: with d = 4000 and a speed
    // of 1000, t is 4, so a = 150 gives 4600 against the needed 4400 and passes, while a = 50
    // gives 4200 and is vetoed.
    const double t = d / chaserSpeed;
    const double a = target->maxAcceleration[2];
    if (t > 8.0 || t * (chaserSpeed + 0.25 * a * t) < 1.1 * d) {
        return kVeto;
    }
    return kChoose;
}

RProcess* EmergencyReverseManeuverPlan1::CreateProcess()
{
    Ship* own = OwnShip();
    debug_print("Running EmergencyReverseManeuverPlan1 on %s\n", own->name);
    // Between 22.5 and 45 degrees, drawn anew for each run.
    RRSVar* angle = NewDoubleCell((1.0 + RandomUniform(0)) * kPi / 8.0);
    TacticCells cells(target, 5.0 * (1.0 + RandomUniform(0)), true);
    RRSVar* follow = NewDoubleCell(FollowDistance(own, target));
    // This set has no timer of its own because the manoeuvre limits both its phases; the stick set
    // below needs one, drawn between 5 and 10 seconds. The swing also steers by an up vector,
    // since the manoeuvre chooses which broadside to show.
    RProcess* swing = new RDisabling(
        new EmergencyReverseManeuver1(cells.target, angle, cells.position, cells.up, cells.facing),
        new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
        new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
        new RShootAtEnemies(cells.mask), new PowerManagementWhileFlyingAwayFrom(cells.target));
    RProcess* stick = new RDisabling(new RStickToTargetShip(cells.target, follow, cells.position, cells.facing),
                                     new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                                     new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                                     new RShootAtEnemies(cells.mask),
                                     new PowerManagementWhileFlyingAwayFrom(cells.target),
                                     new SucceedAfterWaitingNSeconds(cells.time));
    return new RSequential(new RConditional(swing, stick), FinalCoast(cells));
}

EmergencyStopManeuverPlan1::EmergencyStopManeuverPlan1(RIA* agent, Ship* targetShip)
    : TacticPlan("EmergencyStopManeuverPlan1", kLeaf, agent, targetShip)
{
}

int EmergencyStopManeuverPlan1::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr || IsCarriedFighter(own) != 0) {
        return kVeto;
    }
    const double reach = GetMaxWeaponRange(own);
    const RVector s = ShipPosition(own);
    const RVector t = ShipPosition(target);
    const RVector fromTarget = RVector::Difference(s, t);
    const double d = RVector::Length(fromTarget);
    const double vmax = ShipMaxVelocity(own);
    // The part of the target's velocity that points at the own ship, as a share of the own top
    // speed; 1400 stands in when that speed is not positive, which avoids a division by zero. A
    // target coming straight in at 900 against a top speed of 1200 gives 0.75, and one moving away
    // gives a negative value.
    double c = RVector::Dot(RVector::Normalized(fromTarget), ShipWorldVelocity(target));
    c = vmax > 0.0 ? c / vmax : c / 1400.0;
    c = std::clamp(c, -1.0, 1.0);
    // The nearer the target, the slower its approach may be.
    const bool closing = d <= reach && (d <= 0.8 * reach || c >= 0.7) && (d <= 0.6 * reach || c >= 0.5) &&
                         (d <= 0.4 * reach || c >= 0.3);
    if (!closing) {
        return kVeto;
    }
    const double rate = ShipAverageMaxTurnRateIgnoringEmergencyTurns(own, PowerHighOf(own->impulse));
    double quarterTurn = 1.0;
    if (rate > 0.0) {
        // Seconds for a 90 degree turn, never less than 1. A rate of 0.5 radians per second gives
        // 3.14; a rate of 2 would give 0.79 and is raised to 1, and a rate of zero keeps the 1.
        quarterTurn = std::max(quarterTurn, kPi / (2.0 * rate));
    }
    // These huge starting values keep the veto below from firing unless the contact test lowers
    // both of them.
    double gap = 1e30;
    double time = 1e30;
    // The own velocity is passed as zero, so the test asks whether the target would hit a ship
    // that is standing still, as it would be after the stop.
    TimeToSphereContact(s, RVector(), own->radius, t, ShipWorldVelocity(target), target->radius, gap, time);
    return gap < 2.0 * own->radius && time < quarterTurn ? kVeto : kChoose;
}

RProcess* EmergencyStopManeuverPlan1::CreateProcess()
{
    Ship* own = OwnShip();
    debug_print("Running EmergencyStopManeuverPlan1 on %s\n", own->name);
    TacticCells cells(target, 5.0 * (1.0 + RandomUniform(0)), false);
    RRSVar* turnLimit = NewDoubleCell(3.0);
    // A right angle: the turn is over once the target lies in the half space ahead of the nose, or
    // after the 3 seconds above.
    RRSVar* turnAngle = NewDoubleCell(kPi / 2.0);
    RRSVar* follow = NewDoubleCell(FollowDistance(own, target));
    return new RSequential(
        new RDisabling(new EmergencyStopProcess(), new EmergencyTurnProcess(cells.target, turnLimit, turnAngle),
                       new RStickToTargetShip(cells.target, follow, cells.position, cells.facing),
                       new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                       new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileFlyingAwayFrom(cells.target),
                       new SucceedAfterWaitingNSeconds(cells.time)),
        FinalCoast(cells));
}

EmergencyReverseManeuver1::EmergencyReverseManeuver1(RRSVar* target, RRSVar* angle, RRSVar* position, RRSVar* up,
                                                     RRSVar* facing)
    : RProcess("EmergencyReverseManeuver1", nullptr, new RRSVarList(target, angle),
               new RRSVarList(position, up, facing), nullptr)
{
}

int16_t EmergencyReverseManeuver1::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    RPerceivedShip* seen = agent->GetPerception(target);
    const double v = ShipMaxVelocity(own);
    const RMatrix m = seen->GetOrientation();
    const RVector a = m.GetColumn(2);
    const RVector s = ShipPosition(own);
    const RVector t = seen->GetPosition();
    const RVector u = RVector::Normalized(RVector::Difference(t, s));
    const bool first = State() == NOT_STARTED;
    if (first) {
        // Holding the direction in the target's axes lets the side point follow the target when it
        // turns or rolls; a world vector would stay behind. It is converted back every step.
        sideLocal_ = ToLocal(m, PerpendicularUnit(a, RVector::Difference(s, t)));
        phase1Elapsed_ = 0.0;
        phase2Elapsed_ = 0.0;
        phase1Limit_ = 10.0 + 4.0 * RandomUniform(0);
        phase2Limit_ = 10.0 + 4.0 * RandomUniform(0);
    }
    const RVector sideDir = ToWorld(m, sideLocal_);
    const double radii = own->radius + target->radius;
    RVector position;
    RVector facing;
    bool done = false;
    // The agent's flag can start the reverse at once. Nothing sets reversing_ back to false, so
    // the swing is not entered again.
    if ((agent->flags & RShipAI::kEmergencyReversing) != 0) {
        reversing_ = true;
    }
    if (!reversing_) {
        // Aims two radii sums to the side of the target's centre, for example 600 out when the
        // radii add up to 300.
        const RVector aim = RVector::Sum(t, RVector::Scaled(sideDir, 2.0 * radii));
        const RVector wanted = RVector::Normalized(RVector::Difference(aim, s));
        facing = ShipHeadingAfterTurnToward(own, wanted, dt);
        // The goal is one frame of travel at top speed ahead: 60 units at v = 1200 and a frame of
        // 0.05 seconds.
        position = RVector::Sum(s, RVector::Scaled(facing, v * dt));
        AvoidShipEncounter(own, target, facing, position, facing);
        // A cosine falls as its angle grows, so this holds once the headings differ by at least
        // the turn-out angle. At 0.5 radians the limit is 0.878, and a dot product of 0.85 starts
        // the reverse. This step still writes the swing's goal; backing begins with the next one.
        if (std::cos(InputDouble(this, 1)) >= RVector::Dot(a, ShipAxisZ(own))) {
            HoldCurrentSpeed(own);
            reversing_ = true;
        }
        phase1Elapsed_ += dt;
        done = phase1Elapsed_ >= phase1Limit_;
    } else {
        // How far the ship is ahead of the target along the target's heading; below zero the
        // target has passed.
        const double h = RVector::Dot(a, RVector::Difference(s, t));
        // With less than 1000 of lead, the reference slides forward by the shortfall: at h = 400
        // it lies 600 ahead of the target.
        const RVector reference = h < 1000.0 ? RVector::Sum(t, RVector::Scaled(a, 1000.0 - h)) : t;
        const RVector p = RadialPointToward(reference, a, radii + 2000.0, s);
        // The nose is turned away from p while the goal is set behind the ship, so it backs
        // towards p as the turn completes. At v = 1200 the goal is 300 behind.
        const RVector away = RVector::Normalized(RVector::Difference(s, p));
        facing = ShipHeadingAfterTurnToward(own, away, dt);
        // A point behind the ship makes the steering back away.
        position = RVector::Difference(s, RVector::Scaled(facing, 0.25 * v));
        AvoidShipEncounter(own, target, away, position, facing);
        phase2Elapsed_ += dt;
        done = h < 0.0 || phase2Elapsed_ >= phase2Limit_;
    }
    // Has to run before the up vector is written, because that depends on the side chosen here. It
    // runs in both phases, so the side carries over into the reverse.
    StepOrbitSide(own, first, dt, side_, sideTimer_);
    TaskWriteVector(this, 0, position);
    TaskWriteVector(this, 1, BroadsideUp(side_, facing, u));
    TaskWriteVector(this, 2, facing);
    CloakWhenClearOf(agent, own, target);
    // The outputs are written in the finishing step too, so the steering never reads a stale goal
    // from it.
    return done ? SUCCEEDED : RUNNING;
}

EmergencyTurnProcess::EmergencyTurnProcess(RRSVar* target, RRSVar* limit, RRSVar* angle)
    : RProcess("EmergencyTurnProcess", nullptr, new RRSVarList(target, limit, angle), nullptr, nullptr)
{
}

int16_t EmergencyTurnProcess::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    if (own == nullptr || target == nullptr) {
        return RUNNING;
    }
    // Time counts only in steps where both ships exist.
    elapsed_ += SteeringFrameSeconds();
    const RVector toTarget =
        RVector::Normalized(RVector::Difference(PerceivedPosition(ProcessAgent(this), target), ShipPosition(own)));
    if (RVector::Dot(toTarget, ShipAxisZ(own)) > std::cos(InputDouble(this, 2)) || elapsed_ > InputDouble(this, 1)) {
        return SUCCEEDED;
    }
    // The timer is started again only after it has run out, so a countdown in progress is not
    // reset every frame.
    if (own->hitTimer <= 0.0f) {
        shipSetHitTimer(own);
    }
    return RUNNING;
}

EmergencyStopProcess::EmergencyStopProcess() : RProcess("EmergencyStopProcess") {}

int16_t EmergencyStopProcess::Execute()
{
    Ship* own = ProcessShip(this);
    if (own != nullptr) {
        // So short a countdown makes the stop begin almost at once. The process also succeeds
        // without a ship, so it cannot hold up the network.
        SetShipAIMotionTimer(own, 0.01);
    }
    return SUCCEEDED;
}
