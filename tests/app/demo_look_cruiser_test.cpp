// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// How the demo cruiser's warp nacelles look in the showcase's own pictures: lit by the warp
// engine's glow while the engine runs, dark once the ship's own off switch has taken it offline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch.h"
#include "tests/support/shot_bmp.h"

namespace {

using shotbmp::Picture;
using shotbmp::Rgb;

bool bright_blue(const Rgb& c)
{
    return c.b >= 150 && c.b > c.r + 60;
}

bool dark(const Rgb& c)
{
    return c.r + c.g + c.b < 200;
}

// The showcase's cruiser scene on the stepped clock: frame 30 with the warp engine running, then
// the engine switched off as the engineering station does, and the next frame. The glow pulses,
// a second's rise and fall and a second dark: frame 30 is near its peak, and one frame later it
// would still light the hull as brightly. The starboard nacelle stands out to the right of the
// hull, showing a face that the glow at the nacelles' ends lights and the sun behind the camera
// does not reach, and one that the sun lights.
TEST(DemoLook, TheCruisersNacellesGoDarkWhenItsWarpEngineIsSwitchedOff)
{
    const std::string dir = testtmp::freshDir("demo_look_cruiser").string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " showcase >/dev/null 2>&1";
    ASSERT_EQ(std::system(layout.c_str()), 0);
    const std::string cmd = "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --cruiser --stepped --frames 31 "
                            "--shot cruiser.bmp > out.txt 2> err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << testtmp::readFile(dir + "/err.txt");
    EXPECT_NE(testtmp::readFile(dir + "/out.txt").find("cruiser: warp glow 1.00 at frame 30, 0.00 at frame 31"),
              std::string::npos)
        << testtmp::readFile(dir + "/out.txt");

    const Picture on = shotbmp::read(dir + "/cruiser_on.bmp");
    const Picture off = shotbmp::read(dir + "/cruiser_off.bmp");
    ASSERT_EQ(on.width, 640);
    ASSERT_EQ(on.height, 480);
    ASSERT_EQ(off.width, 640);
    ASSERT_EQ(off.height, 480);
    // The starboard nacelle, clear of the hull and the port nacelle: the face turned to the
    // glow is lit blue, then dark; the face turned to the sun stays lit.
    int glowing = 0;
    int darkened = 0;
    for (int y = 95; y < 200; ++y) {
        for (int x = 430; x < 520; ++x) {
            if (bright_blue(on.at(x, y))) {
                ++glowing;
                darkened += dark(off.at(x, y)) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(glowing, 2500) << "the nacelle is blue with the warp engine running";
    EXPECT_GT(darkened, 1200) << "of " << glowing << ": its face lit by the glow goes dark";
    // The ship is still there in the sun's light: the plating of its saucer, which the glow does
    // not reach, is the same in both.
    int sunlit = 0;
    int changed = 0;
    for (int y = 285; y < 325; ++y) {
        for (int x = 190; x < 250; ++x) {
            const Rgb& a = on.at(x, y);
            sunlit += a.r + a.g + a.b > 300 ? 1 : 0;
            changed += a == off.at(x, y) ? 0 : 1;
        }
    }
    EXPECT_GT(sunlit, 1000);
    EXPECT_EQ(changed, 0);
}

}  // namespace
