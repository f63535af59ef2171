// The steering under load: one frame of every AI ship's steering step (flags 3: ships, bodies,
// rocks, beams and shots avoided) and its predicted-path refresh, for n ships in a 60000-unit cube,
// half of them converging on its centre, with phaser beams and shots in flight. frame_fraction is the time of
// one such frame over a 60 fps frame of 16.667 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/ai_ships.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/ship_ais.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/shell/main.h"
#include "game/ship/phaser.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "zwk/debug.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kHalfCube = 30000.0;
constexpr int kBeams = 5;
constexpr int kShots = 20;

// Discards debug messages, so printing them does not count in the measured time.
int Quiet(const char*)
{
    return 0;
}

double Uniform()
{
    return RandomUniform(0);
}

// The path is predicted last, from the final place and speed, so each ship has had one prediction
// before the first measured step.
Ship* MakeShip(const RVector& at, const RVector& facing)
{
    Ship* ship = BenchAIShip(1000.0f, 100.0f);
    for (int a = 0; a < 3; ++a) {
        ship->maxAngularVelocity[a] = 1.0f;
        ship->maxAngularAcceleration[a] = 2.0f;
        ship->maxAcceleration[a] = 100.0f;
    }
    PlaceShipFacing(ship, nullptr, at, facing);
    ship->model->localVelocity.z = 300.0f;
    GetShipAI(ship)->PredictPath();
    return ship;
}

// Builds the whole scene before timing starts. The timed loop itself calls neither the ships'
// motion update nor shotUpdateAll.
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
        // Maps a draw to one coordinate of the cube: 0.75 gives 0.5 x 30000 = 15000.
        const RVector at((2.0 * Uniform() - 1.0) * kHalfCube, (2.0 * Uniform() - 1.0) * kHalfCube,
                         (2.0 * Uniform() - 1.0) * kHalfCube);
        // Half fly at the centre, the rest across the cube.
        const RVector goal = i % 2 == 0 ? RVector() : RVector::Negated(at);
        // Each ship starts out pointing straight at its goal.
        const RVector facing = RVector::Normalized(RVector::Difference(goal, at));
        Ship* ship = MakeShip(at, facing);
        ships.push_back(ship);
        // These processes are stepped directly instead of through the agent's own tick, so this
        // function keeps and deletes them. They are stored in the same order as ships, which lets
        // one index serve both.
        auto* p = new RUpdateShipCoords(NewObjectCell(nullptr), NewVectorCell(goal), NewVectorCell(facing),
                                        NewIntCell(kSteerAvoidShips | kSteerAvoidFire));
        p->SetReactor(GetShipAI(ship)->Planner()->Reactor());
        steering.push_back(p);
    }
    std::vector<PhaserBeam*> beams;
    for (int i = 0; i < kBeams; ++i) {
        auto* beam = static_cast<PhaserBeam*>(std::calloc(1, sizeof(PhaserBeam)));
        // The beams start at x = 0, -2000, -4000, -6000 and -8000, all at y = 5000 and pointing
        // down the y axis.
        beam->start[0] = static_cast<float>(-2000.0 * i);
        beam->start[1] = 5000.0f;
        beam->direction[1] = -1.0f;
        beam->length = 800.0f;
        beam->pulseDuration = 1000000;
        // The modulo shares beams out again from the first ship if there are fewer ships than
        // beams.
        beam->ship = ships[static_cast<size_t>(i) % ships.size()];
        phaserLink(beam);
        beams.push_back(beam);
    }
    // Unguided shots from the first ships along their bows, moved once so they fly.
    shotStart();
    // The name has to match the kindName given to each bank below, and is registered before the
    // first shotCreate.
    shotRegisterModel("bolt", objNew());
    std::vector<WeaponBank*> tubes;
    std::vector<WeaponMount*> mounts;
    for (int i = 0; i < kShots; ++i) {
        // Banks and mounts stay allocated until shotShutdown has run, so a pointer that a shot may
        // keep to them remains valid.
        auto* bank = static_cast<WeaponBank*>(std::calloc(1, sizeof(WeaponBank)));
        auto* mount = static_cast<WeaponMount*>(std::calloc(1, sizeof(WeaponMount)));
        Ship* owner = ships[static_cast<size_t>(i) % ships.size()];
        bank->ship = owner;
        bank->initialSpeed = bank->maxSpeed = 900.0f;
        bank->fireSound = -1;
        std::snprintf(bank->kindName, sizeof bank->kindName, "bolt");
        mount->bank = bank;
        mount->pulseDuration = 1 << 30;
        for (int a = 0; a < 3; ++a) {
            // Column 2 of the orientation is the direction of the ship's nose.
            mount->aim[a] = owner->model->orientation.m[a][2];
        }
        shotCreate(mount);
        tubes.push_back(bank);
        mounts.push_back(mount);
    }
    shotUpdateAll();
    for (auto _ : state) {
        // Each ship's path is refreshed before the next ship steers, so the order of the ships is
        // part of the workload.
        for (size_t i = 0; i < ships.size(); ++i) {
            steering[i]->Step();
            GetShipAI(ships[i])->PredictPath();
        }
    }
    // The inverted rate is elapsed time over iterations x 0.016667: 100 iterations in 0.5 s give
    // 0.5 / 1.6667 = 0.3 of a frame.
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (PhaserBeam* beam : beams) {
        phaserFree(beam);
    }
    phaserFreeAll();
    // Has to be read before shotShutdown to tell how many shots were still there after the loop.
    state.counters["shots"] = shotCount();
    shotShutdown();
    for (size_t i = 0; i < tubes.size(); ++i) {
        std::free(mounts[i]);
        std::free(tubes[i]);
    }
    // Deleted while the ship AIs still exist, because each process was given the reactor of its
    // ship's planner.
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
