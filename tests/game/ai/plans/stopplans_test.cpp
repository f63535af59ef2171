/*
 * Checks the plans that stop a ship, turn it to face another, or spin it while it fires. Some
 * tests only build a plan's process tree and compare its shape, debug lines and inputs; others
 * give the plan to an agent and step the world, so that the tree drives the ship's flags and
 * motion. The last test asks for the veto or mandate status through a free function and through a
 * plan, and expects one answer from both.
 */
#include "game/ai/plans/stopplans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"

namespace stopplans_test {

namespace {

using tasktest::MakeShip;

// Two ships on different teams, 3000 apart along z. Member order matters: the ships are made in
// the world and the agent is read from the own ship.
struct Pair {
    aiworld::World world{0.05};
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
};

TEST(StopFaceShootPlans, TheTreesAndTheirDebugLines)
{
    Pair p;
    struct Case {
        const char* what;
        std::unique_ptr<RPlan> plan;
        const char* tree;
        // Empty when building the tree prints nothing.
        const char* line;
    };
    Case cases[] = {
        {"stop", std::make_unique<StopPlan>(p.agent), "RDisabling(RSlowToStop, RUpdateShipCoords)", ""},
        {"stop then off", std::make_unique<StopThenAIOffPlan>(p.agent),
         "RDisabling(RSlowToStop, RUpdateShipCoords, RSequential(SucceedWhenStopped, TurnShipAIOff))", ""},
        {"x stop", std::make_unique<XStopPlan>(p.agent), "RDisabling(RStopX, RUpdateShipCoordsX)", ""},
        {"stop and face", std::make_unique<StopAndFacePlan>(p.agent, p.other),
         "RDisabling(AdjustCollisionAvoidanceFlags, RStopAndFace, RUpdateShipCoords, "
         "PowerManagementWhileGoingTowardsEnemy)",
         ""},
        {"just shoot", std::make_unique<JustShootPlan>(p.agent), "RShootAtEnemies", ""},
        {"face and shoot", std::make_unique<FaceAndShootPlan>(p.agent, 256, p.other),
         "RSequential(RDisabling(SucceedWhenShipDestroyed, AdjustCollisionAvoidanceFlags, RStopAndFace, "
         "RUpdateShipCoords, RShootAtEnemies, PowerManagementWhileGoingTowardsEnemy), RDisabling(RSlowToStop, "
         "RUpdateShipCoords, PowerManagementWhileGoingTowardsEnemy))",
         "  Loading FaceAndShootPlan\n"},
        {"face and shoot 2", std::make_unique<FaceAndShootPlan2>(p.agent, p.other),
         "RSequential(SetFacingAndShootingFlagProcess, RDisabling(AdjustCollisionAvoidanceFlags, RStopAndFace, "
         "RUpdateShipCoords, RShootAtEnemies, PowerManagementWhileGoingTowardsEnemy, SucceedAfterWaitingNSeconds))",
         "  Loading FaceAndShootProcess2 for Own\n"},
        {"spin", std::make_unique<SpinAndShootPlan>(p.agent, p.other, 0.5), "RDisabling(RSpinAt, RShootAtEnemies)",
         "  Loading SpinAndShootProcess\n"},
        {"spin in place", std::make_unique<SpinInPlaceAndShootPlan>(p.agent, 0.5),
         "RDisabling(SpinInPlace, RShootAtEnemies)", "  Loading SpinInPlaceAndShootPlan\n"},
        {"spin and blow up", std::make_unique<SpinAndShootAndBlowUpPlan>(p.agent, p.other, 0.5, 700.0),
         "RDisabling(RSpinAt, BlowUpWhenEnemyNear, RShootAtEnemies)", "  Loading SpinAndShootProcess\n"},
    };
    for (Case& c : cases) {
        std::string lines;
        EXPECT_EQ(plantree::Tree(*c.plan, &lines), c.tree) << c.what;
        EXPECT_EQ(lines, c.line) << c.what;
    }
    // Entry 9 is the last row, the blow-up form; a row inserted above it would shift the index.
    EXPECT_STREQ(cases[9].plan->Name(), "SpinAndShootPlan") << "the blow-up form shares the spin's name";
}

// Figures of the ships must arrive as process inputs. Of the own ship's acceleration of 90 along
// z, one stop brakes at a half (45) and the other at a tenth (9). With radii of 40 and 60 the
// stand-off is 150, and 1000 more for the plan that also shoots.
TEST(StopFaceShootPlans, TheBrakingStandOffAndWaitFiguresComeFromBothShips)
{
    Pair p;
    p.own->radius = 40.0F;
    p.other->radius = 60.0F;
    p.own->maxAcceleration[2] = 90.0F;
    struct Case {
        std::unique_ptr<RPlan> plan;
        const char* process;
        int input;
        // Equal bounds pin a fixed figure; only the wait has a range, 3 to 7.
        double low;
        double high;
    };
    Case cases[] = {
        {std::make_unique<StopPlan>(p.agent), "RSlowToStop", 0, 45.0, 45.0},
        {std::make_unique<StopThenAIOffPlan>(p.agent), "RSlowToStop", 0, 9.0, 9.0},
        {std::make_unique<StopPlan>(p.agent), "RUpdateShipCoords", 3, 7.0, 7.0},
        {std::make_unique<StopAndFacePlan>(p.agent, p.other), "RStopAndFace", 1, 150.0, 150.0},
        {std::make_unique<FaceAndShootPlan>(p.agent, 256, p.other), "RStopAndFace", 1, 1150.0, 1150.0},
        {std::make_unique<FaceAndShootPlan>(p.agent, 256, p.other), "RShootAtEnemies", 0, 511.0, 511.0},
        {std::make_unique<FaceAndShootPlan2>(p.agent, p.other), "SucceedAfterWaitingNSeconds", 0, 3.0, 7.0},
    };
    for (Case& c : cases) {
        std::unique_ptr<RProcess> tree(c.plan->CreateProcess());
        const double v = plantree::InputOf(tree.get(), c.process, c.input);
        EXPECT_GE(v, c.low) << c.plan->Name() << " " << c.process;
        EXPECT_LE(v, c.high) << c.plan->Name() << " " << c.process;
    }
    // The resting phase of the face-and-shoot brakes at a single-precision third.
    FaceAndShootPlan plan(p.agent, 256, p.other);
    std::unique_ptr<RProcess> tree(plan.CreateProcess());
    // The cast is unchecked and relies on the root being an RSequential, whose second child is the
    // resting phase.
    auto* rest = static_cast<RBinaryOperator*>(tree.get())->ChildB();
    // The float third is slightly above 1/3, so the product is about 30.0000009 and an exact
    // comparison with 30.0 would fail.
    EXPECT_EQ(plantree::InputOf(rest, "RSlowToStop", 0), 90.0 * static_cast<double>(1.0F / 3.0F));
}

// The ship is already at rest, so SucceedWhenStopped can pass early and let TurnShipAIOff run
// after it. One step must leave the AI on; three more must clear both bits.
TEST(StopFaceShootPlans, StopThenAIOffAtRestSwitchesTheAIOffOnItsSecondTick)
{
    Pair p;
    p.other->aiFlags &= ~kShipAIFlies;
    p.agent->AddPlan(new StopThenAIOffPlan(p.agent));
    SetShipAIFlags(p.own, kShipAIOn | kShipAIFlies);
    p.world.Step();
    EXPECT_NE(p.own->aiFlags & kShipAIOn, 0U) << "the first step only looks";
    p.world.Step(3);
    EXPECT_EQ(p.own->aiFlags & (kShipAIOn | kShipAIFlies), 0U);
}

// StopPlan gets 400 frames to shed a speed of 300, then 100 more in which the ship may drift 5 at
// most. It must still be the root plan afterwards, since it holds the ship and does not finish.
TEST(StopFaceShootPlans, AStopBringsAMovingShipToRestAndHoldsIt)
{
    Pair p;
    p.other->aiFlags &= ~kShipAIFlies;
    // Takes the other ship off the line of flight, from 3000 ahead to 30000 behind.
    PlaceShipFacing(p.other, nullptr, RVector(0, 0, -30000), RVector(0, 0, 1));
    p.own->model->localVelocity.z = 300.0F;
    p.agent->AddPlan(new StopPlan(p.agent));
    SetShipAIFlags(p.own, kShipAIOn | kShipAIFlies);
    // The ship pass records where the ship was; the brake reads the record to see it has stopped.
    const auto fly = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            p.world.Step();
            // Row 2 is the newest record, so rows 1 and 2 move down to 0 and 1: two rows of 3
            // floats here, two matrices of 9 below. The ranges overlap, hence memmove and not
            // memcpy.
            std::memmove(p.own->historyPosition[0], p.own->historyPosition[1], sizeof(float) * 6);
            std::memmove(p.own->historyOrientation[0], p.own->historyOrientation[1], sizeof(float) * 18);
            for (int k = 0; k < 3; ++k) {
                p.own->historyPosition[2][k] = p.own->model->position[k];
            }
            for (int k = 0; k < 9; ++k) {
                // The history holds the matrix flat, row by row: k = 5 reads m[1][2].
                p.own->historyOrientation[2][k] = p.own->model->orientation.m[k / 3][k % 3];
            }
        }
    };
    fly(400);
    ASSERT_EQ(p.world.Failure(), "");
    EXPECT_NEAR(p.own->model->localVelocity.z, 0.0, 1.0);
    const RVector at = ShipPosition(p.own);
    fly(100);
    EXPECT_NEAR(tasktest::Distance(ShipPosition(p.own), at), 0.0, 5.0);
    EXPECT_STREQ(p.agent->RootPlanName(), "Stop") << "never ends by itself";
}

// A plan given no ship reads the agent's target when CreateProcess runs. The first tree keeps
// Other though the target has since become Later; the second tree takes Later, so the plan itself
// must not store the first target.
TEST(StopFaceShootPlans, ASpinWithoutAShipKeepsTheTargetOfItsActivation)
{
    Pair p;
    Ship* later = MakeShip(p.world, "Later", 2, RVector(0, 0, -3000));
    p.agent->SetTargetQuiet(p.other);
    SpinAndShootPlan plan(p.agent, nullptr, 0.5);
    std::unique_ptr<RProcess> tree(plan.CreateProcess());
    p.agent->SetTargetQuiet(later);
    RProcess* spin = plantree::Find(tree.get(), "RSpinAt");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(InputShip(spin, 0), p.other);
    std::unique_ptr<RProcess> again(plan.CreateProcess());
    EXPECT_EQ(InputShip(plantree::Find(again.get(), "RSpinAt"), 0), later) << "taken afresh at each activation";
}

// Own ship at the origin with no engine (it cannot run: its top speed is 0 under a speed limit of
// 20); the other ship on +z at the distance, nose and motion toward it.
struct Charge {
    aiworld::World world{0.05};
    Ship* own = world.AddShip("Own", 1, RVector());
    Ship* other = world.AddShip("Other", 2, RVector());
    RShipAI* agent = GetShipAI(own);
    explicit Charge(double distance, bool canRun)
    {
        own->maxVelocity = canRun ? 0.0F : 400.0F;
        other->radius = own->radius = 10.0F;
        PlaceShipFacing(other, nullptr, RVector(0, 0, distance), RVector(0, 0, -1));
        other->model->localVelocity.z = 100.0F;
        agent->SetTargetQuiet(other);
    }
};

// The limits are strict: 4999 and 5999 mandate, 5000 and 6000 veto. The last two rows lie at 1000,
// inside both limits, so their veto comes from the fighter or hulk flag.
TEST(StopFaceShootPlans, TheFaceAndShootRuleVetoesMandatesAndChooses)
{
    constexpr int kChoose = RPlan::kChoose;
    constexpr int kVeto = RPlan::kVeto;
    constexpr int kMandate = RPlan::kMandate;
    (void)kChoose;
    struct Case {
        const char* what;
        double distance;
        bool canRun;
        bool crippled;
        bool fighter;
        bool hulk;
        int expected;
    };
    const Case cases[] = {
        {"a ship that cannot run, charged", 4999.0, false, false, false, false, kMandate},
        {"the same at 5000", 5000.0, false, false, false, false, kVeto},
        {"crippled, charged at 5999", 5999.0, true, true, false, false, kMandate},
        {"crippled at 6000", 6000.0, true, true, false, false, kVeto},
        {"a carried fighter", 1000.0, false, true, true, false, kVeto},
        {"an ignored target", 1000.0, false, false, false, true, kVeto},
    };
    for (const Case& c : cases) {
        // A new world for each row keeps added flags and resources out of the next.
        Charge s(c.distance, c.canRun);
        if (c.crippled) {
            // A hull resource with the critical bit set is what makes the ship crippled here.
            Resource* hull = resourceNew("Hull", 0, 0.0F, 0.05F, nullptr, nullptr);
            hull->flags |= kResCritical;
            motiontest::AddTopResource(s.own, hull);
        }
        if (c.fighter) {
            s.own->flags2 |= kShip2Fighter;
        }
        if (c.hulk) {
            s.other->flags2 |= kShip2Hulk;
        }
        EXPECT_EQ(FaceAndShootVetoMandateOrChooseStatus(s.agent, s.other), c.expected) << c.what;
        FaceAndShootPlan2 plan(s.agent, s.other);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.expected) << c.what;
    }
    // With no agent and no target the answer is a veto, so null must be tested before either is
    // read.
    EXPECT_EQ(FaceAndShootVetoMandateOrChooseStatus(nullptr, nullptr), kVeto);
}

}  // namespace

}  // namespace stopplans_test
