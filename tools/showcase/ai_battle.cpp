// Scenario "battle": two against two under the fight plans, each ship ordered to attack the one
// facing it, and behind team 1 the demo carrier, which attacks too and puts its two escorts out
// with attack orders once the fight is on. Far off, a ship of team 2 defends the asteroid belt the
// scenario gives the system's first planet. Figures: the distinct plans entered by the fighting
// ships, the ships destroyed, and the fighters out of the carrier. The scenario runs no ship pass,
// so it carries out the death sequence of a ship its weapons killed: the final explosion once the
// sequence's time is over, and the ship is freed. The camera follows the fight from above and
// behind, keeping its offset from the middle of the fighting ships.
#include <cstdio>
#include <cstring>

#include "game/ai/core/ria.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fighters.h"
#include "game/ai/tasks/steering.h"
#include "game/scene/fire.h"
#include "game/base/clock.h"
#include "game/shell/main.h"
#include "game/ship/collision_pass.h"
#include "game/ship/phaser.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/ship/ship_death.h"
#include "game/ship/shot.h"
#include "game/ship/team.h"
#include "game/space/galaxy.h"
#include "tools/showcase/ai_scenarios.h"
#include "tools/showcase/ai_terrain_bodies.h"

namespace {

constexpr float kHalfGap = 6000.0f;
constexpr int kPerSide = 2;
constexpr int kLaunchFrame = 150;
constexpr uint32_t kLaunchIntervalMs = 3000;
constexpr uint32_t kAboard = 0x400000;
constexpr int kPlanCapacity = 64;
constexpr int kMostShips = 16;
constexpr double kCameraOffset[3] = {7500.0, 6000.0, -7500.0};
constexpr double kCameraEase = 0.03;  // of the way to the new view, per frame

struct Battle {
    Ship* sides[2][kPerSide] = {};
    Ship* carrier = nullptr;
    // Every ship that fights, carried fighters included, and whether it is gone.
    Ship* ships[kMostShips] = {};
    bool gone[kMostShips] = {};
    bool fighter[kMostShips] = {};
    int count = 0;
    int destroyed = 0;
    char plans[kPlanCapacity][48] = {};
    int planCount = 0;
    Ship* defender = nullptr;  // far off at the belt: not followed by the camera
    RVector view{1500.0, 0.0, 0.0};  // the point the camera looks at
};

Battle g_battle;

void Enlist(Ship* ship, bool fighter = false)
{
    if (g_battle.count < kMostShips) {
        g_battle.fighter[g_battle.count] = fighter;
        g_battle.ships[g_battle.count++] = ship;
    }
}

// The death sequence of a dying ship, as the ship pass runs it: when its time is over, the final
// explosion and the ship is freed. True once the ship is gone.
bool EndOfDeath(Ship* ship)
{
    if ((ship->flags & kShipDying) == 0) {
        return false;
    }
    ship->deathElapsed += static_cast<float>(mainGetFrameMs());
    if (ship->deathElapsed < ship->deathDuration) {
        return false;
    }
    const RVector p = ShipPosition(ship);
    const float where[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    fireAddExplosion(ship->model, nullptr, 0, where, ship->quadrant, ship->sector, ship->system, ship->radius * 0.13f,
                     1, 1, 0, nullptr);
    shipBlowUp(ship);
    // The showcase enters no space, so the beam and shot lists have no delete callbacks: they
    // forget the ship here, as the game's callbacks do.
    phaserShipDied(ship);
    shotShipDied(ship);
    shipFree(ship);
    return true;
}

// Whether the ship is still in the ship list (a destroyed ship is freed once its death is over).
bool Listed(const Ship* ship)
{
    for (const Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(const_cast<Ship*>(s))) {
        if (s == ship) {
            return true;
        }
    }
    return false;
}

// The demo carrier behind team 1, tuned as the escorts are, its carried escorts with it.
bool Carrier()
{
    Ship* carrier = AiScenarioShip("TVS Harbour", "Harbour", -4000.0f, 0.0f, -kHalfGap - 4000.0f);
    if (carrier == nullptr) {
        return false;
    }
    carrier->team = 1;
    AiScenarioTuneEscort(carrier);
    if (carrier->fighterCount < 1 || carrier->fighterPointCount < 1) {
        std::fprintf(stderr, "battle: the carrier has no fighters or no launch bay\n");
        return false;
    }
    // The bay has never launched: its last launch lies beyond the launch interval of the frame
    // clock, which runs on real time while the scenario steps the world at fixed steps.
    for (int i = 0; i < carrier->fighterPointCount; ++i) {
        carrier->fighterPoints[i].lastLaunchMs = timeGetMs() - kLaunchIntervalMs - 1u;
    }
    const char* names[] = {"Wasp", "Hornet"};
    for (int i = 0; i < carrier->fighterCount; ++i) {
        Ship* f = carrier->fighters[i];
        std::snprintf(f->name, sizeof f->name, "%s", names[i % 2]);
        f->team = 1;
        AiScenarioTuneEscort(f);
        Enlist(f, true);
    }
    g_battle.carrier = carrier;
    Enlist(carrier);
    return true;
}

// A ship of team 2 that loiters in the belt of the scenario's planet and attacks what comes near.
bool BeltDefender()
{
    Ship* probe = AiScenarioShip("TVS Kite", "Probe", 0.0f, 0.0f, 0.0f);
    ScenarioTerrain terrain;
    if (!AiScenarioAddTerrain("battle", probe, terrain)) {
        return false;
    }
    probe->flags |= kShipHidden;
    const RVector c = ShipPosition(terrain.planet);
    const double middle = 0.5 * (terrain.belt->belt.innerRadius + terrain.belt->belt.outerRadius);
    Ship* warden = AiScenarioFighter("Warden", 2, static_cast<float>(c.x + middle), static_cast<float>(c.z));
    if (warden == nullptr) {
        return false;
    }
    shipSetPosition(warden, static_cast<float>(c.x + middle), static_cast<float>(c.y), static_cast<float>(c.z));
    OrderDefendTerrain(GetShipAI(warden), terrain.belt->name, 20000.0, 30000.0, RVector(1.0, 0.0, 0.0));
    g_battle.defender = warden;
    Enlist(warden);
    return true;
}

bool Start()
{
    g_battle = Battle{};
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    const char* names[2][kPerSide] = {{"Falcon", "Hawk"}, {"Raven", "Crow"}};
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPerSide; ++i) {
            Ship* ship = AiScenarioFighter(names[side][i], side + 1, 3000.0f * static_cast<float>(i),
                                           side == 0 ? -kHalfGap : kHalfGap);
            if (ship == nullptr) {
                return false;
            }
            g_battle.sides[side][i] = ship;
            Enlist(ship);
        }
    }
    if (!Carrier() || !BeltDefender()) {
        return false;
    }
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPerSide; ++i) {
            GetShipAI(g_battle.sides[side][i])->Order("attack", 0, g_battle.sides[1 - side][i]);
        }
    }
    GetShipAI(g_battle.carrier)->Order("attack", 0, g_battle.sides[1][0]);
    return true;
}

// Plans entered anywhere below the fighting ships' roots, each name kept once (a copy: plans end
// with their fight).
void CountEntered(const RPlan* plan, int depth)
{
    for (const RPlan* c = plan->FirstChild(); c != nullptr && depth < 4; c = c->NextSibling()) {
        if (c->TimesEntered() == 0) {
            continue;
        }
        bool known = false;
        for (int i = 0; i < g_battle.planCount; ++i) {
            known = known || std::strncmp(g_battle.plans[i], c->Name(), sizeof g_battle.plans[0] - 1) == 0;
        }
        if (!known && g_battle.planCount < kPlanCapacity) {
            std::snprintf(g_battle.plans[g_battle.planCount++], sizeof g_battle.plans[0], "%s", c->Name());
        }
        CountEntered(c, depth + 1);
    }
}

void CountPlans()
{
    for (int i = 0; i < g_battle.count; ++i) {
        Ship* ship = g_battle.ships[i];
        if (!g_battle.gone[i] && shipIsAlive(ship) != 0 && ship->ai != nullptr &&
            ship->ai->Planner()->Root() != nullptr) {
            CountEntered(ship->ai->Planner()->Root(), 0);
        }
    }
}

// Eases the view toward the middle of the fighting ships that are out in space.
void FollowFight()
{
    RVector sum;
    int n = 0;
    for (int i = 0; i < g_battle.count; ++i) {
        const Ship* ship = g_battle.ships[i];
        if (!g_battle.gone[i] && ship != g_battle.defender && (ship->flags & kAboard) == 0) {
            sum = RVector::Sum(sum, ShipPosition(ship));
            ++n;
        }
    }
    if (n == 0) {
        return;
    }
    const RVector middle = RVector::Scaled(sum, 1.0 / n);
    g_battle.view = RVector::Sum(g_battle.view, RVector::Scaled(RVector::Difference(middle, g_battle.view), kCameraEase));
    const RVector& v = g_battle.view;
    const float lookAt[3] = {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    const float at[3] = {static_cast<float>(v.x + kCameraOffset[0]), static_cast<float>(v.y + kCameraOffset[1]),
                         static_cast<float>(v.z + kCameraOffset[2])};
    AiScenarioAimCamera(at, lookAt);
}

void Frame(int frame)
{
    Ship* carrier = g_battle.carrier;
    if (frame == kLaunchFrame && Listed(carrier) && shipIsAlive(carrier) != 0) {
        for (int i = 0; i < carrier->fighterCount; ++i) {
            launchFighter(carrier, i, 0, g_battle.sides[1][i % kPerSide]);
        }
    }
    for (int i = 0; i < g_battle.count; ++i) {
        Ship* ship = g_battle.ships[i];
        if (g_battle.gone[i]) {
            continue;
        }
        if (!Listed(ship) || shipIsAlive(ship) == 0) {
            g_battle.gone[i] = true;
            ++g_battle.destroyed;
            continue;
        }
        if ((ship->flags & kAboard) == 0) {
            shipPowerPass(ship);
            ship->impulse->output = 600.0f;
        }
    }
    collisionPassRun();
    if (frame % 30 == 0) {
        CountPlans();
    }
    for (int i = 0; i < g_battle.count; ++i) {
        if (!g_battle.gone[i] && EndOfDeath(g_battle.ships[i])) {
            g_battle.gone[i] = true;
            ++g_battle.destroyed;
        }
    }
    FollowFight();
}

void Figures(char* out, size_t size)
{
    CountPlans();
    int launched = 0;
    for (int i = 0; i < g_battle.count; ++i) {
        launched += g_battle.fighter[i] && (g_battle.gone[i] || (g_battle.ships[i]->flags & kAboard) == 0) ? 1 : 0;
    }
    std::snprintf(out, size, "plans %d destroyed %d fighters %d", g_battle.planCount, g_battle.destroyed, launched);
}

}  // namespace

extern const AiScenario kAiBattle = {
    "battle", Start, Frame, Figures, {9000.0f, 6000.0f, -9000.0f}, {1500.0f, 0.0f, 0.0f},
};
