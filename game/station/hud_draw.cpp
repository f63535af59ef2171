#include "game/station/hud_draw.h"

#include "zwk/font.h"

#include <cstring>

namespace {

int g_hudFont = 110;
constexpr int kTruncateWidth = 170;

}  // namespace

int hudGetFont()
{
    return g_hudFont;
}

void hudSetFont(int font)
{
    g_hudFont = font;
}

void hudTruncateText(char* text, size_t size)
{
    if (text == nullptr || size == 0) {
        return;
    }
    const int saved = font_get_current();
    font_select(g_hudFont);
    size_t length = strnlen(text, size);
    if (length == size) {
        // Not terminated inside its buffer: treat the last byte as the end.
        length = size - 1;
        text[length] = '\0';
    }
    if (font_text_width(text) > kTruncateWidth) {
        const int limit = kTruncateWidth - font_text_width("...");
        while (length > 0 && (length + 4 > size || font_text_width(text) > limit)) {
            text[--length] = '\0';
        }
        if (length + 4 <= size) {
            std::memcpy(text + length, "...", 4);
        }
    }
    font_select(saved);
}
