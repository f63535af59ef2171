/*
 * Writes small fonts to a scratch directory, loads them through the font manager and checks
 * metrics and exact pixels in 8-bit and 16-bit buffers. The fixture opens a database on that
 * directory and builds a known palette; a test then writes its font files before it calls
 * fontInit, which reads them. Debug output is captured in testdebug::text, where tests look for
 * the loader's messages. The 16-bit tests give the manager a lock and unlock pair that serves a
 * Screen in memory through g_screen.
 */
#include "game/base/fontmgr.h"

#include "tools/aafwrite.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "tests/support/scratch.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Glyph from rows of digits, '.' for 0.
aaf::Glyph glyph(const std::vector<std::string>& rows)
{
    aaf::Glyph g;
    g.height = static_cast<int>(rows.size());
    // The first row sets the width, so there must be at least one row, and the others should match
    // its length because levels is one flat run of width x height values.
    g.width = static_cast<int>(rows[0].size());
    for (const std::string& r : rows) {
        for (char c : r) {
            g.levels.push_back(static_cast<uint8_t>(c == '.' ? 0 : c - '0'));
        }
    }
    return g;
}

// ascent 4, descent 1, spacing 1, space 2: 'a' 2 x 2, 'b' 3 x 4.
aaf::Font small_font()
{
    aaf::Font f;
    f.ascent = 4;
    f.descent = 1;
    f.spacing = 1;
    f.spaceWidth = 2;
    // 'a' is shorter than the ascent, so its two rows land on text rows 2 and 3. Its empty corner
    // and the level 3 in 'b' give the tests a gap and a soft edge to look at.
    f.glyphs[static_cast<unsigned char>('a')] = glyph({"77", "7."});
    f.glyphs[static_cast<unsigned char>('b')] = glyph({"7..", "7..", "777", "737"});
    return f;
}

class FontTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("fontmgr");
        // A failed ASSERT in SetUp keeps gtest from running the test body, so no test goes on
        // without its database.
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        // 256 distinct colours even at 5 bits a component (0 black, 255 white), so that a full
        // coverage level gives back the colour's own index.
        color_reset();
        std::vector<uint8_t> palette(768);
        // Red and green take 3 bits of the index and blue 2, scaled to 0..63: index 252 gives 63,
        // 63, 0 and index 255 gives 63, 63, 63.
        for (int i = 0; i < 256; ++i) {
            palette[i * 3] = static_cast<uint8_t>((i >> 5) * 9);
            palette[i * 3 + 1] = static_cast<uint8_t>(((i >> 2) & 7) * 9);
            palette[i * 3 + 2] = static_cast<uint8_t>((i & 3) * 21);
        }
        ASSERT_EQ(color_build_table_from_palette(palette.data(), nullptr), 0);
    }
    void TearDown() override
    {
        fontShutdown();
        fontSetBackBuffer(nullptr, nullptr);
        font_reset();
        color_reset();
        db_shutdown();
        debug_set_output(nullptr);
    }
    // The number in the file name picks the slot. A failed ASSERT here leaves this helper but does
    // not stop the test that called it.
    void write(int n, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(aaf::write_file((dir / ("font" + std::to_string(n) + ".aaf")).string(), bytes));
    }
};

TEST_F(FontTest, LoadsThePresentSlotsAndSkipsMissingOrDamagedOnes)
{
    write(0, aaf::encode(small_font()));
    std::vector<uint8_t> bad = aaf::encode(small_font());
    // Just the first byte changes, so the magic check has to turn down a file that is otherwise
    // whole.
    bad[0] = 'X';
    write(1, bad);
    write(2, aaf::encode(small_font()));
    std::vector<uint8_t> short_file = aaf::encode(small_font());
    // 100 bytes end inside the table of 8-byte glyph entries that starts at byte 12, before any
    // glyph data.
    short_file.resize(100);
    write(3, short_file);

    ASSERT_EQ(fontInit(), 0);
    EXPECT_EQ(fontGetCurrent(), 0);
    // Font numbers are the slot plus 100, so 101 asks for slot 1. A refused number leaves the
    // current font as it was, which the second fontGetCurrent check shows.
    EXPECT_EQ(fontSelect(101), -1) << "wrong magic leaves the slot empty";
    EXPECT_EQ(fontSelect(103), -1) << "a short file leaves the slot empty";
    EXPECT_EQ(fontSelect(99), -1);
    EXPECT_EQ(fontSelect(116), -1);
    EXPECT_EQ(fontGetCurrent(), 0);
    EXPECT_EQ(fontSelect(102), 0);
    EXPECT_EQ(fontGetCurrent(), 2);
    EXPECT_NE(testdebug::text.find("not a font"), std::string::npos);
}

TEST_F(FontTest, NothingLoadedMeansNoMetricsAndNoDrawing)
{
    EXPECT_EQ(fontInit(), -1);
    EXPECT_EQ(fontHeight(), 0);
    EXPECT_EQ(fontTextWidth("ab"), 0);
    EXPECT_EQ(fontCellWidth(), 0);
    // Filled with 9 rather than 0, so that even black pixels would show up as a change.
    std::vector<uint8_t> buffer(64, 9);
    fontDrawText8(buffer.data(), "ab", 100, 8, 200);
    EXPECT_EQ(fontDrawTextBlend8(buffer.data(), "ab", 100, 8, 200, 1.0f), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 9));
    EXPECT_EQ(fontDrawString("ab", 0, 0, 0x1F), 0);
}

TEST_F(FontTest, Metrics)
{
    write(0, aaf::encode(small_font()));
    ASSERT_EQ(fontInit(), 0);
    EXPECT_EQ(fontHeight(), 5);
    EXPECT_EQ(fontSpacing(), 1);
    // Spacing follows every character, the last one too: widths 2, 2 and 3 plus three spacings
    // make 10.
    EXPECT_EQ(fontTextWidth("a b"), 2 + 2 + 3 + 3 * 1);
    EXPECT_EQ(fontTextWidthN("a b", 2), 2 + 2 + 2 * 1);
    EXPECT_EQ(fontCellWidth(), 1 + 3);
    // 'c' has no glyph yet still takes a whole cell, so three characters give 12.
    EXPECT_EQ(fontTextWidthMono("abc"), 3 * 4);
    EXPECT_EQ(fontTextArea("ab"), (3 + 4) * 5);
    EXPECT_EQ(fontCharWidth('b'), 3);
    EXPECT_EQ(fontCharWidth(' '), 2);
    EXPECT_EQ(fontCharWidth(256), 0) << "past the glyph table";
    EXPECT_EQ(fontCharWidth(-1), 0);
    EXPECT_EQ(fontGetDescent(), 1);
    EXPECT_EQ(fontGetSpaceWidth(), 2);
}

TEST_F(FontTest, GlyphsRunningPastTheDataAreEmptiedAndTallGlyphsStayInsideTheText)
{
    aaf::Font f = small_font();
    f.glyphs[static_cast<unsigned char>('t')] = glyph({"7", "7", "7", "7", "7", "7"});  // taller than the ascent of 4
    std::vector<uint8_t> bytes = aaf::encode(f);
    // Glyph 'c' claims 4 x 4 bytes at the end of the data, where there are none.
    const size_t entry = 12 + 'c' * 8;
    // Glyph offsets count from the end of the header, so an offset equal to the data's size points
    // just past its last byte.
    const uint32_t data_size = static_cast<uint32_t>(bytes.size() - kAafHeaderSize);
    // Two 16-bit sizes of 4 and a 32-bit offset, high byte first. 'c' is 99, so its entry starts
    // at 12 + 792 = 804.
    const uint8_t claim[8] = {0,
                              4,
                              0,
                              4,
                              static_cast<uint8_t>(data_size >> 24),
                              static_cast<uint8_t>(data_size >> 16),
                              static_cast<uint8_t>(data_size >> 8),
                              static_cast<uint8_t>(data_size)};
    std::copy(claim, claim + 8, bytes.begin() + static_cast<long>(entry));
    write(0, bytes);
    ASSERT_EQ(fontInit(), 0);
    EXPECT_EQ(fontCharWidth('c'), 0);
    EXPECT_NE(testdebug::text.find("glyph 99 of font0.aaf runs past its data"), std::string::npos) << testdebug::text;

    // The text starts at row 3 to leave space above it. Placed by its bottom under an ascent of 4,
    // the 6-row glyph would begin two rows too high, at row 1.
    std::vector<uint8_t> buffer(8 * 10, 0);
    fontDrawText8(buffer.data() + 3 * 8, "tc", 8, 8, 255);
    for (int i = 0; i < 3 * 8; ++i) {
        ASSERT_EQ(buffer[i], 0) << "row above the text touched at " << i;
    }
    EXPECT_EQ(buffer[3 * 8], 255);
    EXPECT_EQ(buffer[6 * 8], 255);
}

// Turns a buffer into lines of text so that a failed comparison shows the shape: '.' for 0, '#'
// for value and '+' for anything else, such as a blended edge.
std::string picture(const std::vector<uint8_t>& buffer, int width, int height, int value)
{
    std::string out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t v = buffer[static_cast<size_t>(y * width + x)];
            out += v == 0 ? '.' : (v == value ? '#' : '+');
        }
        out += '\n';
    }
    return out;
}

TEST_F(FontTest, DrawsIntoEightBitBuffersWithFlags)
{
    write(0, aaf::encode(small_font()));
    ASSERT_EQ(fontInit(), 0);
    // Registering the manager and then selecting by number routes the platform's calls to slot 0;
    // font_draw_text below relies on both steps.
    ASSERT_EQ(font_register_manager(fontManager()), 0);
    ASSERT_EQ(font_select(100), 0);
    EXPECT_EQ(font_text_width("ab"), 7) << "the platform's text calls reach the game font";

    struct Case {
        const char* name;
        const char* text;
        int limit;
        int flags;
        const char* expected;
    };
    // Plain text has 'a' at x 0 and 'b' at 2 + 1 = 3. 'a' uses 3 pixels, so a limit of 6 cannot
    // hold the 4 more that 'b' needs. The underline fills row 3 across the full width of 7, soft
    // pixel included, and a cell of 4 moves 'b' to x 4.
    const Case cases[] = {
        {"plain", "ab", 20, 0,
         "...#......\n"
         "...#......\n"
         "##.###....\n"
         "#..#+#....\n"
         "..........\n"
         "..........\n"},
        {"width limit stops before b", "ab", 6, 0,
         "..........\n"
         "..........\n"
         "##........\n"
         "#.........\n"
         "..........\n"
         "..........\n"},
        {"underline", "ab", 20, 0x20000,
         "...#......\n"
         "...#......\n"
         "##.###....\n"
         "#######...\n"
         "..........\n"
         "..........\n"},
        {"monospaced", "ab", 20, 0x40000,
         "....#.....\n"
         "....#.....\n"
         "##..###...\n"
         "#...#+#...\n"
         "..........\n"
         "..........\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(10 * 6, 0);
        // The colour sits in the low byte and the flags above it, so the two combine with an or.
        font_draw_text(buffer.data(), c.text, c.limit, 10, 255 | c.flags);
        EXPECT_EQ(picture(buffer, 10, 6, 255), c.expected) << c.name;
    }

    // A coverage level below 7 mixes the colour into what is there, by the palette's remap.
    std::vector<uint8_t> buffer(10 * 6, 0);
    fontDrawText8(buffer.data(), "b", 20, 10, 252);
    const uint8_t* remap = color_get_remap_table(252);
    // The remap table has 256 entries per coverage level, indexed by the pixel underneath: level 3
    // over colour 0 is entry 768.
    EXPECT_EQ(buffer[3 * 10 + 1], remap[3 * 256 + 0]);
    EXPECT_NE(buffer[3 * 10 + 1], 0);
    EXPECT_NE(buffer[3 * 10 + 1], 252);
    color_release_remap_table(252);
}

TEST_F(FontTest, ShadowIsDrawnInBlackOnePixelDownAndRight)
{
    write(0, aaf::encode(small_font()));
    ASSERT_EQ(fontInit(), 0);
    std::vector<uint8_t> buffer(10 * 6, 100);
    // The glyph covers (0, 2), (1, 2) and (0, 3), so its shadow falls on (1, 3), (2, 3) and (1,
    // 4). (2, 4) is the shadow's own empty corner and keeps the background.
    fontDrawText8(buffer.data(), "a", 20, 10, 200 | 0x10000);
    EXPECT_EQ(buffer[2 * 10 + 0], 200);
    EXPECT_EQ(buffer[2 * 10 + 1], 200);
    EXPECT_EQ(buffer[3 * 10 + 0], 200);
    EXPECT_EQ(buffer[3 * 10 + 1], 0) << "the shadow shows where the glyph does not cover it";
    EXPECT_EQ(buffer[3 * 10 + 2], 0);
    EXPECT_EQ(buffer[4 * 10 + 1], 0);
    EXPECT_EQ(buffer[4 * 10 + 2], 100);
}

TEST_F(FontTest, BlendedEightBitText)
{
    write(0, aaf::encode(small_font()));
    ASSERT_EQ(fontInit(), 0);
    std::vector<uint8_t> buffer(10 * 6, 0);
    // The result counts the characters laid out, not the pixels changed, so alpha 0 still gives 2.
    EXPECT_EQ(fontDrawTextBlend8(buffer.data(), "ab", 20, 10, 255, 0.0f), 2);
    EXPECT_EQ(buffer, std::vector<uint8_t>(10 * 6, 0)) << "alpha 0 draws nothing";
    EXPECT_EQ(fontDrawTextBlend8(buffer.data(), "ab", 20, 10, 255, 1.0f), 2);
    EXPECT_EQ(buffer[2 * 10 + 0], 255);
    std::vector<uint8_t> half(10 * 6, 0);
    // 'a' ends at 3 and 'b' would reach 7, past the limit of 4, so x 3 must stay empty.
    EXPECT_EQ(fontDrawTextBlend8(half.data(), "ab", 4, 10, 255, 0.5f), 1) << "b passes the width limit";
    EXPECT_GT(half[2 * 10 + 0], 0);
    EXPECT_LT(half[2 * 10 + 0], 255);
    EXPECT_EQ(half[2 * 10 + 3], 0);
}

// A 16 x 8 back buffer in memory. fail makes locking refuse, and unlocks counts the releases so
// that a test can see a draw give its lock back.
struct Screen {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(16 * 8, 0);
    int viewportX = 0;
    int viewportY = 0;
    bool fail = false;
    int unlocks = 0;
};
// The lock hooks get no user pointer, so they find the Screen here. It points at a local of the
// running test, which sets it back to null before returning.
Screen* g_screen = nullptr;

// Returns 0 with the target filled in, or -1 with it untouched. The pitch is in bytes, 16 pixels
// of 2 bytes, while the size is in pixels.
int lock_screen(FontTarget16* t)
{
    if (g_screen->fail) {
        return -1;
    }
    *t = FontTarget16{g_screen->pixels.data(), 16 * 2, 16, 8, g_screen->viewportX, g_screen->viewportY};
    return 0;
}

void unlock_screen()
{
    ++g_screen->unlocks;
}

TEST_F(FontTest, SixteenBitStringsThroughTheBackBuffer)
{
    write(0, aaf::encode(small_font()));
    ASSERT_EQ(fontInit(), 0);
    Screen screen;
    g_screen = &screen;
    fontSetBackBuffer(lock_screen, unlock_screen);

    // Each component is 5 bits in a byte of its own, so 0x1F in the third byte is full red, 0xF800
    // in a 5-6-5 pixel.
    const uint32_t red = 0x1F0000;
    // 'a' fills columns 14 and 15 and 'b' would start at 17, off the screen, yet both count in the
    // result.
    EXPECT_EQ(fontDrawString("ab", 14, 1, red), 2);
    const uint16_t* ramp = fontColourRamp(red);
    EXPECT_EQ(ramp[255], 0xF800);
    EXPECT_EQ(ramp[0], 0);
    // Coverage levels are 32 ramp entries apart, so level 7 reads entry 7 x 32 = 224, not 255.
    EXPECT_EQ(screen.pixels[3 * 16 + 14], ramp[224]);
    EXPECT_EQ(screen.pixels[3 * 16 + 15], ramp[224]);
    EXPECT_EQ(screen.unlocks, 1);
    int drawn = 0;
    for (uint16_t p : screen.pixels) {
        drawn += p != 0;
    }
    EXPECT_EQ(drawn, 3) << "pixels off the right edge are clipped";

    // Off the left, top and bottom edges: the text as drawn whole, shifted, with what falls
    // outside cut off.
    screen.pixels.assign(16 * 8, 0);
    fontDrawString("ab", 0, 0, red);
    const std::vector<uint16_t> whole = screen.pixels;
    // -3 puts all of 'a' off the left edge while 5 loses the bottom row; -2 removes the two top
    // rows; -1, -1 cuts two edges at once.
    for (const auto& [dx, dy] : {std::pair{-3, 5}, std::pair{5, -2}, std::pair{-1, -1}}) {
        screen.pixels.assign(16 * 8, 0);
        fontDrawString("ab", dx, dy, red);
        for (int py = 0; py < 8; ++py) {
            for (int px = 0; px < 16; ++px) {
                const int sx = px - dx;
                const int sy = py - dy;
                const uint16_t expected = sx >= 0 && sx < 16 && sy >= 0 && sy < 8 ? whole[sy * 16 + sx] : 0;
                EXPECT_EQ(screen.pixels[py * 16 + px], expected) << "at " << dx << ", " << dy;
            }
        }
    }

    // The ramp routine takes a caller's ramp and the viewport's position.
    screen.pixels.assign(16 * 8, 0);
    screen.viewportX = 2;
    screen.viewportY = 1;
    std::vector<uint32_t> mine(256);
    for (int j = 0; j < 256; ++j) {
        // The low half is the entry's own index, so a pixel tells which entry was read; the high
        // half must not reach a 16-bit pixel.
        mine[j] = 0xABCD0000u | static_cast<uint32_t>(j);
    }
    EXPECT_EQ(fontDrawStringRamp("a", 0, 0, mine.data()), 1);
    EXPECT_EQ(screen.pixels[(1 + 2) * 16 + 2], 224);
    EXPECT_EQ(screen.pixels[(1 + 3) * 16 + 2], 224);

    // Blending: 0 draws nothing, above 1 draws as 1.
    screen.pixels.assign(16 * 8, 0x07E0);
    EXPECT_EQ(fontDrawStringBlended("ab", 0, 0, red, 0.0f), 2);
    EXPECT_EQ(screen.pixels, std::vector<uint16_t>(16 * 8, 0x07E0));
    fontDrawStringBlended("ab", 0, 0, red, 2.0f);
    const std::vector<uint16_t> over = screen.pixels;
    screen.pixels.assign(16 * 8, 0x07E0);
    fontDrawStringBlended("ab", 0, 0, red, 1.0f);
    EXPECT_EQ(screen.pixels, over);
    // Full coverage: green darkened to 0, plus 7/8 of red.
    EXPECT_EQ(screen.pixels[(1 + 2) * 16 + 2], (31 * 7 / 8) << 11);
    // Level 3 of 'b': green 63 x 4/8, red 31 x 3/8.
    EXPECT_EQ(screen.pixels[(1 + 3) * 16 + 2 + 3 + 1], (31 * 3 / 8) << 11 | (63 * 4 / 8) << 5);

    screen.fail = true;
    testdebug::text.clear();
    EXPECT_EQ(fontDrawStringBlended("ab", 0, 0, red, 1.0f), 0);
    EXPECT_EQ(testdebug::text, "Lock failure.");
    EXPECT_EQ(fontDrawString("ab", 0, 0, red), 0);
    g_screen = nullptr;
}

// Text laid over a picture: over black it is the ramp's own pixels; over a bright picture a soft
// edge keeps its share of the pixel under it instead of painting a dark block there.
TEST_F(FontTest, RampTextOverAPictureKeepsTheSoftEdgesShareOfIt)
{
    write(0, aaf::encode(small_font()));
    ASSERT_EQ(fontInit(), 0);
    Screen screen;
    g_screen = &screen;
    fontSetBackBuffer(lock_screen, unlock_screen);
    const uint16_t* red = fontColourRamp(0x1F0000);
    // fontDrawStringRamp takes 32-bit entries, so the cached 16-bit ramp is widened. No other
    // colour is asked for in this test, so red keeps its slot for the checks below.
    std::vector<uint32_t> ramp(red, red + 256);

    screen.pixels.assign(16 * 8, 0);
    fontDrawStringRamp("ab", 1, 1, ramp.data());
    const std::vector<uint16_t> replaced = screen.pixels;
    screen.pixels.assign(16 * 8, 0);
    EXPECT_EQ(fontDrawStringRampOver("ab", 1, 1, ramp.data()), 2);
    EXPECT_EQ(screen.pixels, replaced);

    // Over white: full coverage is the ink (red 31 x 7/8 with nothing of the white kept); the
    // level-3 pixel of 'b' is red 31 x 3/8 plus 4/7 of the white, green and blue only the white's.
    screen.pixels.assign(16 * 8, 0xFFFF);
    fontDrawStringRampOver("ab", 1, 1, ramp.data());
    const uint16_t full = screen.pixels[(1 + 2) * 16 + 1];
    EXPECT_EQ(full, red[224]);
    const uint16_t soft = screen.pixels[(1 + 3) * 16 + 1 + 3 + 1];
    // Level 3 leaves 4 of 7 parts of the white: 31 x 4 / 7 is 17 and 63 x 4 / 7 is 36. Red adds
    // the ink to that and is capped at 31, the most its 5 bits hold.
    EXPECT_EQ(soft >> 11, std::min(31, (red[96] >> 11) + 31 * 4 / 7));
    EXPECT_EQ((soft >> 5) & 63, 63 * 4 / 7);
    EXPECT_EQ(soft & 31, 31 * 4 / 7);
    // Pixels the glyphs leave empty keep the picture.
    EXPECT_EQ(screen.pixels[0], 0xFFFF);
    EXPECT_EQ(screen.pixels[(1 + 1) * 16 + 1 + 1], 0xFFFF);
    g_screen = nullptr;
}

TEST_F(FontTest, SeventeenthColourReplacesTheLeastRecentlyUsedRamp)
{
    std::vector<const uint16_t*> slots;
    for (uint32_t c = 0; c < 16; ++c) {
        slots.push_back(fontColourRamp(c + 1));
    }
    // The hit also makes colour 1 the most recent, which leaves colour 2 the oldest when the next
    // miss needs a slot.
    EXPECT_EQ(fontColourRamp(1), slots[0]) << "a hit reuses its ramp";
    const uint16_t* replaced = fontColourRamp(0x1F1F1F);
    EXPECT_EQ(replaced, slots[1]) << "colour 2 was the least recently used";
    // The new colour is full white, so this entry shows that the slot was refilled and not just
    // handed out.
    EXPECT_EQ(replaced[255], 0xFFFF);
    EXPECT_EQ(fontColourRamp(1), slots[0]);
}

}  // namespace
