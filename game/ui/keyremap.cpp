#include "game/ui/keyremap.h"

#include "game/base/keymap.h"
#include "game/base/misc.h"
#include "game/station/hud_timers.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/font.h"
#include "zwk/kb.h"
#include "zwk/mouse.h"

#include <initializer_list>

namespace {

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kUp = 328;
constexpr int kDown = 336;
constexpr int kMouse = -2;
// The key name's column at the left of an entry's line, and the faces for names wider than it.
constexpr int kKeyColumn = 45;
// Pixels at the right of the key column kept clear, so that a key name never runs into the label.
constexpr int kKeyMargin = 5;
constexpr int kNarrowFont = 101;
constexpr int kSmallFont = 108;
constexpr const char* kWindow = "key remap";
constexpr const char* kBackground = "keybkg.gfx";

struct RemapState {
    int selected = -1;
    bool waiting = false;
    bool enterHeld = false;
    int remembered = -1;
};
RemapState g_remap;

bool remappable(int entry)
{
    const KeymapItem* item = keymapGetItem(entry);
    return item != nullptr && (item->type & 0xFu) != 0;
}

// The next remappable entry from entry in steps of step (+1 or -1), wrapping; -1 when there is
// none at all.
int next_remappable(int entry, int step)
{
    const int count = keymapItemCount();
    for (int i = 1; i <= count; ++i) {
        const int candidate = ((entry + step * i) % count + count) % count;
        if (remappable(candidate)) {
            return candidate;
        }
    }
    return -1;
}

// The entry whose line holds the pointer (edges included), or -1.
int entry_under_mouse()
{
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    for (int i = 0; i < keymapItemCount(); ++i) {
        const KeymapItem* item = keymapGetItem(i);
        if (item != nullptr && x >= item->x && x <= item->x + item->width && y >= item->y &&
            y <= item->y + item->height) {
            return i;
        }
    }
    return -1;
}

void line(int x, int y, int width, int height, float r)
{
    windowFillRect(x, y, width, height, r, 0.0f, 0.0f);
}

void frame_entry(const KeymapItem* item)
{
    line(item->x - 1, item->y - 1, item->width + 2, 1, 1.0f);
    line(item->x - 1, item->y + item->height, item->width + 2, 1, 1.0f);
    line(item->x - 1, item->y - 1, 1, item->height + 2, 1.0f);
    line(item->x + item->width, item->y - 1, 1, item->height + 2, 1.0f);
}

// The key column's frame while a key is awaited, its red following the HUD's blink.
void frame_key_column(const KeymapItem* item)
{
    const float red = static_cast<float>(hudBlink(255)) / 255.0f;
    line(item->x + 3, item->y - 1, 38, 1, red);
    line(item->x + 3, item->y + item->height, 38, 1, red);
    line(item->x + 2, item->y - 1, 1, item->height + 2, red);
    line(item->x + 41, item->y - 1, 1, item->height + 2, red);
    windowDrawRect(item->x + 2, item->y - 1, item->x + 42, item->y + item->height + 1);
}

bool key_is_down(const KeymapKey& key)
{
    if (key.scan >= 256) {
        return miscLineHeld(key.scan) != 0;
    }
    return key.scan > 0 && keyboard_key_state(key.scan) != kKeyUp;
}

int reset_button(int, int event)
{
    if (event == kEventRelease) {
        g_remap.waiting = false;
        keymapRead("default.kmf");
        keyRemapDraw(g_remap.selected);
    }
    return 0;
}

int back_button(int, int event)
{
    if (event == kEventRelease) {
        optionsReturnToControls();
    }
    return 0;
}

void select_and_wait(int entry)
{
    if (remappable(entry)) {
        g_remap.selected = entry;
        g_remap.waiting = true;
        keyRemapDraw(-1);
    }
}

}  // namespace

void keyRemapDraw(int framed)
{
    const int font = windowGetFont();
    windowDisplay(kBackground);
    const KeymapKey* keys = keymapKeys();
    for (int i = 0; i < keymapItemCount(); ++i) {
        const KeymapItem* item = keymapGetItem(i);
        if (item == nullptr) {
            continue;
        }
        if (i == framed) {
            frame_entry(item);
        }
        const char* label = item->name != nullptr ? item->name : "";
        if (!remappable(i)) {
            windowSetFont(101);
            windowSetTextColor(1.0f, 1.0f, 1.0f);
            // A heading's line has no size of its own in the list.
            windowPrintRect(label, item->x, item->y, item->width > 0 ? item->width : 240,
                            item->height > 0 ? item->height : 16, kTextAlignLeft);
            continue;
        }
        if (item->key >= 0 && item->key < kKeymapKeys && keys != nullptr) {
            // A name too wide for the key column less its margins ("SPACE", "LCTRL") is written in
            // the narrow face, or the stations' small one, rather than wrapped and cut to its first
            // letters.
            for (const int face : {100, kNarrowFont, kSmallFont}) {
                windowSetFont(face);
                if (font_text_width(keys[item->key].name) <= kKeyColumn - kKeyMargin) {
                    break;
                }
            }
            windowSetTextColor(1.0f, 0.0f, 0.0f);
            windowPrintRect(keys[item->key].name, item->x, item->y, kKeyColumn - kKeyMargin, item->height,
                            kTextAlignCentre);
        }
        windowSetFont(100);
        windowSetTextColor(1.0f, 1.0f, 1.0f);
        windowPrintRect(label, item->x + 45, item->y, item->width - 45, item->height, kTextAlignLeft);
    }
    windowResetTextColor();
    windowSetFont(font);
    windowDraw();
}

int keyRemapEnter()
{
    g_remap = RemapState{};
    g_remap.remembered = windowGetCurrent();
    menuScrollPause();
    // With no remappable entry nothing is selected, and Up and Down find nothing.
    g_remap.selected = remappable(0) ? 0 : next_remappable(0, 1);
    windowCreate(kWindow, 0, 0, 640, 480, 0, 0);
    windowSelect(kWindow);
    windowDisplay(kBackground);
    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    windowSetTextFlags(kTextTransparent);
    menuMakeButton("Reset", "DEFAULTS", 180, 425, 0x20, 1, reset_button, 0);
    menuMakeButton("Back", "RETURN", 320, 425, 0x20, 1, back_button, 0);
    windowResetTextColor();
    windowSetFont(font);
    keyRemapDraw(g_remap.selected);
    return 0;
}

int keyRemapFrame(int received)
{
    // The keypad and joystick lines are polled here, so that a held joystick button or hat can
    // be found below; the screen acts on what the poller gives and answers what it received.
    const int code = miscPollInput(received);
    if (!g_remap.waiting) {
        if (code == kEnter) {
            if (g_remap.selected >= 0) {
                g_remap.enterHeld = true;
                g_remap.waiting = true;
                keyRemapDraw(-1);
            }
        } else if (code == kEscape) {
            optionsReturnToControls();
        } else if (code == kMouse) {
            select_and_wait(entry_under_mouse());
        } else if ((code == kUp || code == kDown) && g_remap.selected >= 0) {
            g_remap.selected = next_remappable(g_remap.selected, code == kUp ? -1 : 1);
            keyRemapDraw(g_remap.selected);
        }
        return received;
    }
    const KeymapItem* item = keymapGetItem(g_remap.selected);
    if (item == nullptr) {
        g_remap.waiting = false;
        return received;
    }
    frame_key_column(item);
    if (code == kMouse) {
        const int entry = entry_under_mouse();
        if (remappable(entry)) {
            g_remap.selected = entry;
        }
        return received;
    }
    if (code == kEscape) {
        g_remap.waiting = false;
        keyRemapDraw(g_remap.selected);
        return received;
    }
    const KeymapKey* keys = keymapKeys();
    if (g_remap.enterHeld) {
        // Enter started the wait: it must be let go before it can be bound.
        const int enter = keymapFindKey("ENTER");
        if (enter < 0 || keys == nullptr || !key_is_down(keys[enter])) {
            g_remap.enterHeld = false;
        }
        return received;
    }
    for (int k = 0; keys != nullptr && k < kKeymapKeys; ++k) {
        if (key_is_down(keys[k])) {
            if (keymapBindKey(k, g_remap.selected) != 0) {
                g_remap.waiting = false;
                keyRemapDraw(g_remap.selected);
            }
            break;
        }
    }
    return received;
}

int keyRemapLeave()
{
    keymapWrite("custom.kmf");
    windowSelectIndex(g_remap.remembered);
    windowDelete(kWindow);
    menuScrollResume();
    g_remap.waiting = false;
    return 1;
}

int keyRemapSelection()
{
    return g_remap.selected;
}

int keyRemapWaiting()
{
    return g_remap.waiting ? 1 : 0;
}
