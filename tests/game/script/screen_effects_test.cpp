// The scripts' fades to and from a colour, the status bar and the bridge view rectangle, over a
// started window system.
#include "engine/engine.h"
#include "game/script/interpret_args.h"
#include "game/base/config.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship_draw.h"
#include "game/ui/statusbar.h"
#include "screen_script_fixture.h"
#include "zwk/color.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <string>
#include <vector>

using namespace script_test;

namespace {

// Runs short script bodies through failure, where "" means that the body reached its end without a
// run error, then reads the palette, the status bar or the bridge view to see what the call did.
// Error texts number the arguments from 1 in the order they were pushed. The status bar and the
// engine's file callbacks outlast a script, so the tear-down resets both before the base class
// stops the window system.
class ScreenEffectsTest : public ScreenScriptTest {
protected:
    void TearDown() override
    {
        win_status_bar_reset();
        engineResetCallbacks();
        ScreenScriptTest::TearDown();
    }
};

TEST_F(ScreenEffectsTest, FadesOfOneColour)
{
    // A copy is needed because the fades change the data that color_get_palette points to; 768 is
    // 256 colours of three components.
    std::vector<uint8_t> before(color_get_palette(), color_get_palette() + 768);
    // White is 31 in each component, not the palette's full 63.
    ASSERT_EQ(failure(" push 1\n push 1\n push 1.0\n push 0\n fadetocolor"), "");
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(color_get_palette()[i], 31) << i;
    }
    // A time of 0 finishes the fade inside the call, so the program is not left busy.
    EXPECT_FALSE(interpretIsBusy(last_));
    // Components may be ints or floats, with 1 as full strength. The first value pushed drives the
    // first component of a palette entry.
    ASSERT_EQ(failure(" push 0.5\n push 0\n push 0\n push 0\n fadetocolor"), "");
    EXPECT_EQ(color_get_palette()[0], 15) << "31 x 0.5 truncated";
    EXPECT_EQ(color_get_palette()[1], 0);
    // From a colour at once: the palette as it was comes back.
    color_set_palette(before.data());
    ASSERT_EQ(failure(" push 1\n push 0\n push 0\n push 0\n fadefromcolor"), "");
    EXPECT_EQ(std::vector<uint8_t>(color_get_palette(), color_get_palette() + 768), before);
    // The time must be an int, so 1.5 is refused; a text in place of a component is a type error
    // instead.
    EXPECT_EQ(failure(" push 1\n push 0\n push 0\n push 1.5\n fadefromcolor"), "invalid arg 4 given to fadefromcolor");
    EXPECT_EQ(failure(" push 1\n push \"g\"\n push 0\n push 10\n fadetocolor"), "Invalid type given to fadetocolor");
}

TEST_F(ScreenEffectsTest, StatusBarFillPositions)
{
    // The picture reader goes through the engine's file functions, as in the game.
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    // Each picture is 200 x 10 pixels, hence 2000 bytes. The width of 200 is what the fill
    // positions below are fractions of.
    ASSERT_TRUE(testui::writePcx("empty.pcx", 200, 10, std::vector<uint8_t>(2000, 10)));
    ASSERT_TRUE(testui::writePcx("full.pcx", 200, 10, std::vector<uint8_t>(2000, 200)));
    ASSERT_EQ(failure(" push \"bar\"\n push \"empty.pcx\"\n push \"full.pcx\"\n push 20\n push 30\n setstatusbar"), "");
    ASSERT_EQ(win_status_bar_active(), 1);
    ASSERT_EQ(failure(" push \"bar\"\n push 0.5\n push 1\n updatestatusbar"), "");
    int position = 0;
    int low = 0;
    int high = 0;
    // 0.5 x 200 gives the low end and 1 x 200 the high one; the position starts at the low end.
    win_status_bar_get(&position, &low, &high);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 200);
    EXPECT_EQ(position, 100);
    ASSERT_EQ(failure(" push \"bar\"\n deletestatusbar"), "");
    EXPECT_EQ(win_status_bar_active(), 0);
    // Even a whole number is refused as a float: the fourth argument must be an int. The bar's
    // name must be a text, so 3 fails as argument 1.
    EXPECT_EQ(failure(" push \"bar\"\n push \"empty.pcx\"\n push \"full.pcx\"\n push 2.0\n push 30\n setstatusbar"),
              "Invalid arg 4 given to setstatusbar");
    EXPECT_EQ(failure(" push 3\n push 0.5\n push 1\n updatestatusbar"), "Invalid arg 1 given to updatestatusbar");
}

TEST_F(ScreenEffectsTest, ViewRectangleStaysOnTheScreen)
{
    // setbridgeviewrect works on the current screen of the player's ship, so the ship, its role as
    // player and a defined screen have to come first.
    Ship* s = shipNew();
    shipSetPlayer(s);
    ASSERT_NE(shipDefineScreen(s, "Fullview", nullptr), nullptr);
    // The script passes left, top, right and bottom edges, the expected numbers are position and
    // size: 100, 50, 300, 200 gives a width of 300 - 100 = 200 and a height of 200 - 50 = 150. A
    // right edge before the left one gives width 0, not a negative one. The float 1.5 has the bits
    // 0x3FC00000, over a billion as an int, and is held at 640.
    struct Case {
        const char* values;
        int x, y, w, h;
    };
    // The values are not type-checked: each is held inside the 640 x 480 frame.
    const Case cases[] = {{"0\n push 0\n push 640\n push 480", 0, 0, 640, 480},
                          {"100\n push 50\n push 300\n push 200", 100, 50, 200, 150},
                          {"-50\n push -2147483647\n push 100000\n push 2147483647", 0, 0, 640, 480},
                          // A float's bits are taken as they are: 1.5 is far right.
                          {"1.5\n push 0\n push 700\n push 10", 640, 0, 0, 10},
                          {"300\n push 200\n push 100\n push 100", 300, 200, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(failure(std::string(" push ") + c.values + "\n setbridgeviewrect"), "") << c.values;
        const auto* screen = static_cast<const BridgeScreen*>(s->screenSet->current);
        ASSERT_NE(screen->view, nullptr);
        EXPECT_EQ(screen->view->x, c.x) << c.values;
        EXPECT_EQ(screen->view->y, c.y) << c.values;
        EXPECT_EQ(screen->view->w, c.w) << c.values;
        EXPECT_EQ(screen->view->h, c.h) << c.values;
    }
    // The frame's values are scaled up to the screen mode, rounded up.
    ASSERT_EQ(win_switch_mode(screen_start_800x600), 0);
    // The factor is 1.25 both ways, and the edges are scaled before the size is taken: 1 becomes
    // 1.25 and then 2, 639 becomes 798.75 and then 799, so the width is 797. Scaling the width of
    // 638 itself would give 798. Likewise 479 becomes 599 and the height 597.
    const struct {
        const char* values;
        int x, y, w, h;
    } scaled[] = {{"0\n push 0\n push 640\n push 480", 0, 0, 800, 600},
                  {"1\n push 1\n push 639\n push 479", 2, 2, 797, 597}};
    for (const auto& c : scaled) {
        ASSERT_EQ(failure(std::string(" push ") + c.values + "\n setbridgeviewrect"), "") << c.values;
        const auto* screen = static_cast<const BridgeScreen*>(s->screenSet->current);
        EXPECT_EQ(screen->view->x, c.x) << c.values;
        EXPECT_EQ(screen->view->y, c.y) << c.values;
        EXPECT_EQ(screen->view->w, c.w) << c.values;
        EXPECT_EQ(screen->view->h, c.h) << c.values;
    }
    ASSERT_EQ(win_switch_mode(screen_start_640x480), 0);
    shipSetPlayer(nullptr);
    EXPECT_EQ(failure(" push 0\n push 0\n push 1\n push 1\n setbridgeviewrect"), "") << "no player ship: nothing";
    // Unlike a missing player ship, which is passed over silently, a number that names no ship
    // ends the script with an error.
    EXPECT_EQ(failure(" push 77\n shipshowview"), "Error showing view");
    EXPECT_EQ(failure(" push 1.0\n push \"Fullview\"\n shipsetbridgeview"), "Invalid arg 1 to shipsetbridgeview");
}

}  // namespace
