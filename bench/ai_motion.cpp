// The ship motion model under load: one frame's motion update (path prediction included) of n
// AI-flown ships steering toward goals that move on, in one system with two gravity bodies. A
// 60 fps frame is 16.7 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/support/ai_ships.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/ship_ais.h"
#include "game/qvnet/motionsync.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "host/host_time.h"
#include "zwk/debug.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

int Quiet(const char*)
{
    return 0;
}

Ship* MakeBody(float x, float z)
{
    Ship* body = shipNew();
    body->model = objNew();
    vecSet(body->model->position, x, 0.0f, z);
    body->flags2 |= kShip2Celestial;
    body->mass = 1e9f;
    body->radius = 2000.0f;
    body->gravitationalConstant = 1.0;
    body->gravitationalRange = 25.0;  // radii
    return body;
}

Ship* MakeFlyer(int i)
{
    Ship* ship = BenchAIShip(1000.0f, 50.0f);
    vecSet(ship->model->position, static_cast<float>((i % 40) * 300), static_cast<float>((i / 40) * 300), 0.0f);
    for (int a = 0; a < 3; ++a) {
        ship->maxAngularVelocity[a] = 1.0f;
        ship->maxAngularAcceleration[a] = 2.0f;
    }
    ship->maxAcceleration[2] = 100.0f;
    GetShipAI(ship);
    ship->aiFlags |= kShipAIFlies;
    ship->velocity[2] = 300.0f;
    return ship;
}

// The helm of a steering process: the turn rates that bring the nose to where it may point after
// one frame of turning toward the goal.
void SteerToward(Ship* ship, const RVector& goal)
{
    const Vec3& p = ship->model->position;
    RVector dir = RVector::Difference(goal, RVector(p.x, p.y, p.z));
    if (dir.Normalize() == 0.0) {
        return;
    }
    RMatrix m;
    m.FromFloats(&ship->model->orientation.m[0][0]);
    const RVector nose = m.GetColumn(2);
    const RVector next = ShipHeadingAfterTurnToward(ship, dir, kFrame);
    RVector axis = RVector::Cross(nose, next);
    const double s = axis.Normalize();
    const double angle = std::atan2(s, RVector::Dot(nose, next));
    const RVector local = m.RowTimes(RVector::Scaled(axis, angle / kFrame));
    local.ToFloats(ship->angularVelocity);
}

void BM_ShipMotion(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    RMathReset();
    InitShipAIs();
    mainSetFrameStep(kFrame);
    MakeBody(-20000.0f, 30000.0f);
    MakeBody(25000.0f, -10000.0f);
    std::vector<Ship*> ships;
    for (int64_t i = 0; i < state.range(0); ++i) {
        ships.push_back(MakeFlyer(static_cast<int>(i)));
    }
    int frame = 0;
    for (auto _ : state) {
        // Every ship's goal moves on every two seconds.
        const double phase = static_cast<double>(frame / 120) * 1.3;
        const RVector goal(20000.0 * std::cos(phase), 3000.0 * std::sin(2.0 * phase), 20000.0 * std::sin(phase));
        for (Ship* ship : ships) {
            SteerToward(ship, goal);
            UpdateShipMotion(ship);
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    RMotionReset();
    debug_set_output(previous);
}
BENCHMARK(BM_ShipMotion)->Arg(50)->Arg(200)->Arg(1000);

uint32_t g_netNow = 0;

uint32_t NetNow()
{
    return g_netNow;
}

// Remote copies in the network game: one frame's dead reckoning of n ships, each half-way through
// the blend that a fresh message started (two extrapolations, the gravity of two bodies, and the
// write-back with its path prediction). Reports the share of a 60 fps frame.
void BM_DeadReckon(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    host_set_tick_source(NetNow);
    g_netNow = 100000;
    RMathReset();
    InitShipAIs();
    mainSetFrameStep(kFrame);
    MakeBody(-20000.0f, 30000.0f);
    MakeBody(25000.0f, -10000.0f);
    std::vector<MotionSyncRecord*> records;
    std::vector<Ship*> ships;
    for (int64_t i = 0; i < state.range(0); ++i) {
        Ship* ship = MakeFlyer(static_cast<int>(i));
        ship->currentAngularVelocity[1] = 0.3f;
        GetShipAI(ship)->ResetMotionSync();
        const float position[3] = {ship->model->position.x + 50.0f, ship->model->position.y, 0.0f};
        const float velocity[3] = {0.0f, 0.0f, 250.0f};
        const Quaternion spin = Quaternion::FromAxisAngle(RVector(0, 1, 0), 0.3);
        GetShipAI(ship)->ReceiveMotionSync(position, velocity, Quaternion{}, spin, g_netNow - 100);
        ships.push_back(ship);
        records.push_back(GetShipAI(ship)->motionSync);
    }
    for (auto _ : state) {
        // Each frame stands half a second into the blend.
        g_netNow = 100500;
        for (size_t i = 0; i < ships.size(); ++i) {
            records[i]->DeadReckon(ships[i]);
        }
        g_netNow = 100000;
        for (MotionSyncRecord* record : records) {
            record->shown.time = 100000;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    RMotionReset();
    host_set_tick_source(nullptr);
    debug_set_output(previous);
}
BENCHMARK(BM_DeadReckon)->Arg(50)->Arg(200);

}  // namespace

