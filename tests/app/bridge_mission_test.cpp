// The whole demo mission played from the bridge, headless from the winning input recording made
// with the game's own recorder (tests/data/recordings/victory.rec, made by DemoMission.Record) on
// the stepped clock: the first fight, the warp to Vesk Reach with the escort, and the unknown ship
// met there from every station, to the victory. DemoMission plays the same recording twice to the
// same frames; here it is played once and every station's screen must be up in at least one of
// the frames the runs compare.
#include <gtest/gtest.h>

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

// Disabled until the mission's second act is wired in and the winning recording made again: the
// live game of the second act did not replay to the same frames yet.
TEST_F(BridgeMission, DISABLED_TheWinningRecordingUsesEveryStationOnTheWayToVictory)
{
    std::filesystem::copy_file(std::filesystem::path(recordings()) / kRecording, folder_ / "game" / kRecording,
                               std::filesystem::copy_options::overwrite_existing);
    Session session;
    session.play_from = kRecording;
    const ChildOutcome run = play_in_child(folder_, session);
    const Outcome& out = run.out;
    EXPECT_TRUE(out.saw_unknown) << "the flagship never met the unknown ship in Vesk Reach";
    EXPECT_TRUE(out.unknown_taken) << "the boarding party did not take the unknown ship";
    EXPECT_EQ(out.ending, Ending::Victory);
    EXPECT_EQ(out.stations_hashed & kEveryStation, kEveryStation)
        << "stations seen in compared frames: " << std::hex << out.stations_hashed;
    EXPECT_TRUE(out.positions_finite) << "a ship stood at a non-finite position";
    EXPECT_TRUE(out.quit_by_input) << "the recording's quit did not end the game";
}

}  // namespace
