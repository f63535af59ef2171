// The steering under load: one frame of every AI ship's steering step (flags 3: ships, bodies,
// rocks, beams and shots avoided) and its predicted-path refresh, for n ships in a 60000-unit cube,
// half of them converging on its centre, with phaser beams in flight. frame_fraction is the time of
// one such frame over a 60 fps frame of 16.667 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/ship_ais.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/shell/main.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "zwk/debug.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kHalfCube = 30000.0;
constexpr int kBeams = 5;

int Quiet(const char*)
{
    return 0;
}

double Uniform()
{
    return RandomUniform(0);
}

Ship* MakeShip(const RVector& at, const RVector& facing)
{
    Ship* ship = shipNew();
    ship->model = objNew();
    for (int a = 0; a < 3; ++a) {
        ship->maxAngularVelocity[a] = 1.0f;
        ship->maxAngularAcceleration[a] = 2.0f;
        ship->maxAcceleration[a] = 100.0f;
    }
    ship->mass = 1000.0f;
    ship->radius = 100.0f;
    Resource* engine = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    engine->functions[0].phigh = 100.0f;
    engine->functions[0].ohigh = 400.0f;
    engine->functions[0].lgndry = 1.0f;
    engine->functions[0].crew = 1.0f;
    engine->output = 400.0f;
    engine->currentPower = 100.0f;
    engine->flags |= kResOnline;
    ship->resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    ship->resources[0] = engine;
    ship->resourceCount = 1;
    ship->impulse = engine;
    PlaceShipFacing(ship, nullptr, at, facing);
    ship->model->localVelocity.z = 300.0f;
    GetShipAI(ship)->PredictPath();
    return ship;
}

void BM_SteeringFrame(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    RMathReset();
    InitShipAIs();
    RandomUniform(-40);
    mainSetFrameStep(kFrame);
    const int n = static_cast<int>(state.range(0));
    std::vector<Ship*> ships;
    std::vector<RUpdateShipCoords*> steering;
    for (int i = 0; i < n; ++i) {
        const RVector at((2.0 * Uniform() - 1.0) * kHalfCube, (2.0 * Uniform() - 1.0) * kHalfCube,
                         (2.0 * Uniform() - 1.0) * kHalfCube);
        // Half fly at the centre, the rest across the cube.
        const RVector goal = i % 2 == 0 ? RVector() : RVector::Negated(at);
        const RVector facing = RVector::Normalized(RVector::Difference(goal, at));
        Ship* ship = MakeShip(at, facing);
        ships.push_back(ship);
        auto* p = new RUpdateShipCoords(NewObjectCell(nullptr), NewVectorCell(goal), NewVectorCell(facing),
                                        NewIntCell(kSteerAvoidShips | kSteerAvoidFire));
        p->SetReactor(GetShipAI(ship)->Planner()->Reactor());
        steering.push_back(p);
    }
    std::vector<PhaserBeam*> beams;
    for (int i = 0; i < kBeams; ++i) {
        auto* beam = static_cast<PhaserBeam*>(std::calloc(1, sizeof(PhaserBeam)));
        beam->start[0] = static_cast<float>(-2000.0 * i);
        beam->start[1] = 5000.0f;
        beam->direction[1] = -1.0f;
        beam->length = 800.0f;
        beam->pulseDuration = 1000000;
        beam->ship = ships[static_cast<size_t>(i) % ships.size()];
        phaserLink(beam);
        beams.push_back(beam);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < ships.size(); ++i) {
            steering[i]->Step();
            GetShipAI(ships[i])->PredictPath();
        }
    }
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (PhaserBeam* beam : beams) {
        phaserFree(beam);
    }
    phaserFreeAll();
    for (RUpdateShipCoords* p : steering) {
        delete p;
    }
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    debug_set_output(previous);
}
BENCHMARK(BM_SteeringFrame)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
