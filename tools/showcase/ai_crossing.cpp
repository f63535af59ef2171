// Scenario "crossing": two demo escorts nose to nose 20000 apart, each steered to the other's start
// with full avoidance; they must bank round each other and pass without touching. Figures: the
// least hull gap seen and the frames with hulls overlapping.
#include <cstdio>
#include <new>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr float kHalfGap = 10000.0f;
constexpr float kSpeed = 600.0f;

struct Crossing {
    Ship* ships[2] = {};
    double closest = 1e30;
    int contacts = 0;
};

Crossing g_crossing;

// Flies at full speed to a point, nose on the point, avoiding ships and fire.
class FlyThroughPlan : public RPlan {
public:
    FlyThroughPlan(RIA* agent, const RVector& goal, const RVector& facing)
        : RPlan("FlyThroughPlan", agent), goal_(goal), facing_(facing)
    {
    }
    RProcess* CreateProcess() override
    {
        RProcess* p = new (std::nothrow) RUpdateShipCoords(NewObjectCell(nullptr), NewVectorCell(goal_),
                                                           NewVectorCell(facing_),
                                                           NewIntCell(kSteerAvoidShips | kSteerAvoidFire));
        if (p == nullptr) {
            throw MemoryExhausted();
        }
        return p;
    }

private:
    RVector goal_;
    RVector facing_;
};

// Quick, agile escorts: the engine at full output without the power pass, thrust and turn limits.
void Tune(Ship* ship)
{
    if (ship->impulse != nullptr) {
        ship->impulse->output = kSpeed;
    }
    const float thrust[3] = {300.0f, 300.0f, 300.0f};
    const float turn[3] = {0.8f, 0.8f, 1.2f};
    const float turnAccel[3] = {1.0f, 1.0f, 1.5f};
    for (int i = 0; i < 3; ++i) {
        ship->maxAcceleration[i] = thrust[i];
        ship->maxAngularVelocity[i] = turn[i];
        ship->maxAngularAcceleration[i] = turnAccel[i];
    }
}

Ship* Launch(const char* name, float z, float facing)
{
    Ship* ship = AiScenarioShip("TVS Kite", name, 0.0f, 0.0f, z);
    if (ship == nullptr) {
        return nullptr;
    }
    Tune(ship);
    if (facing < 0.0f) {
        PlaceShipFacing(ship, nullptr, ShipPosition(ship), RVector(0.0, 0.0, -1.0));
    }
    const RVector goal(0.0, 0.0, -z);
    RShipAI* agent = GetShipAI(ship);
    agent->AddPlan(new FlyThroughPlan(agent, goal, RVector(0.0, 0.0, facing)));
    return ship;
}

bool Start()
{
    g_crossing = Crossing{};
    g_crossing.ships[0] = Launch("Arrow", -kHalfGap, 1.0f);
    g_crossing.ships[1] = Launch("Dart", kHalfGap, -1.0f);
    return g_crossing.ships[0] != nullptr && g_crossing.ships[1] != nullptr;
}

void Frame(int)
{
    const double gap = AiScenarioHullGap(g_crossing.ships[0], g_crossing.ships[1]);
    if (gap < g_crossing.closest) {
        g_crossing.closest = gap;
    }
    if (gap < 0.0) {
        ++g_crossing.contacts;
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "closest %.0f contacts %d", g_crossing.closest, g_crossing.contacts);
}

}  // namespace

extern const AiScenario kAiCrossing = {
    "crossing", Start, Frame, Figures, {14000.0f, 3000.0f, -6000.0f}, {0.0f, 0.0f, 0.0f},
};
