// Scenario "warp": in Tarvos an escort is ordered to warp to a point beyond the planet Tarvos II
// with the sun in its way: it turns for at least eight seconds, warps out with its sounds, flies
// round the sun and the planet and stops facing the planet. A second escort warps to Vesk I in Vesk
// Reach: it turns, warps out, crosses in the three-second cruise and comes in there. The warps
// keep time by the clocks, so the scenario runs at the game's pace until both have ended.
// Figures: whether the first arrived and whether the second crossed (0 or 1 each).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/object.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/warpplans.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ship/power.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/space/galaxy.h"
#include "host/host_time.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr uint32_t kStepMs = 33;
constexpr double kStartDistance = 60000.0;

struct Warp {
    Ship* swift = nullptr;  // the in-system warp
    Ship* rover = nullptr;  // the warp to Vesk Reach
    Ship* planet = nullptr;
    QVSystem* vesk = nullptr;
    bool swiftWarped = false;
    bool roverWarped = false;
    int arrived = 0;
    int crossed = 0;
    uint32_t startMs = 0;
};

Warp g_warp;

int BodyNamed(const QVSystem* system, const char* name)
{
    for (int i = 0; system != nullptr && i < system->bodyCount; ++i) {
        if (system->bodies[i] != nullptr && std::strcmp(system->bodies[i]->name, name) == 0) {
            return i;
        }
    }
    return -1;
}

Ship* Escort(const char* name, const RVector& at)
{
    Ship* ship = AiScenarioFighter(name, 1, static_cast<float>(at.x), static_cast<float>(at.z));
    if (ship != nullptr) {
        shipSetPosition(ship, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    }
    return ship;
}

bool Start()
{
    g_warp = Warp{};
    const int here[3] = {0, 0, 0};
    QVSystem* tarvos = spaceFindSystem(here, here);
    const int planetIndex = BodyNamed(tarvos, "Tarvos II");
    const int sunIndex = BodyNamed(tarvos, "Tarvos");
    g_warp.vesk = spaceFindQVSystemByName("Vesk Reach");
    const int veskI = BodyNamed(g_warp.vesk, "Vesk I");
    if (planetIndex < 0 || sunIndex < 0 || veskI < 0 || tarvos->bodies[planetIndex]->orbit.ship == nullptr ||
        tarvos->bodies[sunIndex]->orbit.ship == nullptr) {
        std::fprintf(stderr, "showcase: the demo systems lack Tarvos II or Vesk I\n");
        return false;
    }
    g_warp.planet = tarvos->bodies[planetIndex]->orbit.ship;
    const RVector sun = ShipPosition(tarvos->bodies[sunIndex]->orbit.ship);
    const RVector planet = ShipPosition(g_warp.planet);
    // Beyond the sun as seen from the planet: the sun stands between the ship and its goal.
    const RVector away = RVector::Normalized(RVector::Difference(sun, planet));
    g_warp.swift = Escort("Swift", RVector::Sum(sun, RVector::Scaled(away, kStartDistance)));
    g_warp.rover = Escort("Rover", RVector::Sum(sun, RVector::Scaled(away, kStartDistance + 3000.0)));
    if (g_warp.swift == nullptr || g_warp.rover == nullptr) {
        return false;
    }
    // The point 30000 past the planet on the far side: the course must go round the bodies.
    RShipAI* swift = GetShipAI(g_warp.swift);
    swift->AddPlan(new WarpToPlanetInSameSystemPlan(swift, planetIndex, RVector(0.0, 0.0, 30000.0)));
    SetShipAIFlags(g_warp.swift, kShipAIOn | kShipAIFlies);
    RShipAI* rover = GetShipAI(g_warp.rover);
    const double standOff = DistanceFromPlanetCenterToWarpTo(g_warp.rover, g_warp.vesk->location.quadrant,
                                                             g_warp.vesk->location.sector,
                                                             g_warp.vesk->location.system, veskI);
    if (OrderWarpToPlanetInAnotherSystem(rover, "Vesk Reach", veskI, RVector(0.0, 0.0, -standOff)) == 0) {
        std::fprintf(stderr, "showcase: Rover was not given its warp\n");
        return false;
    }
    g_warp.startMs = host_tick_count();
    return true;
}

bool InVesk(const Ship* ship)
{
    const GalaxyLocation& at = g_warp.vesk->location;
    return std::memcmp(ship->quadrant, at.quadrant, sizeof at.quadrant) == 0 &&
           std::memcmp(ship->sector, at.sector, sizeof at.sector) == 0 &&
           std::memcmp(ship->system, at.system, sizeof at.system) == 0;
}

void Frame(int frame)
{
    for (Ship* ship : {g_warp.swift, g_warp.rover}) {
        shipPowerPass(ship);
    }
    g_warp.swiftWarped = g_warp.swiftWarped || IsShipInWarp(g_warp.swift) != 0;
    g_warp.roverWarped = g_warp.roverWarped || IsShipInWarp(g_warp.rover) != 0;
    if (g_warp.arrived == 0 && g_warp.swiftWarped && (g_warp.swift->aiFlags & kShipAIOn) == 0) {
        g_warp.arrived = 1;
        std::fprintf(stderr, "showcase: Swift stopped at frame %d\n", frame);
    }
    if (g_warp.crossed == 0 && g_warp.roverWarped && InVesk(g_warp.rover) &&
        IsShipInWarpSequence(g_warp.rover) == 0) {
        g_warp.crossed = 1;
        std::fprintf(stderr, "showcase: Rover came in at Vesk Reach at frame %d\n", frame);
    }
    // Follow Swift from behind and above once it has left.
    if (g_warp.swiftWarped) {
        const RVector s = ShipPosition(g_warp.swift);
        const RVector f = ShipOrientation(g_warp.swift).GetColumn(2);
        const float at[3] = {static_cast<float>(s.x - f.x * 3000.0), static_cast<float>(s.y + 1200.0),
                             static_cast<float>(s.z - f.z * 3000.0)};
        const float look[3] = {static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.z)};
        AiScenarioAimCamera(at, look);
    }
    // The warps keep time by the clocks: the frames wait for them until both warps have ended.
    if (g_warp.arrived == 0 || g_warp.crossed == 0) {
        const uint32_t due = g_warp.startMs + static_cast<uint32_t>(frame) * kStepMs;
        const uint32_t now = host_tick_count();
        if (static_cast<int32_t>(due - now) > 0) {
            host_sleep_ms(due - now);
        }
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "arrived %d crossed %d", g_warp.arrived, g_warp.crossed);
    const RVector p = ShipPosition(g_warp.swift);
    const RVector toPlanet = RVector::Normalized(RVector::Difference(ShipPosition(g_warp.planet), p));
    const RVector q = ShipPosition(g_warp.planet);
    std::fprintf(stderr, "showcase: Swift at (%.0f %.0f %.0f), nose on the planet %.3f (planet %.0f %.0f %.0f)\n", p.x,
                 p.y, p.z, RVector::Dot(ShipOrientation(g_warp.swift).GetColumn(2), toPlanet), q.x, q.y, q.z);
}

}  // namespace

extern const AiScenario kAiWarp = {
    "warp", Start, Frame, Figures, {60000.0f, 20000.0f, -60000.0f}, {0.0f, 250.0f, 4500.0f},
};
