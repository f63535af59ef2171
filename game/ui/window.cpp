/*
 * Keeps a fixed table of named windows over platform windows and creates, finds, selects, resizes
 * and deletes them. A slot is live while its id is not negative, a test that means nothing until
 * the table has been cleared, so lookups run ensure_cleared first. Calls that name no window go
 * through current(), which gives null once the selected slot has been freed. Deleting a window and
 * creating one under a name already in use both end in delete_slot, which releases buttons,
 * regions, widgets and the platform window together. Installed hooks hear of creation, selection,
 * deletion and pictures.
 */
#include "game/ui/window.h"

#include "game/script/interpret.h"
#include "game/ui/region.h"
#include "game/ui/widget.h"
#include "game/ui/window_internal.h"
#include "game/ui/window_draw.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

ManagedWindow g_windows[kManagedWindows];
int g_current = -1;
// Slot numbers, not names; an entry may be -1 or a slot freed since it was pushed, so
// windowPopSelect tests it again.
int g_stack[kManagedWindows];
int g_stack_depth = 0;
WindowCreateHook g_create_hook = nullptr;
WindowSelectHook g_select_hook = nullptr;
WindowDeleteHook g_delete_hook = nullptr;
WindowDisplayHook g_display_hook = nullptr;
bool g_cleared = false;

// Releases nothing: pointers still in the record are simply overwritten, so owned memory must be
// freed first. The id needs its own -1 because a zeroed record has id 0, which in_use counts as
// live.
void free_slot(ManagedWindow& w)
{
    w = ManagedWindow{};
    w.id = -1;
    w.xScale = 1.0f;
    w.yScale = 1.0f;
}

void clear_table()
{
    for (ManagedWindow& w : g_windows) {
        free_slot(w);
    }
    g_cleared = true;
}

// Static storage starts as zeros, so before the first clear every slot has id 0 and would look in
// use.
void ensure_cleared()
{
    if (!g_cleared) {
        clear_table();
    }
}

// The range test comes first, so any int may be passed, including the -1 that g_current holds when
// nothing is selected.
bool in_use(int slot)
{
    return slot >= 0 && slot < kManagedWindows && g_windows[slot].id >= 0;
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

// Leaves the record itself in place with null faces, so a second call does nothing and
// windowMoveResize can fill the same button again.
void free_button(WindowButton& b)
{
    std::free(b.up);
    std::free(b.down);
    std::free(b.hover);
    std::free(b.mask);
    b.up = b.down = b.hover = b.mask = nullptr;
}

void free_regions(ManagedWindow& w)
{
    for (int i = 0; i < w.regionEntries; ++i) {
        if (w.regions[i] != nullptr) {
            regionDelete(w.regions[i]);
        }
    }
    std::free(w.regions);
    w.regions = nullptr;
    w.regionEntries = 0;
    w.regionBuilding = 0;
}

// The slot must be in use. The hook runs first, while the name and record are still whole. Widgets
// go before the platform window because they are found by its id, and the done callbacks of its
// fields run at that point. free_slot comes last since it wipes the pointers freed above it.
// g_current is not touched, so it may go on naming the freed slot.
void delete_slot(int slot)
{
    ManagedWindow& w = g_windows[slot];
    if (g_delete_hook != nullptr) {
        g_delete_hook(slot, w.name);
    }
    win_widgets_drop_window(w.id);
    win_destroy_window(w.id);
    for (int i = 0; i < w.buttonCount; ++i) {
        free_button(w.buttons[i]);
    }
    std::free(w.buttons);
    free_regions(w);
    free_slot(w);
}

// Tells the hook even when the slot is already current; windowSelect avoids that with its own
// test, windowSelectIndex does not.
void select_slot(int slot)
{
    g_current = slot;
    if (g_select_hook != nullptr) {
        g_select_hook(slot, &g_windows[slot]);
    }
}

// The fraction is cut towards zero: 5 at a scale of 1.5 is 7.5 and gives 7.
int scale_x(const ManagedWindow& w, int v)
{
    return static_cast<int>(static_cast<float>(v) * w.xScale);
}

int scale_y(const ManagedWindow& w, int v)
{
    return static_cast<int>(static_cast<float>(v) * w.yScale);
}

}  // namespace

ManagedWindow* windowGetRecord(int slot)
{
    ensure_cleared();
    return in_use(slot) ? &g_windows[slot] : nullptr;
}

int windowFindById(int id)
{
    ensure_cleared();
    // Free slots hold -1, so a negative id would otherwise match the first free one.
    if (id < 0) {
        return -1;
    }
    for (int i = 0; i < kManagedWindows; ++i) {
        if (g_windows[i].id == id) {
            return i;
        }
    }
    return -1;
}

// A window that already has the name is deleted and its slot reused. The new one is not selected
// here, but if g_current still names the slot it becomes the current window without the select
// hook being told.
int windowCreate(const char* name, int x, int y, int width, int height, int colour, uint32_t flags)
{
    ensure_cleared();
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    int slot = -1;
    // Remembers the first free slot but keeps looking, since a later slot may hold the name. With
    // slot 2 free and the name in slot 5, window 5 is deleted and slot 5 is used.
    for (int i = 0; i < kManagedWindows; ++i) {
        if (in_use(i) && strcasecmp(g_windows[i].name, name) == 0) {
            delete_slot(i);
            slot = i;
            break;
        }
        if (slot < 0 && !in_use(i)) {
            slot = i;
        }
    }
    if (slot < 0) {
        return -1;
    }
    ManagedWindow& w = g_windows[slot];
    free_slot(w);
    // Names are cut to 31 characters plus the terminator.
    std::snprintf(w.name, sizeof w.name, "%s", name);
    w.width = width;
    w.height = height;
    w.flags = flags | 0x101;
    w.colour = colour;
    // Runs before the platform window exists so that flags it rewrites take effect. The id is
    // still -1 here, so windowGetRecord on this slot gives null inside the hook.
    if (g_create_hook != nullptr) {
        g_create_hook(slot, w.name, &w.flags);
    }
    w.id = win_create_window(x, y, width, height, colour, w.flags);
    if (w.id < 0) {
        // A refused platform window leaves the slot wholly free, and the caller learns of it
        // instead of drawing into a window that does not exist.
        free_slot(w);
        return -1;
    }
    return slot;
}

int windowDelete(const char* name)
{
    ensure_cleared();
    // The current window is tried first, then the table in slot order.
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

int windowExists(const char* name)
{
    ensure_cleared();
    return find_slot(name, -1) >= 0 ? 1 : 0;
}

int windowSelect(const char* name)
{
    ensure_cleared();
    // Selecting the current window again does not tell the hook.
    if (in_use(g_current) && name != nullptr && strcasecmp(g_windows[g_current].name, name) == 0) {
        return g_current;
    }
    const int slot = find_slot(name, -1);
    if (slot >= 0) {
        select_slot(slot);
    }
    return slot;
}

// Selecting the slot that is already current calls the select hook again, unlike windowSelect.
int windowSelectIndex(int slot)
{
    ensure_cleared();
    if (!in_use(slot)) {
        return 0;
    }
    select_slot(slot);
    return 1;
}

// A full stack refuses the call before anything is selected, and an unknown name leaves both the
// stack and the current window as they were.
int windowPushSelect(const char* name)
{
    ensure_cleared();
    if (g_stack_depth >= kManagedWindows) {
        return -1;
    }
    // Must be read before windowSelect changes g_current. It is -1 when nothing was selected, and
    // that is pushed too.
    const int before = g_current;
    const int slot = windowSelect(name);
    if (slot < 0) {
        return -1;
    }
    // A window already on the stack moves to the top instead of taking a second place.
    int at = -1;
    for (int i = 0; i < g_stack_depth; ++i) {
        if (g_stack[i] == before) {
            at = i;
        }
    }
    // With a stack of 2, 5, 7 and window 5 left behind, the entries above 5 shift down and the
    // stack becomes 2, 7, 5; the depth stays 3.
    if (at >= 0) {
        for (int i = at; i + 1 < g_stack_depth; ++i) {
            g_stack[i] = g_stack[i + 1];
        }
        g_stack[g_stack_depth - 1] = before;
    } else {
        g_stack[g_stack_depth++] = before;
    }
    return slot;
}

// The entry is used up even when its slot has been freed or is -1; the result is then -1 and the
// current window stays. Otherwise selection goes by name, so the hook is not told if that window
// is already current.
int windowPopSelect()
{
    ensure_cleared();
    if (g_stack_depth == 0) {
        return -1;
    }
    const int slot = g_stack[--g_stack_depth];
    if (!in_use(slot)) {
        return -1;
    }
    return windowSelect(g_windows[slot].name);
}

// The raw slot number, which may name a window deleted since; windowGetCurrentId gives -1 in that
// case.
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
    // No in_use test is needed, because a free slot's id is already -1.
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

int windowGetRect(Rect32* rect)
{
    const ManagedWindow* w = current();
    if (w == nullptr || rect == nullptr) {
        return 0;
    }
    // win_get_rect reports success as 0, which is turned into this layer's 1.
    return win_get_rect(w->id, rect) == 0 ? 1 : 0;
}

// 0 also stands for no current window, so the result alone does not tell that from a window at the
// left edge.
int windowGetX()
{
    Rect32 r{};
    return windowGetRect(&r) != 0 ? r.left : 0;
}

int windowGetY()
{
    Rect32 r{};
    return windowGetRect(&r) != 0 ? r.top : 0;
}

int windowContainsPoint(int x, int y)
{
    Rect32 r{};
    if (windowGetRect(&r) == 0) {
        return 0;
    }
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1 : 0;
}

int windowShow()
{
    const ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    win_show_window(w->id);
    return 1;
}

int windowHide()
{
    const ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    win_hide_window(w->id);
    return 1;
}

int windowDraw()
{
    const ManagedWindow* w = current();
    if (w == nullptr) {
        return 0;
    }
    win_draw_window(w->id);
    return 1;
}

int windowDrawRect(int left, int top, int right, int bottom)
{
    return windowDrawRectOf(g_current, left, top, right, bottom);
}

// Pixels are one byte each and pitch is the source's row length, which stays the same however much
// is cut. A window id that is not found or null pixels draws nothing.
void windowBlitClipped(int windowId, const uint8_t* pixels, int width, int height, int pitch, int x, int y,
                       bool transparent)
{
    const WinWindow* w = win_find_window(windowId);
    if (w == nullptr || pixels == nullptr) {
        return;
    }
    // At x = -3 with width 10, the source moves on 3 pixels, width drops to 7 and x becomes 0. The
    // pointer and width must be adjusted before x is cleared.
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
    // In a window 100 wide, a block of 10 at x = 95 is cut to 5. A block wholly outside ends with
    // a width or height of 0 or less and is dropped below.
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

// A slot not in use draws nothing, and the result is 1 either way.
int windowDrawRectOf(int32_t slot, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    ensure_cleared();
    if (in_use(slot)) {
        const Rect32 r = {left, top, right, bottom};
        win_draw_window_rect(g_windows[slot].id, &r);
    }
    return 1;
}

void windowRefreshAbove(int slot, const Rect32* rect)
{
    windowDrawOver(slot, rect);
}

// Builds the new platform window beside the old one, carries pixels, buttons and regions across,
// then destroys the old. The slot number stays the same but the platform id changes, so an id kept
// from before the call no longer names this window.
int windowMoveResize(const char* name, int x, int y, int width, int height)
{
    ensure_cleared();
    const int slot = find_slot(name, -1);
    if (slot < 0) {
        return -1;
    }
    ManagedWindow& w = g_windows[slot];
    // Created before anything is changed, so a refusal leaves the old window intact.
    const int id = win_create_window(x, y, width, height, w.colour, w.flags);
    if (id < 0) {
        return -1;
    }
    const WinWindow* old_window = win_find_window(w.id);
    const WinWindow* new_window = win_find_window(id);
    // The old platform size is the base for all the ratios below; the record's size stands in if
    // that window is not found.
    const int ow = old_window != nullptr ? old_window->width : w.width;
    const int oh = old_window != nullptr ? old_window->height : w.height;
    if (old_window != nullptr && new_window != nullptr) {
        scaleBuffer(new_window->buffer, new_window->width, new_window->height, old_window->buffer, old_window->width,
                    old_window->height);
    }
    // Multiplies before dividing to keep precision: when a window goes from 200 to 300 wide, a
    // button 50 wide at x = 30 becomes 75 wide at x = 45. Fractions are cut.
    for (int i = 0; i < w.buttonCount; ++i) {
        WindowButton& b = w.buttons[i];
        const int bw = ow > 0 ? width * b.width / ow : 0;
        const int bh = oh > 0 ? height * b.height / oh : 0;
        const int bx = ow > 0 ? width * b.x / ow : 0;
        const int by = oh > 0 ? height * b.y / oh : 0;
        // Noted before free_button clears the pointers; a hot spot has no up face and must not
        // gain one.
        const bool faces = b.up != nullptr;
        // The hover picture is scaled into a new buffer while the old one still exists. The mask
        // is not carried over: free_button releases it and leaves null.
        uint8_t* hover = nullptr;
        if (b.hover != nullptr && bw > 0 && bh > 0) {
            hover = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bw) * static_cast<size_t>(bh)));
            scaleBuffer(hover, bw, bh, b.hover, b.width, b.height);
        }
        free_button(b);
        b.width = bw;
        b.height = bh;
        b.x = bx;
        b.y = by;
        b.hover = hover;
        if (faces && bw > 0 && bh > 0) {
            // Labels and pictures are lost: the faces are drawn afresh.
            const size_t size = static_cast<size_t>(bw) * static_cast<size_t>(bh);
            b.up = static_cast<uint8_t*>(std::malloc(size));
            b.down = static_cast<uint8_t*>(std::malloc(size));
            windowDrawDefaultFaces(bw, bh, b.up, b.down, nullptr);
        }
        // The button gets a new platform id in the new window, so windowHookButton has to be run
        // for it again.
        b.buttonId = win_create_image_button(id, bx, by, bw, bh, -1, -1, -1, -1, 0, b.up, b.down, b.hover);
        windowHookButton(b.buttonId);
    }
    for (int i = 0; i < w.regionEntries; ++i) {
        Region* r = w.regions[i];
        if (r == nullptr) {
            continue;
        }
        // Runs up to and including index count, so points must hold count + 1 entries.
        for (int p = 0; p <= r->count && r->points != nullptr; ++p) {
            r->points[p].x = ow > 0 ? r->points[p].x * width / ow : 0;
            r->points[p].y = oh > 0 ? r->points[p].y * height / oh : 0;
        }
        // The bounds come from the points, so they are worked out again once all of them have
        // moved.
        regionComputeBounds(r);
    }
    // The old window has to last until here, since its buffer and size were read above.
    win_destroy_window(w.id);
    w.id = id;
    w.width = width;
    w.height = height;
    // The scale returns to 1, so later positions count in the new size; windowMoveResizeScaled
    // sets its own scale afterwards.
    w.xScale = 1.0f;
    w.yScale = 1.0f;
    win_draw_window(id);
    if (in_use(g_current)) {
        win_show_window(g_windows[g_current].id);
    }
    return 0;
}

int windowMoveResizeScaled(const char* name, int x, int y, int width, int height)
{
    ensure_cleared();
    const int slot = find_slot(name, -1);
    if (slot < 0) {
        return -1;
    }
    // Taken before the resize overwrites size and scale. The copy is shallow, so only its plain
    // numbers may be used afterwards. For a window 640 wide at scale 2, the design width is 320,
    // and resizing it to 960 gives a scale of 3.
    const ManagedWindow before = g_windows[slot];
    if (windowMoveResize(name, x, y, width, height) != 0) {
        return -1;
    }
    // Positions given later in the window's design size land scaled.
    const int designW = static_cast<int>(static_cast<float>(before.width) / before.xScale);
    const int designH = static_cast<int>(static_cast<float>(before.height) / before.yScale);
    ManagedWindow& w = g_windows[slot];
    w.xScale = designW != 0 ? static_cast<float>(width) / static_cast<float>(designW) : 1.0f;
    w.yScale = designH != 0 ? static_cast<float>(height) / static_cast<float>(designH) : 1.0f;
    return 0;
}

// Null leaves a hook as it is, so this cannot remove one; windowResetLayer clears all four.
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
    // A slot not in use passes 0 as the window id instead of giving up.
    win_refresh_above(in_use(slot) ? g_windows[slot].id : 0, rect);
}

// The pointer is compared and never followed. Where it matches, it is cleared together with the
// procedure numbers, which mean nothing without their program; native callbacks stay installed.
void windowCleanupScript(ScriptProgram* program)
{
    ensure_cleared();
    for (ManagedWindow& w : g_windows) {
        if (w.id < 0) {
            continue;
        }
        for (int i = 0; i < w.buttonCount; ++i) {
            WindowButton& b = w.buttons[i];
            if (b.program == program) {
                b.program = nullptr;
                b.pressProc = b.releaseProc = b.enterProc = b.leaveProc = 0;
            }
        }
        for (int i = 0; i < w.regionEntries; ++i) {
            Region* r = w.regions[i];
            if (r != nullptr && r->program == program) {
                r->program = nullptr;
                r->enterProc = r->leaveProc = r->pressProc = r->releaseProc = 0;
            }
        }
    }
}

int windowScreenWidth()
{
    return screen_get_width();
}

int windowScreenHeight()
{
    return screen_get_height();
}

// The delete hook goes first so that the windows removed here are not reported to it. The table is
// then cleared whether or not it had been used, and the selection, stack, remaining hooks, button
// sounds, regions and widgets follow.
void windowResetLayer()
{
    g_delete_hook = nullptr;
    if (g_cleared) {
        windowDeleteAll();
    }
    clear_table();
    g_current = -1;
    g_stack_depth = 0;
    g_create_hook = nullptr;
    g_select_hook = nullptr;
    g_delete_hook = nullptr;
    g_display_hook = nullptr;
    windowSetButtonSounds(nullptr, nullptr, nullptr);
    windowRegionsResetLayer();
    win_widgets_reset();
}

// Gives code outside this source the same rounding as scale_x, which is private to it.
int windowScaleX(const ManagedWindow& w, int v)
{
    return scale_x(w, v);
}

int windowScaleY(const ManagedWindow& w, int v)
{
    return scale_y(w, v);
}

// Frees the mask as well as the three faces, and leaves the button record and its platform button
// alone.
void windowFreeButtonFaces(WindowButton& b)
{
    free_button(b);
}
