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
}

}  // namespace
