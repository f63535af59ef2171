// One frame of the weapons among 100 ships of the demo warship's hull (its four boxes) in one
// system: projectile and beam updates and the collision passes, with 200 continuous beams each
// held on a neighbour and 100 shots in flight. Goal: at most 0.05 of a 60 fps frame (0.83 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "game/shell/main.h"
#include "game/ship/collision_pass.h"
#include "game/ship/phaser.h"
#include "game/ship/shot.h"
#include "tests/engine/engine_files.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/debug.h"

namespace {

int Quiet(const char*)
{
    return 1;
}

constexpr int kShips = 100;
constexpr int kBeams = 200;
constexpr int kShots = 100;

// The warship's near hull: its body, deck and two nacelles.
std::string warshipHull()
{
    lwob::Model m;
    const uint16_t s = m.addSurface("hull");
    m.addBox(s, 0, 0, 0, 12, 3, 40);
    m.addBox(s, 0, 2.5f, 10, 6, 2, 10);
    m.addBox(s, -9, 1, -8, 3, 3, 20);
    m.addBox(s, 9, 1, -8, 3, 3, 20);
    return lwob::bytes(m);
}

void BM_WeaponPasses(benchmark::State& state)
{
    debug_set_output(Quiet);
    mathInitTables();
    testfiles::install();
    lightInit();
    objSetUnitDivisor(1);
    const std::string file = testfiles::scratch("bench") + "/warship_hull.lwo";
    testfiles::writeFile(file, warshipHull());
    shotStart();
    weapontest::Armed fleet[kShips];
    WeaponMount* beams[kShips];
    WeaponMount* tubes[kShips];
    for (int i = 0; i < kShips; ++i) {
        fleet[i] = weapontest::makeArmed("Ship", 0.0f);
        objFree(fleet[i].ship->model);
        fleet[i].ship->model = objLoadModel(file.c_str(), 0, 0, 0);
        for (int p = 0; p < fleet[i].ship->model->polygonCount; ++p) {
            objSetPolygonCallback(fleet[i].ship->model, p, reinterpret_cast<void*>(intptr_t{1}), nullptr);
        }
        // A 10 x 10 grid, 150 apart, bows along +z.
        fleet[i].ship->model->position = Vec3{150.0f * static_cast<float>(i % 10), 0.0f, 150.0f * static_cast<float>(i / 10)};
        fleet[i].ship->radius = 22.0f;
        fleet[i].hull->damageModifier = 1e-9f;
        beams[i] = weapontest::addMount(fleet[i], 0, "Phaser1", 0x80, weaponFireBeam);
        fleet[i].ship->banks[0].flags |= 0x10;  // continuous
        fleet[i].ship->banks[0].pulseDuration = 1 << 30;
        beams[i]->arcCos = -1.0f;
        tubes[i] = weapontest::addMount(fleet[i], 1, "Torpedo1", 0x100, weaponFireProjectile);
    }
    // Each ship holds two beams on the next ship of its row.
    for (int b = 0; b < kBeams; ++b) {
        const int i = b % kShips;
        const Vec3 to = fleet[(i + 1) % kShips].ship->model->position;
        const float target[3] = {to.x, to.y, to.z};
        WeaponMount* m = beams[i];
        m->flags &= ~0x1u;
        std::memcpy(m->target, target, sizeof target);
        float from[3];
        weaponMountWorldPosition(m, from);
        const float d[3] = {target[0] - from[0], target[1] - from[1], target[2] - from[2]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k) {
            m->aim[k] = d[k] / len;
        }
        m->pulseDuration = fleet[i].ship->banks[0].pulseDuration;
        phaserLink(phaserCreate(m));
    }
    // The shots climb slowly out of the grid's plane, each segment tested against the whole fleet.
    shotRegisterModel("photon", objLoadModel(file.c_str(), 0, 0, 0));
    int made = 0;
    for (int i = 0; made < kShots; i = (i + 1) % kShips) {
        WeaponMount* m = tubes[i];
        m->aim[0] = 0.0f;
        m->aim[1] = 0.9998f;
        m->aim[2] = 0.02f;
        m->pulseDuration = 1 << 30;
        WeaponBank& bank = fleet[i].ship->banks[1];
        bank.initialSpeed = bank.maxSpeed = 50.0f;
        std::snprintf(bank.kindName, sizeof bank.kindName, "photon");
        made += shotCreate(m) != nullptr ? 1 : 0;
    }
    mainSetFrameMs(16);
    shotUpdateAll();  // the new shots join the live list
    for (auto _ : state) {
        shotUpdateAll();
        phaserUpdateAll();
        collisionPassRun();
    }
    state.counters["beams"] = phaserCount();
    state.counters["shots"] = shotCount();
    phaserShutdown();
    shotShutdown();
    for (weapontest::Armed& a : fleet) {
        objFreeTree(a.ship->model);
        a.ship->model = nullptr;
    }
    shipFreeAll();
    shipReleaseFreed();
    debug_set_output(nullptr);
}

}  // namespace

BENCHMARK(BM_WeaponPasses)->Unit(benchmark::kMicrosecond);
