#include "game/ui/window.h"

#include "zwk/screen.h"
#include "zwk/win.h"

#include <cstdio>
#include <strings.h>

namespace {

ManagedWindow g_windows[kManagedWindows];
int g_current = -1;
bool g_regions_on = true;
WindowCreateHook g_create_hook = nullptr;
WindowSelectHook g_select_hook = nullptr;
WindowDeleteHook g_delete_hook = nullptr;
WindowDisplayHook g_display_hook = nullptr;
bool g_cleared = false;

void clear_table()
{
    for (ManagedWindow& w : g_windows) {
        w = ManagedWindow{};
        w.id = -1;
    }
    g_cleared = true;
}

void ensure_cleared()
{
    if (!g_cleared) {
        clear_table();
    }
}

bool in_use(int slot)
{
    return slot >= 0 && slot < kManagedWindows && g_windows[slot].name[0] != '\0';
}

ManagedWindow* current()
{
    ensure_cleared();
    return in_use(g_current) ? &g_windows[g_current] : nullptr;
}

// The slot of the window with the name (case ignored), trying `first` before the others; -1 when
// none has it or the name is null.
int find_slot(const char* name, int first)
{
    if (name == nullptr) {
        return -1;
    }
    if (in_use(first) && strcasecmp(g_windows[first].name, name) == 0) {
        return first;
    }
    for (int i = 0; i < kManagedWindows; ++i) {
        if (in_use(i) && strcasecmp(g_windows[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

int first_free_slot()
{
    for (int i = 0; i < kManagedWindows; ++i) {
        if (!in_use(i)) {
            return i;
        }
    }
    return -1;
}

void delete_slot(int slot)
{
    ManagedWindow& w = g_windows[slot];
    if (g_delete_hook != nullptr) {
        g_delete_hook(slot, w.name);
    }
    if (w.id >= 0) {
        win_destroy_window(w.id);
    }
    w = ManagedWindow{};
    w.id = -1;
}

}  // namespace

int windowCreate(const char* name, int x, int y, int width, int height, int colour, uint32_t flags)
{
    ensure_cleared();
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    // A window of the same name is replaced in its own slot.
    int slot = find_slot(name, -1);
    if (slot >= 0) {
        delete_slot(slot);
    } else {
        slot = first_free_slot();
    }
    if (slot < 0) {
        return -1;
    }
    ManagedWindow& w = g_windows[slot];
    std::snprintf(w.name, sizeof w.name, "%s", name);
    w.width = width;
    w.height = height;
    w.flags = flags | 0x101;
    w.colour = colour;
    if (g_create_hook != nullptr) {
        g_create_hook(slot, w.name, &w.flags);
    }
    w.id = win_create_window(x, y, width, height, colour, w.flags);
    if (w.id < 0) {
        // A refused platform window leaves the slot free.
        w = ManagedWindow{};
        w.id = -1;
    }
    return slot;
}

int windowDelete(const char* name)
{
    ensure_cleared();
    const int slot = find_slot(name, g_current);
    if (slot < 0) {
        return 0;
    }
    delete_slot(slot);
    return 1;
}

void windowDeleteAll()
{
    ensure_cleared();
    for (int i = 0; i < kManagedWindows; ++i) {
        if (in_use(i)) {
            delete_slot(i);
        }
    }
}

int windowSelect(const char* name)
{
    ensure_cleared();
    const int slot = find_slot(name, g_current);
    // Selecting the current window again does not tell the hook.
    if (slot >= 0 && slot != g_current) {
        g_current = slot;
        if (g_select_hook != nullptr) {
            g_select_hook(slot, &g_windows[slot]);
        }
    }
    return slot;
}

int windowSelectIndex(int slot)
{
    ensure_cleared();
    if (!in_use(slot)) {
        return 0;
    }
    g_current = slot;
    if (g_select_hook != nullptr) {
        g_select_hook(slot, &g_windows[slot]);
    }
    return 1;
}

int windowGetCurrent()
{
    return g_current;
}

int windowGetCurrentId()
{
    const ManagedWindow* w = current();
    return w != nullptr ? w->id : -1;
}

int windowGetId(int slot)
{
    ensure_cleared();
    return slot >= 0 && slot < kManagedWindows ? g_windows[slot].id : -1;
}

const char* windowGetName()
{
    const ManagedWindow* w = current();
    return w != nullptr ? w->name : nullptr;
}

uint8_t* windowGetBuffer()
{
    const ManagedWindow* w = current();
    return w != nullptr ? win_get_buffer(w->id) : nullptr;
}

int windowGetWidth()
{
    const ManagedWindow* w = current();
    return w != nullptr ? win_get_width(w->id) : 0;
}

int windowGetHeight()
{
    const ManagedWindow* w = current();
    return w != nullptr ? win_get_height(w->id) : 0;
}

int windowDrawRect(int left, int top, int right, int bottom)
{
    return windowDrawRectOf(g_current, left, top, right, bottom);
}

void windowBlitClipped(int windowId, const uint8_t* pixels, int width, int height, int pitch, int x, int y,
                       bool transparent)
{
    const WinWindow* w = win_find_window(windowId);
    if (w == nullptr || pixels == nullptr) {
        return;
    }
    if (x < 0) {
        pixels -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        pixels -= static_cast<intptr_t>(y) * pitch;
        height += y;
        y = 0;
    }
    if (x + width > w->width) {
        width = w->width - x;
    }
    if (y + height > w->height) {
        height = w->height - y;
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    uint8_t* dst = w->buffer + static_cast<intptr_t>(y) * w->width + x;
    if (transparent) {
        pixels_copy_transparent(pixels, width, height, pitch, dst, w->width);
    } else {
        pixels_copy(pixels, width, height, pitch, dst, w->width);
    }
}

int windowDrawRectOf(int32_t slot, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    ensure_cleared();
    if (in_use(slot)) {
        const Rect32 r = {left, top, right, bottom};
        win_draw_window_rect(g_windows[slot].id, &r);
    }
    return 1;
}

void windowSetHooks(WindowCreateHook create, WindowSelectHook select, WindowDeleteHook del, WindowDisplayHook display)
{
    if (create != nullptr) {
        g_create_hook = create;
    }
    if (select != nullptr) {
        g_select_hook = select;
    }
    if (del != nullptr) {
        g_delete_hook = del;
    }
    if (display != nullptr) {
        g_display_hook = display;
    }
}

void windowNotifyDisplay(int slot, const uint8_t* pixels, int width, int height)
{
    ensure_cleared();
    if (in_use(slot) && g_display_hook != nullptr) {
        g_display_hook(slot, &g_windows[slot], pixels, width, height);
    }
}

void windowDrawOver(int slot, const Rect32* rect)
{
    ensure_cleared();
    if (rect == nullptr) {
        return;
    }
    win_refresh_above(in_use(slot) ? g_windows[slot].id : 0, rect);
}

void windowRegionsOn()
{
    g_regions_on = true;
}

void windowRegionsOff()
{
    g_regions_on = false;
}

int windowRegionsEnabled()
{
    return g_regions_on ? 1 : 0;
}

void windowRegionsTick()
{
}

void windowTickControls()
{
}

int windowScreenWidth()
{
    return screen_get_width();
}

int windowScreenHeight()
{
    return screen_get_height();
}

void windowResetLayer()
{
    clear_table();
    g_current = -1;
    g_regions_on = true;
    g_create_hook = nullptr;
    g_select_hook = nullptr;
    g_delete_hook = nullptr;
    g_display_hook = nullptr;
}
