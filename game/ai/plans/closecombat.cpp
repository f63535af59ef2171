/*
 * Decides when the close-combat tactics may be offered and builds the processes that fly them.
 * Each status method weighs distance, closing speed, power or enemy fire and answers with a veto
 * or a choice; the process is built separately and takes the own ship and target as present. The
 * processes share one set of cells, in which a manoeuvre writes position and facing, a ship update
 * applies them, and a timer ends the run. The two dive choices only hold children and ask them
 * whether a dive is still possible.
 */
#include "game/ai/plans/closecombat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/evasive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ai/tasks/tractorfight.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// 0.11 of pi radians, which is 19.8 degrees to either side.
constexpr double kBearingHalfAngle = 0.11 * 3.14159265358979323846;

// The flag changes the rules of two tactics: a fighter that can still manoeuvre never fights in
// place, and it must pass extra fire tests before it may face and follow.
int IsCarriedFighter(const Ship* ship)
{
    return (ship->flags2 & kShip2Fighter) != 0 ? 1 : 0;
}

// Both dive choices: the power test, then offered while any dive child still is.
int DiveChoiceStatus(RPlan* plan, Ship* own, Ship* target, double impulsePower)
{
    if (own == nullptr || target == nullptr) {
        return RPlan::kVeto;
    }
    // The sum must fit the generators' total output: weapons 300, impulse 200, scanners 50 and
    // life support 50 need 600, so an output of 550 vetoes. The caller supplies the impulse share,
    // which is where the full and half speed choices differ.
    const double needed = GetWeaponArcPowerNeeded(own, target) + impulsePower + PowerLowOf(own->scanners) +
                          PowerLowOf(own->lifeSupport);
    if (needed > GetTotalGeneratorOutput(own) || ImpulseUsable(own) == 0) {
        return RPlan::kVeto;
    }
    // One willing child is enough. Without this check the choice could be offered with nothing
    // left to pick from.
    for (RPlan* child = plan->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->VetoMandateOrChooseStatus() != RPlan::kVeto) {
            return RPlan::kChoose;
        }
    }
    return RPlan::kVeto;
}

// The four dives of a choice, in the order 1000 to 4000.
void AddDives(RPlan* parent, RIA* agent, Ship* target, double fraction, const char* kind)
{
    RPlan* dives[4] = {};
    for (int i = 0; i < 4; ++i) {
        const int distance = 1000 * (i + 1);
        char name[48];
        // The longest names, such as DiveInToDistancePlan2000HalfVel, take 31 characters and fit
        // the buffer.
        std::snprintf(name, sizeof name, "DiveInToDistancePlan%d%s", distance, kind);
        dives[i] = new DiveInToDistancePlan(agent, target, distance, fraction, name);
    }
    parent->AddChildren(dives[0], dives[1], dives[2], dives[3]);
}

}  // namespace

// Treats the dive as a right triangle: h is the distance to the target's centre, r the turn
// radius, and run the remaining side. With r = 3000, radii of 500 together, r1 = 0.5 and distance
// 1000, h is 5000 and run is 4000. As h is r plus further lengths, the root stays real for
// non-negative inputs. Both ships must be non-null.
void DiveRunAndSpeed(Ship* own, Ship* target, double topSpeed, double distance, double r1, double r2, double& run,
                     double& speed)
{
    const double r = ShipTurnTime(own, topSpeed * (1.0 + 0.2 * r2));
    const double h = target->radius + own->radius + r + (1000.0 * r1 + distance);
    run = std::sqrt(h * h - r * r);
    // The speed is taken back from the radius, so that it matches the turn on which the run was
    // based.
    speed = ShipMaxSpeedForTurnRadius(own, r);
}

FightInPlacePlan::FightInPlacePlan(RIA* agent, Ship* targetShip)
    : TacticPlan("FightInPlacePlan", kLeaf, agent, targetShip)
{
}

int FightInPlacePlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr) {
        return kVeto;
    }
    // A ship that cannot manoeuvre fights where it is.
    if (ImpulseUsable(own) == 0) {
        // Tested before the fighter rule, so a fighter without usable impulse is offered this
        // tactic too.
        return kChoose;
    }
    if (IsCarriedFighter(own) != 0) {
        return kVeto;
    }
    const double radii = own->radius + target->radius;
    const double nearLimit = radii + own->radius;
    // With an own radius of 200 and a target radius of 300 the band runs from 700 to 5500. The
    // 5000 gives way to the own radius + 1000 only for own radii above 4000.
    const double farLimit = radii + std::max(own->radius + 1000.0, 5000.0);
    RPerceivedShip* seen = ShipAgent()->GetPerception(target);
    const RVector toTarget = RVector::Difference(seen->GetPosition(), ShipPosition(own));
    const double d = RVector::Length(toTarget);
    if (d < nearLimit || d > farLimit || CanSeeShip(own, target) == 0) {
        return kVeto;
    }
    // The relative velocity along the line to the target: positive while the ships draw apart,
    // negative while they close.
    const double separation = RVector::Dot(RVector::Difference(seen->GetVelocity(), ShipWorldVelocity(own)),
                                           RVector::Normalized(toTarget));
    if (separation > 400.0) {
        return kVeto;
    }
    // The sign test comes first and keeps the division away from zero. At d = 2500, radii of 500
    // and a closing speed of 300, contact is 2000 / 300 = 6.7 seconds away, so the plan vetoes.
    if (separation < 0.0 && (d - radii) / -separation < 8.0) {
        return kVeto;
    }
    return ShipTimeToContact(own, target) >= 8.0 ? kChoose : kVeto;
}

RProcess* FightInPlacePlan::CreateProcess()
{
    Ship* own = OwnShip();
    debug_print("  Loading FightInPlace for %s)\n", own->name);
    debug_print("AI difficulty %d\n", GetAIDifficulty());
    TacticCells cells(target, RandomSeconds(12.0, 5.0), true);
    // Makes a new node at each call, since both stages need a steering process of their own; the
    // cells behind them are the same.
    auto steer = [&cells] {
        return new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags);
    };
    // The timed fight comes first. The second stage steers once more from the last values in the
    // cells and is paired with a process that succeeds.
    return new RSequential(
        new RDisabling(new RTractorFight1(cells.target, cells.position, cells.up, cells.facing),
                       new AdjustCollisionAvoidanceFlags(cells.target, cells.flags), steer(),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileFightingInPlace(cells.target),
                       new SucceedAfterWaitingNSeconds(cells.time)),
        new RDisabling(steer(), new RSucceed()));
}

FaceAndFollowPlan::FaceAndFollowPlan(RIA* agent, Ship* targetShip)
    : TacticPlan("FaceAndFollowPlan", kLeaf, agent, targetShip)
{
}

int FaceAndFollowPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr) {
        return kVeto;
    }
    // The fighter tests can only add a veto or, without impulse, choose at once. A fighter that
    // passes them still needs the firepower advantage below.
    if (IsCarriedFighter(own) != 0) {
        if (ImpulseUsable(own) == 0) {
            return kChoose;
        }
        if (IsUnderWeaponCoverOf(own, target, kBearingHalfAngle) != 0) {
            return kVeto;
        }
        // Moving forward, its guns are tested on a point far behind it; else far ahead.
        const RMatrix m = ShipOrientation(target);
        // The dividing speed is 200 and not zero: a target moving forward at 350 is tested behind,
        // one at 120 ahead.
        const double forward = RVector::Dot(ShipWorldVelocity(target), m.GetColumn(2));
        if (forward != 200.0) {
            const double reach = forward > 200.0 ? -100000.0 : 100000.0;
            const RVector point = RVector::Sum(ShipPosition(target), RVector::Scaled(m.GetColumn(2), reach));
            const double at[3] = {point.x, point.y, point.z};
            if (CanAnyMountBearOnPoint(target, at, kBearingHalfAngle) != 0) {
                return kVeto;
            }
        }
    }
    return HasFirepowerAdvantage(ShipAgent(), target) != 0 ? kChoose : kVeto;
}

RProcess* FaceAndFollowPlan::CreateProcess()
{
    Ship* own = OwnShip();
    // A random share of 1000 on top of the radii varies the distance between runs: with a draw of
    // 0.5, a target radius of 400 and an own radius of 100 it is 500 + 400 + 300 = 1200.
    const double follow = 1000.0 * RandomUniform(0) + target->radius + 3.0 * own->radius;
    TacticCells cells(target, RandomSeconds(12.0, 5.0), false);
    RRSVar* distance = NewDoubleCell(follow);
    debug_print("  Loading FaceAndFollowPlan for %s\n", own->name);
    return new RDisabling(new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                          new RStickToTargetShip(cells.target, distance, cells.position, cells.facing),
                          new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                          new RShootAtEnemies(cells.mask), new PowerManagementWhileGoingTowardsEnemy(cells.target),
                          new SucceedAfterWaitingNSeconds(cells.time));
}

DiveInToDistancePlan::DiveInToDistancePlan(RIA* agent, Ship* targetShip, double diveDistance, double fraction,
                                           const char* name)
    : TacticPlan("DiveInToDistancePlan", kLeaf, agent, targetShip), distance(diveDistance), speedFraction(fraction)
{
    // The base class gets the common name first; this one tells the eight dives apart.
    SetName(name);
}

int DiveInToDistancePlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr) {
        return kVeto;
    }
    const double gap = RVector::Length(RVector::Difference(ShipPosition(target), ShipPosition(own)));
    // With radii of 500 together, the dives to 1000, 2000, 3000 and 4000 veto below gaps of 3500,
    // 4500, 5500 and 6500. At 5000 the first two are left, and below 3500 the whole choice falls
    // away.
    return gap < own->radius + target->radius + distance + 2000.0 ? kVeto : kChoose;
}

void DiveInToDistancePlan::GetDiveSpeedAndRunDistance(double& speed, double& run)
{
    // Negative values mark the pair as not drawn yet. Both are filled by one call, so they belong
    // to the same random draw.
    if (cachedSpeed_ < 0.0 || cachedRun_ < 0.0) {
        const double r1 = RandomUniform(0);
        const double r2 = RandomUniform(0);
        // DiveRunAndSpeed returns the run before the speed, the reverse of this method's own
        // parameters.
        DiveRunAndSpeed(OwnShip(), target, shipGetTopSpeed(OwnShip()) * std::clamp(speedFraction, 0.0, 1.0), distance,
                        r1, r2, cachedRun_, cachedSpeed_);
    }
    speed = cachedSpeed_;
    run = cachedRun_;
}

RProcess* DiveInToDistancePlan::CreateProcess()
{
    Ship* own = OwnShip();
    // Drawn anew at each expansion, so repeated dives of one plan differ in run and speed.
    const double r1 = RandomUniform(0);
    const double r2 = RandomUniform(0);
    double run = 0.0;
    double speed = 0.0;
    // Half-velocity dives fly at the speed of their fraction of the top speed.
    DiveRunAndSpeed(own, target, shipGetTopSpeed(own) * std::clamp(speedFraction, 0.0, 1.0), distance, r1, r2, run,
                    speed);
    TacticCells cells(target, RandomSeconds(12.0, 5.0), false);
    RRSVar* runCell = NewDoubleCell(run);
    RRSVar* speedCell = NewDoubleCell(speed);
    debug_print("  Loading %s for %s\n", Name(), own->name);
    return new RDisabling(new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                          new REvasiveDive(cells.target, runCell, speedCell, cells.position, cells.facing),
                          new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                          new RShootAtEnemies(cells.mask), new PowerManagementWhileGoingTowardsEnemy(cells.target),
                          new SucceedAfterWaitingNSeconds(cells.time));
}

DiveFullVelPlan::DiveFullVelPlan(RIA* agent, Ship* targetShip)
    : TacticPlan("DiveFullVelPlan", kChoice, agent, targetShip)
{
    AddDives(this, agent, targetShip, 1.0, "FullVel");
}

int DiveFullVelPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    // Without an own ship the power is passed as 0, and DiveChoiceStatus then vetoes on the null
    // ship.
    return DiveChoiceStatus(this, own, target, own != nullptr ? PowerHighOf(own->impulse) : 0.0);
}

DiveHalfVelPlan::DiveHalfVelPlan(RIA* agent, Ship* targetShip)
    : TacticPlan("DiveHalfVelPlan", kChoice, agent, targetShip)
{
    AddDives(this, agent, targetShip, 0.5, "HalfVel");
}

int DiveHalfVelPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    // The midpoint of the two settings: a low of 100 and a high of 300 give 200.
    const double impulse = own != nullptr ? (PowerLowOf(own->impulse) + PowerHighOf(own->impulse)) / 2.0 : 0.0;
    return DiveChoiceStatus(this, own, target, impulse);
}
