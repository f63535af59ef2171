// Scenario "duel": two escorts of hostile teams, 12000 apart and nose to nose, each with a
// choice among the close-combat, pot-shot and retreat tactics under a cloak monitor. They fight
// with phasers and seeking torpedoes; their power pass runs each frame so that fire requests are
// carried out. Figures: the distinct tactics entered (both ships together) and the weapon hits
// (frames in which either ship took new damage from the other); on stderr, how long torpedoes flew
// guided and how near one came to its target's centre.
#include <cstdio>
#include <cstring>
#include <new>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/closecombat.h"
#include "game/ai/plans/photonai.h"
#include "game/ai/plans/potshots.h"
#include "game/ai/plans/retreat.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/damage_stats.h"
#include "game/ship/shot.h"
#include "game/ship/team.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr float kHalfGap = 6000.0f;
struct Duel {
    Ship* ships[2] = {};
    RPlan* roots[2] = {};
    double dealt = 0.0;
    int hits = 0;
    int guidedFrames = 0;
    double closestGuided = 1e30;  // nearest a guided torpedo came to its target's centre
};

Duel g_duel;

// The tactic choice of a duellist: its own process watches the cloak for the whole fight.
class DuelPlan : public RPlan {
public:
    explicit DuelPlan(RIA* agent) : RPlan("DuelPlan", kChoice, agent) {}
    RProcess* CreateProcess() override
    {
        RProcess* p = new (std::nothrow) MonitorCloaking();
        if (p == nullptr) {
            throw MemoryExhausted();
        }
        return p;
    }
};



RPlan* Arm(Ship* ship, Ship* enemy)
{
    RShipAI* agent = GetShipAI(ship);
    agent->target = enemy;
    ship->targetKind = 1;
    ship->targetShip = enemy;
    auto* root = new DuelPlan(agent);
    root->AddChildren(new HighSpeedPotShotsFromDistancePlan(agent, enemy), new FightInPlacePlan(agent, enemy),
                      new FaceAndFollowPlan(agent, enemy), new DiveFullVelPlan(agent, enemy),
                      new DiveHalfVelPlan(agent, enemy), new SimpleRetreatPlan(agent, enemy),
                      new PolarRetreatPlan(agent, enemy));
    agent->AddPlan(root);
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return root;
}

bool Start()
{
    g_duel = Duel{};
    statsReset();
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    g_duel.ships[0] = AiScenarioFighter("Falcon", 1, 0.0f, -kHalfGap);
    g_duel.ships[1] = AiScenarioFighter("Raven", 2, 0.0f, kHalfGap);
    if (g_duel.ships[0] == nullptr || g_duel.ships[1] == nullptr) {
        return false;
    }
    g_duel.roots[0] = Arm(g_duel.ships[0], g_duel.ships[1]);
    g_duel.roots[1] = Arm(g_duel.ships[1], g_duel.ships[0]);
    return true;
}

void Frame(int)
{
    for (Shot* shot = shotNext(nullptr); shot != nullptr; shot = shotNext(shot)) {
        if (Ship* target = PhotonAITarget(shot->guidance)) {
            ++g_duel.guidedFrames;
            const double d = RVector::Length(RVector::Difference(RVector::FromArray(shot->position), ShipPosition(target)));
            g_duel.closestGuided = d < g_duel.closestGuided ? d : g_duel.closestGuided;
        }
    }
    if (AiScenarioFightFrame(g_duel.ships[0], g_duel.ships[1], g_duel.dealt)) {
        ++g_duel.hits;
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "plans %d hits %d", AiScenarioPlansEntered(g_duel.roots, 2), g_duel.hits);
    if (g_duel.guidedFrames == 0) {
        std::fprintf(stderr, "showcase: no guided torpedo yet\n");
    } else {
        std::fprintf(stderr, "showcase: guided torpedo frames %d, closest pass %.0f from a target's centre\n",
                     g_duel.guidedFrames, g_duel.closestGuided);
    }
}

}  // namespace

extern const AiScenario kAiDuel = {
    "duel", Start, Frame, Figures, {5000.0f, 3000.0f, -5000.0f}, {0.0f, 0.0f, 0.0f},
};
