// Two demo ships on enemy teams fight in place: each runs the enemy shooter beside the
// fighting-in-place power process while the ship, shot, beam and collision passes run as in a
// game frame.
#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/enemychoice.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/procvars.h"
#include "game/shell/main.h"
#include "game/ship/collision_pass.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/damage_stats.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/shield.h"
#include "game/ship/ship_module.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "tests/support/demo_ships.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct ShootingScenario : DemoShipsTest {
    ShootingScenario() : DemoShipsTest("demo_shooting") {}
    void SetUp() override
    {
        DemoShipsTest::SetUp();
        ReadResourceParametersFile();
    }
    void TearDown() override
    {
        phaserFreeAll();
        shotFreeAll();
        DemoShipsTest::TearDown();
    }
};

// The charge left in all of a ship's shield facings.
float shieldCharge(const Ship* ship)
{
    float total = 0.0f;
    for (const Resource* facing : ship->shieldFacings) {
        total += facing != nullptr ? facing->charge : 0.0f;
    }
    return total;
}

// A beam end this near the centre reached the ship: its hull, or the shield bubble round it (its
// farthest point from the ship's origin, a little over: a hit lands on the bubble's surface).
double reach(const Ship* ship)
{
    double farthest = ship->radius;
    if (const Object3D* mesh = shieldGetMesh(ship)) {
        for (int32_t i = 0; i < mesh->pointCount; ++i) {
            const Vec3& p = mesh->points[i];
            farthest = std::max(farthest, 1.05 * std::sqrt(static_cast<double>(p.x * p.x + p.y * p.y + p.z * p.z)));
        }
    }
    return farthest;
}

struct Fighter {
    Ship* ship;
    RShipAI* agent;
    std::unique_ptr<RShootAtEnemies> shooter;
    std::unique_ptr<PowerManagementWhileFightingInPlace> power;
    Ship* everTargeted = nullptr;
};

TEST_F(ShootingScenario, TwoDemoShipsFightInPlace)
{
    const double frame = 1.0 / 20.0;  // 15 s: the phasers charge in about 10
    {
        aiworld::World world(frame);
        Ship* warship = load("TVS Vanguard", 0.0f);
        Ship* escort = load("TVS Kite", 1500.0f);
        ASSERT_NE(warship, nullptr);
        ASSERT_NE(escort, nullptr);
        // The escort turns about to face the warship.
        escort->model->orientation.m[0][0] = -1.0f;
        escort->model->orientation.m[2][2] = -1.0f;
        warship->team = 1;
        escort->team = 2;
        aiworld::World::MakeEnemies(1, 2);
        Fighter fighters[2];
        Ship* ships[2] = {warship, escort};
        for (int i = 0; i < 2; ++i) {
            // Hits land and count, but neither hull gives out within the fight.
            for (int32_t r = 0; r < ships[i]->resourceCount; ++r) {
                ships[i]->resources[r]->damageModifier *= 1e-4f;
            }
            ships[i]->flags |= kShipVisible;
            fighters[i].ship = ships[i];
            fighters[i].agent = GetShipAI(ships[i]);
            fighters[i].shooter = std::make_unique<RShootAtEnemies>(NewIntCell(0x1FF));
            fighters[i].power = std::make_unique<PowerManagementWhileFightingInPlace>(NewObjectCell(ships[1 - i]));
        }
        int reached[2] = {0, 0};
        float absorbed[2] = {0.0f, 0.0f};
        for (int f = 0; f < 300; ++f) {
            testclock::advance(50);
            mainSetFrameStep(frame);
            for (Fighter& fighter : fighters) {
                aiworld::StepFor(fighter.agent, *fighter.power);
                aiworld::StepFor(fighter.agent, *fighter.shooter);
                if (fighter.ship->targetShip != nullptr) {
                    fighter.everTargeted = fighter.ship->targetShip;
                }
            }
            shipUpdateAll();
            shotUpdateAll();
            phaserUpdateAll();
            // What the shields absorb in the strikes counts as fire that landed, as hull damage does.
            float before[2] = {shieldCharge(ships[0]), shieldCharge(ships[1])};
            collisionPassRun();
            for (int i = 0; i < 2; ++i) {
                absorbed[i] += std::max(0.0f, before[1 - i] - shieldCharge(ships[1 - i]));
            }
            ASSERT_EQ(world.CheckFinite(), "") << "frame " << f;
            // A beam end that reached into the other ship's sphere or shield: the shot went where it was aimed.
            for (PhaserBeam* b = phaserNext(nullptr); b != nullptr; b = phaserNext(b)) {
                for (int i = 0; i < 2; ++i) {
                    const Vec3& c = ships[1 - i]->model->position;
                    const double d = std::hypot(b->end[0] - c.x, b->end[1] - c.y, b->end[2] - c.z);
                    if (b->ship == ships[i] && d < reach(ships[1 - i])) {
                        reached[i] += 1;
                    }
                }
            }
        }
        EXPECT_EQ(fighters[0].everTargeted, escort);
        EXPECT_EQ(fighters[1].everTargeted, warship);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(std::isfinite(ships[i]->hull->efficiency));
            EXPECT_GT(reached[i], 0) << ships[i]->name << " never reached the other";
            EXPECT_GT(statsTotal(ships[i], ships[1 - i], 1u << 30) + absorbed[i], 0.0) << ships[i]->name << " dealt nothing";
        }

        // The power dump shows the weapons and the facing shield served before the rest.
        testdebug::text.clear();
        DumpResourceTreePowerUsage(warship);
        EXPECT_NE(testdebug::text.find("POWER USAGE for "), std::string::npos);
        Resource* fore = warship->shieldFacings[0];
        Resource* group = warship->banks[0].arcSystems[0];
        ASSERT_NE(fore, nullptr);
        ASSERT_NE(group, nullptr);
        EXPECT_LT(group->powerLowPriority, fore->powerLowPriority) << "weapons first";
        EXPECT_LT(fore->powerLowPriority, warship->impulse->powerLowPriority) << "then the shields, then the engine";

        for (Fighter& fighter : fighters) {
            fighter.shooter.reset();
            fighter.power.reset();
        }
        world.ShutdownAI();
    }
    EXPECT_EQ(RProcess::LiveCount(), 0);
    EXPECT_EQ(RRSVar::InUseCount(), 0);
}

}  // namespace
