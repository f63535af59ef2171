/*
 * Builds the waiting plans on a small two-ship world and checks the process trees they create, the
 * moment a wait turns into a fight, and the status that the wait for an unseen target reports. The
 * tree and status tests write ship and perception state by hand and question the plans directly,
 * without stepping the world. The standoff test alone gives a plan to the agent and runs frames,
 * because the change to a fight is the agent's doing. It also alters resource tuning shared beyond
 * the fixture, which the fixture's destructor resets.
 */
#include "game/ai/plans/waitplan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/warpdest.h"
#include "game/base/frame.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"

namespace waitplan_test {

namespace {

using tasktest::MakeShip;

// Members initialise in declaration order, so the world has to stay first: both ships are made in
// it, and the agent is then read from the ship.
struct Pair {
    aiworld::World world{0.05};
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 30000));
    RShipAI* agent = GetShipAI(own);
};

TEST(WaitPlans, TheTreesSearchWithTheRangeAndHalfOfIt)
{
    Pair p;
    p.own->radius = 40.0F;
    p.other->radius = 60.0F;
    // The plans at rest expect 9.0 as the first RSlowToStop input, a tenth of this 90.
    p.own->maxAcceleration[2] = 90.0F;
    const char* orbitTree =
        "RDisabling(RFlyToOrbit, RUpdateShipCoords, FindEnemyTarget, PowerManagementWhileFlyingAwayFrom)";
    struct Case {
        const char* what;
        std::unique_ptr<RPlan> plan;
        const char* tree;
        double range;
        double flags;
        double orbit;  // radius, or 0 for the plans at rest
    };
    // The radii must be set before this table, since the last row computes its expected orbit from
    // them: the orbit distance of the two ships plus 5000.
    Case cases[] = {
        {"wait", std::make_unique<WaitPlan>(p.agent, 8000.0),
         "RDisabling(RSlowToStop, RUpdateShipCoords, FindEnemyTarget, PowerManagementWhileFlyingAwayFrom)", 8000.0,
         7.0, 0.0},
        {"unlimited", std::make_unique<WaitPlan>(p.agent), nullptr, 1e50, 7.0, 0.0},
        {"to attack", std::unique_ptr<RPlan>(NewWaitToAttackPlan(p.agent)), nullptr, 10000.0, 7.0, 0.0},
        {"from afar", std::unique_ptr<RPlan>(NewWaitToAttackFromAfarPlan(p.agent)), nullptr, 100000.0, 7.0, 0.0},
        {"anywhere", std::unique_ptr<RPlan>(NewWaitAnywherePlan(p.agent)), nullptr, 1e50, 7.0, 0.0},
        {"in orbit", std::make_unique<WaitInOrbitPlan>(p.agent, p.other), orbitTree, 10000.0, 7.0, 200.0},
        {"in orbit, close", std::make_unique<WaitInOrbitForEnemyToGetClosePlan>(p.agent, p.other, 3000.0), orbitTree,
         3000.0, 3.0, OrbitDistanceFromObject(p.own, p.other) + 5000.0},
    };
    for (Case& c : cases) {
        // One side is a std::string, so the text is compared and not the pointers. The plans from
        // the three factory functions also go by the name WaitPlan.
        EXPECT_STREQ(c.plan->Name(), c.what == std::string("in orbit")          ? "WaitInOrbitPlan"
                                     : c.what == std::string("in orbit, close") ? "WaitInOrbitForEnemyToGetClosePlan"
                                                                                 : "WaitPlan");
        std::unique_ptr<RProcess> tree(c.plan->CreateProcess());
        // A null tree skips the shape check; the inputs below are still compared.
        if (c.tree != nullptr) {
            EXPECT_EQ(plantree::Tree(tree.get()), c.tree) << c.what;
        }
        EXPECT_EQ(plantree::InputOf(tree.get(), "FindEnemyTarget", 0), c.range) << c.what;
        // Halving a double is exact here, so plain equality holds even for 1e50.
        EXPECT_EQ(plantree::InputOf(tree.get(), "FindEnemyTarget", 1), c.range / 2.0) << c.what;
        EXPECT_EQ(plantree::InputOf(tree.get(), "RUpdateShipCoords", 3), c.flags) << c.what;
        // The orbit value also tells which process to look for: the orbiting trees hold
        // RFlyToOrbit, the resting ones RSlowToStop.
        if (c.orbit > 0.0) {
            EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), "RFlyToOrbit", 1), c.orbit) << c.what;
        } else {
            EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), "RSlowToStop", 0), 9.0) << c.what;
        }
    }
}

// Two ships of warring teams that see each other: the waiting one at the origin.
struct Standoff : Pair {
    Standoff()
    {
        aiworld::World::MakeEnemies(1, 2);
        testtuning::EquipToSee(own);
        other->aiFlags &= ~kShipAIFlies;
        SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    }
    // Runs before the members of Pair are destroyed, so the world and its ships still exist when
    // the tuning is reset.
    ~Standoff() { ResetResourceTuning(); }
    void Place(const RVector& at) { PlaceShipFacing(other, nullptr, at, RVector(0, 0, 1)); }
};

TEST(WaitPlans, AWaitEndsInAFightOnlyOnceAnEnemyIsWithinHalfItsRangeOnEveryAxis)
{
    struct Case {
        const char* what;
        double range;
        RVector at;
        const char* root;
    };
    // The second row shows a box test, not a sphere: (4000, -4000, 4900) is about 7480 from the
    // origin, beyond half of 10000, yet no axis exceeds 5000. The first row fails on z alone, with
    // 6000 against 5000.
    const Case cases[] = {
        {"0.6 of the range on one axis", 10000.0, {0, 0, 6000}, "WaitPlan"},
        {"inside half on every axis", 10000.0, {4000, -4000, 4900}, "FightPlan"},
        {"unlimited: anywhere in the system", 1e50, {0, 300000, 0}, "FightPlan"},
    };
    for (const Case& c : cases) {
        Standoff s;
        s.Place(c.at);
        s.agent->AddPlan(new WaitPlan(s.agent, c.range));
        s.world.Step(5);
        EXPECT_EQ(s.world.Failure(), "") << c.what;
        EXPECT_STREQ(s.agent->RootPlanName(), c.root) << c.what;
        if (std::string(c.root) == "FightPlan") {
            EXPECT_EQ(s.agent->target, s.other) << c.what;
        }
    }
}

TEST(WaitPlans, WaitToSeeEnemyCirclesTheLastSeenPointUntilTheTargetShowsAgain)
{
    Pair p;
    EXPECT_EQ(plantree::Tree(*std::make_unique<WaitToSeeEnemyPlan>(p.agent)), "RFail") << "no target: fails at once";

    p.agent->SetTargetQuiet(p.other);
    WaitToSeeEnemyPlan plan(p.agent);
    std::unique_ptr<RProcess> tree(plan.CreateProcess());
    EXPECT_EQ(plantree::Tree(tree.get()),
              "RSequential(SetLoiteringFlagProcess, RDisabling(RBuzzAroundPoint, RUpdateShipCoords, "
              "PowerManagementWhileFlyingAwayFrom, RCanSee))");
    // Two small ships: the circle's radius is raised to 2000.
    EXPECT_EQ(plantree::InputOf(tree.get(), "RBuzzAroundPoint", 1), 2000.0);
    // The plan made above builds a second tree, so the new radius must be read in CreateProcess.
    // 1.5 * 2010 = 3015 exceeds the floor of 2000 and is used as it is.
    p.other->radius = 2000.0F;
    std::unique_ptr<RProcess> big(plan.CreateProcess());
    EXPECT_EQ(plantree::InputOf(big.get(), "RBuzzAroundPoint", 1), 1.5 * 2010.0);
}

TEST(WaitPlans, WaitToSeeEnemyIsMandatedForACloakedTargetUnseenTwoSeconds)
{
    struct Case {
        const char* what;
        bool target;
        bool cloaked;
        double unseen;
        int expected;
    };
    // Two seconds is an inclusive limit: 2.0 mandates and 1.9 leaves the choice open. The last row
    // shows that a longer time unseen does not mandate unless the target is cloaked.
    const Case cases[] = {
        {"no target", false, false, 0.0, RPlan::kChoose},
        {"cloaked, unseen 2.0 s", true, true, 2.0, RPlan::kMandate},
        {"cloaked, unseen 1.9 s", true, true, 1.9, RPlan::kChoose},
        {"cloaked, seen", true, true, 0.0, RPlan::kVeto},
        {"plain, unseen 5 s", true, false, 5.0, RPlan::kChoose},
    };
    for (const Case& c : cases) {
        Pair p;
        if (c.target) {
            p.agent->SetTargetQuiet(p.other);
            // The perception is written by hand instead of being earned over frames; an unseen
            // time of 0 stands for a target in sight.
            RPerceivedShip* record = p.agent->GetPerception(p.other);
            record->seen = c.unseen == 0.0 ? 1 : 0;
            record->secondsUnseen = c.unseen;
            record->lastRefreshFrame = mainGetFrameCount();  // as of this frame
            if (c.cloaked) {
                p.other->flags |= kShipCloaked;
            }
        }
        WaitToSeeEnemyPlan plan(p.agent);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.expected) << c.what;
    }
}

}  // namespace

}  // namespace waitplan_test
