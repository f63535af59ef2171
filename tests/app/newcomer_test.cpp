// The demo mission won by a newcomer: a player who knows only the README's controls and what the
// objectives, the crew and the HUD's target say, and flies by the verbal orders (keypad * and
// Space, the helm's Pursue Target and Full Impulse, the warp menu, the neutral list, the hail and
// its first answer). Each case is a way players took, started where its trouble lies and played
// on the stepped clock in steps of 100 ms (the newcomer gives no precise input). A stage of the
// mission that lasts six minutes of game time without an advance is where the newcomer gives up.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/mission_play.h"
#include "tests/support/scratch.h"

namespace {

using namespace missionplay;

const char* stage_name(int stage)
{
    static const char* const kNames[] = {"in space",      "the first wave met", "the second wave met",
                                         "the warp given", "in Vesk Reach",      "the hail answered",
                                         "the unknown ship taken"};
    return stage >= 0 && stage <= kNewTaken ? kNames[stage] : stage == -2 ? "none" : "never in space";
}

class Newcomer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = lay_out_cheap_demo("newcomer"); }
    void SetUp() override { ASSERT_FALSE(folder_.empty()); }

    static Session session(Way way)
    {
        Session run;
        run.bot = true;
        // The title's NEW GAME and the briefing's orders as the winning player has them; a game
        // loaded from the title's LOAD GAME for the second act.
        run.goal = way == Way::ActTwo ? Goal::Load : Goal::Win;
        run.way = way;
        run.step_ms = 100;
        // It reads the objectives, the crew and the HUD's target, not the picture: the frames
        // go undrawn.
        run.draw = false;
        // 25 minutes of game time, far more than a win takes; a stalled stage ends the game sooner.
        run.limit = 15000;
        return run;
    }

    // The mission won, and where the newcomer stood when it was not.
    static void expect_won(const ChildOutcome& played)
    {
        const Outcome& out = played.out;
        const NewcomerReport& way = played.newcomer;
        EXPECT_TRUE(out.debriefed_won && out.ending == Ending::Victory)
            << "furthest: " << stage_name(way.stage) << "; gave up in: " << stage_name(way.stalled < 0 ? -2 : way.stalled)
            << "; raiders the objective counted: " << way.raiders
            << "; in Vesk Reach with the first act open at request: " << way.vesk_early
            << "; targeting tries that picked nothing: " << way.blind
            << "; closest to the yielding ship: " << way.closest << "; requests: " << out.requests
            << "; flagship alive: " << out.player_alive;
        EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
    }

    static std::filesystem::path folder_;
};

std::filesystem::path Newcomer::folder_;

// The first wave fought where it comes, beside the escort: the nearest enemy targeted again and
// again and fired on, no helm order; then the second wave, the warp when the objective gives it,
// and the second act as the README tells it.
TEST_F(Newcomer, WinsStayingWithTheEscort)
{
    expect_won(play_in_child(folder_, session(Way::Escorts)));
}

// Every enemy chased with Pursue Target at full impulse, the first raider of the first wave
// first, while the second keeps out of the flagship's reach: it may not hold the act.
TEST_F(Newcomer, WinsChasingTheFirstRaider)
{
    Session run = session(Way::Chase);
    run.raider_flees = true;
    expect_won(play_in_child(folder_, run));
}

// The warp to Vesk Reach taken as soon as the helm's out-system list offers it, at the start of
// the flight: it may not leave the flagship where the mission cannot go on.
TEST_F(Newcomer, WinsWarpingAsSoonAsTheWarpIsOffered)
{
    expect_won(play_in_child(folder_, session(Way::WarpAtOnce)));
}

// The second act from the game saved in Vesk Reach (tests/data/saves/vesk), the flagship's
// sensors knocked out as the unknown ship is met: the neutral list and keypad * still pick ships,
// and the act is won.
TEST_F(Newcomer, WinsTheSecondActWithTheSensorsKnockedOut)
{
    lay_vesk_saves(folder_);
    Session run = session(Way::ActTwo);
    run.keep_saves = true;
    run.sensors_out = true;
    run.limit = 8000;
    const ChildOutcome played = play_in_child(folder_, run);
    EXPECT_GE(played.newcomer.stage, static_cast<int>(kNewVesk)) << "the loaded game did not go on in Vesk Reach";
    expect_won(played);
}

}  // namespace
