/*
 * Checks the status rules and the make-up of the plans that prefer a target's system, fight a
 * tractor beam, evade, coast and approach, without flying a ship. Each test builds a Duel, two
 * hostile ships with the own agent already aimed at the enemy, changes a system or flag on one of
 * them and reads back the status a plan reports. Trees are checked through the names of their
 * children and through reference counts, because several nodes can hold one shared child.
 */
#include "game/ai/plans/approachplans.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/core/rconditions.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/ai_weapons.h"
#include "tests/support/debug_capture.h"

namespace approachplans_test {

namespace {

using tasktest::MakeShip;

// Joins the names of the direct children in sibling order, each followed by a space, so an
// expected string ends in a space as well and a plan without children gives an empty string.
std::string ChildNames(const RPlan* plan)
{
    std::string names;
    for (const RPlan* c = plan->FirstChild(); c != nullptr; c = c->NextSibling()) {
        names += std::string(c->Name()) + " ";
    }
    return names;
}

// Teams 1 and 2 are made enemies before the ships are added, so a test starts with a live hostile
// target 3000 away along z. The pointers are borrowed from the world inside, so declare the Duel
// before any plan built on its agent.
struct Duel {
    aiworld::World world{0.05};
    Ship* own;
    Ship* enemy;
    RShipAI* agent;
    Duel()
    {
        aiworld::World::MakeEnemies(1, 2);
        own = MakeShip(world, "Own", 1, RVector());
        enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 3000));
        agent = GetShipAI(own);
        agent->SetTargetQuiet(enemy);
    }
};

// A node's name swaps the leading TF for Target, and what follows TF is the system looked for on
// the target. An underscore stands for a space: Tractor_Beam finds the enemy's "Tractor Beam".
TEST(ApproachPreferencePlans, PreferenceNodesAreNamedForTheSystemAndVetoedWhereTheTargetLacksIt)
{
    Duel d;
    aiweapons::AddSystem(d.enemy, "Hull");
    aiweapons::AddSystem(d.enemy, "Tractor Beam");
    // The shared child, held by a keeper so that it outlives the nodes built over it.
    RPlan keeper("Keeper", RPlan::kChoice, d.agent);
    RPlan* shared = new RPlan("Shared", RPlan::kChoice, d.agent);
    keeper.AddChildren(shared);
    struct Case {
        const char* given;
        const char* node;
        bool preferred;  // preferred-target mode with "hull"
        int status;
    };
    // The preference is given as "hull" yet turns TFHull from choose into mandate, so the match
    // ignores case. TFPhotons names a system the enemy was not given and is vetoed even in
    // preferred mode. A bare TF leaves no system to look for, which is a veto with a message.
    const Case cases[] = {
        {"TFHull", "TargetHull", false, RPlan::kChoose},
        {"TFHull", "TargetHull", true, RPlan::kMandate},
        {"TFPhotons", "TargetPhotons", true, RPlan::kVeto},
        {"Tractor_Beam", "TargetTractor_Beam", false, RPlan::kChoose},
        {"TF", "Target", false, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        // The agent is shared by the rows, so the mode set for one row is cleared before the next.
        d.agent->flags &= ~RShipAI::kPreferredChoice;
        if (c.preferred) {
            d.agent->flags |= RShipAI::kPreferredChoice;
            d.agent->SetPreferredChoice("hull");
        }
        PreferredTargetChoicePlan plan(c.given, d.agent, shared);
        EXPECT_STREQ(plan.Name(), c.node);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.status) << c.given;
        debug_set_output(nullptr);
        // The capture was emptied just before the status call, so an exact match also shows that
        // the message is written once.
        if (std::string(c.node) == "Target") {
            EXPECT_EQ(testdebug::text, "Bad plan name (Target) given to VMCTarget!\n");
        }
    }
    d.agent->flags &= ~RShipAI::kPreferredChoice;
    PreferredTargetChoicePlan hull("TFHull", d.agent, shared);
    // The plan works by side effect here: it builds no process but stores its system, without the
    // TF, as the agent's preferred choice. The loop last passed "hull" in lower case, so the
    // capital H shows that the value was written anew.
    EXPECT_EQ(hull.CreateProcess(), nullptr);
    EXPECT_STREQ(d.agent->preferredChoice, "Hull");
    d.agent->SetTargetQuiet(nullptr);
    EXPECT_EQ(hull.VetoMandateOrChooseStatus(), RPlan::kVeto) << "no target";
}

// A mandate takes three things together: the ship is held in a beam, the holder is hostile, and
// the ship has a tractor beam of its own. The steps below add them one by one, and until the last
// is there the answer is a veto, not a plain choose.
TEST(ApproachPreferencePlans, TheTractorChooserIsForcedOnlyByAHostileBeam)
{
    Duel d;
    TractorChooseTargetPlan chooser(d.agent, d.enemy);
    EXPECT_EQ(ChildNames(&chooser), "TargetPhasers TargetPhotons TargetTractor TargetHull ");
    const RPlan* sub = chooser.FirstChild()->FirstChild();
    EXPECT_STREQ(sub->Name(), "TractorFightSubPlan");
    // The four target nodes hold one and the same sub-plan, so its count equals the number of
    // nodes over it.
    EXPECT_EQ(sub->RefCount(), 4);
    EXPECT_EQ(ChildNames(sub), "TractorFightPlan2 ");
    for (RPlan* p = chooser.FirstChild(); p != nullptr; p = p->NextSibling()) {
        EXPECT_EQ(p->VetoMandateOrChooseStatus(), RPlan::kVeto) << p->Name() << ": the target has none of them";
    }

    EXPECT_EQ(chooser.VetoMandateOrChooseStatus(), RPlan::kVeto) << "free of beams";
    Ship* tug = MakeShip(d.world, "Tug", 1, RVector(0, 3000, 0));
    d.own->tractoredBy = tug;
    EXPECT_EQ(chooser.VetoMandateOrChooseStatus(), RPlan::kVeto) << "a friendly beam";
    d.own->tractoredBy = d.enemy;
    EXPECT_EQ(chooser.VetoMandateOrChooseStatus(), RPlan::kVeto) << "no beam to fight back with";
    d.own->tractorBeam = aiweapons::AddSystem(d.own, "Tractor Beam");
    EXPECT_EQ(chooser.VetoMandateOrChooseStatus(), RPlan::kMandate);
    std::unique_ptr<RProcess> mark(chooser.CreateProcess());
    EXPECT_EQ(aiworld::StepFor(d.agent, *mark), RProcess::SUCCEEDED);
    // The chooser's own process does no more fighting than this needs: one step raises the flag on
    // the agent and succeeds.
    EXPECT_NE(d.agent->flags & RShipAI::kFightingTractoring, 0u);
    d.own->tractoredBy = nullptr;
}

// A flee condition that answers a fixed value.
class Always : public RInstruction {
public:
    explicit Always(int value) : value_(value) {}
    int Evaluate(Ship*) override { return value_; }

private:
    int value_;
};

// The flee condition outranks the fighter rule: a fighter's flag alone gives a veto, but with a
// flee value of 1 the same ship gets a mandate. Without the flag, a missing program and a false
// one both leave a plain choose.
TEST(ApproachPreferencePlans, EvasionIsForcedByTheFleeConditionEvenForACarriedFighter)
{
    Duel d;
    EvadePlan evade(d.agent, "Evade");
    EXPECT_EQ(ChildNames(&evade), "EvasiveRunPlan HideBehindPlanetPlan ");
    struct Case {
        const char* what;
        int flee;  // -1: no program
        bool fighter;
        int status;
    };
    const Case cases[] = {
        {"no flee condition", -1, false, RPlan::kChoose},
        {"flee condition false", 0, false, RPlan::kChoose},
        {"carried fighter", 0, true, RPlan::kVeto},
        {"carried fighter that must flee", 1, true, RPlan::kMandate},
        {"must flee", 1, false, RPlan::kMandate},
    };
    for (const Case& c : cases) {
        // Each row starts without a program, so the one left by the row before is freed before
        // fleeWhen is set again.
        FreeShipConditionPrograms(d.own);
        if (c.flee >= 0) {
            d.own->fleeWhen = new RConditionProgram(d.own);
            d.own->fleeWhen->root = new Always(c.flee);
        }
        d.own->flags2 = c.fighter ? (d.own->flags2 | kShip2Fighter) : (d.own->flags2 & ~kShip2Fighter);
        EXPECT_EQ(evade.VetoMandateOrChooseStatus(), c.status) << c.what;
    }
    FreeShipConditionPrograms(d.own);
    // Evade's own process is a single node, so the movement of its two child plans is no part of
    // this tree.
    EXPECT_EQ(plantree::Tree(evade), "SetFleeingFlagProcess");
}

// The coast-and-stop order's plan: a leaf that drifts for its time, then brakes and holds the ship
// at rest, under the steering's coordinate update.
TEST(ApproachPreferencePlans, CoastThenStopFliesItsDriftAndItsBrake)
{
    Duel d;
    CoastThenStopPlan coast(d.agent, 3.0);
    EXPECT_STREQ(coast.Name(), "CoastThenStopPlan");
    EXPECT_EQ(coast.seconds, 3.0);
    EXPECT_EQ(plantree::Tree(coast), "RDisabling(CoastThenStop, RUpdateShipCoords)");
}

// The nodes A0 to A13 sit over one dive plan, which is why its reference count is 14 and why it is
// not deleted separately here.
TEST(ApproachPreferencePlans, ApproachNodesShareTheirChildAndSelectTheirPoint)
{
    Duel d;
    RPlan* dive = new RPlan("Dive", RPlan::kLeaf, d.agent);
    std::unique_ptr<RPlan> choice(NewAttackApproachChoicePlan(d.agent, "Approach", dive));
    EXPECT_STREQ(choice->Name(), "Approach");
    EXPECT_EQ(choice->Type(), RPlan::kChoice);
    std::string expected;
    for (int n = 0; n < 14; ++n) {
        expected += "A" + std::to_string(n) + " ";
    }
    EXPECT_EQ(ChildNames(choice.get()), expected);
    EXPECT_EQ(dive->RefCount(), 14);
    // Thirteen moves along the siblings from A0 end on A13, whose point must equal the number in
    // its name.
    auto* a13 = dynamic_cast<AttackApproachPlan*>(choice->FirstChild());
    for (int i = 0; i < 13; ++i) {
        a13 = dynamic_cast<AttackApproachPlan*>(a13->NextSibling());
    }
    ASSERT_NE(a13, nullptr);
    EXPECT_EQ(a13->point, 13);
    EXPECT_EQ(a13->FirstChild(), dive);
    // The target caches no attack points: any n leaves the agent with none.
    EXPECT_EQ(a13->CreateProcess(), nullptr);
    EXPECT_EQ(d.agent->attackPoint, nullptr);
}

}  // namespace

}  // namespace approachplans_test
