/*
 * Draws single lines, points and outlines straight into a 12 x 8 view and checks the colour and
 * depth arrays pixel by pixel. The primitives get screen positions in 16.16 form, and the fixture
 * clears the view before each test so that the first thing drawn passes the depth test. Polygon
 * tests go by way of the shared vertex records: a WorkPolygon holds only indices into them, so the
 * records have to be filled first.
 */
#include "engine/raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/poly_fixture.h"
#include "zwk/color.h"

namespace raster_test {

namespace {

constexpr int kW = 12;
constexpr int kH = 8;

class RasterTest : public ::testing::Test {
protected:
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);
    std::vector<int32_t> depth = std::vector<int32_t>(kW * kH);

    void SetUp() override
    {
        mathInitTables();
        polyfixture::useGreyRamp();
        polySetView(polyfixture::makeView(kW, kH, 1000.0f, pixels.data(), depth.data()));
        // The clear also fills the depth array with 0x7FFFFFFF, the farthest value. The zeros it
        // starts with would hide everything drawn.
        polyClearView8(0);
    }
    void TearDown() override { color_reset(); }

    // '.' for the background, '#' for the given colour, '?' for anything else.
    std::string frame(uint8_t colour) const
    {
        std::string s;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint8_t p = pixels[static_cast<size_t>(y * kW + x)];
                s += p == 0 ? '.' : (p == colour ? '#' : '?');
            }
            s += '\n';
        }
        return s;
    }
};

ScreenPoint at(int x, int y, int32_t depth)
{
    // Multiplying by 65536 makes whole pixels into 16.16 values, also for negative positions
    // outside the view. The depth is passed on unscaled.
    return ScreenPoint{x * 65536, y * 65536, depth};
}

TEST_F(RasterTest, ExactLinesGolden)
{
    // Both end points are drawn, so columns 1 to 10 are filled. The diagonal meets this line at
    // (6, 1) and the clipped one at (2, 5), where it does not show separately because the colour
    // is the same.
    polyDrawExactLine8(at(1, 1, 100), at(10, 1, 100), 200);
    polyDrawExactLine8(at(0, 7, 100), at(7, 0, 100), 200);
    polyDrawExactLine8(at(-5, 5, 100), at(20, 5, 100), 200);  // clipped at both sides
    polyDrawExactLine8(at(3, -9, 100), at(9, -2, 100), 200);  // wholly above
    const std::string expected = ".......#....\n"
                                 ".##########.\n"
                                 ".....#......\n"
                                 "....#.......\n"
                                 "...#........\n"
                                 "############\n"
                                 ".#..........\n"
                                 "#...........\n";
    EXPECT_EQ(frame(200), expected);
}

TEST_F(RasterTest, DepthTestKeepsTheNearerLine)
{
    polyDrawExactLine8(at(0, 3, 500), at(11, 3, 500), 100);
    polyDrawExactLine8(at(0, 3, 900), at(5, 3, 900), 150);   // farther: hidden
    polyDrawExactLine8(at(6, 3, 200), at(11, 3, 200), 180);  // nearer: drawn over
    std::string row;
    for (int x = 0; x < kW; ++x) {
        row += std::to_string(pixels[static_cast<size_t>(3 * kW + x)]) + " ";
    }
    // Columns 0 to 5 keep 100 since 900 is farther than 500; columns 6 to 11 change to 180 since
    // 200 is nearer.
    EXPECT_EQ(row, "100 100 100 100 100 100 180 180 180 180 180 180 ");
    // A hidden line must leave the stored depth alone as well: 500 stays, not 900. The last check
    // shows that a row without lines still holds the cleared value.
    EXPECT_EQ(depth[3 * kW + 0], 500);
    EXPECT_EQ(depth[3 * kW + 11], 200);
    EXPECT_EQ(depth[0], 0x7FFFFFFF);
}

TEST_F(RasterTest, ShadedLinesGoThroughTheIntensityTable)
{
    // Intensities are in 16.16 form, so 0x10000 is 1.0 and leaves both ends equal to a direct
    // table lookup.
    polyDrawLine8(at(0, 0, 10), 0x10000, at(11, 0, 10), 0x10000, 128);
    EXPECT_EQ(pixels[0], color_shade(0x10000, 128));
    EXPECT_EQ(pixels[11], color_shade(0x10000, 128));
    // Brighter than 2.0 is held at 1.99: column 254.
    polyDrawLine8(at(0, 2, 10), 0x40000, at(11, 2, 10), 0x40000, 128);
    EXPECT_EQ(pixels[2 * kW], color_shade(0x1FD70, 128));
    // From dark to full along the row.
    polyDrawLine8(at(0, 4, 10), 0, at(11, 4, 10), 0x10000, 255);
    EXPECT_EQ(pixels[4 * kW], color_shade(0, 255));
    EXPECT_EQ(pixels[4 * kW + 11], color_shade(0x10000, 255));
    // Intensity rises along the row, but neighbouring steps can fall on the same palette entry, so
    // equality is allowed.
    EXPECT_LE(pixels[4 * kW + 3], pixels[4 * kW + 8]);
}

TEST_F(RasterTest, GouraudLineRunsBetweenTwoColours)
{
    polyDrawGouraudLine8(at(0, 6, 10), 8, at(11, 6, 10), 248);
    // Colours are blended as RGB555, so an end pixel is the palette entry found for that reduced
    // colour and may differ from the index passed in. The expected value makes the same round
    // trip.
    EXPECT_EQ(pixels[6 * kW], color_index_of_rgb555(color_rgb555_of_index(8)));
    EXPECT_EQ(pixels[6 * kW + 11], color_index_of_rgb555(color_rgb555_of_index(248)));
    for (int x = 1; x < kW; ++x) {
        EXPECT_GE(pixels[static_cast<size_t>(6 * kW + x)], pixels[static_cast<size_t>(6 * kW + x - 1)]);
    }
}

TEST_F(RasterTest, PointsAndVertexDepths)
{
    // Adding 0x7FFF, just under half a pixel, must still land in column 3.
    polyDrawPoint8(ScreenPoint{3 * 65536 + 0x7FFF, 2 * 65536, 40}, 0x10000, 255);
    EXPECT_EQ(pixels[2 * kW + 3], color_shade(0x10000, 255));
    polyDrawPoint8(ScreenPoint{3 * 65536, 2 * 65536, 50}, 0x10000, 100);  // behind: kept
    EXPECT_EQ(pixels[2 * kW + 3], color_shade(0x10000, 255));
    polyDrawPoint8(ScreenPoint{-65536, 0, 1}, 0x10000, 100);  // outside: ignored

    VertexRecord* r = polyVertexRecords();
    // The records are shared and may hold values from earlier drawing, so each is cleared before
    // its fields are set.
    r[0] = VertexRecord{};
    r[0].screenX = 5.2f;
    r[0].screenY = 6.6f;
    r[0].depth = 2.0f;
    r[1] = VertexRecord{};
    // Column 40 is outside the 12 columns, so this vertex must be left out while the first is
    // still written.
    r[1].screenX = 40.0f;
    WorkPolygon p{};
    p.vertices[0] = 0;
    p.vertices[1] = 1;
    p.count = 2;
    polyWriteVertexDepths(&p);
    // Positions are rounded to the nearest pixel: (5.2, 6.6) goes to column 5, row 7, and the
    // depth 2.0 is stored in 16.16 form. The pixel itself stays 0, as only depth is written.
    EXPECT_EQ(depth[7 * kW + 5], 2 * 65536);
    EXPECT_EQ(pixels[7 * kW + 5], 0);
}

TEST_F(RasterTest, OutlineClosesThePolygon)
{
    VertexRecord* r = polyVertexRecords();
    const float corners[4][2] = {{2, 1}, {9, 1}, {9, 6}, {2, 6}};
    WorkPolygon p{};
    for (int i = 0; i < 4; ++i) {
        r[i] = VertexRecord{};
        r[i].screenX = corners[i][0];
        r[i].screenY = corners[i][1];
        r[i].depth = 10.0f;
        // The polygon stores record numbers, not coordinates, and their order sets which corners
        // are joined.
        p.vertices[i] = i;
    }
    p.count = 4;
    p.colourIndex = 77;
    polyDrawOutline8(&p, 1);
    // Three edges join neighbouring vertices; the left side, column 2 from row 6 back up to row 1,
    // comes only from joining the last vertex to the first.
    EXPECT_EQ(frame(77), "............\n"
                         "..########..\n"
                         "..#......#..\n"
                         "..#......#..\n"
                         "..#......#..\n"
                         "..#......#..\n"
                         "..########..\n"
                         "............\n");
}

}  // namespace

}  // namespace raster_test
