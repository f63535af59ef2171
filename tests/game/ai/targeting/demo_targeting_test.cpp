// The demo data through the real start-up readers and ship loader: the ship defaults file sets
// every global and resolves the ships' systems; the attack points are scanned and written beside
// the ship files on the first load and read back, unchanged, on the next; the primary fire key
// then ends a beam on the escort where those points aim.
#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/targeting/aimpoint.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/mountchoice.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/shell/keyfunc.h"
#include "game/ship/damage_defaults.h"
#include "game/ship/gunnery_fire.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_target.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "tests/support/demo_ships.h"
#include "tests/support/scratch.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace {

struct DemoAttackPoints : DemoShipsTest {
    DemoAttackPoints() : DemoShipsTest("demo_targeting") {}
    static int count(const AttackInfo* a)
    {
        int n = 0;
        for (; a != nullptr; a = a->next) {
            ++n;
        }
        return n;
    }
};

using DemoResourceDefaults = DemoAttackPoints;

TEST_F(DemoResourceDefaults, TheDemoFileSetsEveryGlobalAndResolvesTheShips)
{
    ReadResourceParametersFile();

    EXPECT_NE(testdebug::text.find("Done reading"), std::string::npos) << testdebug::text;
    EXPECT_EQ(testdebug::text.find("rror"), std::string::npos) << testdebug::text;
    const RResourceTuning& t = ResourceTuning();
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
    std::function<void(const Resource*)> resolved = [&](const Resource* r) {
        for (const ResourceFunction& f : r->functions) {
            EXPECT_GE(f.plow, 0.0f) << r->name;
        }
        for (int32_t i = 0; i < r->numResources; ++i) {
            resolved(r->subresources[i]);
        }
    };
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        resolved(ship->resources[i]);
    }
    EXPECT_EQ(shipFindResource(ship, "Phaser1")->functions[kResFunctionOutput].plow, 10.0f) << "leaf of Phasers";
    EXPECT_EQ(shipFindResource(ship, "Phaser1")->targetingValue, 2.0f) << "targeting values set at load";

}

TEST_F(DemoAttackPoints, ScannedAndWrittenOnceThenReadBack)
{
    Ship* ship = load("TVS Vanguard");
    ASSERT_NE(ship, nullptr);
    EXPECT_NE(testdebug::text.find("Scanning (persistent) attack points"), std::string::npos);
    ASSERT_EQ(count(ship->attackPoints), 26);
    size_t phasers = 0;
    for (const AttackInfo* a = ship->attackPoints; a != nullptr; a = a->next) {
        EXPECT_EQ(a->IsValidFor(ship), 1);
        phasers += a->inArc[kAttackPhasers].size();
    }
    EXPECT_GT(phasers, 0u) << "points in the phasers' cones";
    const double r = ship->radius + 3000.0;
    EXPECT_NEAR(ship->attackPoints->position[0], -r / std::sqrt(2.0), 1e-6) << "the scan ends with (-1, -1, 0)";
    char name[128];
    AttackFileName(ship, name);
    EXPECT_NE(testdebug::text.find(std::string("Writing file ") + name), std::string::npos);

    // A second ship of the type shares the list: no reading, no scanning.
    testdebug::text.clear();
    Ship* twin = load("TVS Vanguard", 5000.0f);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->attackPoints, ship->attackPoints);
    EXPECT_EQ(testdebug::text.find("Scanning"), std::string::npos);
    EXPECT_EQ(testdebug::text.find("Reading attack file"), std::string::npos);
    shipFree(twin);
    shipFree(ship);
    FreeAllAttackInfoLists();

    // The next run reads the file and writes nothing.
    testdebug::text.clear();
    ship = load("TVS Vanguard");
    ASSERT_NE(ship, nullptr);
    EXPECT_NE(testdebug::text.find("Reading attack file"), std::string::npos);
    EXPECT_EQ(testdebug::text.find("Scanning"), std::string::npos) << testdebug::text;
    ASSERT_EQ(count(ship->attackPoints), 26);
    EXPECT_NEAR(ship->attackPoints->position[0], r, 1e-3) << "read back in scan order";
    FreeAllAttackInfoLists();
    EXPECT_EQ(testdebug::text.find("Writing file"), std::string::npos);
    shipFree(ship);
}

TEST_F(DemoAttackPoints, ThePrimaryKeyEndsABeamOnTheChosenSpot)
{
    aiworld::World world;
    Ship* shooter = load("TVS Vanguard");
    Ship* escort = load("TVS Kite", 1500.0f);
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(escort, nullptr);
    shooter->flags |= kShipVisible;
    shipSetTarget(shooter, escort, 1);
    // No power pass has run: the phasers and their groups are brought on and charged by hand.
    for (int32_t i = 0; i < shooter->banks[0].mountCount; ++i) {
        for (Resource* r = shooter->banks[0].mounts[i].resource; r != nullptr && r != shooter->weaponBanks[0];
             r = r->parent) {
            r->flags = (r->flags | kResOnline) & ~(kResCharging | kResDestroyed);
        }
    }

    WeaponClassSet set{};
    ASSERT_EQ(GetReadyWeaponClasses(shooter, 0x21, &set), 1) << "a fore phaser is ready";
    MountSpotChoice choice{};
    ChooseMountsAndSpots(shooter, escort, set, &choice);
    // The chosen spot under the escort's Hull; a model without damage locations has none, and the
    // beam then goes to the nearest attack point's aim point.
    double spot[3];
    if (choice.entry[0] != nullptr) {
        LocationPointToWorld(escort, choice.entry[0]->GetLocation(escort), choice.entry[0]->polygon, spot);
    } else {
        AimPointOnShip(shooter, escort, spot);
    }

    // The fire key, as start-up wires it.
    shipSetFireService(shipFireInGunneryArc);
    shipSetPlayer(shooter);
    FirePrimary();
    shipSetPlayer(nullptr);
    shipSetFireService(nullptr);
    const WeaponMount* fired = nullptr;
    for (int32_t i = 0; i < shooter->banks[0].mountCount; ++i) {
        const float* aim = shooter->banks[0].mounts[i].aim;
        if (aim[0] != 0.0f || aim[1] != 0.0f || aim[2] != 0.0f) {
            EXPECT_EQ(fired, nullptr) << "one mount a class";
            fired = &shooter->banks[0].mounts[i];
        }
    }
    ASSERT_NE(fired, nullptr);
    EXPECT_TRUE(choice.mount[0] == nullptr || choice.mount[0] == fired);
    const WeaponMount& m = *fired;
    ASSERT_EQ(m.flags & 1u, 0u) << "an aimed beam has an end point";
    const double gap = std::hypot(m.target[0] - spot[0], m.target[1] - spot[1], m.target[2] - spot[2]);
    // The aim error at the sensors' worst is 0.04 a component over 1500 units.
    EXPECT_LT(gap, 110.0) << m.target[0] << " " << m.target[1] << " " << m.target[2];
}

}  // namespace
