#include "game/ai/plans/stickplans.h"

#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ship/resource_state.h"
#include "tests/game/ai/tasks/boarding_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace stickplans_test {

namespace {

using namespace boardingtest;
using tasktest::Distance;

int CountOf(const std::string& text, const char* line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++n;
    }
    return n;
}

TEST(StickToTarget, StickDistanceOfTheStickOrder)
{
    struct Case {
        double radii;
        double draw;
        double distance;
    };
    // Small ships: the random term, 2200 to 2700; large ones: 1.8 x 6000 + 500.
    const Case cases[] = {
        {200.0, 0.0, 2200.0}, {200.0, 0.999, 2699.5}, {6000.0, 0.0, 11300.0}, {6000.0, 0.999, 11300.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(JustStickDistance(c.radii, c.draw), c.distance) << c.radii << " " << c.draw;
    }
}

TEST(StickToTarget, StickOrderHoldsTheShipAtTheDrawnDistance)
{
    // Radii 10 each: the drawn distance lies in 2020..2520.
    Boarders b;
    b.prize->model->position.z = 5000.0f;
    RShipAI* agent = GetShipAI(b.own);
    agent->AddPlan(new JustStickToTargetShipPlan(agent, b.prize));
    b.world.Step(60 * 60);
    const double d = Distance(ShipPosition(b.own), ShipPosition(b.prize));
    EXPECT_GT(d, 2020.0 - 50.0);
    EXPECT_LT(d, 2520.0 + 50.0);
    EXPECT_STREQ(agent->RootPlanName(), "JustStickToTargetShipPlan");
    EXPECT_TRUE(b.world.Failure().empty()) << b.world.Failure();
}

TEST(StickToTarget, WithoutAShipBothStickPlansKeepTheFirstTargetTheyTake)
{
    Boarders b;
    Ship* third = tasktest::MakeShip(b.world, "Third", 2, RVector(0, 3000, 0));
    RShipAI* agent = GetShipAI(b.own);
    JustStickToTargetShipPlan just(agent, nullptr);
    StickToTargetShipPlan stick(agent, nullptr);
    agent->SetTargetQuiet(b.prize);
    delete just.CreateProcess();
    delete stick.CreateProcess();
    agent->SetTargetQuiet(third);
    delete just.CreateProcess();
    delete stick.CreateProcess();
    EXPECT_EQ(just.target, b.prize);
    EXPECT_EQ(stick.target, b.prize);
}

TEST(StickToTarget, StickThenEscapeEndsWithinTwoTimedPhases)
{
    // 20 to 24 s of sticking, then at most as long escaping: the plan is still on its first
    // expansion at 19.5 s and has ended and been expanded again by 49 s.
    Boarders b;
    RShipAI* agent = GetShipAI(b.own);
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    agent->AddPlan(new StickToTargetShipPlan(agent, b.prize));
    b.world.Step(60 * 39 / 2);
    const int early = CountOf(testdebug::text, "  Loading StickToTargetShip for Boarder\n");
    b.world.Step(60 * 30);
    debug_set_output(nullptr);
    EXPECT_EQ(early, 1);
    EXPECT_GE(CountOf(testdebug::text, "  Loading StickToTargetShip for Boarder\n"), 2);
    EXPECT_TRUE(b.world.Failure().empty()) << b.world.Failure();
}

TEST(StickToTarget, CloseAndSlowTurnsOffTheFireAvoidance)
{
    // Radii 10 each: close means nearer than 3020; slow means below 400.
    struct Case {
        double gap;
        double speed;
        int flags;
    };
    const Case cases[] = {{3019.0, 399.0, 1}, {3021.0, 399.0, 3}, {3019.0, 400.0, 3}, {100.0, 0.0, 1}};
    for (const Case& c : cases) {
        Boarders b;
        b.prize->model->position.z = static_cast<float>(c.gap);
        motiontest::SetLocalVelocity(b.own, 0, 0, c.speed);
        RRSVar* flags = NewIntCell(-1);
        TurnOffCollisionAvoidanceIfCloseAndSlow process(NewObjectCell(b.prize), flags);
        EXPECT_EQ(b.Step(process), RProcess::RUNNING);
        EXPECT_EQ(flags->value.i, c.flags) << c.gap << " " << c.speed;
    }
    Boarders b;
    RRSVar* flags = NewIntCell(-1);
    TurnOffCollisionAvoidanceIfCloseAndSlow none(NewObjectCell(nullptr), flags);
    EXPECT_EQ(b.Step(none), RProcess::RUNNING);
    EXPECT_EQ(flags->value.i, 3);
}

TEST(StickToTarget, TransportClosesLowersTheShieldAndBeamsTheMarinesAcross)
{
    for (const double tractorRange : {0.0, 4000.0}) {
        Boarders b;
        Tuning().MaxTractorRange = tractorRange;
        Resource* fore = AddSystem(b.own, "ShieldFore", 50.0f);
        b.own->shieldFacings[kFore] = fore;
        b.own->transporter = AddSystem(b.own, "Transporter");
        b.own->transporter->output = 1.0f;
        GiveMarines(b.own, 8);
        RShipAI* agent = GetShipAI(b.own);
        agent->AddPlan(new TransportToShipPlan(agent, b.prize));
        for (int frame = 0; frame < 60 * 5; ++frame) {
            b.world.Step();
            // The ship's own state pass takes a switched-off shield offline.
            resourceStatePass(fore);
        }
        const BoardingParty* record = shipGetMarineRecord(b.own);
        if (tractorRange == 0.0) {
            // Never within three quarters of no range: the shield stays and nobody goes.
            EXPECT_NE(fore->flags & kResOn, 0U);
            EXPECT_EQ(record->transportEvent, nullptr);
        } else {
            // The transport is clear only once the own shield toward the prize has gone down
            // (the power management may bring it back up afterwards).
            EXPECT_NE(record->transportEvent, nullptr);
            EXPECT_EQ(b.own->targetShip, b.prize);
        }
        EXPECT_STREQ(agent->RootPlanName(), "TransportToShipPlan");
    }
}

TEST(StickToTarget, TransportWithoutAShipFailsAtOnce)
{
    Boarders b;
    TransportToShipPlan plan(GetShipAI(b.own), nullptr);
    RProcess* tree = plan.CreateProcess();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(b.Step(*tree), RProcess::FAILED);
    delete tree;
}

}  // namespace

}  // namespace stickplans_test
