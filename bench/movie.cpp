// Format-2 decoding of one 640 x 320 frame of mixed block codes (fills, patterns, raw blocks and
// copies from both frames), at 8 and 16 bits. frame_fraction is the time of one decode over a
// 60 Hz frame.
#include "mve/mve_decode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Sizes are in blocks of 8 x 8 pixels: 80 * 8 = 640 and 40 * 8 = 320. The width must stay even,
// because the map packs two neighbouring blocks into each byte.
constexpr int kWidthBlocks = 80;
constexpr int kHeightBlocks = 40;

// The map holds a 4-bit code for each block, 1600 bytes for the 3200 blocks. The data holds their
// parameters in the same block order, with no lengths stored, so one wrong byte count shifts the
// parameters of the blocks after it.
struct Segment {
    std::vector<uint8_t> map;
    std::vector<uint8_t> data;
};

// A map cycling through the codes and the parameters each takes.
Segment mixedSegment(int pixelBytes, std::mt19937& random)
{
    // Code 6 is left out at 8 bits, hence 15 entries here against 16; the modulo that picks an
    // entry must match.
    const int codes8[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const int codes16[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Segment s;
    std::vector<uint8_t> main;
    std::vector<uint8_t> second;
    auto bytes = [&](std::vector<uint8_t>& v, int n) {
        for (int i = 0; i < n; ++i) {
            // At 16 bits the mask keeps the top bit of each colour clear, which selects the forms
            // whose byte counts are pushed below.
            v.push_back(static_cast<uint8_t>(random() & (pixelBytes == 2 ? 0x7F : 0xFF)));
        }
    };
    auto code = [&](int bx, int by) {
        const int c = pixelBytes == 1 ? codes8[random() % 15] : codes16[random() % 16];
        const int px = pixelBytes;
        switch (c) {
        case 2:  // near copies: keep the source inside the frame
        case 3: {
            const bool ok = c == 2 ? bx < kWidthBlocks - 2 && by < kHeightBlocks - 2 : bx > 1 && by > 1;
            if (!ok) {
                // Codes 0 and 1 take no parameters, so falling back to them leaves both streams
                // untouched.
                return 1;
            }
            (px == 1 ? main : second).push_back(static_cast<uint8_t>(random() % 56));
            return c;
        }
        case 4:
            if (bx == 0 || by == 0 || bx == kWidthBlocks - 1 || by == kHeightBlocks - 1) {
                return 0;
            }
            (px == 1 ? main : second).push_back(static_cast<uint8_t>(random()));
            return 4;
        case 5:
        case 6:
            if (bx == 0 || by == 0 || bx == kWidthBlocks - 1 || by == kHeightBlocks - 1) {
                // Code 14 takes a colour, so this fallback has to push one as well.
                bytes(main, px);
                return 14;
            }
            // A signed offset from -4 to 4 in one byte: a remainder of 0 is stored as 252, which
            // reads back as -4. The one-block margin checked above keeps the source inside the
            // frame.
            main.push_back(static_cast<uint8_t>(random() % 9 - 4));
            main.push_back(static_cast<uint8_t>(random() % 9 - 4));
            return c;
        case 7:
            bytes(main, 2 * px + 8);
            // The ten bytes just pushed start with the two colours. At 8 bits their order selects
            // the form, and ascending order means eight pattern bytes follow: 200, 50 becomes 50,
            // 200.
            if (px == 1 && main[main.size() - 10] > main[main.size() - 9]) {
                std::swap(main[main.size() - 10], main[main.size() - 9]);
            }
            return 7;
        case 8:
            bytes(main, px == 1 ? 16 : 24);
            if (px == 1) {  // the quadrant form, so the stream keeps in step
                main[main.size() - 16] = 0;
                main[main.size() - 15] = 1;
            }
            return 8;
        case 9:
            bytes(main, 4 * px);
            if (px == 1) {
                main[main.size() - 4] = 0;
                main[main.size() - 3] = 1;
                main[main.size() - 2] = 2;
                main[main.size() - 1] = 3;
            }
            bytes(main, 16);
            return 9;
        case 10:
            bytes(main, px == 1 ? 32 : 48);
            if (px == 1) {
                main[main.size() - 32] = 0;
                main[main.size() - 31] = 1;
            }
            return 10;
        case 11:
            bytes(main, 64 * px);
            return 11;
        case 12:
            bytes(main, 16 * px);
            return 12;
        case 13:
            bytes(main, 4 * px);
            return 13;
        case 14:
            bytes(main, px);
            return 14;
        case 15:
            bytes(main, px == 1 ? 2 : 0);
            return 15;
        default:
            return c;
        }
    };
    for (int by = 0; by < kHeightBlocks; ++by) {
        for (int bx = 0; bx < kWidthBlocks; bx += 2) {
            // Two separate statements fix the order in which parameters are appended, left block
            // first. Codes 2 and 14 pack to 0xE2.
            const int lo = code(bx, by);
            const int hi = code(bx + 1, by);
            s.map.push_back(static_cast<uint8_t>(lo | hi << 4));
        }
    }
    if (pixelBytes == 2) {
        // The offset of the second stream counts from the start of the data, its own two bytes
        // included, low byte first: 1000 main bytes give 1002, stored as EA 03. It has 16 bits, so
        // the main stream may not exceed 65533 bytes; this mix averages roughly 56,000.
        const auto offset = static_cast<uint16_t>(2 + main.size());
        s.data = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8)};
    }
    s.data.insert(s.data.end(), main.begin(), main.end());
    s.data.insert(s.data.end(), second.begin(), second.end());
    return s;
}

void BM_MovieDecode(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    const int px = bits / 8;
    // A fixed seed gives every run the same previous frame and the same codes.
    std::mt19937 random(77);
    std::vector<uint8_t> cur(static_cast<size_t>(kWidthBlocks) * 8 * kHeightBlocks * 8 * px);
    std::vector<uint8_t> prev(cur.size());
    for (auto& b : prev) {
        b = static_cast<uint8_t>(random() & 0x7F);
    }
    const Segment s = mixedSegment(px, random);
    const MveFrames frames{cur.data(), prev.data(), kWidthBlocks * 8 * px, kWidthBlocks, kHeightBlocks, px};
    const MveArea area{0, 0, kWidthBlocks, kHeightBlocks};
    // One untimed decode proves that the stream is accepted, so the loop cannot end up timing an
    // early error return.
    if (mveDecodeFormat2(frames, area, s.map.data(), s.map.size(), s.data.data(), s.data.size()) != kMveDecodeOk) {
        state.SkipWithError("the mixed frame does not decode");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            mveDecodeFormat2(frames, area, s.map.data(), s.map.size(), s.data.data(), s.data.size()));
        benchmark::ClobberMemory();
    }
    // Inverting the rate gives time per frame period: 1000 decodes in 0.5 s make 16.667 / 0.5 =
    // 33.3, shown as 0.03.
    state.counters["frame_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MovieDecode)->Arg(8)->Arg(16);

}  // namespace
