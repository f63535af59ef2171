/*
 * Tests the plan that circles a target ship, from its decision to run down to its running process.
 * The status tests ask a plan directly, without adding it to an agent, and vary whether the prize
 * is seen, missing or destroyed. The radius test varies the gun range. The run test hands a plan
 * to the agent and reads the outcome from captured debug text and the agent's mode bits.
 */
#include "game/ai/plans/loitership.h"

#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perceivedship.h"
#include "tests/game/ai/tasks/boarding_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

using namespace boardingtest;

TEST(LoiterAroundShip, MandatedOnlyOnceTheTargetIsUnseenForOneAndAHalfSeconds)
{
    struct Case {
        int unseenMs;
        int status;
    };
    // The scene runs in 10 ms frames, so 1490 and 1500 are neighbours at 149 and 150 steps: the
    // veto must hold on the first and be gone on the second.
    const Case cases[] = {{0, RPlan::kVeto}, {1490, RPlan::kVeto}, {1500, RPlan::kMandate}, {5000, RPlan::kMandate}};
    for (const Case& c : cases) {
        testtuning::Sight sight;
        Boarders b(0.01);
        RShipAI* agent = GetShipAI(b.own);
        LoiterAroundShipPlan plan(agent, b.prize);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kVeto) << "in plain sight";
        agent->GetPerception(b.prize)->GetTimeSinceSeen();  // last seen now
        // The cloak takes the prize out of sight. In the 0 ms case no step follows, so a prize
        // that has just vanished is still vetoed.
        b.prize->flags |= kShipCloaked;
        b.world.StepWatching(agent, b.prize, c.unseenMs / 10);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.status) << c.unseenMs;
        b.prize->flags &= ~kShipCloaked;
    }
    Boarders b;
    LoiterAroundShipPlan none(GetShipAI(b.own), nullptr);
    EXPECT_EQ(none.VetoMandateOrChooseStatus(), RPlan::kVeto);
    b.prize->flags |= kShipDestroyed;
    LoiterAroundShipPlan dead(GetShipAI(b.own), b.prize);
    EXPECT_EQ(dead.VetoMandateOrChooseStatus(), RPlan::kVeto);
    b.prize->flags &= ~kShipDestroyed;
}

TEST(LoiterAroundShip, RadiusKeepsOutOfTheTargetsGunsAndAtLeast20000)
{
    struct Case {
        float range;
        double radius;
    };
    // With both hulls at 100 the radius lies 2200 beyond the gun range: 30000 gives 32200, 17800
    // lands exactly on the 20000 floor, and 3000 is lifted to it.
    const Case cases[] = {{0.0f, 20000.0}, {3000.0f, 20000.0}, {17800.0f, 20000.0}, {30000.0f, 32200.0}};
    for (const Case& c : cases) {
        Boarders b;
        b.own->radius = b.prize->radius = 100.0f;
        if (c.range > 0.0f) {
            arcguns::GiveArcGuns(b.prize, 0, {1, 0, 0, 0}, 5.0f, c.range);
        }
        EXPECT_DOUBLE_EQ(LoiterAroundShipRadius(b.own, b.prize), c.radius) << c.range;
    }
}

TEST(LoiterAroundShip, CirclesForAFewSecondsInTheLoiteringMode)
{
    Boarders b;
    RShipAI* agent = GetShipAI(b.own);
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    agent->AddPlan(new LoiterAroundShipPlan(agent, b.prize));
    b.world.Step(60);
    // The output hook is global, so it is cleared before the checks and later tests do not write
    // to the capture.
    debug_set_output(nullptr);
    EXPECT_NE(testdebug::text.find(" sec for Boarder\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Running LoiterAroundShip process for "), std::string::npos) << testdebug::text;
    EXPECT_EQ(agent->flags & RShipAI::kModeBits, RShipAI::kLoitering);
    EXPECT_TRUE(b.world.Failure().empty()) << b.world.Failure();
}

TEST(LoiterAroundShip, GunnerPlanDropsTheArcBits)
{
    Boarders b;
    // The low five bits reach the process: 0x1ff becomes 0x1f, 31 passes unchanged and 0x20 leaves
    // 0.
    for (const int mask : {0x1ff, 31, 0x20}) {
        AIGunnerPlan plan(GetShipAI(b.own), mask);
        RProcess* gunner = plan.CreateProcess();
        ASSERT_NE(gunner, nullptr);
        EXPECT_STREQ(gunner->Name(), "AIGunner");
        EXPECT_EQ(gunner->Inputs()->Slot(0)->value.i, mask & 0x1f) << mask;
        // CreateProcess hands the process to the caller, and no agent adopts it here.
        delete gunner;
    }
}

}  // namespace
