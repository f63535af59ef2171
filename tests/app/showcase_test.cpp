// Runs the showcase headless in both renderers: the game's start-up, then frames of a turning
// demo model over the starfield; the picture it shows must hold the model, not an empty screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/scratch.h"

namespace {

std::string showcase_folder()
{
    const std::string dir = testtmp::freshDir("showcase").string();
    const std::string cmd =
        VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " showcase";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;  // bottom-up rows
};

Picture read_bmp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture p;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        return p;
    }
    p.width = b[18] | b[19] << 8;
    p.height = b[22] | b[23] << 8;
    p.bgr.assign(b.begin() + 54, b.end());
    return p;
}

// Pixels of the 3D view (the screen above the caption bar) brighter than the faint stars.
int lit_view_pixels(const Picture& p)
{
    int lit = 0;
    for (int y = 40; y < p.height; ++y) {  // bottom-up: the caption bar is the first 40 rows
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.bgr[(static_cast<size_t>(y) * p.width + x) * 3];
            lit += (px[0] + px[1] + px[2]) > 60 ? 1 : 0;
        }
    }
    return lit;
}

TEST(Showcase, DrawsTheModelInBothRenderers)
{
    const std::string dir = showcase_folder();
    struct Case {
        const char* mode;
        const char* shot;
        int at_least;  // the filled model covers far more than its outlines
    };
    const Case cases[] = {{"", "shot16.bmp", 3000}, {"--8bit", "shot8.bmp", 300}};
    for (const Case& c : cases) {
        const std::string cmd = "cd " + dir + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase " + c.mode +
                                " --frames 12 --shot " + c.shot + " >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.mode;
        const Picture p = read_bmp(dir + "/" + c.shot);
        ASSERT_EQ(p.width, 640) << c.mode;
        ASSERT_EQ(p.height, 480) << c.mode;
        EXPECT_GT(lit_view_pixels(p), c.at_least) << c.mode;
    }
}

// Dynamic lights light the scene: on a stepped clock two runs show the same frame, in which the
// warship fires its phasers beside the model; with the weapons' and explosions' lights on, the
// model's faces near them are brighter than with those lights off, and nothing is darker.
TEST(Showcase, WeaponLightsBrightenTheModelBesideThem)
{
    const std::string dir = showcase_folder();
    // A run leaves what its ships learnt in the folder, which the next run would read: each run
    // starts from its own copy of the untouched folder.
    const std::string other = dir + "_unlit";
    ASSERT_EQ(std::system(("rm -rf " + other + " && " VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + other + " showcase").c_str()), 0);
    const std::string runs[2][3] = {{dir, "", "lit.bmp"}, {other, "--no-weapon-lights", "unlit.bmp"}};
    for (const auto& run : runs) {
        const std::string cmd = "cd " + run[0] + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --stepped " +
                                run[1] + " --frames 120 --shot " + run[2] + " >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << run[1];
    }
    const Picture lit = read_bmp(dir + "/lit.bmp");
    const Picture unlit = read_bmp(other + "/unlit.bmp");
    ASSERT_EQ(lit.width, 640);
    ASSERT_EQ(lit.bgr.size(), unlit.bgr.size());
    // The beams' own picture fades with the wall clock, so their red pixels are left out.
    const auto beam = [](const uint8_t* px) { return px[2] > px[1] + px[0]; };
    int brighter = 0;
    int darker = 0;
    long gain = 0;
    for (size_t i = 0; i + 2 < lit.bgr.size(); i += 3) {
        if (beam(&lit.bgr[i]) || beam(&unlit.bgr[i])) {
            continue;
        }
        const int a = lit.bgr[i] + lit.bgr[i + 1] + lit.bgr[i + 2];
        const int b = unlit.bgr[i] + unlit.bgr[i + 1] + unlit.bgr[i + 2];
        brighter += a > b ? 1 : 0;
        darker += a < b ? 1 : 0;
        gain += a > b ? a - b : 0;
    }
    // The model covers some 30 000 pixels there; its lit side is thousands of them.
    EXPECT_GT(brighter, 5000);
    EXPECT_LT(darker, brighter / 20) << brighter;
    EXPECT_GT(gain / std::max(brighter, 1), 20) << "a visible brightening, not a rounding step";
}

// Each AI scenario ends with the summary line the README quotes, with no NaN met on the way.
TEST(Showcase, AiScenariosEndWithTheirSummaryLines)
{
    const std::string dir = showcase_folder();
    struct Case {
        const char* name;
        const char* fields;  // after "ai NAME: frames 60 "
    };
    const Case cases[] = {
        {"crossing", "closest "}, {"duel", "plans "}, {"boarding", "boarded "}, {"hold", "followed "},
        {"defend", "rejoined "}};
    for (const Case& c : cases) {
        const std::string out = dir + "/" + c.name + ".txt";
        const std::string cmd = "cd " + dir + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --ai " + c.name +
                                " --frames 60 --shot " + c.name + ".bmp >" + out + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name;
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string head = std::string("ai ") + c.name + ": frames 60 " + c.fields;
        const size_t at = text.find(head);
        ASSERT_NE(at, std::string::npos) << text;
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(line.find(" nan 0"), std::string::npos) << line;
    }

    // The terrain scenario's claim: the jumper warps to the ship 90000 away by frame 900. Its warp
    // keeps time by the game clock and needs its drive powered, which counted frames must give it.
    const std::string cmd = "cd " + dir +
                            " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --ai terrain --frames 900"
                            " --shot terrain.bmp >terrain.txt 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir + "/terrain.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("ai terrain: frames 900 exited ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    const size_t warped = line.find(" warped ");
    ASSERT_NE(warped, std::string::npos) << line;
    EXPECT_GE(std::atoi(line.c_str() + warped + 8), 1) << line;
    EXPECT_NE(line.find(" nan 0"), std::string::npos) << line;
}

// The figures line an AI scenario printed, run in the folder with the extra switches.
std::string ai_line(const std::string& dir, const std::string& name, const std::string& extra)
{
    const std::string out = dir + "/" + name + ".txt";
    const std::string cmd = "cd " + dir + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --ai " + name +
                            " --frames 1800 --shot " + name + ".bmp " + extra + " >" + out + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("ai " + name + ": ");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
}

// Files of the learned memory (".atk", ".mem") anywhere under the folder.
int learned_files(const std::string& dir)
{
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        n += ext == ".atk" || ext == ".mem" || ext == ".ATK" || ext == ".MEM" ? 1 : 0;
    }
    return n;
}

// An AI scenario's learned memory stays out of the game folder: after two scenarios ran there,
// no attack-point or pairing file is left in it (so the next run starts from the shipped data),
// and each still ends with its figures. With --learn DIR the memory is kept in DIR.
TEST(Showcase, AnAiScenarioLeavesNoLearnedMemoryInTheGameFolder)
{
    const std::string used = showcase_folder();
    EXPECT_NE(ai_line(used, "duel", "").find("ai duel: frames 1800 plans "), std::string::npos);
    EXPECT_NE(ai_line(used, "attackruns", "").find("ai attackruns: frames 1800 plans "), std::string::npos);
    EXPECT_EQ(learned_files(used), 0);

    ai_line(used, "attackruns", "--learn kept");
    EXPECT_GT(learned_files(used + "/kept"), 0);
}

// The demo ships run through the ship pass: the warship's red-alert Shields come on.
TEST(Showcase, RunsTheDemoShipsToRedAlert)
{
    const std::string dir = showcase_folder();
    const std::string cmd = "cd " + dir +
                            " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --frames 12 --shot ships.bmp"
                            " >ships.txt 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir + "/ships.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("showcase: TVS Vanguard at alert level 2, animation state \"red\""), std::string::npos) << out;
}

// The ambience, decoded from data.dat, reaches the device: the disk driver's capture holds sound.
TEST(Showcase, PlaysTheAmbience)
{
    const std::string dir = showcase_folder();
    const std::string cmd = "cd " + dir +
                            " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=mix.raw"
                            " ./showcase --frames 100 --shot shot.bmp >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir + "/mix.raw", std::ios::binary);
    const std::vector<uint8_t> mix((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(mix.size(), 0u);
    int16_t loudest = 0;
    for (size_t i = 0; i + 1 < mix.size(); i += 2) {
        const int16_t s = static_cast<int16_t>(mix[i] | mix[i + 1] << 8);
        loudest = std::max<int16_t>(loudest, s);
    }
    // A silent mix is exact zeros; how loud it gets depends on how far the fade-in ran in the
    // frames' wall-clock time, so any sound at all passes.
    EXPECT_GT(loudest, 0);
}

// The monitor sprite plays over the 3D view: frames are counted and its box in the top right of the
// view is lit, the monitor's dark screen included (the starfield alone leaves it nearly black).
TEST(Showcase, TheMonitorSpritePlaysOverTheView)
{
    const std::string dir = showcase_folder();
    const std::string cmd = "cd " + dir +
                            " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --stepped --sprite --frames 60"
                            " --shot sprite.bmp >sprite.txt 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir + "/sprite.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = out.find("movie sprite: frames ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GT(std::atoi(out.c_str() + at + 21), 5) << out;
    const Picture p = read_bmp(dir + "/sprite.bmp");
    ASSERT_EQ(p.width, 640);
    int filled = 0;
    for (int y = 16 + 8; y < 16 + 40; ++y) {
        for (int x = 560 + 8; x < 560 + 56; ++x) {
            const size_t i = (static_cast<size_t>(p.height - 1 - y) * p.width + x) * 3;
            filled += p.bgr[i] + p.bgr[i + 1] + p.bgr[i + 2] > 24 ? 1 : 0;
        }
    }
    EXPECT_GT(filled, 48 * 32 * 3 / 4);
}

}  // namespace
