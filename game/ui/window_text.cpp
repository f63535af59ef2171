/*
 * Keeps the text state of the window layer (font, colours, flags, auto-fit) and prints strings
 * into windows. Wrapped text goes through wrap_scan, which cuts it into spans pointing into the
 * caller's string; textPrintWrapped then hands each span to textPrintLine, which draws it into a
 * scratch block and blits the part that fits. windowPrint and windowPrintAt pass their text to
 * win_print_text without that wrapping. The scratch buffers are shared by all calls, so printing
 * must not be entered from two threads at once.
 */
#include "game/ui/window_text.h"

#include "game/ui/window.h"
#include "game/ui/window_internal.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int g_font = 0;
// 5-bit components as one RGB555 value.
uint32_t g_text_colour = 0x7FFF;
uint32_t g_highlight_colour = 0x7FE0;
// The low byte is zero: windowPrint adds the colour index there.
constexpr int kDefaultTextFlags = 0x2010000;
int g_text_flags = kDefaultTextFlags;
bool g_auto_fit = false;
int g_auto_fit_floor = 0;
// Rendering scratch for one line, kept between calls so that printing does not allocate.
std::vector<uint8_t> g_block;

constexpr int kMaxLine = 255;

// A piece of the caller's text, not terminated and not owned; it is valid only as long as that
// text.
struct Span {
    const char* start;
    size_t length;
};
// The lines of the text being printed, kept between calls like the line scratch.
std::vector<Span> g_spans;

// The word-wrap scan shared by the line builder and the line counter. Each line found goes to
// `lines` when given; x restarts at restartX after a break. Returns the number of breaks.
int wrap_scan(const char* text, int width, int startX, int restartX, std::vector<Span>* lines)
{
    const int spacing = font_spacing();
    int breaks = 0;
    int x = startX;
    const char* lineStart = text;
    const char* cur = text;
    while (*cur != '\0') {
        const char c = *cur;
        x += font_char_width(static_cast<unsigned char>(c));
        // A character fits when its own right edge is within the width; the spacing after it is
        // added only then, so the last character of a line needs no room for it.
        if (c != '\n' && x <= width) {
            x += spacing;
            ++cur;
            continue;
        }
        const char* lineEnd = nullptr;
        if (c == '\n' && x <= width) {
            // The newline itself stays in the span, which keeps an empty line from becoming a span
            // of length 0.
            lineEnd = cur + 1;
        } else {
            // Back to the right edge of the character before, spacing included, so that the
            // cursor stands on the last character that fits.
            while (x > width && cur > lineStart) {
                x -= font_char_width(static_cast<unsigned char>(*cur)) + spacing;
                --cur;
            }
            // With characters 10 wide, no spacing and a width of 30, "ab cd" overflows at c with x
            // = 40. Stepping back gives x = 30 on the blank, so the line is "ab" and the next
            // starts at "cd".
            const char* blank = cur;
            while (blank > lineStart && *blank != ' ') {
                --blank;
            }
            // A word longer than the line is cut after the last character that fits. At least one
            // character is always taken, even when the width is too small for it, so the scan
            // moves on.
            lineEnd = blank > lineStart ? blank : cur + 1;
        }
        if (lines != nullptr) {
            lines->push_back(Span{lineStart, static_cast<size_t>(lineEnd - lineStart)});
        }
        ++breaks;
        cur = lineEnd;
        // Blanks at a break are dropped, so the next line does not start with them; this holds
        // after a newline too.
        while (*cur == ' ') {
            ++cur;
        }
        lineStart = cur;
        x = restartX;
    }
    if (lines != nullptr && cur > lineStart) {
        lines->push_back(Span{lineStart, static_cast<size_t>(cur - lineStart)});
    }
    return breaks;
}

// A fraction 0..1 as 5 bits, truncated; anything outside the range is held at its ends.
uint32_t component(float f)
{
    // Written as a negated comparison so that a NaN also gives 0 instead of reaching the
    // conversion. Within the range 0.5 gives 15, from 15.5.
    if (!(f > 0.0f)) {
        return 0;
    }
    return f >= 1.0f ? 31u : static_cast<uint32_t>(f * 31.0f);
}

uint32_t rgb555(float r, float g, float b)
{
    return (component(r) << 10) | (component(g) << 5) | component(b);
}

}  // namespace

int windowSetTextColor(float r, float g, float b)
{
    g_text_colour = rgb555(r, g, b);
    return 1;
}

int windowSetHighlightColor(float r, float g, float b)
{
    g_highlight_colour = rgb555(r, g, b);
    return 1;
}

int windowGetTextColorIndex()
{
    const int index = color_index_of_rgb555(g_text_colour);
    // Never gives 0, the value that textPrintLine fills its scratch block with as background.
    return index != 0 ? index : 2;
}

int windowGetHighlightColorIndex()
{
    return color_index_of_rgb555(g_highlight_colour);
}

void windowResetText()
{
    g_font = 0;
    g_text_colour = 0x7FFF;
    g_highlight_colour = 0x7FE0;
    g_text_flags = kDefaultTextFlags;
    g_auto_fit = false;
    g_auto_fit_floor = 0;
}

// Puts the text flags back as well as the colour, but leaves the highlight colour, the font and
// auto-fit alone.
int windowResetTextColor()
{
    g_text_colour = 0x7FFF;
    g_text_flags = kDefaultTextFlags;
    return 1;
}

int windowGetTextFlags()
{
    return g_text_flags;
}

int windowSetTextFlags(int flags)
{
    g_text_flags = flags;
    return 1;
}

int windowSetAutoFit(int on)
{
    g_auto_fit = on != 0;
    return 1;
}

int windowSetAutoFitFloor(int font)
{
    g_auto_fit_floor = font;
    return 1;
}

int windowGetAutoFit()
{
    return g_auto_fit ? 1 : 0;
}

int windowGetAutoFitFloor()
{
    return g_auto_fit_floor;
}

int windowSetFont(int font)
{
    g_font = font;
    font_select(font);
    return 1;
}

int windowGetFont()
{
    return g_font;
}

// Only the first line starts at startX, the others at 0. The caller owns the array and its strings
// and frees both with textFreeLines and the count given here. For empty text or failed memory the
// result is null and the count 0.
char** textWrapLines(const char* text, int width, int startX, int* count)
{
    *count = 0;
    if (text == nullptr || text[0] == '\0') {
        return nullptr;
    }
    std::vector<Span> spans;
    wrap_scan(text, width, startX, 0, &spans);
    char** lines = static_cast<char**>(std::calloc(spans.size(), sizeof(char*)));
    if (lines == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < spans.size(); ++i) {
        lines[i] = static_cast<char*>(std::malloc(spans[i].length + 1));
        if (lines[i] == nullptr) {
            // Only the i lines already made are freed, along with the array.
            textFreeLines(lines, static_cast<int>(i));
            return nullptr;
        }
        std::memcpy(lines[i], spans[i].start, spans[i].length);
        lines[i][spans[i].length] = '\0';
    }
    *count = static_cast<int>(spans.size());
    return lines;
}

void textFreeLines(char** lines, int count)
{
    if (lines == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(lines[i]);
    }
    std::free(lines);
}

// Every line starts at startX here, not just the first, so the count can differ from the number
// textWrapLines gives. Null and empty text count as one line.
int windowCountTextLines(const char* text, int width, int startX)
{
    if (text == nullptr || text[0] == '\0') {
        return 1;
    }
    return 1 + wrap_scan(text, width, startX, startX, nullptr);
}

void textPrintLine(int windowId, const char* text, int length, int width, int bottom, int x, int y, int flags,
                   int align)
{
    // A line that would reach below bottom is left out whole rather than cut.
    if (win_find_window(windowId) == nullptr || text == nullptr || y + font_height() > bottom) {
        return;
    }
    char line[kMaxLine + 1];
    // At most 255 characters, and never past the text's end whatever length was given.
    const size_t limit = length < kMaxLine ? static_cast<size_t>(length > 0 ? length : 0) : kMaxLine;
    // The text need not be terminated within length, and length may run past its end: the search
    // stops at whichever comes first. A length of 0 or less gives an empty line.
    const void* end = std::memchr(text, '\0', limit);
    const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
    std::memcpy(line, text, n);
    line[n] = '\0';
    int tw = font_text_width(line);
    int th = font_height();
    if (tw <= 0 || th <= 0) {
        return;
    }
    // The shadow needs one more column and row than the font measures.
    if (flags & kTextShadow) {
        ++tw;
        ++th;
    }
    g_block.assign(static_cast<size_t>(tw) * static_cast<size_t>(th), 0);
    // The font gets the style bits and the low byte with the colour; kTextTransparent is left for
    // the blit.
    font_draw_text(g_block.data(), line, tw, tw, (flags & (kTextShadow | kTextUnderline | kTextMono)) | (flags & 0xFF));

    // Text wider than the box is cut by starting the blit inside the block. Right-aligned, 120
    // columns in a box of 100 skip the first 20 and show the end, while 60 columns start at x +
    // 40; centred, the same sizes give a skip of 10 and a start at x + 20.
    int skip = 0;
    int columns = tw < width ? tw : width;
    int column = x;
    if (align == kTextAlignRight) {
        if (tw > width) {
            skip = tw - width;
        } else {
            column = x + width - tw;
        }
    } else if (align == kTextAlignCentre) {
        if (tw > width) {
            skip = (tw - width) / 2;
        } else {
            column = x + (width - tw) / 2;
        }
    }
    // Kept inside the window's buffer whatever box the caller gave.
    windowBlitClipped(windowId, g_block.data() + skip, columns, th, tw, column, y, (flags & kTextTransparent) != 0);
}

// Prints the lines from first on, with the first one printed at y. The result counts all lines of
// the text, including those before first and those left out at the bottom. The font that was
// current on entry is selected again before returning.
int textPrintWrapped(int windowId, const char* text, int width, int height, int x, int y, int flags, int align,
                     int spacing, int first)
{
    if (text == nullptr) {
        return 1;
    }
    const int font = font_get_current();
    // Printed straight from the text, line by line, so that drawing does not allocate.
    g_spans.clear();
    wrap_scan(text, width, 0, 0, &g_spans);
    if (g_auto_fit && g_spans.size() > 1) {
        // Smaller fonts, one number at a time, until the text takes one line; the line keeps
        // the vertical middle of the old line's height.
        const int oldHeight = font_height();
        bool fitted = false;
        // With font 3 and a floor of 1 this tries 2, then 1. Moving from a height of 16 to 10
        // shifts y down by 3.
        for (int f = font - 1; f >= g_auto_fit_floor && f >= 0; --f) {
            font_select(f);
            g_spans.clear();
            wrap_scan(text, width, 0, 0, &g_spans);
            if (g_spans.size() <= 1) {
                fitted = true;
                y += (oldHeight - font_height()) / 2;
                break;
            }
        }
        // No font fitted, so the text is wrapped again in the original one; the spans still hold
        // the result of the last font tried.
        if (!fitted) {
            font_select(font);
            g_spans.clear();
            wrap_scan(text, width, 0, 0, &g_spans);
        }
    }
    const int count = static_cast<int>(g_spans.size());
    // Measured after auto-fit, so it follows the font that is really used.
    const int step = font_height() + spacing;
    for (int i = first > 0 ? first : 0; i < count; ++i) {
        const Span& line = g_spans[static_cast<size_t>(i)];
        textPrintLine(windowId, line.start, static_cast<int>(line.length), width, y + height, x, y + i * step, flags,
                      align);
    }
    font_select(font);
    return count;
}

int windowPrintRectIn(int windowId, const char* text, int width, int height, int x, int y, int flags, int align)
{
    return textPrintWrapped(windowId, text, width, height, x, y, flags, align, 0, 0);
}

int windowPrintRectInSpaced(int windowId, const char* text, int width, int height, int x, int y, int flags, int align,
                            int spacing)
{
    return textPrintWrapped(windowId, text, width, height, x, y, flags, align, spacing, 0);
}

// The cursor is stored in window pixels, scaled once here, so windowPrint and windowPrintWrapped
// use it as it stands.
int windowGotoXY(int x, int y)
{
    ManagedWindow* w = windowGetRecord(windowGetCurrent());
    if (w == nullptr) {
        return 0;
    }
    w->cursorX = windowScaleX(*w, x);
    w->cursorY = windowScaleY(*w, y);
    return 1;
}

int windowPrint(const char* text)
{
    const ManagedWindow* w = windowGetRecord(windowGetCurrent());
    if (w == nullptr || text == nullptr) {
        return 0;
    }
    win_print_text(w->id, text, 0, w->cursorX, w->cursorY, windowGetTextColorIndex() + g_text_flags);
    return 1;
}

// The position is scaled from the design size, but the width is passed on unchanged, and flags
// must already carry the colour.
int windowPrintAt(const char* text, int width, int x, int y, int flags)
{
    const ManagedWindow* w = windowGetRecord(windowGetCurrent());
    if (w == nullptr || text == nullptr) {
        return 0;
    }
    win_print_text(w->id, text, width, windowScaleX(*w, x), windowScaleY(*w, y), flags);
    return 1;
}

int windowPrintAtFont(const char* text, int width, int x, int y, int flags, int font)
{
    if (windowGetRecord(windowGetCurrent()) == nullptr) {
        return 0;
    }
    // Restores the font that was really current, which need not be the one windowSetFont
    // remembered.
    const int previous = font_get_current();
    font_select(font);
    windowPrintAt(text, width, x, y, flags);
    font_select(previous);
    return 1;
}

// Unlike windowPrintAt, the box is taken in window pixels and not scaled.
int windowPrintRectFlags(const char* text, int x, int y, int width, int height, int align, int flags)
{
    const int id = windowGetCurrentId();
    if (id < 0) {
        return 0;
    }
    textPrintWrapped(id, text, width, height, x, y, flags, align, 0, 0);
    return 1;
}

int windowPrintRect(const char* text, int x, int y, int width, int height, int align)
{
    return windowPrintRectFlags(text, x, y, width, height, align, windowGetTextColorIndex() + kTextTransparent);
}

// The box reaches from the cursor to the window's bottom edge. Only the width is scaled, the
// cursor being in pixels already, and the cursor does not move, so a second call prints over the
// first.
int windowPrintWrapped(const char* text, int width, int align)
{
    const ManagedWindow* w = windowGetRecord(windowGetCurrent());
    if (w == nullptr) {
        return 0;
    }
    const int boxWidth = windowScaleX(*w, width);
    textPrintWrapped(w->id, text, boxWidth, win_get_height(w->id) - w->cursorY, w->cursorX, w->cursorY,
                     windowGetTextColorIndex() + kTextTransparent, align, 0, 0);
    return 1;
}
