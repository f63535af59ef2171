// Scenario "attackruns": a demo escort attacks a second one 9000 away, choosing among the dive
// runs, the fast orbit attack and circling behind; the target turns to fight in place, follows or
// breaks away, and answers being overrun with the emergency reverse and stop. Both fire with every weapon; their power pass
// runs each frame so that fire requests are carried out. Figures: the distinct plans entered (both
// ships together) and the weapon hits (frames in which either ship took new damage from the other).
#include <cstdio>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/attackruns.h"
#include "game/ai/plans/closecombat.h"
#include "game/ai/plans/emergency.h"
#include "game/ai/plans/orbitattack.h"
#include "game/ai/plans/retreat.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/damage_stats.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr float kHalfGap = 4500.0f;

struct Runs {
    Ship* ships[2] = {};
    RPlan* roots[2] = {};
    double dealt = 0.0;
    int hits = 0;
};

Runs g_runs;

class AttackChoicePlan : public RPlan {
public:
    explicit AttackChoicePlan(RIA* agent) : RPlan("AttackChoicePlan", kChoice, agent) {}
};

Ship* Launch(const char* name, int team, float z)
{
    Ship* ship = AiScenarioShip("TVS Kite", name, 0.0f, 0.0f, z);
    if (ship == nullptr) {
        return nullptr;
    }
    ship->team = team;
    AiScenarioTuneEscort(ship);
    if (z > 0.0f) {
        PlaceShipFacing(ship, nullptr, ShipPosition(ship), RVector(1.0, 0.0, -1.0));
    }
    return ship;
}

RShipAI* Aim(Ship* ship, Ship* enemy)
{
    RShipAI* agent = GetShipAI(ship);
    agent->target = enemy;
    ship->targetKind = 1;
    ship->targetShip = enemy;
    return agent;
}

RPlan* ArmAttacker(Ship* ship, Ship* enemy)
{
    RShipAI* agent = Aim(ship, enemy);
    auto* root = new AttackChoicePlan(agent);
    root->AddChildren(new DiveNowPlan("DiveNow2000", 2000.0, agent), new DiveToSidePlan(agent),
                      new EvasiveRunPlan(agent), new FastOrbitAttackPlan(agent, enemy),
                      new CircleBehindEnemyPlan(agent, enemy));
    agent->AddPlan(root);
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return root;
}

RPlan* ArmTarget(Ship* ship, Ship* enemy)
{
    RShipAI* agent = Aim(ship, enemy);
    auto* root = new AttackChoicePlan(agent);
    root->AddChildren(new EmergencyReverseManeuverPlan1(agent, enemy), new EmergencyStopManeuverPlan1(agent, enemy),
                      new FightInPlacePlan(agent, enemy), new FaceAndFollowPlan(agent, enemy),
                      new SimpleRetreatPlan(agent, enemy));
    agent->AddPlan(root);
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return root;
}

bool Start()
{
    g_runs = Runs{};
    statsReset();
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    g_runs.ships[0] = Launch("Hawk", 1, -kHalfGap);
    g_runs.ships[1] = Launch("Heron", 2, kHalfGap);
    if (g_runs.ships[0] == nullptr || g_runs.ships[1] == nullptr) {
        return false;
    }
    g_runs.roots[0] = ArmAttacker(g_runs.ships[0], g_runs.ships[1]);
    g_runs.roots[1] = ArmTarget(g_runs.ships[1], g_runs.ships[0]);
    return true;
}

void Frame(int)
{
    if (AiScenarioFightFrame(g_runs.ships[0], g_runs.ships[1], g_runs.dealt)) {
        ++g_runs.hits;
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "plans %d hits %d", AiScenarioPlansEntered(g_runs.roots, 2), g_runs.hits);
    for (const RPlan* root : g_runs.roots) {
        for (const RPlan* c = root != nullptr ? root->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
            std::fprintf(stderr, "showcase: %s entered %d times\n", c->Name(), static_cast<int>(c->TimesEntered()));
        }
    }
}

}  // namespace

extern const AiScenario kAiAttackRuns = {
    "attackruns", Start, Frame, Figures, {6000.0f, 4000.0f, -6000.0f}, {0.0f, 0.0f, 0.0f},
};
