/*
 * Checks the block decoders of three movie formats by running them on small hand-built streams and
 * comparing the pixels with expected blocks. Frames supplies a current and a previous picture
 * whose values depend on position, and a copy of it taken before a decode serves as the reference
 * for copied and untouched blocks. Pattern codes go through BlockCase tables: params turns tokens
 * into stream bytes, golden turns drawn rows into pixel values, and checkBlock decodes one block
 * beside a sentinel block and compares. In 16-bit format 2 the data starts with a two-byte offset
 * to a second stream, while 8-bit data is one plain stream. The last test feeds damaged input and
 * expects kMveDecodeBad.
 */
#include "mve/mve_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two frames of w x h blocks filled with known values: the current frame's pixel (x, y) holds
// 0x80 + (x + y) % 64 (8-bit) and the previous 0xC0 + ... so that every copy shows its source.
struct Frames {
    // Width and height count blocks, not pixels, and px is the bytes a pixel takes: Frames(2, 1,
    // 2) is 16 x 8 pixels with a pitch of 32 bytes.
    int w;
    int h;
    int px;
    std::vector<uint8_t> cur;
    std::vector<uint8_t> prev;

    // The fill gives the current frame values 0x80 to 0xBC and the previous frame 0x40 to 0x7A.
    // The ranges do not meet, so a copy from the wrong frame shows, and neighbouring pixels
    // differ, so a copy that is off by one pixel shows too.
    Frames(int wb, int hb, int pixelBytes) : w(wb), h(hb), px(pixelBytes)
    {
        cur.resize(static_cast<size_t>(w) * 8 * h * 8 * px);
        prev.resize(cur.size());
        for (int y = 0; y < h * 8; ++y) {
            for (int x = 0; x < w * 8; ++x) {
                put(cur, x, y, 0x80 + (x + 3 * y) % 61);
                put(prev, x, y, 0x40 + (2 * x + y) % 59);
            }
        }
    }
    int pitch() const { return w * 8 * px; }
    // Hands out raw pointers into cur and prev, so a decode writes straight into this object's
    // vectors. Copying a Frames copies the vectors, which is why a copy made earlier keeps the old
    // pixels.
    MveFrames frames() { return MveFrames{cur.data(), prev.data(), pitch(), w, h, px}; }
    void put(std::vector<uint8_t>& f, int x, int y, uint32_t v) const
    {
        uint8_t* p = f.data() + static_cast<size_t>(y) * pitch() + x * px;
        // The low byte goes first. At 8 bits the rest of v is dropped, so callers pass values
        // below 0x100 there.
        p[0] = static_cast<uint8_t>(v);
        if (px == 2) {
            p[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    uint32_t get(const std::vector<uint8_t>& f, int x, int y) const
    {
        const uint8_t* p = f.data() + static_cast<size_t>(y) * pitch() + x * px;
        return px == 1 ? p[0] : static_cast<uint32_t>(p[0] | p[1] << 8);
    }
    // The block at (bx, by) of `f` as eight rows of pixels.
    std::vector<uint32_t> block(const std::vector<uint8_t>& f, int bx, int by) const
    {
        // Pixels are collected row by row, 64 in all, in the order golden produces, so the two
        // vectors can be compared directly.
        std::vector<uint32_t> b;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                b.push_back(get(f, bx * 8 + x, by * 8 + y));
            }
        }
        return b;
    }
};

// Colours in the golden blocks are hex digits: d stands for d * 16 + 1 at 8 bits and d * 0x421 at
// 16 bits (both keep the digits' order; the 16-bit ones have bit 15 clear).
uint32_t colourOf(char d, int px)
{
    // For example 'a' is 10, which gives 161 at 8 bits and 0x294A at 16 bits. The largest digit,
    // f, gives 241 and 0x3DEF, so it still fits a byte and leaves bit 15 free for CH.
    const int v = d <= '9' ? d - '0' : d - 'a' + 10;
    return px == 1 ? static_cast<uint32_t>(v * 16 + 1) : static_cast<uint32_t>(v * 0x421);
}

// A parameter token: values of 0x100 and above are colour digits (0x100 + d), bit 15 set at 16
// bits when 0x200 is added; smaller values are raw bytes.
constexpr int C(int d)
{
    return 0x100 + d;
}
// Sets the bit that selects a block form in 16-bit streams. In 8-bit streams it would have no
// effect, since params writes just the low byte there.
constexpr int CH(int d)
{
    return 0x200 + d;
}

// Turns tokens into stream bytes. Raw tokens give one byte at either depth, while colour tokens
// give px bytes: {C(2), 0x21} becomes 21 21 (hex) at 8 bits and 42 08 21 at 16 bits. Flag and
// index bytes can therefore be written the same way for both depths.
std::vector<uint8_t> params(const std::vector<int>& tokens, int px)
{
    std::vector<uint8_t> out;
    for (int t : tokens) {
        if (t < 0x100) {
            out.push_back(static_cast<uint8_t>(t));
            continue;
        }
        // The low four bits hold the digit for both C and CH; the 0x100 or 0x200 above them only
        // marks the kind of token.
        const char digit = "0123456789abcdef"[t & 15];
        uint32_t v = colourOf(digit, px);
        if (t >= 0x200) {
            v |= 0x8000;
        }
        out.push_back(static_cast<uint8_t>(v));
        if (px == 2) {
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    return out;
}

// Joins the drawn rows into one row-major list of pixel values, matching Frames::block. Eight rows
// of eight characters are needed, or the comparison fails on length.
std::vector<uint32_t> golden(const std::vector<std::string>& rows, int px)
{
    std::vector<uint32_t> b;
    for (const std::string& r : rows) {
        for (char c : r) {
            b.push_back(colourOf(c, px));
        }
    }
    return b;
}

// One decode: the block code, its parameters as tokens for params, and the eight rows it should
// draw, in the digits colourOf reads. The name is used in the failure trace.
struct BlockCase {
    const char* name;
    int code;
    std::vector<int> tokens;
    std::vector<std::string> rows;
};

// Decodes `code` into block (0, 0) of a 2 x 1 frame, the right block filled by code 14 with
// colour f from the bytes after the parameters, so a wrong parameter count shows.
void checkBlock(const BlockCase& c, int px)
{
    SCOPED_TRACE(c.name);
    Frames f(2, 1, px);
    std::vector<uint8_t> stream = params(c.tokens, px);
    // The sentinel's colour follows directly after the tested parameters. If the tested code reads
    // one byte too many or too few, code 14 picks up the wrong bytes and the right block is no
    // longer plain f.
    const std::vector<uint8_t> tail = params({C(15)}, px);
    stream.insert(stream.end(), tail.begin(), tail.end());
    std::vector<uint8_t> data;
    if (px == 2) {
        // The offset counts from the start of the data, its own two bytes included. It points just
        // past the end, leaving the second stream empty: code 14 with one colour has 2 parameter
        // bytes and 2 sentinel bytes, so the offset is 6.
        const auto offset = static_cast<uint16_t>(2 + stream.size());
        data = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8)};
    }
    data.insert(data.end(), stream.begin(), stream.end());
    // A map byte holds two block codes, the left block in the low four bits and the right one in
    // the high four. Code 7 beside the sentinel gives 0xE7.
    const uint8_t map = static_cast<uint8_t>(c.code | 14 << 4);
    ASSERT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 2, 1}, &map, 1, data.data(), data.size()), kMveDecodeOk);
    std::vector<uint32_t> got = f.block(f.cur, 0, 0);
    if (px == 2) {
        // Colours written with CH are stored with bit 15 still set, but the golden digits have it
        // clear, so it is masked off before comparing.
        // SixteenBitKeepsBitFifteenAndCode15ReadsNothing covers the bit itself.
        for (uint32_t& v : got) {
            v &= 0x7FFF;
        }
    }
    EXPECT_EQ(got, golden(c.rows, px));
    EXPECT_EQ(f.block(f.cur, 1, 0), std::vector<uint32_t>(64, colourOf('f', px))) << "parameters miscounted";
}

// Flag bytes 1, 2, 4 up to 128 set one bit a row. Bit 0 is the leftmost pixel and a set bit takes
// the second colour, so the 2 moves one place right on each row.
const std::vector<std::string> kDiagonal = {"21111111", "12111111", "11211111", "11121111",
                                            "11112111", "11111211", "11111121", "11111112"};

// At 8 bits the order of the colours picks the form. In code 7, P0 <= P1 means a flag byte a row
// and P0 > P1 means squares. Codes 8 and 10 use quadrants when P0 <= P1; otherwise the next
// group's first two colours choose left and right halves when ascending, top and bottom when
// descending. Code 9 combines both comparisons: P0 against P1 and P2 against P3 select pixel,
// square, horizontal pair or vertical pair.
TEST(MovieDecode, EightBitPatternCodesMatchTheirGoldenBlocks)
{
    // Two-bit indices are taken from the low end: 0xE4 reads 0, 1, 2, 3 and 0x1B reads 3, 2, 1, 0.
    // Squares work likewise, so flags 0x21, 0x80 set squares 0, 5 and 15, counted across the rows.
    // The quadrants of codes 8 and 10 come top left, bottom left, top right, bottom right, whereas
    // those of code 13 run across first.
    const std::vector<BlockCase> cases = {
        {"7 one flag byte a row", 7, {C(1), C(2), 1, 2, 4, 8, 16, 32, 64, 128}, kDiagonal},
        {"7 equal colours take the row form", 7, {C(3), C(3), 1, 2, 4, 8, 16, 32, 64, 128},
         std::vector<std::string>(8, "33333333")},
        {"7 two by two squares", 7, {C(2), C(1), 0x21, 0x80},
         {"11222222", "11222222", "22112222", "22112222", "22222222", "22222222", "22222211", "22222211"}},
        {"8 quadrants", 8,
         {C(1), C(2), 0x0F, 0x00, C(1), C(2), 0xFF, 0xFF, C(1), C(2), 0, 0, C(1), C(2), 0x21, 0x84},
         {"22221111", "11111111", "11111111", "11111111", "22222111", "22221211", "22221121", "22221112"}},
        {"8 left and right halves", 8, {C(2), C(1), 0x0F, 0xF0, 0x00, 0xFF, C(3), C(4), 0x11, 0, 0, 0},
         {"11114333", "22224333", "22223333", "11113333", "22223333", "22223333", "11113333", "11113333"}},
        {"8 top and bottom halves", 8, {C(2), C(1), 0xFF, 0x00, 0x0F, 0x80, C(4), C(3), 0x01, 0, 0, 0xFF},
         {"11111111", "22222222", "11112222", "22222221", "34444444", "44444444", "44444444", "33333333"}},
        {"9 one index a pixel", 9,
         {C(1), C(2), C(3), C(4), 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B,
          0xE4, 0x1B},
         std::vector<std::string>(8, "12344321")},
        {"9 one index a square", 9, {C(1), C(2), C(4), C(3), 0xE4, 0, 0, 0},
         {"11224433", "11224433", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111"}},
        {"9 one index a horizontal pair", 9, {C(2), C(1), C(3), C(4), 0xE4, 0, 0, 0, 0, 0, 0, 0},
         {"22113344", "22222222", "22222222", "22222222", "22222222", "22222222", "22222222", "22222222"}},
        {"9 one index a vertical pair", 9, {C(2), C(1), C(4), C(3), 0xE4, 0x1B, 0, 0, 0, 0, 0, 0},
         {"21433412", "21433412", "22222222", "22222222", "22222222", "22222222", "22222222", "22222222"}},
        {"10 quadrants", 10,
         {C(1), C(2), C(3), C(4), 0xE4, 0xE4, 0xE4, 0xE4, C(1), C(2), C(3), C(4), 0, 0, 0, 0,
          C(1), C(2), C(3), C(4), 0xFF, 0xFF, 0xFF, 0xFF, C(1), C(2), C(3), C(4), 0x1B, 0x1B, 0x1B, 0x1B},
         {"12344444", "12344444", "12344444", "12344444", "11114321", "11114321", "11114321", "11114321"}},
        {"10 left and right halves", 10,
         {C(2), C(1), C(3), C(4), 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4,
          C(3), C(4), C(1), C(2), 0, 0, 0, 0, 0, 0, 0, 0},
         std::vector<std::string>(8, "21343333")},
        {"10 top and bottom halves", 10,
         {C(2), C(1), C(3), C(4), 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4,
          C(4), C(3), C(1), C(2), 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF},
         {"21342134", "21342134", "21342134", "21342134", "44442222", "44442222", "44442222", "44442222"}},
        {"12 two by two squares", 12,
         {C(0), C(1), C(2), C(3), C(4), C(5), C(6), C(7), C(8), C(9), C(10), C(11), C(12), C(13), C(14), C(0)},
         {"00112233", "00112233", "44556677", "44556677", "8899aabb", "8899aabb", "ccddee00", "ccddee00"}},
        {"13 quadrants", 13, {C(1), C(2), C(3), C(4)},
         {"11112222", "11112222", "11112222", "11112222", "33334444", "33334444", "33334444", "33334444"}},
        {"14 one colour", 14, {C(9)}, std::vector<std::string>(8, "99999999")},
        {"15 checkerboard", 15, {C(1), C(2)},
         {"12121212", "21212121", "12121212", "21212121", "12121212", "21212121", "12121212", "21212121"}},
    };
    for (const BlockCase& c : cases) {
        checkBlock(c, 1);
    }
    // Code 11: the pixels row by row.
    std::vector<int> raw;
    // Raw pixels have no pattern to expand, so tokens and golden rows are built together: pixel i
    // is digit i % 16, and each pair of rows repeats 0 to f.
    std::vector<std::string> rows(8);
    for (int i = 0; i < 64; ++i) {
        raw.push_back(C(i % 16));
        rows[i / 8] += "0123456789abcdef"[i % 16];
    }
    checkBlock({"11 raw pixels", 11, raw, rows}, 1);
}

// At 16 bits the form is picked by bit 15 of P0, and of the later colour where there is a second
// choice, not by comparing colours. The first case has P0 > P1 with the bit clear and must still
// take the row form, which a decoder using the 8-bit rule would get wrong.
TEST(MovieDecode, SixteenBitFormsFollowBitFifteen)
{
    const std::vector<BlockCase> cases = {
        {"7 bit 15 clear: one flag byte a row", 7, {C(2), C(1), 1, 2, 4, 8, 16, 32, 64, 128},
         {"12222222", "21222222", "22122222", "22212222", "22221222", "22222122", "22222212", "22222221"}},
        {"7 bit 15 set: squares", 7, {CH(2), C(1), 0x21, 0x80},
         {"11222222", "11222222", "22112222", "22112222", "22222222", "22222222", "22222211", "22222211"}},
        {"8 halves top and bottom", 8, {CH(2), C(1), 0xFF, 0x00, 0x0F, 0x80, CH(4), C(3), 0x01, 0, 0, 0xFF},
         {"11111111", "22222222", "11112222", "22222221", "34444444", "44444444", "44444444", "33333333"}},
        {"9 both bits clear", 9,
         {C(4), C(3), C(2), C(1), 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B,
          0xE4, 0x1B},
         std::vector<std::string>(8, "43211234")},
        {"9 bit of P2 set: squares", 9, {C(1), C(2), CH(4), C(3), 0xE4, 0, 0, 0},
         {"11224433", "11224433", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111"}},
        {"10 halves left and right", 10,
         {CH(2), C(1), C(3), C(4), 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4,
          C(3), C(4), C(1), C(2), 0, 0, 0, 0, 0, 0, 0, 0},
         std::vector<std::string>(8, "21343333")},
        {"13 quadrants", 13, {C(1), C(2), C(3), C(4)},
         {"11112222", "11112222", "11112222", "11112222", "33334444", "33334444", "33334444", "33334444"}},
        {"14 one colour", 14, {C(9)}, std::vector<std::string>(8, "99999999")},
    };
    // Code 15 is missing from this table because at 16 bits it leaves the block alone and takes no
    // parameters; the next test covers it.
    for (const BlockCase& c : cases) {
        checkBlock(c, 2);
    }
}

TEST(MovieDecode, SixteenBitKeepsBitFifteenAndCode15ReadsNothing)
{
    Frames f(2, 1, 2);
    const std::vector<uint8_t> before = f.cur;
    // Code 15 on the left leaves it; code 7 on the right stores its bit-15 colour as read.
    std::vector<uint8_t> stream = params({CH(2), C(1), 0, 0}, 2);
    // The four parameter tokens take 6 bytes, so the offset is 8, the end of the data. Had code 15
    // consumed two colours as it does at 8 bits, code 7 would have run out of parameters.
    std::vector<uint8_t> data = {static_cast<uint8_t>(2 + stream.size()), 0};
    data.insert(data.end(), stream.begin(), stream.end());
    const uint8_t map = 15 | 7 << 4;
    ASSERT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 2, 1}, &map, 1, data.data(), data.size()), kMveDecodeOk);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Rows are 16 pixels of two bytes, so pixel (x, y) starts at byte (y * 16 + x) * 2 of
            // the saved buffer.
            EXPECT_EQ(f.get(f.cur, x, y), static_cast<uint32_t>(before[(y * 16 + x) * 2] | before[(y * 16 + x) * 2 + 1] << 8));
        }
    }
    // Both flag bytes are 0, so the whole right block takes P0, expected here as 0x0842 with bit
    // 15 kept: 0x8842.
    EXPECT_EQ(f.get(f.cur, 8, 0), colourOf('2', 2) | 0x8000);
}

TEST(MovieDecode, CopyCodesReadTheirFramesAndStreams)
{
    for (int px : {1, 2}) {
        SCOPED_TRACE(px);
        // Decoding starts in block row 1 so that the copy from two rows higher still lies inside
        // the frame.
        Frames f(4, 3, px);
        const Frames start = f;
        // Row 1: code 0 (previous, same block), code 4 (previous at local byte 0x99: +1, +1), code 2
        // (current at near byte 0: 8 right), code 5 (previous at -3, -2).
        std::vector<uint8_t> main;
        // At 16 bits the one-byte displacements of codes 4 and 2 come from the second stream,
        // while the two signed bytes of code 5 stay in the main one. At 8 bits all four bytes sit
        // in main in block order.
        std::vector<uint8_t> second;
        (px == 1 ? main : second).push_back(0x99);
        (px == 1 ? main : second).push_back(0x00);
        main.push_back(static_cast<uint8_t>(-3));
        main.push_back(static_cast<uint8_t>(-2));
        std::vector<uint8_t> data;
        if (px == 2) {
            // Main holds two bytes at 16 bits, so the second stream starts at 4.
            data = {static_cast<uint8_t>(2 + main.size()), 0};
        }
        data.insert(data.end(), main.begin(), main.end());
        data.insert(data.end(), second.begin(), second.end());
        const uint8_t map[2] = {0 | 4 << 4, 2 | 5 << 4};
        ASSERT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 1, 4, 1}, map, 2, data.data(), data.size()), kMveDecodeOk);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(f.get(f.cur, x, 8 + y), start.get(start.prev, x, 8 + y));
                EXPECT_EQ(f.get(f.cur, 8 + x, 8 + y), start.get(start.prev, 9 + x, 9 + y));
                // The source is the block to the right, which is decoded later in the same call.
                // At the time of the copy it still holds its old pixels, so the expectation comes
                // from start.cur.
                EXPECT_EQ(f.get(f.cur, 16 + x, 8 + y), start.get(start.cur, 24 + x, 8 + y));
                EXPECT_EQ(f.get(f.cur, 24 + x, 8 + y), start.get(start.prev, 21 + x, 6 + y));
            }
        }
    }
}

TEST(MovieDecode, OverlappingCopiesReadRowByRowFromTheTop)
{
    // 16-bit code 6 copies within the current frame: one row up smears that row down the block.
    Frames f(2, 2, 2);
    // The offset 4 is the end of the data, and the other two bytes are code 6's displacement, 0
    // across and -1 down.
    const std::vector<uint8_t> data = {4, 0, 0, static_cast<uint8_t>(-1)};
    const uint8_t map = 6 | 1 << 4;
    ASSERT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 1, 2, 1}, &map, 1, data.data(), data.size()), kMveDecodeOk);
    for (int y = 8; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Row 7 lies above the decoded area and stays as it was. Row 8 copies it, row 9 copies
            // the new row 8, and so on; a copy that buffered the whole block first would put the
            // old row 8 into row 9.
            EXPECT_EQ(f.get(f.cur, x, y), f.get(f.cur, x, 7));
        }
    }
    // The same through a format-0 word at 8 bits: a copy one row up in the current frame.
    Frames g(1, 2, 1);
    // Words below 0x8000 address the current frame as 0x4000 plus a pixel offset. One row up is -8
    // here, so the word is 0x3FF8.
    const auto word = static_cast<uint16_t>(0x4000 - g.pitch());
    const std::vector<uint8_t> words = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    ASSERT_EQ(mveDecodeFormat0(g.frames(), MveArea{0, 1, 1, 1}, words.data(), words.size()), kMveDecodeOk);
    for (int y = 8; y < 16; ++y) {
        EXPECT_EQ(g.block(g.cur, 0, 1)[(y - 8) * 8 + 3], g.get(g.cur, 3, 7));
    }
}

TEST(MovieDecode, SkipRunsWrapRowsAndOddWidthsLeaveTheLastColumn)
{
    // 5 blocks wide (two pairs a row, the fifth column never decoded), 3 rows. Pair 0 of row 0 is
    // painted; a skip of N = 1 leaves three pairs (the rest of row 0 and all of row 1); row 2 is
    // painted.
    Frames f(5, 3, 1);
    const Frames start = f;
    // One byte stands for each of the six pairs, including the skipped ones, so the bytes that
    // paint row 2 are at positions 4 and 5. Byte 0x16 is the skip: code 6 in the low half and N =
    // 1 in the high half.
    const std::vector<uint8_t> map = {14 | 14 << 4, 6 | 1 << 4, 0x11, 0x11, 14 | 14 << 4, 14 | 14 << 4};
    // Six colours for the three painted pairs. A skipped pair that took a colour would shift the
    // digits expected in row 2.
    const std::vector<uint8_t> data = params({C(1), C(2), C(3), C(4), C(5), C(6)}, 1);
    ASSERT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 5, 3}, map.data(), map.size(), data.data(), data.size()),
              kMveDecodeOk);
    EXPECT_EQ(f.block(f.cur, 0, 0), std::vector<uint32_t>(64, colourOf('1', 1)));
    EXPECT_EQ(f.block(f.cur, 1, 0), std::vector<uint32_t>(64, colourOf('2', 1)));
    for (int bx = 0; bx < 4; ++bx) {
        EXPECT_EQ(f.block(f.cur, bx, 1), start.block(start.cur, bx, 1)) << "skipped block " << bx;
        EXPECT_EQ(f.block(f.cur, bx, 2), std::vector<uint32_t>(64, colourOf("3456"[bx], 1)));
    }
    EXPECT_EQ(f.block(f.cur, 2, 0), start.block(start.cur, 2, 0));
    for (int by = 0; by < 3; ++by) {
        EXPECT_EQ(f.block(f.cur, 4, by), start.block(start.cur, 4, by)) << "odd column, row " << by;
    }
}

TEST(MovieDecode, FormatsZeroAndOneTakeRawBlocksThenCopies)
{
    // Format 0 over 2 x 1 blocks: the right block raw, the left a copy of the previous frame's
    // block one to the right (offset 8 pixels).
    for (int px : {1, 2}) {
        Frames f(2, 1, px);
        const Frames start = f;
        std::vector<uint8_t> data;
        // In the previous frame the bias is 0xC000. The offset counts pixels, not bytes, so the
        // same word serves both depths.
        const auto prevWord = static_cast<uint16_t>(0xC000 + 8);
        // The words for all blocks come first and the raw pixels after them. The zero word marks
        // the right block as raw.
        data = {static_cast<uint8_t>(prevWord), static_cast<uint8_t>(prevWord >> 8), 0, 0};
        for (int i = 0; i < 64 * px; ++i) {
            data.push_back(static_cast<uint8_t>(i));
        }
        ASSERT_EQ(mveDecodeFormat0(f.frames(), MveArea{0, 0, 2, 1}, data.data(), data.size()), kMveDecodeOk);
        EXPECT_EQ(f.block(f.cur, 0, 0), start.block(start.prev, 1, 0));
        // Pixel 1 of the raw block is byte 1 at 8 bits, and bytes 2 and 3, low byte first, at 16
        // bits.
        EXPECT_EQ(f.get(f.cur, 8 + 1, 0), px == 1 ? 1u : 0x0302u);
    }
    // Format 1: the update word 0xA000 marks block 0 (bit 15), passes block 1 (bit 14) and ends at
    // bit 13; a zero word is passed over. Block 0 is raw, block 1 untouched.
    Frames f(2, 1, 1);
    const Frames start = f;
    const std::vector<uint8_t> update = {0, 0, 0x00, 0xA0};
    // Just one decode word is supplied, because the passed block takes none; being zero, it draws
    // its 64 pixels from raw.
    const std::vector<uint8_t> decode = {0, 0};
    const std::vector<uint8_t> raw(64, 7);
    ASSERT_EQ(mveDecodeFormat1(f.frames(), MveArea{0, 0, 2, 1}, update.data(), update.size(), decode.data(),
                               decode.size(), raw.data(), raw.size()),
              kMveDecodeOk);
    EXPECT_EQ(f.block(f.cur, 0, 0), std::vector<uint32_t>(64, 7));
    EXPECT_EQ(f.block(f.cur, 1, 0), start.block(start.cur, 1, 0));
}

// Covers sources outside the frame, skips that overrun, short streams and maps, an area past the
// edge and a bad offset. Only the result code is checked, so nothing here says which pixels a
// failed decode may already have written.
TEST(MovieDecode, BadDataStopsTheDecode)
{
    Frames f(4, 2, 1);
    const uint8_t copyRight = 2 | 1 << 4;
    const uint8_t nearFar = 85;  // 14 left, 9 down: outside the frame
    // The area has four pairs, fewer than a skip of N = 5 covers.
    const uint8_t skipTooLong[4] = {6 | 5 << 4, 0x11, 0x11, 0x11};
    // At 8 bits a skip has to be in the low half of the map byte; code 6 in the high half is
    // refused.
    const uint8_t skipHigh = 1 | 6 << 4;
    // Two fills need two colours, but the first call using this gets one byte.
    const uint8_t fill = 14 | 14 << 4;
    const uint8_t one = 1;
    // The word 0x7FFF is 0x3FFF, or 16383, pixels past the block's start, while the whole frame
    // has 32 x 16 = 512.
    const std::vector<uint8_t> farWord = {0xFF, 0x7F};
    // A zero word promises 64 raw bytes, of which three follow.
    const std::vector<uint8_t> shortRaw = {0, 0, 1, 2, 3};
    EXPECT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 2, 1}, &copyRight, 1, &nearFar, 1), kMveDecodeBad);
    EXPECT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 4, 2}, skipTooLong, 4, &one, 0), kMveDecodeBad);
    EXPECT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 2, 1}, &skipHigh, 1, &one, 0), kMveDecodeBad);
    EXPECT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 2, 1}, &fill, 1, &one, 1), kMveDecodeBad)
        << "stream runs short";
    EXPECT_EQ(mveDecodeFormat2(f.frames(), MveArea{3, 0, 2, 1}, &fill, 1, &one, 1), kMveDecodeBad) << "area";
    EXPECT_EQ(mveDecodeFormat2(f.frames(), MveArea{0, 0, 4, 2}, &fill, 1, &one, 1), kMveDecodeBad) << "map short";
    EXPECT_EQ(mveDecodeFormat0(f.frames(), MveArea{0, 0, 1, 1}, farWord.data(), farWord.size()), kMveDecodeBad);
    EXPECT_EQ(mveDecodeFormat0(f.frames(), MveArea{0, 0, 1, 1}, shortRaw.data(), shortRaw.size()), kMveDecodeBad);
    Frames g(2, 1, 2);
    // The offset 9 lies beyond the four bytes of data.
    const std::vector<uint8_t> badOffset = {9, 0, 1, 2};
    EXPECT_EQ(mveDecodeFormat2(g.frames(), MveArea{0, 0, 2, 1}, &fill, 1, badOffset.data(), badOffset.size()),
              kMveDecodeBad);
}

}  // namespace
