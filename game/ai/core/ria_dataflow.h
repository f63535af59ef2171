// Dataflow processes: small leaves that read their double input cells every tick, write one
// result into their output cell and keep running, so that the processes of a plan read a
// derived number (a sum, a bounded value) as a cell. Built by the plans; no state of their own.
#pragma once

#include "game/ai/core/rreactive.h"

// The common shape: inputs (a, b) or (x, p, q), one output, Execute computes. An input beyond the
// end of the input list reads as 0.0.
class RDataflowProcess : public RProcess {
public:
    RDataflowProcess(const char* name, RRSVar* a, RRSVar* b, RRSVar* out);
    RRSVar* Output() const { return Outputs()->Slot(0); }

protected:
    RDataflowProcess(const char* name, RRSVar* x, RRSVar* p, RRSVar* q, RRSVar* out);
    double Input(int i) const;
    // Writes the result and returns the state.
    int16_t Write(double result, int16_t state = RUNNING);
};

// a when a <= b, otherwise b.
class MinOfProcess : public RDataflowProcess {
public:
    MinOfProcess(RRSVar* a, RRSVar* b, RRSVar* out) : RDataflowProcess("MinOfProcess", a, b, out) {}
    int16_t Execute() override;
};

// b when a < b, otherwise a.
class MaxOfProcess : public RDataflowProcess {
public:
    MaxOfProcess(RRSVar* a, RRSVar* b, RRSVar* out) : RDataflowProcess("MaxOfProcess", a, b, out) {}
    int16_t Execute() override;
};

// x held between the two bounds, given in either order.
class BoxedValueOfProcess : public RDataflowProcess {
public:
    BoxedValueOfProcess(RRSVar* x, RRSVar* p, RRSVar* q, RRSVar* out)
        : RDataflowProcess("BoxedValueOfProcess", x, p, q, out)
    {
    }
    int16_t Execute() override;
};

class AddProcess : public RDataflowProcess {
public:
    AddProcess(RRSVar* a, RRSVar* b, RRSVar* out) : RDataflowProcess("AddProcess", a, b, out) {}
    int16_t Execute() override;
};

class SubtractProcess : public RDataflowProcess {
public:
    SubtractProcess(RRSVar* a, RRSVar* b, RRSVar* out) : RDataflowProcess("SubtractProcess", a, b, out) {}
    int16_t Execute() override;
};

class MultiplyProcess : public RDataflowProcess {
public:
    MultiplyProcess(RRSVar* a, RRSVar* b, RRSVar* out) : RDataflowProcess("MultiplyProcess", a, b, out) {}
    int16_t Execute() override;
};

// a / b; a non-zero number over zero (or over a missing input) writes 1e30 and fails; 0 / 0 is 1.
class DivideProcess : public RDataflowProcess {
public:
    DivideProcess(RRSVar* a, RRSVar* b, RRSVar* out) : RDataflowProcess("DivideProcess", a, b, out) {}
    int16_t Execute() override;
};
