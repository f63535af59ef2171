#include "host/host_video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class HostVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dummy driver renders into a memory framebuffer, which the capture reads back.
        ASSERT_EQ(host_video_create_window("video test"), 0);
    }
    void TearDown() override
    {
        host_video_set_gamma_ramp(nullptr, nullptr, nullptr);
        host_video_close();
    }
};

TEST_F(HostVideoTest, PresentedEightBitFrameReadsBackThroughThePalette)
{
    ASSERT_EQ(host_video_open(320, 200, 8), 0);
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        palette[i * 3 + 2] = 40;
    }
    host_video_set_palette(palette.data(), 0, 256);
    std::vector<uint8_t> frame(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            frame[y * 320 + x] = static_cast<uint8_t>((x / 20) * 16 + y / 50);
        }
    }
    ASSERT_EQ(host_video_present8(frame.data(), 320), 0);
    std::vector<uint32_t> shot(320 * 200);
    ASSERT_EQ(host_video_capture(shot.data()), 0);
    int lit = 0;
    for (uint32_t p : shot) {
        lit += (p & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 320 * 200 / 2);
    const uint8_t index = frame[100 * 320 + 170];
    EXPECT_EQ(shot[100 * 320 + 170] & 0xFFFFFF, (static_cast<uint32_t>(index) << 16) | ((255u - index) << 8) | 40u);
}

// A mode of another shape than the window shows between bars; the read-back is still the frame,
// row for row.
TEST_F(HostVideoTest, CaptureReadsTheFrameWhateverTheWindowShape)
{
    for (const int height : {200, 480, 600}) {
        ASSERT_EQ(host_video_open(320, height, 8), 0);
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 256; ++i) {
            palette[i * 3] = static_cast<uint8_t>(i);
            palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
        }
        host_video_set_palette(palette.data(), 0, 256);
        std::vector<uint8_t> frame(static_cast<size_t>(320) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 320; ++x) {
                frame[static_cast<size_t>(y) * 320 + x] = static_cast<uint8_t>((y + x / 64) & 255);
            }
        }
        ASSERT_EQ(host_video_present8(frame.data(), 320), 0);
        std::vector<uint32_t> shot(frame.size());
        ASSERT_EQ(host_video_capture(shot.data()), 0);
        int wrong = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            const uint32_t v = frame[i];
            wrong += (shot[i] & 0xFFFFFF) != ((v << 16) | (255u - v)) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "320 x " << height;
    }
}

TEST_F(HostVideoTest, GammaRampAndSixteenBitFrames)
{
    ASSERT_EQ(host_video_open(64, 32, 16), 0);
    std::vector<uint16_t> frame(64 * 32, 0xF800);  // pure red
    ASSERT_EQ(host_video_present16(frame.data(), 64), 0);
    std::vector<uint32_t> shot(64 * 32);
    ASSERT_EQ(host_video_capture(shot.data()), 0);
    EXPECT_EQ(shot[5 * 64 + 5] & 0xFFFFFF, 0xFF0000u);

    std::vector<uint16_t> half(256);
    for (int i = 0; i < 256; ++i) {
        half[i] = static_cast<uint16_t>(i * 128);
    }
    host_video_set_gamma_ramp(half.data(), half.data(), half.data());
    ASSERT_EQ(host_video_present16(frame.data(), 64), 0);
    ASSERT_EQ(host_video_capture(shot.data()), 0);
    EXPECT_EQ((shot[5 * 64 + 5] >> 16) & 0xFF, 127u);
    EXPECT_EQ(host_video_present8(nullptr, 0), -1);  // wrong depth for the mode
}

TEST_F(HostVideoTest, ConvertsThroughTheLookup)
{
    std::vector<uint8_t> palette(768, 0);
    palette[7 * 3 + 2] = 200;
    host_video_set_palette(palette.data(), 0, 256);
    const uint8_t pixels[4] = {7, 0, 7, 0};
    uint32_t out[4];
    host_video_convert8(pixels, 2, out, 2, 2);
    EXPECT_EQ(out[0], 0xFF0000C8u);
    EXPECT_EQ(out[1], 0xFF000000u);
    EXPECT_EQ(out[2], 0xFF0000C8u);
    // Rows wider than a vector and of odd width, further apart in the source than in the output.
    constexpr int kWidth = 45;
    std::vector<uint8_t> rows(static_cast<size_t>(64) * 3, 0);
    rows[kWidth - 1] = 7;
    rows[64 + kWidth - 1] = 7;
    rows[kWidth] = 7;  // beyond the row: never read into the output
    std::vector<uint32_t> wide(static_cast<size_t>(kWidth) * 3, 1);
    host_video_convert8(rows.data(), 64, wide.data(), kWidth, 3);
    EXPECT_EQ(wide[kWidth - 1], 0xFF0000C8u);
    EXPECT_EQ(wide[kWidth], 0xFF000000u);
    EXPECT_EQ(wide[2 * kWidth - 1], 0xFF0000C8u);
    EXPECT_EQ(wide[3 * kWidth - 1], 0xFF000000u);
}

// Every RGB565 value, widened by repeating its top bits, through the identity ramp (the arithmetic
// kernels) and through a gamma ramp (the table); frames whose rows are odd widths and lie
// further apart than they are wide, so the vector loops' tails and the row stepping count.
TEST_F(HostVideoTest, SixteenBitConversionMatchesTheRampForEveryValue)
{
    constexpr int kWidth = 37;
    constexpr int kPitch = 41;
    constexpr int kRows = 65536 / kWidth + 1;
    std::vector<uint16_t> frame(static_cast<size_t>(kPitch) * kRows, 0);
    for (int v = 0; v < 65536; ++v) {
        frame[static_cast<size_t>(v / kWidth) * kPitch + v % kWidth] = static_cast<uint16_t>(v);
    }
    std::vector<uint16_t> dim(256);
    for (int i = 0; i < 256; ++i) {
        dim[i] = static_cast<uint16_t>((255 - i) * 200);
    }
    for (const bool gamma : {false, true}) {
        if (gamma) {
            host_video_set_gamma_ramp(dim.data(), dim.data(), dim.data());
        }
        std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kRows);
        host_video_convert16(frame.data(), kPitch, out.data(), kWidth, kRows);
        int wrong = 0;
        for (int v = 0; v < 65536; ++v) {
            const int r = v >> 11;
            const int g = (v >> 5) & 63;
            const int b = v & 31;
            uint32_t c[3] = {static_cast<uint32_t>((r << 3) | (r >> 2)), static_cast<uint32_t>((g << 2) | (g >> 4)),
                             static_cast<uint32_t>((b << 3) | (b >> 2))};
            if (gamma) {
                for (uint32_t& ch : c) {
                    ch = static_cast<uint32_t>(dim[ch] >> 8);
                }
            }
            const uint32_t expected = 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2];
            wrong += out[static_cast<size_t>(v)] != expected ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << (gamma ? "through the gamma ramp" : "identity ramp");
    }
}

}  // namespace
