// The demo's star systems as scripts/demo packs them: they install, entering the first builds its
// sun, planets and moon as ships in orbit, and after leaving space entering builds them again.
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/space/belt.h"
#include "game/space/bodies.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/space.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path demoFolder()
{
    static const fs::path folder = testtmp::layOutDemo("demo_systems");
    return folder;
}

struct DemoSystemsTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_FALSE(demoFolder().empty()) << "scripts/demo failed"; }
    void SetUp() override
    {
        mathInitTables();
        ASSERT_TRUE(testtmp::openDemoDatabase(demoFolder()));
        shipCatalogInit();
        shipModuleInit();
        spaceInit();
        // No star system is current yet, as in a fresh game, whatever an earlier test left.
        spaceForgetLocation();
    }
    void TearDown() override
    {
        spaceUnloadBodies();
        shipFreeAll();
        spaceShutdown();
        spaceForgetLocation();
        shipCatalogShutdown();
        engineResetCallbacks();
        interpretHandlesReset();
        interpretClearCleanupHooks();
        interpretSetPathHook(nullptr);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

int shipCount()
{
    int n = 0;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        ++n;
    }
    return n;
}

TEST_F(DemoSystemsTest, SystemsInstall)
{
    ASSERT_EQ(spaceQVCount(), 2);
    const int sector[3] = {0, 0, 0};
    const int first[3] = {0, 0, 0};
    const int second[3] = {1, 0, 0};
    ASSERT_NE(spaceFindSystem(sector, first), nullptr);
    EXPECT_STREQ(spaceFindSystem(sector, first)->name, "Tarvos");
    EXPECT_STREQ(spaceFindSystem(sector, second)->name, "Vesk Reach");
    EXPECT_EQ(spaceFindSystem(sector, first)->bodyCount, 5);
    ASSERT_EQ(spaceCatalogCount(), 1);
    EXPECT_STREQ(spaceCatalogEntry(0)->name, "Orlan");
    EXPECT_EQ(spaceCatalogEntry(0)->star, 1025);
    EXPECT_EQ(spaceQuadrantMapAt(1, 0, 0), 1);
    EXPECT_EQ(spaceQuadrantMapAt(3, 3, 3), 2);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(DemoSystemsTest, EnteringBuildsBodyShipsAndReenteringBuildsThemAgain)
{
    ASSERT_EQ(spaceSetPositionByName("tarvos"), 1);
    const QVSystem* tarvos = spaceFindQVSystemByName("Tarvos");
    ASSERT_NE(tarvos, nullptr);
    EXPECT_EQ(tarvos->flags & kQVBodiesBuilt, kQVBodiesBuilt);
    // Every body but the belt round the sun is a ship.
    ASSERT_EQ(tarvos->bodies[1]->type, kQVBodyBelt);
    EXPECT_EQ(beltsCount(), 1);
    EXPECT_EQ(beltsRocksAlive(0, 0), 8 * 36);
    for (int i = 0; i < tarvos->bodyCount; ++i) {
        if (i == 1) {
            continue;
        }
        const Ship* ship = tarvos->bodies[i]->orbit.ship;
        ASSERT_NE(ship, nullptr) << tarvos->bodies[i]->name;
        EXPECT_STREQ(ship->name, tarvos->bodies[i]->name);
        EXPECT_NE(ship->flags2 & kShip2Celestial, 0u);
    }
    const Ship* sun = tarvos->bodies[0]->orbit.ship;
    const Ship* moon = tarvos->bodies[4]->orbit.ship;
    const Ship* planet = tarvos->bodies[3]->orbit.ship;
    EXPECT_FLOAT_EQ(sun->scale, 4.0f);
    EXPECT_NE(planet->ai, nullptr) << "planets are ordered to orbit their sun";
    const float dx = moon->model->position.x - planet->model->position.x;
    const float dy = moon->model->position.y - planet->model->position.y;
    const float dz = moon->model->position.z - planet->model->position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Between periapsis and apoapsis of its orbit (semi-axes 300 and 280, round a focus).
    EXPECT_GE(distance, 190.0f) << "the moon is placed on its orbit round its planet";
    EXPECT_LE(distance, 410.0f);
    const int built = shipCount();

    // The last body's position for the warp-in code: its ship, lowered by ten of its radii.
    float at[3] = {};
    spaceGetQVBodyPosition(spaceCurrentLocation.quadrant, spaceCurrentLocation.sector, spaceCurrentLocation.system, -1,
                           at);
    EXPECT_FLOAT_EQ(at[0], moon->model->position.x);
    EXPECT_FLOAT_EQ(at[2], moon->model->position.z - 10.0f * moon->radius);
    EXPECT_FLOAT_EQ(spaceBodyShipRadius(sun), sun->model->radius) << "no atmosphere round the sun";

    // Stepping into the next system builds its bodies without making it current.
    int system[3] = {0, 0, 0};
    int sector[3] = {0, 0, 0};
    int quadrant[3] = {0, 0, 0};
    const int step[3] = {1, 0, 0};
    spaceLoadAdjacentSystem(step, system, sector, quadrant);
    EXPECT_EQ(system[0], 1);
    EXPECT_EQ(beltsCount(), 2);
    EXPECT_EQ(beltsTrackCount(1), 2);
    EXPECT_EQ(shipCount(), built + 2) << "the sun and planet of the next system";
    EXPECT_STREQ(spaceGetSystemName(quadrant, sector, (const int[3]){0, 0, 0}, nullptr), "Tarvos");

    spaceUnloadBodies();
    EXPECT_EQ(tarvos->flags & kQVBodiesBuilt, 0);
    EXPECT_EQ(tarvos->bodies[0]->orbit.ship, nullptr);
    EXPECT_EQ(beltsCount(), 0);
    shipFreeAll();
    spaceForgetLocation();
    ASSERT_EQ(spaceSetPositionByName("Tarvos"), 1);
    EXPECT_EQ(shipCount(), 4) << "entering again builds the bodies again";
    EXPECT_EQ(built, 4);
    EXPECT_NE(tarvos->bodies[4]->orbit.ship, nullptr);

    // A body ship freed by the ship module is forgotten by its body.
    Ship* freed = tarvos->bodies[2]->orbit.ship;
    shipFree(freed);
    EXPECT_EQ(tarvos->bodies[2]->orbit.ship, nullptr);
    EXPECT_EQ(trackedOpenCount(), 0);
}

}  // namespace
