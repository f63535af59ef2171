// Plans that put a ship into orbit: flying into an orbit about a body under the normal steering,
// and moving straight along an ellipse about another ship, spinning or facing it.
#pragma once

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// The cells of a flight into orbit about a body: the body, the radius, the speed (a fifth of the
// ship's top speed), the travel direction (the body's forward axis to start with, which the orbit
// process rewrites), the commanded position and facing, and the steering flags.
struct OrbitCells {
    RRSVar* body;
    RRSVar* radius;
    RRSVar* speed;
    RRSVar* axis;
    RRSVar* position;
    RRSVar* facing;
    RRSVar* flags;
};
OrbitCells MakeOrbitCells(Ship* own, Ship* body, double radius, int32_t flags);
// Twice the sum of the two radii.
double OrbitRadiusAbout(const Ship* own, const Ship* body);

class OrbitPlan : public RPlan {
public:
    OrbitPlan(RIA* agent, Ship* body) : RPlan("Orbit", agent), body(body) {}
    RProcess* CreateProcess() override;
    Ship* const body;
};

// A plan about an ellipse round another ship: it lies along axis 1 and axis 2 with the two
// semi-axes; start angle in radians, period in seconds.
class ShipEllipsePlan : public RPlan {
public:
    ShipEllipsePlan(const char* name, RIA* agent, Ship* other, const RVector& axis1, const RVector& axis2,
                    double semiAxis1, double semiAxis2, double start, double period)
        : RPlan(name, agent), ship(other), axis1(axis1), axis2(axis2), semiAxis1(semiAxis1), semiAxis2(semiAxis2),
          start(start), period(period)
    {
    }
    Ship* const ship;
    const RVector axis1;
    const RVector axis2;
    const double semiAxis1;
    const double semiAxis2;
    const double start;
    const double period;
};

// The ellipse itself turns about the spin axis once a spin period.
class ShipOrbitShipPlan : public ShipEllipsePlan {
public:
    ShipOrbitShipPlan(RIA* agent, Ship* other, const RVector& axis1, const RVector& axis2, double semiAxis1,
                      double semiAxis2, double start, double period, const RVector& spinAxis, double spinPeriod)
        : ShipEllipsePlan("ShipOrbitShipPlan", agent, other, axis1, axis2, semiAxis1, semiAxis2, start, period),
          spinAxis(spinAxis), spinPeriod(spinPeriod)
    {
    }
    RProcess* CreateProcess() override;
    const RVector spinAxis;
    const double spinPeriod;
};

// Ends FAILED when the circled ship no longer exists.
class ShipOrbitAndFaceShipPlan : public ShipEllipsePlan {
public:
    ShipOrbitAndFaceShipPlan(RIA* agent, Ship* other, const RVector& axis1, const RVector& axis2, double semiAxis1,
                             double semiAxis2, double start, double period)
        : ShipEllipsePlan("ShipOrbitAndFaceShipPlan", agent, other, axis1, axis2, semiAxis1, semiAxis2, start,
                          period)
    {
    }
    RProcess* CreateProcess() override;
};
