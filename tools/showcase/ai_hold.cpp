// Scenario "hold": a demo escort, the Courier, is sent to a point past two hostile pickets that
// wait for enemies within 10000; its escort, the Shepherd, is ordered to follow it; a third, the
// Runner, is sent around the pickets to a point of its own. The pickets must engage, the escort
// must keep station behind the Courier, the Runner must arrive. Figures: whether the escort
// followed (within 6000 of the Courier in nine frames of ten from frame 600 on while the Courier
// flies), the pickets that engaged, whether the Runner arrived (within 2000 of its point).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/plans/waitplan.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr float kCourierStart = -20000.0f;
constexpr float kCourierGoal = 30000.0f;
constexpr float kRunnerY = 2500.0f;
constexpr double kPicketRange = 10000.0;
constexpr double kStation = 6000.0;
constexpr double kArrived = 2000.0;
constexpr int kSettle = 600;

struct Hold {
    Ship* courier = nullptr;
    Ship* shepherd = nullptr;
    Ship* runner = nullptr;
    Ship* pickets[2] = {};
    bool engaged[2] = {};
    int measured = 0;
    int onStation = 0;
};

Hold g_hold;

Ship* Tuned(const char* name, int team, float x, float y, float z)
{
    Ship* ship = AiScenarioShip("TVS Kite", name, x, y, z);
    if (ship != nullptr) {
        AiScenarioTuneEscort(ship);
        ship->team = team;
    }
    return ship;
}

bool Start()
{
    g_hold = Hold{};
    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    g_hold.courier = Tuned("Courier", 1, 0.0f, 0.0f, kCourierStart);
    g_hold.shepherd = Tuned("Shepherd", 1, 1500.0f, 0.0f, kCourierStart - 3000.0f);
    g_hold.runner = Tuned("Runner", 1, 0.0f, kRunnerY, kCourierStart);
    g_hold.pickets[0] = Tuned("Picket", 2, 2500.0f, 0.0f, 0.0f);
    g_hold.pickets[1] = Tuned("Sentry", 2, -2500.0f, 1500.0f, 6000.0f);
    for (Ship* s : {g_hold.courier, g_hold.shepherd, g_hold.runner, g_hold.pickets[0], g_hold.pickets[1]}) {
        if (s == nullptr) {
            return false;
        }
    }
    RShipAI* courier = GetShipAI(g_hold.courier);
    courier->AddPlan(new GoToPlan(courier, RVector(0.0, 0.0, kCourierGoal)));
    OrderFollow(GetShipAI(g_hold.shepherd), g_hold.courier);
    RShipAI* runner = GetShipAI(g_hold.runner);
    runner->AddPlan(new GoToPtAvoidingEnemiesPlan(runner, RVector(0.0, kRunnerY, kCourierGoal)));
    for (Ship* picket : g_hold.pickets) {
        RShipAI* agent = GetShipAI(picket);
        agent->AddPlan(new WaitPlan(agent, kPicketRange));
    }
    return true;
}

void Frame(int frame)
{
    for (int i = 0; i < 2; ++i) {
        const Ship* picket = g_hold.pickets[i];
        if (!g_hold.engaged[i] && picket->ai != nullptr && picket->ai->RootPlanName() != nullptr &&
            std::strcmp(picket->ai->RootPlanName(), "FightPlan") == 0) {
            g_hold.engaged[i] = true;
        }
    }
    const bool flying = shipIsAlive(g_hold.courier) != 0 && (g_hold.courier->aiFlags & kShipAIOn) != 0;
    if (frame >= kSettle && flying && shipIsAlive(g_hold.shepherd) != 0) {
        ++g_hold.measured;
        const double gap = AiScenarioHullGap(g_hold.courier, g_hold.shepherd) + g_hold.courier->radius +
                           g_hold.shepherd->radius;
        g_hold.onStation += gap < kStation ? 1 : 0;
    }
}

void Figures(char* out, size_t size)
{
    const int followed = g_hold.measured > 0 && g_hold.onStation * 10 >= g_hold.measured * 9 ? 1 : 0;
    const int engaged = (g_hold.engaged[0] ? 1 : 0) + (g_hold.engaged[1] ? 1 : 0);
    const RVector goal(0.0, kRunnerY, kCourierGoal);
    const int arrived = RVector::Length(RVector::Difference(ShipPosition(g_hold.runner), goal)) < kArrived ? 1 : 0;
    std::snprintf(out, size, "followed %d engaged %d arrived %d", followed, engaged, arrived);
    std::fprintf(stderr, "showcase: the escort was on station %d of %d frames\n", g_hold.onStation, g_hold.measured);
}

}  // namespace

extern const AiScenario kAiHold = {
    "hold", Start, Frame, Figures, {12000.0f, 6000.0f, -8000.0f}, {0.0f, 0.0f, 2000.0f},
};
