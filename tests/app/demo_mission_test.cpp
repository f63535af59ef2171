// The demo mission played headless from input recordings made with the game's own recorder
// (tests/data/recordings/), on the stepped clock: every input request steps the game 25 ms, so a
// recording plays the same game whatever the machine's speed. The winning recording is played
// twice and both runs must show the same frames (a hash of the shown page and the ships'
// positions) at the same requests and reach the victory (BridgeMission); the losing one, played
// once, reaches the defeat. No
// ship may ever stand at a non-finite position, and LeakSanitizer checks the whole program at exit.
// Listened to, the device stays silent and each request hears what the clock's steps mixed for it.
//
// With VH_RECORD_DEMO set to a folder, DemoMission.Record plays the mission by hand-written rules
// (menus, briefing, the fight, the debriefing, quit) under the recorder instead, and writes
// launch.rec, victory.rec, defeat.rec, save.rec and load.rec (the saving and the loading player)
// and newplayer.rec (a newcomer's first flight, left early) there: how the committed recordings
// are made. VH_RECORD_ONLY set to some of the names (separated by commas) makes those alone;
// load.rec loads what save.rec saved, so it is made with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "tests/app/mission_play.h"
#include "tests/support/scratch.h"

namespace {

using namespace missionplay;

class DemoMission : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = lay_out_cheap_demo("demo_mission");
    }
    void SetUp() override
    {
        ASSERT_FALSE(folder_.empty());
    }
    // The recording copied beside the game, where the recorder's file database finds it.
    std::string place(const char* name)
    {
        std::filesystem::copy_file(std::filesystem::path(recordings()) / name, folder_ / "game" / name,
                                   std::filesystem::copy_options::overwrite_existing);
        return name;
    }

    static std::filesystem::path folder_;
};

std::filesystem::path DemoMission::folder_;
TEST_F(DemoMission, LaunchRecordingPlaysTheSameGameTwice)
{
    const auto [first, second] = play_twice(folder_, place("launch.rec"));

    for (const ChildOutcome* run : {&first, &second}) {
        const Outcome& out = run->out;
        EXPECT_TRUE(out.playback_ended);
        EXPECT_TRUE(out.saw_space);
        EXPECT_TRUE(out.player_alive);
        EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
        EXPECT_TRUE(out.quit_by_input) << "the recording's quit did not end the game";
    }
    EXPECT_GT(first.out.hashes.size(), static_cast<size_t>(kLeaveAfter / kHashEvery));
    expect_same_game(first.out, second.out);
}

// After LAUNCH the escort, ordered to follow, keeps station behind the flagship as it flies.
TEST(DemoEscort, AfterLaunchTheEscortHoldsItsFollowPoint)
{
    const std::filesystem::path folder = testtmp::layOutDemo("demo_escort");
    ASSERT_FALSE(folder.empty());
    std::filesystem::copy_file(std::filesystem::path(recordings()) / "launch.rec", folder / "game" / "launch.rec",
                               std::filesystem::copy_options::overwrite_existing);
    Session session;
    session.play_from = "launch.rec";
    const ChildOutcome run = play_in_child(folder, session);
    EXPECT_TRUE(run.out.saw_space);
    ASSERT_GT(run.out.escort_samples, 100) << "in space " << run.out.space_requests << " requests";
    // Its station: both radii and 1000 behind, both radii and 2000 aside.
    EXPECT_LT(run.out.escort_gap_max, 4500) << "the escort fell behind";
    EXPECT_GT(run.out.escort_gap_min, 1000) << "the escort closed in on the flagship";
}

// The losing recording is played once (the launch recording and the winning one show a recording
// playing the same game twice): the defeat it was made for, the flagship lost to the first wave,
// then the debriefing, the game quit through its own menu, and no ship ever at a non-finite
// position.
TEST_F(DemoMission, DefeatRecordingLosesTheGame)
{
    Session session;
    session.play_from = place("defeat.rec");
    const Outcome out = play_in_child(folder_, session).out;
    EXPECT_TRUE(out.saw_space);
    EXPECT_TRUE(out.saw_debriefing);
    EXPECT_EQ(out.ending, Ending::Defeat);
    EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
    EXPECT_TRUE(out.quit_by_input) << "the recording's quit did not end the game";
    // The flight stopped the music; the title after the debriefing has its own song again.
    EXPECT_EQ(out.title_song, 26);
    // The calm song from the launch until the first wave, the lost fight's at the debriefing.
    EXPECT_EQ(out.first_wave_song, 1);
    EXPECT_EQ(out.debrief_song, 2);
}

// A newcomer's first flight: the briefing's orders asked for, LAUNCH, a crew-order menu closed
// with Escape, the in-game menu from the view's MENU, a save and RESUME, Escape's question to leave
// answered "no", then the mission left from the in-game menu. Its ends: the game saved, the
// question met in flight and the flight gone on after it, the title's after-mission pages read
// (the debriefing among them) and the game quit through its own menu.
TEST_F(DemoMission, NewPlayerRecordingLeavesEarlyAndReadsTheAfterMissionPages)
{
    Session session;
    session.play_from = place("newplayer.rec");
    const Outcome out = play_in_child(folder_, session).out;
    EXPECT_TRUE(out.saw_space);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "game" / "savegame" / "saveg01.sav")) << "nothing was saved";
    EXPECT_GE(out.space_choices, 1) << "Escape in flight never asked whether to leave";
    EXPECT_TRUE(out.player_alive) << "the flight did not go on after the answer";
    // Left early: no ending was flown to and the mission's own debriefing window never came.
    EXPECT_EQ(out.ending, Ending::None);
    EXPECT_FALSE(out.saw_debriefing);
    EXPECT_EQ(out.pages_shown, 1 | 2 | 4) << "pages read: DEBRIEF 1, STATS 2, OBJECTIVES 4";
    EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
    EXPECT_TRUE(out.quit_by_input) << "the recording's quit did not end the game";
}

// A game shut down while it records still writes the whole recording, which replays that game.
TEST_F(DemoMission, RecordingCutByTheShutDownIsWrittenAndReplays)
{
    Session live;
    live.bot = true;
    live.record_to = "cut.rec";
    live.limit = 400;  // the harness quits in the briefing, the recorder still running
    // Each run in its own process: a game shut down mid-briefing leaves this process's game state
    // to the tests that follow.
    const ChildOutcome recorded = play_in_child(folder_, live);
    ASSERT_TRUE(recorded.clean_exit);
    ASSERT_FALSE(recorded.out.quit_by_input);
    const std::filesystem::path file = folder_ / "game" / "cut.rec";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 100u) << "only the start record was written";

    // Its last record is whole: the playback runs to the end of the file.
    Session replay;
    replay.play_from = "cut.rec";
    replay.limit = 450;
    const ChildOutcome replayed = play_in_child(folder_, replay);
    EXPECT_TRUE(replayed.clean_exit);
    EXPECT_TRUE(replayed.out.playback_ended);
}

// A fresh process's outcome of a session, played once per run of the tests and shared by the
// cases that compare against the same one: the first case to ask plays it (the others wait on
// the lock) and keeps it under the build's scratch folder, which the tests' set-up empties
// before every run. Played directly where no run shares it (the program started by hand).
Outcome shared_fresh_outcome(const std::filesystem::path& folder, const Session& session, const std::string& key)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    if (tmp == nullptr) {
        return play_in_child(folder, session).out;
    }
    const std::filesystem::path shared = std::filesystem::path(VH_BINARY_DIR) / "testtmp" / "shared_replays";
    std::filesystem::create_directories(shared);
    const std::filesystem::path kept = shared / (key + ".out");
    const int lock = open((shared / (key + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        ADD_FAILURE() << "cannot lock the shared replay " << key;
        if (lock >= 0) {
            close(lock);
        }
        return play_in_child(folder, session).out;
    }
    Outcome out;
    const int in = open(kept.c_str(), O_RDONLY | O_CLOEXEC);
    const bool have = in >= 0 && read_outcome(in, out);
    if (in >= 0) {
        close(in);
    }
    if (!have) {
        const ChildOutcome played = play_in_child(folder, session);
        out = played.out;
        // Only a clean run is kept: a failed one fails this case and is played again by the next.
        const std::filesystem::path part = shared / (key + ".part");
        const int file = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (played.clean_exit && file >= 0 && write_outcome(file, out) && close(file) == 0) {
            std::filesystem::rename(part, kept);
        } else if (file >= 0) {
            close(file);
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return out;
}

// Two games in one process, as a player plays them: the first recording's game to its
// debriefing and back to the main menu, then the second recording's game, which must give the
// same frames at the same requests as a fresh process playing its recording and reach its ending
// too. LeakSanitizer finds nothing unreachable between the two games, nor at exit. (The first
// game is a fresh process's game: the other cases check it.) The fresh process plays beside the
// two games, in a copy of the folder with its own locks and loopback address; like every game the
// harness plays, each starts without the learned memories an earlier game wrote.
void expect_two_fresh_games(const std::filesystem::path& folder, const std::string& first, Ending first_ending,
                            const std::string& second, Ending second_ending)
{
    const std::filesystem::path beside = folder.parent_path() / (folder.filename().string() + "_fresh");
    std::filesystem::remove_all(beside);
    std::filesystem::copy(folder, beside, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(beside / "run");
    // The second game's tick count stands where the fresh process's starts: well past the first
    // game's end, which the pause of the second game's menu jumps over. The title's column scrolls
    // on the tick count since the program's first title (a turn of its 452 rows at 16 a second is
    // 28.25 s): a whole number of turns past the first game's start makes the after-mission title
    // show it where the fresh process shows it.
    const uint32_t kSecondGameTicks = Session{}.start_ticks + 354 * 28'250;
    Session fresh;
    fresh.play_from = second;
    fresh.start_ticks = kSecondGameTicks;
    fresh.runtime_dir = (beside / "run").string();
    fresh.net_address = "127.0.0.1";
    if (const char* address = std::getenv("VH_NET_ADDRESS"); address != nullptr && std::strlen(address) < 32) {
        // The next machine of this test's own: 127.a.b.1 becomes 127.a.b.2.
        fresh.net_address = address;
        fresh.net_address.back() = fresh.net_address.back() == '2' ? '3' : '2';
    }
    Session both;
    both.play_from = first;
    both.play_again = second;
    both.second_game_ticks = kSecondGameTicks;
    // The second recording starts once the front end's script runs alone again: the main menu
    // then shows as many requests later as it first shows in a fresh process (checked below).
    const Child two_child = start_child(folder, both);
    // Every case with the same second recording compares against the same fresh game.
    const Outcome reference = shared_fresh_outcome(beside, fresh, "fresh_" + second + "_" + std::to_string(kSecondGameTicks));
    const ChildOutcome two = finish_child(two_child);
    ASSERT_EQ(reference.ending, second_ending);

    EXPECT_FALSE(two.leaks_between) << "the first game left memory unreachable (see the leak report above)";
    EXPECT_EQ(two.first.ending, first_ending);
    ASSERT_GE(two.first.back_at, 0) << "the first game did not leave its debriefing";

    const Outcome& again = two.out;
    ASSERT_EQ(again.menu_at, reference.menu_at) << "the second game met the main menu at another request";
    EXPECT_EQ(again.title_left_at, reference.title_left_at);
    EXPECT_EQ(again.ending, second_ending);
    EXPECT_TRUE(again.positions_finite) << "a ship stood at a non-finite position";
    EXPECT_TRUE(again.quit_by_input) << "the recording's quit did not end the game";
    // Only the program's first title screen shows the buttons arriving; every later one shows
    // them at once beside the column scrolling since then. The frames are the same from the
    // request the title is left on.
    expect_same_game(reference, again, reference.title_left_at);
}

TEST_F(DemoMission, TwoGamesInOneProcessPlayAsTwoFreshOnes)
{
    const std::string victory = place("victory.rec");
    expect_two_fresh_games(folder_, victory, Ending::Victory, victory, Ending::Victory);
}

TEST_F(DemoMission, TwoGamesInOneProcessPlayAsTwoFreshOnesAfterADefeat)
{
    expect_two_fresh_games(folder_, place("defeat.rec"), Ending::Defeat, place("victory.rec"), Ending::Victory);
}

// A game saved in Vesk Reach (tests/data/saves/vesk, what the saving recording saves), loaded from
// the title and then left alone, with no key and no click, for longer than the second act once
// took to win itself (about 8.5 minutes after the load): the escort fights the raider from Vesk
// I's orbit, but the unknown ship is neither hailed nor boarded, so the mission is not won. Should
// the unknown ship or the flagship be lost meanwhile, the mission has failed.
TEST_F(DemoMission, AGameLoadedInTheSecondActAndLeftAloneIsNotWon)
{
    lay_vesk_saves(folder_);
    Session run;
    run.bot = true;
    run.goal = Goal::Untouched;
    run.keep_saves = true;
    // About 9.5 minutes of the stepped clock, the load's half minute included, in steps of 100 ms:
    // no key is pressed, so the longer frames lose nothing the test looks for.
    run.step_ms = 100;
    run.limit = 5750;
    // It looks at no picture: the frames go undrawn.
    run.draw = false;
    const ChildOutcome left = play_in_child(folder_, run);
    const Outcome& out = left.out;
    // Left alone, the flagship may also be lost to the raider from the orbit, or the unknown ship
    // lost: a defeat, which is the player's to avoid. What may not come is a win.
    EXPECT_TRUE(out.saw_unknown) << "the loaded game did not go on in Vesk Reach";
    EXPECT_NE(out.ending, Ending::Victory) << "the second act was won with no order given";
    EXPECT_FALSE(out.debriefed_won) << "the second act was won with no order given";
    EXPECT_FALSE(out.unknown_taken);
    EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
}

// A game saved in Vesk Reach once the unknown ship was hailed and has yielded, with the flagship's
// impulse engines and sensors knocked out, crew killed and wounded and its shields lowered, loads
// back in a fresh process at the same point: the same objectives (the hail met, the boarding to
// come), the unknown ship's shields still down, the same damage, crew (healthy, wounded, critical
// and dead) and lowered shields.
TEST_F(DemoMission, ASaveInTheSecondActLoadsBackAtItsObjective)
{
    lay_vesk_saves(folder_);
    Session saving;
    saving.bot = true;
    saving.goal = Goal::SaveAct;
    saving.keep_saves = true;
    // In the second slot, beside the fixture's game.
    saving.save_slot = 2;
    saving.limit = 6000;
    const ChildOutcome saved = play_in_child(folder_, saving);
    ASSERT_GE(saved.out.saved_at, 0) << "the game was not saved";
    ASSERT_TRUE(saved.out.act_seen);
    EXPECT_EQ(saved.out.act_unknown, 1) << "the hail was not met";
    EXPECT_EQ(saved.out.act_board, 0);
    EXPECT_EQ(saved.out.act_unknown_shields, 0);
    EXPECT_EQ(saved.out.act_impulse, 0);
    EXPECT_EQ(saved.out.act_sensors, 0);
    EXPECT_EQ(saved.out.act_crew, 60);
    EXPECT_EQ(saved.out.act_wounded, 25);
    EXPECT_EQ(saved.out.act_critical, 7);
    EXPECT_EQ(saved.out.act_dead, 12);
    EXPECT_EQ(saved.out.act_shields_off, 63) << "the shields were not lowered";

    Session loading;
    loading.bot = true;
    loading.goal = Goal::Untouched;
    loading.keep_saves = true;
    loading.load_line = 2;
    loading.limit = 2500;
    const ChildOutcome loaded = play_in_child(folder_, loading);
    ASSERT_TRUE(loaded.out.act_seen) << "the loaded game did not go on in Vesk Reach";
    EXPECT_EQ(loaded.out.act_objectives, saved.out.act_objectives) << "the objectives came back otherwise";
    EXPECT_EQ(loaded.out.act_unknown, saved.out.act_unknown);
    EXPECT_EQ(loaded.out.act_board, saved.out.act_board);
    EXPECT_EQ(loaded.out.act_unknown_shields, 0) << "the unknown ship's shields came back up";
    EXPECT_EQ(loaded.out.act_impulse, saved.out.act_impulse);
    EXPECT_EQ(loaded.out.act_sensors, saved.out.act_sensors);
    EXPECT_EQ(loaded.out.act_crew, saved.out.act_crew);
    EXPECT_EQ(loaded.out.act_wounded, saved.out.act_wounded) << "the wounded came back healthy";
    EXPECT_EQ(loaded.out.act_critical, saved.out.act_critical);
    EXPECT_EQ(loaded.out.act_dead, saved.out.act_dead) << "the dead came back";
    EXPECT_EQ(loaded.out.act_shields_off, saved.out.act_shields_off) << "the lowered shields came back up";
    EXPECT_EQ(loaded.out.space_choices, 0) << "the hail was answered again";
}

// The second act from the game saved in Vesk Reach (tests/data/saves/vesk) with the flagship's
// sensors shot away by beam hits on their damage area as soon as the game is in space: the
// sensors are lost for good, but the scanners still find the unknown ship from the neutral list,
// the HUD names it by its class, and the act is won: hail, answer, boarding, the raider from
// Vesk I's orbit destroyed.
TEST_F(DemoMission, ActTwoWithTheSensorsShotAwayIsStillWon)
{
    lay_vesk_saves(folder_);
    Session run;
    run.bot = true;
    run.goal = Goal::Load;
    run.blind = true;
    run.keep_saves = true;
    run.step_ms = 100;
    run.limit = 6000;
    const Outcome out = play_in_child(folder_, run).out;
    ASSERT_GE(out.blinded_at, 0) << "the loaded game did not go on in Vesk Reach";
    EXPECT_TRUE(out.blind_sensors_destroyed);
    EXPECT_GE(out.blind_scanners, 25) << "the scanners went with the sensors";
    EXPECT_GT(out.blind_targeted, 0) << "the unknown ship could not be targeted";
    EXPECT_GT(out.blind_by_class, 0) << "the HUD never named the unknown ship by its class";
    EXPECT_TRUE(out.unknown_taken) << "the unknown ship was not boarded";
    EXPECT_EQ(out.ending, Ending::Victory);
    EXPECT_TRUE(out.debriefed_won);
}

TEST_F(DemoMission, Record)
{
    const char* target = std::getenv("VH_RECORD_DEMO");
    if (target == nullptr) {
        GTEST_SKIP() << "set VH_RECORD_DEMO to a folder to record the mission";
    }
    const char* only = std::getenv("VH_RECORD_ONLY");
    // The loading player's game loads what the saving player's saved: the two are made together.
    for (const auto& [goal, name] : {std::pair{Goal::Leave, "launch.rec"}, std::pair{Goal::Win, "victory.rec"},
                                     std::pair{Goal::Lose, "defeat.rec"}, std::pair{Goal::Save, "save.rec"},
                                     std::pair{Goal::Load, "load.rec"},
                                     std::pair{Goal::NewPlayer, "newplayer.rec"}}) {
        if (only != nullptr && std::string(only).find(name) == std::string::npos) {
            continue;
        }
        Session run;
        run.bot = true;
        run.goal = goal;
        run.keep_saves = goal == Goal::Load;
        run.record_to = name;
        const ChildOutcome live = play_in_child(folder_, run);
        std::printf("%s: %d requests, ending %d, waves %d, hostiles %d, player alive %d, unknown taken %d, saved at %d\n",
                    name, live.out.requests, static_cast<int>(live.out.ending), live.out.waves, live.out.hostiles,
                    live.out.player_alive, live.out.unknown_taken, live.out.saved_at);
        // The recording replays the live game exactly: the same frames at the same requests.
        Session replay;
        replay.play_from = name;
        replay.keep_saves = run.keep_saves;
        const ChildOutcome replayed = play_in_child(folder_, replay);
        EXPECT_EQ(replayed.out.ending, live.out.ending) << name;
        expect_same_game(live.out, replayed.out);
        std::filesystem::copy_file(folder_ / "game" / name, std::filesystem::path(target) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace
