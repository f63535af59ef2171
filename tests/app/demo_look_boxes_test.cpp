// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// Where the demo's boxes stand in the game's own pictures: the opening captain's log inside the
// screen, and nothing of the flown view's screen drawn round the mission window while a question
// pauses the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/scratch.h"
#include "tests/support/shot_bmp.h"

namespace {

using shotbmp::Picture;
using shotbmp::Rgb;

// NEW GAME, "We launch now.": the captain's log at request 300; Space ends it, and Escape in
// flight asks "Leave the mission?" (a conversation, which pauses the game) at request 700.
TEST(DemoLook, TheOpeningLogFitsTheScreenAndAQuestionLeavesTheCornerAlone)
{
    const std::string dir = testtmp::freshDir("demo_look_boxes").string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot >/dev/null 2>&1";
    ASSERT_EQ(std::system(layout.c_str()), 0);
    const std::string play =
        "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 ./playshot --step 25 --frames 760"
        " --click 100:518:111 --click 250:275:372 --shot-at 300:log.bmp --key 400:57"
        " --key 700:1 --shot-at 760:question.bmp > out.txt 2> err.txt; echo $? > rc.txt";
    ASSERT_EQ(std::system(play.c_str()), 0);
    ASSERT_EQ(testtmp::readFile(dir + "/rc.txt"), "0\n") << testtmp::readFile(dir + "/err.txt");

    // The log's box: its frame's light edge is the one pale cyan of the picture. The box stands
    // whole on the screen with room below it; its text was once a line too long, and the box
    // was pushed down against the screen's last row.
    const Picture log = shotbmp::read(dir + "/log.bmp");
    ASSERT_EQ(log.width, 640);
    ASSERT_EQ(log.height, 480);
    const auto frame = [](const Rgb& c) { return c.r >= 140 && c.r <= 170 && c.g >= 195 && c.b >= 195; };
    int top = log.height;
    int bottom = -1;
    for (int y = 0; y < log.height; ++y) {
        for (int x = 0; x < log.width; ++x) {
            if (frame(log.at(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "no captain's log box at this point";
    EXPECT_GE(top, 300);
    EXPECT_LE(bottom, 470) << "the log's box reaches the screen's bottom edge";

    // The question is up: its option box's pale top edge, toned over the paused view, runs
    // across the lower middle of the screen, where the flown view has dark panels and space.
    const Picture question = shotbmp::read(dir + "/question.bmp");
    ASSERT_EQ(question.width, 640);
    ASSERT_EQ(question.height, 480);
    int edge = 0;
    for (int x = 180; x < 460; ++x) {
        const Rgb& c = question.at(x, 321);
        edge += c.r >= 0x38 && c.g >= 0x38 && c.b >= 0x38 ? 1 : 0;
    }
    ASSERT_GT(edge, 250) << "the question's box is not open";
    // The top right corner, above and beside the mission window, shows space: no coloured
    // picture (the stars are grey). An animation of the flown view's screen once played there,
    // seen only round the mission window and only while a question paused the view.
    int coloured = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 576; x < 640; ++x) {
            const Rgb& c = question.at(x, y);
            const int low = std::min({c.r, c.g, c.b});
            const int high = std::max({c.r, c.g, c.b});
            coloured += high - low > 40 ? 1 : 0;
        }
    }
    EXPECT_EQ(coloured, 0);
}

}  // namespace
