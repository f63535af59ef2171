// The star system's per-frame terrain work: the system step, then for each of n ships its terrain
// effects and its gas-cloud pass, in a system of 32 bodies that all carry effects (atmospheres
// and belts around eight planets, the planets themselves) and two clouds. frame_fraction is the
// time of one such frame over a 60 fps frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/ai_ships.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/ship_ais.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/space/galaxy.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/terrain.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Drops debug messages, so that writing them takes no part in the timed frames.
int Quiet(const char*)
{
    return 0;
}

// Puts the effect at the head of the body's list, so a list runs backwards from the calls: the
// atmosphere below is given 12, 8, 4 and its list reads 4, 8, 12. calloc leaves the fields not set
// here at zero, and strdup gives the effect its own copy of the name.
void AddEffect(QVBody* body, int kind, float v1, float v2, const char* name = nullptr)
{
    auto* e = static_cast<TerrainEffect*>(std::calloc(1, sizeof(TerrainEffect)));
    e->kind = kind;
    e->value1 = v1;
    e->value2 = v2;
    e->resourceName = name != nullptr ? strdup(name) : nullptr;
    e->next = body->effects;
    body->effects = e;
}

// Appends a zeroed body. The system stores pointers, so a body returned here keeps its address as
// more are added and can serve as their parent.
QVBody* AddBody(QVSystem* system, int type, int subtype)
{
    auto* body = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
    body->type = type;
    body->subtype = subtype;
    system->bodies[system->bodyCount++] = body;
    return body;
}

void BM_TerrainPass(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    InitShipAIs();
    // The same step is passed to gascloudApplyToShip below, so both work with one frame length.
    mainSetFrameStep(kFrame);
    spaceCurrentLocation = GalaxyLocation{};
    spaceAllocQVSystems(1);
    spaceSetSystemIndex(0, 0);
    QVSystem* system = spaceQVSystem(0);
    // Eight planets, each with an atmosphere, a ring of rock and a corona.
    for (int p = 0; p < 8; ++p) {
        Ship* planet = shipNew();
        planet->flags2 |= kShip2Celestial;
        planet->model = objNew();
        // Integer division makes two rows of four: planet 5 stands at x 12000, z 12000.
        vecSet(planet->model->position, static_cast<float>(p % 4) * 12000.0f, 0.0f, static_cast<float>(p / 4) * 12000.0f);
        QVBody* world = AddBody(system, kQVBodyPlanet, 0);
        world->orbit.ship = planet;
        AddEffect(world, 0, 1.0f, 0.0f);
        QVBody* air = AddBody(system, kQVBodyLayer, 11);
        air->layer.parent = world;
        for (float& r : air->layer.radius) {
            r = 3000.0f;
        }
        AddEffect(air, 12, 0.0f, 2.0f);
        AddEffect(air, 8, 50.0f, 150.0f);
        AddEffect(air, 4, 0.1f, 0.5f, "Sensors");
        QVBody* belt = AddBody(system, kQVBodyBelt, 0);
        belt->belt.parent = world;
        // The belt spans 3500 to 5000, outside the atmosphere's 3000 and within the corona's 5500.
        belt->belt.innerRadius = 3500.0f;
        belt->belt.outerRadius = 5000.0f;
        belt->belt.height = 800.0f;
        AddEffect(belt, 3, 0.001f, 0.01f);
        QVBody* corona = AddBody(system, kQVBodyLayer, 10);
        corona->layer.parent = world;
        for (float& r : corona->layer.radius) {
            r = 5500.0f;
        }
        AddEffect(corona, 1, 0.0f, 1.0f);
    }
    // Two clouds of 16 spheres from geometry files in a scratch folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_space_clouds";
    std::filesystem::create_directories(dir);
    std::string spheres = "16\n";
    // The 16 that heads the text is this loop's count and must change with it. The first
    // coordinate runs from 0 to 22500.
    for (int i = 0; i < 16; ++i) {
        spheres += "Sphere\nnone.lwo " + std::to_string(i * 1500) + " 0 6000 1000\n";
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // gascloudParse asks for it.
    std::ofstream(dir / "cloud.gc") << spheres;
    db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0);
    gascloudParse("Collide cloud.gc\nRadiation 1\nDamage 1\nInterference Sensors 1 0.5\n");
    gascloudParse("Collide cloud.gc\nTemperature C 10\nBreakDown 0.01\n");

    for (int64_t i = 0; i < state.range(0); ++i) {
        Ship* ship = BenchAIShip(1000.0f, 50.0f);
        // Rows of 20: ship 45 stands at x 10000, z 3000.
        vecSet(ship->model->position, static_cast<float>(i % 20) * 2000.0f, 0.0f, static_cast<float>(i / 20) * 1500.0f);
    }
    for (auto _ : state) {
        spaceSystemFrame();
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            spaceApplyTerrainEffects(ship);
            gascloudApplyToShip(ship, kFrame);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The rate divides the frames' time at 60 fps by the measured time, and the inversion turns
    // that over: 1000 iterations in 1 s give 1 / 16.667, or 0.06.
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The clouds and the database go before their folder, and the bodies before the planet ships
    // they point to. The debug output comes back last, so the teardown is quiet too.
    gascloudFreeAll();
    db_shutdown();
    std::filesystem::remove_all(dir);
    spaceFreeQVSystems();
    spaceClearSystemIndex();
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    debug_set_output(previous);
}
BENCHMARK(BM_TerrainPass)->Arg(200);

}  // namespace
