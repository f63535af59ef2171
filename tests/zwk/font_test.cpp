/*
 * Builds font files byte by byte, writes them to a temporary directory opened as the database, and
 * checks what the font module loads, measures and draws. A test must write its files before it
 * calls font_load_builtin, since that call decides which fonts exist and which one is current. The
 * font state and the database are shared by the tests, so the fixture resets them around each one.
 * The last test adds a second font manager and follows how calls are routed by font number.
 */
#include "zwk/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zwk/color.h"
#include "zwk/db.h"

namespace {

// The default count of 67 makes 'A' (65) and 'B' (66) the last two glyphs and leaves codes from 67
// up without one.
struct FontSpec {
    int count = 67;
    int height = 3;
    int spacing = 1;
    int width = 2;            // every glyph
    uint32_t bad_offset = 0;  // when set, glyph 1's offset
};

// Glyphs of `width` pixels whose rows are all ink except glyph 'B' (code 66, the last), which has only
// its top-left pixel set.
std::vector<uint8_t> font_bytes(const FontSpec& s)
{
    // Layout: five 32-bit little-endian words, then a width and a bitmap offset per glyph, then
    // the bitmaps. With the defaults a glyph takes (2 + 7) / 8 * 3 = 3 bytes, so the file has 20 +
    // 67 * 8 + 67 * 3 = 757 bytes.
    std::vector<uint8_t> d;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            d.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    put(static_cast<uint32_t>(s.count));
    put(static_cast<uint32_t>(s.height));
    put(static_cast<uint32_t>(s.spacing));
    put(0);
    put(0);
    const uint32_t glyph = static_cast<uint32_t>((s.width + 7) / 8 * s.height);
    for (int i = 0; i < s.count; ++i) {
        put(static_cast<uint32_t>(s.width));
        put(i == 1 && s.bad_offset != 0 ? s.bad_offset : static_cast<uint32_t>(i) * glyph);
    }
    for (int i = 0; i < s.count; ++i) {
        for (uint32_t b = 0; b < glyph; ++b) {
            // The high bit is the leftmost pixel, so 0x80 in the first byte inks the top-left
            // corner.
            d.push_back(i == 'B' ? (b == 0 ? 0x80 : 0) : 0xFF);
        }
    }
    return d;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/font_test";
        // Font files left by an earlier test would be loaded as well, so the directory starts
        // empty.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        font_reset();
        ASSERT_NE(db_open_database(nullptr, nullptr, dir_.c_str(), 0), nullptr);
    }
    void TearDown() override
    {
        font_reset();
        db_shutdown();
    }
    void write(int n, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir_ + "/font" + std::to_string(n) + ".fon";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string dir_;
};

TEST_F(FontTest, OnlyFontThreePresent)
{
    EXPECT_EQ(font_load_builtin(), -1);
    FontSpec s;
    write(3, font_bytes(s));
    ASSERT_EQ(font_load_builtin(), 0);
    EXPECT_EQ(font_get_current(), 3);
    EXPECT_EQ(font_height(), 3);
    font_select(0);
    EXPECT_EQ(font_get_current(), 0);
    // font_get_current reports the number asked for, even while another font does the drawing.
    EXPECT_EQ(font_height(), 3);  // font 0 is absent: font 3 still draws
    // The spacing after the last glyph counts too: 2 * (2 + 1) = 6, and the area is 6 * 3 rows =
    // 18.
    EXPECT_EQ(font_text_width("AB"), 6);
    EXPECT_EQ(font_cell_width(), 3);
    EXPECT_EQ(font_text_width_mono("ABC"), 9);
    EXPECT_EQ(font_text_area("AB"), 18);
}

TEST_F(FontTest, DamagedFontsAreRefused)
{
    FontSpec bad;
    bad.bad_offset = 100000;  // outside the bitmap
    write(1, font_bytes(bad));
    std::vector<uint8_t> shorter = font_bytes(FontSpec{});
    shorter.erase(shorter.end() - 5, shorter.end());
    write(2, shorter);
    write(4, font_bytes(FontSpec{}));
    // The count 67 is stored as 43 00 00 00 in hex; these two bytes turn it into 0xFF0000FC, which
    // is negative as a signed 32-bit number.
    std::vector<uint8_t> negative = font_bytes(FontSpec{});
    negative[0] = 0xFC;
    negative[3] = 0xFF;
    write(5, negative);
    // One good font is enough for success, and the first one that loads becomes current.
    ASSERT_EQ(font_load_builtin(), 0);
    EXPECT_EQ(font_get_current(), 4);
    font_select(1);
    font_select(2);
    font_select(5);
    EXPECT_EQ(font_text_width("A"), 3);  // still font 4
}

TEST_F(FontTest, DrawingRespectsLimitCodesAndFlags)
{
    write(0, font_bytes(FontSpec{}));
    ASSERT_EQ(font_load_builtin(), 0);
    std::vector<uint8_t> buf(16 * 5, 0);
    // The second glyph would end at 6 > limit 5: one glyph is drawn.
    font_draw_text(buf.data(), "AA", 5, 16, 7);
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(buf[1], 7);
    EXPECT_EQ(buf[3], 0);
    // Codes at or above the glyph count neither draw nor advance.
    std::fill(buf.begin(), buf.end(), 0);
    // The literal is split because a hex escape takes in every hex digit that follows: "\x7FA"
    // would be read as one character.
    font_draw_text(buf.data(),
                   "\x7F"
                   "A",
                   16, 16, 7);
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(font_text_width("\x7F\x7F"), 0);
    EXPECT_EQ(font_char_width(200), 0);
    // Underline an empty text: nothing.
    std::fill(buf.begin(), buf.end(), 0);
    font_draw_text(buf.data(), "", 16, 16, 7 | 0x20000);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 7), 0);
    // Underline fills the last row up to the pen: 'B' only inks its top-left pixel.
    font_draw_text(buf.data(), "B", 16, 16, 7 | 0x20000);
    EXPECT_EQ(buf[2 * 16 + 0], 7);
    EXPECT_EQ(buf[2 * 16 + 2], 7);
    EXPECT_EQ(buf[2 * 16 + 3], 0);
    EXPECT_EQ(buf[1 * 16 + 1], 0);
}

TEST_F(FontTest, ShadowUsesTheNearestBlack)
{
    std::vector<uint8_t> grey(768);
    for (int i = 0; i < 768; ++i) {
        grey[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i / 3);  // black is entry 255
    }
    color_reset();
    // The table must exist before drawing, because the shadow colour is looked up through it.
    color_build_table_from_palette(grey.data(), nullptr);
    write(0, font_bytes(FontSpec{}));
    ASSERT_EQ(font_load_builtin(), 0);
    std::vector<uint8_t> buf(16 * 6, 0);
    // 'B' inks just (0, 0), so the shadow one pixel down and right at (1, 1) is not covered by
    // ink.
    font_draw_text(buf.data(), "B", 16, 16, 9 | 0x10000);
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(buf[16 + 1], color_index_of_rgb555(0));
    // The test accepts a near-black entry instead of exactly 255: entries above 240 have a grey
    // level below 15.
    EXPECT_GT(color_index_of_rgb555(0), 240);
    color_reset();
}

int g_selected = -1;
int other_select(int font)
{
    g_selected = font;
    // An unusual value, so the test can see that font_select hands back the manager's own result.
    return 42;
}
int other_height()
{
    return 11;
}

TEST_F(FontTest, ManagersCoverDisjointRanges)
{
    write(0, font_bytes(FontSpec{}));
    ASSERT_EQ(font_load_builtin(), 0);
    FontManager m = {};
    m.first = 5;
    m.last = 5;
    m.select = other_select;
    m.height = other_height;
    EXPECT_EQ(font_register_manager(&m), -1);  // a single number
    m.first = 5;
    m.last = 120;
    EXPECT_EQ(font_register_manager(&m), -1);  // overlaps 0..9
    m.first = 100;
    m.last = 200;
    ASSERT_EQ(font_register_manager(&m), 0);
    EXPECT_EQ(font_select(150), 42);
    EXPECT_EQ(g_selected, 150);
    EXPECT_EQ(font_height(), 11);
    // Any number within a manager's range names it, so 120 stands for 100..200. It is refused
    // while font 150 is current; selecting font 0 first lets the same call succeed.
    EXPECT_EQ(font_unregister_manager(120), -1);  // covers the current font
    EXPECT_EQ(font_select(300), 2);               // nobody covers it: the manager count
    font_select(0);
    EXPECT_EQ(font_height(), 3);
    EXPECT_EQ(font_unregister_manager(120), 0);
    // With the range gone nobody covers 150, and the count falls from 2 to 1.
    EXPECT_EQ(font_select(150), 1);
}

}  // namespace
