// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The demo's warship through the ship pass: its systems come on, its red-alert Shields raise the
// alert level, and its animation takes the "red" state.
#include "engine/engine.h"
#include "engine/math.h"
#include "game/scene/lw.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path demoFolder()
{
    static const fs::path folder = testtmp::layOutDemo("ship_pass_demo");
    return folder;
}

struct ShipPassDemoTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_FALSE(demoFolder().empty()) << "scripts/demo failed"; }
    void SetUp() override
    {
        mathInitTables();
        ASSERT_TRUE(testtmp::openDemoDatabase(demoFolder()));
        shipCatalogInit();
        shipModuleInit();
        mainSetFrameMs(50);
    }
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        shipCatalogShutdown();
        eventQueueFree();
        engineResetCallbacks();
        interpretHandlesReset();
        interpretSetPathHook(nullptr);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
        mainResetFrameState();
    }
};

TEST_F(ShipPassDemoTest, WarshipGoesToRedAlertAndShowsItsRedState)
{
    const char* file = shipCatalogFileForName("TVS Vanguard");
    ASSERT_NE(file, nullptr);
    Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    const int red = shipFindAnimState(ship, "red");
    ASSERT_GE(red, 0);
    for (int frame = 0; frame < 5; ++frame) {
        timeSetGameClock(timeGetGameSeconds() + 0.05);
        shipUpdateAll();
    }
    ASSERT_NE(ship->shields, nullptr);
    EXPECT_NE(ship->shields->flags & kResOnline, 0u);
    EXPECT_EQ(ship->previousAlertLevel, 2);
    EXPECT_EQ(ship->animState, red);
}

}  // namespace
