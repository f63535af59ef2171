// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// How the demo's sun looks in the game's own pictures: its disc is ringed by a glow that fades out
// over many pixels, and no star of the sky shows on the disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The sun's body: the reddish hue of its disc, bright or dimmed, that neither space, the grey
// rocks, the stars nor the HUD's panels have.
bool sunBody(const Rgb& c)
{
    return c.r >= 60 && c.r >= c.b + 40;
}

// The conic A x^2 + B x y + C y^2 + D x + E y + 1 = 0 that fits the points best by least squares
// (a sphere's outline, seen off the view's axis, is an ellipse); false where they fix none. The
// points must keep clear of the origin.
bool fitConic(const std::vector<std::pair<double, double>>& pts, double q[5])
{
    double m[5][6] = {};
    for (const auto& [x, y] : pts) {
        const double row[5] = {x * x, x * y, y * y, x, y};
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                m[i][j] += row[i] * row[j];
            }
            m[i][5] -= row[i];
        }
    }
    for (int c = 0; c < 5; ++c) {
        int pivot = c;
        for (int i = c + 1; i < 5; ++i) {
            pivot = std::fabs(m[i][c]) > std::fabs(m[pivot][c]) ? i : pivot;
        }
        if (std::fabs(m[pivot][c]) < 1e-12) {
            return false;
        }
        std::swap(m[c], m[pivot]);
        for (int i = 0; i < 5; ++i) {
            if (i != c) {
                const double f = m[i][c] / m[c][c];
                for (int j = c; j < 6; ++j) {
                    m[i][j] -= f * m[c][j];
                }
            }
        }
    }
    for (int i = 0; i < 5; ++i) {
        q[i] = m[i][5] / m[i][i];
    }
    return true;
}

// How far (about) a point lies from that conic: its value over the length of its gradient.
double conicDistance(const double q[5], double x, double y)
{
    const double value = q[0] * x * x + q[1] * x * y + q[2] * y * y + q[3] * x + q[4] * y + 1.0;
    const double gx = 2.0 * q[0] * x + q[1] * y + q[3];
    const double gy = q[1] * x + 2.0 * q[2] * y + q[4];
    return std::fabs(value) / std::max(std::hypot(gx, gy), 1e-12);
}

// The showcase's sun scenario looks at Tarvos from 6, 3 and 1.5 radii of its centre. Outside the
// corona (2.5 radii) the glow stands round the disc; from 1.5 radii, with the sun's centre off to
// one side, the space beside its rim stays dark. A glow drawn from inside the corona stretched a
// few of its texels over the whole view: a flat pale sheet crossed by wavy bands, with no space.
// From near, the body's outline is a circle, not the few long straight sides of a coarse globe;
// and the more of the view the sun fills, the dimmer it is drawn, so that the HUD's panels over it
// stay dark enough for their orange and green text to read (a full-bright disc lit the panels as
// bright as that text).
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

    // The rim from 1.5 radii, the sun to the left: the last body pixel of each row, away from the
    // HUD's strip across the top and above the belt's rocks, lies on one smooth outline (the conic
    // a sphere's outline is) within two pixels or so. A coarse globe's straight sides and corners
    // stray from it by several.
    {
        const Picture p = shotbmp::read(dir + "/sun_15side.bmp");
        ASSERT_EQ(p.width, 640);
        constexpr double kUnit = 100.0;
        std::vector<std::pair<double, double>> rim;
        for (int y = 0; y < 280; ++y) {
            if (y >= 105 && y <= 135) {
                continue;
            }
            for (int x = p.width - 1; x > 8; --x) {
                if (sunBody(p.at(x, y)) && sunBody(p.at(x - 8, y))) {
                    if (x < p.width - 1) {
                        // About the view's centre, in hundreds of pixels: the fit stays well posed.
                        rim.emplace_back((x + 0.5 - 320.0) / kUnit, (y + 0.5 - 240.0) / kUnit);
                    }
                    break;
                }
            }
        }
        ASSERT_GT(rim.size(), 200u) << "the rim is not in view";
        double q[5];
        ASSERT_TRUE(fitConic(rim, q));
        double worst = 0.0;
        for (const auto& [x, y] : rim) {
            worst = std::max(worst, conicDistance(q, x, y) * kUnit);
        }
        EXPECT_LT(worst, 2.5) << "the rim strays from a smooth outline by " << worst << " pixels";
    }

    // The HUD's panels over the disc from 3, 1.5 and 1.1 radii (from 3 only the bottom middle one
    // lies wholly on it). Their text, orange about (190, 90, 25) and green about (60, 220, 60),
    // needs them darker than itself; over a full-bright disc they were about (115, 113, 82).
    struct Panel {
        const char* shot;
        int x0, y0, x1, y1;
    };
    const Panel panels[] = {
        {"sun_3.bmp", 245, 325, 395, 430}, {"sun_15.bmp", 10, 345, 160, 470},  {"sun_15.bmp", 245, 325, 395, 430},
        {"sun_11.bmp", 10, 345, 160, 470}, {"sun_11.bmp", 245, 325, 395, 430},
    };
    for (const Panel& panel : panels) {
        const Picture p = shotbmp::read(dir + "/" + panel.shot);
        ASSERT_EQ(p.width, 640) << panel.shot;
        double sum = 0.0;
        int count = 0;
        for (int y = panel.y0; y < panel.y1; ++y) {
            for (int x = panel.x0; x < panel.x1; ++x) {
                const Rgb& c = p.at(x, y);
                sum += c.r + c.g + c.b;
                ++count;
            }
        }
        EXPECT_LT(sum / count, 190.0) << panel.shot << " panel at " << panel.x0 << "," << panel.y0;
    }

    // From 1.5 radii the disc fills the view between the HUD's strips, even within a few steps:
    // no lighter patch or diamond on it.
    {
        const Picture p = shotbmp::read(dir + "/sun_15.bmp");
        ASSERT_EQ(p.width, 640);
        int lowest = 765;
        int highest = 0;
        int body = 0;
        for (int y = 140; y < 310; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const Rgb& c = p.at(x, y);
                if (sunBody(c)) {
                    lowest = std::min(lowest, c.r + c.g + c.b);
                    highest = std::max(highest, c.r + c.g + c.b);
                    ++body;
                }
            }
        }
        EXPECT_GT(body, 640 * 170 * 9 / 10) << "the disc does not fill the view from 1.5 radii";
        EXPECT_LE(highest - lowest, 24);
    }
}

}  // namespace
