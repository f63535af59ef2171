// The ordered warp plans and the helmsman plans, run by the agents' planners over whole warps.
#include "game/ai/plans/warpplans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/helmsmanplans.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ship/ship_services.h"
#include "tests/game/ai/targeting/warp_world.h"

namespace {

// Adds nothing to the shared warp world; it gives the tests their suite name, and gtest builds a
// new fixture for each test.
class WarpPlans : public warpworld::WarpWorld {};

TEST_F(WarpPlans, AnInSystemPlanetWarpTurnsWarpsAndStopsFacingThePlanet)
{
    // The planet at 400000 and the stand-off of 80000 short of it give the arrival checked below:
    // 400000 - 80000 = 320000.
    planet_->model->position = Vec3{0.0f, 0.0f, 400000.0f};
    Ship* own = Warper("Courier", {0, 0, 0});
    RShipAI* agent = GetShipAI(own);
    // Vesta (body 2) with a stand-off 80000 short of it, on the side the ship comes from.
    ASSERT_EQ(OrderWarpToPlanetInSameSystem(agent, 2, RVector(0, 0, -80000)), 1);
    EXPECT_STREQ(GetShipAIPlanName(own), "WarpToPlanetInSameSystemPlan");
    int frames = 0;
    bool warped = false;
    for (; frames < 3000; ++frames) {
        Fly(1);
        // Latched, because the ship is out of warp again by the time the AI goes off. The AI flag
        // alone would not show that a warp took place. A run that never meets both conditions ends
        // at 3000 frames and fails the upper bound below.
        warped = warped || IsShipInWarp(own) != 0;
        if (warped && (own->aiFlags & kShipAIOn) == 0) {
            break;
        }
    }
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_GT(frames, 8 * 60) << "the turn takes eight seconds at least";
    EXPECT_LT(frames, 3000);
    EXPECT_NEAR(ShipPosition(own).z, 320000.0, 3000.0) << testdebug::text;
    const RVector toPlanet = RVector::Normalized(RVector::Difference(ShipPosition(planet_), ShipPosition(own)));
    // A dot product of 0.999 allows an error of about 2.6 degrees.
    EXPECT_GT(RVector::Dot(ShipOrientation(own).GetColumn(2), toPlanet), 0.999) << "facing the planet";
    EXPECT_EQ(IsShipInWarpSequence(own), 0);
    EXPECT_EQ(own->flags2 & kWarpHook2, 0u);
    EXPECT_NE(testdebug::text.find("AFTERWARPIN CALLED FOR Courier"), std::string::npos);
}

TEST_F(WarpPlans, AFailedSetUpStopsTheChainBeforeAnyTurnAndStillCleansUp)
{
    Ship* own = Warper("Stranded", {0, 0, 0});
    own->warp = nullptr;  // the set-up needs a Warp system
    RShipAI* agent = GetShipAI(own);
    // The order is accepted even without a drive; the failure comes when the plan's processes run
    // in the frames below.
    ASSERT_EQ(OrderWarpToLocationInSameSystem(agent, RVector(0, 0, 90000)), 1);
    Fly(30);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_EQ(IsShipInWarpSequence(own), 0) << "the clean-up ran";
    EXPECT_EQ(own->flags2 & kWarpHook2, 0u);
    EXPECT_EQ(own->aiFlags & kShipAIOn, 0u) << "and turned the AI off";
    EXPECT_NEAR(ShipPosition(own).z, 0.0, 1.0);
}

class WarpScenario : public warpworld::WarpWorld {};

TEST_F(WarpScenario, AWarpAbandonedMidTurnLeavesNoMarks)
{
    Ship* own = Warper("Changer", {0, 0, 0});
    RShipAI* agent = GetShipAI(own);
    ASSERT_EQ(OrderWarpToLocationInSameSystem(agent, RVector(0, 0, 200000)), 1);
    // At 60 frames a second this is two seconds, well inside a turn that takes at least eight.
    Fly(120);
    ASSERT_NE(IsShipInWarpSequence(own), 0) << "turning under warp control";
    // These must hold before the plan changes, or the zeros checked afterwards would prove nothing
    // about the clean-up.
    ASSERT_NE(own->flags2 & kWarpHook2, 0u);
    agent->AddPlan(new HelmsmanEvasiveManeuversPlan(agent));
    Fly(2);
    EXPECT_EQ(IsShipInWarpSequence(own), 0);
    EXPECT_EQ(own->flags2 & (kWarpHook2 | kWarpTravel2), 0u);
    EXPECT_EQ(own->warp->flags & kResInUse, 0u) << "the drive is no longer used";
}

class HelmsmanPlans : public warpworld::WarpWorld {};

TEST_F(HelmsmanPlans, FollowingATargetThatIsDestroyedGoesOnHoldingTheCourse)
{
    Ship* own = Warper("Helm", {0, 0, 0});
    Ship* target = Warper("Lead", {0, 0, 3000}, 2);
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new HelmsmanFollowTargetPlan(agent, target));
    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    Fly(5);
    EXPECT_NE(testdebug::text.find("  Loading HelmsmanFollowTargetAuxPlan for Helm\n"), std::string::npos);
    // Kept for comparing addresses and not dereferenced later, since the process may be gone once
    // another takes over.
    const RProcess* following = agent->Reactor()->First();
    target->flags |= kShipDestroyed;
    Fly(3);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_STREQ(GetShipAIPlanName(own), "HelmsmanFollowTargetPlan") << "the sequence goes on";
    EXPECT_NE(agent->Reactor()->First(), nullptr);
    EXPECT_NE(agent->Reactor()->First(), following) << "the course keeping took over";
    // The mark is taken back before the fixture tears down its world.
    target->flags &= ~kShipDestroyed;
}

}  // namespace
