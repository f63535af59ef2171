#include "game/station/hud_draw.h"

#include "zwk/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
        {std::string(17, 'a'), 0, "aaaaaaaaaaaaaaaaa"},                 // 170 pixels: fits
        {std::string(18, 'a'), 0, "aaaaaaaaaaaaaaa..."},                // buffer sized to the text
        {std::string(20, 'b'), 21 + 3, "bbbbbbbbbbbbbbbb..."},          // room to spare
        {std::string(30, 'c'), 20, "cccccccccccccccc..."},              // cut to its buffer first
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
