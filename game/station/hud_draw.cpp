/*
 * Draws HUD pictures, texts and pixels by turning a colour slot into a ramp and handing it to the
 * blitter, font or raster code. rampOf is the common gate: slot 0 gives a null ramp, and the
 * drawing calls then return without output. The ramps belong to the layout store, which builds
 * them when an entry colour is set. Text is measured and drawn in the current font;
 * hudTruncateText and hudDrawMessageLines select the HUD font themselves, while the other text
 * routines leave that to the caller.
 */
#include "game/station/hud_draw.h"

#include "game/station/hud_layout.h"
#include "game/station/hud_pictures.h"
#include "game/base/fontmgr.h"

#include "engine/blit.h"
#include "engine/raster.h"
#include "zwk/font.h"

#include <cstring>

namespace {

int g_hudFont = 110;
constexpr int kTruncateWidth = 170;
constexpr int kTintedSlot = 7;
constexpr int kTextBoxLineStep = 11;
constexpr int kTextBoxLineChars = 255;

// Message lines: a ring of eight, the newest at g_newestLine. Nothing adds lines, so the region
// that shows them stays blank.
constexpr int kMessageLines = 8;
char g_messageLines[kMessageLines][256];
int g_newestLine = 0;

// Only slot 0 yields null. Other slots outside the table are not stopped here, since
// hudGetEntryRamp answers them with slot 0's ramp.
const uint32_t* rampOf(int slot)
{
    return slot != 0 ? hudGetEntryRamp(slot) : nullptr;
}

// Characters of text that start within width pixels (at most 255); blank is the last blank among
// them when the text ran over, else -1.
int fitLine(const char* text, int width, int* blank, bool* over)
{
    const int spacing = fontSpacing();
    int used = 0;
    int n = 0;
    *blank = -1;
    *over = false;
    while (text[n] != '\0') {
        // The width is tested before a character is added, so the last one may reach past it: at 8
        // pixels a character and width 20, three fit (starting at 0, 8 and 16).
        if (n >= kTextBoxLineChars || used >= width) {
            *over = true;
            break;
        }
        if (text[n] == ' ') {
            *blank = n;
        }
        // The cast keeps character codes above 127 positive where char is signed.
        used += fontCharWidth(static_cast<unsigned char>(text[n])) + spacing;
        ++n;
    }
    return n;
}

void drawWrapped(const char* text, int x, int y, int width, const uint32_t* ramp)
{
    char line[kTextBoxLineChars + 1];
    const char* p = text;
    for (int row = 0; *p != '\0'; ++row) {
        int blank = -1;
        bool over = false;
        const int n = fitLine(p, width, &blank, &over);
        int take = n;
        int next = n;
        // Breaks at the last blank and swallows it: "HELLO WORLD" with n = 8 and blank = 5 draws
        // "HELLO" and resumes at "WORLD".
        if (over && blank > 0) {
            take = blank;
            next = blank + 1;
        } else if (over && blank == 0) {
            // The only blank leads the line, so it is consumed as an empty row and the word starts
            // on the next one.
            take = 0;
            next = 1;
        } else if (n == 0) {
            // With a width of 0 or less nothing fits; taking one character anyway keeps p
            // advancing, or the loop would not end.
            take = 1;
            next = 1;
        }
        std::memcpy(line, p, static_cast<size_t>(take));
        line[take] = '\0';
        fontDrawStringRampOver(line, x, y + kTextBoxLineStep * row, ramp);
        p += next;
    }
}

}  // namespace

int hudGetFont()
{
    return g_hudFont;
}

void hudSetFont(int font)
{
    // Does not select the font; it takes effect when a routine next selects the HUD font.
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
        // The 4 is three dots plus the terminator: with size 10 the text is cut to at most 6
        // characters, however narrow it is.
        while (length > 0 && (length + 4 > size || font_text_width(text) > limit)) {
            text[--length] = '\0';
        }
        // False only for buffers under 4 bytes, where the loop has already emptied the text.
        if (length + 4 <= size) {
            std::memcpy(text + length, "...", 4);
        }
    }
    font_select(saved);
}

void hudDrawPicture(const uint8_t* rle, int width, int height, int x, int y, int slot)
{
    const uint32_t* ramp = rampOf(slot);
    if (ramp != nullptr && rle != nullptr) {
        spriteBlitRle16(rle, width, height, x, y, ramp);
    }
}

void hudDrawPictureSlot(int picture, int x, int y, int slot)
{
    int w = 0;
    int h = 0;
    const uint8_t* rle = hudGetPicture(picture, &w, &h);
    hudDrawPicture(rle, w, h, x, y, slot);
}

void hudDrawText(const char* text, int x, int y, int slot)
{
    const uint32_t* ramp = rampOf(slot);
    if (ramp != nullptr && text != nullptr) {
        fontDrawStringRampOver(text, x, y, ramp);
    }
}

void hudPlot(int x, int y, int slot, int intensity)
{
    const uint32_t* ramp = rampOf(slot);
    if (ramp != nullptr) {
        // The mask wraps instead of clamping, so 256 reads ramp entry 0.
        polyPutPixel16FromTable(x, y, ramp, intensity & 0xFF);
    }
}

void hudDrawPictureTinted(const uint8_t* rle, int width, int height, int x, int y, float, float, float, float)
{
    hudDrawPicture(rle, width, height, x, y, kTintedSlot);
}

void hudDrawTextTinted(const char* text, int x, int y, float, float, float, float)
{
    hudDrawText(text, x, y, kTintedSlot);
}

void hudDrawTextBox(const char* text, int x, int y, int width, int height, int slot, int alignment, int wrap)
{
    (void)height;
    const uint32_t* ramp = rampOf(slot);
    if (ramp == nullptr || text == nullptr) {
        return;
    }
    switch (alignment) {
    case 0:
        if (wrap != 0) {
            drawWrapped(text, x, y, width, ramp);
        } else {
            fontDrawStringRampOver(text, x, y, ramp);
        }
        break;
    case 1:
        fontDrawStringRampOver(text, x + width - fontTextWidth(text), y, ramp);
        break;
    case 2:
        // A text wider than the box gets a negative offset and starts left of x; a 50-pixel text
        // in width 94 starts at x + 22.
        fontDrawStringRampOver(text, x + (width - fontTextWidth(text)) / 2, y, ramp);
        break;
    default:
        break;
    }
}

void hudDrawMessageLines(int x, int y)
{
    const int saved = font_get_current();
    font_select(g_hudFont);
    for (int i = 0; i < kMessageLines; ++i) {
        // Oldest first: the line after the newest in the ring.
        const char* line = g_messageLines[(g_newestLine + 1 + i) % kMessageLines];
        if (line[0] != '\0') {
            hudDrawText(line, x, y + 80 - 10 * i, kTintedSlot);
        }
    }
    font_select(saved);
}

int hudReverseSlant(int n)
{
    // -1 is a real input: the speed gauge asks for k - 1 with k down to 0.
    if (n >= -1 && n <= 2) {
        return 0;
    }
    return n >= 3 && n <= 7 ? n - 2 : 6;
}

int returnTrueStub()
{
    return 1;
}

int hudDrawNothing(Ship*, uint8_t*, int, int, int, int)
{
    return 0;
}
