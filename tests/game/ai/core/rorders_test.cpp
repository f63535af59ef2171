/*
 * Checks how ship agents come into being, think, survive the deletion of other ships and go at
 * shutdown. Most tests build ships in a test world, give an agent a plan that counts its steps,
 * and drive it with UpdateShipAI for one ship or world.Step for whole frames. The step count shows
 * whether the agent thought; the ship's flags, the root plan's name and the captured debug text
 * show what was decided. The capture outlives each call, so a test clears it just before the
 * output it wants to read alone.
 */
#include "game/ai/core/rorders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ai/core/rconditions.h"
#include "game/ai/core/ria_memory.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/ship_ais.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// A leaf plan whose process counts its steps and runs until removed.
class CountPlan : public RPlan {
public:
    CountPlan(const char* name, RIA* agent, int* steps) : RPlan(name, agent), steps_(steps) {}
    RProcess* CreateProcess() override { return new Counter(steps_); }

private:
    class Counter : public RProcess {
    public:
        explicit Counter(int* steps) : RProcess("count"), steps_(steps) {}
        int16_t Execute() override
        {
            ++*steps_;
            return RUNNING;
        }

    private:
        int* steps_;
    };
    int* steps_;
};

// The world is a member, so it is built before SetUp and destroyed after TearDown. Lines written
// while it is built are therefore cleared, and lines written while it goes no longer reach the
// capture.
class AILifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override { debug_set_output(nullptr); }

    aiworld::World world;
};

TEST_F(AILifetime, StartUpRegistersTheDeleteCallbackOnce)
{
    EXPECT_EQ(shipHasDeleteCallback(ShipAIDeleteCallback), 1);
    InitShipAIs();
    // InitShipAIs has now run a second time on top of the start-up. Had that added a second entry,
    // taking one out would leave the other and the next check would read 1.
    shipRemoveDeleteCallback(ShipAIDeleteCallback);
    EXPECT_EQ(shipHasDeleteCallback(ShipAIDeleteCallback), 0) << "registered only once";
    InitShipAIs();
}

TEST_F(AILifetime, OnlyAnAgentWithItsAIOnThinks)
{
    Ship* s = world.AddShip("Lance", 1);
    int steps = 0;
    RShipAI* ai = GetShipAI(s);
    ai->AddPlan(new CountPlan("Count", ai, &steps));
    EXPECT_EQ(UpdateShipAI(s), 1);
    EXPECT_EQ(steps, 1);
    ClearShipAIFlags(s, kShipAIOn);
    EXPECT_EQ(UpdateShipAI(s), 0);
    EXPECT_EQ(steps, 1);
    Ship* plain = world.AddShip("Plain", 1);
    EXPECT_EQ(UpdateShipAI(plain), 0);
    EXPECT_EQ(plain->ai, nullptr) << "no agent is made for a ship that is not the player's";
}

TEST_F(AILifetime, ThePlayersGunnerFollowsTheFireModeWhileTheAIIsOff)
{
    Ship* player = world.AddShip("Player", 1);
    shipSetPlayer(player);
    struct Case {
        int fireMode;
        int gunnerMode;
    };
    // 0 fire at will -> any enemy (1); 1 locked target only -> target only (0); 2 cease fire.
    const Case cases[] = {{0, 1}, {1, 0}, {2, 2}, {7, 2}};
    for (const Case& c : cases) {
        player->fireMode = c.fireMode;
        // Both flags are cleared in each round so that the flags read below come from this
        // UpdateShipAI alone. Fire mode 7 lies outside the listed modes: the gunner still gets 2,
        // but the AI is not switched on.
        ClearShipAIFlags(player, kShipAIOn | kShipAIFlies);
        EXPECT_EQ(UpdateShipAI(player), 0);
        ASSERT_NE(player->ai, nullptr);
        EXPECT_EQ(player->ai->gunnerMode, c.gunnerMode) << c.fireMode;
        // The gunner takes the weapons; the helm stays with the player.
        EXPECT_STREQ(player->ai->RootPlanName(), "AIGunnerPlan");
        EXPECT_EQ(player->aiFlags & (kShipAIOn | kShipAIFlies), c.fireMode <= 2 ? kShipAIOn : 0U) << c.fireMode;
    }
    player->fireMode = 0;
    int steps = 0;
    // The last case left both flags clear, so the 1 returned below shows that adding a plan
    // switches the AI on. Fire mode 0 would give gunner mode 1; starting from 2 makes an overwrite
    // visible.
    player->ai->AddPlan(new CountPlan("Count", player->ai, &steps));
    player->ai->gunnerMode = 2;
    EXPECT_EQ(UpdateShipAI(player), 1);
    EXPECT_EQ(player->ai->gunnerMode, 2) << "a thinking agent's gunner is left to its plan";
    shipSetPlayer(nullptr);
}

TEST_F(AILifetime, DifficultyIsClampedToItsRange)
{
    EXPECT_EQ(GetMaxAIDifficulty(), 2);
    const int cases[][2] = {{5, 2}, {-1, 0}, {1, 1}, {1, 1}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        SetAIDifficulty(c[0]);
        EXPECT_EQ(GetAIDifficulty(), c[1]) << c[0];
    }
}

TEST_F(AILifetime, DeletingATargetRepairsEveryOtherAgent)
{
    Ship* a = world.AddShip("A", 2);
    Ship* flier = world.AddShip("Flier", 1);
    Ship* passive = world.AddShip("Passive", 1);
    Ship* watcher = world.AddShip("Watcher", 1);
    int steps = 0;

    RShipAI* flierAI = GetShipAI(flier);
    flierAI->AddPlan(new CountPlan("Attack", flierAI, &steps));
    SetShipAIFlags(flier, kShipAIFlies);
    flierAI->SetTargetQuiet(a);

    RShipAI* passiveAI = GetShipAI(passive);
    passiveAI->SetTargetQuiet(a);
    SetShipAIFlags(passive, kShipAIOn);

    RShipAI* watcherAI = GetShipAI(watcher);
    watcherAI->SetTargetQuiet(flier);
    watcherAI->SetEscort(a);
    watcherAI->SetAvoidShip(a);
    watcherAI->enemyToKill = a;
    watcherAI->ignoreCollisionsWith = a;
    // New records go to the head of the list, so A's lies behind Flier's and its removal has to
    // unlink the tail.
    watcherAI->GetPerception(a);
    watcherAI->GetPerception(flier);
    GetShipAI(a);

    // After the next step a points to freed memory; the checks below compare with null or with the
    // other ships and never read through it.
    shipMarkDeleted(a);
    world.Step(1);  // frees A
    EXPECT_EQ(world.Failure(), "");

    EXPECT_EQ(flier->ai, flierAI);
    EXPECT_STREQ(flierAI->RootPlanName(), "WaitPlan") << "a flying agent waits instead";
    EXPECT_EQ(flierAI->target, nullptr);
    EXPECT_NE(testdebug::text.find("Flier given plan WaitPlan\n"), std::string::npos);

    EXPECT_EQ(passive->ai, nullptr) << "an agent that does not fly goes";
    EXPECT_EQ(passive->aiFlags & (kShipAIOn | kShipAIFlies), 0u);

    EXPECT_EQ(watcher->ai, watcherAI);
    EXPECT_EQ(watcherAI->target, flier);
    EXPECT_EQ(watcherAI->escort, nullptr);
    EXPECT_EQ(watcherAI->avoidShip, nullptr);
    EXPECT_EQ(watcherAI->enemyToKill, nullptr);
    EXPECT_EQ(watcherAI->ignoreCollisionsWith, nullptr);
    ASSERT_NE(watcherAI->perceptions, nullptr);
    EXPECT_EQ(watcherAI->perceptions->observed, flier);
    EXPECT_EQ(watcherAI->perceptions->next, nullptr) << "only the deleted ship's record went";
}

TEST_F(AILifetime, DeletingADestroyedShipLeavesItsAgentButDropsItsConditions)
{
    Ship* s = world.AddShip("Wreck", 1);
    RShipAI* ai = GetShipAI(s);
    ParseConditionLine(s, "begin", &s->fleeWhen);
    ParseConditionLine(s, "begin", &s->attackWhen);
    RConditionProgram* flee = s->fleeWhen;
    ASSERT_NE(flee, nullptr);
    s->flags |= kShipDestroyed;
    // While the destroyed flag is set DeleteShipAI changes nothing, whereas the delete callback
    // drops both condition programs and still keeps the agent. Only after the flag is cleared does
    // DeleteShipAI remove it.
    DeleteShipAI(s);
    EXPECT_EQ(s->ai, ai) << "a destroyed ship is left untouched";
    EXPECT_EQ(s->fleeWhen, flee);
    ShipAIDeleteCallback(s);
    EXPECT_EQ(s->ai, ai);
    EXPECT_EQ(s->fleeWhen, nullptr);
    EXPECT_EQ(s->attackWhen, nullptr);
    s->flags &= ~kShipDestroyed;
    DeleteShipAI(s);
    EXPECT_EQ(s->ai, nullptr);
}

TEST_F(AILifetime, ShutDownReportsOnlyWhatWasLeft)
{
    Ship* s = world.AddShip("Lance", 1);
    int steps = 0;
    RShipAI* ai = GetShipAI(s);
    ai->AddPlan(new CountPlan("Count", ai, &steps));
    world.Step(3);
    testdebug::text.clear();
    world.ShutdownAI();
    for (const char* line : {"#Processes left", "#RRSVarLists left", "#RPlans left", "#RRSVars left"}) {
        EXPECT_EQ(testdebug::text.find(line), std::string::npos) << line << "\n" << testdebug::text;
    }

    // A process nobody freed is reported, with its name.
    InitShipAIs();
    // Made without a plan, so no agent owns it. Shutdown reports it but does not free it, which is
    // why the test deletes it afterwards.
    RProcess* stray = new RProcess("Stray");
    testdebug::text.clear();
    ShutdownShipAIs();
    EXPECT_NE(testdebug::text.find("#Processes left 1\n"), std::string::npos) << testdebug::text;
    EXPECT_NE(testdebug::text.find("Stray"), std::string::npos);
    delete stray;
}

// Leaving space ends a game's AI as a new start of the program would find it: the generator draws
// what it drew after start-up, and no learned memory stays behind in the process.
TEST_F(AILifetime, LeavingSpaceStartsTheNextGamesAIAsTheFirst)
{
    RMathReset();
    // The first draw after the reset is thrown away, so first and second are draws two and three.
    // ShipAIsLeaveSpace must reset the generator and make that one draw itself; a reset alone
    // would return draw one where first is expected.
    RandomUniform(0);  // start-up's draw
    const double first = RandomUniform(0);
    const double second = RandomUniform(0);
    RMemoryDirectory* directory = RMemoryDirectory::GetOrCreate("ships\\Leftover");
    ASSERT_NE(directory, nullptr);
    ASSERT_NE(directory->GetOrCreateFile("LeftLeft"), nullptr);

    ShipAIsLeaveSpace();
    EXPECT_EQ(RMemoryDirectory::Find("ships\\Leftover"), nullptr) << "the first game's memory is still held";
    EXPECT_EQ(RandomUniform(0), first);
    EXPECT_EQ(RandomUniform(0), second);
}

TEST_F(AILifetime, TheTestWorldStopsAtTheFirstFrameThatIsNotFinite)
{
    Ship* s = world.AddShip("Drifter", 1);
    world.Step(2);
    EXPECT_EQ(world.Failure(), "");
    // Two frames are already done, so the bad value shows in frame 3. Step(5) then stops there,
    // and the frame count stays 3 instead of reaching 7.
    s->angularVelocity[1] = std::nanf("");
    world.Step(5);
    EXPECT_EQ(world.Failure(), "Drifter: commands not finite after frame 3");
    EXPECT_EQ(world.Frames(), 3);
}

}  // namespace
