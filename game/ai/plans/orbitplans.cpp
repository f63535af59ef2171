/*
 * Turns plan settings into newly made cells and hands them to the processes that fly the orbit.
 * OrbitPlan shares one set of cells between its flying, steering and power processes, while the
 * two ellipse plans put their constructor values into the cells of a single process.
 */
#include "game/ai/plans/orbitplans.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/planagent.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/orbitdive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"

OrbitCells MakeOrbitCells(Ship* own, Ship* body, double radius, int32_t flags)
{
    // Without a body the axis falls back to (0, 0, 1), so the flight still starts with a unit
    // direction.
    return {NewObjectCell(body),
            NewDoubleCell(radius),
            NewDoubleCell(0.2 * ShipMaxVelocity(own)),
            NewVectorCell(body != nullptr ? ShipAxisZ(body) : RVector(0, 0, 1)),
            NewVectorCell(RVector()),
            NewVectorCell(RVector(0, 0, 1)),
            NewIntCell(flags)};
}

double OrbitRadiusAbout(const Ship* own, const Ship* body)
{
    // A missing ship adds nothing: a body of radius 400 gives 800 alone and 1000 with a ship of
    // radius 100.
    const double ro = own != nullptr ? own->radius : 0.0;
    const double rb = body != nullptr ? body->radius : 0.0;
    return 2.0 * (rb + ro);
}

RProcess* OrbitPlan::CreateProcess()
{
    Ship* own = nullptr;
    if (auto* agent = dynamic_cast<RShipAI*>(Agent())) {
        own = agent->ship;
    }
    OrbitCells c = MakeOrbitCells(own, body, OrbitRadiusAbout(own, body), 7);
    // c.axis is passed twice, as the direction read and as the one rewritten, so what the process
    // leaves there is its next starting direction.
    return new RDisabling(new RFlyToOrbit(c.body, c.radius, c.speed, c.axis, c.position, c.facing, c.axis),
                          new RUpdateShipCoords(NewObjectCell(nullptr), c.position, c.facing, c.flags),
                          new PowerManagementWhileFlyingAwayFrom(c.body));
}

RProcess* ShipOrbitShipPlan::CreateProcess()
{
    return new RShipOrbitShip(NewObjectCell(ship), NewVectorCell(axis1), NewVectorCell(axis2),
                              NewDoubleCell(semiAxis1), NewDoubleCell(semiAxis2), NewDoubleCell(start),
                              NewDoubleCell(period), NewVectorCell(spinAxis), NewDoubleCell(spinPeriod));
}

RProcess* ShipOrbitAndFaceShipPlan::CreateProcess()
{
    return new RShipOrbitAndFaceShip(NewObjectCell(ship), NewVectorCell(axis1), NewVectorCell(axis2),
                                     NewDoubleCell(semiAxis1), NewDoubleCell(semiAxis2), NewDoubleCell(start),
                                     NewDoubleCell(period));
}
