/*
 * Builds the single-action plans for a ship named Own and checks them in two ways. The first four
 * tests never step a world: they create a plan's process tree, compare it as text or read single
 * inputs out of it, and look at what creating it did to the agent. The last two hand a plan to the
 * agent, switch the ship's AI on and step the world to see where the ship goes. Creating a tree is
 * not free of effects, since it can change the agent's mode flags and target, so a test that
 * checks these sets them first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"

namespace singleactionplans_test {

namespace {

using tasktest::Distance;
using tasktest::MakeShip;

// The fields are initialised in the order written: the ships are made in world, and agent is
// looked up from own. Plans and trees declared after a Pair are destroyed before it, so the agent
// and ships they were given outlive them.
struct Pair {
    aiworld::World world{0.05};
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
};

TEST(SingleActionPlans, TheTreesAndTheirDebugLines)
{
    // One Pair serves the whole table, and nothing is reset between rows, so a row may find the
    // target and flags that an earlier tree left on the agent.
    Pair p;
    struct Case {
        std::unique_ptr<RPlan> plan;
        const char* tree;
        const char* line;
    };
    // An empty line column means that the plan's output must not begin with a Loading line.
    // BuzzAroundShipThenPointPlan shows as (none) in place of a tree, yet it must answer kChoose
    // like the rest.
    Case cases[] = {
        {std::make_unique<FlyInDirectionPlan>(p.agent, RVector(1, 0, 0), 200.0),
         "RDisabling(RFlyInDirection, RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom)",
         "  Loading FlyInDirectionPlan for Own\n"},
        {std::make_unique<BuzzAroundPointPlan>(p.agent, RVector(0, 0, -6000)),
         "RDisabling(RBuzzAroundPoint, RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom)", ""},
        {std::make_unique<BuzzAroundShipPlan>(p.agent, p.other),
         "RDisabling(FailWhenShipNoLongerExists, RBuzzAroundShip, RUpdateShipCoords, "
         "PowerManagementWhileFlyingAwayFrom)",
         ""},
        {std::make_unique<LoiterAroundCurrentLocationPlan>(p.agent),
         "RDisabling(LoiterAroundCurrentLocation, RUpdateShipCoords)", ""},
        {std::make_unique<BuzzAroundShipThenPointPlan>(p.agent, p.other), "(none)", ""},
        {std::make_unique<CameraFollowPlan>(p.agent, p.other, 500.0, 0.5),
         "RDisabling(RCameraFollow, RUpdateShipCoordsX)", ""},
        {std::make_unique<CameraFollowPlan2>(p.agent, p.other, RVector(1, 2, 3)),
         "RDisabling(RCameraFollow2, RUpdateShipCoordsX)", ""},
        {std::make_unique<ShootPhaser1xPlan>(p.agent, p.other, 63),
         "RSequential(SetShipToldToAttack, RDisabling(AdjustCollisionAvoidanceFlags, RTurnToShip, RUpdateShipCoords, "
         "RShootPhaser1x, PowerManagementWhileFightingInPlace))",
         "  Loading ShootPhaser1xProcess\n"},
        {std::make_unique<ShootPhoton1xPlan>(p.agent, p.other, 63),
         "RSequential(SetShipToldToAttack, RDisabling(AdjustCollisionAvoidanceFlags, RTurnToShip, RUpdateShipCoords, "
         "RShootPhoton1x, PowerManagementWhileFightingInPlace))",
         "  Loading ShootPhoton1xProcess\n"},
        {std::make_unique<BlindlyShootPlan>(p.agent, 63), "RDisabling(RBlindlyShoot, PowerManagementWhileFightingInPlace)",
         ""},
        {std::make_unique<FleeShipPlan>(p.agent, p.other, 20000.0),
         "RDisabling(MonitorCloaking, RShootAtEnemies, RSequential(RDisabling(FailWhenShipNoLongerExists, RFleeShip, "
         "RUpdateShipCoords, FollowMonitorTarget), RDisabling(RSlowToStop, RUpdateShipCoords)), "
         "PowerManagementWhileFlyingAwayFrom)",
         "  Loading FleeShip for Own\n"},
        {std::make_unique<FlyToShipThenAIOffPlan>(p.agent, p.other),
         "RDisabling(RSequential(FlyToShipThenSucceedProcess, RDisabling(RUpdateShipCoords, TurnShipAIOff)), "
         "RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom)",
         "  Loading FlyToShipThenAIOffPlan for ship Own object Other\n"},
    };
    for (Case& c : cases) {
        // A fresh string for each row keeps one plan's output from being taken for the next one's.
        std::string lines;
        EXPECT_EQ(plantree::Tree(*c.plan, &lines), c.tree) << c.plan->Name();
        // The plan's own line; a shot's target assignment reads the target's attack points after it.
        const size_t end = lines.find('\n');
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test. The cut at end + 1 keeps the newline and drops what follows. If there
        // were no newline, end + 1 would wrap round to 0 and give an empty string, which fails for
        // a row that expects a line.
        EXPECT_EQ(lines.rfind("  Loading", 0) == 0 ? lines.substr(0, end + 1) : "", c.line) << c.plan->Name();
        EXPECT_EQ(c.plan->VetoMandateOrChooseStatus(), RPlan::kChoose) << c.plan->Name();
    }
}

TEST(SingleActionPlans, TheFiguresTheTreesAreGiven)
{
    Pair p;
    // The figures are set before a plan exists, so it does not matter whether a plan reads them
    // when built or when its tree is created. The radii differ so that mixing them up shows:
    // flying to the ship expects 1.2 x 100 + 2 x 40 = 200, while swapped radii would give 1.2 x 40
    // + 2 x 100 = 248.
    p.own->radius = 40.0F;
    p.other->radius = 100.0F;
    p.own->maxAcceleration[2] = 90.0F;
    struct Case {
        std::unique_ptr<RPlan> plan;
        const char* process;
        int input;
        double value;
    };
    // Inputs are counted from 0 and looked up by process name. Two rows may read the same kind of
    // tree, but each builds its own plan.
    Case cases[] = {
        {std::make_unique<FlyInDirectionPlan>(p.agent, RVector(1, 0, 0), 200.0), "RFlyInDirection", 1, 200.0},
        {std::make_unique<FlyInDirectionPlan>(p.agent, RVector(1, 0, 0), 200.0), "RUpdateShipCoords", 3, 7.0},
        {std::make_unique<BuzzAroundPointPlan>(p.agent, RVector()), "RBuzzAroundPoint", 1, 3040.0},
        {std::make_unique<BuzzAroundPointPlan>(p.agent, RVector()), "RUpdateShipCoords", 3, 3.0},
        {std::make_unique<BuzzAroundShipPlan>(p.agent, p.other), "RBuzzAroundShip", 1, 5000.0},
        {std::make_unique<LoiterAroundCurrentLocationPlan>(p.agent), "LoiterAroundCurrentLocation", 0, 5000.0},
        {std::make_unique<CameraFollowPlan>(p.agent, p.other, 500.0, 0.5), "RCameraFollow", 1, 500.0},
        {std::make_unique<CameraFollowPlan>(p.agent, p.other, 500.0, 0.5), "RCameraFollow", 2, 0.5},
        {std::make_unique<CameraFollowPlan2>(p.agent, p.other, RVector(1, 2, 3)), "RCameraFollow2", 3, 3.0},
        {std::make_unique<ShootPhaser1xPlan>(p.agent, p.other, 33), "RShootPhaser1x", 0, 33.0},
        {std::make_unique<ShootPhoton1xPlan>(p.agent, p.other, 34), "RShootPhoton1x", 0, 34.0},
        {std::make_unique<BlindlyShootPlan>(p.agent, 63), "RBlindlyShoot", 0, 63.0},
        {std::make_unique<FleeShipPlan>(p.agent, p.other, 20000.0), "RFleeShip", 1, 20000.0},
        {std::make_unique<FleeShipPlan>(p.agent, p.other, 20000.0), "RShootAtEnemies", 0, 511.0},
        {std::make_unique<FleeShipPlan>(p.agent, p.other, 20000.0), "RUpdateShipCoords", 3, 3.0},
        {std::make_unique<FlyToShipThenAIOffPlan>(p.agent, p.other), "FlyToShipThenSucceedProcess", 1,
         1.2 * 100.0 + 2.0 * 40.0},
    };
    for (Case& c : cases) {
        // CreateProcess returns a raw pointer that the caller must delete, hence the unique_ptr.
        std::unique_ptr<RProcess> tree(c.plan->CreateProcess());
        EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), c.process, c.input), c.value)
            << c.plan->Name() << " " << c.process << " " << c.input;
    }
    // The braking of the flee's final stop: a tenth of the forward acceleration.
    FleeShipPlan flee(p.agent, p.other, 20000.0);
    std::unique_ptr<RProcess> tree(flee.CreateProcess());
    // The cast gives null when there is no such node or it is not a binary operator, and the
    // assertion then stops the test before ChildB() is read. The second child is the branch that
    // runs after the flight; with a forward acceleration of 90 its braking is 90 / 10 = 9.
    auto* sequence = dynamic_cast<RBinaryOperator*>(plantree::Find(tree.get(), "RSequential"));
    ASSERT_NE(sequence, nullptr);
    EXPECT_DOUBLE_EQ(plantree::InputOf(sequence->ChildB(), "RSlowToStop", 0), 9.0);
}

// The same input is 3 for an ordinary fleeing ship in the test above, so the 0 comes from the ship
// being the camera ship.
TEST(SingleActionPlans, TheExternalCameraFleesAvoidingNothing)
{
    Pair p;
    shipSetCameraShip(p.own);
    FleeShipPlan flee(p.agent, p.other, 20000.0);
    std::unique_ptr<RProcess> tree(flee.CreateProcess());
    // The camera ship is global state and must not leak into later tests. Clearing it before the
    // input is read also shows that the value was settled while the tree was being created.
    shipSetCameraShip(nullptr);
    EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), "RUpdateShipCoords", 3), 0.0);
}

TEST(SingleActionPlans, TheCirclingPlansPutTheAgentInTheLoiteringModeAndTakeTheTarget)
{
    Pair p;
    for (const bool aroundShip : {true, false}) {
        // Every mode bit is set beforehand, along with an unrelated low bit. The exact comparisons
        // below then show that the old modes and kLeavingTerrainToWarp are gone, while 0x1 and 0x4
        // are left alone.
        p.agent->flags = RShipAI::kModeBits | 0x1;
        p.agent->flags2 = RShipAI::kLeavingTerrainToWarp | 0x4;
        // Without this the loiter pass would still see the target taken in the first pass, and its
        // check for null would fail.
        p.agent->SetTargetQuiet(nullptr);
        std::unique_ptr<RPlan> plan;
        if (aroundShip) {
            plan = std::make_unique<BuzzAroundShipPlan>(p.agent, p.other);
        } else {
            plan = std::make_unique<LoiterAroundCurrentLocationPlan>(p.agent);
        }
        std::unique_ptr<RProcess> tree(plan->CreateProcess());
        EXPECT_EQ(p.agent->flags, RShipAI::kLoitering | 0x1u) << aroundShip;
        EXPECT_EQ(p.agent->flags2, 0x4u) << aroundShip;
        EXPECT_EQ(p.agent->target, aroundShip ? p.other : nullptr);
    }
    // The shots take the ship as the full target; the camera follow as the quiet one.
    ShootPhaser1xPlan shoot(p.agent, p.other, 63);
    // The loiter pass came last and left the agent without a target, so the agent's target checked
    // below was set by creating this tree.
    std::unique_ptr<RProcess> tree(shoot.CreateProcess());
    EXPECT_EQ(p.agent->target, p.other);
    EXPECT_EQ(p.own->targetShip, p.other);
}

TEST(SingleActionPlans, ZeroLengthsGiveADirectionNeverANaN)
{
    // A flee from a ship at the very same point, a fly along a zero vector, circles about the
    // ship's own position and about a ship on top of it, and a camera follow at no distance.
    struct Case {
        const char* what;
        // A factory is needed because the agent does not exist until the row's own world is made.
        // The lambdas must spell out the RPlan* return type: a deduced type would be the derived
        // plan's pointer, and the lambda would no longer convert to this function pointer.
        RPlan* (*make)(RShipAI*, Ship*);
    };
    const Case cases[] = {
        {"flee from the same point", [](RShipAI* a, Ship* s) -> RPlan* { return new FleeShipPlan(a, s, 20000.0); }},
        {"fly along zero", [](RShipAI* a, Ship*) -> RPlan* { return new FlyInDirectionPlan(a, RVector(), 200.0); }},
        {"buzz around own point", [](RShipAI* a, Ship*) -> RPlan* { return new BuzzAroundPointPlan(a, RVector()); }},
        {"buzz around a ship on top", [](RShipAI* a, Ship* s) -> RPlan* { return new BuzzAroundShipPlan(a, s); }},
        {"loiter", [](RShipAI* a, Ship*) -> RPlan* { return new LoiterAroundCurrentLocationPlan(a); }},
        {"fly to a ship on top", [](RShipAI* a, Ship* s) -> RPlan* { return new FlyToShipThenAIOffPlan(a, s, 0.0); }},
        {"camera at no distance",
         [](RShipAI* a, Ship* s) -> RPlan* { return new CameraFollowPlan(a, s, 0.0, 0.0); }},
        {"camera at no offset",
         [](RShipAI* a, Ship* s) -> RPlan* { return new CameraFollowPlan2(a, s, RVector()); }},
    };
    for (const Case& c : cases) {
        aiworld::World world(0.05);
        // Both ships stand at the origin, so the vector between them has no length, and dividing
        // by that length would give NaN.
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* other = MakeShip(world, "Other", 2, RVector());
        other->aiFlags &= ~kShipAIFlies;
        RShipAI* agent = GetShipAI(own);
        // The plan is handed over for good, as the test never deletes it, and it is in place
        // before the AI is switched on.
        agent->AddPlan(c.make(agent, other));
        SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
        // 100 steps of 0.05 s are five seconds, long enough for a NaN from an early step to spread
        // into later ones.
        world.Step(100);
        EXPECT_EQ(world.CheckFinite(), "") << c.what;
    }
}

TEST(SingleActionPlans, AShipFliesToAnotherAndItsAIGoesOff)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 2500));
    other->aiFlags &= ~kShipAIFlies;
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new FlyToShipThenAIOffPlan(agent, other, 500.0));
    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    int steps = 0;
    // The loop ends when the plan switches the AI off. The cap of 1200 steps, or 60 s, keeps a
    // ship that never arrives from hanging the test; the flag is then still set and the first
    // expectation fails.
    while ((own->aiFlags & kShipAIOn) != 0 && steps < 1200) {
        world.Step();
        ++steps;
    }
    EXPECT_EQ(own->aiFlags & kShipAIOn, 0U) << "after " << steps << " steps";
    // The ships start 2500 apart, so passing means that the gap shrank by more than 1700 before
    // the AI went off.
    EXPECT_LT(Distance(ShipPosition(own), ShipPosition(other)), 800.0);
}

}  // namespace

}  // namespace singleactionplans_test
