/*
 * Gives processes typed access to their input and output cells, so that they need not check lists,
 * slots and type tags themselves. Reads go through one slot lookup and fall back to a neutral
 * value when the cell does not fit. Writes first pass a helper that accepts or refuses the cell
 * and sets its type, and only then store the value. The cell makers take a cell, tag it and fill
 * it, and turn a failed allocation into MemoryExhausted.
 */
#include "game/ai/tasks/procvars.h"

#include <new>

#include "game/ai/core/rshipai.h"

namespace {

const RRSVar* InputCell(const RProcess* process, int32_t i)
{
    return process->Inputs() != nullptr ? process->Inputs()->Slot(i) : nullptr;
}

}  // namespace

RShipAI* ProcessAgent(const RProcess* process)
{
    // The reactor is tested before the agent is asked for, and the cast gives null for an agent of
    // another class.
    return process->Reactor() != nullptr ? dynamic_cast<RShipAI*>(process->GetIA()) : nullptr;
}

Ship* ProcessShip(const RProcess* process)
{
    const RShipAI* agent = ProcessAgent(process);
    return agent != nullptr ? agent->ship : nullptr;
}

Ship* InputShip(const RProcess* process, int32_t i)
{
    const RRSVar* cell = InputCell(process, i);
    return cell != nullptr && cell->type == RRSVar::kObject ? static_cast<Ship*>(cell->value.p) : nullptr;
}

RVector InputVector(const RProcess* process, int32_t i)
{
    const RRSVar* cell = InputCell(process, i);
    if (cell == nullptr || cell->type != RRSVar::kVector || cell->value.p == nullptr) {
        return {};
    }
    return *static_cast<const RVector*>(cell->value.p);
}

int32_t InputInt(const RProcess* process, int32_t i)
{
    // Only an int cell counts here: a double cell holding 3.0 reads as 0, whereas InputDouble
    // widens an int cell holding 3 to 3.0.
    const RRSVar* cell = InputCell(process, i);
    if (cell == nullptr) {
        return 0;
    }
    return cell->type == RRSVar::kInt ? cell->value.i : 0;
}

double InputDouble(const RProcess* process, int32_t i)
{
    const RRSVar* cell = InputCell(process, i);
    if (cell == nullptr) {
        return 0.0;
    }
    return cell->type == RRSVar::kDouble ? cell->value.d
           : cell->type == RRSVar::kInt  ? static_cast<double>(cell->value.i)
                                         : 0.0;
}

// Tells a missing input from one that holds zero, which the readers above cannot do. The cell's
// type is not looked at.
int HasInput(const RProcess* process, int32_t i)
{
    return InputCell(process, i) != nullptr ? 1 : 0;
}

namespace {

// A scalar cell takes the type of what is written; one that owns a payload is not ours to retype.
RRSVar* ScalarOutput(const RProcess* process, int32_t i, int32_t type)
{
    RRSVar* cell = process->Outputs() != nullptr ? process->Outputs()->Slot(i) : nullptr;
    if (cell == nullptr ||
        (cell->type != RRSVar::kInt && cell->type != RRSVar::kDouble && cell->type != RRSVar::kObject)) {
        return nullptr;
    }
    // The tag changes before the caller stores the value, so the two steps belong together. A
    // refused cell, such as a vector, keeps both its type and its payload.
    cell->type = type;
    return cell;
}

}  // namespace

void OutputInt(const RProcess* process, int32_t i, int32_t value)
{
    // A non-null result also proves that the output list exists, so the next line can use it
    // without another test.
    if (ScalarOutput(process, i, RRSVar::kInt) != nullptr) {
        process->Outputs()->SetInt(i, value);
    }
}

void OutputObject(const RProcess* process, int32_t i, void* object)
{
    if (ScalarOutput(process, i, RRSVar::kObject) != nullptr) {
        process->Outputs()->SetObject(i, object);
    }
}

void OutputDouble(const RProcess* process, int32_t i, double value)
{
    if (ScalarOutput(process, i, RRSVar::kDouble) != nullptr) {
        process->Outputs()->SetDouble(i, value);
    }
}

namespace {

// Sets only the type; the caller must fill in the value before handing the cell on.
RRSVar* NewCell(int32_t type)
{
    RRSVar* cell = RRSVar::New();
    if (cell == nullptr) {
        throw MemoryExhausted();
    }
    cell->type = type;
    return cell;
}

}  // namespace

RRSVar* NewVectorCell(const RVector& v)
{
    // The copy is made before the cell, so if no cell can be had the copy is deleted and the
    // exception passed on; otherwise it would leak.
    RVector* value = new (std::nothrow) RVector(v);
    if (value == nullptr) {
        throw MemoryExhausted();
    }
    RRSVar* cell = nullptr;
    try {
        cell = NewCell(RRSVar::kVector);
    } catch (const MemoryExhausted&) {
        delete value;
        throw;
    }
    cell->value.p = value;
    return cell;
}

RRSVar* NewIntCell(int32_t v)
{
    RRSVar* cell = NewCell(RRSVar::kInt);
    cell->value.i = v;
    return cell;
}

RRSVar* NewDoubleCell(double v)
{
    RRSVar* cell = NewCell(RRSVar::kDouble);
    cell->value.d = v;
    return cell;
}

RRSVar* NewObjectCell(void* object)
{
    RRSVar* cell = NewCell(RRSVar::kObject);
    // Stores the bare pointer without copying the object, unlike a vector cell.
    cell->value.p = object;
    return cell;
}
