/*
 * Runs the 8-bit drawing routines on small canvases and compares single bytes or pixel counts with
 * values worked out by hand. A drawing test passes the canvas memory together with its row pitch,
 * draws in colours that differ from the background, then reads the result back from the same
 * memory. The rectangle test draws nothing: it works on coordinates and on linked nodes from a
 * shared pool, so it empties that pool before and after and compares the memory block counts.
 */
#include "zwk/draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "zwk/memory.h"

namespace {

// One byte per pixel and no padding between rows, so the pitch handed to the routines is W. Pixels
// start at 0, which makes count(0) the number left blank.
struct Canvas {
    static constexpr int W = 32;
    static constexpr int H = 32;
    std::vector<uint8_t> px = std::vector<uint8_t>(W * H, 0);
    uint8_t* p() { return px.data(); }
    // There is no range check: x = 32 would read the first pixel of the next row.
    int at(int x, int y) const { return px[static_cast<size_t>(y * W + x)]; }
    int count(int colour) const
    {
        int n = 0;
        for (uint8_t v : px) {
            n += v == colour;
        }
        return n;
    }
};

TEST(DrawLine, CountsAndEnds)
{
    struct Case {
        int x1, y1, x2, y2, expected;
    };
    // Columns 10 to 20 span 11 pixels but 10 are expected, in either drawing direction; rows 10 to
    // 20 give the full 11.
    const Case cases[] = {
        {5, 5, 5, 5, 1},     // one point
        {10, 3, 20, 3, 10},  // horizontal leaves the last pixel
        {20, 3, 10, 3, 10},
        {4, 10, 4, 20, 11},  // vertical includes both ends
    };
    for (const Case& c : cases) {
        Canvas canvas;
        pixels_draw_line(canvas.p(), Canvas::W, c.x1, c.y1, c.x2, c.y2, 7);
        EXPECT_EQ(canvas.count(7), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(DrawLine, DiagonalsHitBothEndsAndStayConnected)
{
    // Shallow and steep slopes, some running up or to the left: {0, 0, 31, 9} moves mainly in x,
    // {3, 1, 9, 30} mainly in y.
    const int ends[][4] = {{0, 0, 31, 9}, {2, 30, 29, 1}, {3, 1, 9, 30}, {0, 0, 7, 6}, {30, 3, 1, 8}};
    for (const auto& e : ends) {
        Canvas c;
        pixels_draw_line(c.p(), Canvas::W, e[0], e[1], e[2], e[3], 9);
        EXPECT_EQ(c.at(e[0], e[1]), 9);
        EXPECT_EQ(c.at(e[2], e[3]), 9);
        // Every set pixel but the ends has a set 8-neighbour on each side of the walk: check
        // there is no gap by flood-filling from one end.
        std::vector<int> seen(Canvas::W * Canvas::H, 0);
        std::vector<int> stack = {e[1] * Canvas::W + e[0]};
        seen[stack[0]] = 1;
        int reached = 0;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++reached;
            const int x = i % Canvas::W;
            const int y = i / Canvas::W;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < Canvas::W && ny < Canvas::H && c.at(nx, ny) == 9 &&
                        !seen[ny * Canvas::W + nx]) {
                        // Marking a pixel when it is pushed, not when it is popped, keeps it from
                        // being stacked twice. So reached counts distinct pixels and equals
                        // count(9) only if the line has no gap.
                        seen[ny * Canvas::W + nx] = 1;
                        stack.push_back(ny * Canvas::W + nx);
                    }
                }
            }
        }
        EXPECT_EQ(reached, c.count(9));
    }
}

TEST(DrawShapes, FrameCircleAndTile)
{
    Canvas f;
    pixels_draw_frame(f.p(), Canvas::W, 4, 2, 4, 9, 3);  // left = right: one column
    EXPECT_EQ(f.count(3), 8);
    Canvas box;
    // 5 columns by 4 rows: 2 * 5 + 2 * 4 less the 4 shared corners is 14.
    pixels_draw_frame(box.p(), Canvas::W, 1, 1, 5, 4, 3);
    EXPECT_EQ(box.count(3), 14);
    EXPECT_EQ(box.at(5, 4), 3);

    Canvas circle;
    pixels_draw_circle(circle.p(), Canvas::W, 16, 16, 10, 5);
    // Centre 16 and radius 10 put the extremes at 6 and 26; the centre stays 0 because the circle
    // is not filled.
    EXPECT_EQ(circle.at(16, 6), 5);
    EXPECT_EQ(circle.at(26, 16), 5);
    EXPECT_EQ(circle.at(6, 16), 5);
    EXPECT_EQ(circle.at(16, 16), 0);

    // Four header bytes, written by tile_set_size, come before the 3 by 2 pixels.
    uint8_t tile[4 + 6] = {};
    tile_set_size(tile, 3, 2);
    for (int i = 0; i < 6; ++i) {
        tile[4 + i] = static_cast<uint8_t>(10 + i);
    }
    Canvas t;
    // 22 mod 3 and 11 mod 2 are both 1, so the canvas origin shows tile pixel (1, 1), value 14.
    // Two columns right wraps to tile column 0, value 13; one row down wraps to tile row 0, value
    // 11.
    pixels_tile(t.p(), 5, 3, Canvas::W, tile, 3 * 7 + 1, 2 * 5 + 1);  // offsets wrap
    EXPECT_EQ(t.at(0, 0), 10 + 1 * 3 + 1);
    EXPECT_EQ(t.at(2, 0), 10 + 1 * 3 + 0);
    EXPECT_EQ(t.at(0, 1), 10 + 0 * 3 + 1);
}

TEST(DrawCopies, TransparentMirroredScaledAndSwap)
{
    const uint8_t src[6] = {1, 0, 2, 0, 3, 4};
    Canvas c;
    // A background of 9 tells a skipped source 0 from a written one.
    c.px.assign(c.px.size(), 9);
    pixels_copy_transparent(src, 3, 2, 3, c.p(), Canvas::W);
    EXPECT_EQ(c.at(0, 0), 1);
    EXPECT_EQ(c.at(1, 0), 9);
    EXPECT_EQ(c.at(0, 1), 9);
    pixels_copy_transparent(src, 0, 2, 3, c.p() + 10, Canvas::W);  // width 0 touches nothing
    EXPECT_EQ(c.at(10, 0), 9);

    Canvas m;
    pixels_copy_mirrored(src, 3, 2, 3, m.p(), Canvas::W);
    EXPECT_EQ(m.at(0, 0), 2);
    EXPECT_EQ(m.at(2, 0), 1);
    EXPECT_EQ(m.at(0, 1), 4);

    Canvas s;
    const uint8_t two[4] = {1, 2, 3, 4};
    // Doubling turns a source pixel into a 2 by 2 block: (3, 0) comes from source (1, 0) and (2,
    // 3) from source (1, 1).
    pixels_copy_scaled(two, 2, 2, 2, s.p(), 4, 4, Canvas::W);
    EXPECT_EQ(s.at(1, 1), 1);
    EXPECT_EQ(s.at(3, 0), 2);
    EXPECT_EQ(s.at(2, 3), 4);
    Canvas r;
    pixels_copy_scaled(two, 2, 2, 2, r.p(), 1, 1, Canvas::W);
    EXPECT_EQ(r.count(0), Canvas::W * Canvas::H - 1);

    Canvas w;
    w.px[0] = 1;
    w.px[1] = 2;
    pixels_swap_colors(w.p(), 2, 1, Canvas::W, 1, 2);
    EXPECT_EQ(w.at(0, 0), 2);
    EXPECT_EQ(w.at(1, 0), 1);
    pixels_swap_colors(w.p(), 2, 1, Canvas::W, 1, 1);
    EXPECT_EQ(w.at(0, 0), 2);
}

TEST(DrawOutline, BordersAShapeWithoutLeavingTheArea)
{
    Canvas c;
    for (int y = 3; y < 6; ++y) {
        for (int x = 3; x < 6; ++x) {
            c.px[static_cast<size_t>(y * Canvas::W + x)] = 1;
        }
    }
    c.px[static_cast<size_t>(4 * Canvas::W)] = 1;  // touches the left edge
    // The area is 8 by 8 within a pitch of 32. The byte before (0, 4) is (31, 3), which lies on
    // the row above and outside the area.
    pixels_outline(c.p(), 8, 8, Canvas::W, 7);
    EXPECT_EQ(c.at(2, 4), 7);
    EXPECT_EQ(c.at(6, 4), 7);
    EXPECT_EQ(c.at(4, 2), 7);
    EXPECT_EQ(c.at(4, 6), 7);
    EXPECT_EQ(c.at(4, 4), 1);
}

TEST(RectLists, IntersectSubtractAndClip)
{
    // The node pool is shared: start from an empty one and count this test's blocks only.
    rectlist_free_pool();
    const auto blocks = memory_stats().blocks;
    Rect32 out;
    const Rect32 a = {0, 0, 10, 10};
    const Rect32 b = {10, 0, 20, 10};
    // Edges are inclusive, so rectangles that share only column 10 still intersect; 0 reports a
    // hit and -1 a miss.
    ASSERT_EQ(rect_intersect(&a, &b, &out), 0);
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.right, 10);
    const Rect32 far = {30, 30, 40, 40};
    EXPECT_EQ(rect_intersect(&a, &far, &out), -1);
    EXPECT_EQ(out.right, 10);

    const Rect32 inner = {3, 3, 5, 5};
    RectNode* list = rectlist_alloc();
    list->rect = a;
    list->next = nullptr;
    rectlist_clip(&list, &inner);
    int n = 0;
    int area = 0;
    for (RectNode* p = list; p != nullptr; p = p->next) {
        ++n;
        area += (p->rect.right - p->rect.left + 1) * (p->rect.bottom - p->rect.top + 1);
    }
    EXPECT_EQ(n, 4);
    // Inclusive edges make a 11 by 11 and inner 3 by 3, so the pieces must add up to 112.
    EXPECT_EQ(area, 121 - 9);
    const Rect32 all = {-5, -5, 50, 50};
    // The head is passed by address because clipping can remove the first node; here the whole
    // list goes.
    rectlist_clip(&list, &all);
    EXPECT_EQ(list, nullptr);

    RectNode* parts = rect_subtract(&a, &inner);
    n = 0;
    for (RectNode* p = parts; p != nullptr; p = p->next) {
        ++n;
    }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(parts->rect.bottom, 2);  // top band first
    rectlist_free_list(parts);
    EXPECT_EQ(rect_subtract(&inner, &a), nullptr);
    rectlist_free_pool();
    EXPECT_EQ(memory_stats().blocks, blocks);
}

}  // namespace
