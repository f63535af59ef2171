// Targeting costs: scanning a ship type's 26 attack points against reading them back from the
// type's file (reading must be at least 50 times faster), and 50 ships each aiming one projectile
// with the line-of-fire test among 50 and 200 ships (frame_fraction = one such pass / 16.67 ms,
// goal at most 0.1 at 200).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/object.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/atkfile.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

int Quiet(const char*)
{
    return 1;
}

// A ship model of boxes: systems with a location each, so that a scan casts rays at every face.
struct BoxShip {
    static constexpr int kSystems = 12;
    Ship ship{};
    Object3D* model = objNew();
    std::vector<Object3D*> parts;
    Vec3 points[8];
    std::vector<uint16_t> corners = {1, 5, 7, 3, 0, 2, 6, 4, 4, 6, 7, 5, 0, 1, 3, 2, 2, 3, 7, 6, 0, 4, 5, 1};
    Polygon faces[6] = {};
    int32_t polygons[6] = {0, 1, 2, 3, 4, 5};
    std::vector<Resource*> systems;

    BoxShip()
    {
        const Vec3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (int i = 0; i < 8; ++i) {
            points[i] = Vec3{(i & 4) ? 5.0f : -5.0f, (i & 2) ? 5.0f : -5.0f, (i & 1) ? 5.0f : -5.0f};
        }
        for (int f = 0; f < 6; ++f) {
            faces[f].pointIndices = &corners[static_cast<size_t>(f) * 4];
            faces[f].vertexCount = 4;
            faces[f].normal = normals[f];
            faces[f].centre = Vec3{normals[f].x * 5, normals[f].y * 5, normals[f].z * 5};
        }
        ship.model = model;
        ship.radius = 60.0f;
        for (int s = 0; s < kSystems; ++s) {
            Object3D* part = objNew();
            part->points = points;
            part->pointCount = 8;
            part->polygons = faces;
            part->polygonCount = 6;
            part->position = Vec3{static_cast<float>((s % 4) * 12 - 18), static_cast<float>((s / 4) * 12 - 12), 0.0f};
            objAttach(model, part);
            parts.push_back(part);
            Resource* r = resourceNew("System", 0, 0.0f, 1.0f, nullptr, nullptr);
            r->modelParts = static_cast<ResourceModelPart*>(std::calloc(1, sizeof(ResourceModelPart)));
            r->modelParts[0] = ResourceModelPart{part, nullptr, polygons, 6};
            r->modelPartCount = 1;
            systems.push_back(r);
        }
        ship.resources = systems.data();
        ship.resourceCount = kSystems;
        ship.hull = systems[0];
    }
    ~BoxShip()
    {
        for (Resource* r : systems) {
            std::free(r->modelParts);
            r->modelParts = nullptr;
            r->modelPartCount = 0;
            resourceFree(r);
        }
        for (Object3D* p : parts) {
            p->points = nullptr;
            p->polygons = nullptr;
            p->pointCount = p->polygonCount = 0;
            objDetach(p);
            objFree(p);
        }
        objFree(model);
    }
};

constexpr double kDirections[26][3] = {
    {1, 0, 0},   {-1, 0, 0},  {0, 1, 0},    {0, -1, 0},  {0, 0, 1},   {0, 0, -1},  {1, 1, 1},
    {1, 1, -1},  {1, -1, 1},  {1, -1, -1},  {-1, 1, 1},  {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1},
    {0, 1, 1},   {0, 1, -1},  {0, -1, 1},   {0, -1, -1}, {1, 0, 1},   {1, 0, -1},  {-1, 0, 1},
    {-1, 0, -1}, {1, 1, 0},   {1, -1, 0},   {-1, 1, 0},  {-1, -1, 0},
};

void scan(const Ship* ship, AttackInfoList* list)
{
    for (const auto& d : kDirections) {
        auto* a = new AttackInfo(ship, d, ship->radius + 3000.0);
        a->next = list->head;
        list->head = a;
    }
}

void BM_AttackPointScan(benchmark::State& state)
{
    debug_set_output(Quiet);
    BoxShip box;
    for (auto _ : state) {
        AttackInfoList list;
        scan(&box.ship, &list);
        benchmark::DoNotOptimize(list.head);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttackPointScan);

void BM_AtkRead(benchmark::State& state)
{
    debug_set_output(Quiet);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_atk";
    std::filesystem::create_directories(dir);
    db_open_database(nullptr, nullptr, dir.c_str(), 0);
    BoxShip box;
    {
        AttackInfoList list;
        list.SetFileName("box.atk");
        scan(&box.ship, &list);
        list.Write();
    }
    for (auto _ : state) {
        AttackInfoList list;
        list.SetFileName("box.atk");
        benchmark::DoNotOptimize(list.Read());
    }
    state.SetItemsProcessed(state.iterations());
    db_shutdown();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AtkRead);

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

}  // namespace
