/*
 * Checks when the process trees of the attack runs fail, what they trace on being built, how far
 * an escape reaches and when a timer ends a run. kPlans pairs each plan with a maker function, so
 * one test can loop over them while another picks by position. The tests set the agent's target
 * and attack point directly, then either step a tree once or alternate it with the world frame by
 * frame.
 */
#include "game/ai/plans/attackruns.h"

#include <functional>
#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace attackruns_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

using MakePlan = std::function<RPlan*(RShipAI*, Ship*)>;

// needsSite marks a run that also depends on the agent's attack point; the others get by with a
// target alone.
struct PlanKind {
    const char* name;
    MakePlan make;
    bool needsSite;
};

// The order matters: the timer test below picks rows by index, 3 for the B run and 6 for the
// evasive run, so a new row belongs at the end.
const PlanKind kPlans[] = {
    {"DiveNow", [](RShipAI* a, Ship*) { return new DiveNowPlan("DiveNow1000", 1000.0, a); }, false},
    {"DiveAndVeer", [](RShipAI* a, Ship*) { return new DiveAndVeerPlan("DiveAndVeer1000", 1000.0, a); }, true},
    {"DiveAttackSiteAndVeer", [](RShipAI* a, Ship*) { return new DiveAttackSiteAndVeerPlan(a); }, true},
    {"DiveAttackSiteAndVeerB", [](RShipAI* a, Ship* t) { return new DiveAttackSiteAndVeerPlanB(a, t); }, true},
    {"DiveToSide", [](RShipAI* a, Ship*) { return new DiveToSidePlan(a); }, false},
    {"StickToAttackSiteAndVeer", [](RShipAI* a, Ship*) { return new StickToAttackSiteAndVeerPlan(a); }, true},
    {"EvasiveRun", [](RShipAI* a, Ship*) { return new EvasiveRunPlan(a); }, false},
};

TEST(AttackRuns, WithoutTargetOrAttackPointTheTreeFailsAtOnce)
{
    for (const PlanKind& kind : kPlans) {
        for (const bool withTarget : {false, true}) {
            aiworld::World world(kDt);
            Ship* own = MakeShip(world, "Own", 1, RVector());
            Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 8000));
            RShipAI* agent = GetShipAI(own);
            agent->target = withTarget ? target : nullptr;
            // The B run attacks the ship it was given, not the agent's.
            std::unique_ptr<RPlan> plan(kind.make(agent, withTarget ? target : nullptr));
            std::unique_ptr<RProcess> tree(plan->CreateProcess());
            // DiveNow with a target gives false || false and must get past its first step, while
            // DiveAndVeer gives false || true and must fail, since no attack point is set here.
            // Without a target each run fails.
            const bool fails = !withTarget || kind.needsSite;
            EXPECT_EQ(StepOn(own, *tree) == RProcess::FAILED, fails) << kind.name << " " << withTarget;
        }
    }
}

// The distance is rounded, not cut: 1500.4 is traced as 1500 and 2999.6 as 3000. The traced label
// is built from that distance and not from the plan's name, so DiveNowA still reports DiveNow1500.
TEST(AttackRuns, DiveTraceLinesCarryTheWholeDistance)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 8000));
    RShipAI* agent = GetShipAI(own);
    agent->target = target;
    AttackInfo site;
    site.position[2] = 1.0;
    agent->attackPoint = &site;
    debug_set_output(testdebug::capture);
    testdebug::text.clear();
    DiveNowPlan now("DiveNowA", 1500.4, agent);
    DiveAndVeerPlan veer("DiveAndVeerB", 2999.6, agent);
    // No step is taken in this test, so the lines have to be written by the time the trees are
    // built.
    std::unique_ptr<RProcess> a(now.CreateProcess());
    std::unique_ptr<RProcess> b(veer.CreateProcess());
    debug_set_output(nullptr);
    // The site was declared after the world and is destroyed before it, so the agent must let go
    // of the pointer first.
    agent->attackPoint = nullptr;
    EXPECT_NE(testdebug::text.find("  Loading DiveNow1500 for Own\n"), std::string::npos) << testdebug::text;
    EXPECT_NE(testdebug::text.find("  Loading DiveAndVeer3000 for Own\n"), std::string::npos) << testdebug::text;
    EXPECT_EQ(std::string(now.Name()), "DiveNowA");
}

TEST(AttackRuns, EscapeReachesBeyondTheTargetsLongestGun)
{
    // Both radii 20.
    struct Case {
        const char* what;
        float range;  // 0: unarmed
        bool hulk;
        double expected;
    };
    // The expected values fit the larger of 6000 and the gun range plus 1000, with 20 added. A
    // range of 3000 gives 4000, so the floor holds and the result is 6020; 8000 gives 9000 and so
    // 9020. A hulk's guns do not count, which brings it back to the floor.
    const Case cases[] = {{"unarmed", 0.0f, false, 6020.0},
                          {"short guns", 3000.0f, false, 6020.0},
                          {"long guns", 8000.0f, false, 9020.0},
                          {"hulk", 8000.0f, true, 6020.0}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 8000));
        if (c.range > 0.0f) {
            arcguns::GiveArcGuns(target, 0, {1, 1, 1, 1}, 10.0f, c.range);
        }
        if (c.hulk) {
            target->flags2 |= kShip2Hulk;
        }
        EXPECT_DOUBLE_EQ(EscapeDistance(own, target), c.expected) << c.what;
    }
}

TEST(AttackRuns, TimersEndRunsStillUnderWay)
{
    // Close to the target, the escape cannot finish in 7 s at 400; the B run's approach never
    // ends by itself.
    struct Case {
        int plan;  // index into kPlans
        double earliest;
        double latest;
    };
    // The windows are in seconds of game time. The 0.05 on top of 7 and 60 leaves room for five
    // frames of 0.01 s.
    const Case cases[] = {{6, 4.0, 7.05}, {3, 40.0, 60.05}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 400));
        RShipAI* agent = GetShipAI(own);
        agent->target = target;
        AttackInfo site;
        site.position[2] = 1.0;
        agent->attackPoint = &site;
        std::unique_ptr<RPlan> plan(kPlans[c.plan].make(agent, target));
        std::unique_ptr<RProcess> tree(plan->CreateProcess());
        int16_t state = RProcess::RUNNING;
        int frames = 0;
        // 7000 frames are 70 s, past the longest window of 60.05 s, so a run that fails to end
        // leaves the loop as RUNNING and fails the state check instead of hanging the test.
        while (state == RProcess::RUNNING && frames < 7000) {
            state = StepOn(own, *tree);
            world.Step();
            ++frames;
        }
        agent->attackPoint = nullptr;
        EXPECT_EQ(state, RProcess::SUCCEEDED) << kPlans[c.plan].name;
        EXPECT_GE(frames * kDt, c.earliest) << kPlans[c.plan].name;
        EXPECT_LE(frames * kDt, c.latest) << kPlans[c.plan].name;
        // The ship is still short of the escape distance, which shows that the run was ended by
        // its timer and not by getting clear.
        EXPECT_LT(Distance(ShipPosition(own), ShipPosition(target)), EscapeDistance(own, target));
    }
}

}  // namespace

}  // namespace attackruns_test
