// The whole demo mission played from the bridge, headless from input recordings made with the
// game's own recorder (tests/data/recordings/, made by DemoMission.Record) on the stepped clock.
// The winning recording (victory.rec) plays the first fight (the second wave flying in as a
// squadron), the warp to Vesk Reach with the escort, the unknown ship met there from every station
// and the raider that leaves Vesk I's orbit to attack, to the victory, twice to the same frames,
// and every station's screen must be up in at least one of the frames the runs compare.
// The saving and loading pair (save.rec, load.rec) saves the game in Vesk Reach and quits; a fresh
// process loads it and wins.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game/station/station.h"
#include "tests/app/mission_play.h"

namespace {

using namespace missionplay;

constexpr const char* kRecording = "victory.rec";

class BridgeMission : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = lay_out_cheap_demo("bridge_mission"); }
    void SetUp() override { ASSERT_FALSE(folder_.empty()); }

    static std::filesystem::path folder_;
};

std::filesystem::path BridgeMission::folder_;

// Every station of the bridge: weapons, engineering, damage control, medical, communications,
// security, the library, science and the helm.
constexpr int kEveryStation = (1 << kStationWeapons) | (1 << kStationEngineering) | (1 << kStationDamage) |
                              (1 << kStationMedical) | (1 << kStationComm) | (1 << kStationSecurity) |
                              (1 << kStationLibrary) | (1 << kStationScience) | (1 << kStationHelm);

// Played twice, each run in a fresh process: the same frames at the same requests, both waves
// of the first act and the raider from Vesk I's orbit met, the unknown ship taken, the victory
// and its debriefing, the game quit
// through its own menu. The first run is listened to through the mixer, as the device would hear
// it: the title song under the menu once its buttons have arrived, every phaser shot of the
// player in the request after the frame that fired it, the fight song's long sections and no
// long silence from the launch to the victory; listening changes nothing that is shown.
TEST_F(BridgeMission, TheWinningRecordingUsesEveryStationOnTheWayToVictory)
{
    std::filesystem::copy_file(std::filesystem::path(recordings()) / kRecording, folder_ / "game" / kRecording,
                               std::filesystem::copy_options::overwrite_existing);
    Session heard;
    heard.play_from = kRecording;
    heard.listen = true;
    const ChildOutcome first = play_in_child(folder_, heard);
    Session seen;
    seen.play_from = kRecording;
    const ChildOutcome second = play_in_child(folder_, seen);
    for (const ChildOutcome* run : {&first, &second}) {
        const Outcome& out = run->out;
        EXPECT_TRUE(out.saw_space);
        EXPECT_TRUE(out.saw_debriefing);
        EXPECT_EQ(out.ending, Ending::Victory);
        EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
        EXPECT_TRUE(out.quit_by_input) << "the recording's quit did not end the game";
    }
    const Outcome& out = first.out;
    EXPECT_EQ(out.waves, 3) << "both waves and the raider from Vesk I's orbit came and went";
    EXPECT_GT(out.squadron_together, 200) << "the second wave's squadron did not fly together";
    EXPECT_TRUE(out.saw_unknown) << "the flagship never met the unknown ship in Vesk Reach";
    EXPECT_TRUE(out.unknown_taken) << "the boarding party did not take the unknown ship";
    // The hail's conversation shows over the paused flight: most of its option window's pixels
    // differ from the view that stood there.
    EXPECT_GT(out.conversation_shown, 500) << "per mille of the option window's pixels changed";
    EXPECT_EQ(out.stations_hashed & kEveryStation, kEveryStation)
        << "stations seen in compared frames: " << std::hex << out.stations_hashed;
    EXPECT_GT(out.menu_heard, out.menu / 2) << "the title's menu is not heard";
    EXPECT_GT(out.shots, 10) << "the recording's player hardly fired";
    EXPECT_EQ(out.shots_heard, out.shots);
    // The fights have their song: a section of the fight song longer than 10 s (400 requests of
    // 25 ms) played whole; and from the launch to the victory the mix is never silent for 5 s.
    EXPECT_GT(out.longest_fight_section, 400) << "the fight's music";
    EXPECT_LT(out.longest_silence, 200) << "requests of digital silence in a row";
    // The calm song from the launch until the first wave, the victory's at the debriefing.
    EXPECT_EQ(out.first_wave_song, 1);
    EXPECT_EQ(out.debrief_song, 4);
    std::fprintf(stderr, "BridgeMission: longest silence %d ms, longest fight section %d ms\n", out.longest_silence * 25,
                 out.longest_fight_section * 25);
    expect_same_game(first.out, second.out);
}

// Saved in Vesk Reach from the in-game menu, quit, and loaded by a fresh process from the title:
// the loaded game goes on from the save to the victory. The saving recording (save.rec) and the
// loading one (load.rec) are made together by DemoMission.Record.
TEST_F(BridgeMission, AGameSavedInTheSecondActLoadsInANewProcessAndIsWon)
{
    for (const char* name : {"save.rec", "load.rec"}) {
        std::filesystem::copy_file(std::filesystem::path(recordings()) / name, folder_ / "game" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Session saving;
    saving.play_from = "save.rec";
    const ChildOutcome saved = play_in_child(folder_, saving);
    EXPECT_TRUE(saved.out.saw_unknown) << "the game was not saved in Vesk Reach";
    EXPECT_TRUE(saved.out.quit_by_input) << "the saving recording's quit did not end the game";
    EXPECT_FALSE(saved.out.saw_debriefing);
    ASSERT_TRUE(std::filesystem::exists(folder_ / "game" / "savegame" / "saveg01.sav")) << "nothing was saved";

    Session loading;
    loading.play_from = "load.rec";
    loading.keep_saves = true;
    const ChildOutcome loaded = play_in_child(folder_, loading);
    const Outcome& out = loaded.out;
    EXPECT_EQ(out.waves, 1) << "the loaded game met other raiders than the one in Vesk I's orbit";
    EXPECT_TRUE(out.saw_unknown);
    EXPECT_TRUE(out.unknown_taken);
    EXPECT_EQ(out.ending, Ending::Victory);
    EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
    EXPECT_TRUE(out.quit_by_input) << "the loading recording's quit did not end the game";
}

}  // namespace
