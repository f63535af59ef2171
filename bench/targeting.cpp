// Targeting costs: scanning the 26 attack points of the demo's largest ship type against reading
// them back from the type's file (reading must be at least 50 times faster), and 50 ships each aiming one projectile
// with the line-of-fire test among 50 and 200 ships (frame_fraction = one such pass / 16.67 ms,
// goal at most 0.1 at 200), and the search for a clear warp direction from a ship whose nose is
// blocked, among 50 and 200 ships (frame_fraction = one search / 16.67 ms, goal at most 0.1 at 200).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/atkfile.h"
#include "game/ai/targeting/warpflight.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/script/interpret.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/ship/weapon.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

int Quiet(const char*)
{
    return 1;
}

// The demo's largest ship type, by the polygons of its systems' damage locations (what a scan casts
// its rays at), loaded once from the demo data that scripts/demo lays out
// in a scratch folder (removed at exit); null when the layout or a load fails.
int spotPolygons(const Resource* r)
{
    int n = 0;
    for (int32_t j = 0; j < r->modelPartCount; ++j) {
        n += r->modelParts[j].polygonCount;
    }
    for (int32_t c = 0; c < r->numResources; ++c) {
        n += spotPolygons(r->subresources[c]);
    }
    return n;
}

int spotPolygons(const Ship* ship)
{
    int n = 0;
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        n += spotPolygons(ship->resources[i]);
    }
    return n;
}

struct DemoLayout {
    std::string dir;
    Ship* largest = nullptr;

    DemoLayout()
    {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_targeting_" + std::to_string(getpid());
        const std::string layout = "rm -rf " + dir + " && mkdir -p " + dir + "/empty && " VH_SOURCE_DIR
                                   "/scripts/demo " VH_BINARY_DIR " " + dir + "/game >/dev/null 2>&1";
        if (std::system(layout.c_str()) != 0) {
            return;
        }
        mathInitTables();
        if (db_open_database((dir + "/game/data.dat").c_str(), nullptr, (dir + "/empty").c_str(), 0) == nullptr) {
            return;
        }
        interpretSetPathHook(mainResolvePath);
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        shipCatalogInit();
        shipModuleInit();
        const char* const* files = shipCatalogGetFiles();
        for (int i = 0; i < shipCatalogGetCount(); ++i) {
            Ship* ship = loadShipSystems(files[i], 0.0f, 0.0f, 0.0f);
            if (ship != nullptr && (largest == nullptr || spotPolygons(ship) > spotPolygons(largest))) {
                largest = ship;
            }
        }
    }
    ~DemoLayout()
    {
        shipFreeAll();
        shipReleaseFreed();
        FreeAllAttackInfoLists();
        shipCatalogShutdown();
        db_shutdown();
        std::filesystem::remove_all(dir);
    }
};

Ship* DemoLargestShip()
{
    static DemoLayout demo;
    return demo.largest;
}

void BM_AttackPointScan(benchmark::State& state)
{
    debug_set_output(Quiet);
    const Ship* ship = DemoLargestShip();
    if (ship == nullptr) {
        state.SkipWithError("the demo ships could not be loaded");
        return;
    }
    for (auto _ : state) {
        AttackInfoList list;
        ScanAttackPoints(&list, ship);
        benchmark::DoNotOptimize(list.head);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(ship->name) + ", " + std::to_string(spotPolygons(ship)) + " spot polygons");
}
BENCHMARK(BM_AttackPointScan)->Unit(benchmark::kMillisecond);

// Reading the same ship type's file, which its load wrote.
void BM_AtkRead(benchmark::State& state)
{
    debug_set_output(Quiet);
    const Ship* ship = DemoLargestShip();
    if (ship == nullptr) {
        state.SkipWithError("the demo ships could not be loaded");
        return;
    }
    char name[128];
    AttackFileName(ship, name);
    for (auto _ : state) {
        AttackInfoList list;
        list.SetFileName(name);
        if (list.Read() == 0 || list.head == nullptr) {
            state.SkipWithError("the attack file did not read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(ship->name);
}
BENCHMARK(BM_AtkRead)->Unit(benchmark::kMillisecond);

// 50 shooters with one projectile mount each, aiming at their neighbour with the line of fire
// tested against every ship of the system.
void BM_AimAndFire(benchmark::State& state)
{
    debug_set_output(Quiet);
    mainSetFrameStep(1.0 / 60.0);
    const int total = static_cast<int>(state.range(0));
    std::vector<Ship*> ships;
    for (int i = 0; i < total; ++i) {
        Ship* s = shipNew();
        s->model = objNew();
        s->model->position = Vec3{static_cast<float>((i % 10) * 400), static_cast<float>((i / 10) * 400), 0.0f};
        s->radius = 50.0f;
        s->flags |= kShipVisible;
        WeaponBank& bank = s->banks[1];
        bank.flags = 0x100;
        bank.initialSpeed = 300.0f;
        bank.maxSpeed = 900.0f;
        bank.acceleration = 300.0f;
        bank.pulseDuration = 5000;
        bank.shotsLeft = 2147483647;
        bank.mounts = static_cast<WeaponMount*>(std::calloc(1, sizeof(WeaponMount)));
        bank.mountCount = 1;
        bank.mounts[0].axis[0] = 1.0f;
        bank.mounts[0].arc = 3.0f;
        bank.mounts[0].arcCos = std::cos(3.0f);
        bank.mounts[0].bank = &bank;
        ships.push_back(s);
    }
    constexpr int kShooters = 50;
    int64_t passes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kShooters; ++i) {
            Ship* target = ships[static_cast<size_t>((i + 1) % total)];
            const Vec3& p = target->model->position;
            const double point[3] = {p.x, p.y + 10.0, p.z};
            benchmark::DoNotOptimize(FireMountAtTarget(ships[static_cast<size_t>(i)],
                                                       &ships[static_cast<size_t>(i)]->banks[1].mounts[0], target,
                                                       point, 1, 0));
        }
        ++passes;
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["frame_fraction"] = passes > 0 ? spent.count() / static_cast<double>(passes) * 60.0 : 0.0;
    for (Ship* s : ships) {
        shipFree(s);
    }
}
BENCHMARK(BM_AimAndFire)->Arg(50)->Arg(200);

// A ship whose nose is blocked by a ship 20000 ahead searches the cones round it; the other ships
// stand scattered 20000 to 100000 away on the forward side, where the first rings look.
void BM_FindClearWarpDirection(benchmark::State& state)
{
    debug_set_output(Quiet);
    const int total = static_cast<int>(state.range(0));
    std::vector<Ship*> ships;
    Ship* own = shipNew();
    own->model = objNew();
    own->radius = 300.0f;
    ships.push_back(own);
    uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    for (int i = 1; i < total; ++i) {
        Ship* s = shipNew();
        s->model = objNew();
        s->radius = 300.0f;
        if (i == 1) {
            s->model->position = Vec3{0.0f, 0.0f, 20000.0f};
        } else {
            const double distance = 20000.0 + 80000.0 * next();
            const double theta = 0.6 * next();
            const double phi = 6.283185307179586 * next();
            s->model->position = Vec3{static_cast<float>(distance * std::sin(theta) * std::cos(phi)),
                                      static_cast<float>(distance * std::sin(theta) * std::sin(phi)),
                                      static_cast<float>(distance * std::cos(theta))};
        }
        ships.push_back(s);
    }
    int64_t searches = 0;
    RVector out;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindClearWarpDirection(own, RVector(), RVector(0, 0, 1), RVector(), out, 0.0));
        ++searches;
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["frame_fraction"] = searches > 0 ? spent.count() / static_cast<double>(searches) * 60.0 : 0.0;
    for (Ship* s : ships) {
        shipFree(s);
    }
}
BENCHMARK(BM_FindClearWarpDirection)->Arg(50)->Arg(200);

}  // namespace
