// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// How the demo's sun looks in the game's own pictures: its disc is ringed by a glow that fades out
// over many pixels, and no star of the sky shows on the disc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch.h"
#include "tests/support/shot_bmp.h"

namespace {

using shotbmp::Picture;
using shotbmp::Rgb;

// The winning recording some way into the first fight: Tarvos stands right of the view's centre,
// clear of the HUD, with rocks of its belt in front of it.
TEST(DemoLook, TheSunHasASoftEdgeAndNoStarsInFrontOfIt)
{
    const std::string dir = testtmp::freshDir("demo_look_sun").string();
    const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot >/dev/null 2>&1";
    ASSERT_EQ(std::system(layout.c_str()), 0);
    const std::string play = "cd " + dir +
                             " && cp " VH_SOURCE_DIR "/tests/data/recordings/victory.rec . && XDG_RUNTIME_DIR=" + dir +
                             " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 ./playshot --step 25 --play "
                             "victory.rec --frames 750 --shot-at 750:sun.bmp > out.txt 2> err.txt; echo $? > rc.txt";
    ASSERT_EQ(std::system(play.c_str()), 0);
    ASSERT_EQ(testtmp::readFile(dir + "/rc.txt"), "0\n") << testtmp::readFile(dir + "/err.txt");
    const Picture p = shotbmp::read(dir + "/sun.bmp");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);

    // The disc is the pale yellow that nothing else in the scene has.
    const auto disc = [](const Rgb& c) { return c.r >= 230 && c.g >= 190 && c.b >= 100 && c.b + 30 < c.r; };
    double sx = 0.0;
    double sy = 0.0;
    int area = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (disc(p.at(x, y))) {
                sx += x;
                sy += y;
                ++area;
            }
        }
    }
    ASSERT_GT(area, 300) << "the sun is not in view at this point of the recording";
    const double cx = sx / area;
    const double cy = sy / area;
    const double radius = std::sqrt(area / 3.14159265);

    // Just outside the disc most pixels are its glow: the sun's hue, dimmed, neither the disc's
    // brightness nor the black of space. A disc drawn with a hard rim has almost none there.
    const auto glow = [](const Rgb& c) {
        const int sum = c.r + c.g + c.b;
        return sum > 60 && sum < 560 && c.g * 10 >= c.r * 6 && c.b * 100 <= c.r * 80;
    };
    int ring = 0;
    int glowing = 0;
    // Further out the glow fades: the ring's mean brightness falls from one band to the next.
    double band[3] = {0.0, 0.0, 0.0};
    int bandCount[3] = {0, 0, 0};
    // Stars are grey to white dots; on the disc none may show.
    int starsOnDisc = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb& c = p.at(x, y);
            const double d = std::hypot(x - cx, y - cy);
            if (d >= radius + 2.0 && d <= radius + 14.0) {
                ++ring;
                glowing += glow(c) ? 1 : 0;
            }
            for (int b = 0; b < 3; ++b) {
                if (d >= radius * (1.1 + 0.4 * b) && d < radius * (1.5 + 0.4 * b)) {
                    band[b] += c.r + c.g + c.b;
                    ++bandCount[b];
                }
            }
            const bool grey = std::abs(c.r - c.b) < 30 && std::abs(c.r - c.g) < 30;
            if (d < radius * 0.85 && grey && c.r > 150) {
                ++starsOnDisc;
            }
        }
    }
    ASSERT_GT(ring, 500);
    // Rocks of the belt cover some of the ring.
    EXPECT_GT(glowing * 2, ring) << glowing << " of " << ring << " pixels round a disc of radius " << radius;
    for (int b = 0; b < 3; ++b) {
        ASSERT_GT(bandCount[b], 0);
        band[b] /= bandCount[b];
    }
    EXPECT_GT(band[0], band[1] * 1.3) << band[0] << " " << band[1];
    EXPECT_GT(band[1], band[2] * 1.3) << band[1] << " " << band[2];
    EXPECT_EQ(starsOnDisc, 0);
}

// The showcase's sun scenario looks at Tarvos from 6, 3 and 1.5 radii of its centre. Outside the
// corona (2.5 radii) the glow stands round the disc; from 1.5 radii, with the sun's centre off to
// one side, the space beside its rim stays dark. A glow drawn from inside the corona stretched a
// few of its texels over the whole view: a flat pale sheet crossed by wavy bands, with no space.
TEST(DemoLook, TheSunUpCloseLeavesTheSpaceBesideItDark)
{
    const std::string dir = testtmp::freshDir("demo_look_sun_close").string();
    const std::string layout =
        VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir + " playshot showcase >/dev/null 2>&1";
    ASSERT_EQ(std::system(layout.c_str()), 0);
    const std::string run = "cd " + dir + " && XDG_RUNTIME_DIR=" + dir +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase --stepped --ai sun --frames 26 "
                            "--shot last.bmp > out.txt 2> err.txt";
    ASSERT_EQ(std::system(run.c_str()), 0) << testtmp::readFile(dir + "/err.txt");

    const auto dark = [](const Rgb& c) { return c.r + c.g + c.b < 60; };
    const auto glow = [](const Rgb& c) {
        const int sum = c.r + c.g + c.b;
        return sum > 60 && sum < 560 && c.g * 10 >= c.r * 6 && c.b * 100 <= c.r * 80;
    };
    struct Case {
        const char* shot;
        double darkAtLeast;
        double glowAtLeast;
    };
    const Case cases[] = {
        {"sun_6.bmp", 0.3, 0.15},      // the disc and its glow, space round them
        {"sun_3.bmp", 0.0, 0.3},       // the glow fills much of the view round the disc
        {"sun_15side.bmp", 0.2, 0.0},  // the rim on one side, space on the other
    };
    for (const Case& c : cases) {
        const Picture p = shotbmp::read(dir + "/" + c.shot);
        ASSERT_EQ(p.width, 640) << c.shot;
        ASSERT_EQ(p.height, 480) << c.shot;
        int darkPixels = 0;
        int glowPixels = 0;
        for (const Rgb& px : p.px) {
            darkPixels += dark(px) ? 1 : 0;
            glowPixels += glow(px) ? 1 : 0;
        }
        const double n = static_cast<double>(p.px.size());
        EXPECT_GE(darkPixels / n, c.darkAtLeast) << c.shot;
        EXPECT_GE(glowPixels / n, c.glowAtLeast) << c.shot;
    }
}

}  // namespace
