// The ship collision pass over ships spread through one star system, few of them in contact.
// Goals: at 200 ships at most 0.03 of a 60 fps frame (0.5 ms) on one core, and the cost per pair
// at 200 at most 1.5 times the cost per pair at 50.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/object.h"
#include "game/script/handles.h"
#include "game/base/random.h"
#include "game/ship/ship.h"
#include "game/ship/ship_collision.h"
#include "game/space/location.h"
#include "zwk/debug.h"

namespace {

int Quiet(const char*)
{
    return 1;
}

// Never read: the pass only asks that a ship has an animated model.
int g_animation = 0;

void BM_ShipCollisions(benchmark::State& state)
{
    debug_set_output(Quiet);
    const int n = static_cast<int>(state.range(0));
    randomSetSeed(7);
    std::vector<Ship*> ships;
    for (int i = 0; i < n; ++i) {
        Ship* s = shipNew();
        std::snprintf(s->name, sizeof s->name, "ship %d", i);
        s->model = objNew();
        s->model->position = Vec3{randomFloat(200000.0f), randomFloat(200000.0f), randomFloat(200000.0f)};
        s->radius = 200.0f;
        s->animatedModel = reinterpret_cast<SceneAnimation*>(&g_animation);
        ships.push_back(s);
    }
    spaceSetCurrentLocation(ships[0]->sector, ships[0]->system);
    for (auto _ : state) {
        shipCollisionPass();
    }
    const double pairs = static_cast<double>(n) * (n - 1) / 2.0;
    state.counters["ns_per_pair"] =
        benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (Ship* s : ships) {
        objFree(s->model);
        s->model = nullptr;
        s->animatedModel = nullptr;
    }
    shipFreeAll();
    shipReleaseFreed();
    interpretHandlesReset();
    spaceForgetLocation();
    debug_set_output(nullptr);
}

BENCHMARK(BM_ShipCollisions)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
