// The agent's order words: matching, argument kinds and the words handled in place.
#include <gtest/gtest.h>

#include <string>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/followplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "tests/game/ai/core/order_fixture.h"

namespace {

// Adds a third ship to the pair the base fixture makes. The agent that takes the orders belongs to
// alpha; bravo and charlie serve as arguments. Charlie is put on team 1, and only teams 1 and 2
// are made enemies, so charlie is not hostile until an order says so.
class OrderWords : public ordertest::OrderFixture {
protected:
    OrderWords() : OrderFixture(2) {}

    void SetUp() override
    {
        // Must run first: ship and other are copied on the next lines, and the agent used by the
        // tests comes from the base as well.
        OrderFixture::SetUp();
        alpha = ship;
        bravo = other;
        charlie = world.AddShip("Charlie", 1, RVector(500, 0, 0));
        aiworld::World::MakeEnemies(1, 2);
    }

    // An agent without a plan reports a null name. It is turned into "" because a std::string must
    // not be built from null, and so that the tables can write "" for no plan.
    std::string RootName() const
    {
        const char* name = agent->RootPlanName();
        return name != nullptr ? name : "";
    }

    Ship* alpha = nullptr;
    Ship* bravo = nullptr;
    Ship* charlie = nullptr;
};

// One word with its kind and argument: the answer and the plan the agent is left with.
struct WordCase {
    const char* word;
    // Says what the pointer is meant to be; the table passes ships with 0.
    int kind;
    // A label the test loop turns into a pointer; "none" ends in the final branch and gives null.
    const char* argument;  // "ship", "point", "flag", "double", "floats", "text", "none"
    // Checked apart from the plan, since a word can answer 0 and still leave a plan behind, as the
    // "fpl" row does.
    int result;
    const char* plan;      // "" for none
};

TEST_F(OrderWords, WordsMatchWholeIgnoringCaseAndRefuseArgumentsThatDoNotFit)
{
    const WordCase cases[] = {
        {"attack", 0, "ship", 1, "FightPlan"},
        {"ATTACK", 0, "ship", 1, "FightPlan"},
        {"aTtAcK", 0, "ship", 1, "FightPlan"},
        {"Attack", kOrderArgPoint, "point", 0, ""},
        {"Attack", 0, "none", 0, ""},
        {"attack ", 0, "ship", 0, ""},
        {"attac", 0, "ship", 0, ""},
        {"fpl", 0, "ship", 0, "FollowShipPlan2"},  // the formation order is given, the word answers 0
        {"FPTRA", 0, "ship", 0, "FollowShipPlan2"},
        {"fpl", kOrderArgText, "text", 0, ""},
        {"goto", kOrderArgPoint, "point", 1, "GoToPlan"},
        {"goto", kOrderArgPoint, "none", 0, ""},
        {"goto", 0, "ship", 0, ""},
        {"BuzzAroundPoint", kOrderArgFloats, "floats", 1, "BuzzAroundPointPlan"},
        {"BuzzAroundPoint", kOrderArgPoint, "point", 0, ""},
        {"CrashIntoShip", kOrderArgText, "ship", 1, "FollowShipPlan"},  // a ship whatever the kind
        {"Stop", kOrderArgText, "text", 1, "Stop"},  // no argument: kind not looked at
        {"nosuchword", 0, "ship", 0, ""},
        {"", 0, "none", 0, ""},
    };
    RVector point(1, 2, 3);
    float floats[3] = {4, 5, 6};
    char text[] = "text";
    for (const WordCase& c : cases) {
        // Drops the plan left by the row before. Without this a refused word would still show the
        // earlier plan, and the rows that expect "" would fail.
        agent->HandleMessage("Clear", 0, nullptr);
        const std::string a = c.argument;
        // Order takes an untyped pointer, so a row can pair a kind with a pointer of another sort.
        // The casts give the branches of the conditional one common type.
        void* argument = a == "ship"    ? static_cast<void*>(bravo)
                         : a == "point" ? static_cast<void*>(&point)
                         : a == "floats" ? static_cast<void*>(floats)
                         : a == "text"   ? static_cast<void*>(text)
                                         : nullptr;
        EXPECT_EQ(agent->Order(c.word, c.kind, argument), c.result) << c.word << " " << c.argument;
        EXPECT_EQ(RootName(), c.plan) << c.word << " " << c.argument;
    }
}

TEST_F(OrderWords, AWorldObjectOrTextIsNeverTakenForAShip)
{
    Object3D* object = objNew();
    // The kind is the same 0 that goes with a real ship in the table above, so the refusal must
    // come from looking at the object itself.
    EXPECT_EQ(agent->Order("attack", 0, object), 0);
    // The table shows this word accepting a ship under the text kind. Here the kind is the same
    // and only the pointer differs, and the answer turns to 0.
    EXPECT_EQ(agent->Order("CrashIntoShip", kOrderArgText, const_cast<char*>("Bravo")), 0);
    EXPECT_EQ(RootName(), "");
    objFree(object);
}

TEST_F(OrderWords, WordsHandledInPlace)
{
    // The answer is 0 although the order takes effect, so the agent's fields are what prove it was
    // handled.
    EXPECT_EQ(agent->Order("enemy", 0, charlie), 0);
    EXPECT_EQ(agent->enemyToKill, charlie);
    EXPECT_EQ(agent->IsHostile(charlie), 1) << "a ship of the own team becomes hostile";
    EXPECT_EQ(RootName(), "");

    EXPECT_EQ(agent->Order("avoidship", 0, bravo), 1);
    EXPECT_EQ(agent->avoidShip, bravo);
    EXPECT_STREQ(agent->avoidShipName, "Bravo");
    // Numbers are handed over by address. The same address is refused further down under the flag
    // kind, so for this word the kind does matter.
    double distance = 2500.0;
    EXPECT_EQ(agent->Order("AvoidShipDist", kOrderArgDouble, &distance), 1);
    EXPECT_EQ(agent->avoidShipDist, 2500.0);
    EXPECT_EQ(agent->Order("AvoidShipDist", kOrderArgFlag, &distance), 0);
    EXPECT_EQ(agent->Order("ClearAvoidShip", 0, nullptr), 1);
    EXPECT_EQ(agent->avoidShip, nullptr);
    EXPECT_STREQ(agent->avoidShipName, "");

    EXPECT_EQ(agent->Order("ShieldsDownWhileWaiting", 0, nullptr), 0);
    EXPECT_NE(agent->flags & RShipAI::kShieldsDownWhileWaiting, 0u);
    EXPECT_EQ(agent->Order("ShieldsNOTDownWhileWaiting", 0, nullptr), 0);
    EXPECT_EQ(agent->flags & RShipAI::kShieldsDownWhileWaiting, 0u);

    int32_t off = 0;
    // Learning is switched on first so that the zero flag has a bit to clear.
    agent->SetFlags(agent->Flags() | RIA::kLearningOn);
    EXPECT_EQ(agent->Order("Learn", kOrderArgFlag, &off), 1);
    EXPECT_EQ(agent->Flags() & RIA::kLearningOn, 0u);
    EXPECT_EQ(agent->Order("LearnOn", 0, nullptr), 1);
    EXPECT_NE(agent->Flags() & RIA::kLearningOn, 0u);

    SetShipAIFlags(alpha, kShipAIOn);
    EXPECT_EQ(agent->Order("off", 0, nullptr), 0);
    EXPECT_EQ(alpha->aiFlags & kShipAIOn, 0u);
    EXPECT_EQ(agent->Order("On", 0, nullptr), 0);
    EXPECT_NE(alpha->aiFlags & kShipAIOn, 0u);
}

TEST_F(OrderWords, TractorWithATextOnlyLetsGo)
{
    char off[] = "OFF";
    char other[] = "away";
    tractorBeamCreate(alpha, bravo, nullptr);
    // If the beam did not hold at the start, the checks below would prove nothing.
    ASSERT_EQ(tractorIsHeld(alpha), 1);
    // Both texts answer 0, so whether the ship is still held is the only sign of which one was
    // understood.
    EXPECT_EQ(agent->Order("Tractor", kOrderArgText, other), 0);
    EXPECT_EQ(tractorIsHeld(alpha), 1);
    EXPECT_EQ(agent->Order("Tractor", kOrderArgText, off), 0);
    EXPECT_EQ(tractorIsHeld(alpha), 0);
}

TEST_F(OrderWords, XFollowKeepsTwiceAndOnceTheSumOfTheRadii)
{
    ASSERT_EQ(agent->Order("XFollow", 0, bravo), 1);
    // The cast gives null if the root is some other plan, which the next line turns into a clean
    // stop. The expected figures are 2 × 150 and 1 × 150, the radii of the two ships adding up to
    // 150.
    const auto* plan = dynamic_cast<const XFollowPlan*>(agent->Planner()->Root());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->distance, 300.0);
    EXPECT_EQ(plan->offset, 150.0);

    ASSERT_EQ(agent->Order("xsameplace", 0, bravo), 1);
    // The second order puts a new plan at the root, so the pointer is fetched again and the old
    // one is not used any more.
    plan = dynamic_cast<const XFollowPlan*>(agent->Planner()->Root());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->distance, 0.0);
    EXPECT_EQ(plan->offset, 0.0);
}

}  // namespace
