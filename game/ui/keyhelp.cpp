/*
 * Lays the key map out as a page of columns and holds the player on it until it is closed.
 * keyHelpShow paints the background and title, has keyHelpDraw fill in the list, adds the button
 * and then loops on input while the icon animates. The button's callback ends that loop through
 * the shared g_done. Font and text colour are reset after each stretch of drawing, and the window
 * that was current before is selected again at the end.
 */
#include "game/ui/keyhelp.h"

#include "game/base/flic.h"
#include "game/base/keymap.h"
#include "game/base/strings.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"
#include "zwk/font.h"

namespace {

constexpr int kEscape = 27;
constexpr int kLeft = 35;
constexpr int kTop = 95;
constexpr int kBottom = 408;
constexpr int kColumnWidth = 189;
constexpr int kKeyWidth = 63;
constexpr int kTextWidth = 250;
constexpr const char* kButton = "keyhelpdone";

bool g_done = false;

int done_pressed(int, int event)
{
    if (event == kEventRelease) {
        g_done = true;
    }
    return 0;
}

}  // namespace

int keyHelpDraw()
{
    const int font = windowGetFont();
    windowSetFont(101);
    const int step = font_height() + 1;
    const KeymapKey* keys = keymapKeys();
    int x = kLeft;
    int y = kTop;
    int drawn = 0;
    for (int i = 0; i < keymapItemCount(); ++i) {
        const KeymapItem* item = keymapGetItem(i);
        if (item == nullptr || item->name == nullptr) {
            continue;
        }
        // Only the low four bits of type tell a heading from a key's line.
        const bool heading = (item->type & 0xFu) == 0;
        // A heading leaves a line's gap before it, except at the top of a column.
        if (heading && y != kTop) {
            y += step;
        }
        // Tested after the heading's gap is added, so a heading pushed past the bottom starts the
        // next column at its top, without a gap.
        if (y + step > kBottom) {
            x += kColumnWidth;
            y = kTop;
        }
        // Items that would start right of the 640-pixel screen are left out and not counted.
        if (x >= 640) {
            break;
        }
        if (heading) {
            windowSetTextColor(1.0f, 0.85f, 0.3f);
            windowPrintRect(item->name, x, y, kTextWidth, step, kTextAlignLeft);
        } else {
            const bool bound = keys != nullptr && item->key >= 0 && item->key < kKeymapKeys;
            windowSetTextColor(1.0f, 0.0f, 0.0f);
            windowPrintRect(bound ? keys[item->key].name : "???", x, y, kKeyWidth, step, kTextAlignLeft);
            windowSetTextColor(1.0f, 1.0f, 1.0f);
            windowPrintRect(item->name, x + kKeyWidth, y, kTextWidth, step, kTextAlignLeft);
        }
        y += step;
        ++drawn;
    }
    windowResetTextColor();
    windowSetFont(font);
    return drawn;
}

void keyHelpShow()
{
    const int remembered = windowGetCurrent();
    if (windowSelect("fullscreen") < 0) {
        return;
    }
    windowDisplay("helpsrcn.gfx");
    FlicAnimation* icon = flicLoad("mainicon.flc");
    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect("Keys", 64, 52, 538, 24, kTextAlignCentre);
    windowResetTextColor();
    windowSetFont(font);
    keyHelpDraw();
    const char* caption = stringsGet("oxb_", 218);
    windowSetFont(105);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    menuMakeButton(kButton, caption != nullptr ? caption : "DONE", 275, 422, 32, 1, done_pressed, 0);
    windowResetTextColor();
    windowSetFont(font);
    windowDraw();
    // g_done outlives the call and is still true after a close by button; without this reset the
    // next showing would end at once.
    g_done = false;
    while (!g_done) {
        const int code = windowGetInput();
        if (code == kEscape) {
            break;
        }
        // The icon's animation plays in place at the top left.
        const FlicImage* image = icon != nullptr ? flicGetImage(icon) : nullptr;
        uint8_t* pixels = windowGetBuffer();
        // The frame is written straight into the window's pixels, so the whole image has to fit
        // from column 35, row 49. In a 640-wide window it starts at byte 49 * 640 + 35 = 31395.
        if (image != nullptr && pixels != nullptr && 35 + image->width <= windowGetWidth() &&
            49 + image->height <= windowGetHeight()) {
            flicNextFrame(icon, pixels + 49 * windowGetWidth() + 35, windowGetWidth());
            windowDrawRect(35, 49, 35 + image->width, 49 + image->height);
        }
    }
    if (icon != nullptr) {
        flicClose(icon);
    }
    windowButtonDelete(kButton);
    windowSelectIndex(remembered);
}
