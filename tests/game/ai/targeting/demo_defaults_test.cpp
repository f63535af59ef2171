// The demo's ship defaults file as scripts/demo packs it: read without an error, every global
// set, and the demo ships' systems all resolved when they load.
#include "engine/engine.h"
#include "engine/math.h"
#include "game/ai/targeting/resparams.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/shell/datafile.h"
#include "game/shell/tracked.h"
#include "game/ship/damage_defaults.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(DemoResourceDefaults, TheDemoFileSetsEveryGlobalAndResolvesTheShips)
{
    const std::filesystem::path folder = testtmp::layOutDemo("demo_rsrcprms");
    ASSERT_FALSE(folder.empty()) << "scripts/demo failed";
    mathInitTables();
    ASSERT_TRUE(testtmp::openDemoDatabase(folder));
    shipCatalogInit();
    shipModuleInit();
    // The capture buffer is shared between tests, so it is emptied once the database is open and
    // the catalogue and modules are set up; the two text searches below then judge only what the
    // reader itself prints.
    testdebug::text.clear();
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    ReadResourceParametersFile();

    EXPECT_NE(testdebug::text.find("Done reading"), std::string::npos) << testdebug::text;
    // Leaving off the first letter lets one search match both "Error" and "error".
    EXPECT_EQ(testdebug::text.find("rror"), std::string::npos) << testdebug::text;
    const RResourceTuning& t = ResourceTuning();
    // One loop covers the distances, sensor levels and probabilities alike, because they share one
    // rule: a value left at zero, or read as negative or NaN, fails the strict comparison.
    for (double v : {t.ScannerDist0, t.ScannerDist1, t.ScannerDist2, t.ScannerFloor, t.ScannerK,
                     t.SensorThresholdForTransporters, t.MaxTractorRange, t.TractorDistance, t.SensorPrecision1,
                     t.SensorPrecision2, t.ProbShipSeenIn1SecAtSensorPrecision1, t.ProbShipSeenIn1SecAtSensorPrecision2,
                     t.ProbGlimpseOfShipLostIn1SecAtSensorPrecision1, t.ProbGlimpseOfShipLostIn1SecAtSensorPrecision2,
                     t.AIProbShipSeenIn1SecAtSensorPrecision1, t.AIProbShipSeenIn1SecAtSensorPrecision2,
                     t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision1,
                     t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision2, t.MinimumSensorLevelForSeeingShips,
                     t.SensorBoostForSeeingTractoredShips, t.SensorBoostForSeeingDamagedShips,
                     t.SensorBoostForSeeingDamagedShipsDecayRate}) {
        EXPECT_GT(v, 0.0);
    }
    EXPECT_NE(resourceFindDamageParameters("Hull"), nullptr);
    ASSERT_NE(GetDefaultResourceParametersList(), nullptr);

    const char* file = shipCatalogFileForName("TVS Vanguard");
    ASSERT_NE(file, nullptr);
    Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->tractorDistance, 300.0f);
    // The lambda calls itself by name to walk a system's whole subtree, which is why it is held in
    // a std::function: a plain auto variable can't be used inside its own initialiser.
    std::function<void(const Resource*)> resolved = [&](const Resource* r) {
        for (const ResourceFunction& f : r->functions) {
            // A negative plow counts as unresolved here, and zero is accepted.
            EXPECT_GE(f.plow, 0.0f) << r->name;
        }
        for (int32_t i = 0; i < r->numResources; ++i) {
            resolved(r->subresources[i]);
        }
    };
    // The walk starts from the ship's top systems; everything below them is reached by the
    // recursion, so a leaf at any depth is checked.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        resolved(ship->resources[i]);
    }
    EXPECT_EQ(shipFindResource(ship, "Phaser1")->functions[kResFunctionOutput].plow, 10.0f) << "leaf of Phasers";
    EXPECT_EQ(shipFindResource(ship, "Phaser1")->targetingValue, 2.0f) << "targeting values set at load";

    // Output goes back to the saved function first, so whatever the clean-up below prints no
    // longer lands in the capture buffer. The defaults list and the tuning are global and are
    // reset for the tests that follow.
    debug_set_output(saved);
    FreeDefaultResourceParameters();
    ResetResourceTuning();
    shipCatalogShutdown();
    testtmp::closeDemoDatabase();
}

}  // namespace
