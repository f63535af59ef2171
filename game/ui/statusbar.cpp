/*
 * Drives a single loading bar whose whole state sits in g_bar. Create loads the pictures, a range
 * call picks the span of pixels that later set calls move through, and each of those calls
 * repaints the bar. A nested loader can read the three values with get, narrow the range for its
 * own share of the work, and put them back afterwards. Freeing gives up the pictures and turns
 * keyboard input on again.
 */
#include "game/ui/statusbar.h"

#include "game/base/bmp.h"
#include "game/base/keymap.h"
#include "game/sound/sound.h"
#include "game/ui/window.h"
#include "zwk/debug.h"
#include "zwk/draw.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstdint>

namespace {

struct StatusBar {
    bool active;
    int window;
    int x, y, width, height;
    // Both pictures belong to the bar from a successful create until release, and share one width
    // and height.
    uint8_t* full;
    uint8_t* empty;
    int fill;  // pixels of the full picture shown, 0..width
    int low, high;
};

StatusBar g_bar{};

// Fill and range never reach past the bar's pictures.
int clamp_width(int v)
{
    return std::clamp(v, 0, g_bar.width);
}

void redraw()
{
    // The empty picture goes first and whole, which wipes the old fill and lets the bar shrink as
    // well as grow.
    windowBlitClipped(g_bar.window, g_bar.empty, g_bar.width, g_bar.height, g_bar.width, g_bar.x, g_bar.y, false);
    windowBlitClipped(g_bar.window, g_bar.full, g_bar.fill, g_bar.height, g_bar.width, g_bar.x, g_bar.y, false);
    // The box includes its right and bottom edges: x 100 and width 200 cover columns 100 to 299.
    const Rect32 box = {g_bar.x, g_bar.y, g_bar.x + g_bar.width - 1, g_bar.y + g_bar.height - 1};
    win_draw_window_rect(g_bar.window, &box);
    keyEnableInput(0);
}

void release()
{
    imageFree(g_bar.full);
    imageFree(g_bar.empty);
    g_bar = StatusBar{};
}

}  // namespace

int win_status_bar_create(int window, const char* fullFile, const char* emptyFile, int x, int y)
{
    int fw = 0;
    int fh = 0;
    int ew = 0;
    int eh = 0;
    uint8_t* full = fullFile != nullptr ? imageLoad(fullFile, &fw, &fh) : nullptr;
    uint8_t* empty = emptyFile != nullptr ? imageLoad(emptyFile, &ew, &eh) : nullptr;
    // The check comes before g_bar is touched, so a failed load leaves an earlier bar running.
    if (full == nullptr || empty == nullptr || fw != ew || fh != eh) {
        imageFree(full);
        imageFree(empty);
        debug_write("status bar dimensions not the same\n");
        return 0;
    }
    // Read before release clears it. A bar that replaces another is painted at once; a first bar
    // waits for a range or set call.
    const bool was_active = g_bar.active;
    release();
    g_bar.active = true;
    g_bar.window = window;
    g_bar.x = x;
    g_bar.y = y;
    g_bar.width = fw;
    g_bar.height = fh;
    g_bar.full = full;
    g_bar.empty = empty;
    if (was_active) {
        redraw();
    }
    keyEnableInput(0);
    return 1;
}

void win_status_bar_free()
{
    if (!g_bar.active) {
        return;
    }
    release();
    keyEnableInput(1);
}

void win_status_bar_range(int low, int high)
{
    if (!g_bar.active) {
        return;
    }
    g_bar.low = clamp_width(low);
    g_bar.high = clamp_width(high);
    g_bar.fill = g_bar.low;
    redraw();
}

void win_status_bar_range_fraction(float low, float high)
{
    if (!g_bar.active) {
        return;
    }
    // With a width of 200, fractions 0.25 and 0.5 become pixels 50 and 100; the casts drop any
    // remainder.
    win_status_bar_range(static_cast<int>(low * static_cast<float>(g_bar.width)),
                         static_cast<int>(high * static_cast<float>(g_bar.width)));
    // Loading runs between frames: keep streamed sounds fed while the bar moves.
    soundContinueAll();
}

void win_status_bar_set(float fraction, const char* file, int line, int word)
{
    (void)file;
    (void)line;
    (void)word;
    if (!g_bar.active) {
        return;
    }
    // Low 50, high 100 and fraction 0.5 give 75. The clamp is to the picture, not to the range.
    g_bar.fill = clamp_width(g_bar.low + static_cast<int>(static_cast<float>(g_bar.high - g_bar.low) * fraction));
    redraw();
    soundContinueAll();
}

void win_status_bar_get(int* position, int* low, int* high)
{
    if (position != nullptr) {
        *position = g_bar.active ? g_bar.fill : -1;
    }
    if (low != nullptr) {
        *low = g_bar.active ? g_bar.low : -1;
    }
    if (high != nullptr) {
        *high = g_bar.active ? g_bar.high : -1;
    }
}

void win_status_bar_put(int position, int low, int high)
{
    if (!g_bar.active) {
        return;
    }
    g_bar.fill = clamp_width(position);
    g_bar.low = clamp_width(low);
    g_bar.high = clamp_width(high);
}

void win_status_bar_set_range(int low, int high)
{
    win_status_bar_range(low, high);
}

void win_status_bar_restore(int position, int low, int high)
{
    win_status_bar_put(position, low, high);
}

int win_status_bar_active()
{
    return g_bar.active ? 1 : 0;
}

void win_status_bar_reset()
{
    // Without this test, a reset with no bar would still switch keyboard input on.
    if (g_bar.active) {
        win_status_bar_free();
    }
    g_bar = StatusBar{};
}
