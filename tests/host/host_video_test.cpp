#include "host/host_video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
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
        host_video_use_window_surface(-1);
    }
};

// A frame of width x height whose every pixel differs from its neighbours'.
template <typename Pixel>
std::vector<Pixel> patterned_frame(int width, int height, int pitch, unsigned seed)
{
    std::vector<Pixel> frame(static_cast<size_t>(pitch) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame[static_cast<size_t>(y) * pitch + x] =
                static_cast<Pixel>((x * 37u + y * 101u + seed) * 2654435761u >> 16);
        }
    }
    return frame;
}

template <typename Pixel>
int present(const std::vector<Pixel>& frame, int pitch)
{
    if constexpr (sizeof(Pixel) == 1) {
        return host_video_present8(frame.data(), pitch);
    } else {
        return host_video_present16(frame.data(), pitch);
    }
}

template <typename Pixel>
std::vector<uint32_t> converted(const std::vector<Pixel>& frame, int width, int height, int pitch)
{
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    if constexpr (sizeof(Pixel) == 1) {
        host_video_convert8(frame.data(), pitch, out.data(), width, height);
    } else {
        host_video_convert16(frame.data(), pitch, out.data(), width, height);
    }
    return out;
}

// Changes to present one after another: a block inside, a corner pixel at each end, a run
// crossing a row's end, a large block (converted in bands), then nothing.
struct Patch {
    int left;
    int top;
    int width;
    int height;
};

std::vector<Patch> patches_for(int width, int height)
{
    return {{width / 3, height / 4, 7, 5},
            {0, 0, 1, 1},
            {width - 1, height - 1, 1, 1},
            {width - 3, 10, 3, 2},
            {0, 11, 2, 1},
            {1, 2, width - 2, height - 3},
            {0, 0, 0, 0}};
}

template <typename Pixel>
void apply(std::vector<Pixel>& frame, int pitch, const Patch& p, unsigned seed)
{
    for (int y = p.top; y < p.top + p.height; ++y) {
        for (int x = p.left; x < p.left + p.width; ++x) {
            frame[static_cast<size_t>(y) * pitch + x] =
                static_cast<Pixel>(frame[static_cast<size_t>(y) * pitch + x] ^ (seed | 1));
        }
    }
}

void grey_palette()
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) {
        palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3 * 7 + i % 3 * 50);
    }
    host_video_set_palette(palette.data(), 0, 256);
}

// Frames changed in a part only: what is shown afterwards is the whole last frame, both where
// the renderer's texture keeps it and where the window's own surface shows it scaled, in modes
// of the window's shape and of other shapes (between bars). The scaled window is compared with
// the same frame drawn whole into it.
template <typename Pixel>
void check_partial_changes(bool window_surface)
{
    constexpr int bits = sizeof(Pixel) * 8;
    int window_w = 0;
    int window_h = 0;
    host_video_desktop_size(&window_w, &window_h);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 200}, std::pair{300, 500}}) {
        SCOPED_TRACE(testing::Message() << bits << "-bit " << width << " x " << height
                                        << (window_surface ? " on the window's surface" : " through the renderer"));
        ASSERT_EQ(host_video_open(width, height, bits), 0);
        grey_palette();
        const int pitch = width + 5;
        std::vector<Pixel> frame = patterned_frame<Pixel>(width, height, pitch, 1);
        ASSERT_EQ(present(frame, pitch), 0);
        unsigned seed = 0x5A5A;
        for (const Patch& p : patches_for(width, height)) {
            SCOPED_TRACE(testing::Message()
                         << "patch at " << p.left << ", " << p.top << " of " << p.width << " x " << p.height);
            apply(frame, pitch, p, seed);
            seed = seed * 31 + 7;
            ASSERT_EQ(present(frame, pitch), 0);
            std::vector<uint32_t> shot(static_cast<size_t>(width) * height);
            ASSERT_EQ(host_video_capture(shot.data()), 0);
            const std::vector<uint32_t> expected = converted(frame, width, height, pitch);
            int wrong = 0;
            for (size_t i = 0; i < shot.size(); ++i) {
                wrong += (shot[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF) ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0);
            if (!window_surface) {
                continue;
            }
            std::vector<uint32_t> window(static_cast<size_t>(window_w) * window_h);
            ASSERT_EQ(host_video_capture_window(window.data(), window_w, window_h), 0);
            host_video_show_again();
            ASSERT_EQ(present(frame, pitch), 0);
            std::vector<uint32_t> whole(window.size());
            ASSERT_EQ(host_video_capture_window(whole.data(), window_w, window_h), 0);
            wrong = 0;
            for (size_t i = 0; i < window.size(); ++i) {
                wrong += (window[i] & 0xFFFFFF) != (whole[i] & 0xFFFFFF) ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0);
            // The picture fills the window one way and is centred the other, nearest pixels
            // scaled: its corners show the frame's corners, the bars are black.
            const bool wide = static_cast<int64_t>(width) * window_h >= static_cast<int64_t>(height) * window_w;
            const int shown_w = wide ? window_w : width * window_h / height;
            const int shown_h = wide ? height * window_w / width : window_h;
            const int x0 = (window_w - shown_w) / 2;
            const int y0 = (window_h - shown_h) / 2;
            const auto at = [&](int x, int y) { return whole[static_cast<size_t>(y) * window_w + x] & 0xFFFFFF; };
            EXPECT_EQ(at(x0, y0), expected[0] & 0xFFFFFF);
            EXPECT_EQ(at(x0 + shown_w - 1, y0 + shown_h - 1),
                      expected[static_cast<size_t>(width) * height - 1] & 0xFFFFFF);
            if (x0 > 0) {
                EXPECT_EQ(at(x0 - 1, window_h / 2), 0u);
                EXPECT_EQ(at(window_w - 1, window_h / 2), 0u);
            }
            if (y0 > 0) {
                EXPECT_EQ(at(window_w / 2, y0 - 1), 0u);
                EXPECT_EQ(at(window_w / 2, window_h - 1), 0u);
            }
        }
    }
}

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

TEST_F(HostVideoTest, FramesChangedInPartShowWholeThroughTheRenderer)
{
    check_partial_changes<uint8_t>(false);
    check_partial_changes<uint16_t>(false);
}

TEST_F(HostVideoTest, FramesChangedInPartShowWholeOnTheWindowsSurface)
{
    host_video_close();
    host_video_use_window_surface(1);
    ASSERT_EQ(host_video_create_window("video test"), 0);
    check_partial_changes<uint8_t>(true);
    check_partial_changes<uint16_t>(true);
    // A renderer's window has no surface of its own to read.
    host_video_close();
    host_video_use_window_surface(0);
    ASSERT_EQ(host_video_create_window("video test"), 0);
    ASSERT_EQ(host_video_open(64, 48, 8), 0);
    uint32_t pixel = 0;
    EXPECT_EQ(host_video_capture_window(&pixel, 1, 1), -1);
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
