// Viewports: projection, depth buffer, fog, and the change-cell grids with their clear,
// present and mask.
#include "engine/viewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/clip.h"
#include "engine/dirty.h"
#include "zwk/color.h"

namespace viewport_test {

namespace {

struct Presented {
    int32_t x0, y0, x1, y1;
};
std::vector<Presented> g_presented;

int record(int32_t, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    g_presented.push_back({x0, y0, x1, y1});
    return 0;
}

TEST(Viewport, FieldOfViewSpansTheLongerSide)
{
    Viewport* wide = viewportNew(nullptr, 0, 0, 640, 480, 640, nullptr, 320, 240, 1.5707964f, 1.2f, 1, 4096, 1, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_FLOAT_EQ(wide->tan_x, 1.0f);
    EXPECT_FLOAT_EQ(wide->scale_x, 320.0f);
    EXPECT_FLOAT_EQ(wide->tan_y, 480.0f / 1.2f / 640.0f);
    Viewport* tall = viewportNew(nullptr, 0, 0, 200, 400, 200, nullptr, 100, 200, 1.0f, 1.0f, 1, 4096, 1, 1);
    EXPECT_FLOAT_EQ(tall->tan_y, std::tan(0.5f));
    EXPECT_FLOAT_EQ(tall->scale_y, 400.0f / (2.0f * std::tan(0.5f)));
    EXPECT_FLOAT_EQ(tall->tan_x, 200.0f * std::tan(0.5f) / 400.0f);
    // Changing a viewport that is not current leaves the projection alone.
    viewportSetCurrent(wide);
    const float before = viewportProjection().scale_x;
    viewportSetFieldOfView(tall, 0.5f);
    EXPECT_FLOAT_EQ(viewportProjection().scale_x, before);
    viewportSetFieldOfView(wide, 1.0f);
    EXPECT_FLOAT_EQ(viewportProjection().scale_x, 640.0f / (2.0f * std::tan(0.5f)));
    viewportSetCurrent(nullptr);
    viewportFree(wide);
    viewportFree(tall);
}

// The drawing view loaded from a viewport lets go of its buffers when that viewport is freed, and
// only then: a line drawn afterwards must not reach freed memory.
TEST(Viewport, FreeingTheViewsViewportEmptiesTheView)
{
    std::vector<uint8_t> pixels(8 * 4);
    Viewport* kept = viewportNew(pixels.data(), 0, 0, 8, 4, 8, nullptr, 4, 2, 1.0f, 1.0f, 10, 110, 1, 1);
    Viewport* freed = viewportNew(pixels.data(), 0, 0, 8, 4, 8, nullptr, 4, 2, 1.0f, 1.0f, 10, 110, 1, 1);
    polyLoadViewport(freed);
    viewportFree(kept);
    EXPECT_EQ(polyGetView().viewport, freed) << "another viewport's end leaves the view alone";
    EXPECT_NE(polyGetView().depth, nullptr);
    viewportFree(freed);
    EXPECT_EQ(polyGetView().viewport, nullptr);
    EXPECT_EQ(polyGetView().depth, nullptr);
    EXPECT_EQ(polyGetView().pixels, nullptr);
}

TEST(Viewport, DepthBufferStartsFarthestAndFogRamps)
{
    Viewport* v = viewportNew(nullptr, 0, 0, 8, 4, 8, nullptr, 4, 2, 1.0f, 1.0f, 10, 110, 1, 1);
    viewportSetCurrent(v);
    ASSERT_NE(viewportGetDepthRow(3), nullptr);
    EXPECT_EQ(viewportGetDepthRow(3)[7], kDepthFar);
    EXPECT_EQ(viewportGetDepthRow(4), nullptr);
    EXPECT_EQ(viewportCurrentWidth(), 8);
    v->fog_start = 0.25f;
    v->fog_end = 0.75f;
    v->fog_base = 0.0f;
    v->fog_density = 0.8f;
    v->fog_slope = 0.8f;
    EXPECT_FLOAT_EQ(viewportFogValue(5.0f), 0.0f);   // nearer than the start (range x 0.25 = 25)
    EXPECT_FLOAT_EQ(viewportFogValue(50.0f), 0.4f);  // half way from 25 to 75
    EXPECT_FLOAT_EQ(viewportFogValue(90.0f), 0.8f);
    viewportSetCurrent(nullptr);
    EXPECT_EQ(viewportGetDepthRow(0), nullptr);
    viewportFree(v);
}

class Cells : public ::testing::Test {
protected:
    static constexpr int kW = 40;  // 3 cells across, the last 8 pixels wide
    static constexpr int kH = 20;  // 2 cells down
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kW * kH, 0xAA);
    Viewport* v = nullptr;

    void SetUp() override
    {
        g_presented.clear();
        v = viewportNew(buffer.data(), 100, 50, kW, kH, kW, record, 20, 10, 1.0f, 1.0f, 1, 100, 1, 1);
        ASSERT_NE(v, nullptr);
        viewportSetCurrent(v);
    }
    void TearDown() override
    {
        viewportSetCurrent(nullptr);
        viewportFree(v);
    }
};

TEST_F(Cells, FirstClearClearsAllThenCellsCoolDown)
{
    const uint8_t black = color_index_of_rgb555(0);
    EXPECT_EQ(buffer[5], black);  // set-up fills with black
    std::fill(buffer.begin(), buffer.end(), 0x55);
    viewportGetDepthRow(19)[39] = 7;
    viewportClearDirty();
    EXPECT_EQ(buffer[kW * kH - 1], v->clear_colour);
    EXPECT_EQ(viewportGetDepthRow(19)[39], kDepthFar);
    // Cleared cells are shown by the next present: one run per cell row, cut at the width.
    viewportPresentDirty();
    ASSERT_EQ(g_presented.size(), 2u);
    EXPECT_EQ(g_presented[0].x0, 100);
    EXPECT_EQ(g_presented[0].y0, 50);
    EXPECT_EQ(g_presented[0].x1, 100 + 16 * 3 - 1);
    EXPECT_EQ(g_presented[1].y0, 66);
    // Next clear: the cells drop to 0 and nothing more is shown.
    std::fill(buffer.begin(), buffer.end(), 0x55);
    viewportClearDirty();
    EXPECT_EQ(buffer[0], 0x55);
    g_presented.clear();
    viewportPresentDirty();
    EXPECT_TRUE(g_presented.empty());
}

TEST_F(Cells, MarkedRectanglesAndWholeViewInvalidation)
{
    viewportClearDirty();
    viewportClearDirty();
    viewportMarkRect(17, 3, 20, 4);  // cell (1, 0)
    std::fill(buffer.begin(), buffer.end(), 0x55);
    viewportClearDirty();
    EXPECT_EQ(buffer[16], v->clear_colour);
    EXPECT_EQ(buffer[15], 0x55);
    EXPECT_EQ(buffer[32], 0x55);
    EXPECT_EQ(buffer[16 * kW + 16], 0x55);  // the cell row below stays
    g_presented.clear();
    viewportPresentDirty();
    ASSERT_EQ(g_presented.size(), 1u);
    EXPECT_EQ(g_presented[0].x0, 116);
    EXPECT_EQ(g_presented[0].x1, 131);
    EXPECT_EQ(g_presented[0].y1, 65);
    // A rectangle ending left of its first cell marks nothing; marks clamp to the grid.
    viewportMarkRect(40, 0, 10, 0);
    viewportMarkPixel(-5, 99);
    EXPECT_EQ(v->full_rows[1][0], 2);
    // The whole view: one present of the full rectangle.
    viewportInvalidate();
    g_presented.clear();
    viewportPresentDirty();
    ASSERT_EQ(g_presented.size(), 1u);
    EXPECT_EQ(g_presented[0].x1, 100 + kW);
    EXPECT_EQ(g_presented[0].y1, 50 + kH);
}

TEST_F(Cells, ColourOnlyCellsKeepTheDepth)
{
    viewportClearDirty();
    viewportClearDirty();
    viewportGetDepthRow(0)[0] = 5;
    viewportInvalidateColour();
    viewportClearDirty();
    EXPECT_EQ(viewportGetDepthRow(0)[0], 5u);
    EXPECT_EQ(buffer[0], v->clear_colour);
}

TEST_F(Cells, MaskDrawsOverTheViewAndErases)
{
    std::vector<uint8_t> mask(kW * kH, 0);
    mask[3 * kW + 4] = 9;
    viewportSetMask(v, mask.data(), kW, kH);
    ASSERT_NE(v->mask, nullptr);
    std::fill(buffer.begin(), buffer.end(), 0x55);
    viewportDrawMask();
    EXPECT_EQ(buffer[3 * kW + 4], 9);
    EXPECT_EQ(buffer[3 * kW + 5], 0x55);
    viewportEraseMask();
    EXPECT_EQ(buffer[3 * kW + 4], color_index_of_rgb555(0));
}

TEST(Cells2, BufferWithBadPitchIsRefused)
{
    std::vector<uint8_t> buffer(64, 0);
    Viewport* v = viewportNew(buffer.data(), 0, 0, 8, 8, 0, nullptr, 4, 4, 1.0f, 1.0f, 1, 100, 1, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->buffer, nullptr);
    EXPECT_EQ(v->rows, nullptr);
    viewportSetCurrent(v);
    viewportClearDirty();  // nothing to clear, nothing written
    viewportPresentDirty();
    viewportSetCurrent(nullptr);
    viewportFree(v);
}

}  // namespace

}  // namespace viewport_test
