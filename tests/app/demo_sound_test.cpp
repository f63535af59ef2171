// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// What the player hears: the demo played by playshot on the stepped clock, its whole mix written
// by --mix, and that mix listened to in half-second windows. A window is silent when its loudness
// (RMS) is under 30, a drone when nearly all of its energy lies below a few hundred hertz (the
// RMS of its first difference under 0.06 of its RMS: a 440 Hz sine gives 0.125, the engines'
// 55 to 70 Hz about 0.02), and music (or other lively sound) otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/support/scratch.h"

namespace {

constexpr int kRate = 22050;  // the mixer's output rate, which playshot reports
constexpr double kWindow = 0.5;

std::string slurp(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

enum class Heard { Silence, Drone, Music };

// The mix's windows, mono, each classified as above.
std::vector<Heard> listen_to(const std::string& file)
{
    const std::string raw = slurp(file);
    const size_t frames = raw.size() / 4;
    const auto sample = [&](size_t frame) {
        const auto* p = reinterpret_cast<const uint8_t*>(raw.data()) + frame * 4;
        const auto left = static_cast<int16_t>(p[0] | p[1] << 8);
        const auto right = static_cast<int16_t>(p[2] | p[3] << 8);
        return (left + right) / 2.0;
    };
    const auto window = static_cast<size_t>(kRate * kWindow);
    std::vector<Heard> heard;
    for (size_t start = 0; start + window <= frames; start += window) {
        double energy = 0.0;
        double change = 0.0;
        for (size_t i = start; i < start + window; ++i) {
            const double v = sample(i);
            energy += v * v;
            if (i > start) {
                const double d = v - sample(i - 1);
                change += d * d;
            }
        }
        const double rms = std::sqrt(energy / static_cast<double>(window));
        const double high = std::sqrt(change / static_cast<double>(window)) / std::max(rms, 1e-9);
        heard.push_back(rms < 30.0 ? Heard::Silence : high < 0.06 ? Heard::Drone : Heard::Music);
    }
    return heard;
}

// The longest run of windows from `from` seconds on that are not music, in seconds.
double longest_without_music(const std::vector<Heard>& heard, double from)
{
    double longest = 0.0;
    double run = 0.0;
    for (size_t i = static_cast<size_t>(from / kWindow); i < heard.size(); ++i) {
        run = heard[i] == Heard::Music ? 0.0 : run + kWindow;
        longest = std::max(longest, run);
    }
    return longest;
}

// Plays the demo laid out in dir with playshot's arguments, the mix in dir/mix.raw.
void play_and_mix(const std::string& dir, const std::string& args)
{
    const std::string cmd = "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./playshot --step 25 --mix mix.raw " + args +
                            " > out.txt 2> err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir + "/err.txt");
    ASSERT_NE(slurp(dir + "/err.txt").find("playshot: mix 22050 Hz"), std::string::npos) << slurp(dir + "/err.txt");
}

std::string lay_out(const char* group)
{
    const std::string dir = testtmp::freshDir(group).string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot >/dev/null 2>&1";
    EXPECT_EQ(std::system(layout.c_str()), 0);
    return dir;
}

// A flight saved in Vesk Reach (tests/data/saves/vesk, what the saving recording saves) loaded
// from the title by the loading recording: from the load on, the act's song plays over the
// engines. The danger song used to be heard as one more low drone, and a song requested while
// the title's faded out was lost with the fade.
TEST(DemoSound, ALoadedGamesMixHoldsMusic)
{
    const std::string dir = lay_out("demo_sound_load");
    std::filesystem::create_directories(dir + "/savegame");
    for (const char* name : {"savegame.sav", "saveg01.sav"}) {
        std::filesystem::copy_file(std::string(VH_SOURCE_DIR "/tests/data/saves/vesk/") + name,
                                   dir + "/savegame/" + name, std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::copy_file(VH_SOURCE_DIR "/tests/data/recordings/load.rec", dir + "/load.rec",
                               std::filesystem::copy_options::overwrite_existing);
    // The recording loads the game at about request 300: 30 s of the loaded flight follow.
    play_and_mix(dir, "--frames 1500 --play load.rec");
    const std::vector<Heard> heard = listen_to(dir + "/mix.raw");
    ASSERT_GE(heard.size(), 70u) << "the mix is shorter than the run";
    int music = 0;
    for (size_t i = 20; i < heard.size(); ++i) {
        music += heard[i] == Heard::Music ? 1 : 0;
    }
    EXPECT_GT(music, static_cast<int>(heard.size() - 20) * 9 / 10);
    EXPECT_LE(longest_without_music(heard, 10.0), 3.0);
}

// The title's song under the main menu: heard from the start, and a band whose voices stand apart
// (bass and drums in the middle, the arpeggio and the brass to the sides), not one voice that
// plays the same on both channels.
TEST(DemoSound, TheTitleSongIsABandInStereo)
{
    const std::string dir = lay_out("demo_sound_title");
    play_and_mix(dir, "--frames 600");
    const std::vector<Heard> heard = listen_to(dir + "/mix.raw");
    ASSERT_GE(heard.size(), 25u);
    for (size_t i = 2; i < heard.size(); ++i) {
        EXPECT_NE(heard[i], Heard::Silence) << "at " << static_cast<double>(i) * kWindow << " s";
    }
    const std::string raw = slurp(dir + "/mix.raw");
    double mid = 0.0;
    double side = 0.0;
    for (size_t at = static_cast<size_t>(kRate) * 4; at + 4 <= raw.size(); at += 4) {
        const auto* p = reinterpret_cast<const uint8_t*>(raw.data()) + at;
        const double left = static_cast<int16_t>(p[0] | p[1] << 8);
        const double right = static_cast<int16_t>(p[2] | p[3] << 8);
        mid += (left + right) * (left + right);
        side += (left - right) * (left - right);
    }
    ASSERT_GT(mid, 0.0);
    EXPECT_GT(std::sqrt(side / mid), 0.1);
}

// A mix that cannot be written whole ends the run in failure: the tests above would otherwise
// listen to a short file.
TEST(DemoSound, AMixThatCannotBeWrittenFailsTheRun)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string dir = lay_out("demo_sound_full");
    const std::string cmd = "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./playshot --step 25 --mix /dev/full"
                            " --frames 40 > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << slurp(dir + "/err.txt");
    EXPECT_NE(slurp(dir + "/err.txt").find("playshot: cannot write /dev/full"), std::string::npos)
        << slurp(dir + "/err.txt");
}

}  // namespace
