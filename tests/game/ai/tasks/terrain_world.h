// A star system for the terrain tests: home (0,0,0) where the test world puts its ships, with a
// planet ship "Vesta" of radius 1000 at the origin, its atmosphere (body 0, subtype 10, radii
// 20000) and its belt (body 1, radii 50000 to 60000, thickness 2000). The bodies are the test's
// own; tear-down empties the system before freeing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace terrainworld {

// The system and its bodies; fixtures call Build in SetUp and Free in TearDown.
class Terrain {
protected:
    void Build()
    {
        spaceBuildKeyTable();
        spaceClearSystemIndex();
        ASSERT_TRUE(spaceAllocQVSystems(1));
        home_ = spaceQVSystem(0);
        std::snprintf(home_->name, sizeof home_->name, "Home");
        home_->location = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        spaceSetSystemIndex(0, 0);
        planet_ = Add("Vesta", 1000.0f, {0, 0, 0});
        planet_->flags2 |= kShip2Celestial;
        std::snprintf(planetBody_.name, sizeof planetBody_.name, "Vesta");
        planetBody_.type = kQVBodyPlanet;
        planetBody_.orbit.ship = planet_;
        std::snprintf(atmosphere_.name, sizeof atmosphere_.name, "VestaAir");
        atmosphere_.type = kQVBodyLayer;
        atmosphere_.subtype = 10;
        atmosphere_.layer.parentName = vesta_;
        atmosphere_.layer.parent = &planetBody_;
        SetRadii(20000.0f, 20000.0f, 20000.0f);
        std::snprintf(belt_.name, sizeof belt_.name, "VestaBelt");
        belt_.type = kQVBodyBelt;
        belt_.belt.parentName = vesta_;
        belt_.belt.parent = &planetBody_;
        belt_.belt.innerRadius = 50000.0f;
        belt_.belt.outerRadius = 60000.0f;
        belt_.belt.height = 2000.0f;
        home_->bodies[0] = &atmosphere_;
        home_->bodies[1] = &belt_;
        home_->bodies[2] = &planetBody_;
        home_->bodyCount = 3;
    }
    void Free()
    {
        world_.ShutdownAI();
        home_->bodyCount = 0;
        for (QVBody*& body : home_->bodies) {
            body = nullptr;
        }
        spaceFreeQVSystems();
        spaceClearSystemIndex();
    }
    void SetRadii(float a, float b, float c)
    {
        atmosphere_.layer.radius[0] = a;
        atmosphere_.layer.radius[1] = b;
        atmosphere_.layer.radius[2] = c;
    }
    Ship* Add(const char* name, float radius, const RVector& at, int team = 1)
    {
        Ship* ship = world_.AddShip(name, team, at);
        ship->radius = radius;
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        return ship;
    }

    aiworld::World world_;
    QVSystem* home_ = nullptr;
    Ship* planet_ = nullptr;
    char vesta_[6] = "Vesta";
    QVBody planetBody_{};
    QVBody atmosphere_{};
    QVBody belt_{};
};

// With the debug output captured into testdebug::text.
class TerrainWorld : public ::testing::Test, public Terrain {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        Build();
    }
    void TearDown() override
    {
        Free();
        debug_set_output(nullptr);
    }
};

}  // namespace terrainworld
