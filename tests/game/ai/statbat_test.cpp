// Statistical battles: the hooks, the start of the wear model, its steps to a defeat, the switch to
// the ships' AI with the damage they collected, and the player's distance deciding the mode.
#include "game/ai/statbat.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ai/core/rshipai.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// Tested in Ship::flags2: the tests find it set on the listed ships once the statistical model has
// started, and cleared after the switch to the ships' AI.
constexpr uint32_t kMark = 0x2;  // second flag word

// Two pairs of identical fighters stand 100000 apart along z, with 1000 along x between the ships
// of a pair. Equal ships and round distances let the expected centre, radius and damage be worked
// out by hand.
class StatBattles : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        // The player starts far beyond the switch distance, because StatBatUpdateAll also checks
        // that distance and a near player would hand a statistical battle to the AI in the middle
        // of a test.
        player = world.AddShip("Player", 3, RVector(0, 0, -1.0e7));
        shipSetPlayer(player);
        for (int i = 0; i < 2; ++i) {
            a[i] = Fighter(i == 0 ? "A1" : "A2", RVector(i * 1000.0, 0, 0));
            b[i] = Fighter(i == 0 ? "B1" : "B2", RVector(i * 1000.0, 0, 100000));
        }
        mainSetFrameStep(1.0 / 30.0);
    }
    void TearDown() override
    {
        // Battle entries hold plain Ship pointers, so the battles go first; world, which made the
        // ships, is a member and is destroyed only after TearDown returns.
        StatBatFreeAll();
        shipSetPlayer(nullptr);
        debug_set_output(nullptr);
    }
    Ship* Fighter(const char* name, const RVector& at)
    {
        Ship* s = world.AddShip(name, 1, at);
        motiontest::GiveEngine(s);
        s->radius = 50.0F;
        for (int i = 0; i < 3; ++i) {
            s->maxAngularVelocity[i] = 1.0F;
            s->maxAngularAcceleration[i] = 2.0F;
            s->maxAcceleration[i] = 100.0F;
        }
        return s;
    }
    // Adds the ships in array order, and each add puts its entry at the head of the list. So
    // sideA.front() is A2 and sideA.back() is A1, and side B likewise; the tests rely on this
    // order.
    StatBattle* TwoAgainstTwo(int n)
    {
        StatBat(n);
        for (Ship* s : a) {
            StatBatAddToSideA(n, s);
        }
        for (Ship* s : b) {
            StatBatAddToSideB(n, s);
        }
        return StatBatFind(n);
    }
    // Searches everything captured since the last clear, so a test that wants a message from one
    // particular call clears testdebug::text just before it.
    bool Said(const std::string& line) const { return testdebug::text.find(line) != std::string::npos; }

    aiworld::World world{1.0 / 30.0, 5};
    Ship* player = nullptr;
    Ship* a[2] = {};
    Ship* b[2] = {};
};

TEST_F(StatBattles, AddingMovesAShipBetweenSidesAndRefusesWhatIsMissing)
{
    ASSERT_EQ(StatBat(1), 1);
    EXPECT_EQ(StatBatAddToSideA(1, a[0]), 1);
    EXPECT_TRUE(Said("Ship A1 added to side A of statbat 1\n"));
    EXPECT_EQ(StatBatAddToSideA(1, a[1]), 1);
    // A ship stands on one side at a time: adding A1 to side B also takes its entry out of side A,
    // which leaves A2 alone there.
    EXPECT_EQ(StatBatAddToSideB(1, a[0]), 1);
    const StatBattle* battle = StatBatFind(1);
    ASSERT_EQ(battle->sideA.size(), 1u);
    EXPECT_EQ(battle->sideA.front().ship, a[1]);
    ASSERT_EQ(battle->sideB.size(), 1u);
    EXPECT_EQ(battle->sideB.front().ship, a[0]);
    EXPECT_EQ(StatBatAddToSideA(1, nullptr), 0) << "no entry without a ship";
    EXPECT_EQ(battle->sideA.size(), 1u);
    testdebug::text.clear();
    // Battle 2 has not been created, so the add returns 0 and prints nothing.
    EXPECT_EQ(StatBatAddToSideB(2, b[0]), 0);
    EXPECT_EQ(testdebug::text, "");

    // A later battle of the same number goes in front and is the one found.
    ASSERT_EQ(StatBat(1), 1);
    EXPECT_TRUE(StatBatFind(1)->sideA.empty());

    struct Dilation {
        double given;
        double kept;
    };
    // The cases run in order on one battle. A dilation that is not positive leaves the value
    // before it in place, so 0.0 and -2.0 both keep the 0.5 of the first case, yet the call still
    // returns 1.
    for (const Dilation d : {Dilation{0.5, 0.5}, Dilation{0.0, 0.5}, Dilation{-2.0, 0.5}, Dilation{3.0, 3.0}}) {
        EXPECT_EQ(StatBatSetTimeDilation(1, d.given), 1);
        EXPECT_EQ(StatBatFind(1)->timeDilation, d.kept) << d.given;
    }
}

TEST_F(StatBattles, StartingTheModelCentresTheSphereAndMarksTheShips)
{
    StatBattle* battle = TwoAgainstTwo(1);
    ASSERT_EQ(StatBatRunStatistically(1), 1);
    EXPECT_TRUE(Said("StatBat 1 ordered to run statistically!\n"));
    EXPECT_EQ(battle->flags, StatBattle::kRunningStatistically);
    // The mean of the four positions: x is (0 + 1000 + 0 + 1000) / 4 = 500 and z is (0 + 0 +
    // 100000 + 100000) / 4 = 50000.
    motiontest::ExpectNear(battle->centre, RVector(500, 0, 50000), 1e-6);
    // From the centre to any of the ships it is sqrt(500² + 50000²), about 50002.5, which the
    // tolerance of 10 admits.
    EXPECT_NEAR(battle->radius, 50000.0, 10.0);
    for (Ship* s : {a[0], a[1], b[0], b[1]}) {
        EXPECT_NE(s->flags2 & kMark, 0u) << s->name;
    }
    // Equal ships manoeuvre alike.
    EXPECT_GT(battle->sideA.front().manoeuvre, 0.0);
    // A2 is compared with B1, ships at different x and z, so the figure must not depend on where a
    // ship stands.
    EXPECT_DOUBLE_EQ(battle->sideA.front().manoeuvre, battle->sideB.back().manoeuvre);

    // One side only: the least radius and the other side's report.
    StatBat(2);
    StatBatAddToSideA(2, player);
    testdebug::text.clear();
    StatBatRunStatistically(2);
    EXPECT_TRUE(Said("Trying to compute COM of StatBat but SideB has no ships!\n"));
    EXPECT_EQ(StatBatFind(2)->radius, 50000.0);
}

TEST_F(StatBattles, TheDamageLevelWeighsTheImpairedSystems)
{
    // Set before the model starts, since the start is what turns the state of the systems into an
    // entry's damage level.
    a[0]->impulse->efficiency = 0.5F;
    Resource* scanners = resourceNew("Scanners", 0, 0.0f, 0.0f, nullptr, nullptr);
    motiontest::AddTopResource(a[0], scanners);
    a[0]->scanners = scanners;
    StatBattle* battle = TwoAgainstTwo(1);
    StatBatRunStatistically(1);
    // Impulse weighs 1 and is half impaired, the scanners weigh 0.4 and are wholly impaired.
    EXPECT_NEAR(battle->sideA.back().damage, (0.5 + 0.4) / 1.4, 1e-6);
    EXPECT_EQ(battle->sideA.front().damage, 0.0);
}

TEST_F(StatBattles, TheFirstStepComesAtOnceAndAWornSideIsDefeated)
{
    StatBattle* battle = TwoAgainstTwo(1);
    StatBatRunStatistically(1);
    // Drops the messages of the start, so that the damage line found below must come from the
    // update.
    testdebug::text.clear();
    StatBatUpdateAll();
    EXPECT_TRUE(Said("Damage from ")) << "the first update steps the model";
    // The step has set a new wait of at least 1 and less than 1.8 before the next one.
    EXPECT_GE(battle->untilNextStep, 1.0);
    EXPECT_LT(battle->untilNextStep, 1.8);
    for (const StatBatShip& e : battle->sideA) {
        // The step places the ships inside the sphere; the extra 1.0 leaves room for rounding in
        // the stored positions.
        EXPECT_LE(RVector::Length(RVector::Difference(ShipPosition(e.ship), battle->centre)), battle->radius + 1.0);
        EXPECT_NE(e.target, nullptr);
    }

    // Side B worn to 0.8: the next step destroys its ships and ends the battle.
    for (StatBatShip& e : battle->sideB) {
        e.damage = 0.8;
    }
    // 200 frames of 1/30 s make about 6.7 s, well past a wait of under 1.8. The limit makes a
    // battle that does not end fail the checks below instead of looping forever.
    for (int frame = 0; frame < 200 && (battle->flags & StatBattle::kOver) == 0; ++frame) {
        StatBatUpdateAll();
    }
    // Only the running flag is masked out, so the equality also shows that side A is not marked as
    // defeated and that the AI mode is off.
    EXPECT_EQ(battle->flags & ~StatBattle::kRunningStatistically, StatBattle::kSideBDefeated | StatBattle::kOver);
    for (Ship* s : b) {
        EXPECT_NE(s->flags & kShipDying, 0u) << s->name;
    }
    EXPECT_EQ(a[0]->flags & kShipDying, 0u);
}

TEST_F(StatBattles, TargetsArePickedByPlaceInTheListWhateverTheShipThere)
{
    // Side B's list is B2 (added last, at its head), then B1. With B2 hidden one opponent counts,
    // so the pick is always place 0: B2 all the same.
    StatBattle* battle = TwoAgainstTwo(1);
    // Must be set before the update, because the step counts the opponents that are not hidden
    // when it picks targets. The walk to the picked place does not skip hidden entries.
    b[1]->flags2 |= 0x8000;
    StatBatRunStatistically(1);
    StatBatUpdateAll();
    for (const StatBatShip& e : battle->sideA) {
        EXPECT_EQ(e.target, b[1]) << e.ship->name;
    }
    // A ship added while the model runs has no figures and no mark until it starts again.
    Ship* late = Fighter("Late", RVector(0, 0, 50000));
    StatBatAddToSideA(1, late);
    EXPECT_EQ(battle->sideA.front().ship, late);
    EXPECT_EQ(battle->sideA.front().manoeuvre, 0.0);
    EXPECT_EQ(late->flags2 & kMark, 0u);
}

TEST_F(StatBattles, TurningToTheAIAppliesTheCollectedDamageAndSetsEveryShipWaiting)
{
    StatBattle* battle = TwoAgainstTwo(1);
    StatBatRunStatistically(1);
    battle->sideA.front().damage = 0.3;
    ASSERT_EQ(StatBatRunViaAI(1), 1);
    EXPECT_EQ(battle->flags, StatBattle::kRunningByAI);
    const Ship* hurt = battle->sideA.front().ship;
    // The entry started at 0 with an intact engine, so the whole 0.3 was collected in this run and
    // the efficiency falls from 1 to 0.7.
    EXPECT_NEAR(hurt->impulse->efficiency, 0.7, 1e-6);
    for (Ship* s : {a[0], a[1], b[0], b[1]}) {
        EXPECT_EQ(s->flags2 & kMark, 0u) << s->name;
        EXPECT_STREQ(GetShipAI(s)->RootPlanName(), "WaitPlan") << s->name;
        if (s != hurt) {
            EXPECT_EQ(s->impulse->efficiency, 1.0F) << s->name;
        }
    }
}

TEST_F(StatBattles, OnlyTheDamageOfTheRunReachesTheShipsAndOnlyOnce)
{
    a[0]->impulse->efficiency = 0.5F;
    StatBattle* battle = TwoAgainstTwo(1);
    StatBatRunStatistically(1);
    StatBatShip* entry = nullptr;
    for (StatBatShip& e : battle->sideA) {
        entry = e.ship == a[0] ? &e : entry;
    }
    ASSERT_NE(entry, nullptr);
    // The entry started at 0.5 for the half impaired engine and now stands at 0.6. Only the 0.1
    // above the starting level is dealt, which takes the efficiency from 0.5 to 0.4.
    entry->damage += 0.1;
    ASSERT_EQ(StatBatRunViaAI(1), 1);
    EXPECT_NEAR(a[0]->impulse->efficiency, 0.4, 1e-6) << "the damage from before the battle is not dealt again";
    // Back and forth at the switch distance with nothing struck meanwhile: nothing more.
    for (int i = 0; i < 3; ++i) {
        StatBatRunStatistically(1);
        ASSERT_EQ(StatBatRunViaAI(1), 1);
    }
    EXPECT_NEAR(a[0]->impulse->efficiency, 0.4, 1e-6);
    EXPECT_EQ(a[1]->impulse->efficiency, 1.0F);
}

TEST_F(StatBattles, ThePlayersDistanceFromTheSphereChoosesTheMode)
{
    StatBattle* battle = TwoAgainstTwo(1);
    StatBatRunStatistically(1);
    struct Case {
        double beyond;  // the player's distance beyond the sphere
        int mode;
    };
    // The order matters, since the mode carries over from case to case. 205000 appears twice and
    // keeps whichever mode was running: the AI takes over nearer than that, and the model returns
    // farther out. The gap stops the battle from flipping at one exact distance.
    const Case cases[] = {
        {250000.0, StatBattle::kRunningStatistically}, {199000.0, StatBattle::kRunningByAI},
        {205000.0, StatBattle::kRunningByAI},          {211000.0, StatBattle::kRunningStatistically},
        {205000.0, StatBattle::kRunningStatistically}, {150000.0, StatBattle::kRunningByAI},
    };
    for (const Case& c : cases) {
        // Read afresh for each case, because starting the model again computes the sphere anew.
        const double radius = battle->radius;
        player->model->position = Vec3{static_cast<float>(battle->centre.x), static_cast<float>(battle->centre.y),
                                       static_cast<float>(battle->centre.z + radius + c.beyond)};
        StatBatUpdateAll();
        EXPECT_EQ(battle->flags & (StatBattle::kRunningByAI | StatBattle::kRunningStatistically), c.mode) << c.beyond;
    }

    // A player in another star system leaves a statistical battle alone.
    StatBatRunStatistically(1);
    player->system[0] += 1;
    // Close enough for the AI to take over, so the different system is the only thing that
    // prevents it.
    player->model->position = Vec3{0.0f, 0.0f, 0.0f};
    StatBatUpdateAll();
    EXPECT_EQ(battle->flags & StatBattle::kRunningByAI, 0);
}

TEST_F(StatBattles, AForgottenShipIsNoLongerStruckAt)
{
    StatBattle* battle = TwoAgainstTwo(1);
    StatBatRunStatistically(1);
    StatBatUpdateAll();
    // Called after a step, when side A's entries already point at these ships; forgetting must
    // clear those targets as well as remove the ships' own entries.
    statBattleForgetShip(b[0]);
    statBattleForgetShip(b[1]);
    for (const StatBatShip& e : battle->sideA) {
        EXPECT_EQ(e.target, nullptr);
    }
    EXPECT_TRUE(battle->sideB.empty());
    // 100 frames of 1/30 s are about 3.3 s, enough for at least one more step, and the defeat is
    // found in a step.
    for (int frame = 0; frame < 100; ++frame) {
        StatBatUpdateAll();
    }
    EXPECT_NE(battle->flags & StatBattle::kSideBDefeated, 0) << "an empty side counts as defeated";
}

TEST(StatBattleNumbers, MaxOfThree)
{
    struct Case {
        double a, b, c, largest;
    };
    // The largest stands in each place once; the last two cases cover a tie and all negative
    // values, where a maximum that began at 0 would be wrong.
    for (const Case& c :
         {Case{3, 1, 2, 3}, Case{1, 3, 2, 3}, Case{1, 2, 3, 3}, Case{2, 2, 1, 2}, Case{-1, -2, -3, -1}}) {
        EXPECT_EQ(MaxOfThree(c.a, c.b, c.c), c.largest);
    }
}

}  // namespace
