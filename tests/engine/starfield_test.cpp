/*
 * Draws the star background into a small 8-bit buffer and compares whole pictures. The fixture
 * builds a palette, a camera and a polygon view over its own buffers, and draw() then turns the
 * camera, sets it up, clears the buffer and draws the stars. Comparing the returned copies shows
 * that the stars depend on the direction of view alone. The other tests cover the clipping
 * rectangle and the colour ramp.
 */
#include "engine/starfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/clip.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "tests/engine/poly_fixture.h"
#include "zwk/color.h"

namespace starfield_test {

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

class StarfieldTest : public ::testing::Test {
protected:
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);
    std::vector<int32_t> depth = std::vector<int32_t>(kW * kH);
    Object3D* camera = nullptr;

    void SetUp() override
    {
        mathInitTables();
        std::vector<uint8_t> palette(768);
        // Index 215 is white, 5 x 51 = 255 in each component, and index 37 is (51, 0, 51). The
        // greys run from 0 to 234 in steps of 6.
        for (int i = 0; i < 256; ++i) {  // a 6 x 6 x 6 cube plus greys
            palette[static_cast<size_t>(i * 3)] = static_cast<uint8_t>(i < 216 ? (i / 36) * 51 : (i - 216) * 6);
            palette[static_cast<size_t>(i * 3 + 1)] =
                static_cast<uint8_t>(i < 216 ? ((i / 6) % 6) * 51 : (i - 216) * 6);
            palette[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(i < 216 ? (i % 6) * 51 : (i - 216) * 6);
        }
        color_reset();
        color_build_table_from_palette(palette.data(), nullptr);
        camera = objNew();
        polySetView(polyfixture::makeView(kW, kH, 1000.0f, pixels.data(), depth.data(), camera));
        starsReset();
        starsSetView(0, 0, kW, kH);
    }
    void TearDown() override
    {
        objFree(camera);
        color_reset();
    }

    // The order matters: polySetupCamera has to see the new orientation before starsDraw uses it.
    // The result is a copy, so later draws do not alter earlier pictures.
    std::vector<uint8_t> draw(float yaw)
    {
        objSetOrientation(camera, 0, yaw, 0);
        polySetupCamera();
        std::fill(pixels.begin(), pixels.end(), 0);
        starsDraw();
        return pixels;
    }
};

int litCount(const std::vector<uint8_t>& p)
{
    int n = 0;
    for (const uint8_t v : p) {
        n += v != 0 ? 1 : 0;
    }
    return n;
}

TEST_F(StarfieldTest, SameCameraSamePixels)
{
    const std::vector<uint8_t> a = draw(0.0f);
    const std::vector<uint8_t> b = draw(0.0f);
    // Without this, two blank pictures would count as equal.
    EXPECT_GT(litCount(a), 10);
    EXPECT_EQ(a, b);
}

TEST_F(StarfieldTest, TurningShowsOtherStarsAndKeepsTheirDirections)
{
    const std::vector<uint8_t> front = draw(0.0f);
    const std::vector<uint8_t> side = draw(static_cast<float>(M_PI / 2));
    EXPECT_NE(front, side);
    EXPECT_GT(litCount(side), 10);
    // A small turn shifts the field sideways: most stars stay lit one or more columns over.
    const std::vector<uint8_t> nudged = draw(0.02f);
    EXPECT_NE(front, nudged);
    // Back at yaw 0 after two turns, the picture must match exactly, so turning leaves nothing
    // behind in the star data.
    const std::vector<uint8_t> again = draw(0.0f);
    EXPECT_EQ(front, again);
}

TEST_F(StarfieldTest, StarsStayInsideTheViewRectangle)
{
    starsSetView(16, 8, 20, 10);
    const std::vector<uint8_t> p = draw(0.0f);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (p[static_cast<size_t>(y * kW + x)] != 0) {
                EXPECT_TRUE(x >= 16 && x < 36 && y >= 8 && y < 18) << x << "," << y;
            }
        }
    }
}

TEST_F(StarfieldTest, ColourRampBlendsTowardsTheTint)
{
    starsSetColour(0.0f, 0.0f, 1.0f, 0.5f);
    // Entry 31 is (0.5, 0.5, 1.0), entry 0 is (0, 0, 0.5).
    EXPECT_EQ(starsRampIndex(31), color_index_of_rgb555((16u << 10) | (16u << 5) | 31u));
    // Half of 31 is 15.5, rounded to 16.
    EXPECT_EQ(starsRampIndex(0), color_index_of_rgb555(16u));
    // With a weight of 0 the tint has no effect, so the top entry is plain white.
    starsSetColour(1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(starsRampIndex(31), color_index_of_rgb555(0x7FFF));
}

}  // namespace

}  // namespace starfield_test
