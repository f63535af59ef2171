/*
 * Computes arithmetic on cells: each Execute fetches its operands through Input and ends in Write,
 * which stores the result in output slot 0 and passes back the process state. Nothing is
 * remembered between runs, so a changed input shows at the next Execute. Only division can return
 * a state other than RUNNING.
 */
#include "game/ai/core/ria_dataflow.h"

RDataflowProcess::RDataflowProcess(const char* name, RRSVar* a, RRSVar* b, RRSVar* out)
    : RProcess(name, nullptr, new RRSVarList(a, b), new RRSVarList(out), nullptr)
{
}

RDataflowProcess::RDataflowProcess(const char* name, RRSVar* x, RRSVar* p, RRSVar* q, RRSVar* out)
    : RProcess(name, nullptr, new RRSVarList(x, p, q), new RRSVarList(out), nullptr)
{
}

double RDataflowProcess::Input(int i) const
{
    const RRSVar* cell = Inputs() != nullptr ? Inputs()->Slot(i) : nullptr;
    // The cell's type is not checked, so callers must supply cells that hold doubles.
    return cell != nullptr ? cell->value.d : 0.0;
}

int16_t RDataflowProcess::Write(double result, int16_t state)
{
    Outputs()->SetDouble(0, result);
    return state;
}

int16_t MinOfProcess::Execute()
{
    const double a = Input(0);
    const double b = Input(1);
    return Write(a <= b ? a : b);
}

int16_t MaxOfProcess::Execute()
{
    const double a = Input(0);
    const double b = Input(1);
    return Write(a < b ? b : a);
}

int16_t BoxedValueOfProcess::Execute()
{
    const double x = Input(0);
    const double p = Input(1);
    const double q = Input(2);
    // Sorting first lets callers swap the bounds: p = 8, q = 2 gives 2..8, so x = 9 yields 8.
    const double lo = p < q ? p : q;
    const double hi = p < q ? q : p;
    if (x < lo) {
        return Write(lo);
    }
    return Write(x > hi ? hi : x);
}

int16_t AddProcess::Execute()
{
    return Write(Input(0) + Input(1));
}

int16_t SubtractProcess::Execute()
{
    return Write(Input(0) - Input(1));
}

int16_t MultiplyProcess::Execute()
{
    return Write(Input(0) * Input(1));
}

int16_t DivideProcess::Execute()
{
    const double a = Input(0);
    const bool haveDivisor = Inputs() != nullptr && Inputs()->Slot(1) != nullptr;
    const double b = Input(1);
    if (haveDivisor && b != 0.0) {
        return Write(a / b);
    }
    // The sign of a is dropped: -3 over 0 also writes +1e30, stored before FAILED is returned.
    if (a != 0.0) {
        return Write(1e30, FAILED);
    }
    return Write(1.0);
}
