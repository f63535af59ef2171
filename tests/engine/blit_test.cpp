// Run-length images: round trips, growth of the encoder, cut runs, and 16-bit blits into the
// device's back buffer.
#include "engine/blit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "tests/engine/device_fixture.h"
#include "zwk/color.h"

namespace {

std::vector<uint8_t> picture(int w, int h, uint32_t seed)
{
    std::vector<uint8_t> img(static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; ++i) {
        seed = seed * 1103515245u + 12345u;
        img[i] = (seed >> 16) % 3 == 0 ? 0 : static_cast<uint8_t>(1 + (seed >> 20) % 255);
    }
    return img;
}

TEST(Rle, RoundTripsThroughEveryDecoder)
{
    struct Case {
        int w, h;
        uint32_t seed;
    };
    // Small, single-pixel, and wide noisy images whose encoding outgrows the first work area.
    for (const Case& c : {Case{5, 3, 1}, Case{1, 1, 2}, Case{333, 17, 3}, Case{64, 64, 4}}) {
        const std::vector<uint8_t> img = picture(c.w, c.h, c.seed);
        uint8_t* rle = rleEncodeMask(img.data(), c.w, c.h);
        ASSERT_NE(rle, nullptr);
        std::vector<uint8_t> back(img.size(), 0);
        rleBlit8(rle, c.w, c.h, back.data(), c.w);
        EXPECT_EQ(back, img) << c.w;
        for (int y = 0; y < c.h; y += 7) {
            for (int x = 0; x < c.w; x += 5) {
                ASSERT_EQ(rleGetPixel(rle, c.w, c.h, x, y), img[y * c.w + x]) << x << "," << y;
            }
        }
        std::vector<uint8_t> erased(img.size(), 9);
        rleErase8(rle, c.w, c.h, erased.data(), c.w, 0);
        for (size_t i = 0; i < img.size(); ++i) {
            ASSERT_EQ(erased[i], img[i] != 0 ? 0 : 9);
        }
        rleFree(rle);
    }
    EXPECT_EQ(rleEncodeMask(nullptr, 4, 4), nullptr);
    const uint8_t one = 1;
    EXPECT_EQ(rleEncodeMask(&one, 0, 1), nullptr);
}

TEST(Rle, EncodingLayout)
{
    // Row 1: skip 2, literal 3 (padded to 4); row 2: literal 5 (padded to 8).
    const uint8_t img[] = {0, 0, 7, 8, 9, 1, 2, 3, 4, 5};
    uint8_t* rle = rleEncodeMask(img, 5, 2);
    ASSERT_NE(rle, nullptr);
    const uint8_t expect[] = {2, 0, 0, 0x80, 3, 0, 0, 0, 7, 8, 9, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rle, expect, sizeof expect), 0);
    rleFree(rle);
}

TEST(Rle, RunsPastTheRowAreCut)
{
    // A literal run claiming 200 pixels in a row of 4, then a second row.
    uint8_t rle[4 + 4 + 4 + 4] = {200, 0, 0, 0, 1, 2, 3, 4, 4, 0, 0, 0x80};
    std::vector<uint8_t> dest(8, 0xEE);
    rleBlit8(rle, 4, 1, dest.data(), 4);
    EXPECT_EQ(dest[3], 4);
    EXPECT_EQ(dest[4], 0xEE);  // nothing past the image
    EXPECT_EQ(rleGetPixel(rle, 4, 1, 9, 0), 0);
}

class Blit16 : public ::testing::Test {
protected:
    HostDirectDraw* dd = nullptr;
    uint16_t table16[256];

    void SetUp() override
    {
        ASSERT_TRUE(testdevice::open(&dd, 16, 16));
        for (int i = 0; i < 256; ++i) {
            table16[i] = static_cast<uint16_t>(i * 0x0101);
        }
        d3d_SetScreenColorTable(table16);
    }
    void TearDown() override
    {
        d3d_SetScreenColorTable(nullptr);
        testdevice::close(dd);
    }
    uint16_t pixel(int x, int y)
    {
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        uint16_t p;
        std::memcpy(&p, g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch + x * 2, 2);
        d3d_UnlockBuffer();
        return p;
    }
};

TEST_F(Blit16, RleAndImageBlitsClipToTheSurface)
{
    const uint8_t img[] = {0, 5, 6, 0};
    uint8_t* rle = rleEncodeMask(img, 2, 2);
    EXPECT_EQ(rleBlitMask16(rle, 2, 2, 0, 0), 0);  // no frame yet: the lock fails
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    ASSERT_EQ(rleBlitMask16(rle, 2, 2, 3, 4), 1);
    EXPECT_EQ(pixel(3, 4), 0);
    EXPECT_EQ(pixel(4, 4), 0x0505);
    EXPECT_EQ(pixel(3, 5), 0x0606);
    const uint32_t table[256] = {0, 0, 0, 0, 0, 0x1ABCD, 0x2BCDE};
    ASSERT_EQ(spriteBlitRle16(rle, 2, 2, 15, 15, table), 1);  // mostly off the surface
    ASSERT_EQ(imageBlit16(img, 2, 2, 2, -1, 0), 1);
    EXPECT_EQ(pixel(0, 0), 0x0505);
    EXPECT_EQ(pixel(0, 1), 0);
    rleFree(rle);
    d3d_EndFrameIfOpen();
}

TEST_F(Blit16, AlphaRunsBlendAndClip)
{
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    // One row of 4: opaque 2, blended 1 at 128, skip 1; image indices 255.
    const uint8_t image[] = {255, 255, 255, 255};
    const uint8_t runs[] = {0x40, 2, 0x00, 1, 128, 0, 0x80, 1};
    ASSERT_EQ(alphaRleBlit16Clipped(image, 4, 0, 0, runs, sizeof runs, 1, 0, 3, 0), 1);
    EXPECT_EQ(pixel(0, 0), 0);       // left of the clip
    EXPECT_EQ(pixel(1, 0), 0xFFFF);  // opaque
    const uint16_t half = pixel(2, 0);
    EXPECT_EQ(half >> 11, 15);  // 31 x 128 / 256
    EXPECT_EQ(pixel(3, 0), 0);  // skipped
    d3d_EndFrameIfOpen();
}

// Runs that end before the rows the clip asks for end the drawing there: a movie's alpha record
// may be cut short, and nothing past its bytes is read.
TEST_F(Blit16, AlphaRunsCutShortEndTheDrawing)
{
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    const uint8_t image[] = {255, 255, 255, 255, 255, 255};
    // Row 0 opaque; row 1 has a header only, then a blended run whose alphas are missing.
    const uint8_t runs[] = {0x40, 2, 0x40, 1, 0x00, 3};
    ASSERT_EQ(alphaRleBlit16Clipped(image, 2, 0, 0, runs, sizeof runs, 0, 0, 1, 2), 1);
    EXPECT_EQ(pixel(0, 0), 0xFFFF);
    EXPECT_EQ(pixel(1, 0), 0xFFFF);
    EXPECT_EQ(pixel(0, 1), 0xFFFF);
    EXPECT_EQ(pixel(1, 1), 0);
    EXPECT_EQ(pixel(0, 2), 0);
    d3d_EndFrameIfOpen();
}

TEST_F(Blit16, TintAndFrontBlits)
{
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    table16[200] = 0xF800;  // red
    const uint8_t tint[] = {8, 0, 40};
    ASSERT_EQ(imageBlit16Tinted(tint, 3, 1, 3, 0, 0, 200), 1);
    EXPECT_EQ(pixel(0, 0) >> 11, 15);  // half way from black to red
    EXPECT_EQ(pixel(1, 0), 0);
    EXPECT_EQ(pixel(2, 0), 0xF800);  // 40 counts as 16: all the way
    const uint16_t front_table[256] = {0x1111, 0x2222};
    const uint8_t img[] = {1, 0};
    ASSERT_EQ(imageBlit16Front(img, front_table, 2, 1, 5, 5), 1);
    ASSERT_EQ(d3d_LockBuffer(8), 1);
    uint16_t p[2];
    std::memcpy(p, g_lockedBuffer.colour + 5 * g_lockedBuffer.colour_pitch + 10, 4);
    d3d_UnlockBuffer();
    EXPECT_EQ(p[0], 0x2222);
    EXPECT_EQ(p[1], 0x1111);
    EXPECT_EQ(pixel(5, 5), 0);  // the back buffer is untouched
    d3d_EndFrameIfOpen();
}

// Shaded blits look up the intensity table of a grey palette: row colour, column p >> 1.
TEST_F(Blit16, ShadedBlitsTintThroughTheIntensityTable)
{
    color_reset();
    uint8_t grey[768];
    for (int i = 0; i < 256; ++i) {
        grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = static_cast<uint8_t>(i);
    }
    ASSERT_EQ(color_build_table_from_palette(grey, nullptr), 0);
    const uint8_t* shade = color_intensity_table() + 200 * 256;
    const uint8_t img[] = {0, 255, 64, 0};
    uint8_t* rle = rleEncodeMask(img, 2, 2);

    uint8_t dest[4] = {9, 9, 9, 9};
    spriteBlitRleShaded(rle, 2, 2, dest, 2, 200);
    EXPECT_EQ(dest[0], 9);  // skip runs leave the buffer alone
    EXPECT_EQ(dest[1], shade[127]);
    EXPECT_EQ(dest[2], shade[32]);
    EXPECT_EQ(dest[3], 9);
    imageBlitShaded(img, 2, 2, dest, 2, 200);
    EXPECT_EQ(dest[0], shade[0]);  // every pixel is written
    EXPECT_EQ(dest[3], shade[0]);

    EXPECT_EQ(rleBlitShaded16(rle, 2, 2, 0, 0, 200), 0);  // no frame: the lock fails
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    ASSERT_EQ(rleBlitShaded16(rle, 2, 2, 1, 1, 200), 1);
    EXPECT_EQ(pixel(1, 1), 0);
    EXPECT_EQ(pixel(2, 1), table16[shade[127]]);
    EXPECT_EQ(pixel(1, 2), table16[shade[32]]);
    rleFree(rle);
    d3d_EndFrameIfOpen();
    color_reset();
}

TEST_F(Blit16, CodedBlitReplacesTheLevelAndAddsTheColoursShare)
{
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    table16[3] = 0xF800;  // red text
    const uint8_t img[] = {255, 255, 100};
    uint8_t* rle = rleEncodeMask(img, 3, 1);
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    for (int x = 0; x < 3; ++x) {
        const uint16_t white = 0xFFFF;
        std::memcpy(g_lockedBuffer.colour + x * 2, &white, 2);
    }
    d3d_UnlockBuffer();
    ASSERT_EQ(rleBlitCoded16(rle, 3, 1, 0, 0, 3, 2.0f), 1);  // clamped to 1: level 7
    const uint16_t* masks = shadeTableMasks();
    const uint16_t* table = shadeTableGet();
    // Level 7 darkens white to nothing and adds 7/8 of red.
    EXPECT_EQ(pixel(0, 0), table[0xFFFF] + (((0xF800u * 7) / 8) & 0xF800u));
    // 100 / 32 = level 3.
    const uint16_t coded3 = static_cast<uint16_t>((0xFFFF & ~masks[7]) | masks[3]);
    EXPECT_EQ(pixel(2, 0), table[coded3] + (((0xF800u * 3) / 8) & 0xF800u));
    rleFree(rle);
    d3d_EndFrameIfOpen();
}

TEST_F(Blit16, WholeAlphaRunsWeighTheDestination)
{
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    const uint16_t red = 0xF800;
    for (int x = 0; x < 4; ++x) {
        std::memcpy(g_lockedBuffer.colour + g_lockedBuffer.colour_pitch + x * 2, &red, 2);
    }
    d3d_UnlockBuffer();
    // Two rows of 3 (pitch 4): row 0 blended 3 at {0, 64, 255} and its pad byte, row 1 skip 1, opaque 2.
    table16[1] = 0x001F;  // blue
    const uint8_t image[] = {1, 1, 1, 0, 1, 1, 1, 0};
    const uint8_t runs[] = {0x00, 3, 0, 64, 255, 0, 0x80, 1, 0x40, 2};
    ASSERT_EQ(alphaRleBlit16(image, 3, 2, 4, 0, 0, runs), 1);
    EXPECT_EQ(pixel(0, 0), 0x001F);           // opacity 0 keeps none of the destination
    EXPECT_EQ(pixel(1, 0), (31 * 192) >> 8);  // 3/4 of the image's blue over black
    EXPECT_EQ(pixel(2, 0), (31 * 1) >> 8);
    EXPECT_EQ(pixel(0, 1), red);  // skipped
    EXPECT_EQ(pixel(1, 1), 0x001F);
    EXPECT_EQ(pixel(2, 1), 0x001F);
    EXPECT_EQ(pixel(3, 1), red);  // past the image
    d3d_EndFrameIfOpen();
}

TEST(ShadeTable, LevelsDarkenAndMasksCarryTheLevel)
{
    shadeTableReset();
    // Without a device the screen format is empty; use one made for the purpose.
    HostDirectDraw* dd = nullptr;
    ASSERT_TRUE(testdevice::open(&dd, 8, 8));
    const uint16_t* masks = shadeTableMasks();
    EXPECT_EQ(masks[0], 0);
    EXPECT_EQ(masks[7], (1 << 11) | (1 << 5) | 1);
    const uint16_t* table = shadeTableGet();
    // White coded with level 0 stays (almost) white at 7/8; level 7 goes black.
    const uint16_t white_level0 = 0xFFFF & ~masks[7];
    EXPECT_EQ(table[white_level0] >> 11, (30 * 7 / 8));
    EXPECT_EQ(table[0xFFFF], 0);
    testdevice::close(dd);
    shadeTableReset();
}

}  // namespace
