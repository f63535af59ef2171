/*
 * Checks the rules that decide when one ship warps after another, first by asking the rule
 * functions and plans directly, then by flying whole warps. The decision tests write positions,
 * flags and the time of the last failed warp into the ships and compare the answers without
 * advancing a frame. The flying tests give a plan to the agent, run the world until the warp ends
 * or is refused, and look at where the ship is and whether its warp marks are gone. The failure
 * time links the two halves: a refused warp records it, and the rules read it before allowing
 * another try.
 */
#include "game/ai/plans/warppursuit.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/warpstate.h"
#include "game/base/clock.h"
#include "game/space/warp.h"
#include "game/ship/resource.h"
#include "tests/game/ai/targeting/warp_world.h"

namespace {

class WarpPursuit : public warpworld::WarpWorld {
protected:
    // The agent's last failed warp-ready test, this long ago.
    static void FailedWarpAgo(Ship* ship, double seconds)
    {
        // Counts back from the current game clock: 100.0 puts the failure well past the 20 second
        // wait, 5.0 well inside it.
        GetShipAI(ship)->lastWarpTime = timeGetGameSeconds() - seconds;
    }
};

TEST_F(WarpPursuit, CombatWarpNeedsReachRoomTimeAndAWorkingDrive)
{
    Ship* own = Warper("Hunter", {0, 0, 0});
    Ship* target = Warper("Quarry", {0, 0, 70000}, 2);
    struct Case {
        const char* what;
        double distance;
        double sinceFailure;
        bool warpDestroyed;
        bool sameSystem;
        bool targetWarping;
        int expected;
        int at;  // the warp-to-ship rule, which has no room test
    };
    // The reach is inclusive for the warp-to-ship rule, which accepts 70000 and refuses 69999. The
    // wait after a failure is exclusive: exactly 20 s still refuses, 20.01 s allows. The remaining
    // rows keep a good distance and time and spoil one condition each.
    const Case cases[] = {
        {"at 70000: the target itself leaves no room", 70000.0, 100.0, false, true, false, 0, 1},
        {"at 69999", 69999.0, 100.0, false, true, false, 0, 0},
        {"at 72000", 72000.0, 100.0, false, true, false, 1, 1},
        {"20 s after a failed test", 90000.0, 20.0, false, true, false, 0, 0},
        {"just over 20 s after", 90000.0, 20.01, false, true, false, 1, 1},
        {"warp destroyed", 90000.0, 100.0, true, true, false, 0, 0},
        {"another system", 90000.0, 100.0, false, false, false, 0, 0},
        {"target in warp", 90000.0, 100.0, false, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        target->model->position = Vec3{0.0f, 0.0f, static_cast<float>(c.distance)};
        FailedWarpAgo(own, c.sinceFailure);
        // The same two ships serve every row, so each flag is either set or cleared here; a bit
        // left over from the row before would spoil the next.
        own->warp->flags = c.warpDestroyed ? own->warp->flags | kResDestroyed : own->warp->flags & ~kResDestroyed;
        target->system[0] = c.sameSystem ? 0 : 1;
        target->flags = c.targetWarping ? target->flags | 0x8000000U : target->flags & ~0x8000000U;
        EXPECT_EQ(ShouldWarpToTargetDuringCombat(own, target), c.expected) << c.what;
        // Passing an offset avoids the random draw; the status does not depend on it here.
        WarpToTargetShipDuringCombat plan(GetShipAI(own), target, {1, 2, 3});
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.expected != 0 ? RPlan::kMandate : RPlan::kVeto) << c.what;
        WarpToWhereTargetShipIsAtPlan at(GetShipAI(own), target);
        EXPECT_EQ(at.VetoMandateOrChooseStatus(), c.at != 0 ? RPlan::kMandate : RPlan::kVeto) << c.what;
    }
}

TEST_F(WarpPursuit, NoRoomBetweenTheShipsVetoesTheWarp)
{
    Ship* own = Warper("Hunter", {0, 0, 0});
    Ship* target = Warper("Quarry", {0, 0, 75000}, 2);
    FailedWarpAgo(own, 100.0);
    // The answer without the body comes first, so the refusal below can be put down to the body
    // alone.
    EXPECT_EQ(ShouldWarpToTargetDuringCombat(own, target), 1);
    // A body around the target so big that the first free point back toward the hunter lies
    // beyond the hunter.
    Ship* moon = Add("Moon", 80000.0f, {0, 0, 75000});
    // With a radius of 80000 around z 75000 the body reaches back to z -5000, behind the hunter at
    // 0.
    moon->flags2 |= kShip2Celestial;
    EXPECT_EQ(ShouldWarpToTargetDuringCombat(own, target), 0);
    moon->flags |= kShipHidden;
}

TEST_F(WarpPursuit, FollowingAWarpingTargetDependsOnWhereItArrives)
{
    Ship* own = Warper("Hunter", {0, 0, 0});
    Ship* target = Warper("Quarry", {0, 0, 5000}, 2);
    FailedWarpAgo(own, 100.0);
    // Elements 6 to 8 hold the destination's system; the rows below change element 6.
    int32_t destination[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    target->warpDestination = destination;
    target->flags |= 0x8000000U;
    struct Case {
        const char* what;
        float arrival;
        int system;
        double distance;
        int follow;
        int warpingToRule;
    };
    // The reach must be exceeded here: an arrival at exactly 70000 is not followed. An arrival in
    // another system has no distance and reads as -1.0. Where the follow test says no, the plan's
    // rule still leaves the choice open as long as no recent failure stands against it.
    const Case cases[] = {
        {"far inside the system", 90000.0f, 0, 90000.0, 1, RPlan::kMandate},
        {"exactly 70000 away", 70000.0f, 0, 70000.0, 0, RPlan::kChoose},
        {"another system", 90000.0f, 1, -1.0, 0, RPlan::kChoose},
    };
    for (const Case& c : cases) {
        target->warpPosition[0] = 0.0f;
        target->warpPosition[1] = 0.0f;
        target->warpPosition[2] = c.arrival;
        destination[6] = c.system;
        // The system is written in both forms of the destination, the integer record and the
        // galactic coordinates, so that the two agree.
        target->warpGalacticDestination[0] = static_cast<float>(c.system);
        EXPECT_DOUBLE_EQ(DistanceToShipWarpArrival(own, target), c.distance) << c.what;
        EXPECT_EQ(ShouldFollowTargetInSystemWarp(own, target), c.follow) << c.what;
        WarpToWhereTargetShipIsWarpingToPlan plan(GetShipAI(own), target);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.warpingToRule) << c.what;
    }
    // A body round the arrival point too big to find a free point within reach of it beyond.
    target->warpPosition[2] = 90000.0f;
    destination[6] = 0;
    target->warpGalacticDestination[0] = 0.0f;
    // Asked again without the body, to show that the arrival itself is acceptable.
    EXPECT_EQ(ShouldFollowTargetInSystemWarp(own, target), 1);
    Ship* moon = Add("Moon", 100000.0f, {0, 0, 90000});
    moon->flags2 |= kShip2Celestial;
    EXPECT_EQ(ShouldFollowTargetInSystemWarp(own, target), 0);
    moon->flags |= kShipHidden;
    // Nor is a warp followed without the agent's leave to follow warps.
    GetShipAI(own)->flags &= ~RShipAI::kFollowIntoInSystemWarp;
    EXPECT_EQ(ShouldFollowTargetInSystemWarp(own, target), 0);
    GetShipAI(own)->flags |= RShipAI::kFollowIntoInSystemWarp;
    // Beyond the reach the destination rule mandates whatever the last failure; inside it the
    // failure vetoes.
    FailedWarpAgo(own, 5.0);
    target->warpPosition[2] = 70000.0f;
    // One plan is asked twice while the arrival moves, so its status must come from the target's
    // state at the time of the call: with a failure 5 s old, 70000 is vetoed and 90000 is
    // mandated.
    WarpToWhereTargetShipIsWarpingToPlan plan(GetShipAI(own), target);
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kVeto);
    target->warpPosition[2] = 90000.0f;
    destination[6] = 0;
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kMandate);
    target->flags &= ~0x8000000U;
    // The record is a local array; the pointer to it must go before the test returns, because the
    // fixture and its ships outlive it.
    target->warpDestination = nullptr;
}

TEST_F(WarpPursuit, DrawnOffsetsStayInTheirRanges)
{
    struct Case {
        double r;
        RVector follow;
        RVector combat;
    };
    // The values fit x = 10000 r and z = -15000 - 5000 r for following, and x = 15000 r - 7500 and
    // z = -10000 - 10000 r for combat. With r = 0.5 that gives 5000 and -17500, then 0 and -15000.
    const Case cases[] = {{0.0, {0, 0, -15000}, {-7500, -7500, -10000}}, {0.5, {5000, 5000, -17500}, {0, 0, -15000}}};
    for (const Case& c : cases) {
        const RVector follow = FollowArrivalOffset(c.r, c.r, c.r);
        const RVector combat = CombatArrivalOffset(c.r, c.r, c.r);
        EXPECT_DOUBLE_EQ(follow.x, c.follow.x);
        EXPECT_DOUBLE_EQ(follow.y, c.follow.y);
        EXPECT_DOUBLE_EQ(follow.z, c.follow.z);
        EXPECT_DOUBLE_EQ(combat.x, c.combat.x);
        EXPECT_DOUBLE_EQ(combat.y, c.combat.y);
        EXPECT_DOUBLE_EQ(combat.z, c.combat.z);
    }
    // The draws are taken in order r1, r2, r3: z from the first, x from the third.
    EXPECT_DOUBLE_EQ(CombatArrivalOffset(1.0, 0.0, 0.0).z, -20000.0);
    EXPECT_DOUBLE_EQ(FollowArrivalOffset(0.0, 0.0, 1.0).x, 10000.0);
    Ship* own = Warper("Hunter", {0, 0, 0});
    Ship* target = Warper("Quarry", {0, 0, 90000}, 2);
    // These plans draw their own offsets. A draw r lies in [0, 1), so x and y include -7500 but
    // not 7500. The z value falls as r grows, so its open end is the lower one, -20000.
    for (int i = 0; i < 20; ++i) {
        WarpToTargetShipDuringCombat plan(GetShipAI(own), target);
        EXPECT_GE(plan.offset.x, -7500.0);
        EXPECT_LT(plan.offset.x, 7500.0);
        EXPECT_GE(plan.offset.y, -7500.0);
        EXPECT_LT(plan.offset.y, 7500.0);
        EXPECT_LE(plan.offset.z, -10000.0);
        EXPECT_GT(plan.offset.z, -20000.0);
    }
    WarpToTargetShipDuringCombat given(GetShipAI(own), target, {1, 2, 3});
    EXPECT_DOUBLE_EQ(given.offset.z, 3.0);
}

TEST_F(WarpPursuit, AWarpToAFarShipArrivesBehindItAndCleansUp)
{
    Ship* own = Warper("Hunter", {0, 0, 0});
    Ship* target = Warper("Quarry", {0, 0, 90000}, 2);
    // The warping ship holds another in its tractor beam: it lets go before the jump.
    Ship* held = Warper("Barge", {0, 0, -500});
    // Both ends of the beam are linked by hand, and both must be empty after the warp.
    own->tractorTarget = held;
    held->tractoredBy = own;
    FailedWarpAgo(own, 100.0);
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new WarpToWhereTargetShipIsAtPlan(agent, target));
    EXPECT_GT(FlyUntilWarpEnds(own, 1500), 0);
    EXPECT_EQ(world_.Failure(), "");
    // 10000 behind the target, in its axes (it looks along +z).
    EXPECT_NEAR(ShipPosition(own).z, 80000.0, 2000.0) << testdebug::text;
    EXPECT_EQ(IsShipInWarpSequence(own), 0) << "the clean-up ran";
    EXPECT_EQ(own->tractorTarget, nullptr);
    EXPECT_EQ(held->tractoredBy, nullptr);
    // The barge was not carried along: it is still near its starting point, not near the hunter at
    // 80000.
    EXPECT_NEAR(ShipPosition(held).z, -500.0, 1000.0) << "left behind";
}

TEST_F(WarpPursuit, FollowingAWarpArrivesInTheSystemItEndsIn)
{
    // The target warps to a point 40000 along +z, of system (0, 0, 2) or of its own: the pursuer
    // comes out 10000 short of it, there. The target's destination record passes to the pursuer.
    struct Case {
        const char* what;
        int system;
        bool recordPassed;
    };
    const Case cases[] = {{"into another system", 2, true}, {"within the system", 0, true}};
    // The ships of the first case stay in the world during the second, under the same names.
    for (const Case& c : cases) {
        Ship* own = Warper("Hunter", {0, 0, 0});
        Ship* target = Warper("Quarry", {0, 0, 5000}, 2);
        FailedWarpAgo(own, 100.0);
        int32_t destination[10] = {0, 0, 0, 0, 0, 0, 0, 0, c.system, -1};
        target->warpDestination = destination;
        target->flags |= 0x8000000U;
        // An arrival at 90000 less the 10000 kept behind the target gives the 80000 expected
        // below.
        target->warpPosition[2] = 90000.0f;
        target->warpGalacticDestination[2] = static_cast<float>(c.system);
        RShipAI* agent = GetShipAI(own);
        agent->AddPlan(new WarpToWhereTargetShipIsWarpingToPlan(agent, target));
        EXPECT_GT(FlyUntilWarpEnds(own, 2400), 0) << c.what;
        EXPECT_EQ(world_.Failure(), "") << c.what;
        EXPECT_EQ(own->system[2], c.system) << c.what << testdebug::text;
        EXPECT_NEAR(ShipPosition(own).z, 80000.0, 2000.0) << c.what;
        EXPECT_EQ(IsShipInWarpSequence(own), 0) << c.what << ": the clean-up ran";
        EXPECT_EQ(own->warpDestination != nullptr, c.recordPassed) << c.what;
        // The text is searched in both cases, since the jump to another system must not be turned
        // down on the way.
        EXPECT_EQ(testdebug::text.find("cannot warp to another star system"), std::string::npos) << c.what;
        target->flags &= ~0x8000000U;
        // The destination array ends with this pass of the loop, while the target lives on in the
        // world.
        target->warpDestination = nullptr;
        own->system[0] = target->system[0] = 5;  // out of the way of the next case
    }
}

TEST_F(WarpPursuit, AFailedWarpReadyTestStopsTheChainAndIsRemembered)
{
    Ship* own = Warper("Hunter", {0, 0, 0});
    Ship* target = Warper("Quarry", {0, 0, 90000}, 2);
    FailedWarpAgo(own, 100.0);
    // The drive comes on but gives no more than warp 0.5.
    ResourceFunction& output = own->warp->functions[kResFunctionOutput];
    // All three output levels get the same value, so the power setting of the drive makes no
    // difference.
    output.ooff = output.olow = output.ohigh = 0.5f;
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new WarpToWhereTargetShipIsAtPlan(agent, target));
    // Stops at the first refusal message; the limit of 600 frames keeps a run without one from
    // going on for ever, and the message check below then fails.
    for (int f = 0; f < 600 && testdebug::text.find("cannot warp out") == std::string::npos; ++f) {
        Fly(1);
    }
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_NEAR(ShipPosition(own).z, 0.0, 1000.0) << "no jump";
    EXPECT_NE(testdebug::text.find("Hunter cannot warp out - warp ready tests failed!\n"), std::string::npos);
    // The failure set above was 100 s old and would allow a retry, so a 0 here shows that the
    // refused warp stored a new time.
    EXPECT_EQ(WarpRetryAllowed(agent), 0);
    EXPECT_EQ(IsShipInWarpSequence(own), 0);
}

}  // namespace
