/*
 * Checks the LZSS decoders against streams written by hand and against the project's encoder.
 * Packed bytes go through a temporary file, because two of the decoders read from a FILE and the
 * third from memory; the round trip requires the same output from all three. Output buffers carry
 * a guard byte after the allowed capacity, so a write past the end shows up even when the return
 * value looks right.
 */
#include "zwk/lzss.h"

#include "tools/pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::FILE* stream_of(const std::vector<uint8_t>& bytes)
{
    // The temporary file vanishes when closed, and closing it is up to the caller. Rewinding lets
    // the decoder start at the first byte.
    std::FILE* f = std::tmpfile();
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    }
    std::rewind(f);
    return f;
}

std::vector<uint8_t> unpack(const std::vector<uint8_t>& packed, size_t capacity, int32_t* produced)
{
    std::vector<uint8_t> out(capacity + 1, 0xEE);
    std::FILE* f = stream_of(packed);
    *produced = lzss_unpack(f, out.data(), int32_t(capacity), int32_t(packed.size()));
    std::fclose(f);
    EXPECT_EQ(out[capacity], 0xEE) << "wrote past the capacity";
    // A failed decode reports -1, which has to become an empty vector, not a huge size.
    out.resize(*produced > 0 ? size_t(*produced) : 0);
    return out;
}

std::vector<uint8_t> mixed_data(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    const std::string words[] = {"ship ", "shield ", "reactor ", "warp ", "\r\n", "torpedo "};
    while (out.size() < n) {
        // About a third of the draws add up to 40 random bytes, which hardly compress; the others
        // add words that repeat and give matches. The fixed seed makes the data the same on each
        // run.
        if (random() % 3 == 0) {
            for (int i = 0; i < 40 && out.size() < n; ++i) {
                out.push_back(uint8_t(random()));
            }
        } else {
            const std::string& w = words[random() % 6];
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    out.resize(n);
    return out;
}

TEST(Lzss, HandMadeStreams)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> packed;
        std::string expected;
    };
    // Flag bits are read from the lowest up: 1 is a literal byte, 0 a two-byte match. A match
    // keeps its length less 3 in the low four bits of the second byte, so 0xF2 means 5 bytes.
    // Input that ends inside a match is no error if the stated size ends there too.
    const Case cases[] = {
        {"empty", {}, ""},
        {"fresh ring is spaces", {0x00, 0x00, 0x00}, "   "},
        // Literals x, y at 4078/4079; then offset 4078 (0xEE + 0xF0<<4), length 5: overlapping copy.
        {"overlapping match",
         {0x03, 'x', 'y', 0xEE, 0xF2},
         "xy"
         "xyxyx"},
        {"match cut by the end", {0x01, 'a', 0x00}, "a"},
        {"flag byte only", {0xFF}, ""},
    };
    for (const Case& c : cases) {
        int32_t produced = 0;
        const auto out = unpack(c.packed, 64, &produced);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.what;
    }
}

TEST(Lzss, EightMatchesInSeventeenBytes)
{
    std::vector<uint8_t> packed = {0x00};
    for (int i = 0; i < 8; ++i) {
        packed.push_back(0x00);
        // The low four bits are 15, the longest match: 15 + 3 = 18 bytes, all from the blank part
        // of the ring.
        packed.push_back(0x0F);
    }
    int32_t produced = 0;
    const auto out = unpack(packed, 200, &produced);
    EXPECT_EQ(produced, 8 * 18);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(144, ' '));
}

TEST(Lzss, RoundTripThroughEncoderAcrossRingWrap)
{
    // The ring holds 4096 bytes, so the sizes fall just below it, just above it and many times
    // round it.
    for (size_t n : {size_t(1), size_t(17), size_t(4095), size_t(4097), size_t(40000)}) {
        const auto data = mixed_data(n, uint32_t(n));
        const auto packed = pack::lzss_encode(data.data(), data.size());
        int32_t produced = 0;
        EXPECT_EQ(unpack(packed, n, &produced), data) << n;
        std::vector<uint8_t> memory(n + 200);
        EXPECT_EQ(lzss_unpack_memory(packed.data(), packed.size(), memory.data(), memory.size()), int64_t(n));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), memory.begin()));

        std::FILE* in = stream_of(packed);
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(lzss_unpack_variant(in, out, int32_t(packed.size())), int32_t(n));
        std::vector<uint8_t> streamed(n);
        // Output was just written to this stream, so it must be repositioned before it can be
        // read.
        std::rewind(out);
        EXPECT_EQ(std::fread(streamed.data(), 1, n, out), n);
        EXPECT_EQ(streamed, data);
        std::fclose(in);
        std::fclose(out);
    }
}

TEST(Lzss, OutputBoundIsNeverPassed)
{
    const auto data = mixed_data(5000, 7);
    const auto packed = pack::lzss_encode(data.data(), data.size());
    // Each capacity is too small for the 5000 bytes, the last by one. The decoders must report -1,
    // not a shortened result.
    for (size_t capacity : {size_t(0), size_t(1), size_t(100), size_t(4999)}) {
        int32_t produced = 0;
        unpack(packed, capacity, &produced);
        EXPECT_EQ(produced, -1) << capacity;
        std::vector<uint8_t> memory(capacity + 1, 0xEE);
        EXPECT_EQ(lzss_unpack_memory(packed.data(), packed.size(), memory.data(), capacity), -1);
        EXPECT_EQ(memory[capacity], 0xEE);
    }
}

TEST(Lzss, TruncatedStreamIsAnError)
{
    const std::vector<uint8_t> packed = {0xFF, 'a', 'b', 'c'};
    std::FILE* f = stream_of(packed);
    uint8_t out[16];
    // The call promises 40 packed bytes but the file holds 4, so the file ends before the stated
    // size does.
    EXPECT_EQ(lzss_unpack(f, out, 16, 40), -1);
    std::fclose(f);
}

}  // namespace
