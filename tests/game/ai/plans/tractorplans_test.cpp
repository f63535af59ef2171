// The tractor plans and the ram, dumb-attack and gunner plans of combatplans.h.
#include "game/ai/plans/combatplans.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/loitership.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/ai_weapons.h"

namespace tractorplans_test {

namespace {

using tasktest::MakeShip;

// The own ship, with a Tractor Beam, held by an enemy's beam.
struct Held {
    // Declared first, so it exists before the ships are made in it and outlasts the destructor's
    // body.
    aiworld::World world{0.05};
    Ship* own;
    Ship* holder;
    RShipAI* agent;
    // The hold is only the field on the held ship; no beam object is made for it.
    Held()
    {
        aiworld::World::MakeEnemies(1, 2);
        own = MakeShip(world, "Own", 1, RVector());
        holder = MakeShip(world, "Holder", 2, RVector(0, 0, 3000));
        own->tractorBeam = aiweapons::AddSystem(own, "Tractor Beam");
        own->tractoredBy = holder;
        agent = GetShipAI(own);
    }
    // Members are destroyed after this body, so the ships still exist here and the hand-set hold
    // is gone before the world is torn down.
    ~Held() { own->tractoredBy = nullptr; }
};

// The same string is passed for each plan and must hold only the newest plan's line, so the helper
// replaces its content and does not append.
TEST(TractorPlans, TreesAndLines)
{
    Held h;
    std::string lines;
    TractorPlan tractor(h.agent, h.holder);
    EXPECT_EQ(plantree::Tree(tractor, &lines),
              "RSequential(RDisabling(RStickToTargetShip, RUpdateShipCoords, PowerManagementWhileGoingTowardsEnemy, "
              "RSequential(RWithinRange, RDisabling(RTractorShip, PowerManagementWhileTractoring))), "
              "RDisabling(RSlowToStop, RUpdateShipCoords, PowerManagementWhileTractoring))");
    EXPECT_EQ(lines, "  Loading TractorProcess for Own\n");

    TractorFightPlan fight(h.agent, h.holder);
    EXPECT_EQ(plantree::Tree(fight, &lines),
              "RSequential(RDisabling(FailWhenShipNoLongerExists, AdjustCollisionAvoidanceFlags, RTractorFight1, "
              "UpdateShipCoordsPYZ, RShootAtEnemies, PowerManagementWhileFightingTractoring), "
              "RDisabling(LoiterAroundCurrentLocation, RUpdateShipCoords, PowerManagementWhileFightingTractoring))");
    EXPECT_EQ(lines, "  Loading TractorFight1Process (Own fights tractoring ship Holder)\n");

    // Unlike the first fight, this one also uses the own beam: beside the flying and firing, a
    // sequence grips, waits, releases and waits again.
    TractorFightPlan2 fight2(h.agent, h.holder);
    EXPECT_EQ(plantree::Tree(fight2, &lines),
              "RDisabling(AdjustCollisionAvoidanceFlags, RTractorFight1, UpdateShipCoordsPYZ, RShootAtEnemies, "
              "RSequential(RTractorShip, SucceedAfterWaitingNSeconds, StopTractoringShip, "
              "SucceedAfterWaitingNSeconds), PowerManagementWhileFightingTractoring)");
    EXPECT_EQ(lines, "  Loading TractorFightPlan2 process (Own tractors tractoring ship Holder)\n");
}

// The activation time is in milliseconds and the wait in seconds: 0 gives 1.0 and 2000 gives 3.0.
// The added second keeps the beam held even when it activates at once.
TEST(TractorPlans, TheBeamIsHeldItsActivationDelayInSecondsPlusOne)
{
    Held h;
    for (const int32_t ms : {0, 2000}) {
        h.own->tractorBeam->activateTime = ms;
        TractorFightPlan2 plan(h.agent, h.holder);
        std::unique_ptr<RProcess> tree(plan.CreateProcess());
        // The first wait is the hold; the pause follows the release.
        EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), "SucceedAfterWaitingNSeconds", 0), ms / 1000.0 + 1.0) << ms;
    }
}

// The plan is given the holder in each row, yet the agent's own target must be set as well, or the
// status is a veto. A beam that is fitted but destroyed counts as none.
TEST(TractorPlans, TheSecondFightNeedsATargetAndAWorkingBeam)
{
    struct Case {
        const char* what;
        void (*change)(Held&);
        int status;
    };
    const Case cases[] = {
        {"target and beam", [](Held&) {}, RPlan::kChoose},
        {"no target", [](Held& h) { h.agent->SetTargetQuiet(nullptr); }, RPlan::kVeto},
        {"no beam", [](Held& h) { h.own->tractorBeam = nullptr; }, RPlan::kVeto},
        {"beam destroyed", [](Held& h) { h.own->tractorBeam->flags |= kResDestroyed; }, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so a target or beam taken away is back for the next.
        Held h;
        h.agent->SetTargetQuiet(h.holder);
        c.change(h);
        EXPECT_EQ(TractorFightPlan2(h.agent, h.holder).VetoMandateOrChooseStatus(), c.status) << c.what;
    }
}

// Made without a ship, the fight takes the agent's target at its first tree and stores it, so a
// later change of target does not reach it. The second half checks that the beam is off once a
// tractor plan is gone.
TEST(TractorPlans, AFightWithoutAShipKeepsTheTargetOfItsFirstActivationAndTheBeamGoesOffWithThePlan)
{
    Held h;
    Ship* other = MakeShip(h.world, "Other", 2, RVector(3000, 0, 0));
    h.agent->SetTargetQuiet(other);
    TractorFightPlan fight(h.agent, nullptr);
    std::string lines;
    plantree::Tree(fight, &lines);
    EXPECT_EQ(fight.ship, other);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // lets other lines follow. The warning appears because the target is Other while the holder
    // has the beam on the own ship.
    EXPECT_EQ(lines.rfind("Warning - TargetShip differs from tractoring ship in TractorFight1 process for Own!\n", 0),
              0u)
        << lines;
    h.agent->SetTargetQuiet(h.holder);
    plantree::Tree(fight);
    EXPECT_EQ(fight.ship, other) << "kept";

    for (int kind = 0; kind < 2; ++kind) {
        // Switched on by hand, and no tree is created, so the bit must be cleared by the plan
        // object itself, whose life ends at the inner brace.
        h.own->tractorBeam->flags |= kResOn;
        {
            std::unique_ptr<RPlan> plan;
            if (kind == 0) {
                plan = std::make_unique<TractorPlan>(h.agent, other);
            } else {
                plan = std::make_unique<TractorAndGoToPointPlan>(h.agent, other, RVector(0, 0, 9000));
            }
        }
        EXPECT_EQ(h.own->tractorBeam->flags & kResOn, 0u) << kind;
    }
}

// The ram's ship field stays null after an activation, so each new tree looks up the agent's
// target: the holder first, then Other. The tractor fight differs by storing its first target.
TEST(RamDumbGunnerPlans, TheRamFollowsTheAgentsTargetOfEachActivation)
{
    Held h;
    RamAttackPlan ram(nullptr);
    // Needed before CreateProcess, which reads the target through the agent.
    ram.SetAgent(h.agent);
    h.agent->SetTargetQuiet(h.holder);
    std::unique_ptr<RProcess> first(ram.CreateProcess());
    EXPECT_EQ(plantree::Tree(first.get()),
              "RDisabling(RDiveToHit, RUpdateShipCoords, RShootAtEnemies, PowerManagementWhileGoingTowardsEnemy)");
    EXPECT_EQ(InputShip(plantree::Find(first.get(), "RDiveToHit"), 0), h.holder);
    Ship* other = MakeShip(h.world, "Other", 2, RVector(3000, 0, 0));
    h.agent->SetTargetQuiet(other);
    std::unique_ptr<RProcess> second(ram.CreateProcess());
    EXPECT_EQ(InputShip(plantree::Find(second.get(), "RDiveToHit"), 0), other);
    EXPECT_EQ(ram.ship, nullptr);
}

// The flying is left to child plans, a loiter and then an approach, while the plan's own process
// watches the target. Creating that process already points the agent at the holder and sets the
// attack stance.
TEST(RamDumbGunnerPlans, TheDumbAttackCirclesThenDivesAtPointFourAndGivesUpOnADeadTarget)
{
    Held h;
    h.own->tractoredBy = nullptr;
    DumbAttackPlan dumb(h.agent, h.holder);
    const RPlan* loiter = dumb.FirstChild();
    ASSERT_NE(dynamic_cast<const LoiterAroundShipPlan*>(loiter), nullptr);
    const auto* approach = dynamic_cast<const AttackApproachPlan*>(loiter->NextSibling());
    ASSERT_NE(approach, nullptr);
    EXPECT_STREQ(approach->Name(), "A4");
    EXPECT_EQ(approach->point, 4);
    EXPECT_STREQ(approach->FirstChild()->Name(), "DiveAttackSiteAndVeerPlanB");

    std::unique_ptr<RProcess> monitor(dumb.CreateProcess());
    EXPECT_EQ(plantree::Tree(monitor.get()), "MonitorDumbAttackPlanTarget");
    EXPECT_EQ(h.agent->target, h.holder);
    EXPECT_NE(h.agent->flags & RShipAI::kAttackStance, 0u);
    // A loitering bit left from another mode must be gone after one step of the monitor.
    h.agent->flags |= RShipAI::kLoitering;
    aiworld::StepFor(h.agent, *monitor);
    EXPECT_EQ(h.agent->flags & RShipAI::kModeBits, 0u);
    aiworld::StepFor(h.agent, *monitor);
    // A live target makes the monitor queue nothing.
    EXPECT_EQ(h.agent->Planner()->Count(), 0);
    h.holder->flags2 |= kShip2Hulk;
    // Moves the ship off the origin, to show that the queued plan circles the ship's position at
    // the time it gives up.
    motiontest::SetPosition(h.own, 250, 0, 0);
    aiworld::StepFor(h.agent, *monitor);
    ASSERT_EQ(h.agent->Planner()->Count(), 1);
    const auto* buzz = dynamic_cast<const BuzzAroundPointPlan*>(h.agent->Planner()->Message(0).second);
    ASSERT_NE(buzz, nullptr);
    EXPECT_DOUBLE_EQ(buzz->point.x, 250.0);
    // The world is not stepped, so the planner never takes up the queued plan and the test must
    // release it.
    h.agent->Planner()->ReleaseQueue();
}

// The mask must pass unchanged from the constructor to input 0 of the process.
TEST(RamDumbGunnerPlans, TheGunnerFiresThroughItsMask)
{
    Held h;
    ShootAtWhatUserTargetedPlan gunner(h.agent, 95);
    std::unique_ptr<RProcess> tree(gunner.CreateProcess());
    EXPECT_EQ(plantree::Tree(tree.get()), "RShootAtWhatUserTargeted");
    EXPECT_EQ(plantree::InputOf(tree.get(), "RShootAtWhatUserTargeted", 0), 95.0);
}

}  // namespace

}  // namespace tractorplans_test
