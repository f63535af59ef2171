/*
 * Steers a ship to the point behind a planet as seen from an enemy, and finds such a planet
 * nearby. Each step of RHideFromShipBehindPlanet builds the geometry in the plane of enemy, planet
 * and ship, sorts the ship into one of seven regions and lays the path for that region. Paths
 * round the planet at radius rs and, from the enemy's side, first round the enemy at radius rh. A
 * motion profile gives the position on the path, which becomes a point and a facing. Between steps
 * it keeps only the agent whose escort it set, so that the destructor can clear it.
 */
#include "game/ai/tasks/hideplanet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// 1 within near, falling linearly to 0 at twice near.
double Nearness(double d, double nearRadius)
{
    if (d <= nearRadius) {
        return 1.0;
    }
    if (d <= 2.0 * nearRadius) {
        // With a near radius of 300, a distance of 450 gives (450 - 600) / (300 - 600) = 0.5.
        return (d - 2.0 * nearRadius) / (nearRadius - 2.0 * nearRadius);
    }
    return 0.0;
}

RVector Along(const RVector& from, const RVector& dir, double s)
{
    return RVector::Sum(from, RVector::Scaled(dir, s));
}

// The geometry of one step.
struct Hide {
    // u runs from enemy to planet, w from enemy to ship and y from planet to ship. h is square to
    // u on the ship's side, and a is the axis on which negative angles lead the ship round toward
    // the hiding point h0. v1 is the direction of the common tangent of the two circles, v2 its
    // normal.
    RVector p, e, pl, u, w, y, h, a, h0, v1, v2;
    double dEP, dSE, dSP, rs, rh, theta0;
    bool tangentOk;
};

struct Command {
    RVector point;
    RVector facing;
};

Command Tangential(const Hide& g, const RVector& centre, double radius, const RVector& r)
{
    // Travel goes in the sense of negative angles about a, so the facing is the radius direction
    // turned back by 90 degrees.
    return {Along(centre, r, radius), RotateAboutAxis(r, g.a, -kHalfPi)};
}

// A swing out from inside a clearance circle (centre, radius) along the half-size circle through
// the ship and the centre, then along the clearance circle to the direction `toward`.
struct Swing {
    RVector direction;  // from the centre to the half-size circle's centre
    RVector centre;     // of the half-size circle
    double arc1;
    double arc2;
};

Swing SwingOut(const Hide& g, const RVector& from, double distance, const RVector& centre, double radius,
               const RVector& toward)
{
    const double alpha = SafeAcos(distance / radius);
    Swing sw;
    sw.direction = RotateAboutAxis(from, g.a, -alpha);
    sw.centre = Along(centre, sw.direction, radius / 2.0);
    // The half-size circle is swept through 2 * alpha at radius / 2, which gives alpha * radius.
    // For radius 2000 and distance 1000, alpha is 60 degrees and the arc about 2094.
    sw.arc1 = alpha * radius;
    sw.arc2 = radius * SafeAcos(RVector::Dot(sw.direction, toward));
    return sw;
}

// Around the enemy on radius Rh from direction `from` by path s, along the common tangent, then
// around the planet: the shared tail of the two enemy-side cases. `done` is the path already
// covered before the arc about the enemy.
Command EnemyThenPlanet(const Hide& g, double step, double done, double arc, const RVector& from)
{
    // Length of the common tangent between its touching points, which lie at v2 from both centres;
    // that is why the arc about the planet starts from v2.
    const double l = g.dEP * std::cos(g.theta0);
    if (step < done + arc) {
        return Tangential(g, g.e, g.rh, RotateAboutAxis(from, g.a, -(step - done) / g.rh));
    }
    if (step < done + arc + l) {
        return {Along(Along(g.e, g.v2, g.rh), g.v1, step - done - arc), g.v1};
    }
    return Tangential(g, g.pl, g.rs, RotateAboutAxis(g.v2, g.a, -(step - done - arc - l) / g.rs));
}

}  // namespace

void FindClosestNearbyPlanet(const Ship* ship, Ship*& planet, double searchRadius, double& distance)
{
    planet = nullptr;
    double best = 0.0;
    const RVector p = ShipPosition(ship);
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if ((s->flags2 & kShip2Celestial) == 0 || (s->flags & kShipHidden) != 0 || s == ship ||
            IsSameLocation(ship, s) == 0) {
            continue;
        }
        const double squared = RVector::LengthSquared(RVector::Difference(ShipPosition(s), p));
        // The first candidate has to lie within the search radius, inclusive; later ones have to
        // be strictly closer, so the earlier of two equal ones stays.
        if (planet == nullptr ? squared <= searchRadius * searchRadius : squared < best) {
            planet = s;
            best = squared;
        }
    }
    distance = planet != nullptr ? std::sqrt(best) : 0.0;
}

RFindClosestNearbyPlanet::RFindClosestNearbyPlanet(RRSVar* radius, RRSVar* planet)
    : RProcess("RFindClosestNearbyPlanet", nullptr, new RRSVarList(radius), new RRSVarList(planet), nullptr)
{
}

int16_t RFindClosestNearbyPlanet::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* planet = nullptr;
    double distance = 0.0;
    if (own != nullptr) {
        FindClosestNearbyPlanet(own, planet, InputDouble(this, 0), distance);
    }
    if (Outputs() != nullptr && Outputs()->Slot(0) != nullptr) {
        // The output is written on failure as well, which clears a planet found earlier.
        Outputs()->SetObject(0, planet);
    }
    return planet != nullptr ? SUCCEEDED : FAILED;
}

RHideFromShipBehindPlanet::RHideFromShipBehindPlanet(RRSVar* enemy, RRSVar* planet, RRSVar* position, RRSVar* facing)
    : RProcess("RHideFromShipBehindPlanet", nullptr, new RRSVarList(enemy, planet), new RRSVarList(position, facing),
               nullptr)
{
}

RHideFromShipBehindPlanet::~RHideFromShipBehindPlanet()
{
    // agent_ is set only once the escort has been, so a process that never got that far leaves the
    // agent's escort alone.
    if (agent_ != nullptr) {
        agent_->SetEscort(nullptr);
    }
}

int16_t RHideFromShipBehindPlanet::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    Ship* enemy = InputShip(this, 0);
    Ship* planet = InputShip(this, 1);
    if (own == nullptr || enemy == nullptr || planet == nullptr) {
        if (own != nullptr) {
            TaskHoldShip(this, own);
        }
        return RUNNING;
    }
    if (State() == NOT_STARTED) {
        agent->SetEscort(planet);
        agent_ = agent;
    }
    const double dt = SteeringFrameSeconds();
    Hide g{};
    g.p = ShipPosition(own);
    const RVector vw = ShipWorldVelocity(own);
    // The enemy is taken as the agent perceives it, whereas the planet's real position is used.
    g.e = PerceivedPosition(agent, enemy);
    const RVector ev = PerceivedVelocity(agent, enemy);
    g.pl = ShipPosition(planet);
    const double rp = planet->radius;
    const double vmax = ShipMaxVelocity(own);
    const double acc = own->maxAcceleration[2];
    const double b = 0.5 * acc;
    g.u = RVector::Normalized(RVector::Difference(g.pl, g.e));
    g.dEP = RVector::Length(RVector::Difference(g.pl, g.e));
    g.w = RVector::Normalized(RVector::Difference(g.p, g.e));
    g.dSE = RVector::Length(RVector::Difference(g.p, g.e));
    g.y = RVector::Normalized(RVector::Difference(g.p, g.pl));
    g.dSP = RVector::Length(RVector::Difference(g.p, g.pl));
    g.h = PerpendicularUnit(g.u, g.y);
    g.a = RVector::Cross(g.u, g.h);
    // For a ship of radius 50 and a planet of radius 1000, rs is 2100 and rh 1600.
    g.rs = 2.0 * (own->radius + rp);
    g.rh = 2.0 * own->radius + 1.5 * rp;
    g.h0 = Along(g.pl, g.u, g.rs);
    // A common tangent exists only while neither circle contains the other. Since rs - rh is half
    // the planet's radius, it is missing when the enemy is that close to the planet's centre. v1,
    // v2 and theta0 then stay zero, and region 4 catches that case before they are used.
    g.tangentOk = !(g.rh + g.dEP <= g.rs || g.rs + g.dEP <= g.rh);
    if (g.tangentOk) {
        g.theta0 = SafeAsin((g.rs - g.rh) / g.dEP);
        g.v1 = RotateAboutAxis(g.u, g.a, g.theta0);
        g.v2 = RotateAboutAxis(g.h, g.a, g.theta0);
    }

    // The tests run in order and each relies on the earlier ones having failed; 7 is what remains,
    // a ship on the enemy's side and outside both circles.
    int which = 7;
    const RVector fromPlanet = RVector::Difference(g.p, g.pl);
    // Region 1 lies beyond the plane through the hiding point, where a straight line to it stays
    // clear of the planet's circle.
    if (RVector::Dot(fromPlanet, g.u) >= g.rs) {
        which = 1;
    } else if (RVector::Length(RVector::Difference(g.p, Along(g.pl, g.u, g.rs / 2.0))) <= g.rs / 2.0) {
        which = 2;
    } else if (g.dSP <= g.rs) {
        which = 3;
    } else if (!g.tangentOk || RVector::Dot(RVector::Difference(g.p, g.e), g.v1) >= 0.0 ||
               RVector::Dot(RVector::Difference(g.p, g.e), g.v2) >= g.rh) {
        which = 4;
    } else if (RVector::Length(RVector::Difference(g.p, Along(g.e, g.v2, g.rh / 2.0))) <= g.rh / 2.0) {
        which = 5;
    } else if (g.dSE <= g.rh) {
        which = 6;
    }

    // The pursuit speed: keeps the ship moving while the enemy circles the planet toward it.
    const RVector evUnit = RVector::Normalized(ev);
    const RVector enemyTurn = RVector::Cross(evUnit, RVector::Negated(g.u));
    const RVector ownTurn = RVector::Cross(RVector::Normalized(vw), g.y);
    const double turnDot = RVector::Dot(enemyTurn, ownTurn);
    const double closing = RVector::Dot(g.w, evUnit);
    // The enemy's speed is scaled by factors from 0 to 1, and one zero factor cancels it. Both
    // ships must be near the planet, fully within 1.5 rs and not at all beyond 3 rs, both must
    // move across their line to it and circle in the same sense, and the enemy must be heading
    // toward the ship. Sines count fully from 0.5 up, so 0.3 gives 0.6.
    const double vEx = RVector::Length(ev) * Nearness(g.dEP, 1.5 * g.rs) * Nearness(g.dSP, 1.5 * g.rs) *
                       Clamp01(2.0 * RVector::Length(enemyTurn)) * Clamp01(2.0 * RVector::Length(ownTurn)) *
                       (turnDot > 0.0 ? Clamp01(2.0 * turnDot) : 0.0) * (closing > 0.0 ? Clamp01(4.0 * closing) : 0.0);

    Command c{};
    double s = 0.0;
    if (which == 2) {
        const RVector cq = Along(g.pl, g.u, g.rs / 2.0);
        const RVector off = RVector::Difference(g.p, cq);
        const double e1 = RVector::Dot(g.u, off);
        const double e2 = RVector::Dot(g.h, off);
        // Almost on the axis the circle below would have an unbounded radius, so the step is
        // handed to region 1. This is why the test for 1 comes after this block and is not chained
        // to it.
        if (e2 < 1e-10) {
            which = 1;
        } else {
            const double half = g.rs / 2.0;
            // Finds the circle through planet centre, ship and hiding point; its centre lies x
            // beyond cq on the side away from the ship. With half = 1000, e1 = 0 and e2 = 500, x
            // is 750 and r2 is 1250, which puts the ship at 1250 - 750 = 500 as required.
            const double x = (half * half - e1 * e1 - e2 * e2) / (2.0 * e2);
            const RVector c2 = Along(cq, g.h, -x);
            const double r2 = std::sqrt(x * x + half * half);
            const RVector d2 = RVector::Normalized(RVector::Difference(g.h0, c2));
            const double arc = r2 * SafeAcos(RVector::Dot(RVector::Normalized(RVector::Difference(g.p, c2)), d2));
            const double v = ShipMaxSpeedForTurnRadius(own, r2);
            if (vEx < v) {
                PositionTimeDtFromNow(-arc, dt, vEx, v, b, s);
            } else {
                // When the pursuit speed is at least the turning speed, the ship simply advances
                // at it and the motion profile is left out.
                s = -arc + vEx * dt;
            }
            // s is negative before the hiding point, so -s / r2 turns back toward the ship; a
            // positive s carries on past the point.
            c = Tangential(g, c2, r2, RotateAboutAxis(d2, g.a, -s / r2));
        }
    }
    if (which == 1) {
        const RVector toHide = RVector::Difference(g.h0, g.p);
        const RVector k = RVector::Normalized(toHide);
        PositionTimeDtFromNow(-RVector::Length(toHide), dt, vEx, vmax, b, s);
        c = {Along(g.h0, k, s), k};
    } else if (which == 3) {
        const Swing sw = SwingOut(g, g.y, g.dSP, g.pl, g.rs, g.u);
        const double vArc1 = ShipMaxSpeedForTurnRadius(own, g.rs / 2.0);
        const double vArc2 = ShipMaxSpeedForTurnRadius(own, g.rs);
        if (vEx < vArc2) {
            // Path position 0 is where the half-size circle meets the clearance circle, and vEx is
            // the speed wanted at the hiding point.
            PositionTimeDtFromNowGeneral(-sw.arc1, dt, sw.arc2, vArc1, vArc2, vEx, b, acc, s);
        } else {
            s = -sw.arc1 + vEx * dt;
        }
        c = s < 0.0 ? Tangential(g, sw.centre, g.rs / 2.0, RotateAboutAxis(sw.direction, g.a, -s / (g.rs / 2.0)))
                    : Tangential(g, g.pl, g.rs, RotateAboutAxis(sw.direction, g.a, -s / g.rs));
    } else if (which == 4 || which == 5) {
        const double gamma = SafeAcos(g.rs / g.dSP);
        const RVector t = RotateAboutAxis(g.y, g.a, -gamma);
        const RVector x = Along(g.pl, t, g.rs);
        const RVector k = RVector::Normalized(RVector::Difference(x, g.p));
        const double dT = RVector::Length(RVector::Difference(x, g.p));
        const double arc = g.rs * SafeAcos(RVector::Dot(t, g.u));
        const double v = ShipMaxSpeedForTurnRadius(own, g.rs);
        // Path positions count up to 0 at the hiding point, so the arc can be measured back from u
        // with s alone, while step counts from the ship.
        const double start = -(arc + dT);
        if (vEx < v) {
            // Slows to the turning speed by the start of the arc; with a pursuit speed at or above
            // it, only the ship's top speed limits the path.
            PositionTimeDtFromNowForStepDown2x(start, dt, -arc, vEx, v, vmax, b, s);
        } else {
            PositionTimeDtFromNow(start, dt, vEx, vmax, b, s);
        }
        const double step = s - start;
        c = step <= dT ? Command{Along(g.p, k, step), k}
                       : Tangential(g, g.pl, g.rs, RotateAboutAxis(g.u, g.a, -s / g.rs));
    } else if (which == 6) {
        const Swing sw = SwingOut(g, g.w, g.dSE, g.e, g.rh, g.v2);
        // The hiding point is still far along, so this profile covers just the swing out and the
        // arc about the enemy, and may already speed up for the tangent after it.
        PositionTimeDtFromNowForStepUp2x(-sw.arc1, dt, sw.arc2, ShipMaxSpeedForTurnRadius(own, g.rh / 2.0),
                                         ShipMaxSpeedForTurnRadius(own, g.rh), vmax, acc, s);
        const double step = s + sw.arc1;
        c = step <= sw.arc1
                ? Tangential(g, sw.centre, g.rh / 2.0, RotateAboutAxis(sw.direction, g.a, -s / (g.rh / 2.0)))
                : EnemyThenPlanet(g, step, sw.arc1, sw.arc2, sw.direction);
    } else if (which == 7) {
        const double gamma = SafeAcos(g.rh / g.dSE);
        const RVector t = RotateAboutAxis(g.w, g.a, -gamma);
        const RVector x = Along(g.e, t, g.rh);
        const RVector k = RVector::Normalized(RVector::Difference(x, g.p));
        const double dT = RVector::Length(RVector::Difference(x, g.p));
        // The arc about the enemy ends at v2, where the common tangent leaves its circle.
        const double arc = g.rh * SafeAcos(RVector::Dot(t, g.v2));
        PositionTimeDtFromNowTwoPhase(-dT, dt, arc, ShipMaxSpeedForTurnRadius(own, g.rh), vmax, b, acc, s);
        const double step = s + dT;
        c = step < dT ? Command{Along(g.p, k, step), k} : EnemyThenPlanet(g, step, dT, arc, t);
    }

    // Settling: a ship that has arrived stops turning.
    const double settle = std::max(0.005 * RVector::Length(RVector::Difference(c.point, g.h0)),
                                   0.2 * RVector::Length(RVector::Difference(c.point, g.p)));
    if (settle < 0.5) {
        c.facing = ShipAxisZ(own);
    } else if (settle < 1.0) {
        c.facing = SlerpDirection(ShipAxisZ(own), c.facing, 2.0 * (settle - 0.5));
    }
    TaskWriteCommand(this, c.point, c.facing);
    return RUNNING;
}
