/*
 * Checks the orders that tie one ship to another: tractoring, sticking, boarding, transport,
 * fighter launch and recall, and fetching a boarding party. The fixture supplies the ordered ship
 * Alpha with its agent and the other ship Bravo. The tests call an order function and then look at
 * its return value, its debug line and the plan now at the planner's root, along with the flags
 * and targets the order touched. An order refused for naming the ship itself must leave the
 * earlier root plan in place, which is checked by pointer.
 */
#include "game/ai/core/rorders_tractor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/boardingplans.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/stickplans.h"
#include "game/ai/plans/tractorpummel.h"
#include "game/ai/plans/fighters.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "tests/game/ai/core/order_fixture.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class TractorOrders : public ordertest::OrderFixture {
protected:
    TractorOrders() : OrderFixture(2) {}
    const RPlan* RootPlan() const { return agent->Planner()->Root(); }
    // The ship the root plan was built for, whichever plan class the order chose.
    const Ship* RootShip() const
    {
        // Each cast fails on a null root, so no plan gives nullptr, as does a plan class without a
        // branch here. An order that builds a new class needs its own branch, or the table test
        // finds nullptr where it expects Bravo.
        const RPlan* root = RootPlan();
        if (const auto* p = dynamic_cast<const TractorPlan*>(root)) {
            return p->ship;
        }
        if (const auto* p = dynamic_cast<const TractorAndGoToPointPlan*>(root)) {
            return p->ship;
        }
        if (const auto* p = dynamic_cast<const TractorFightPlan*>(root)) {
            return p->ship;
        }
        if (const auto* p = dynamic_cast<const TractorAndPummelPlan*>(root)) {
            return p->target;
        }
        if (const auto* p = dynamic_cast<const JustStickToTargetShipPlan*>(root)) {
            return p->target;
        }
        if (const auto* p = dynamic_cast<const BoardShipThenLoiterPlan*>(root)) {
            return p->target;
        }
        if (const auto* p = dynamic_cast<const TransportToShipPlan*>(root)) {
            return p->target;
        }
        return nullptr;
    }
};

TEST_F(TractorOrders, EachOrderGivesItsPlanStanceTargetAndLine)
{
    enum Stance { kKept, kCleared };
    // kQuiet sets the agent's target alone, kSet also the ship's targetShip, and kEnemyToKill only
    // enemyToKill; kNone leaves all three unset.
    enum Target { kNone, kQuiet, kSet, kEnemyToKill };
    struct Row {
        std::function<int(RShipAI*, Ship*)> order;
        const char* plan;
        Stance stance;
        Target target;
        const char* line;
    };
    const Row rows[] = {
        {OrderTractor, "Tractor", kCleared, kQuiet, "Alpha ordered to tractor Bravo\n"},
        {OrderTractorAndPummel, "TractorAndPummelPlan", kCleared, kQuiet,
         "Alpha ordered to tractor and pummel Bravo\n"},
        {[](RShipAI* a, Ship* s) { return OrderTractorAndGoToPoint(a, s, RVector(1, 2, 3)); }, "Tractor", kCleared,
         kQuiet, "Alpha ordered to tractor Bravo and then goto (1.000000 2.000000 3.000000)\n"},
        {OrderTractorFight1, "TractorFightPlan", kKept, kEnemyToKill, "Alpha ordered to tractor fight1 Bravo\n"},
        {OrderStickTo, "JustStickToTargetShipPlan", kKept, kSet, "Alpha ordered to stick to Bravo\n"},
        {[](RShipAI* a, Ship* s) { return OrderBoardShip(a, s, "Warp", 1); }, "BoardShipThenLoiterPlan", kKept, kNone,
         "Alpha ordered to board Bravo\n"},
        {OrderTransport, "TransportToShipPlan", kKept, kNone, "Alpha ordered to transport crew to Bravo\n"},
    };
    for (const Row& row : rows) {
        testdebug::text.clear();
        // Each row starts from the opposite of what an order may leave: stance set, targets null,
        // both AI flags clear. Without this a row could pass on what the row before it left
        // behind.
        agent->flags |= RShipAI::kAttackStance;
        agent->SetTargetQuiet(nullptr);
        agent->enemyToKill = nullptr;
        ship->targetKind = 0;
        ship->targetShip = nullptr;
        ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
        ASSERT_EQ(row.order(agent, other), 1) << row.plan;
        // The plain tractor order and the one with a point both give a root named Tractor; the
        // debug line tells them apart.
        EXPECT_STREQ(RootPlan()->Name(), row.plan);
        EXPECT_EQ(RootShip(), other) << row.plan;
        EXPECT_EQ((agent->flags & RShipAI::kAttackStance) == 0, row.stance == kCleared) << row.plan;
        EXPECT_EQ(agent->target == other, row.target == kQuiet || row.target == kSet) << row.plan;
        EXPECT_EQ(ship->targetShip == other, row.target == kSet) << row.plan;
        EXPECT_EQ(agent->enemyToKill == other, row.target == kEnemyToKill) << row.plan;
        EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies) << row.plan;
        // rfind from position 0 matches at the start only, so the order's line must come first but
        // other lines may follow.
        EXPECT_EQ(testdebug::text.rfind(row.line, 0), 0U) << testdebug::text;
        EXPECT_EQ(row.order(nullptr, other), 0) << row.plan;
    }
    ASSERT_EQ(OrderBoardShip(agent, other, nullptr, 1), 1);
    const auto* board = dynamic_cast<const BoardShipThenLoiterPlan*>(RootPlan());
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->board->systemName, "") << "no sabotage system";
    EXPECT_EQ(board->board->capture, 1) << "the flag";
}

TEST_F(TractorOrders, AnOrderAtItselfIsRefusedAndLeavesTheStance)
{
    // Gives the agent a plan and a target to lose. The target is checked after the first refusal,
    // the root plan after all seven.
    OrderStickTo(agent, other);
    const RPlan* kept = agent->Planner()->Root();
    agent->flags |= RShipAI::kAttackStance;
    testdebug::text.clear();
    EXPECT_EQ(OrderTractor(agent, ship), 0);
    EXPECT_EQ(testdebug::text, "Alpha ordered to tractor Alpha\n") << "the line comes before the refusal";
    EXPECT_NE(agent->flags & RShipAI::kAttackStance, 0U);
    EXPECT_EQ(agent->target, other);
    for (const auto& order : {OrderTractorAndPummel, OrderTractorFight1, OrderStickTo, OrderTransport}) {
        EXPECT_EQ(order(agent, ship), 0);
    }
    EXPECT_EQ(OrderBoardShip(agent, ship, nullptr, 1), 0);
    EXPECT_EQ(OrderBoardShip(agent, nullptr, nullptr, 1), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

// A carrier with two fighters: the first stowed, the second already out.
TEST_F(TractorOrders, FightersAreLaunchedWhenAboardAndRecalledWhenOut)
{
    Ship* stowed = world.AddShip("Wasp", 1, RVector(0, 0, 0));
    Ship* out = world.AddShip("Hornet", 1, RVector(0, 0, 500));
    // This bit marks the fighter as aboard; Hornet lacks it, so it cannot be launched but can be
    // recalled.
    stowed->flags |= 0x400000U;
    Ship* fighters[] = {stowed, out};
    ship->fighters = fighters;
    ship->fighterCount = 2;

    struct Case {
        int fighter;
        int code;
        Ship* launched;
    };
    // The successful launch comes last because its plan stays on the fighter and would show in
    // every later row. Before it, fighter 0 fails on code 7, 5 and -1 are no index into two
    // fighters, and fighter 1 is already out.
    const Case cases[] = {{0, 7, nullptr}, {5, 0, nullptr}, {-1, 0, nullptr}, {1, 0, nullptr}, {0, 3, stowed}};
    for (const Case& c : cases) {
        testdebug::text.clear();
        EXPECT_EQ(OrderLaunchFighter(agent, c.fighter, c.code, other), 1) << "whatever the launch makes of it";
        EXPECT_EQ(testdebug::text.rfind("Alpha ordered to launch fighter", 0), 0U);
        if (c.code == 7) {
            EXPECT_NE(testdebug::text.find("Invalid order 7 given to launchFighter\n"), std::string::npos);
        }
        for (Ship* f : fighters) {
            const bool expected = f == c.launched;
            // A fighter may have no agent, or an agent with no root plan, so both pointers are
            // tested before the string is built.
            const bool launched = f->ai != nullptr && f->ai->RootPlanName() != nullptr &&
                                  std::string(f->ai->RootPlanName()) == "FighterLaunchPlan";
            EXPECT_EQ(launched, expected) << f->name << " fighter " << c.fighter << " code " << c.code;
        }
    }
    const auto* launch = dynamic_cast<const FighterLaunchPlan*>(stowed->ai->Planner()->Root());
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->carrier, ship);
    EXPECT_EQ(launch->target, other);
    EXPECT_EQ(launch->code, 3);
    EXPECT_EQ(stowed->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);

    testdebug::text.clear();
    EXPECT_EQ(OrderRetrieveFighter(agent, 1), 1);
    EXPECT_STREQ(out->ai->RootPlanName(), "FighterRetrievalPlan");
    EXPECT_NE(testdebug::text.find("received orders to return to Alpha\n"), std::string::npos) << testdebug::text;
    EXPECT_EQ(OrderRetrieveFighter(agent, 0), 1);
    EXPECT_STREQ(stowed->ai->RootPlanName(), "FighterLaunchPlan") << "a stowed fighter is not recalled";
    // The array is local to the test while the ship outlives it in the world, so the ship must let
    // go of it here.
    ship->fighters = nullptr;
    ship->fighterCount = 0;
}

// Bravo carries a party from a third ship, then one of Alpha's own.
TEST_F(TractorOrders, APartyIsFetchedOnlyWhenOneOfTheShipsOwnIsAboardWithWounded)
{
    EXPECT_EQ(OrderGetBoardingParty(agent, nullptr), 0);
    EXPECT_EQ(testdebug::text, "") << "no ship: no line";
    Ship* third = world.AddShip("Charlie", 2, RVector(0, 0, 9000));
    BoardingParty* foreign = boardingPartyNew();
    BoardingParty* own = boardingPartyNew();
    ASSERT_NE(foreign, nullptr);
    ASSERT_NE(own, nullptr);
    foreign->ship = third;
    foreign->group->counts[1] = 4;
    own->ship = ship;
    own->group->counts[0] = 6;
    // Bravo's list is now Charlie's party with 4 wounded, then Alpha's with 6 in the other count
    // and none wounded. A search that stopped at the first party, or ignored who owns it, would
    // accept the order below.
    foreign->next = own;
    other->boardingParties = foreign;

    // Alpha's party has no wounded: refused after the line.
    EXPECT_EQ(OrderGetBoardingParty(agent, other), 0);
    EXPECT_EQ(testdebug::text, "Alpha ordered to getboarding party off Bravo\n");
    EXPECT_EQ(agent->Planner()->Root(), nullptr);

    own->group->counts[1] = 2;
    ASSERT_EQ(OrderGetBoardingParty(agent, other), 1);
    const RPlan* root = agent->Planner()->Root();
    EXPECT_STREQ(root->Name(), "GetBoardingPartyThenLoiter");
    // The children's order matters in a sequence: the party is retrieved before the ship goes on
    // to the second plan.
    EXPECT_EQ(root->Type(), RPlan::kSequence);
    ASSERT_NE(root->FirstChild(), nullptr);
    EXPECT_STREQ(root->FirstChild()->Name(), "RetrieveBoardingPartyPlan");
    ASSERT_NE(root->FirstChild()->NextSibling(), nullptr);
    EXPECT_STREQ(root->FirstChild()->NextSibling()->Name(), "BuzzAroundShipPlan");
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);

    // Unhooked before the list is freed so that Bravo keeps no pointer to it; freeing from the
    // head takes both parties.
    other->boardingParties = nullptr;
    boardingPartyFreeList(foreign);
}

}  // namespace
