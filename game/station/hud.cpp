#include "game/station/hud.h"
#include "game/shell/clock.h"

#include "engine/viewport_hud.h"
#include "zwk/font.h"

#include <cstdlib>
#include <cstring>

namespace {

int g_magnify = 2;
int g_letterbox_abort = 0;

}  // namespace

void hudMagnifyReset()
{
    g_magnify = 2;
}

int hudMagnifyLevel()
{
    return g_magnify;
}

void hudMagnifyPlus()
{
    g_magnify = g_magnify < 5 ? g_magnify + 1 : 5;
}

void hudMagnifyMinus()
{
    g_magnify = g_magnify > 1 ? g_magnify - 1 : 1;
}

void letterboxSetAbort(int value)
{
    g_letterbox_abort = value;
}

int letterboxGetAbort()
{
    return g_letterbox_abort;
}

int hudMessageSkipSpeech(int)
{
    return 0;
}

// Without a layout there is nothing to switch, show or draw.
void hudSelectForRace(Ship*) {}

int hudSlotVisible(int)
{
    return 0;
}

int hudSlotPolygonCount(int)
{
    return 0;
}

int hudSlotPolygonTranslucent(int, int)
{
    return 0;
}

const HudPoint* hudSlotPolygonPoints(int, int, int32_t* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    return nullptr;
}

int32_t hudSlotPolygonTexture(int, int)
{
    return 0;
}

HudColour hudGetBlend()
{
    return HudColour{1.0f, 1.0f, 1.0f, 1.0f};
}

HudColour hudSlotPolygonOpaque(int, int)
{
    return HudColour{1.0f, 1.0f, 1.0f, 1.0f};
}

void letterboxGetBar(int, HudPoint*, int32_t* count)
{
    if (count != nullptr) {
        *count = 0;
    }
}

const HudPoint* letterboxGetOverlay(int32_t* count, HudColour* colour)
{
    if (count != nullptr) {
        *count = 0;
    }
    if (colour != nullptr) {
        *colour = HudColour{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return nullptr;
}

int letterboxIsActive()
{
    return 0;
}

void hudMessagesDraw() {}

void hudDrawOverlay() {}

void hudClearSlots() {}

void hudMessagesClear(int a, int b)
{
    (void)a;
    (void)b;
}

int hudBlink()
{
    // On for the first half of each third of a second.
    return (timeGetMs() % 333u) < 167u ? 1 : 0;
}

void hudTruncateText(char* text, int maxWidth)
{
    if (text == nullptr || font_text_width(text) <= maxWidth) {
        return;
    }
    const int room = maxWidth - font_text_width("...");
    size_t n = std::strlen(text);
    while (n > 0 && font_text_width(text) > room) {
        text[--n] = '\0';
    }
    std::strcat(text, "...");
}

char* hudFitObjectiveText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 4));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text, n + 1);
    const int font = font_get_current();
    font_select(kHudTextFont);
    hudTruncateText(copy, 170);
    font_select(font);
    return copy;
}
