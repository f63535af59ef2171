// The starfield: its star kinds, twinkling within range, the dust's fade and a dust table grown to
// the density asked for.
#include "game/space/starfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/base/eventq.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_services.h"
#include "zwk/color.h"

namespace {

// Draws the starfield into a small 8-bit picture and checks the star table, the dust's count and
// fade, and the pixels. All tests share one viewport, camera and pixel buffer; the set-up resets
// the camera and pixels in place, selects the view and makes the stars again. Tests then turn or
// move the camera between showStarfield calls, as the stars and dust are placed from it. Density
// and the on/off switch outlive a test and have to be put back.
constexpr int kW = 160;
constexpr int kH = 120;

class SpaceStarfieldTest : public ::testing::Test {
protected:
    // The view and its pixels outlive the test: the engine keeps pointing at the last view set up.
    static inline std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 0);
    static inline Object3D camera{};
    // Made by the first set-up and reused by the later ones, so it must go on pointing at the same
    // camera and pixels.
    static inline Viewport* view = nullptr;

    void SetUp() override
    {
        // A grey palette: every lit pixel is an index above 0.
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 768; ++i) {
            // Three bytes in a row form one colour, so entry k becomes (k, k, k), from 0 up to 767
            // / 3 = 255.
            palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
        }
        color_reset();
        ASSERT_EQ(color_build_table_from_palette(palette.data(), nullptr), 0);
        // Assigned in place, since the viewport holds this object's address from test to test.
        camera = Object3D{};
        matIdentity(camera.orientation);
        std::fill(pixels.begin(), pixels.end(), 0);
        if (view == nullptr) {
            view = viewportNew(pixels.data(), 0, 0, kW, kH, kW, nullptr, kW / 2, kH / 2, 1.5707964f, 1.0f, 1.0f,
                               10000.0f, 1.0f, 0.0f);
        }
        viewportSetCamera(view, &camera);
        viewportSetCurrent(nullptr);
        viewportSetCurrent(view);
        polyRenderingOn();
        polySetupCamera();
        starfieldInit();
        // The capture stays open until TearDown reads it. Googletest allows one stdout capture at
        // a time, so a test here can't start its own.
        testing::internal::CaptureStdout();  // the ship module's texture report
    }
    void TearDown() override
    {
        // The last density test ends at 0, which would otherwise carry over into the next test.
        starfieldSetDensity(1.0f);
        starfieldShipDeleted(nullptr);
        viewportSetCurrent(nullptr);
        cameraFree();
        shipFreeAll();
        shipReleaseFreed();
        color_reset();
        shipFreeReportRegistry();
        eventQueueFree();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(SpaceStarfieldTest, StarsAreMadeOfTheThreeKindsAtLength16)
{
    int kinds[5] = {};
    const Star* stars = starfieldStars();
    for (int i = 0; i < kStarCount; ++i) {
        // These two checks are fatal because the kind is used as an index into the counts just
        // below.
        ASSERT_GE(stars[i].kind, kStarTwinkling);
        ASSERT_LE(stars[i].kind, kStarCross) << "no background definitions: no galaxies";
        ++kinds[stars[i].kind];
        const float* d = stars[i].direction;
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 16.0f, 1e-3f);
    }
    // Loose lower bounds: the mix of kinds may shift, but none of them may all but vanish.
    EXPECT_GT(kinds[kStarTwinkling], 50);
    EXPECT_GT(kinds[kStarPoint], 100);
    EXPECT_GT(kinds[kStarCross], 50);
    // The same sky every time.
    const float first = stars[17].direction[1];
    // Making the stars a second time must give star 17 exactly the same direction, so the
    // comparison has no tolerance.
    starfieldInit();
    EXPECT_EQ(starfieldStars()[17].direction[1], first);
}

TEST_F(SpaceStarfieldTest, TwinklingStaysInRange)
{
    // 300 frames of 0.05 radians come to about 15 radians, more than two full turns about the y
    // axis.
    for (int frame = 0; frame < 300; ++frame) {
        showStarfield(view);
        // Turn a little each frame so that every part of the sky passes the view.
        const float a = 0.05f * static_cast<float>(frame);
        camera.orientation.m[0][0] = std::cos(a);
        camera.orientation.m[0][2] = std::sin(a);
        camera.orientation.m[2][0] = -std::sin(a);
        camera.orientation.m[2][2] = std::cos(a);
    }
    for (int i = 0; i < kStarCount; ++i) {
        const Star& s = starfieldStars()[i];
        if (s.kind == kStarTwinkling) {
            EXPECT_GE(s.intensity, 0);
            EXPECT_LE(s.intensity, 65535);
        }
    }
}

TEST_F(SpaceStarfieldTest, DustFadesOutAt16384)
{
    struct Case {
        float depth;
        float intensity;
    };
    // The fade starts at 0.8 * 16384 = 13107.2 and falls in a straight line to 0 at 16384. At
    // 14745.6 half of that stretch is left: 1638.4 / 3276.8 = 0.5. Past the end the result stays
    // at 0 and doesn't go negative.
    const Case cases[] = {{4.0f, 1.0f}, {13107.1f, 1.0f}, {13107.2f, 1.0f}, {14745.6f, 0.5f}, {16384.0f, 0.0f},
                          {20000.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(starfieldDustIntensity(c.depth), c.intensity, 1e-4f) << c.depth;
    }
}

TEST_F(SpaceStarfieldTest, ADensityAboveOneGrowsTheDustTable)
{
    Ship* player = shipNew();
    shipSetPlayer(player);
    // The largest density comes first, so the table grows before the count drops to half the
    // records and then to none.
    for (float density : {2.5f, 0.5f, 0.0f}) {
        starfieldSetDensity(density);
        EXPECT_EQ(starfieldDustCount(), static_cast<int>(density * kStarDustRecords));
        for (int frame = 0; frame < 3; ++frame) {
            camera.position.z += 50.0f;
            showStarfield(view);  // every record placed and tested: no write past the table
        }
    }
    EXPECT_EQ(starfieldToggle(), 0);
    // Cleared so that the count below sees only what the switched-off draw writes.
    std::fill(pixels.begin(), pixels.end(), 0);
    showStarfield(view);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), kW * kH) << "switched off";
    // The switch outlives the test, so the second toggle also leaves the stars on for the next
    // one.
    EXPECT_EQ(starfieldToggle(), 1);
}

}  // namespace
