// The AI core's per-tick costs: an agent stepping a process tree, and a learned-style choice.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/ai_ships.h"
#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/core/rshiplearning.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/ship_ais.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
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

// A leaf plan whose process is the twenty-process tree.
class TreePlan : public RPlan {
public:
    explicit TreePlan(RIA* agent) : RPlan("TreePlan", agent) {}
    RProcess* CreateProcess() override { return TwentyProcessTree(); }
};

// One frame's AI ticks of n ships, each agent stepping a twenty-process tree; a 60 fps frame is
// 16.7 ms.
void BM_ShipAIThink(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    RMathReset();
    InitShipAIs();
    std::vector<Ship*> ships;
    for (int64_t i = 0; i < state.range(0); ++i) {
        Ship* ship = shipNew();
        ship->model = objNew();
        RShipAI* agent = GetShipAI(ship);
        agent->AddPlan(new TreePlan(agent));
        ships.push_back(ship);
    }
    for (auto _ : state) {
        for (Ship* ship : ships) {
            UpdateShipAI(ship);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    debug_set_output(previous);
}
BENCHMARK(BM_ShipAIThink)->Arg(50)->Arg(100)->Arg(200)->Arg(1000);

// One choice among 21 ship learning plans between two ships: each child's estimate over its 75
// features, then the draw. The goal is 0.01 of a 60 fps frame (167 us) on one core.
void BM_ShipLearningChoice(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    RMathReset();
    InitShipAIs();
    Ship* own = BenchAIShip(1000.0f, 50.0f);
    Ship* target = BenchAIShip(1000.0f, 50.0f);
    target->model->position.z = 2000.0f;
    RShipAI* agent = GetShipAI(own);
    agent->target = target;
    agent->OpenLearningMemory(target);
    RPlan* choice = new RPlan("Fight", RPlan::kChoice, agent);
    for (int i = 0; i < 21; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Option%d", i);
        choice->AddChildren(new ShipLearningPlan(name, RPlan::kLeaf, agent));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(choice->ChooseChild());
    }
    state.SetItemsProcessed(state.iterations());
    delete choice;
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    debug_set_output(previous);
}
BENCHMARK(BM_ShipLearningChoice);

}  // namespace
