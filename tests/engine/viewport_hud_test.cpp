// HUD polygons: the per-frame and per-polygon limits, and the overlay records they become on the
// device: at the HUD depth, coloured by their light, after the scene.
#include "engine/viewport_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/poly.h"
#include "engine/poly_deferred.h"
#include "engine/viewport.h"
#include "tests/engine/device_fixture.h"

namespace viewport_hud_test {

namespace {

constexpr int kW = 32;
constexpr int kH = 24;

std::string g_messages;

// The engine takes a plain function pointer, so the text gathers in a global. Appending lets a
// test see repeated or unexpected messages too.
void collect(const char* text)
{
    g_messages += text;
}

class HudTest : public ::testing::Test {
protected:
    HostDirectDraw* dd = nullptr;
    Viewport* view = nullptr;
    // One byte per pixel, rows kW apart. The viewport draws into this memory, so TearDown frees
    // the viewport before the vector goes.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);

    void SetUp() override
    {
        g_messages.clear();
        mathInitTables();
        engineSetMessageCallback(collect);
        ASSERT_TRUE(testdevice::open(&dd, kW, kH));
        polyInit();
        hudResetFrame();
        view = viewportNew(pixels.data(), 0, 0, kW, kH, kW, nullptr, kW / 2, kH / 2, 1.5707964f, 1.0f, 1.0f, 10000.0f,
                           1.0f, 0.0f);
        viewportSetCurrent(view);
    }

    void TearDown() override
    {
        // Queued polygons are dropped before polyExit, and the viewport stops being current before
        // it is freed. The HUD depth outlives a test, so it goes back to 0.
        polyResetTranslucentQueue();
        polyResetOverlayQueue();
        polyExit();
        hudSetDepth(0);
        viewportSetCurrent(nullptr);
        viewportFree(view);
        testdevice::close(dd);
        engineSetMessageCallback(nullptr);
    }
};

TEST_F(HudTest, LimitedPerFrameAndDrawnOverTheScene)
{
    ASSERT_EQ(d3d_BeginFrame(), 1);
    const HudPoint quad[4] = {{1, 1, 0, 0}, {9, 1, 0, 0}, {9, 9, 0, 0}, {1, 9, 0, 0}};
    hudSetDepth(2147418112);
    // All 32 points coincide, since only their number matters here: 32 is refused and 31 accepted.
    std::vector<HudPoint> many(32, HudPoint{1, 1, 0, 0});
    EXPECT_EQ(hudPolygonOpaque(many.data(), 32, 1, 1, 1, 1), 0);
    // An exact match also shows that nothing else was reported since SetUp.
    EXPECT_EQ(g_messages, "Too many points on HUD polygon.\n");
    EXPECT_EQ(hudPolygonOpaque(many.data(), 31, 1, 1, 1, 1), 1);
    // Starts at 1 because the 31-point polygon already took a place; the refused one took none.
    for (int i = 1; i < kHudMaxPolygons; ++i) {
        EXPECT_EQ(hudPolygon(quad, 4, 1.0f, 0.5f, 0.0f, 1.0f, 0), 1) << i;
    }
    EXPECT_EQ(hudPolygon(quad, 4, 1.0f, 0.5f, 0.0f, 1.0f, 0), 0);  // the 65th
    EXPECT_EQ(polyDeferredCount(1), kHudMaxPolygons);
    // Opaque and lit HUD polygons alike go to list 1.
    EXPECT_EQ(polyDeferredCount(0), 0);
    engineRenderScene();
    EXPECT_EQ(polyDeferredCount(1), 0);
    // After the 31 points of the first polygon, the quads: at the HUD depth, red by their light,
    // opaque, no fog.
    const auto* tl = reinterpret_cast<const D3DTLVERTEX*>(d3d_BatchVertices().data);
    ASSERT_GE(d3d_BatchVertexCount(), 31 + 4);
    const D3DTLVERTEX& corner = tl[31];
    EXPECT_FLOAT_EQ(corner.sx, 1.0f);
    EXPECT_FLOAT_EQ(corner.sy, 1.0f);
    // The depth set above is 32767 * 65536, and sz comes out as the reciprocal of its upper 16
    // bits.
    EXPECT_FLOAT_EQ(corner.sz, 1.0f / 32767.0f);
    // The shift leaves alpha and red together, so 0xFFFF means both are 255.
    EXPECT_EQ(corner.color >> 16, 0xFFFFu);
    EXPECT_EQ(corner.color & 0xFF, 0u);
    EXPECT_EQ(corner.specular >> 24, 255u);
    // The next frame takes HUD polygons again.
    EXPECT_EQ(hudPolygon(quad, 4, 1, 1, 1, 1, 0), 1);
    engineRenderScene();
    d3d_EndFrameIfOpen();
}

TEST_F(HudTest, NothingIsQueuedWithoutATargetBuffer)
{
    viewportSetCurrent(nullptr);
    // Same view as the fixture's except for the null buffer. The fixture's own view stays
    // allocated for TearDown to free.
    Viewport* bare =
        viewportNew(nullptr, 0, 0, kW, kH, kW, nullptr, kW / 2, kH / 2, 1.5707964f, 1.0f, 1.0f, 10000.0f, 1.0f, 0.0f);
    viewportSetCurrent(bare);
    const HudPoint tri[3] = {{1, 1, 0, 0}, {9, 1, 0, 0}, {1, 9, 0, 0}};
    EXPECT_EQ(hudPolygonOpaque(tri, 3, 1, 1, 1, 1), 1);  // accepted, but nowhere to go
    EXPECT_EQ(polyDeferredCount(1), 0);
    viewportSetCurrent(nullptr);
    viewportFree(bare);
}

}  // namespace

}  // namespace viewport_hud_test
