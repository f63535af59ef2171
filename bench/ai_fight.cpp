// Fights under load: n ships in two teams, each ordered to attack a ship of the other team, after
// 300 warm-up frames; one simulation frame is every ship's AI tick (plans, processes, perception,
// steering) and motion, then the shots' flight. frame_fraction is the time of one such frame over a
// 60 fps frame of 16.667 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ai_ships.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/ship_ais.h"
#include "game/ai/tasks/steering.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUp = 300;

int Quiet(const char*)
{
    return 0;
}

void Frame()
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        UpdateShipAI(ship);
        UpdateShipAIMotion(ship);
    }
    shotUpdateAll();
}

void BM_AIFrame(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    RMathReset();
    InitShipAIs();
    RandomUniform(-47);
    mainSetFrameStep(kFrame);
    shotStart();
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    const int n = static_cast<int>(state.range(0));
    std::vector<Ship*> sides[2];
    for (int i = 0; i < n; ++i) {
        const int side = i % 2;
        Ship* ship = BenchAIShip(1000.0f, 100.0f);
        ship->team = side + 1;
        for (int a = 0; a < 3; ++a) {
            ship->maxAngularVelocity[a] = 1.0f;
            ship->maxAngularAcceleration[a] = 2.0f;
            ship->maxAcceleration[a] = 100.0f;
        }
        const RVector at(1500.0 * (i / 2), 1000.0 * (i % 4), side == 0 ? -8000.0 : 8000.0);
        PlaceShipFacing(ship, nullptr, at, RVector(0, 0, side == 0 ? 1.0 : -1.0));
        sides[side].push_back(ship);
    }
    for (int side = 0; side < 2; ++side) {
        for (size_t i = 0; i < sides[side].size(); ++i) {
            Ship* enemy = sides[1 - side][i % sides[1 - side].size()];
            GetShipAI(sides[side][i])->Order("attack", 0, enemy);
        }
    }
    for (int f = 0; f < kWarmUp; ++f) {
        Frame();
    }
    for (auto _ : state) {
        Frame();
    }
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    shotShutdown();
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    debug_set_output(previous);
}

BENCHMARK(BM_AIFrame)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
