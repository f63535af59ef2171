/*
 * Tests the plans that fire on a ship and then seize it with a tractor beam. A fixture meets each
 * condition of the rule that admits them, and the table changes one condition per row. Other tests
 * add a plan to the agent and step the world at 60 steps a second, watching whether and when the
 * beam locks, which depends on three quarters of the tuned range. The rest destroy a plan or a
 * ship and check what is left.
 */
#include "game/ai/plans/tractorpummel.h"

#include <cstdlib>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/resparams.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "tests/game/ai/tasks/boarding_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

using namespace boardingtest;

// A generator of the output whose condition is its own system's efficiency.
void GiveGenerator(Ship* ship, int slot, float output, float efficiency)
{
    // Zeroed, so that fields not set below read as 0.
    auto* g = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
    g->output = output;
    g->tuning[0] = g->tuning[1] = g->tuning[2] = 1.0f;
    // The condition sits on this resource, so a test can lower the generator's share through
    // drives.
    g->drives = AddSystem(ship, "Reactor");
    g->drives->efficiency = efficiency;
    ship->generators[slot] = g;
}

// The boarder in every way fit to tractor the prize: a sound beam, equal masses, closing at 200
// while the prize flies ahead at 100 (both top speeds 120), generators at 85 %, and a gun the prize
// cannot answer.
struct Tug : Boarders {
    // The base has already made the own ship when this initialiser runs. The pointer is kept so
    // that rows can damage the beam.
    Resource* beam = AddSystem(own, "Tractor Beam");
    Tug()
    {
        own->tractorBeam = beam;
        testtuning::EquipToSee(own);
        own->mass = prize->mass = 1000.0f;
        motiontest::SetLocalVelocity(own, 0, 0, 300);
        motiontest::SetLocalVelocity(prize, 0, 0, 100);
        GiveGenerator(own, 0, 80.0f, 1.0f);
        // 80 * 1.0 + 20 * 0.25 = 85, out of a full output of 100.
        GiveGenerator(own, 1, 20.0f, 0.25f);
        // The prize flies ahead, so a fore gun bears on it. One row gives the prize an aft gun,
        // which can answer, and the rule then vetoes.
        GiveGun(own, kFore);
    }
    RShipAI* Agent() const { return GetShipAI(own); }
};

// Only one thing changes per row, so a veto points to that condition. Equality passes for the
// beam's 0.6, the mass ratio of 2 and the speeds of 24, but not for the generators, which must be
// above 80 %.
TEST(TractorAndPummel, VetoRuleNeedsEveryConditionOfTheLearningPlans)
{
    struct Case {
        const char* what;
        void (*change)(Tug&);
        int status;
    };
    const Case cases[] = {
        {"all conditions hold", [](Tug&) {}, RPlan::kChoose},
        {"beam efficiency 0.6", [](Tug& t) { t.beam->efficiency = 0.6f; }, RPlan::kChoose},
        {"beam efficiency 0.59", [](Tug& t) { t.beam->efficiency = 0.59f; }, RPlan::kVeto},
        {"beam out of action", [](Tug& t) { t.beam->flags |= kResDestroyed; }, RPlan::kVeto},
        {"no beam", [](Tug& t) { t.own->tractorBeam = nullptr; }, RPlan::kVeto},
        {"target twice as heavy", [](Tug& t) { t.prize->mass = 2000.0f; }, RPlan::kChoose},
        {"target a little more than twice", [](Tug& t) { t.prize->mass = 2000.5f; }, RPlan::kVeto},
        {"closing at 24 (0.2 of 120)", [](Tug& t) { motiontest::SetLocalVelocity(t.own, 0, 0, 124); }, RPlan::kChoose},
        {"closing at 23", [](Tug& t) { motiontest::SetLocalVelocity(t.own, 0, 0, 123); }, RPlan::kVeto},
        {"target forward at 24", [](Tug& t) { motiontest::SetLocalVelocity(t.prize, 0, 0, 24); }, RPlan::kChoose},
        {"target at rest", [](Tug& t) { motiontest::SetLocalVelocity(t.prize, 0, 0, 0); }, RPlan::kVeto},
        {"generators at exactly 80 %", [](Tug& t) { t.own->generators[1]->drives->efficiency = 0.0f; }, RPlan::kVeto},
        {"the prize answers gun for gun", [](Tug& t) { GiveGun(t.prize, kAft); }, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        Tug t;
        c.change(t);
        // Both sub-plans and the free function must give the same status.
        TractorAndPummelSubPlan a(t.Agent(), t.prize);
        TractorAndPummelSubPlanB b(t.Agent(), t.prize);
        EXPECT_EQ(a.VetoMandateOrChooseStatus(), c.status) << c.what;
        EXPECT_EQ(b.VetoMandateOrChooseStatus(), c.status) << c.what;
        EXPECT_EQ(TractorPummelVetoStatus(t.Agent(), t.prize), c.status) << c.what;
    }
    // A plan without a ship is vetoed even though its tree would take the agent's target.
    Tug t;
    t.Agent()->SetTargetQuiet(t.prize);
    TractorAndPummelSubPlan none(t.Agent(), nullptr);
    EXPECT_EQ(none.VetoMandateOrChooseStatus(), RPlan::kVeto);
}

// The plans are deleted without being given to the agent, so the beam must go off through the plan
// object and not through a process.
TEST(TractorAndPummel, DestroyingAnyOfThePlansSwitchesTheBeamOff)
{
    for (int kind = 0; kind < 3; ++kind) {
        Tug t;
        // The beam has to be on beforehand, or the check after the delete would prove nothing.
        ASSERT_NE(t.beam->flags & kResOn, 0U);
        RPlan* plan = kind == 0   ? static_cast<RPlan*>(new TractorAndPummelPlan(t.Agent(), t.prize))
                      : kind == 1 ? static_cast<RPlan*>(new TractorAndPummelSubPlan(t.Agent(), t.prize))
                                  : static_cast<RPlan*>(new TractorAndPummelSubPlanB(t.Agent(), t.prize));
        delete plan;
        EXPECT_EQ(t.beam->flags & kResOn, 0U) << "the tree never ran: " << kind;
    }
    // No beam at all: nothing to switch off.
    Boarders b;
    delete new TractorAndPummelPlan(GetShipAI(b.own), b.prize);
}

TEST(TractorAndPummel, WithoutMaxTractorRangeTheChainNeverLocks)
{
    // The order's plan with the range key missing: three quarters of 0, so the ship keeps station
    // and fires but never gets within the tractor distance.
    Tug t;
    Tuning().MaxTractorRange = 0.0;
    t.prize->model->position.z = 300.0f;
    // Emptied before the plan is added, so the loading line found later is this plan's.
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    t.Agent()->AddPlan(new TractorAndPummelPlan(t.Agent(), t.prize));
    // Longer than the longest pummel time of 12 seconds, so the missing lock is not a matter of
    // waiting.
    t.world.Step(60 * 15);
    debug_set_output(nullptr);
    EXPECT_NE(testdebug::text.find("  Loading TractorAndPummelProcess for Boarder\n"), std::string::npos);
    EXPECT_EQ(t.own->tractorTarget, nullptr);
    EXPECT_STREQ(t.Agent()->RootPlanName(), "TractorAndPummelPlan") << "the order's plan runs until replaced";
}

TEST(TractorAndPummel, TheOrdersPlanLocksAfterThePummelTimeAndKeepsRunning)
{
    Tug t;
    // Three quarters of 4000 is the 3000 within which the ship may lock.
    Tuning().MaxTractorRange = 4000.0;
    t.Agent()->AddPlan(new TractorAndPummelPlan(t.Agent(), t.prize));
    // Within 3000 at once; the lock comes after 7 to 12 seconds of fire.
    t.world.Step(60 * 6);
    EXPECT_EQ(t.own->tractorTarget, nullptr) << "still pummelling";
    // 6 + 7 = 13 seconds, past the longest time of 12, so the lock must be there whatever time was
    // drawn.
    t.world.Step(60 * 7);
    EXPECT_EQ(t.own->tractorTarget, t.prize);
    EXPECT_NE(t.Agent()->flags & RShipAI::kAttacking, 0U);
    EXPECT_STREQ(t.Agent()->RootPlanName(), "TractorAndPummelPlan");
    EXPECT_TRUE(t.world.Failure().empty()) << t.world.Failure();
}

// Deletes the holder, then in a new world the held ship, while a beam joins them and the plan is
// running. The first case takes away the plan's own ship, the second its target; neither may
// record a failure in the steps that follow.
TEST(TractorAndPummel, AShipDeletedWhileItsPlanHoldsTheBeamFreesCleanly)
{
    for (const bool deleteHolder : {true, false}) {
        Tug t;
        Tuning().MaxTractorRange = 4000.0;
        t.Agent()->AddPlan(new TractorAndPummelSubPlanB(t.Agent(), t.prize));
        // Locked directly, without waiting out the pummel time.
        ASSERT_NE(tractorBeamCreate(t.own, t.prize, nullptr), nullptr);
        t.world.Step(60);
        shipMarkDeleted(deleteHolder ? t.own : t.prize);
        t.world.Step(60);
        EXPECT_TRUE(t.world.Failure().empty()) << t.world.Failure();
    }
}

}  // namespace
