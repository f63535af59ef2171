#include "game/ai/tasks/taskio.h"

#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/plans/perceivedship.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"

namespace {

const RRSVar* InputCell(const RProcess* process, int index)
{
    return process->Inputs() != nullptr ? process->Inputs()->Slot(index) : nullptr;
}

}  // namespace

RShipAI* TaskAgent(const RProcess* process)
{
    return process->Reactor() != nullptr ? dynamic_cast<RShipAI*>(process->GetIA()) : nullptr;
}

Ship* TaskShip(const RProcess* process)
{
    const RShipAI* agent = TaskAgent(process);
    return agent != nullptr ? agent->ship : nullptr;
}

Ship* TaskInputShip(const RProcess* process, int index)
{
    const RRSVar* cell = InputCell(process, index);
    return cell != nullptr && cell->type == RRSVar::kObject ? static_cast<Ship*>(cell->value.p) : nullptr;
}

double TaskInputDouble(const RProcess* process, int index)
{
    const RRSVar* cell = InputCell(process, index);
    if (cell == nullptr) {
        return 0.0;
    }
    return cell->type == RRSVar::kDouble ? cell->value.d : cell->type == RRSVar::kInt ? cell->value.i : 0.0;
}

RVector TaskInputVector(const RProcess* process, int index)
{
    const RRSVar* cell = InputCell(process, index);
    if (cell == nullptr || cell->type != RRSVar::kVector || cell->value.p == nullptr) {
        return RVector();
    }
    return *static_cast<const RVector*>(cell->value.p);
}

void TaskWriteVector(const RProcess* process, int index, const RVector& value)
{
    RRSVar* cell = process->Outputs() != nullptr ? process->Outputs()->Slot(index) : nullptr;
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

double TaskFrameSeconds()
{
    const double dt = mainGetFrameSeconds();
    return dt > 0.0 ? dt : 0.000001;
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
    PositionTimeDtFromNow(-distance, dt, passSpeed, vmax, braking, x);
    return x + distance;
}
