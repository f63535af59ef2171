// The whole demo mission played from the bridge, headless from an input recording made with the
// game's own recorder (tests/data/recordings/bridge.rec) on the stepped clock: the first fight,
// the warp to Vesk Reach with the escort, and the unknown ship met there from every station. The
// recording is played twice, each run in a fresh process, to the same frames (the shown page and
// the ships' positions) at the same requests; every station's screen is up in at least one of the
// frames compared.
//
// With VH_RECORD_DEMO set to a folder, BridgeMission.Record plays the mission by the harness's
// hand-written player instead and writes bridge.rec there: how the committed recording is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/station/station.h"
#include "tests/app/mission_play.h"

namespace {

using namespace missionplay;

constexpr const char* kRecording = "bridge.rec";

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

TEST_F(BridgeMission, WholeMissionPlaysTheSameGameTwice)
{
    std::filesystem::copy_file(std::filesystem::path(recordings()) / kRecording, folder_ / "game" / kRecording,
                               std::filesystem::copy_options::overwrite_existing);
    const auto [first, second] = play_twice(folder_, kRecording);
    for (const ChildOutcome* run : {&first, &second}) {
        const Outcome& out = run->out;
        EXPECT_TRUE(out.saw_unknown) << "the flagship never met the unknown ship in Vesk Reach";
        EXPECT_TRUE(out.saw_debriefing);
        EXPECT_EQ(out.ending, Ending::Victory);
        EXPECT_EQ(out.stations_hashed & kEveryStation, kEveryStation)
            << "stations seen in compared frames: " << std::hex << out.stations_hashed;
        EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
        EXPECT_TRUE(out.quit_by_input) << "the recording's quit did not end the game";
    }
    expect_same_game(first.out, second.out);
}

TEST_F(BridgeMission, Record)
{
    const char* target = std::getenv("VH_RECORD_DEMO");
    if (target == nullptr) {
        GTEST_SKIP() << "set VH_RECORD_DEMO to a folder to record the mission";
    }
    Session run;
    run.bot = true;
    run.goal = Goal::Bridge;
    run.record_to = kRecording;
    const ChildOutcome live = play_in_child(folder_, run);
    std::printf("%s: %d requests, ending %d, waves %d, unknown seen %d taken %d, stations %x\n", kRecording,
                live.out.requests, static_cast<int>(live.out.ending), live.out.waves, live.out.saw_unknown,
                live.out.unknown_taken, live.out.stations_hashed);
    Session replay;
    replay.play_from = kRecording;
    const ChildOutcome replayed = play_in_child(folder_, replay);
    EXPECT_EQ(replayed.out.ending, live.out.ending);
    expect_same_game(live.out, replayed.out);
    std::filesystem::copy_file(folder_ / "game" / kRecording, std::filesystem::path(target) / kRecording,
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
