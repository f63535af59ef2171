/*
 * Supplies the helpers that the tactic plans build on: guarded access to the agent's ship,
 * distance and retreat tests, random durations and a ready set of steering cells. A plan makes one
 * TacticCells, passes its cells to the processes of its manoeuvre, and can hand the same set to
 * FinalCoast to finish.
 */
#include "game/ai/plans/tactics.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

TacticPlan::TacticPlan(const char* name, int32_t type, RIA* agent, Ship* targetShip)
    : ShipLearningPlan(name, type, agent), target(targetShip)
{
}

RShipAI* TacticPlan::ShipAgent() const
{
    // The cast is unchecked, so a tactic's agent must be an RShipAI or null.
    return static_cast<RShipAI*>(Agent());
}

Ship* TacticPlan::OwnShip() const
{
    return Agent() != nullptr ? ShipAgent()->ship : nullptr;
}

double TacticPlan::PerceivedDistance() const
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr) {
        // Zero also stands for a missing ship, so callers must test for that first, as
        // RetreatStatus does.
        return 0.0;
    }
    return RVector::Length(RVector::Difference(PerceivedPosition(ShipAgent(), target), ShipPosition(own)));
}

int TacticPlan::RetreatStatus(double reach) const
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr || ImpulseUsable(own) == 0) {
        return kVeto;
    }
    // The bound is inclusive: radii of 100 and 300 with a reach of 2000 choose up to 2400.
    return PerceivedDistance() <= own->radius + target->radius + reach ? kChoose : kVeto;
}

double RandomSeconds(double base, double spread)
{
    return base + spread * RandomUniform(0);
}

int ImpulseUsable(const Ship* ship)
{
    return ship != nullptr && IsResourceFunctional(ship->impulse) != 0 ? 1 : 0;
}

double PowerLowOf(const Resource* resource)
{
    return resource != nullptr ? resource->functions[kResFunctionOutput].plow : 0.0;
}

double PowerHighOf(const Resource* resource)
{
    return resource != nullptr ? resource->functions[kResFunctionOutput].phigh : 0.0;
}

TacticCells::TacticCells(Ship* ship, double seconds, bool withUp)
    : target(NewObjectCell(ship)),
      position(NewVectorCell(RVector())),
      facing(NewVectorCell(RVector())),
      up(withUp ? NewVectorCell(RVector()) : nullptr),
      flags(NewIntCell(kSteerAvoidShips | kSteerAvoidFire)),
      mask(NewIntCell(511)),
      time(NewDoubleCell(seconds))
{
}

RProcess* FinalCoast(const TacticCells& cells)
{
    // The steering comes before RSucceed, whose success ends the group.
    return new RDisabling(new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                          new RSucceed());
}
