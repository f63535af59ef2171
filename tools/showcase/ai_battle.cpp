// Scenario "battle": two against two under the fight plans, each ship ordered to attack the one
// facing it; the first ship of team 1 is a carrier that puts two fighters out with an attack order
// once the fight is on. Figures: the distinct tactics and fight choices entered by the four ships,
// the ships destroyed, and the fighters out of the carrier. The scenario runs no ship pass, so it
// carries out the death sequence of a ship its weapons killed: the final explosion once the
// sequence's time is over, and the ship is freed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fighters.h"
#include "game/ai/tasks/steering.h"
#include "game/scene/fire.h"
#include "game/shell/clock.h"
#include "game/shell/main.h"
#include "game/ship/collision_pass.h"
#include "game/ship/power.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/shot.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr float kHalfGap = 6000.0f;
constexpr int kPerSide = 2;
constexpr int kFighters = 2;
constexpr int kLaunchFrame = 150;
constexpr uint32_t kAboard = 0x400000;
constexpr int kPlanCapacity = 64;

struct Battle {
    Ship* ships[2][kPerSide] = {};
    Ship* fighters[kFighters] = {};
    int destroyed = 0;
    bool gone[2][kPerSide] = {};
    bool fighterGone[kFighters] = {};
    char plans[kPlanCapacity][48] = {};
    int planCount = 0;
};

Battle g_battle;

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


bool Start()
{
    g_battle = Battle{};
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    const char* names[2][kPerSide] = {{"Falcon", "Hawk"}, {"Raven", "Crow"}};
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPerSide; ++i) {
            g_battle.ships[side][i] =
                AiScenarioFighter(names[side][i], side + 1, 3000.0f * static_cast<float>(i), side == 0 ? -kHalfGap : kHalfGap);
            if (g_battle.ships[side][i] == nullptr) {
                return false;
            }
        }
    }
    Ship* carrier = g_battle.ships[0][0];
    for (int i = 0; i < kFighters; ++i) {
        Ship* f = AiScenarioFighter(i == 0 ? "Wasp" : "Hornet", 1, 0.0f, -kHalfGap);
        if (f == nullptr) {
            return false;
        }
        f->flags |= kAboard;
        g_battle.fighters[i] = f;
    }
    // The carrier owns its fighter list and launch location, as a loaded carrier does.
    auto* list = static_cast<Ship**>(std::calloc(kFighters, sizeof(Ship*)));
    auto* point = static_cast<FighterPoint*>(std::calloc(1, sizeof(FighterPoint)));
    if (list == nullptr || point == nullptr) {
        std::free(list);
        std::free(point);
        return false;
    }
    for (int i = 0; i < kFighters; ++i) {
        list[i] = g_battle.fighters[i];
    }
    point->start[2] = static_cast<float>(carrier->radius);
    point->direction[2] = 1.0f;
    // The location has never launched: its last launch lies beyond the launch interval (3 s of the
    // frame clock, which runs on real time while the scenario steps the world at fixed steps).
    point->lastLaunchMs = timeGetMs() - 3001u;
    carrier->fighters = list;
    carrier->fighterCount = kFighters;
    carrier->fighterPoints = point;
    carrier->fighterPointCount = 1;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPerSide; ++i) {
            GetShipAI(g_battle.ships[side][i])->Order("attack", 0, g_battle.ships[1 - side][i]);
        }
    }
    return true;
}

// Plans entered anywhere below the fight roots, each name kept once (a copy: plans end with
// their fight).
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
    for (const auto& side : g_battle.ships) {
        for (Ship* ship : side) {
            if (Listed(ship) && shipIsAlive(ship) != 0 && ship->ai != nullptr && ship->ai->Planner()->Root() != nullptr) {
                CountEntered(ship->ai->Planner()->Root(), 0);
            }
        }
    }
}

void Frame(int frame)
{
    Ship* carrier = g_battle.ships[0][0];
    if (frame == kLaunchFrame && !g_battle.gone[0][0]) {
        for (int i = 0; i < kFighters; ++i) {
            launchFighter(carrier, i, 0, g_battle.ships[1][i]);
        }
    }
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPerSide; ++i) {
            Ship* ship = g_battle.ships[side][i];
            if (g_battle.gone[side][i]) {
                continue;
            }
            if (!Listed(ship) || shipIsAlive(ship) == 0) {
                g_battle.gone[side][i] = true;
                ++g_battle.destroyed;
                continue;
            }
            shipPowerPass(ship);
            ship->impulse->output = 600.0f;
        }
    }
    collisionPassRun();
    if (frame % 30 == 0) {
        CountPlans();
    }
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPerSide; ++i) {
            if (!g_battle.gone[side][i] && EndOfDeath(g_battle.ships[side][i])) {
                g_battle.gone[side][i] = true;
                ++g_battle.destroyed;
            }
        }
    }
    for (int i = 0; i < kFighters; ++i) {
        if (!g_battle.fighterGone[i] && EndOfDeath(g_battle.fighters[i])) {
            g_battle.fighterGone[i] = true;
            ++g_battle.destroyed;
        }
    }
}

void Figures(char* out, size_t size)
{
    CountPlans();
    int launched = 0;
    for (Ship* f : g_battle.fighters) {
        launched += !Listed(f) || (f->flags & kAboard) == 0 ? 1 : 0;
    }
    std::snprintf(out, size, "plans %d destroyed %d fighters %d", g_battle.planCount, g_battle.destroyed, launched);
}

}  // namespace

extern const AiScenario kAiBattle = {
    "battle", Start, Frame, Figures, {9000.0f, 6000.0f, -9000.0f}, {1500.0f, 0.0f, 0.0f},
};
