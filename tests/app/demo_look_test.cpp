// What the demo shows in flight, taken from the losing recording replayed by playshot: the pictures
// hold no flat shapes that the scene does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/shot_bmp.h"

namespace {

// The losing recording replayed by playshot to the request after a raider explodes close in front
// of the player while its last bolt flies at the bridge; the picture then, in the folder returned.
std::string play_defeat_to_the_blast()
{
    const std::string dir = testtmp::freshDir("demo_look").string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot >/dev/null 2>&1";
    EXPECT_EQ(std::system(layout.c_str()), 0);
    const std::string play = "cd " + dir + " && cp " VH_SOURCE_DIR "/tests/data/recordings/defeat.rec . && XDG_RUNTIME_DIR=" +
                             dir +
                             " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 ./playshot --step 25 --play "
                             "defeat.rec --frames 1501 --shot-at 1501:blast.bmp > out.txt 2> err.txt; echo $? > rc.txt";
    EXPECT_EQ(std::system(play.c_str()), 0);
    return dir;
}

TEST(DemoLook, ABoltAtTheBridgeAsARaiderExplodesDrawsNoFan)
{
    const std::string dir = play_defeat_to_the_blast();
    ASSERT_EQ(testtmp::readFile(dir + "/rc.txt"), "0\n") << testtmp::readFile(dir + "/err.txt");
    const shotbmp::Picture p = shotbmp::read(dir + "/blast.bmp");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    // Strongly red pixels of the view between the station bar and the HUD panels. The explosion,
    // the bolt's own streak and the HUD's red lines make a couple of thousand; a bolt drawn up to
    // the eye spread a red fan of some twenty thousand over the top of the view.
    int red = 0;
    for (int y = 125; y < 320; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const shotbmp::Rgb& c = p.at(x, y);
            red += c.r >= 140 && 2 * c.g < c.r && 2 * c.b < c.r ? 1 : 0;
        }
    }
    EXPECT_LT(red, 5000);
}

// A new game flown to the first wave: the bridge (B), the science station with the raider coming
// straight on, back to the bridge (Escape) and the message history. Pictures in the folder returned.
std::string play_to_the_stations()
{
    const std::string dir = testtmp::freshDir("demo_look_stations").string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot >/dev/null 2>&1";
    EXPECT_EQ(std::system(layout.c_str()), 0);
    const std::string play = "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
                             " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 ./playshot --step 25 --frames 1800"
                             " --click 100:518:111 --click 250:275:372 --click 350:275:351 --click 450:375:409"
                             " --key 1600:48 --click 1640:400:259 --shot-at 1700:science.bmp --key 1710:1"
                             " --click 1740:400:412 --shot-at 1780:history.bmp > out.txt 2> err.txt; echo $? > rc.txt";
    EXPECT_EQ(std::system(play.c_str()), 0);
    return dir;
}

// The science station's viewer shows the target as a lit ship, not a dark end-on bar; the
// message history lists the crew's word of the first wave, not "No messages yet." alone.
TEST(DemoLook, TheScienceViewerShowsALitShipAndTheHistoryListsTheMessagesShown)
{
    const std::string dir = play_to_the_stations();
    ASSERT_EQ(testtmp::readFile(dir + "/rc.txt"), "0\n") << testtmp::readFile(dir + "/err.txt");
    const shotbmp::Picture science = shotbmp::read(dir + "/science.bmp");
    ASSERT_EQ(science.width, 640);
    ASSERT_EQ(science.height, 480);
    // The viewer's box (335, 50) 290 x 276: its lit pixels and their extent along the box's two
    // diagonals. The raider is seen as the ship sees it, nearly end-on; unlit, it was a thin
    // slanting bar with no pixel this bright (lit, about 500 of them).
    int lit = 0;
    int lowA = 1 << 20, highA = -(1 << 20), lowB = 1 << 20, highB = -(1 << 20);
    for (int y = 50; y < 326; ++y) {
        for (int x = 335; x < 625; ++x) {
            const shotbmp::Rgb& c = science.at(x, y);
            if (std::max({c.r, c.g, c.b}) >= 80) {
                ++lit;
                lowA = std::min(lowA, x + y);
                highA = std::max(highA, x + y);
                lowB = std::min(lowB, x - y);
                highB = std::max(highB, x - y);
            }
        }
    }
    EXPECT_GT(lit, 250);
    // Seen across both diagonals (a bar spans some ten pixels across one); how far across depends
    // on where the raider is as the picture is taken.
    EXPECT_GT(std::min(highA - lowA, highB - lowB), 30) << "a bar along one diagonal";

    const shotbmp::Picture history = shotbmp::read(dir + "/history.bmp");
    ASSERT_EQ(history.width, 640);
    // The list's rows below its first: "No messages yet." is one row; the wave's message wraps
    // over two or more.
    int inked = 0;
    for (int y = 118; y < 372; ++y) {
        for (int x = 58; x < 573; ++x) {
            const shotbmp::Rgb& c = history.at(x, y);
            inked += c.r >= 160 && c.g >= 160 && c.b >= 160 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 200);
}

}  // namespace
