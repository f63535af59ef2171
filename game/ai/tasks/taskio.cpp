/*
 * Helpers between the manoeuvres and their cells: they resolve the ships a step works with, read
 * the agent's perception of others and write the resulting command. A manoeuvre usually calls
 * TaskShipAndOther first and ends with TaskWriteCommand.
 */
#include "game/ai/tasks/taskio.h"

#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/ship.h"

void TaskWriteVector(const RProcess* process, int index, const RVector& value)
{
    RRSVar* cell = process->Outputs() != nullptr ? process->Outputs()->Slot(index) : nullptr;
    // The type is checked before the pointer is used, since a cell may hold a number instead; the
    // vector is written in place through that pointer.
    if (cell != nullptr && cell->type == RRSVar::kVector && cell->value.p != nullptr) {
        *static_cast<RVector*>(cell->value.p) = value;
    }
}

void TaskWriteCommand(const RProcess* process, const RVector& position, const RVector& facing)
{
    TaskWriteVector(process, 0, position);
    TaskWriteVector(process, 1, facing);
}

void TaskHoldShip(const RProcess* process, const Ship* own)
{
    TaskWriteCommand(process, ShipPosition(own), ShipAxisZ(own));
}

bool TaskShipAndOther(const RProcess* process, Ship*& own, Ship*& other)
{
    own = ProcessShip(process);
    other = InputShip(process, 0);
    if (own == nullptr) {
        return false;
    }
    if (other == nullptr) {
        // The hold is written here so that a caller can return at once and still leave a current
        // command for the steering.
        TaskHoldShip(process, own);
        return false;
    }
    return true;
}

RVector PerceivedPosition(RShipAI* agent, Ship* other)
{
    return agent->GetPerception(other)->GetPosition();
}

RVector PerceivedVelocity(RShipAI* agent, Ship* other)
{
    return agent->GetPerception(other)->GetVelocity();
}

double ShipArrivalBraking(const Ship* ship)
{
    return 0.5 * ship->maxAcceleration[2];
}

double ArrivalStep(double distance, double dt, double passSpeed, double vmax, double braking)
{
    double x = 0.0;
    // The point to reach is the origin and the ship starts at -distance, so adding the distance
    // back gives the length covered: from 500 away, x = -480 means 20.
    PositionTimeDtFromNow(-distance, dt, passSpeed, vmax, braking, x);
    return x + distance;
}

RVector PointAlong(const RVector& from, const RVector& dir, double d)
{
    return RVector::Sum(from, RVector::Scaled(dir, d));
}
