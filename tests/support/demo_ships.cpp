/*
 * Prepares demo data for each test and undoes it afterwards. SetUp must have opened the database
 * and started the catalogue before load can turn a display name into a ship file.
 */
#include "tests/support/demo_ships.h"

#include "engine/math.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/resparams.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"

void DemoShipsTest::SetUp()
{
    folder = testtmp::layOutDemo(group_);
    ASSERT_FALSE(folder.empty()) << "scripts/demo failed";
    mathInitTables();
    ASSERT_TRUE(testtmp::openDemoDatabase(folder));
    shipCatalogInit();
    shipModuleInit();
    testdebug::text.clear();
    saved_ = debug_get_output();
    debug_set_output(testdebug::capture);
}

// Output is restored first, so the remaining clean-up adds nothing to the captured text.
void DemoShipsTest::TearDown()
{
    debug_set_output(saved_);
    FreeAllAttackInfoLists();
    FreeDefaultResourceParameters();
    ResetResourceTuning();
    shipCatalogShutdown();
    testtmp::closeDemoDatabase();
}

Ship* DemoShipsTest::load(const char* name, float z)
{
    // An unknown name yields null here and nothing is loaded.
    const char* file = shipCatalogFileForName(name);
    return file != nullptr ? loadShipSystems(file, 0.0f, 0.0f, z) : nullptr;
}
