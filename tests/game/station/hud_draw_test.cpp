#include "game/station/hud_draw.h"

#include "engine/blit.h"
#include "engine/raster.h"
#include "game/station/hud_layout.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/scratch.h"
#include "zwk/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hud_draw_test {

namespace {

// Every character 10 pixels wide but '.', which is 1: "..." is 3, so a shortened text would keep
// 16 characters, one more than a buffer sized to an 18-character text leaves room for.
int g_selected = -1;
int selectFont(int font)
{
    g_selected = font;
    return 0;
}
void drawNothing(uint8_t*, const char*, int, int, int) {}
int zero()
{
    return 0;
}
int charWidth(int character)
{
    return character == '.' ? 1 : 10;
}
int width(const char* text)
{
    int sum = 0;
    for (; *text != '\0'; ++text) {
        sum += charWidth(static_cast<unsigned char>(*text));
    }
    return sum;
}

class HudDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        font_reset();
        const FontManager manager{100, 200, selectFont, drawNothing, zero, width, charWidth, width, zero, width, zero};
        ASSERT_EQ(font_register_manager(&manager), 0);
        ASSERT_EQ(font_select(150), 0);
        hudSetFont(110);
    }
    void TearDown() override
    {
        font_select(-1);
        font_reset();
    }
};

TEST_F(HudDraw, TruncateTextFitsAndNeverWritesPastItsBuffer)
{
    struct Case {
        std::string text;
        size_t size;  // 0: the text's own size
        const char* expected;
    };
    const Case cases[] = {
        {std::string(17, 'a'), 0, "aaaaaaaaaaaaaaaaa"},         // 170 pixels: fits
        {std::string(18, 'a'), 0, "aaaaaaaaaaaaaaa..."},        // buffer sized to the text
        {std::string(20, 'b'), 21 + 3, "bbbbbbbbbbbbbbbb..."},  // room to spare
        {std::string(30, 'c'), 20, "cccccccccccccccc..."},      // cut to its buffer first
    };
    for (const Case& c : cases) {
        const size_t size = c.size != 0 ? c.size : c.text.size() + 1;
        // A guard byte after the buffer catches a write past its end.
        std::string buffer(c.text);
        buffer.resize(size + 1, '\0');
        buffer[size] = '#';
        if (c.text.size() >= size) {
            buffer[size - 1] = '\0';
        }
        hudTruncateText(buffer.data(), size);
        EXPECT_STREQ(buffer.c_str(), c.expected) << c.text << " in " << size;
        EXPECT_EQ(buffer[size], '#') << c.text;
        EXPECT_EQ(g_selected, 150) << "the current font comes back";
    }
}

}  // namespace

// ---- Drawing through entry-colour ramps into the 16-bit back buffer ----

namespace {

constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};

class HudDrawSurface : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.open(testtmp::freshDir("huddraw"), {10}));
        hudSetFont(110);
        hudSetRampFormat(kRgb565);
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        hudSetEntryColor(7, 1.0f, 0.5f, 0.25f, 1.0f);
        hudSetEntryColor(0, 1.0f, 1.0f, 1.0f, 1.0f);
        screen.clear();
    }
    void TearDown() override { screen.close(); }

    hudtest::Screen screen;
};

TEST_F(HudDrawSurface, PicturesTextsAndPixelsGoThroughTheSlotRampAndSlotZeroDrawsNothing)
{
    const uint8_t image[] = {0, 200, 255, 17};
    uint8_t* rle = rleEncodeMask(image, 2, 2);
    ASSERT_NE(rle, nullptr);
    const uint32_t* ramp = hudGetEntryRamp(7);
    // Just under the entry colour (31, 31, 7 of 31, 63, 31), in RGB565.
    EXPECT_EQ(ramp[255], (30u << 11) | (30u << 5) | 6u);

    hudDrawPicture(rle, 2, 2, 10, 20, 0);
    hudDrawText("A", 50, 50, 0);
    ASSERT_EQ(renderLock(), 1);
    hudPlot(5, 5, 0, 255);
    renderUnlock();
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);

    hudDrawPicture(rle, 2, 2, 10, 20, 7);
    EXPECT_EQ(screen.pixel(10, 20), 0);
    EXPECT_EQ(screen.pixel(11, 20), ramp[200]);
    EXPECT_EQ(screen.pixel(10, 21), ramp[255]);
    EXPECT_EQ(screen.pixel(11, 21), ramp[17]);
    hudDrawPicture(nullptr, 2, 2, 10, 20, 7);
    hudDrawText("A", 50, 50, 7);
    EXPECT_EQ(screen.pixel(52, 52), ramp[224]);
    ASSERT_EQ(renderLock(), 1);
    hudPlot(5, 5, 7, 128);
    renderUnlock();
    EXPECT_EQ(screen.pixel(5, 5), ramp[128]);
    rleFree(rle);
}

TEST_F(HudDrawSurface, TextBoxAlignsAndWraps)
{
    using hudtest::kGlyphAdvance;
    struct Case {
        const char* text;
        int alignment;
        int wrap;
        int firstX;  // left edge of the first character, -1: nothing drawn
        int rows;
    };
    // A box at x 100, 95 pixels wide: ten characters start within it.
    const Case cases[] = {
        {"ABC", 0, 0, 100, 1},
        {"ABC", 1, 0, 100 + 95 - 3 * kGlyphAdvance, 1},
        {"ABC", 2, 0, 100 + (95 - 3 * kGlyphAdvance) / 2, 1},
        {"ABC", 3, 0, -1, 0},
        {"AAAA BBBB CCCC", 0, 1, 100, 2},             // breaks after "BBBB"
        {"AAAAAAAAAAAAAAAAAAAAAAAAA", 0, 1, 100, 3},  // no blank: ten, ten, five
    };
    for (const Case& c : cases) {
        screen.clear();
        hudDrawTextBox(c.text, 100, 200, 95, 40, 7, c.alignment, c.wrap);
        if (c.firstX < 0) {
            EXPECT_EQ(screen.inked(0, 0, 640, 480), 0) << c.text << " " << c.alignment;
            continue;
        }
        EXPECT_EQ(screen.inked(0, 200, c.firstX, 214), 0) << c.text << " " << c.alignment;
        EXPECT_GT(screen.inked(c.firstX, 200, c.firstX + 1, 214), 0) << c.text << " " << c.alignment;
        // Rows 11 pixels apart of 14-pixel glyphs: the ink ends 13 below the last row's top.
        const int bottom = 200 + 11 * (c.rows - 1) + 13;
        EXPECT_GT(screen.inked(0, bottom, 640, bottom + 1), 0) << c.text;
        EXPECT_EQ(screen.inked(0, bottom + 1, 640, 480), 0) << c.text;
    }
    // The wrapped line ends at the blank: "BBBB" is the last word of the first row.
    screen.clear();
    hudDrawTextBox("AAAA BBBB CCCC", 100, 200, 95, 40, 7, 0, 1);
    EXPECT_EQ(screen.inked(100 + 9 * kGlyphAdvance, 200, 640, 211), 0);
    EXPECT_EQ(hudGetFont(), 110);
}

TEST(HudDrawTables, ReverseSlant)
{
    const int cases[][2] = {{-5, 6}, {-2, 6}, {-1, 0}, {2, 0}, {3, 1}, {7, 5}, {8, 6}, {100, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(hudReverseSlant(c[0]), c[1]) << c[0];
    }
    EXPECT_EQ(returnTrueStub(), 1);
}

}  // namespace

}  // namespace hud_draw_test
