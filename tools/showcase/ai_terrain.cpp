// Scenario "terrain": a planet of the current star system gains a spherical atmosphere and an
// asteroid belt for the run. One escort starts inside the atmosphere and flies out of it, one
// loiters in the belt, one hides behind the planet from an enemy, one warps to a ship 90000 away
// and one searches for a ship. The scenario runs no ship pass: each frame gives the Warp systems
// their power and steps their state, and the frames are the clock, so the warp's turn keeps its
// time however fast the frames are counted. Figures: the ships that left terrain and the warps ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/cloaksearch.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/tasks/freespace.h"
#include "game/ai/tasks/leaveterrain.h"
#include "game/base/clock.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/space/galaxy.h"
#include "tools/showcase/ai_scenarios.h"
#include "tools/showcase/ai_terrain_bodies.h"

namespace {

constexpr double kStepSeconds = 1.0 / 30.0;

struct Terrain {
    Ship* planet = nullptr;
    QVBody* atmosphere = nullptr;
    QVBody* belt = nullptr;
    Ship* leaver = nullptr;
    Ship* jumper = nullptr;
    Ship* quarry = nullptr;
    int exited = 0;
    int warped = 0;
    double clockStart = 0.0;
};

Terrain g_terrain;

// The game clock is kept at least at the frames run.
void HoldClockToFrames(int frame)
{
    const double want = g_terrain.clockStart + frame * kStepSeconds;
    const double now = timeGetSeconds();
    if (now < want) {
        timeAdvance(want - now);
    }
}

// What the ship pass does for a drive in the game: its power for the next frame and its state step,
// so a drive put to use comes on line.
void PowerWarpDrives()
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (Resource* warp = ship->warp; warp != nullptr && (ship->flags & kShipDeletePending) == 0) {
            warp->currentPower = warp->functions[kResFunctionOutput].phigh;
            resourceStatePass(warp);
        }
    }
}

Ship* Escort(const char* name, const RVector& at, int team)
{
    Ship* ship =
        AiScenarioShip("TVS Kite", name, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    if (ship != nullptr) {
        ship->team = team;
        AiScenarioTuneEscort(ship);
    }
    return ship;
}

bool Start()
{
    g_terrain = Terrain{};
    Ship* probe = AiScenarioShip("TVS Kite", "Probe", 0.0f, 0.0f, 0.0f);
    ScenarioTerrain terrain;
    if (!AiScenarioAddTerrain("terrain", probe, terrain)) {
        return false;
    }
    Ship* planet = terrain.planet;
    g_terrain.planet = planet;
    g_terrain.atmosphere = terrain.atmosphere;
    g_terrain.belt = terrain.belt;
    const double r = planet->radius;

    teamSetRelationship(1, 2, kTeamHostile);
    teamSetRelationship(2, 1, kTeamHostile);
    const RVector c = ShipPosition(planet);
    const auto at = [&](double x, double y, double z) { return RVector(c.x + x, c.y + y, c.z + z); };
    g_terrain.leaver = Escort("Leaver", at(0.0, 0.0, r + 2000.0), 1);
    Ship* loiterer = Escort("Loiterer", at(r + 14000.0, 0.0, 0.0), 1);
    Ship* hider = Escort("Hider", at(-(r + 8000.0), 0.0, 0.0), 1);
    Ship* seeker = Escort("Seeker", at(-(r + 30000.0), 0.0, 0.0), 2);
    g_terrain.jumper = Escort("Jumper", at(0.0, 20000.0, -(r + 30000.0)), 1);
    g_terrain.quarry = Escort("Quarry", at(0.0, 20000.0, -(r + 120000.0)), 2);
    Ship* searcher = Escort("Searcher", at(0.0, -20000.0, 0.0), 1);
    Ship* ghost = Escort("Ghost", at(3000.0, -20000.0, 6000.0), 2);
    if (g_terrain.leaver == nullptr || loiterer == nullptr || hider == nullptr || seeker == nullptr ||
        g_terrain.jumper == nullptr || g_terrain.quarry == nullptr || searcher == nullptr || ghost == nullptr) {
        return false;
    }
    probe->flags |= kShipHidden;
    RShipAI* a = GetShipAI(g_terrain.leaver);
    a->AddPlan(new LeaveTerrainPlan(a, g_terrain.atmosphere));
    a = GetShipAI(loiterer);
    a->AddPlan(new LoiterInAsteroidBeltPlan(a, g_terrain.belt, RVector(1.0, 0.0, 0.0)));
    a = GetShipAI(hider);
    a->AddPlan(new HideBehindPlanetPlan(a, seeker));
    a = GetShipAI(g_terrain.jumper);
    a->lastWarpTime = -100.0;
    a->AddPlan(new WarpToWhereTargetShipIsAtPlan(a, g_terrain.quarry));
    a = GetShipAI(searcher);
    a->AddPlan(new SearchForCloakedShipPlan(a, ghost, 511));
    g_terrain.clockStart = timeGetSeconds();
    PowerWarpDrives();
    return true;
}

void Frame(int frame)
{
    HoldClockToFrames(frame);
    PowerWarpDrives();
    if (g_terrain.exited == 0 && FindTerrainContainingShip(g_terrain.leaver) == nullptr) {
        g_terrain.exited = 1;
    }
    if (g_terrain.warped == 0 && RVector::Length(RVector::Difference(ShipPosition(g_terrain.jumper),
                                                                     ShipPosition(g_terrain.quarry))) < 30000.0) {
        g_terrain.warped = 1;
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "exited %d warped %d", g_terrain.exited, g_terrain.warped);
}

}  // namespace

extern const AiScenario kAiTerrain = {
    "terrain", Start, Frame, Figures, {0.0f, 60000.0f, -60000.0f}, {0.0f, 0.0f, 0.0f},
};
