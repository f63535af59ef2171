/*
 * Checks how words and numbers find ships, how enemies are picked, and how RunPlanOrder turns a
 * filled-in PlanOrder into a plan. The fixture puts Alpha on one team and two ships on an enemy
 * team, and routes debug output into the shared buffer testdebug::text. An order test passes a row
 * and a builder function, then reads the result from the agent's root plan, its target, the AI
 * flags and the captured text. Since the buffer keeps growing, a test clears it before a step
 * whose lines must stand alone.
 */
#include "game/ai/core/rorders_api.h"

#include "game/ai/core/rorders_move.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/waitplan.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// The name is all that matters here: IsUnderGunnerOrHelmsmanPlan goes by the root plan's name, so
// a bare plan called "AIGunnerPlan" is enough to stand for a gunner.
class NamedPlan : public RPlan {
public:
    NamedPlan(const char* name, RIA* agent) : RPlan(name, agent) {}
};

RPlan* BuildWait(RShipAI* agent, Ship*, const void*)
{
    return new WaitPlan(agent);
}

// The untyped argument is the last one given to RunPlanOrder and must point to a C string, since
// the cast checks nothing.
RPlan* BuildNamed(RShipAI* agent, Ship*, const void* name)
{
    return new NamedPlan(static_cast<const char*>(name), agent);
}

// A leaf whose process orders its own ship to stop on its first step.
class SelfOrderingPlan : public RPlan {
public:
    SelfOrderingPlan(RShipAI* agent, int* steps) : RPlan("SelfOrdering", agent), agent_(agent), steps_(steps) {}
    RProcess* CreateProcess() override { return new Orderer(agent_, steps_); }

private:
    class Orderer : public RProcess {
    public:
        Orderer(RShipAI* agent, int* steps) : RProcess("orderer"), agent_(agent), steps_(steps) {}
        int16_t Execute() override
        {
            // Only the first step gives the order; without the count every later step would order
            // another stop.
            if (++*steps_ == 1) {
                OrderStop(agent_);
            }
            // The process keeps running even after ordering the stop, so it is the queued order
            // that replaces the plan, not the end of this one.
            return RUNNING;
        }

    private:
        RShipAI* agent_;
        int* steps_;
    };
    RShipAI* agent_;
    // Points at a counter in the test body, which must outlive every Think that can run the
    // process.
    int* steps_;
};

class OrderApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        a = world.AddShip("Alpha", 1, RVector(0, 0, 0));
        // Bravo lies farther from Alpha than Charlie, 5000 against 2000, so it becomes the nearest
        // enemy only once Charlie is ruled out.
        b = world.AddShip("Bravo Two", 2, RVector(0, 0, 5000));
        c = world.AddShip("Charlie", 2, RVector(0, 0, 2000));
        aiworld::World::MakeEnemies(1, 2);
    }
    void TearDown() override { debug_set_output(nullptr); }

    aiworld::World world;
    Ship* a = nullptr;
    Ship* b = nullptr;
    Ship* c = nullptr;
};

TEST_F(OrderApi, FindShipByWordTakesNumbersTargetsAndNames)
{
    // With three ships in the world, number 3 finds one while 4 and 0 find nothing.
    EXPECT_EQ(FindShipByWord(a, "3"), FindShipByNumber(3));
    EXPECT_NE(FindShipByNumber(3), nullptr);
    EXPECT_EQ(FindShipByNumber(4), nullptr);
    EXPECT_EQ(FindShipByNumber(0), nullptr);
    EXPECT_EQ(FindShipByWord(a, "charlie"), c);

    // "t" without a target falls back to a ship of that name.
    EXPECT_EQ(FindShipByWord(a, "t"), nullptr);
    Ship* t = world.AddShip("T", 1);
    EXPECT_EQ(FindShipByWord(a, "t"), t);
    // From here "t" means Alpha's target, which wins over the ship named T.
    shipSetTarget(a, b, 1);
    EXPECT_EQ(FindShipByWord(a, "T"), b);

    // A writable array, because the underscores are replaced in place.
    char name[] = "bravo_two";
    UnderscoresToSpaces(name);
    EXPECT_STREQ(name, "bravo two");
    EXPECT_EQ(FindShipByName(name), b);
}

TEST_F(OrderApi, NearestEnemySkipsInvulnerableAndFriendlyShips)
{
    EXPECT_EQ(FindNearestEnemy(a), c);
    // Nearest of all at 10, but on Alpha's own team, so it must not be chosen.
    world.AddShip("Friend", 1, RVector(0, 0, 10));
    // A planet of another team and a destroyed enemy, both nearer than Charlie.
    Ship* planet = world.AddShip("Planet", 2, RVector(0, 0, 100));
    planet->flags2 |= kShip2Celestial;
    Ship* wreck = world.AddShip("Wreck", 2, RVector(0, 0, 200));
    wreck->flags |= kShipDestroyed;
    EXPECT_EQ(FindNearestEnemy(a), c);
    // The mark is the freed record's: the list frees the ship only without it.
    wreck->flags &= ~kShipDestroyed;
    // With both marks gone, the planet at 100 beats the wreck at 200 and Charlie at 2000, which
    // shows that the marks alone had kept them out.
    planet->flags2 &= ~kShip2Celestial;
    EXPECT_EQ(FindNearestEnemy(a), planet);
    // Out of the way of the cases below.
    planet->flags |= 0x400000;
    wreck->flags |= 0x400000;
    c->flags |= 0x400000;
    EXPECT_EQ(FindNearestEnemy(a), b);
    b->flags |= 0x400000;
    EXPECT_EQ(FindNearestEnemy(a), nullptr);
    EXPECT_EQ(FindNearestEnemy(nullptr), nullptr);
    EXPECT_EQ(ShipIsEnemyOf(nullptr, b), 0);
    // Bravo still counts as an enemy although its 0x400000 bit hides it from the search: the two
    // questions are answered separately.
    EXPECT_EQ(ShipIsEnemyOf(a, b), 1);
    EXPECT_DOUBLE_EQ(DistanceBetweenShipsChecked(a, b), 5000.0);
    // A missing ship is reported as extremely far away, so a "closer than" test fails for it.
    EXPECT_DOUBLE_EQ(DistanceBetweenShipsChecked(a, nullptr), 1e30);
}

TEST_F(OrderApi, AnOrderAtTheShipItselfIsRefusedAndThePlanKept)
{
    RShipAI* agent = GetShipAI(a);
    PlanOrder order;
    order.line = "%s ordered to follow %s\n";
    order.needsShip = true;
    order.refuseSelf = true;
    order.stance = PlanOrder::kStancePeaceful;
    order.target = PlanOrder::kTargetSet;
    // This accepted order supplies the plan and target that the refused ones below must leave
    // alone.
    ASSERT_EQ(RunPlanOrder(order, agent, b, BuildWait), 1);
    const RPlan* kept = agent->Planner()->Root();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(agent->target, b);
    EXPECT_EQ(a->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);

    testdebug::text.clear();
    EXPECT_EQ(RunPlanOrder(order, agent, a, BuildWait), 0);
    EXPECT_EQ(RunPlanOrder(order, agent, nullptr, BuildWait), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
    EXPECT_EQ(agent->target, b);
    // The line comes before the refusals.
    EXPECT_NE(testdebug::text.find("Alpha ordered to follow Alpha\n"), std::string::npos);
    EXPECT_EQ(RunPlanOrder(order, nullptr, b, BuildWait), 0);
}

TEST_F(OrderApi, StanceTargetAndGunsOnlyBitsFollowTheRow)
{
    RShipAI* agent = GetShipAI(c);
    EXPECT_EQ(c->aiFlags & (kShipAIOn | kShipAIFlies), 0U) << "a new agent starts with the AI off";
    PlanOrder gunner;
    gunner.stance = PlanOrder::kStanceAttack;
    gunner.target = PlanOrder::kTargetQuiet;
    gunner.enemyToKill = true;
    gunner.gunsOnly = true;
    gunner.line = "%s ordered to shoot %s\n";
    gunner.lineWhenAccepted = true;
    // The quiet target goes to the agent only, and gunsOnly switches the AI on without
    // kShipAIFlies.
    ASSERT_EQ(RunPlanOrder(gunner, agent, a, BuildNamed, "AIGunnerPlan"), 1);
    EXPECT_NE(agent->flags & RShipAI::kAttackStance, 0U);
    EXPECT_EQ(agent->target, a);
    EXPECT_EQ(c->targetShip, nullptr) << "the quiet call leaves the ship's own target alone";
    EXPECT_EQ(agent->enemyToKill, a);
    EXPECT_EQ(c->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn);
    EXPECT_EQ(IsUnderGunnerOrHelmsmanPlan(c), 1);
    EXPECT_NE(testdebug::text.find("Charlie given plan AIGunnerPlan\n"), std::string::npos);

    // The root plan stays the same; only the flag changes, so the answer depends on both.
    ClearShipAIFlags(c, kShipAIOn);
    EXPECT_EQ(IsUnderGunnerOrHelmsmanPlan(c), 0) << "only while the AI is on";
    SetShipAIFlags(c, kShipAIOn);

    PlanOrder peaceful;
    peaceful.stance = PlanOrder::kStancePeaceful;
    // No ship is needed, because this row leaves needsShip at its default.
    ASSERT_EQ(RunPlanOrder(peaceful, agent, nullptr, BuildNamed, "helmsmanfollowtargetplan"), 1);
    EXPECT_EQ(agent->flags & RShipAI::kAttackStance, 0U);
    EXPECT_EQ(IsUnderGunnerOrHelmsmanPlan(c), 1) << "names compare without regard to case";
    ASSERT_EQ(RunPlanOrder(peaceful, agent, nullptr, BuildWait), 1);
    EXPECT_EQ(IsUnderGunnerOrHelmsmanPlan(c), 0);
    // Guns-only does not stick: the next order without it sets kShipAIFlies again.
    EXPECT_EQ(c->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);
    EXPECT_EQ(agent->flags & RShipAI::kPlanEndReported, 0U);
}

TEST_F(OrderApi, AnOrderFromARunningProcessIsQueuedUntilTheNextReading)
{
    RShipAI* agent = GetShipAI(a);
    int steps = 0;
    agent->AddPlan(new SelfOrderingPlan(agent, &steps));
    // AddPlan bypasses RunPlanOrder, which would have set these bits, so they are set by hand
    // before Think.
    SetShipAIFlags(a, kShipAIOn | kShipAIFlies);
    testdebug::text.clear();
    // One call both runs the step and loads the queued plan: the count is 1 and the root is
    // already Stop.
    agent->Think();
    ASSERT_EQ(steps, 1);
    EXPECT_NE(testdebug::text.find("Queuing plan Stop to agent Alpha\n"), std::string::npos) << testdebug::text;
    EXPECT_LT(testdebug::text.find("Queuing plan Stop"), testdebug::text.find("Adding plan Stop"))
        << "loaded only once the step is over";
    // The planner reads its queue once the step is over.
    EXPECT_STREQ(agent->RootPlanName(), "Stop");
}

}  // namespace
