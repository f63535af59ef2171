/*
 * Checks the ACM audio decoder by feeding it streams held in memory and comparing the samples it
 * returns. Test signals are run through the acmw encoder and back, while short blocks and bad
 * headers are written bit by bit, so the decoder is also tested apart from the encoder's choices.
 * Each test opens the decoder over a Source, reads until the samples run out and closes it. With
 * zero filter levels the result must equal the input exactly; with more levels a small error is
 * allowed.
 */
#include "acm/acm_decoder.h"
#include "tools/acmwrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Borrows the encoded bytes, so the vector must outlive the decoder that reads through it. The
// position carries over from one read to the next, so each decoder needs a Source of its own.
struct Source {
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
    size_t piece = 512;  // most bytes one read gives
};

int32_t readSource(void* context, void* buffer, int32_t count)
{
    auto* s = static_cast<Source*>(context);
    const size_t left = s->bytes->size() - s->pos;
    // The smallest of the three limits wins, so the decoder has to cope with short reads: with 20
    // bytes left, a request for 512 gives 20 and the next one gives 0, which marks the end.
    const size_t n = std::min({static_cast<size_t>(count), left, s->piece});
    std::memcpy(buffer, s->bytes->data() + s->pos, n);
    s->pos += n;
    return static_cast<int32_t>(n);
}

// Decodes a whole stream in reads of `chunk` bytes.
std::vector<int16_t> decode(const std::vector<uint8_t>& bytes, int32_t chunk = 4096, int* channels = nullptr,
                            int* rate = nullptr)
{
    Source src{&bytes};
    int ch = 0;
    int hz = 0;
    int32_t count = 0;
    AcmStream* s = acmDecoderOpen(readSource, &src, &ch, &hz, &count);
    // ASSERT_NE can't be used here, because it returns without a value and this function returns a
    // vector. The failure is recorded and an empty result goes back instead.
    EXPECT_NE(s, nullptr);
    if (s == nullptr) {
        return {};
    }
    // The 64 spare samples leave room for a decoder that delivers more than the header's count.
    // The surplus then shows up as a wrong size in the caller's check.
    std::vector<int16_t> out(static_cast<size_t>(count) + 64);
    size_t at = 0;
    for (;;) {
        // Counts here are in bytes and two make a sample, so the request never goes past the end
        // of the buffer.
        const int32_t want = std::min<int32_t>(chunk, static_cast<int32_t>((out.size() - at) * 2));
        const int32_t got = acmDecoderRead(s, out.data() + at, want);
        at += static_cast<size_t>(got / 2);
        // A read shorter than asked marks the end of the stream; a zero request means that the
        // buffer is full.
        if (got < want || want == 0) {
            break;
        }
    }
    acmDecoderClose(s);
    out.resize(at);
    if (channels != nullptr) {
        *channels = ch;
    }
    if (rate != nullptr) {
        *rate = hz;
    }
    return out;
}

// Makes interleaved samples whose frequency rises steadily: the phase 100t + 2000t² gives 100 +
// 4000t Hz, so 2100 Hz after half a second. Each channel is shifted by one radian from the one
// before, so swapped or mixed channels would show.
std::vector<int16_t> chirp(int frames, int channels, double amplitude)
{
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i) {
        const double t = i / 22050.0;
        for (int c = 0; c < channels; ++c) {
            const double phase = 2.0 * M_PI * (100.0 * t + 2000.0 * t * t) + c;
            v.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(phase))));
        }
    }
    return v;
}

// A sweep that fades in and out, as sounds start and end in silence.
std::vector<int16_t> sweep(int frames, int channels, double amplitude)
{
    std::vector<int16_t> v = chirp(frames, channels, amplitude);
    for (int i = 0; i < frames; ++i) {
        // The gain climbs over the first 300 frames and falls over the last 300: frame 0 gets 0,
        // frame 150 gets 0.5 and frame 300 gets 1. Both channels of a frame share it.
        const double gain = std::min(1.0, std::min(i, frames - 1 - i) / 300.0);
        for (int c = 0; c < channels; ++c) {
            int16_t& s = v[static_cast<size_t>(i * channels + c)];
            s = static_cast<int16_t>(std::lround(s * gain));
        }
    }
    return v;
}

// Encodes a faded sweep at several filter depths and measures the largest difference separately
// for the onset and for the rest, since the onset is allowed a much larger error.
TEST(AcmCodec, RoundTripsAreExactWithoutLevelsAndCloseWithThem)
{
    struct Case {
        int levels;
        int channels;
        double amplitude;
        int worst;  // largest difference allowed past the onset
    };
    // Rounding the coefficients leaves an error that each filter stage spreads a little further.
    const Case cases[] = {{0, 1, 30000, 0}, {0, 2, 12000, 0}, {3, 1, 8000, 2}, {4, 2, 8000, 3},
                          {5, 1, 6000, 4},  {6, 1, 4000, 6},  {7, 2, 3000, 8}};
    for (const Case& c : cases) {
        const std::vector<int16_t> in = sweep(11025 + 37, c.channels, c.amplitude);
        const acmw::Encoded e = acmw::encode(in, c.channels, 22050, c.levels, acmw::defaultRows(c.levels));
        ASSERT_EQ(e.clipped, 0) << "L = " << c.levels;
        int channels = 0;
        int rate = 0;
        const std::vector<int16_t> out = decode(e.bytes, 3000, &channels, &rate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, 22050);
        ASSERT_EQ(out.size(), in.size()) << "L = " << c.levels;
        // The first pairs of each filter column, the first values of the 8 C, settle the filters.
        const size_t onsetEnd = std::max<size_t>(64, size_t{8} << c.levels);
        // The onset is counted in interleaved values, not frames: 64 of them up to L = 3, then 128
        // for L = 4 and 1024 for L = 7.
        int worst = 0;
        int onset = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            int& slot = i < onsetEnd ? onset : worst;
            slot = std::max(slot, std::abs(out[i] - in[i]));
        }
        EXPECT_LE(worst, c.worst) << "L = " << c.levels;
        EXPECT_LE(onset, c.levels == 0 ? 0 : 256) << "L = " << c.levels;
    }
}

// One block of one column written by hand: L = 0, P = 4, V = 3, then routine k and its bits.
std::vector<uint8_t> handMade(int rows, int k, const std::vector<std::pair<uint32_t, int>>& fields)
{
    // The header announces exactly as many samples as the block has rows, so the decoder stops
    // after this block and drops values of a packed field that fall past the last row.
    acmw::BitWriter w;
    acmw::putHeader(w, static_cast<uint32_t>(rows), 1, 22050, 0, rows);
    w.put(4, 4);
    w.put(3, 16);
    w.put(static_cast<uint32_t>(k), 5);
    for (const auto& f : fields) {
        w.put(f.first, f.second);
    }
    return w.finish();
}

// Feeds each routine hand-packed bits and checks the values after scaling by 3. Routine 5 takes
// plain 5-bit fields less 16, so 19 gives 3 and the sample is 9. Routine 19 packs three base-3
// digits, lowest first: 11 = 2 + 0·3 + 1·9 gives 1, -1, 0.
TEST(AcmCodec, EachFillRoutineDecodesItsBits)
{
    struct Case {
        int k;
        std::vector<std::pair<uint32_t, int>> fields;  // value, bit count, in reading order
        std::vector<int> values;                       // before the factor V = 3
    };
    // Several bits of one field are given least significant first: {0b10, 2} is b0 = 0, b1 = 1.
    const Case cases[] = {
        {0, {}, {0, 0, 0}},
        {5, {{0, 5}, {31, 5}, {16, 5}, {19, 5}}, {-16, 15, 0, 3}},
        {17, {{0, 1}, {0b01, 2}, {0b111, 3}, {0b011, 3}}, {0, 0, 0, 1, -1}},
        {17, {{0b111, 3}, {0, 1}}, {1, 0}},
        {18, {{0, 1}, {0b11, 2}, {0b01, 2}}, {0, 1, -1}},
        {19, {{11, 5}, {26, 5}}, {1, -1, 0, 1}},
        {19, {{31, 5}}, {-1, -1, -1}},
        {20, {{0b1111, 4}, {0b0011, 4}, {0b01, 2}, {0, 1}}, {2, -2, 0, 0}},
        {20, {{0b0111, 4}, {0b1011, 4}}, {-1, 1}},
        {21, {{0b111, 3}, {0b101, 3}, {0b011, 3}, {0b001, 3}}, {2, 1, -1, -2}},
        {22, {{70, 7}, {127, 7}}, {-2, 2, 0, -2}},
        {23, {{0b1011, 4}, {0b00111, 5}, {0b01111, 5}, {0b10111, 5}, {0b11111, 5}}, {1, -3, -2, 2, 3}},
        {23, {{0b0011, 4}, {0, 1}}, {-1, 0, 0}},
        {24, {{0, 1}, {0b001, 3}, {0b0011, 4}, {0b0111, 4}, {0b1111, 4}, {0b1011, 4}}, {0, -1, -3, -2, 3, 2}},
        {26, {{0b11111, 5}, {0b00011, 5}, {0b00111, 5}, {0b10011, 5}}, {4, -4, -3, 1}},
        {27, {{0b1101, 4}, {0b0111, 4}, {0, 1}, {0b1011, 4}}, {3, -1, 0, 2}},
        {29, {{10, 7}, {120, 7}}, {5, -5, 5}},
        {29, {{127, 7}}, {-5, -5}},
    };
    for (const Case& c : cases) {
        const int rows = static_cast<int>(c.values.size());
        const std::vector<int16_t> out = decode(handMade(rows, c.k, c.fields));
        ASSERT_EQ(out.size(), c.values.size()) << "routine " << c.k;
        for (int r = 0; r < rows; ++r) {
            EXPECT_EQ(out[static_cast<size_t>(r)], 3 * c.values[static_cast<size_t>(r)])
                << "routine " << c.k << " row " << r;
        }
    }
    // Routines that do not exist stop the decoding.
    for (int k : {1, 2, 25, 28, 30, 31}) {
        // The header is still valid, so opening must succeed, which decode checks itself; it is
        // the first read that must yield no sample.
        EXPECT_TRUE(decode(handMade(4, k, {{0, 16}})).empty()) << k;
    }
}

TEST(AcmCodec, TheEncoderUsesEveryKindOfRoutine)
{
    // Quiet stretches and louder ones: small-value routines as well as plain bit fields.
    std::vector<int16_t> in;
    for (int i = 0; i < 40000; ++i) {
        // The loudness changes every 997 samples and goes through six steps, from silence and then
        // 1.5 up to 121.5. Blocks hold 8 values, so some of them straddle a change.
        const int band = (i / 997) % 6;
        const double amplitude = band == 0 ? 0.0 : std::pow(3.0, band) / 2.0;
        in.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(i * 0.37) * std::cos(i * 0.011))));
    }
    const acmw::Encoded e = acmw::encode(in, 1, 22050, 0, 8);
    EXPECT_GT(e.routineUse[0], 0);
    EXPECT_GT(e.routineUse[17] + e.routineUse[18] + e.routineUse[19], 0);
    EXPECT_GT(e.routineUse[20] + e.routineUse[21] + e.routineUse[22] + e.routineUse[23] + e.routineUse[24] +
                  e.routineUse[26] + e.routineUse[27] + e.routineUse[29],
              0);
    int plain = 0;
    for (int k = 3; k <= 16; ++k) {
        plain += e.routineUse[k];
    }
    EXPECT_GT(plain, 0);
    // Zero levels make the coding lossless, so the varied routines must also give back the input
    // exactly.
    EXPECT_TRUE(decode(e.bytes) == in);
}

TEST(AcmCodec, TheLastBlockDeliversOnlyTheSamplesLeft)
{
    // 1541 samples fill three blocks of 512 and leave 5 for the fourth, whose other rows must not
    // be delivered.
    const std::vector<int16_t> in = chirp(512 * 3 + 5, 1, 5000);
    const acmw::Encoded e = acmw::encode(in, 1, 22050, 0, 512);
    Source src{&e.bytes};
    int32_t count = 0;
    AcmStream* s = acmDecoderOpen(readSource, &src, nullptr, nullptr, &count);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(count, static_cast<int32_t>(in.size()));
    // The 777 filler shows whether the decoder writes past the last sample, even though the next
    // large read offers it more room than it needs.
    std::vector<int16_t> out(in.size() + 100, 777);
    EXPECT_EQ(acmDecoderRead(s, out.data(), 5), 4) << "an odd count gives whole samples";
    EXPECT_EQ(acmDecoderRead(s, out.data() + 2, static_cast<int32_t>(out.size() * 2)),
              static_cast<int32_t>((in.size() - 2) * 2));
    EXPECT_EQ(out[in.size()], 777);
    // A finished stream keeps answering 0, and the comparison below would show if this read had
    // overwritten the start of the buffer.
    EXPECT_EQ(acmDecoderRead(s, out.data(), 100), 0);
    acmDecoderClose(s);
    out.resize(in.size());
    EXPECT_TRUE(out == in);
}

// Reads two streams in turn to show that neither decoder disturbs the other's tables, filter state
// or input position. The piece sizes of 97 and 513 bytes also make their input refills fall at
// different points.
TEST(AcmCodec, TwoDecodersInterleavedDecodeAsAlone)
{
    // Different loudness gives each block a different amplitude table.
    const std::vector<int16_t> loud = chirp(9000, 1, 30000);
    const std::vector<int16_t> quiet = chirp(9000, 2, 40);
    const acmw::Encoded a = acmw::encode(loud, 1, 22050, 0, 700);
    const acmw::Encoded b = acmw::encode(quiet, 2, 22050, 4, 100);
    Source sa{&a.bytes, 0, 97};
    Source sb{&b.bytes, 0, 513};
    AcmStream* da = acmDecoderOpen(readSource, &sa, nullptr, nullptr, nullptr);
    AcmStream* db = acmDecoderOpen(readSource, &sb, nullptr, nullptr, nullptr);
    ASSERT_NE(da, nullptr);
    ASSERT_NE(db, nullptr);
    std::vector<int16_t> outA(loud.size());
    std::vector<int16_t> outB(quiet.size());
    size_t atA = 0;
    size_t atB = 0;
    // With full reads the first stream is done after 19 passes and the second after 30, so the
    // finished decoder is asked for 0 bytes in the passes between and must return 0.
    while (atA < outA.size() || atB < outB.size()) {
        atA +=
            static_cast<size_t>(acmDecoderRead(da, outA.data() + atA,
                                               static_cast<int32_t>(std::min<size_t>(998, (outA.size() - atA) * 2))) /
                                2);
        atB +=
            static_cast<size_t>(acmDecoderRead(db, outB.data() + atB,
                                               static_cast<int32_t>(std::min<size_t>(1202, (outB.size() - atB) * 2))) /
                                2);
    }
    acmDecoderClose(da);
    acmDecoderClose(db);
    EXPECT_TRUE(outA == decode(a.bytes));
    EXPECT_TRUE(outB == decode(b.bytes));
    // Only the loud stream was coded without levels, so only it can be compared with its input;
    // the quiet one is checked against a decode on its own.
    EXPECT_TRUE(outA == loud);
}

// The header still promises 3000 samples but no block data follows. The decoder must deliver the
// full count as silence instead of failing or stopping short.
TEST(AcmCodec, InputThatEndsEarlyDecodesAsZeros)
{
    const std::vector<int16_t> in = chirp(3000, 1, 9000);
    acmw::Encoded e = acmw::encode(in, 1, 22050, 0, 512);
    e.bytes.resize(14);  // the header alone
    const std::vector<int16_t> out = decode(e.bytes);
    ASSERT_EQ(out.size(), in.size());
    for (int16_t v : out) {
        ASSERT_EQ(v, 0);
    }
}

TEST(AcmCodec, BadHeadersAreRefused)
{
    struct Case {
        uint32_t id;
        uint32_t version;
        uint32_t samples;
        int levels;
        int rows;
    };
    // Each row spoils one thing and keeps the rest plausible, so a refusal points to that check.
    // The last sample count doesn't fit the signed 32-bit count that the decoder reports.
    const Case cases[] = {
        {0x032896, 1, 100, 0, 10},         // identifier
        {kAcmIdentifier, 2, 100, 0, 10},   // version
        {kAcmIdentifier, 1, 100, 3, 0},    // no rows: empty blocks for ever
        {kAcmIdentifier, 1, 100, 15, 64},  // 2^21 values a block
        {kAcmIdentifier, 1, 0x80000000u, 0, 10},
    };
    for (const Case& c : cases) {
        acmw::BitWriter w;
        w.put(c.id, 24);
        w.put(c.version, 8);
        // The sample count is stored as two 16-bit halves, the low one first. The fields add up to
        // 112 bits, the 14 bytes of a header.
        w.put(c.samples & 0xFFFF, 16);
        w.put(c.samples >> 16, 16);
        w.put(1, 16);
        w.put(22050, 16);
        w.put(static_cast<uint32_t>(c.levels), 4);
        w.put(static_cast<uint32_t>(c.rows), 12);
        const std::vector<uint8_t> bytes = w.finish();
        Source src{&bytes};
        // Starting from -1 proves that a refused open sets all three outputs to 0 and doesn't just
        // leave them alone.
        int channels = -1;
        int rate = -1;
        int32_t count = -1;
        EXPECT_EQ(acmDecoderOpen(readSource, &src, &channels, &rate, &count), nullptr) << c.rows;
        EXPECT_EQ(channels, 0);
        EXPECT_EQ(rate, 0);
        EXPECT_EQ(count, 0);
    }
}

}  // namespace
