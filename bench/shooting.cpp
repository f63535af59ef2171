// AI shooting and power: n fighting ships on two hostile teams in a grid, each frame every ship
// runs one enemy-shooter step (enemy choice, spot, fire) and one fighting-in-place power pass.
// frame_fraction = one such frame / 16.67 ms; the goal is at most 0.05 at 100 ships.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/ship_ais.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/team.h"
#include "game/ship/weapon.h"
#include "zwk/debug.h"

namespace {

// Times a whole AI frame of combat, with ships that stay where Fighter put them. Fighter builds
// each ship's resource tree through System, and BM_ShootingAndPower then runs ShootAtEnemies and
// AllocatePowerFightingInPlace for one ship after another. Team relations, AI state and callbacks
// are global: they are set up before the first ship exists and torn down after the last is freed.
int Quiet(const char*)
{
    return 1;
}

// Makes a system that is already online and operational, then hangs it under parent or, when
// parent is null, appends it to the ship's top list. The list must be allocated beforehand and is
// not grown here: Fighter reserves 16 places and uses 7.
Resource* System(Ship* ship, const char* name, Resource* parent)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->flags |= kResOnline | kResOperational;
    // Only function 0 is filled in, giving 1 at a power of 1 and 2 at a power of 2; it must be
    // complete before resourceFunctionPrepare runs.
    ResourceFunction& f = r->functions[0];
    f.plow = 1.0f;
    f.olow = 1.0f;
    f.phigh = 2.0f;
    f.ohigh = 2.0f;
    f.lgndry = f.crew = f.dhigh = f.mdhigh = 1.0f;
    resourceFunctionPrepare(r, &f);
    if (parent != nullptr) {
        resourceAddSubresource(parent, r);
    } else {
        ship->resources[ship->resourceCount++] = r;
    }
    return r;
}

// A fighting ship: the systems the power pass serves and a fore beam bank of two mounts.
Ship* Fighter(int i)
{
    Ship* s = shipNew();
    s->model = objNew();
    // Rows of ten, 800 apart: ship 23 stands at (2400, 1600, 0). With a bank range of 3000,
    // targets up to three places along a row are in range.
    s->model->position = Vec3{static_cast<float>((i % 10) * 800), static_cast<float>((i / 10) * 800), 0.0f};
    s->radius = 50.0f;
    // Even indices join team 1 and odd ones team 2, so neighbours in a row are enemies.
    s->team = 1 + (i & 1);
    s->flags |= kShipVisible;
    s->resources = static_cast<Resource**>(std::calloc(16, sizeof(Resource*)));
    s->generators[0] = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
    s->generators[0]->output = 60.0f;
    s->lifeSupport = System(s, "Life Support", nullptr);
    s->impulse = System(s, "Impulse", nullptr);
    s->scanners = System(s, "Scanners", nullptr);
    Resource* shields = System(s, "Shields", nullptr);
    for (Resource*& facing : s->shieldFacings) {
        facing = System(s, "Shield", shields);
    }
    s->ecm = System(s, "ECM", nullptr);
    s->damageControl = System(s, "DamageControl", nullptr);
    Resource* phasers = System(s, "Phasers", nullptr);
    s->weaponBanks[0] = phasers;
    WeaponBank& bank = s->banks[0];
    bank.ship = s;
    bank.flags = 0x80;
    bank.range = 3000.0f;
    bank.maxSpeed = 5000.0f;
    bank.pulseDuration = 2000;
    // The largest 32-bit count, so a long run does not use up the shots and turn into a benchmark
    // of ships that cannot fire.
    bank.shotsLeft = 2147483647;
    // Must come before the mount loop, which uses this system as parent. The tree is Phasers, then
    // Fore, then one Phaser per mount.
    bank.arcSystems[0] = System(s, "Fore", phasers);
    bank.mounts = static_cast<WeaponMount*>(std::calloc(2, sizeof(WeaponMount)));
    bank.mountCount = 2;
    for (int m = 0; m < 2; ++m) {
        WeaponMount& mount = bank.mounts[m];
        mount.resource = System(s, "Phaser", bank.arcSystems[0]);
        mount.axis[2] = 1.0f;
        mount.arc = 1.2f;
        // Cosine of the arc set just above, in radians; change both together.
        mount.arcCos = std::cos(1.2f);
        mount.bank = &bank;
        mount.index = m;
    }
    return s;
}

void BM_ShootingAndPower(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    RMathReset();
    InitShipAIs();
    teamReset();
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    mainSetFrameStep(1.0 / 60.0);
    const int total = static_cast<int>(state.range(0));
    std::vector<Ship*> ships;
    for (int i = 0; i < total; ++i) {
        ships.push_back(Fighter(i));
    }
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < total; ++i) {
            Ship* s = ships[static_cast<size_t>(i)];
            ShootAtEnemies(GetShipAI(s), 0x1FF);
            // The next ship is the opponent. The totals are even, so even the last ship, on team
            // 2, wraps round to an enemy, ship 0 on team 1.
            AllocatePowerFightingInPlace(s, ships[static_cast<size_t>((i + 1) % total)]);
        }
        ++frames;
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // Mean seconds per frame times 60: 0.5 ms gives 0.03. The test on frames avoids dividing by
    // zero if the loop never ran.
    state.counters["frame_fraction"] = frames > 0 ? spent.count() / static_cast<double>(frames) * 60.0 : 0.0;
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    teamReset();
    debug_set_output(previous);
}
BENCHMARK(BM_ShootingAndPower)->Arg(50)->Arg(100)->Arg(200);

}  // namespace
