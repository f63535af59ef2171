/*
 * Owns the pixels of the current video mode: one 8-bit surface, or two 16-bit pages that are
 * flipped. Starting a mode opens the window, allocates the surfaces and aims the shared blit
 * pointers at the routines for that depth. Blits are cut to the screen and set a dirty flag, which
 * screen_update_display turns into at most one present. The palette is kept in 6-bit values; in 16
 * bits it becomes a lookup table applied while blitting. In page mode two rectangle lists track
 * what was drawn, so that areas left out of a frame are copied from the page on show.
 */
#include "zwk/screen.h"
#include "zwk/screen_dd.h"

#include "engine/d3d.h"
#include "host/host_d3d.h"

#include <cstdlib>
#include <cstring>

#include "host/host_video.h"
#include "zwk/win.h"

ScreenBlitFn screen_window_blit = nullptr;
ScreenBlitFn screen_blit = nullptr;
ScreenBlitKeyFn screen_blit_transparent = nullptr;
// Edges are inclusive, so right = -1 with left = 0 describes an empty rectangle: the state without
// a mode.
Rect32 screen_rect = {0, 0, -1, -1};
int screen_use_mmx = 0;

namespace {

int g_width = 0;
int g_height = 0;
int g_bits = 0;
uint8_t* g_surface8 = nullptr;
uint16_t* g_page16[2] = {nullptr, nullptr};
int g_front = 0;
// Where the 16-bit blits write: the front page normally, the back page in page mode. It points
// into g_page16 and is not freed on its own.
uint16_t* g_draw16 = nullptr;
bool g_page_mode = false;
// Areas the back page still lacks in this frame. The nodes belong to this list until fill_undrawn
// or free_surfaces frees them.
RectNode* g_undrawn = nullptr;
RectNode* g_drawn = nullptr;
uint8_t g_hw_palette[768];  // 6-bit, as uploaded
uint8_t g_readback[768];
uint16_t g_table16[256];
// Indexed red, green, blue for a 5-6-5 pixel. The shifts move an 8-bit channel onto its mask; a
// negative one means a shift to the right.
const uint32_t g_masks[3] = {0xF800, 0x07E0, 0x001F};
const int g_shifts[3] = {8, 3, -3};
// -1 until the processor has been asked, then 0 or 1.
int g_mmx_detected = -1;
bool g_dirty = false;
ScreenPaletteHook g_palette_hook = nullptr;
char g_window_text[256] = "";

// Packs 6-bit channels into one 5-6-5 pixel. They are first widened to 8 bits: 63 becomes 252,
// which gives 0xF800 as red, 0x07E0 as green and 0x001F as blue, so full white is 0xFFFF. Input
// bits above the sixth fall outside the masks.
uint16_t pixel16(int r, int g, int b)
{
    const int c[3] = {r << 2, g << 2, b << 2};
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t shifted =
            g_shifts[i] >= 0 ? static_cast<uint32_t>(c[i]) << g_shifts[i] : static_cast<uint32_t>(c[i]) >> -g_shifts[i];
        v |= shifted & g_masks[i];
    }
    return static_cast<uint16_t>(v);
}

// Also leaves page mode and drops both rectangle lists, since they describe pages that no longer
// exist. It works on a half-allocated pair of pages too, because free accepts null.
void free_surfaces()
{
    std::free(g_surface8);
    g_surface8 = nullptr;
    std::free(g_page16[0]);
    std::free(g_page16[1]);
    g_page16[0] = g_page16[1] = nullptr;
    g_draw16 = nullptr;
    rectlist_free_list(g_undrawn);
    rectlist_free_list(g_drawn);
    g_undrawn = g_drawn = nullptr;
    g_page_mode = false;
}

// Makes changed palette entries visible. Pixels already on a 16-bit page keep their old colours,
// so the table is rebuilt and the windows are redrawn through it; in 8 bits the host only needs
// the new entries. The result is the hook's, or 0 without a hook.
int after_upload(int first, int count)
{
    if (g_bits == 16) {
        for (int i = first; i < first + count; ++i) {
            g_table16[i] = pixel16(g_hw_palette[i * 3], g_hw_palette[i * 3 + 1], g_hw_palette[i * 3 + 2]);
        }
        // The redraw's blits mark what it changes on the page shown.
        win_refresh_screen_rect(&screen_rect);
    } else {
        // Only the changed range is filled in, and only that range is handed on.
        uint8_t rgb[768];
        for (int i = first * 3; i < (first + count) * 3; ++i) {
            rgb[i] = static_cast<uint8_t>((g_hw_palette[i] & 63) << 2);
        }
        host_video_set_palette(rgb + first * 3, first, count);
        g_dirty = true;
    }
    return g_palette_hook != nullptr ? g_palette_hook() : 0;
}

int forward_show_rect16(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                        int screen_x, int screen_y)
{
    return screen_show_rect16(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y);
}

// Cuts a blit to the screen; false when nothing is left.
bool clip_blit(int* src_x, int* src_y, int* width, int* height, int* screen_x, int* screen_y)
{
    // With screen_x = -10, src_x = 0 and width = 50, the blit starts at source column 10, is 40
    // wide and lands at screen column 0.
    if (*screen_x < 0) {
        *src_x -= *screen_x;
        *width += *screen_x;
        *screen_x = 0;
    }
    if (*screen_y < 0) {
        *src_y -= *screen_y;
        *height += *screen_y;
        *screen_y = 0;
    }
    // A blit that starts beyond the right edge gets a negative width here, which the final test
    // rejects.
    if (*screen_x + *width > g_width) {
        *width = g_width - *screen_x;
    }
    if (*screen_y + *height > g_height) {
        *height = g_height - *screen_y;
    }
    return *width > 0 && *height > 0;
}

// Records an area of the back page as drawn in this frame. It is clipped against both lists before
// being added to the drawn one, so repeated blits to one place do not pile up there.
void note_page_blit(int x, int y, int w, int h)
{
    if (!g_page_mode) {
        return;
    }
    // Inclusive edges: x = 10 and w = 20 give right = 29.
    const Rect32 r = {x, y, x + w - 1, y + h - 1};
    rectlist_clip(&g_undrawn, &r);
    rectlist_clip(&g_drawn, &r);
    RectNode* node = rectlist_alloc();
    if (node != nullptr) {
        node->rect = r;
        node->next = g_drawn;
        g_drawn = node;
    }
}

// A blit into the page on show changes the picture; one into the back page waits for the flip.
void note_shown_page_drawn()
{
    if (g_draw16 == g_page16[g_front]) {
        g_dirty = true;
    }
}

// Set only while the 16-bit mode has its render device; stop_device releases it.
HostDirectDraw* g_ddraw = nullptr;

// The 3D layer is shut down before the object it was initialised with is released. Does nothing
// when no device is running, so it can be called from any state.
void stop_device()
{
    if (g_ddraw != nullptr) {
        d3d_Shutdown();
        host_ddraw_release(g_ddraw);
        g_ddraw = nullptr;
    }
}

// The 16-bit mode draws its 3D through the render device made for it here.
bool start_device(int width, int height)
{
    if (d3d_CreateDirectDraw(&g_ddraw) == 0) {
        return false;
    }
    host_ddraw_set_display_mode(g_ddraw, width, height, 16);
    if (d3d_Init(g_ddraw) == 0 || d3d_CreateSurface(0, 0) == 0) {
        stop_device();
        return false;
    }
    return true;
}

// Common path of the screen_start functions; 0 on success, -1 on failure. The device has to come
// after screen_set_mode, which stops any running device. The rectangle and the blit pointers are
// set last, once all the steps that can fail have passed.
int start_mode(int width, int height, int bits)
{
    if (screen_create_window() != 0) {
        return -1;
    }
    if (screen_set_mode(width, height, bits) != 0) {
        return -1;
    }
    if (bits == 16 && !start_device(width, height)) {
        return -1;
    }
    screen_rect = {0, 0, width - 1, height - 1};
    if (g_mmx_detected < 0) {
        g_mmx_detected = cpu_has_mmx();
    }
    if (g_mmx_detected) {
        screen_use_mmx = 1;
    }
    // Callers must expect a null screen_blit_transparent in the 8-bit modes.
    if (bits == 8) {
        screen_window_blit = screen_show_rect;
        screen_blit = screen_show_rect;
        screen_blit_transparent = nullptr;
    } else {
        screen_window_blit = forward_show_rect16;
        screen_blit = screen_show_rect16;
        screen_blit_transparent = screen_show_rect16_transparent;
    }
    return 0;
}

}  // namespace

// Hands out the render device's object while there is one. Otherwise a separate object is created
// on demand and kept for later calls; screen_release does not touch it.
HostDirectDraw* screen_get_direct_draw()
{
    if (g_ddraw != nullptr) {
        return g_ddraw;
    }
    static HostDirectDraw* own = nullptr;
    if (own == nullptr) {
        host_ddraw_create(nullptr, &own);
    }
    return own;
}

int screen_start_320x200()
{
    return start_mode(320, 200, 8);
}
int screen_start_320x240()
{
    return start_mode(320, 240, 8);
}
int screen_start_320x400()
{
    return start_mode(320, 400, 8);
}
int screen_start_640x400()
{
    return start_mode(640, 400, 8);
}
int screen_start_640x480()
{
    return start_mode(640, 480, 8);
}
int screen_start_640x480x16()
{
    return start_mode(640, 480, 16);
}
int screen_start_800x600()
{
    return start_mode(800, 600, 8);
}
int screen_start_1024x768()
{
    return start_mode(1024, 768, 8);
}
int screen_start_1280x1024()
{
    return start_mode(1280, 1024, 8);
}
int screen_start_unsupported()
{
    return -1;
}

// Any positive size is tried, in 8 bits only; a non-zero flag is refused.
int screen_start_custom(int width, int height, int flag)
{
    if (flag != 0 || width <= 0 || height <= 0) {
        return -1;
    }
    return start_mode(width, height, 8);
}

int screen_create_window()
{
    return host_video_create_window(g_window_text);
}

// Keeps at most 255 characters. The copy matters when no window exists yet, because
// screen_create_window takes its title from it.
void screen_set_window_text(const char* text)
{
    if (text == nullptr) {
        return;
    }
    std::strncpy(g_window_text, text, sizeof g_window_text - 1);
    g_window_text[sizeof g_window_text - 1] = 0;
    host_video_set_title(g_window_text);
}

// Bad arguments return -1 before anything is touched, so the current mode survives them. A failure
// after that point leaves no mode at all: the surfaces are gone and g_bits is 0.
int screen_set_mode(int width, int height, int bits)
{
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 16)) {
        return -1;
    }
    // Switching modes keeps the palette: it is read back and uploaded again.
    const bool had_mode = g_bits != 0;
    uint8_t saved[768];
    std::memcpy(saved, g_hw_palette, sizeof saved);
    // The render device draws into the pages about to go.
    stop_device();
    free_surfaces();
    // Stays 0 until the new mode is complete, so that screen_update_display and
    // screen_read_palette do nothing after a failure.
    g_bits = 0;
    const size_t count = static_cast<size_t>(width) * height;
    if (bits == 8) {
        g_surface8 = static_cast<uint8_t*>(std::calloc(count, 1));
        if (g_surface8 == nullptr) {
            return -1;
        }
    } else {
        g_page16[0] = static_cast<uint16_t*>(std::calloc(count, 2));
        g_page16[1] = static_cast<uint16_t*>(std::calloc(count, 2));
        if (g_page16[0] == nullptr || g_page16[1] == nullptr) {
            free_surfaces();
            return -1;
        }
        g_front = 0;
        // Outside page mode drawing goes straight to the page on show.
        g_draw16 = g_page16[0];
    }
    if (host_video_open(width, height, bits) != 0) {
        free_surfaces();
        return -1;
    }
    g_width = width;
    g_height = height;
    g_bits = bits;
    if (had_mode) {
        std::memcpy(g_hw_palette, saved, sizeof saved);
    } else if (bits == 8) {
        // Without an earlier mode an 8-bit screen starts with a grey ramp: i >> 2 maps 0..255 to
        // the 6-bit range, so entries 252 to 255 all get 63.
        for (int i = 0; i < 256; ++i) {
            g_hw_palette[i * 3] = g_hw_palette[i * 3 + 1] = g_hw_palette[i * 3 + 2] = static_cast<uint8_t>(i >> 2);
        }
    }
    // The table and the host palette are filled directly rather than through after_upload, so a
    // mode change neither redraws the windows nor calls the palette hook.
    for (int i = 0; i < 256; ++i) {
        g_table16[i] = pixel16(g_hw_palette[i * 3], g_hw_palette[i * 3 + 1], g_hw_palette[i * 3 + 2]);
    }
    uint8_t rgb[768];
    for (int i = 0; i < 768; ++i) {
        rgb[i] = static_cast<uint8_t>((g_hw_palette[i] & 63) << 2);
    }
    host_video_set_palette(rgb, 0, 256);
    g_dirty = true;
    return 0;
}

// The device goes before the pages it draws into. The blit pointers become null, so they must not
// be called until a mode has been started again.
int screen_release()
{
    stop_device();
    free_surfaces();
    host_video_close();
    g_bits = g_width = g_height = 0;
    screen_rect = {0, 0, -1, -1};
    screen_window_blit = nullptr;
    screen_blit = nullptr;
    screen_blit_transparent = nullptr;
    g_dirty = false;
    return 0;
}

int screen_exit_hook()
{
    return screen_release();
}

int cpu_has_mmx()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("mmx") ? 1 : 0;
#else
    return 0;
#endif
}

// Returns whether the processor has MMX, not the new setting; without it the request is ignored.
int screen_enable_mmx(int enable)
{
    if (g_mmx_detected < 0) {
        g_mmx_detected = cpu_has_mmx();
    }
    if (g_mmx_detected) {
        screen_use_mmx = enable;
    }
    return g_mmx_detected;
}

void screen_set_palette_hook(ScreenPaletteHook hook)
{
    g_palette_hook = hook;
}

ScreenPaletteHook screen_get_palette_hook()
{
    return g_palette_hook;
}

int screen_upload_palette(const uint8_t* palette)
{
    std::memcpy(g_hw_palette, palette, 768);
    return after_upload(0, 256);
}

int screen_upload_palette_range(const uint8_t* entries, int first, int count)
{
    // A range that does not fit is refused whole, not cut: first = 250 with count = 10 changes
    // nothing.
    if (first < 0 || count <= 0 || first + count > 256) {
        return 0;
    }
    std::memcpy(g_hw_palette + first * 3, entries, static_cast<size_t>(count) * 3);
    return after_upload(first, count);
}

int screen_upload_palette_entry(int index, int r, int g, int b)
{
    if (index < 0 || index > 255) {
        return 0;
    }
    g_hw_palette[index * 3] = static_cast<uint8_t>(r);
    g_hw_palette[index * 3 + 1] = static_cast<uint8_t>(g);
    g_hw_palette[index * 3 + 2] = static_cast<uint8_t>(b);
    return after_upload(index, 1);
}

// Returns a shared buffer that the next call overwrites, or null without a mode. In 16 bits the
// values come from the colour table and have lost precision: an uploaded 63 reads back as 62 in
// red and blue, but as 63 in green.
const uint8_t* screen_read_palette()
{
    if (g_bits == 0) {
        return nullptr;
    }
    if (g_bits == 16) {
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t masked = g_table16[i] & g_masks[c];
                // The 2 extra bits undo the widening in pixel16. Blue ends up at -1, hence the
                // shift to the left.
                const int shift = g_shifts[c] + 2;
                g_readback[i * 3 + c] = static_cast<uint8_t>(shift >= 0 ? masked >> shift : masked << -shift);
            }
        }
    } else {
        std::memcpy(g_readback, g_hw_palette, sizeof g_readback);
    }
    return g_readback;
}

int screen_read_palette_entry(int index, int* r, int* g, int* b)
{
    const uint8_t* p = screen_read_palette();
    if (p == nullptr || index < 0 || index > 255) {
        return -1;
    }
    *r = p[index * 3];
    *g = p[index * 3 + 1];
    *b = p[index * 3 + 2];
    return 0;
}

namespace {

// Page mode of the 16-bit mode on the render device's surfaces.
bool page_mode_on_device()
{
    return g_bits == 16 && g_ddraw != nullptr && g_page_mode;
}

// Copies every rectangle not drawn this frame from the front page into the back page, so that
// the back page holds a whole picture; the nodes are freed.
void fill_undrawn()
{
    const uint16_t* front = g_page16[g_front];
    uint16_t* back = g_page16[1 - g_front];
    for (RectNode* n = g_undrawn; n != nullptr; n = n->next) {
        // Rectangles reported through screen_page_mark_drawn are not cut to the screen, so they
        // are limited here before they become addresses.
        const int left = n->rect.left < 0 ? 0 : n->rect.left;
        const int top = n->rect.top < 0 ? 0 : n->rect.top;
        const int right = n->rect.right >= g_width ? g_width - 1 : n->rect.right;
        const int bottom = n->rect.bottom >= g_height ? g_height - 1 : n->rect.bottom;
        // The left <= right test keeps an empty row from turning into a huge size in the copy.
        for (int y = top; y <= bottom && left <= right; ++y) {
            std::memcpy(back + static_cast<size_t>(y) * g_width + left, front + static_cast<size_t>(y) * g_width + left,
                        static_cast<size_t>(right - left + 1) * 2);
        }
    }
    rectlist_free_list(g_undrawn);
    g_undrawn = nullptr;
}

// The flip shows the new front page at once, waiting for the retrace as a flip does; the
// input cycle then has nothing left to show.
void flip_pages()
{
    g_front = 1 - g_front;
    g_dirty = false;
    host_video_present16(g_page16[g_front], g_width);
}

}  // namespace

// Page mode exists only in 16 bits; 0 is returned in all cases. Switching to the state already set
// changes nothing, so a frame in progress keeps its lists.
int screen_set_page_mode(int on)
{
    if (g_bits != 16) {
        return 0;
    }
    if (on) {
        if (g_page_mode) {
            return 0;
        }
        rectlist_free_list(g_undrawn);
        rectlist_free_list(g_drawn);
        g_drawn = nullptr;
        // The back page holds no usable picture yet, so the whole screen starts as undrawn.
        g_undrawn = rectlist_alloc();
        if (g_undrawn != nullptr) {
            g_undrawn->rect = screen_rect;
        }
        g_page_mode = true;
        g_draw16 = g_page16[1 - g_front];
        return 0;
    }
    if (!g_page_mode) {
        return 0;
    }
    // The back page gets every part not drawn this frame from the front, then they swap.
    fill_undrawn();
    rectlist_free_list(g_drawn);
    g_drawn = nullptr;
    flip_pages();
    // After the flip the front page is the one just completed, and direct drawing continues on it.
    g_draw16 = g_page16[g_front];
    g_page_mode = false;
    return 0;
}

int screen_is_page_mode()
{
    return g_page_mode ? 1 : 0;
}

// Ends a frame in page mode. The back page must be completed before the flip, because the copy
// reads the page still on show. If frame 1 draws area A and frame 2 does not, A is copied across
// at the end of frame 2.
void screen_page_present()
{
    if (!page_mode_on_device()) {
        return;
    }
    fill_undrawn();
    flip_pages();
    // What was drawn this frame is now missing from the new back page.
    g_undrawn = g_drawn;
    // The nodes now belong to the undrawn list, so this list is emptied without freeing them.
    g_drawn = nullptr;
    g_draw16 = g_page16[1 - g_front];
}

// For drawing that does not go through the blits here: unreported areas would be overwritten from
// the front page by fill_undrawn. Empty rectangles are ignored.
void screen_page_mark_drawn(const Rect32* rect)
{
    if (rect == nullptr || rect->right < rect->left || rect->bottom < rect->top || !page_mode_on_device()) {
        return;
    }
    note_page_blit(rect->left, rect->top, rect->right - rect->left + 1, rect->bottom - rect->top + 1);
}

// Completes the back page early. The undrawn list is empty afterwards, so the copy in
// screen_page_present has nothing left to do unless the list is filled again.
void screen_page_fill_undrawn()
{
    if (page_mode_on_device()) {
        fill_undrawn();
    }
}

// The source height is not used: the caller must make sure the requested part lies inside the
// source. Returns 0 whether or not anything was drawn.
int screen_show_rect(const uint8_t* src, int src_pitch, int, int src_x, int src_y, int width, int height, int screen_x,
                     int screen_y)
{
    if (g_surface8 == nullptr || !clip_blit(&src_x, &src_y, &width, &height, &screen_x, &screen_y)) {
        return 0;
    }
    pixels_copy_rows(g_surface8 + static_cast<intptr_t>(screen_y) * g_width + screen_x, g_width,
                     src + static_cast<intptr_t>(src_y) * src_pitch + src_x, src_pitch, width, height);
    g_dirty = true;
    return 0;
}

int screen_show_rect16(const uint8_t* src, int src_pitch, int, int src_x, int src_y, int width, int height,
                       int screen_x, int screen_y)
{
    if (g_draw16 == nullptr || !clip_blit(&src_x, &src_y, &width, &height, &screen_x, &screen_y)) {
        return 0;
    }
    // Noted after clipping, so the lists get only what really lands on the page.
    note_page_blit(screen_x, screen_y, width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(src_y + y) * src_pitch + src_x;
        uint16_t* d = g_draw16 + static_cast<intptr_t>(screen_y + y) * g_width + screen_x;
        for (int x = 0; x < width; ++x) {
            // Colours are fixed at this moment; a later palette change reaches these pixels only
            // through a redraw.
            d[x] = g_table16[s[x]];
        }
    }
    note_shown_page_drawn();
    return 0;
}

int screen_show_rect16_transparent(const uint8_t* src, int src_pitch, int, int src_x, int src_y, int width, int height,
                                   int screen_x, int screen_y, int key)
{
    if (g_draw16 == nullptr || !clip_blit(&src_x, &src_y, &width, &height, &screen_x, &screen_y)) {
        return 0;
    }
    note_page_blit(screen_x, screen_y, width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(src_y + y) * src_pitch + src_x;
        uint16_t* d = g_draw16 + static_cast<intptr_t>(screen_y + y) * g_width + screen_x;
        for (int x = 0; x < width; ++x) {
            // The key is compared as an int, so one outside 0..255 matches no pixel and the blit
            // is opaque.
            if (s[x] != key) {
                d[x] = g_table16[s[x]];
            }
        }
    }
    note_shown_page_drawn();
    return 0;
}

int screen_get_bits()
{
    return g_bits;
}
int screen_get_width()
{
    return g_width;
}
int screen_get_height()
{
    return g_height;
}
uint8_t* screen_get_surface8()
{
    return g_surface8;
}
// Flips swap the two pages, so a pointer kept across one may name the other page; fetch it again
// after each flip.
uint16_t* screen_get_front16()
{
    return g_page16[g_front];
}
uint16_t* screen_get_back16()
{
    return g_page16[1 - g_front];
}
const uint16_t* screen_get_color_table16()
{
    return g_table16;
}

// Needed after writing through a surface pointer obtained here, as such writes do not set the
// flag.
void screen_mark_dirty()
{
    g_dirty = true;
}

// Shows the picture if something changed since the last present, and returns 0 at once otherwise.
// In page mode this is the front page, never the unfinished back page.
int screen_update_display()
{
    if (!g_dirty || g_bits == 0) {
        return 0;
    }
    g_dirty = false;
    if (g_bits == 8) {
        return host_video_present8(g_surface8, g_width);
    }
    return host_video_present16(g_page16[g_front], g_width);
}

// Source and destination rows must not overlap, because they are copied with memcpy. The width
// test stops a negative value from becoming a huge size.
void pixels_copy_rows(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width, int height)
{
    if (width <= 0) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(dst + static_cast<intptr_t>(y) * dst_pitch, src + static_cast<intptr_t>(y) * src_pitch,
                    static_cast<size_t>(width));
    }
}

// Source value 0 is the transparent one here, unlike the 16-bit blit, which takes its key as an
// argument.
void pixels_copy_rows_transparent(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width, int height)
{
    if (width <= 0) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * src_pitch;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dst_pitch;
        for (int x = 0; x < width; ++x) {
            // Branch-free select so the loop vectorises.
            const uint8_t keep = static_cast<uint8_t>(-(s[x] == 0));
            // keep is 255 for a zero source pixel and 0 otherwise: over a 7, source 0 leaves 7 and
            // source 5 writes 5.
            d[x] = static_cast<uint8_t>((d[x] & keep) | (s[x] & ~keep));
        }
    }
}
