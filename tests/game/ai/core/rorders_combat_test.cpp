/*
 * Gives one ship the attack, gunner, helmsman, defend, spin, wait and wingman orders and checks
 * what each leaves behind: the root plan with its stored values, the stance flag, the targets, the
 * AI bits and the debug text. OrderFixture supplies the ship, its agent and the second ship, and
 * the two teams are made enemies on top of that. A refusal is proved by remembering the root plan
 * and finding it unchanged afterwards. Orders within one test build on each other's state, so
 * their sequence matters; the table test avoids this by resetting the state before each row.
 */
#include "game/ai/core/rorders_combat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/ai/core/rorders.h"
#include "game/ai/core/rorders_formation.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/cloaksearch.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/helmsmanplans.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/plans/loitership.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/waitplan.h"
#include "game/qvnet/session.h"
#include "game/ship/escort.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "tests/game/ai/core/order_fixture.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class CombatOrders : public ordertest::OrderFixture {
protected:
    CombatOrders() : OrderFixture(2) {}
    void SetUp() override
    {
        // The override hides the base version, so the base setup has to be called explicitly.
        OrderFixture::SetUp();
        aiworld::World::MakeEnemies(1, 2);
    }

    // A reference, not a copy: it is bound during construction and so sees whatever pointer the
    // fixture stores in other later on.
    Ship*& enemy = other;
};

TEST_F(CombatOrders, AttacksSetStanceAndTargetAndAimAtTheirSystem)
{
    // An ordinary attack sets the target on the agent and on the ship alike, unlike the quiet
    // orders, which leave the ship's own target alone.
    ASSERT_EQ(OrderAttackEngineering(agent, enemy), 1);
    const auto* fight = dynamic_cast<const FightPlan*>(agent->Planner()->Root());
    ASSERT_NE(fight, nullptr);
    EXPECT_STREQ(fight->preferredTarget, "Engineering");
    EXPECT_EQ(agent->target, enemy);
    EXPECT_EQ(ship->targetShip, enemy);
    EXPECT_NE(agent->flags & RShipAI::kAttackStance, 0U);
    EXPECT_EQ(AIBits(), kShipAIOn | kShipAIFlies);

    testdebug::text.clear();
    // No ship means any enemy: the order is accepted and the target left by the previous attack is
    // cleared.
    ASSERT_EQ(OrderAttack(agent, nullptr), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to attack enemies\n", 0), 0U);
    EXPECT_EQ(agent->target, nullptr);
    // Casting to a reference throws if the root is another type of plan, so this line also checks
    // the type.
    EXPECT_EQ(dynamic_cast<const FightPlan&>(*agent->Planner()->Root()).target, nullptr);

    const RPlan* kept = agent->Planner()->Root();
    EXPECT_EQ(OrderAttack(agent, ship), 0);
    // The warp attack needs a ship, although the plain attack above accepts none.
    EXPECT_EQ(OrderAttackWarp(agent, nullptr), 0);
    EXPECT_EQ(OrderFollowAndShoot(agent, ship), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

TEST_F(CombatOrders, ArcGunnersLeaveOutTheirArcAndRefuseMixedArcs)
{
    // The mask is 0x1ff without the arc's bit: 0x1ff less 0x40 is 0x1bf.
    ASSERT_EQ(OrderAllButArcGunner(agent, 0x40), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "ShootAtWhatUserTargetedPlan");
    EXPECT_EQ(RootAs<ShootAtWhatUserTargetedPlan>()->mask, 0x1bf);
    EXPECT_EQ(AIBits(), kShipAIOn) << "guns only";
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to do AllButAftGunning\n", 0), 0U);

    const RPlan* kept = agent->Planner()->Root();
    // 0x30 holds two bits, 0x10 and 0x20. Exactly one arc has to be named, so this and 0 are both
    // refused.
    EXPECT_EQ(OrderAllButArcGunner(agent, 0x30), 0);
    EXPECT_EQ(OrderAllButArcGunner(agent, 0), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);

    ASSERT_EQ(OrderTailGunner(agent), 1);
    // 0x5f is 0x40 plus the low five bits, so the arc left out above is included here.
    EXPECT_EQ(RootAs<ShootAtWhatUserTargetedPlan>()->mask, 0x5f);
}

TEST_F(CombatOrders, GunnerOrdersOnlySwitchTheModeUnderAHelmsman)
{
    // AI off: the gunner takes the weapons, the helm stays with the player.
    ASSERT_EQ(GunnerFireAtAnyEnemy(ship), 1);
    const auto* gunner = dynamic_cast<const AIGunnerPlan*>(agent->Planner()->Root());
    ASSERT_NE(gunner, nullptr);
    EXPECT_STREQ(gunner->Name(), "AIGunnerPlan");
    EXPECT_EQ(gunner->mask, 31);
    EXPECT_EQ(agent->gunnerMode, 1);
    EXPECT_EQ(AIBits(), kShipAIOn);

    // The helmsman replaces the gunner plan as root and adds kShipAIFlies, which sets up the other
    // path for the next gunner order.
    ASSERT_EQ(HelmsmanMaintainCourse(ship), 1);
    const RPlan* helmsman = agent->Planner()->Root();
    EXPECT_EQ(AIBits(), kShipAIOn | kShipAIFlies);
    testdebug::text.clear();
    // Under a helmsman only gunnerMode changes, from 1 to 2. The exact text comparison below also
    // shows that no plan was added, since that would write a line of its own.
    ASSERT_EQ(GunnerCeaseFire(ship), 1);
    EXPECT_EQ(agent->gunnerMode, 2);
    EXPECT_EQ(agent->Planner()->Root(), helmsman);
    EXPECT_EQ(testdebug::text, "Gunner on Alpha ordered to cease fire\n");
    EXPECT_EQ(GunnerFireAtMyTargetOnly(nullptr), 0);
}

TEST_F(CombatOrders, HelmsmanFollowsOnlyAShipTarget)
{
    // Without a ship target the order is refused silently, with no line written.
    EXPECT_EQ(HelmsmanFollowTarget(ship), 0);
    EXPECT_EQ(testdebug::text, "");
    shipSetTarget(ship, enemy, 1);
    ASSERT_EQ(HelmsmanFollowTarget(ship), 1);
    const auto* follow = dynamic_cast<const HelmsmanFollowTargetPlan*>(agent->Planner()->Root());
    ASSERT_NE(follow, nullptr);
    EXPECT_STREQ(follow->Name(), "HelmsmanFollowTargetPlan");
    EXPECT_EQ(follow->ship, enemy);

    // Having no ship is fine for this order, but the ship itself is still refused.
    ASSERT_EQ(OrderShootAt(agent, nullptr), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "JustShoot");
    EXPECT_EQ(AIBits(), kShipAIOn);
    EXPECT_EQ(OrderShootAt(agent, ship), 0);
}

TEST_F(CombatOrders, TerrainDefenceBreaksOffAtLeast1000BeyondTheStart)
{
    struct Case {
        double start, breakOff;
        const char* line;
    };
    // The break-off distance is the larger of the given one and the start plus 1000. 5000 with
    // 5500 is raised to 6000 and 8000 with 3000 to 9000, while 2000 with 7000 stays, being already
    // past 3000.
    const Case cases[] = {
        {5000, 5500, "Alpha ordered to defend terrain Ring DStartAttack 5000.000000 DBreakOffAttack 6000.000000\n"},
        {8000, 3000, "Alpha ordered to defend terrain Ring DStartAttack 8000.000000 DBreakOffAttack 9000.000000\n"},
        {2000, 7000, "Alpha ordered to defend terrain Ring DStartAttack 2000.000000 DBreakOffAttack 7000.000000\n"},
    };
    // Gives the ship a plan, so that the refusals below have something to leave in place.
    ASSERT_EQ(OrderStop(agent), 1);
    const RPlan* kept = agent->Planner()->Root();
    for (const Case& c : cases) {
        testdebug::text.clear();
        // No system holds a body of that name: refused after the line.
        EXPECT_EQ(OrderDefendTerrain(agent, "Ring", c.start, c.breakOff, RVector()), 0);
        // Every case is refused, so the printed line is the only place where the adjusted distance
        // can be seen.
        EXPECT_EQ(testdebug::text,
                  std::string(c.line) + "Terrain Ring not found - DefendTerrain command for Alpha ignored.\n");
    }
    EXPECT_EQ(agent->Planner()->Root(), kept);

    ASSERT_EQ(OrderDefendShip(agent, enemy), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "DefendTargetPlan");
    // The order takes only the two ships, so both distances are fixed by the order itself, the
    // escort one being twice the attack one.
    EXPECT_DOUBLE_EQ(RootAs<DefendTargetPlan>()->attackDistance, 20000.0);
    EXPECT_DOUBLE_EQ(RootAs<DefendTargetPlan>()->escortDistance, 40000.0);
    EXPECT_EQ(OrderDefendShip(agent, nullptr), 0);
}

// The plain rows of the attack, gun, spin and wait families: plan, stance, targets, AI bits and the
// first line. Every row starts from a peaceful ship with no target and its AI off.
TEST_F(CombatOrders, PlainOrdersGiveTheirPlanStanceTargetBitsAndLine)
{
    // Bits that can be combined. Each is checked both ways, so leaving one out of a row asserts
    // that the order does not have that effect.
    enum Effect { kNothing = 0, kStance = 1, kSetTarget = 2, kEnemyToKill = 4 };
    struct Row {
        const char* what;
        // Holds a plain order function or a lambda; the lambdas fix the extra arguments of orders
        // that take more than an agent and a ship.
        std::function<int(RShipAI*, Ship*)> order;
        const char* plan;
        int effects;
        bool gunsOnly;
        const char* line;  // none: no line before the hand-over (blindly shoot writes its own last)
    };
    // Two things are easy to trip over when adding rows. The blow-up variant of the spin carries
    // the same plan name as the plain one, so the name alone cannot tell them apart. Its distance
    // of -700 is printed as 700.
    const Row rows[] = {
        {"dumb", OrderDumbAttack, "DumbAttackPlan", kStance | kSetTarget, false, "Alpha ordered to (dumb) attack Bravo\n"},
        {"ram", OrderRamAttack, "RamAttackPlan", kNothing, false, "Alpha ordered to RamAttack Bravo\n"},
        {"gdds ram", OrderGDDSRamAttack, "GDDSRamAttackPlan", kEnemyToKill, false,
         "Alpha ordered to GDDSRamAttack Bravo\n"},
        {"blow up", OrderBlowUpNear, "BlowUpNearEnemyPlan", kNothing, false, "Alpha ordered to blow up near Bravo\n"},
        {"face", OrderFaceAndShoot, "FaceAndShootPlan", kEnemyToKill, false, "Alpha ordered to face and shoot Bravo\n"},
        {"search", OrderSearchForCloakedShip, "SearchForCloakedShipPlan", kSetTarget, false,
         "Alpha ordered to search for cloaked ship Bravo\n"},
        {"web", OrderWebShip, "WebShipPlan", kNothing, false, "Alpha ordered to shoot web cannon at Bravo\n"},
        // The single-shot plans make the ship their target when they expand, at the hand-over.
        {"phaser", [](RShipAI* a, Ship* s) { return OrderShootPhaserOnceAt(a, s, 33); }, "ShootPhaser1xPlan",
         kSetTarget, true, "Alpha ordered to shoot phaser 1 time at Bravo\n"},
        {"photon", [](RShipAI* a, Ship* s) { return OrderShootPhotonOnceAt(a, s, 34); }, "ShootPhoton1xPlan",
         kSetTarget, true, "Alpha ordered to shoot photon 1 time at Bravo\n"},
        {"blindly", [](RShipAI* a, Ship*) { return OrderBlindlyShoot(a); }, "BlindlyShootPlan", kNothing, true,
         nullptr},
        {"spin", [](RShipAI* a, Ship* s) { return OrderSpinAndShoot(a, s, 0.5); }, "SpinAndShootPlan", kNothing, false,
         "Alpha ordered to spin and shoot Bravo\n"},
        {"spin, no ship", [](RShipAI* a, Ship*) { return OrderSpinAndShoot(a, nullptr, 0.5); }, "SpinAndShootPlan",
         kNothing, false, "Alpha ordered to spin and shoot\n"},
        {"spin in place", [](RShipAI* a, Ship*) { return OrderSpinInPlaceAndShoot(a, 0.5); },
         "SpinInPlaceAndShootPlan", kNothing, false, nullptr},
        {"spin and blow up", [](RShipAI* a, Ship* s) { return OrderSpinAndShootAndBlowUp(a, s, 0.5, -700); },
         "SpinAndShootPlan", kNothing, false,
         "Alpha ordered to spin and shoot and blow up if closer than 700.000000 to Bravo\n"},
        {"wait", OrderWaitToAttack, "WaitPlan", kStance, false, "Alpha ordered to wait to attack Bravo\n"},
        {"wait, no ship", [](RShipAI* a, Ship*) { return OrderWaitToAttack(a, nullptr); }, "WaitPlan", kStance, false,
         "Alpha ordered to wait to attack\n"},
        {"wait afar", OrderWaitAfar, "WaitPlan", kStance, false, "Alpha ordered to wait to attack Bravo (from afar)\n"},
        {"wait at", [](RShipAI* a, Ship*) { return OrderWait(a, 1234); }, "WaitPlan", kStance, false,
         "Alpha ordered to wait to attack\n"},
    };
    for (const Row& row : rows) {
        testdebug::text.clear();
        // Puts back the state a row starts from. Otherwise a stance or target left by one row
        // would make a later row that expects none fail.
        agent->flags &= ~RShipAI::kAttackStance;
        agent->SetTargetQuiet(nullptr);
        // The quiet call above clears only the agent's target, so the ship's own target fields are
        // reset by hand.
        ship->targetKind = 0;
        ship->targetShip = nullptr;
        // Orders that do not use this field leave it as it was, so it has to be cleared here.
        agent->enemyToKill = nullptr;
        // With both bits off, a guns-only row ends with kShipAIOn alone, while the others must
        // switch on both.
        ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
        ASSERT_EQ(row.order(agent, enemy), 1) << row.what;
        const RPlan* root = agent->Planner()->Root();
        ASSERT_NE(root, nullptr) << row.what;
        EXPECT_STREQ(root->Name(), row.plan) << row.what;
        EXPECT_EQ(root->Agent(), agent) << row.what << ": bound at the hand-over at the latest";
        EXPECT_EQ((agent->flags & RShipAI::kAttackStance) != 0, (row.effects & kStance) != 0) << row.what;
        // Looks at the ship's own target; a target set quietly on the agent would not count as
        // kSetTarget.
        EXPECT_EQ(ship->targetShip == enemy, (row.effects & kSetTarget) != 0) << row.what;
        EXPECT_EQ(agent->enemyToKill == enemy, (row.effects & kEnemyToKill) != 0) << row.what;
        EXPECT_EQ(AIBits(), row.gunsOnly ? kShipAIOn : kShipAIOn | kShipAIFlies) << row.what;
        if (row.line != nullptr) {
            EXPECT_EQ(testdebug::text.rfind(row.line, 0), 0U) << row.what << ": " << testdebug::text;
        } else {
            // With no line of its own before the hand-over, the planner's message must be the
            // first text written.
            EXPECT_EQ(testdebug::text.rfind("Adding plan", 0), 0U) << row.what << ": " << testdebug::text;
        }
        // Every order in the table must also refuse a missing agent.
        EXPECT_EQ(row.order(nullptr, enemy), 0) << row.what;
    }
}

TEST_F(CombatOrders, PlanArgumentsAndRefusalsOfTheSpecialRows)
{
    // Without a ship the line says "enemy" in place of a name, and the order is still accepted.
    ASSERT_EQ(OrderSpinAndShootAndBlowUp(agent, nullptr, 0.25, -700), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to spin and shoot and blow up if closer than 700.000000 to enemy\n",
                                    0),
              0U);
    EXPECT_DOUBLE_EQ(RootAs<SpinAndShootAndBlowUpPlan>()->rate, 0.25);
    EXPECT_DOUBLE_EQ(RootAs<SpinAndShootAndBlowUpPlan>()->distance, 700.0) << "the distance's size";
    ASSERT_EQ(OrderShootPhaserOnceAt(agent, enemy, 33), 1);
    // The flags passed by the caller reach the plan unchanged, whereas the blind shot below always
    // uses 63.
    EXPECT_EQ(RootAs<ShootPhaser1xPlan>()->flags, 33);
    testdebug::text.clear();
    ASSERT_EQ(OrderBlindlyShoot(agent), 1);
    EXPECT_EQ(RootAs<BlindlyShootPlan>()->flags, 63);
    const std::string blindly = "Alpha ordered to blindly shoot\n";
    // Guards the subtraction in the next check: with a shorter text the unsigned difference would
    // wrap and substr would throw.
    ASSERT_GE(testdebug::text.size(), blindly.size());
    EXPECT_EQ(testdebug::text.substr(testdebug::text.size() - blindly.size()), blindly) << "written last";
    ASSERT_EQ(OrderFaceAndShoot(agent, enemy), 1);
    // Neither number is a parameter of the order; both come from the order itself.
    EXPECT_EQ(RootAs<FaceAndShootPlan>()->value, 256);
    EXPECT_EQ(RootAs<FaceAndShootPlan>()->mask, 511);
    ASSERT_EQ(OrderSearchForCloakedShip(agent, enemy), 1);
    const auto* search = dynamic_cast<const SearchForCloakedShipPlan*>(agent->Planner()->Root());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->mask, 0x1ff);
    EXPECT_EQ(search->target, enemy);

    struct Wait {
        std::function<int()> order;
        double distance;
    };
    // All three orders build the same WaitPlan and differ only in search distance: 10000 for the
    // plain wait, 100000 from afar, and the caller's number for the last.
    const Wait waits[] = {{[&] { return OrderWaitToAttack(agent, nullptr); }, 10000.0},
                          {[&] { return OrderWaitAfar(agent, nullptr); }, 100000.0},
                          {[&] { return OrderWait(agent, 1234.0); }, 1234.0}};
    for (const Wait& w : waits) {
        ASSERT_EQ(w.order(), 1);
        const auto* wait = dynamic_cast<const WaitPlan*>(agent->Planner()->Root());
        ASSERT_NE(wait, nullptr);
        EXPECT_DOUBLE_EQ(wait->SearchDistance(), w.distance);
    }

    // Missing ships refuse the blow-up and the web before any line; ships at themselves after it.
    const RPlan* kept = agent->Planner()->Root();
    testdebug::text.clear();
    // Both are refused before any line is written, which is why the text must still be empty after
    // the two calls.
    EXPECT_EQ(OrderBlowUpNear(agent, nullptr), 0);
    EXPECT_EQ(OrderWebShip(agent, nullptr), 0);
    EXPECT_EQ(testdebug::text, "");
    // The list compiles only because these functions share one signature. Orders with extra
    // arguments cannot join it and are called one by one below.
    for (const auto& order : {OrderDumbAttack, OrderRamAttack, OrderGDDSRamAttack, OrderBlowUpNear, OrderFaceAndShoot,
                              OrderSearchForCloakedShip}) {
        EXPECT_EQ(order(agent, ship), 0);
    }
    EXPECT_EQ(OrderSpinAndShoot(agent, ship, 1.0), 0);
    EXPECT_EQ(OrderSpinAndShootAndBlowUp(agent, ship, 1.0, 5.0), 0);
    EXPECT_EQ(OrderShootPhotonOnceAt(agent, ship, 34), 0);
    // One check covers all the refusals since the plan was remembered, as any accepted order would
    // have replaced the root.
    EXPECT_EQ(agent->Planner()->Root(), kept);
    // The refused ram and face-and-shoot orders would have set this field to the ship itself had
    // they got that far.
    EXPECT_EQ(agent->enemyToKill, enemy) << "left from the face-and-shoot order";
}

// Bravo's escort Charlie, with the leader Bravo aiming at Alpha.
TEST_F(CombatOrders, WingmanEntriesLeaveRemoteWingmenAndWingmenWithoutMarinesAlone)
{
    Ship* wingman = world.AddShip("Charlie", 2, RVector(0, 0, 4000));
    // Charlie is on Bravo's team already, but being a wingman takes the escort link made on the
    // next line.
    EXPECT_EQ(WingmanDefendLeadersTarget(wingman), 0) << "no wingman yet";
    ASSERT_NE(shipAttachEscort(enemy, wingman), nullptr);
    // The roles are turned round here: Bravo leads, and the fixture's own ship Alpha is the target
    // the wingman entries pick up.
    shipSetTarget(enemy, ship, 1);
    RShipAI* agentOfWingman = GetShipAI(wingman);
    // Installs a plan for the calls that do nothing to be compared against.
    ASSERT_EQ(OrderWingmanRemainInFormation(wingman), 1);
    const RPlan* kept = agentOfWingman->Planner()->Root();

    // Owned by player 2 while this machine is player 1: the entries do nothing at all.
    netStartLocalSession(1);
    // Only the top byte matters here: 2 names the other player, and the id used further down
    // differs just by having 1 there.
    wingman->netId = 0x02000009U;
    testdebug::text.clear();
    for (auto entry : {WingmanBreakAndAttack, WingmanAttackLeadersTarget, WingmanDefendLeadersTarget,
                       WingmanCaptureLeadersTarget}) {
        EXPECT_EQ(entry(wingman), 0);
    }
    // This order also returns 0 but does write a line. As the buffer was cleared before the loop,
    // finding that line alone proves that the four entries wrote nothing.
    EXPECT_EQ(OrderWingmanRemainInFormation(wingman), 0);
    EXPECT_EQ(testdebug::text, "Wingman Charlie ordered to remain in formation but its not a wingman!\n");
    EXPECT_EQ(agentOfWingman->Planner()->Root(), kept);
    // Its own ships are this machine's.
    wingman->netId = 0x01000009U;
    // The same entry that was ignored a moment ago now works, with only the owner in the id
    // changed.
    ASSERT_EQ(WingmanDefendLeadersTarget(wingman), 1);
    EXPECT_STREQ(agentOfWingman->RootPlanName(), "DefendTargetPlan");
    // The session is global, so it is ended here, and the id goes back to 0 for the local cases
    // that follow.
    netEndLocalSession();
    wingman->netId = 0;

    // Capture needs marines.
    kept = agentOfWingman->Planner()->Root();
    testdebug::text.clear();
    // Charlie was given no marines, so the entry is refused without a line and the defend plan
    // stays.
    EXPECT_EQ(WingmanCaptureLeadersTarget(wingman), 0);
    EXPECT_EQ(testdebug::text, "");
    EXPECT_EQ(agentOfWingman->Planner()->Root(), kept);

    ASSERT_EQ(WingmanAttackLeadersTarget(wingman), 1);
    // Two messages run together here: the entry's own has no line break at its end, so the attack
    // order's line follows straight after the first "Bravo".
    EXPECT_EQ(testdebug::text.rfind("Wingman Charlie ordered to attack target of BravoBravo's wingman Charlie ordered "
                                    "to attack Alpha\n",
                                    0),
              0U)
        << testdebug::text;
    EXPECT_STREQ(agentOfWingman->RootPlanName(), "FightPlan");
    // Despite its name, this entry leaves the wingman with a plan that waits in formation for an
    // enemy to attack.
    ASSERT_EQ(WingmanBreakAndAttack(wingman), 1);
    EXPECT_STREQ(agentOfWingman->RootPlanName(), "WingmanWaitInFormationForEnemyToAttackPlan");
    // Undoes the escort link before the fixture takes the ships down.
    shipDetachEscort(wingman, 1);
}

}  // namespace
