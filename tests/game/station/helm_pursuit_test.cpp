// The helm's "Pursue Target" flown by the demo warship as the player's ship, from the tactical
// HUD (not the gunnery chair): the standing order and the impulse orders given by their verbal
// codes, as the menu keys give them, and the ship passes of the game's frame run on a stepped
// clock of 50 ms frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/resparams.h"
#include "game/base/driver.h"
#include "game/base/frame.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/station/verbal.h"
#include "game/station/verbal_orders.h"
#include "game/station/verbal_tree.h"
#include "tests/support/ai_world.h"
#include "tests/support/demo_ships.h"
#include "tests/support/fake_clock.h"

namespace {

constexpr double kFrameSeconds = 0.05;
// Helm - Standing Orders - Pursue Target / Maintain Course; Helm - Impulse Speed - Full, 1/4,
// All Stop.
constexpr int kPursue = 262;
constexpr int kMaintainCourse = 263;
constexpr int kFullImpulse = 241;
constexpr int kQuarterImpulse = 244;
constexpr int kAllStop = 245;
constexpr double kClose = 1000.0;

struct HelmPursuit : DemoShipsTest {
    HelmPursuit() : DemoShipsTest("helm_pursuit") {}
    void SetUp() override
    {
        DemoShipsTest::SetUp();
        ReadResourceParametersFile();
        verbalTreeReset();
        verbalMenuReset();
        verbalSetScriptHook(nullptr, 0);
        mainSetInSpace(1);
    }
    void TearDown() override
    {
        mainSetInSpace(0);
        verbalMenuReset();
        verbalTreeReset();
        shipSetPlayer(nullptr);
        DemoShipsTest::TearDown();
    }

    // The flagship at the origin, nose along +z, flown by the player (its AI off, as after the
    // warp into the second act), targeting the other ship at the point: a demo marauder with its
    // nose along +x and its engines at the speed given, nobody at its helm.
    void place(const RVector& at, float speed)
    {
        own = load("TVS Vanguard");
        other = load("Vask Marauder");
        ASSERT_NE(own, nullptr);
        ASSERT_NE(other, nullptr);
        own->team = 1;
        other->team = 3;
        other->model->position = Vec3{static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
        Mat3& m = other->model->orientation;
        m = Mat3{};
        m.m[0][2] = 1.0f;
        m.m[1][1] = 1.0f;
        m.m[2][0] = -1.0f;
        ClearShipAIFlags(other, kShipAIOn | kShipAIFlies);
        other->velocity[2] = speed;
        ClearShipAIFlags(own, kShipAIOn | kShipAIFlies);
        shipSetPlayer(own);
        shipSetTarget(own, other, 1);
    }
    // The frames of that many seconds, as the game's frame runs the ships; stops early once the
    // range is below the given one.
    void fly(aiworld::World& world, double seconds, double below = 0.0)
    {
        const int frames = static_cast<int>(seconds / kFrameSeconds + 0.5);
        for (int f = 0; f < frames && range() >= below; ++f) {
            testclock::advance(static_cast<uint32_t>(kFrameSeconds * 1000.0));
            mainSetFrameStep(kFrameSeconds);
            mainCountFrame();
            shipUpdateAll();
            elapsed += kFrameSeconds;
            ASSERT_EQ(world.CheckFinite(), "");
        }
    }
    double range() const
    {
        const Vec3& p = own->model->position;
        const Vec3& q = other->model->position;
        return std::sqrt(
            static_cast<double>((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z)));
    }
    bool helmsmanFlies() const { return (own->aiFlags & kShipAIFlies) != 0; }

    Ship* own = nullptr;
    Ship* other = nullptr;
    double elapsed = 0.0;
};

// The keys of the trial: Pursue Target, 1/4 impulse, and full impulse five seconds later. From
// any side, at rest or drifting at 10 a second, the range (between the centres) falls below 1000
// within 75 s (the farthest, 5000 ahead, takes about 50 s at the flagship's 90 a second).
TEST_F(HelmPursuit, ClosesOnAShipAtRestOrSlowFromEverySide)
{
    struct Row {
        const char* where;
        RVector at;
        float speed;
    };
    const Row rows[] = {
        {"ahead", {0, 0, 5000}, 0.0f},
        {"abeam", {3000, 0, 0}, 0.0f},
        {"astern", {0, 0, -1500}, 0.0f},
        {"above", {0, 2500, 0}, 0.0f},
        {"below", {0, -4000, 0}, 0.0f},
        {"ahead, drifting", {0, 0, 2000}, 10.0f},
        {"abeam, drifting", {-4500, 0, 0}, 10.0f},
        {"astern, drifting", {0, 0, -3500}, 10.0f},
        {"above and ahead, drifting", {0, 1500, 1500}, 10.0f},
        {"below and astern, drifting", {0, -3000, -3000}, 10.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        aiworld::World world(kFrameSeconds);
        elapsed = 0.0;
        place(row.at, row.speed);
        verbalOrderExecute(kPursue);
        verbalOrderExecute(kQuarterImpulse);
        fly(world, 5.0, kClose);
        verbalOrderExecute(kFullImpulse);
        fly(world, 70.0, kClose);
        EXPECT_LT(range(), kClose) << "after " << elapsed << " s";
        EXPECT_TRUE(helmsmanFlies()) << "the impulse orders kept the pursuit";
        shipSetPlayer(nullptr);
        world.ShutdownAI();
    }
}

// Under the pursuit the impulse orders set its speed (All Stop halts it without ending it); the
// captain's own helm keys, Maintain Course or Evasive Maneuvers give him the helm back. Without a
// target the order is only kept.
TEST_F(HelmPursuit, ImpulseOrdersSetItsSpeedAndTheCaptainTakesTheHelmBack)
{
    aiworld::World world(kFrameSeconds);
    place({0, 0, -6000}, 0.0f);
    own->targetKind = 0;
    own->targetShip = nullptr;
    own->target = nullptr;
    verbalSetAcknowledgement(nullptr);
    verbalHelmStandingOrder(1);
    EXPECT_EQ(own->helmOrder, 1);
    EXPECT_FALSE(helmsmanFlies()) << "nothing to pursue";
    EXPECT_EQ(verbalGetAcknowledgement(), nullptr);

    shipSetTarget(own, other, 1);
    verbalHelmStandingOrder(1);
    ASSERT_TRUE(helmsmanFlies());
    EXPECT_STREQ(verbalGetAcknowledgement(), "vhelm14");
    verbalOrderExecute(kFullImpulse);
    fly(world, 20.0);
    EXPECT_GT(own->speed, 80.0f);
    verbalOrderExecute(kQuarterImpulse);
    fly(world, 10.0);
    EXPECT_LT(own->speed, 23.0f);
    EXPECT_GT(own->speed, 15.0f);
    verbalOrderExecute(kAllStop);
    fly(world, 10.0);
    EXPECT_LT(own->speed, 0.5f);
    EXPECT_TRUE(helmsmanFlies()) << "All Stop halts the pursuit, it does not end it";
    EXPECT_GT(range(), kClose);
    verbalOrderExecute(kFullImpulse);
    fly(world, 15.0);
    ASSERT_GT(own->speed, 80.0f);

    // Maintain Course: the captain has the helm, the ship going on as it went (not stopped dead).
    verbalOrderExecute(kMaintainCourse);
    EXPECT_FALSE(helmsmanFlies());
    EXPECT_EQ(own->helmOrder, 2);
    fly(world, 1.0);
    EXPECT_GT(own->speed, 80.0f);
    // The sensors' drop-outs may have taken the target off for a moment meanwhile.
    shipSetTarget(own, other, 1);
    verbalOrderExecute(kPursue);
    ASSERT_TRUE(helmsmanFlies());
    fly(world, 60.0, kClose);
    EXPECT_LT(range(), kClose);
    verbalHelmByHand(own);
    EXPECT_FALSE(helmsmanFlies()) << "a helm key takes the helm back";
    shipSetTarget(own, other, 1);
    verbalOrderExecute(kPursue);
    ASSERT_TRUE(helmsmanFlies());
    verbalSetAcknowledgement(nullptr);
    verbalHelmStandingOrder(0);
    EXPECT_FALSE(helmsmanFlies());
    EXPECT_EQ(verbalGetAcknowledgement(), nullptr) << "evasive waits for the gunnery chair, unspoken";
    shipSetPlayer(nullptr);
    world.ShutdownAI();
}

}  // namespace
