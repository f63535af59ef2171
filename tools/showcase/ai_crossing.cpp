// Scenario "crossing": two demo escorts nose to nose 20000 apart, each steered to the other's start
// with full avoidance, while a warship off to the side fires photons across their path; they must
// bank round each other, dodge the shots and pass without touching. Figures: the least hull gap
// seen and the frames with hulls overlapping.
#include <cstdio>
#include <new>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr float kHalfGap = 10000.0f;

constexpr float kGunnerX = 3000.0f;
constexpr float kShotSpeed = 900.0f;
constexpr int32_t kShotLifeMs = 8000;
constexpr const char* kShotModel = "cargopod";
constexpr int kFirstShot = 300;
constexpr int kLastShot = 700;
constexpr int kShotEvery = 30;
// Where along the path each shot crosses, in turn.
constexpr float kShotLanes[] = {-600.0f, -200.0f, 200.0f, 600.0f};

struct Crossing {
    Ship* ships[2] = {};
    Ship* gunner = nullptr;
    int shots = 0;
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


Ship* Launch(const char* name, float z, float facing)
{
    Ship* ship = AiScenarioShip("TVS Kite", name, 0.0f, 0.0f, z);
    if (ship == nullptr) {
        return nullptr;
    }
    AiScenarioTuneEscort(ship);
    if (facing < 0.0f) {
        PlaceShipFacing(ship, nullptr, ShipPosition(ship), RVector(0.0, 0.0, -1.0));
    }
    const RVector goal(0.0, 0.0, -z);
    RShipAI* agent = GetShipAI(ship);
    agent->AddPlan(new FlyThroughPlan(agent, goal, RVector(0.0, 0.0, facing)));
    return ship;
}

// A photon from the warship's Secondary bank, sent straight across the path.
void FireAcross(int lane)
{
    WeaponBank& bank = g_crossing.gunner->banks[1];
    Shot* shot = bank.mountCount > 0 ? shotCreate(&bank.mounts[0]) : nullptr;
    if (shot == nullptr) {
        return;
    }
    const float at[3] = {kGunnerX, 0.0f, kShotLanes[lane % 4]};
    for (int i = 0; i < 3; ++i) {
        shot->position[i] = shot->previous[i] = at[i];
        shot->aim[i] = shot->direction[i] = i == 0 ? -1.0f : 0.0f;
        shot->velocity[i] = i == 0 ? -kShotSpeed : 0.0f;
    }
    shot->speed = shot->maxSpeed = kShotSpeed;
    shot->acceleration = 0.0f;
    shot->lifetime = kShotLifeMs;
    ++g_crossing.shots;
}

bool Start()
{
    g_crossing = Crossing{};
    g_crossing.gunner = AiScenarioShip("TVS Vanguard", "Gunner", kGunnerX, 0.0f, 0.0f);
    if (g_crossing.gunner == nullptr) {
        return false;
    }
    // The demo data has no photon graphic: the shots are drawn as the demo cargo pod.
    WeaponBank& photons = g_crossing.gunner->banks[1];
    std::snprintf(photons.kindName, sizeof photons.kindName, "%s", kShotModel);
    if (shotLoadGraphic(kShotModel) == 0) {
        std::fprintf(stderr, "showcase: no model %s for the gunner's shots\n", kShotModel);
    }
    g_crossing.ships[0] = Launch("Arrow", -kHalfGap, 1.0f);
    g_crossing.ships[1] = Launch("Dart", kHalfGap, -1.0f);
    return g_crossing.ships[0] != nullptr && g_crossing.ships[1] != nullptr;
}

void Frame(int frame)
{
    if (frame >= kFirstShot && frame <= kLastShot && (frame - kFirstShot) % kShotEvery == 0) {
        FireAcross((frame - kFirstShot) / kShotEvery);
    }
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
    std::fprintf(stderr, "showcase: %d shots fired across the path\n", g_crossing.shots);
}

}  // namespace

extern const AiScenario kAiCrossing = {
    "crossing", Start, Frame, Figures, {2500.0f, 900.0f, -1500.0f}, {0.0f, 0.0f, 0.0f},
};
