/*
 * Checks the orders that switch a ship agent's mode bits, learning, AI flags, orientation,
 * velocity and emergency timers, together with the team and crew reports. Each test starts from a
 * fresh world holding Alpha on team 1, calls orders on its agent, and reads the effect back from
 * the agent, the ship and the captured debug text. That text is shared state which accumulates
 * over calls, so it has to be cleared before an exact comparison of later output. Objects a test
 * hangs on the ship itself have to come off again before the world goes away.
 */
#include "game/ai/core/rorders_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/object.h"
#include "game/ai/core/rorders_report.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class ModeOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capture buffer is global, so lines left by an earlier test would spoil the first
        // exact comparison here.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship = world.AddShip("Alpha", 1);
        agent = GetShipAI(ship);
    }
    // Runs before the world member is destroyed, so nothing written during that destruction goes
    // to the capture function.
    void TearDown() override { debug_set_output(nullptr); }

    aiworld::World world;
    Ship* ship = nullptr;
    RShipAI* agent = nullptr;
};

// The rows share one agent and run in order. A clearing row mostly follows the row that set its
// bit, so the change is visible: the first row sets kNoGravity and the second removes it. The
// in-system warp pair runs the other way, clear before set, so the set starts from a known state.
TEST_F(ModeOrders, EachModeOrderSetsOrClearsItsBitAndWritesItsLine)
{
    struct Row {
        int (*order)(RShipAI*);
        uint32_t bit;
        bool sets;
        const char* line;
    };
    const Row rows[] = {
        {SetUnaffectedByGravity, RShipAI::kNoGravity, true, "Alpha NOT susceptable to gravity\n"},
        {SetAffectedByGravity, RShipAI::kNoGravity, false, "Alpha affected by gravity\n"},
        {SetUnaffectedByTractoring, RShipAI::kNoTractoring, true, "Alpha NOT affected by tractoring \n"},
        {SetAffectedByTractoring, RShipAI::kNoTractoring, false, "Alpha affected by tractoring \n"},
        {SetCollisionAvoidanceOff, RShipAI::kCollisionAvoidanceOff, true, "Alpha's collision avoidance turned off\n"},
        {SetShotCollisionAvoidanceOff, RShipAI::kShotCollisionAvoidanceOff, true,
         "Alpha's shot collision avoidance turned off\n"},
        {SetShotCollisionAvoidanceOn, RShipAI::kShotCollisionAvoidanceOff, false,
         "Alpha's shot collision avoidance turned on\n"},
        {SetImmovable, RShipAI::kImmovable, true, "Alpha made immovable\n"},
        {SetMovable, RShipAI::kImmovable, false, ""},
        {SetRealPhysics, RShipAI::kRealPhysics, true, "Alpha ordered to use real physics\n"},
        {SetPhonyPhysics, RShipAI::kRealPhysics, false, "Alpha ordered to use phony physics\n"},
        {SetExclusiveTargetOn, RShipAI::kExclusiveTarget, true, "Exclusive target mode for Alpha turned ON\n"},
        {SetExclusiveTargetOff, RShipAI::kExclusiveTarget, false, "Exclusive target mode for Alpha turned OFF\n"},
        {ClearFollowEnemyIntoInSystemWarp, RShipAI::kFollowIntoInSystemWarp, false, ""},
        {SetFollowEnemyIntoInSystemWarp, RShipAI::kFollowIntoInSystemWarp, true, ""},
    };
    for (const Row& row : rows) {
        testdebug::text.clear();
        // Snapshot of the bits outside the row's mask. With flags 0110 and bit 0010 it holds 0100,
        // and the same 0100 must remain after the order.
        const uint32_t others = agent->flags & ~row.bit;
        EXPECT_EQ(row.order(agent), 1) << row.line;
        EXPECT_EQ((agent->flags & row.bit) != 0, row.sets) << row.line;
        EXPECT_EQ(agent->flags & ~row.bit, others) << row.line;
        EXPECT_EQ(testdebug::text, row.line);
        // The two in-system warp orders report 1 even without an agent; the other thirteen rows
        // report 0.
        const int withoutAgent = row.order == SetFollowEnemyIntoInSystemWarp ||
                                         row.order == ClearFollowEnemyIntoInSystemWarp
                                     ? 1
                                     : 0;
        EXPECT_EQ(row.order(nullptr), withoutAgent) << row.line;
    }
}

// One order has to undo two: both off bits are set first, and the combined mask must read zero
// afterwards. Turning avoidance off is not symmetric, since the table above shows it touching its
// own bit alone.
TEST_F(ModeOrders, CollisionAvoidanceOnBringsShotAvoidanceBack)
{
    SetShotCollisionAvoidanceOff(agent);
    SetCollisionAvoidanceOff(agent);
    SetCollisionAvoidanceOn(agent);
    EXPECT_EQ(agent->flags & (RShipAI::kCollisionAvoidanceOff | RShipAI::kShotCollisionAvoidanceOff), 0U);
}

// With no cloak fitted the three policy orders still count as done but leave the flags alone. Only
// two lines are expected for three calls because OrderCloakAtWill writes none.
TEST_F(ModeOrders, CloakPolicyWithoutACloakOnlyWritesItsLine)
{
    ASSERT_EQ(ship->cloak, nullptr);
    const uint32_t before = agent->flags;
    EXPECT_EQ(OrderStayCloaked(agent), 1);
    EXPECT_EQ(OrderStayUncloaked(agent), 1);
    EXPECT_EQ(OrderCloakAtWill(agent), 1);
    EXPECT_EQ(agent->flags, before);
    EXPECT_EQ(testdebug::text, "Alpha ordered to stay cloaked\nAlpha ordered to stay uncloaked\n");
    EXPECT_EQ(OrderCloak(nullptr), 0);
}

// Rewards accumulate, 1.0 - 0.25 = 0.75, and the sign picks the wording of the line. A zero reward
// is accepted without a line.
TEST_F(ModeOrders, RewardsAddToTheTickAndZeroIsSilent)
{
    EXPECT_EQ(RewardShipAI(agent, 0.0), 1);
    EXPECT_EQ(testdebug::text, "");
    RewardShipAI(agent, 1.0);
    RewardShipAI(agent, -0.25);
    EXPECT_DOUBLE_EQ(agent->ExternalReward(), 0.75);
    EXPECT_EQ(testdebug::text, "AI for Alpha rewarded.\nAI for Alpha spanked.\n");
    SetLearning(agent, 1);
    // The learning bit is read through Flags() with an RIA constant, not through the flags member
    // that holds the mode bits.
    EXPECT_NE(agent->Flags() & RIA::kLearningOn, 0U);
    SetLearning(agent, 0);
    EXPECT_EQ(agent->Flags() & RIA::kLearningOn, 0U);
}

TEST_F(ModeOrders, AIOffKeepsThePlanAndStopsTheShip)
{
    SetAIOn(agent);
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);
    // Set after SetAIOn and nonzero, so the zero read below can only come from SetAIOff.
    ship->model->acceleration = Vec3{1.0F, 2.0F, 3.0F};
    SetAIOff(agent);
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), 0U);
    EXPECT_EQ(ship->model->acceleration.y, 0.0F);
}

TEST_F(ModeOrders, OrientationTextRoundTripsAndBadTextIsRefused)
{
    PointShipAxisZAlong(ship, 1.0, 2.0, -0.5);
    const RMatrix saved = ShipOrientation(ship);
    char text[kOrientationTextSize];
    SaveShipOrientation(ship, text, sizeof text);
    // The text starts with the x component of the rotation vector, written as the raw bits of the
    // double in hex. Copying the bits with memcpy and formatting them the same way gives the
    // expected start, so no decimal rounding is involved.
    const RVector v = RotationVectorFromMatrix(saved);
    uint64_t bits = 0;
    std::memcpy(&bits, &v.x, sizeof bits);
    char first[20];
    std::snprintf(first, sizeof first, "%llx ", static_cast<unsigned long long>(bits));
    EXPECT_EQ(std::string(text).rfind(first, 0), 0U) << text << " carries the double's bits";

    // Turns the ship away from the saved orientation, so that the restore below has something to
    // change.
    PointShipAxisZAlong(ship, 0.0, 0.0, 0.0);
    EXPECT_NEAR(ShipAxisZ(ship).z, 1.0, 1e-6) << "a zero direction points forward along +z";
    ASSERT_EQ(SetShipOrientation(agent, text), 1);
    const RMatrix back = ShipOrientation(ship);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(back.At(i, j), saved.At(i, j), 1e-5);
        }
    }

    // A NaN or infinite pattern must not reach the orientation.
    EXPECT_EQ(SetShipOrientation(agent, "7ff8000000000000 0 0"), 0);
    EXPECT_EQ(SetShipOrientation(agent, "0 7ff0000000000000 0"), 0);
    EXPECT_EQ(SetShipOrientation(agent, nullptr), 0);
    EXPECT_EQ(SetShipOrientation(nullptr, text), 0);
    // After the four refusals the ship must still hold the orientation restored above.
    EXPECT_NEAR(ShipOrientation(ship).At(0, 0), saved.At(0, 0), 1e-5);

    // Ten bytes cannot hold the text. The buffer must stay untouched rather than receive a cut-off
    // version, and the comparison passes an explicit length because there is no terminator.
    char small[10];
    std::memset(small, 'x', sizeof small);
    SaveShipOrientation(ship, small, sizeof small);
    EXPECT_EQ(std::string(small, sizeof small), std::string(sizeof small, 'x'));
}

TEST_F(ModeOrders, TeleportAndVelocityStopTheSpin)
{
    // The spin and the AI flags are both switched on first so that their clearing shows. The flags
    // are read only after both calls, so this does not tell which call cleared them.
    ship->angularVelocity[1] = 2.0F;
    SetAIOn(agent);
    TeleportShip(ship, 10.0, 20.0, 30.0);
    EXPECT_EQ(ship->model->position.z, 30.0F);
    EXPECT_EQ(ship->angularVelocity[1], 0.0F);
    SetShipVelocity(ship, 0.0, 0.0, 50.0);
    EXPECT_EQ(ship->model->localVelocity.z, 50.0F);
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), 0U) << "the AI stops steering";
}

// The reverse limit is negative, and the held speed is the forward speed negated and then clamped
// to it. With a limit of -40, a speed of 20 is held as -20, while 120 would give -120 and is held
// as -40.
TEST_F(ModeOrders, EmergencyReverseHoldsSpeedWithinTheReverseLimit)
{
    motiontest::GiveEngine(ship);
    const double limit = ShipImpulseReverseLimit(ship);
    ASSERT_LT(limit, 0.0);
    ship->model->localVelocity.z = static_cast<float>(-limit / 2.0);
    EXPECT_EQ(OrderEmergencyReverse(agent), 1);
    EXPECT_NEAR(agent->emergencyReverseSpeed, limit / 2.0, 1e-3);
    EXPECT_DOUBLE_EQ(agent->emergencyReverseTimer, 0.01);
    ship->model->localVelocity.z = static_cast<float>(-limit * 3.0);
    HoldCurrentSpeed(ship);
    EXPECT_DOUBLE_EQ(agent->emergencyReverseSpeed, limit);
    EXPECT_EQ(OrderEmergencyStop(agent), 1);
    EXPECT_DOUBLE_EQ(agent->emergencyStopTimer, 0.01);
}

TEST_F(ModeOrders, ReportsWriteTheTeamsAndCrewOfTheShipAndItsTarget)
{
    EXPECT_EQ(ReportJamTeam(agent), 0) << "no target";
    EXPECT_EQ(testdebug::text, "Alpha on jam team 1\n");
    EXPECT_EQ(ReportJamTeamOfTarget(agent), 0);
    EXPECT_EQ(ReportTargetsCurrentPlan(agent), 0);

    Ship* target = world.AddShip("Bravo", 5);
    // Relationships are directional, so the two directions get different values: 2 from team 1 to
    // 5 prints ENEMY, 0 from team 5 to 1 prints FRIEND.
    teamSetRelationship(1, 5, 2);
    teamSetRelationship(5, 1, 0);
    shipSetTarget(ship, target, 1);
    testdebug::text.clear();
    EXPECT_EQ(ReportJamTeam(agent), 1);
    EXPECT_EQ(testdebug::text, "Alpha on jam team 1\n"
                               "target Bravo on jam team 5\n"
                               "Team 1 views team 5 as ENEMY  \n"
                               "Team 5 views team 1 as FRIEND\n");
    testdebug::text.clear();
    EXPECT_EQ(ReportJamTeamOfTarget(agent), 1);
    EXPECT_EQ(testdebug::text, "Bravo on jam team 5\n");
    EXPECT_EQ(ReportTargetsCurrentPlan(agent), 1);
    EXPECT_NE(target->ai, nullptr) << "the target's agent is made to be asked";

    // Counts run healthy, wounded, critical, dead; four different numbers expose any swap in the
    // report.
    PeopleGroup crew{{40, 3, 2, 1}, 0.0F, 0.0F};
    PeopleGroup* own = ship->crew;
    PeopleGroup* militia = ship->crew2;
    ship->crew = &crew;
    ship->crew2 = nullptr;
    testdebug::text.clear();
    EXPECT_EQ(ReportCrew(agent, ship), 1);
    EXPECT_EQ(testdebug::text, "=========================================\n"
                               "CREW INFO FOR Alpha \n"
                               "Healthy  crew: 40\n"
                               "Wounded  crew: 3\n"
                               "Critical crew: 2\n"
                               "Dead     crew: 1\n"
                               "No militia.\n"
                               "No marines.\n"
                               "No boarding parties infecting ship.\n"
                               "=========================================\n");
    // The ship's own groups go back before the local crew leaves scope. The checks in between are
    // EXPECT, not ASSERT, so a failure cannot skip this.
    ship->crew = own;
    ship->crew2 = militia;
    EXPECT_EQ(ReportCrew(nullptr, ship), 0);
    teamSetRelationship(1, 5, 0);
}

TEST_F(ModeOrders, TheCrewReportListsEveryBoardingPartyWithItsTargets)
{
    Ship* raider = world.AddShip("Raider", 2);
    BoardingParty* party = boardingPartyNew();
    ASSERT_NE(party, nullptr);
    party->ship = raider;
    party->group->counts[0] = 5;
    party->group->counts[3] = 1;
    const char* const targets[] = {"Warp", "Impulse"};
    ASSERT_EQ(SetSabotageTargets(party, targets, 2), 1);
    ship->boardingParties = party;
    ASSERT_EQ(ReportCrew(agent, ship), 1);
    const std::string expected = "Boarding party from Raider\n"
                                 "  Healthy  : 5\n"
                                 "  Wounded  : 0\n"
                                 "  Critical : 0\n"
                                 "  Dead     : 1\n"
                                 "  Target 0: Warp\n"
                                 "  Target 1: Impulse\n"
                                 "=========================================\n";
    // Guards the subtraction below, which would wrap around on a shorter text. Only the tail is
    // compared, since the crew lines before it depend on the ship's default crew.
    ASSERT_GE(testdebug::text.size(), expected.size());
    EXPECT_EQ(testdebug::text.substr(testdebug::text.size() - expected.size()), expected) << testdebug::text;
    EXPECT_EQ(testdebug::text.find("No boarding parties"), std::string::npos);
    // Detached before it is freed, so the ship is not left pointing at a dead party when the world
    // is destroyed.
    ship->boardingParties = nullptr;
    boardingPartyFree(party);
}

}  // namespace
