// The AI core's per-tick costs: an agent stepping a process tree, and a learned-style choice.
#include <benchmark/benchmark.h>

#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/motion/rmath.h"
#include "zwk/debug.h"

namespace {

int Quiet(const char*)
{
    return 1;
}

// A leaf that keeps running and touches its input cell, as a manoeuvre process would.
int16_t Work(RRSVarList* inputs, RRSVarList*, RProcess*)
{
    RRSVar* cell = inputs->Slot(0);
    cell->value.d += 1.0;
    return RProcess::RUNNING;
}

RProcess* WorkLeaf()
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kDouble;
    cell->value.d = 0.0;
    return new RProcess("work", Work, new RRSVarList(cell), nullptr, nullptr);
}

// Twenty processes: ten leaves under nine two-child operators and one negation.
RProcess* TwentyProcessTree()
{
    RProcess* eight =
        new RConcurrent(WorkLeaf(), WorkLeaf(), WorkLeaf(), WorkLeaf(), WorkLeaf(), WorkLeaf(), WorkLeaf(), WorkLeaf());
    return new RConcurrent(eight, new RSequential(WorkLeaf(), new RNegation(WorkLeaf())));
}

class FixedValue : public RPlan {
public:
    FixedValue(const char* name, double value) : RPlan(name, nullptr), value_(value) {}
    double EstimateValue() override { return value_; }

private:
    double value_;
};

void BM_AgentThink(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    RIA agent("bench");
    agent.Reactor()->Append(TwentyProcessTree());
    for (auto _ : state) {
        agent.Think();
    }
    state.SetItemsProcessed(state.iterations());
    debug_set_output(previous);
}
BENCHMARK(BM_AgentThink);

void BM_ChooseChild(benchmark::State& state)
{
    RMathReset();
    RIA agent("bench");
    RPlan choice("choice", RPlan::kChoice, &agent);
    for (int i = 0; i < 21; ++i) {
        choice.AddChildren(new FixedValue("option", 0.1 * i));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(choice.ChooseChild());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChooseChild);

}  // namespace
