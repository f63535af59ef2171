/*
 * Gives ships orbit plans, each built from two axis vectors, two semi-axes, a starting angle and a
 * period. The orders with explicit geometry turn angles into axes and hand the plan straight to
 * GivePlan. The default orders share one PlanOrder and go through RunPlanOrder, which gets a
 * builder that measures the orbit distance from the two ships.
 */
#include "game/ai/core/rorders_orbit.h"

#include <cmath>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/orbitplans.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ship/ship.h"

namespace {

// The default orbits: in the x-z plane, starting at angle 0, once in 5000 s.
constexpr double kDefaultPeriod = 5000.0;
constexpr double kDefaultSpinPeriod = 2000.0;

// Axis A from angle a, axis B from angle b.
RVector AxisA(double a)
{
    // A unit vector in the x-z plane: a = 0 gives (0, 0, 1), a quarter turn gives (-1, 0, 0).
    return RVector(-std::sin(a), 0.0, std::cos(a));
}

RVector AxisB(double b)
{
    // A unit vector in the x-y plane. Its dot product with axis A is -sin(a)cos(b), so with a = 0
    // the two are perpendicular for any b.
    return RVector(std::cos(b), -std::sin(b), 0.0);
}

PlanOrder Orbiting()
{
    PlanOrder order;
    order.line = "%s ordered to orbit %s\n";
    order.refuseSelf = true;
    order.stance = PlanOrder::kStancePeaceful;
    order.target = PlanOrder::kTargetQuiet;
    return order;
}

}  // namespace

int OrderShipOrbitShip(Ship* ship, Ship* centre, double a, double b, double r1, double r2, double p, double q, double c,
                       double s)
{
    if (ship == nullptr) {
        return 0;
    }
    RShipAI* agent = GetShipAI(ship);
    // The spin axis tilts from y towards z: c = 0 gives (0, 1, 0), the axis of the default orbit.
    return GivePlan(agent, new ShipOrbitShipPlan(agent, centre, AxisA(a), AxisB(b), r1, r2, p, q,
                                                 RVector(0.0, std::cos(c), std::sin(c)), s));
}

int OrderShipOrbitShipDefault(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Orbiting(), agent, other, [](RShipAI* a, Ship* s, const void*) -> RPlan* {
        const double d = OrbitDistanceFromObject(a->ship, s);
        // Equal semi-axes on perpendicular unit axes make the orbit a circle.
        return new ShipOrbitShipPlan(a, s, RVector(1, 0, 0), RVector(0, 0, 1), d, d, 0.0, kDefaultPeriod,
                                     RVector(0, 1, 0), kDefaultSpinPeriod);
    });
}

int OrderShipOrbitAndFaceShipDefault(RShipAI* agent, Ship* other)
{
    if (agent == nullptr) {
        return 0;
    }
    if (other == nullptr) {
        const Ship* ship = agent->ship;
        other = ship->targetKind == 1 ? ship->targetShip : nullptr;
    }
    // The fallback above can leave other null, so this check has to follow it.
    if (shipIsAlive(other) == 0) {
        return 0;
    }
    PlanOrder order = Orbiting();
    order.lineWhenAccepted = true;
    return RunPlanOrder(order, agent, other, [](RShipAI* a, Ship* s, const void*) -> RPlan* {
        // An orbit distance of 4000 gives 8000 for both semi-axes.
        const double d = 2.0 * OrbitDistanceFromObject(a->ship, s);
        return new ShipOrbitAndFaceShipPlan(a, s, RVector(1, 0, 0), RVector(0, 0, 1), d, d, 0.0, kDefaultPeriod);
    });
}

int OrderShipOrbitAndFaceShip(Ship* ship, Ship* other, double a, double b, double r1, double r2, double p, double q)
{
    if (shipIsAlive(ship) == 0 || shipIsAlive(other) == 0) {
        return 0;
    }
    RShipAI* agent = GetShipAI(ship);
    return GivePlan(agent, new ShipOrbitAndFaceShipPlan(agent, other, AxisA(a), AxisB(b), r1, r2, p, q));
}
