/*
 * Manages the on-screen 3D view, the draw hooks that let windows share the screen with it, and the
 * pause and ship-edit switches. Its state sits in g_view, whose start_hooks hold the window
 * system's own hooks. During play the view hooks wrap those and put the 3D picture back under
 * colour 0; during a pause in space the pause hooks mix windows with a captured frame instead. The
 * own hooks must be saved before either set goes in, and both installers see to that. Changes to
 * the view are published to the subsystems through publish_view.
 */
#include "game/shell/view.h"

#include "engine/d3d_frame.h"
#include "engine/dirty.h"
#include "engine/starfield.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/station/hud.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "game/base/driver.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_draw.h"
#include "game/sound/mousemgr.h"
#include "game/sound/soundfx.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "zwk/font.h"
#include "zwk/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr float kViewFieldOfView = 0.8772f;
constexpr float kViewNear = 2.0f;
constexpr float kViewFar = 80000.0f;

struct ViewState {
    // The frozen frame of a pause, kPauseWidth pixels to a row, from calloc. Null means no
    // picture, and the pause hooks then fall back to the own hooks.
    uint16_t* capture = nullptr;
    Viewport* viewport = nullptr;
    // -1 while no window shows the view. The viewport can outlive its window, so this field and
    // not the viewport pointer decides what is published.
    int window = -1;
    // Window deletion and display events are matched to the view by this name, ignoring case, not
    // by slot number.
    char name[32] = "";
    Ship* view_ship = nullptr;
    int camera_follows = 1;
    double scale = 1.0;
    int edit_mode = 0;
    int saved_font = 0;
    Ship* edited_ship = nullptr;
    // Guards start_hooks: while true, the installers leave the saved hooks alone.
    bool hooks_saved = false;
    MainDrawHooks start_hooks{};
};

ViewState g_view;
// Pixels under a window block while it is drawn over the view; grows to the largest block.
std::vector<uint16_t> g_save_area;

// The back buffer through the render device; null when it does not lock. The device exists only
// in the 16-bit mode: in the others its last frame's surfaces are gone.
uint16_t* lock_back(int* pitch_pixels)
{
    if (screen_get_bits() != 16 || d3d_LockBuffer(0) == 0) {
        return nullptr;
    }
    if (g_lockedBuffer.colour == nullptr) {
        // Nested in a caller's lock of the Z buffer alone.
        d3d_UnlockBuffer();
        return nullptr;
    }
    *pitch_pixels = g_lockedBuffer.colour_pitch / 2;
    // The lock is still held on this path only. A caller that gets a pointer must end with
    // d3d_UnlockBuffer; one that gets null must not.
    return reinterpret_cast<uint16_t*>(g_lockedBuffer.colour);
}

// The page the window system draws on: the back buffer while the frames flip pages, the page on
// show once a pause has ended page mode (no frame then flips the back buffer into view).
uint16_t* lock_drawn_page(int* pitch_pixels)
{
    // Argument 0 picks the back buffer, as in lock_back, and 8 the page on show. The same rule
    // holds for unlocking.
    if (screen_get_bits() != 16 || d3d_LockBuffer(screen_is_page_mode() != 0 ? 0 : 8) == 0) {
        return nullptr;
    }
    if (g_lockedBuffer.colour == nullptr) {
        d3d_UnlockBuffer();
        return nullptr;
    }
    *pitch_pixels = g_lockedBuffer.colour_pitch / 2;
    return reinterpret_cast<uint16_t*>(g_lockedBuffer.colour);
}

// Each component of both halved, then added.
uint16_t half_blend(uint16_t a, uint16_t b)
{
    // For 5-6-5 pixels. The shift pushes the lowest bit of red and green into the component below,
    // and the mask 0x7BEF clears those places, so the sum cannot carry between components. White
    // over black gives 0x7BEF; white over white gives 0xF7DE, as every component loses its lowest
    // bit.
    return static_cast<uint16_t>(((a >> 1) & 0x7BEF) + ((b >> 1) & 0x7BEF));
}

// The part of a block at (sx, sy) that lies inside 640 x 480 and the locked buffer (call it
// while the buffer is locked).
struct Span {
    int x0, y0, x1, y1;  // screen, exclusive ends
};

// Returns false when nothing of the block is visible. A block at sx = -10 with width 50 gives x0 =
// 0 and x1 = 40; a block at 620 with the same width ends at 640 if the buffer is that wide.
bool clip_block(int sx, int sy, int width, int height, Span* out)
{
    const int right = std::min(kPauseWidth, g_lockedBuffer.colour_desc.width);
    const int bottom = std::min(kPauseHeight, g_lockedBuffer.colour_desc.height);
    out->x0 = std::max(sx, 0);
    out->y0 = std::max(sy, 0);
    out->x1 = std::min(sx + width, right);
    out->y1 = std::min(sy + height, bottom);
    return out->x0 < out->x1 && out->y0 < out->y1;
}

// Saving again once our hooks are installed would record them as the window system's own, and each
// would then call itself without end.
void save_start_hooks_once()
{
    if (!g_view.hooks_saved) {
        mainSaveDrawHooks();
    }
}

// Pause hooks.

int pause_window_blit(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                      int screen_x, int screen_y)
{
    int pitch = 0;
    // Without a captured picture there is nothing to mix with, so the page is not even locked and
    // the own hook draws the block as usual.
    uint16_t* back = g_view.capture != nullptr ? lock_drawn_page(&pitch) : nullptr;
    if (back == nullptr) {
        const auto own = g_view.start_hooks.window_blit;
        return own != nullptr ? own(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y) : 0;
    }
    const uint16_t* table = screen_get_color_table16();
    // While the menu is active its windows are drawn solid, not half-toned over the frozen
    // picture.
    const bool menu = mainMenuIsActive() != 0;
    Span s;
    if (clip_block(screen_x, screen_y, width, height, &s)) {
        for (int y = s.y0; y < s.y1; ++y) {
            // Offset so that row can be indexed by screen x. With screen_x = 100 and src_x = 8,
            // row[100] is source column 8. The clipped span keeps x and y inside the block.
            const uint8_t* row = src + static_cast<intptr_t>(src_y + y - screen_y) * src_pitch + src_x - screen_x;
            const uint16_t* captured = g_view.capture + static_cast<intptr_t>(y) * kPauseWidth;
            uint16_t* out = back + static_cast<intptr_t>(y) * pitch;
            for (int x = s.x0; x < s.x1; ++x) {
                const uint8_t index = row[x];
                // Index 1 is the see-through colour of a window block here, whereas
                // pause_pass_over and restore_under use colour 0.
                if (index == 1) {
                    out[x] = captured[x];
                } else if (menu) {
                    out[x] = table[index];
                } else {
                    out[x] = half_blend(table[index], captured[x]);
                }
            }
        }
        // Drawn into the back page while the frames still flip: the flip that ends page mode must
        // show the block, not copy the page on show over it (a conversation's first window opens
        // in the frame that pauses the game).
        const Rect32 drawn{s.x0, s.y0, s.x1 - 1, s.y1 - 1};
        screenMarkDrawn(&drawn);
    }
    d3d_UnlockBuffer();
    screen_mark_dirty();
    return 0;
}

// After the own hook drew a block: colour 0 shows the frozen picture, the rest is half-toned.
void pause_pass_over(int screen_x, int screen_y, int width, int height)
{
    int pitch = 0;
    uint16_t* back = g_view.capture != nullptr ? lock_drawn_page(&pitch) : nullptr;
    if (back == nullptr) {
        return;
    }
    // The own hook has already turned indexes into 16-bit pixels, so colour 0 is recognised by its
    // table value on the page, not by its index in the source.
    const uint16_t black = screen_get_color_table16()[0];
    const bool menu = mainMenuIsActive() != 0;
    Span s;
    // Clipping reads the size of the locked buffer, so it has to come after the lock.
    if (clip_block(screen_x, screen_y, width, height, &s)) {
        for (int y = s.y0; y < s.y1; ++y) {
            const uint16_t* captured = g_view.capture + static_cast<intptr_t>(y) * kPauseWidth;
            uint16_t* out = back + static_cast<intptr_t>(y) * pitch;
            for (int x = s.x0; x < s.x1; ++x) {
                if (out[x] == black) {
                    out[x] = captured[x];
                } else if (!menu) {
                    out[x] = half_blend(out[x], captured[x]);
                }
            }
        }
    }
    d3d_UnlockBuffer();
    screen_mark_dirty();
}

// The own hook draws first, before the page is locked; pause_pass_over then reworks the finished
// pixels in place. A missing own hook gives the result 0.
int pause_blit(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
               int screen_x, int screen_y)
{
    const auto own = g_view.start_hooks.blit;
    const int result =
        own != nullptr ? own(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y) : 0;
    pause_pass_over(screen_x, screen_y, width, height);
    return result;
}

int pause_blit_transparent(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width,
                           int height, int screen_x, int screen_y, int key)
{
    const auto own = g_view.start_hooks.blit_transparent;
    const int result =
        own != nullptr ? own(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y, key) : 0;
    pause_pass_over(screen_x, screen_y, width, height);
    return result;
}

// View-rectangle hooks: window pixels of colour 0 inside the view leave the 3D picture visible.
// One lock of the back buffer spans a block, across the window system's own hook: that hook
// writes the screen pages directly and takes no lock, and while the lock is held the buffer
// stays on the same page.

struct Saved {
    uint16_t* back = nullptr;  // locked until restore_under
    int pitch = 0;
    Span span{};
    // True only when pixels were saved. A block wholly off screen leaves it false with the buffer
    // still locked, so restore_under must run in that case too.
    bool valid = false;
};

// Returns with the back buffer locked, so each call needs its restore_under. The pixels go into
// the one shared g_save_area, which a second save before the restore would overwrite.
Saved save_under(int screen_x, int screen_y, int width, int height)
{
    Saved saved;
    saved.back = lock_back(&saved.pitch);
    if (saved.back == nullptr) {
        return saved;
    }
    if (clip_block(screen_x, screen_y, width, height, &saved.span)) {
        const Span& s = saved.span;
        const size_t need = static_cast<size_t>(s.x1 - s.x0) * static_cast<size_t>(s.y1 - s.y0);
        // The area only grows here, so drawing blocks of changing sizes does not allocate each
        // time.
        if (g_save_area.size() < need) {
            g_save_area.resize(need);
        }
        // Rows are packed without gaps, at the width of the clipped span and not the pitch of the
        // buffer.
        uint16_t* to = g_save_area.data();
        for (int y = s.y0; y < s.y1; ++y) {
            std::memcpy(to, saved.back + static_cast<intptr_t>(y) * saved.pitch + s.x0,
                        static_cast<size_t>(s.x1 - s.x0) * 2);
            to += s.x1 - s.x0;
        }
        saved.valid = true;
    }
    return saved;
}

// Needs the same source block and screen position as the draw between, because it reads the source
// indexes again to find the pixels of colour 0.
void restore_under(const Saved& saved, const uint8_t* src, int src_pitch, int src_x, int src_y, int screen_x,
                   int screen_y)
{
    if (saved.back == nullptr) {
        return;
    }
    if (saved.valid) {
        // Read as x, y, width, height. Outside this rectangle the drawn block stays as it is,
        // colour 0 included.
        int r[4];
        mainGetViewRect(r);
        Span s = saved.span;
        s.x0 = std::max(s.x0, r[0]);
        s.y0 = std::max(s.y0, r[1]);
        s.x1 = std::min(s.x1, r[0] + r[2]);
        s.y1 = std::min(s.y1, r[1] + r[3]);
        // The packed rows are as wide as the saved span, so the span narrowed to the view must not
        // be used for this. With a saved span from (100, 50) and 40 wide, screen pixel (105, 52)
        // is entry 2 * 40 + 5 = 85.
        const int saved_width = saved.span.x1 - saved.span.x0;
        for (int y = s.y0; y < s.y1; ++y) {
            const uint8_t* row = src + static_cast<intptr_t>(src_y + y - screen_y) * src_pitch + src_x - screen_x;
            const uint16_t* from =
                g_save_area.data() + static_cast<intptr_t>(y - saved.span.y0) * saved_width - saved.span.x0;
            uint16_t* out = saved.back + static_cast<intptr_t>(y) * saved.pitch;
            for (int x = s.x0; x < s.x1; ++x) {
                if (row[x] == 0) {
                    out[x] = from[x];
                }
            }
        }
    }
    // Reached with or without saved pixels, to release the lock save_under took.
    d3d_UnlockBuffer();
}

// Passes the block straight on: while the game runs, only the two other blits keep the 3D picture
// under colour 0.
int view_window_blit(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                     int screen_x, int screen_y)
{
    const auto own = g_view.start_hooks.window_blit;
    return own != nullptr ? own(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y) : 0;
}

int view_blit(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
              int screen_x, int screen_y)
{
    const Saved saved = save_under(screen_x, screen_y, width, height);
    const auto own = g_view.start_hooks.blit;
    const int result =
        own != nullptr ? own(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y) : 0;
    restore_under(saved, src, src_pitch, src_x, src_y, screen_x, screen_y);
    return result;
}

int view_blit_transparent(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width,
                          int height, int screen_x, int screen_y, int key)
{
    const Saved saved = save_under(screen_x, screen_y, width, height);
    const auto own = g_view.start_hooks.blit_transparent;
    const int result =
        own != nullptr ? own(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y, key) : 0;
    restore_under(saved, src, src_pitch, src_x, src_y, screen_x, screen_y);
    return result;
}

void install_pause_hooks()
{
    save_start_hooks_once();
    // The 8-bit modes have no transparent blit; they keep none.
    mainUseDrawHooks({pause_window_blit, pause_blit,
                      g_view.start_hooks.blit_transparent != nullptr ? pause_blit_transparent : nullptr});
}

void install_view_hooks()
{
    save_start_hooks_once();
    // Replaces the pause hooks as well as the window system's own. The view hooks call
    // start_hooks, never the hooks they replace, so the two sets do not stack up.
    mainUseDrawHooks({view_window_blit, view_blit,
                      g_view.start_hooks.blit_transparent != nullptr ? view_blit_transparent : nullptr});
}

void free_capture()
{
    std::free(g_view.capture);
    g_view.capture = nullptr;
}

void free_save_area()
{
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint16_t>().swap(g_save_area);
}

void take_capture()
{
    // An existing picture is kept, so it must be freed before a new frame can be captured.
    if (g_view.capture != nullptr) {
        return;
    }
    // Zeroed memory leaves black wherever the locked buffer is smaller than the picture.
    g_view.capture = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(kPauseWidth) * kPauseHeight, 2));
    if (g_view.capture == nullptr) {
        return;
    }
    int pitch = 0;
    const uint16_t* back = lock_back(&pitch);
    if (back == nullptr) {
        // Without the picture the pause hooks draw through the window system's own hooks.
        free_capture();
        return;
    }
    const int rows = std::min(kPauseHeight, g_lockedBuffer.colour_desc.height);
    const int columns = std::min(kPauseWidth, g_lockedBuffer.colour_desc.width);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(g_view.capture + static_cast<intptr_t>(y) * kPauseWidth, back + static_cast<intptr_t>(y) * pitch,
                    static_cast<size_t>(std::max(columns, 0)) * 2);
    }
    d3d_UnlockBuffer();
}

// The shown 3D view as the subsystems read it.
void publish_view()
{
    // Call after each change of window or viewport; otherwise the subsystems could go on using a
    // viewport that has been freed.
    mainSetShown3DView(g_view.window != -1 ? g_view.viewport : nullptr);
}

bool station_screen_for_player()
{
    return shipGetPlayer() != nullptr && stationScreenIsUp() != 0;
}

}  // namespace

void viewPauseGame(int pause)
{
    if (pause != 0) {
        // A second pause changes nothing; going on would save the clocks and pause the timers
        // twice.
        if (mainIsPaused() != 0) {
            return;
        }
        // The pause hooks draw over the frozen 3D picture in the back buffer; out of space no
        // frame ever shows that buffer, so windows keep the window system's own hooks there.
        if (mainInSpace() != 0 && mainMenuIsActive() == 0 && !station_screen_for_player()) {
            install_pause_hooks();
            // Only the view hooks use the save area, so its memory is not needed during the pause.
            free_save_area();
            take_capture();
        }
        interpretPauseClock();
        windowRegionsOff();
        eventQueuePause(1);
        sfxPauseAllEffects(1);
        shipPauseTimers(1);
        dialogSetPaused(1);
        mainSetPaused(1);
        mouseHide();
        // The clocks are saved last here and restored first on resume, so everything between sees
        // the same clock values on both sides of the pause.
        timeSavePaused();
    } else {
        if (mainIsPaused() != 0) {
            // The clocks go back first: the timers that the pause made relative count on from the
            // clocks as they were at the pause (put back after them, every timer came due the
            // pause's length late).
            timeRestorePaused();
            free_capture();
            // Done on every resume, even when the pause left the hooks alone because a menu or
            // station screen was up.
            install_view_hooks();
            interpretResumeClock();
            windowRegionsOn();
            eventQueuePause(0);
            sfxPauseAllEffects(0);
            shipPauseTimers(0);
            dialogSetPaused(0);
            mainSetPaused(0);
        }
        // Runs even if the game was not paused.
        mainResetFrameClock();
    }
}


// Null when no picture is held. The memory stays owned by this module and is freed on resume, so
// the pointer must not be kept.
const uint16_t* mainPauseCapture()
{
    return g_view.capture;
}

MainDrawHooks mainCurrentDrawHooks()
{
    return MainDrawHooks{screen_window_blit, screen_blit, screen_blit_transparent};
}

void mainUseDrawHooks(const MainDrawHooks& hooks)
{
    screen_window_blit = hooks.window_blit;
    screen_blit = hooks.blit;
    screen_blit_transparent = hooks.blit_transparent;
}

// Overwrites the saved hooks without a check. Call it only while the window system's own hooks are
// installed.
void mainSaveDrawHooks()
{
    g_view.start_hooks = mainCurrentDrawHooks();
    g_view.hooks_saved = true;
}

void viewSetGameDrawHooks()
{
    free_capture();
    install_view_hooks();
}

void viewRestoreDrawHooks()
{
    free_save_area();
    free_capture();
    // If nothing was ever saved, the current hooks are still the right ones. The saved set stays
    // valid for a later install.
    if (g_view.hooks_saved) {
        mainUseDrawHooks(g_view.start_hooks);
    }
}

const MainDrawHooks& mainSavedDrawHooks()
{
    save_start_hooks_once();
    return g_view.start_hooks;
}

void mainFree3DView()
{
    // The current viewport is cleared before the free, so that nothing draws through a dangling
    // pointer.
    viewportSetCurrent(nullptr);
    viewportFree(g_view.viewport);
    g_view.viewport = nullptr;
    g_view.window = -1;
    publish_view();
}

void viewCreate3DView(int x, int y, int width, int height)
{
    // The old view goes in any case. Without a player ship, or with a rectangle such as 0, 0, 0,
    // 0, that is all that happens.
    mainFree3DView();
    Ship* player = shipGetPlayer();
    const bool no_rect = (x == 0 && y == 0 && (width == 0 || height == 0));
    if (player == nullptr || no_rect) {
        return;
    }
    mainAttach3DView(shipGetBridgeWindow(player), x, y, width, height);
}

// The window number is only recorded. The name, buffer and width come from calls that take no
// window number, so they describe whichever window is current. Returns null with no view left when
// the viewport cannot be made.
Viewport* mainAttach3DView(int window, int x, int y, int width, int height)
{
    if (g_view.viewport != nullptr) {
        mainFree3DView();
    }
    g_view.window = window;
    const char* name = windowGetName();
    std::snprintf(g_view.name, sizeof g_view.name, "%s", name != nullptr ? name : "");
    // Falls back to 640 x 480 while the window system reports no screen size.
    const int screen_w = windowScreenWidth() > 0 ? windowScreenWidth() : 640;
    const int screen_h = windowScreenHeight() > 0 ? windowScreenHeight() : 480;
    // The factor is 1/480, which makes the result 1.0 for any 4:3 screen: 800 x 600 gives 600 *
    // 640 / 800 = 480, then 1.0. At 1280 x 1024 it is 512 / 480, about 1.067.
    const float aspect = static_cast<float>(screen_h * 640) / static_cast<float>(screen_w) * 0.0020833333f;
    g_view.viewport = viewportNew(windowGetBuffer(), x, y, width, height, windowGetWidth(), windowDrawRectOf, width / 2,
                                  height / 2, kViewFieldOfView, aspect, kViewNear, kViewFar, 0.5f, 0.0f);
    if (g_view.viewport == nullptr) {
        debugPrintf("mainCreate3DView: no viewport for %dx%d.\n", width, height);
        g_view.window = -1;
        publish_view();
        return nullptr;
    }
    g_view.viewport->present_argument = windowGetCurrent();
    hudMagnifyReset();
    starsSetView(x, y, width, height);
    publish_view();
    return g_view.viewport;
}


int mainGet3DViewWindow()
{
    return g_view.window;
}

const char* mainGet3DViewName()
{
    return g_view.name;
}

void mainViewWindowCreated(int, const char* name, uint32_t* flags)
{
    if (flags == nullptr) {
        return;
    }
    *flags &= ~0x100u;
    // Changes bits in the caller's flags. For this window, 0x181 first loses 0x100, then 0x81, and
    // ends as 0x42.
    if (name != nullptr && strcasecmp(name, "fullscreen") == 0) {
        *flags = (*flags & ~0x81u) | 0x42u;
    }
}

void mainViewWindowDeleted(int, const char* name)
{
    if (g_view.window == -1 || name == nullptr || strcasecmp(name, g_view.name) != 0) {
        return;
    }
    // The viewport itself is not freed here. It is only unpublished, and stays until
    // mainFree3DView runs or the next view is attached.
    cameraUpdateForShip(g_view.viewport, nullptr);
    g_view.window = -1;
    g_view.name[0] = '\0';
    publish_view();
}

void mainViewWindowDisplay(int, const char* name)
{
    if (g_view.window == -1 || g_view.viewport == nullptr || name == nullptr || strcasecmp(name, g_view.name) != 0) {
        return;
    }
    // viewportInvalidate takes no argument and works on the current viewport, so the view is made
    // current just for the call and the previous one put back.
    Viewport* previous = viewportGetCurrent();
    viewportSetCurrent(g_view.viewport);
    viewportInvalidate();
    viewportSetCurrent(previous);
}

namespace {

void create_hook(int slot, const char* name, uint32_t* flags)
{
    mainViewWindowCreated(slot, name, flags);
}

void delete_hook(int slot, const char* name)
{
    mainViewWindowDeleted(slot, name);
}

void display_hook(int slot, ManagedWindow* window, const uint8_t*, int, int)
{
    // A null window becomes a null name, which mainViewWindowDisplay ignores.
    mainViewWindowDisplay(slot, window != nullptr ? window->name : nullptr);
}

}  // namespace

void mainInstallViewHooks()
{
    windowSetHooks(create_hook, nullptr, delete_hook, display_hook);
}



void mainCameraFollowOn()
{
    g_view.camera_follows = 1;
}

void mainCameraFollowOff()
{
    g_view.camera_follows = 0;
}

int mainCameraFollows()
{
    return g_view.camera_follows;
}

Ship* mainGetViewShip()
{
    return g_view.view_ship;
}

void mainSetViewShip(Ship* ship)
{
    g_view.view_ship = ship;
}

void mainShipDied(Ship* ship)
{
    // Avoids a pointer to a dead ship. The result may be null when there is no player ship.
    if (ship != nullptr && ship == g_view.view_ship) {
        g_view.view_ship = shipGetPlayer();
    }
}

double mainGetScale()
{
    return g_view.scale;
}

void mainSetScale(double scale)
{
    g_view.scale = scale;
}



void mainExitProgram()
{
    std::exit(1);
}

void mainSetEditedShip(Ship* ship)
{
    // Only the pointer is kept, so it must be set to null before the ship is freed.
    g_view.edited_ship = ship;
}

Ship* mainGetEditedShip()
{
    return g_view.edited_ship;
}

void shipEditEnable()
{
    // A toggle: the first call turns the mode on, the next turns it off.
    g_view.edit_mode = !g_view.edit_mode;
    if (g_view.edit_mode) {
        // The font is remembered on entry and restored on exit. The render mode is not: leaving
        // always sets 6, whatever was set before.
        g_view.saved_font = font_get_current();
        font_select(8);
        polySetRenderMode(3);
    } else {
        font_select(g_view.saved_font);
        polySetRenderMode(6);
    }
    debugPrintf(g_view.edit_mode ? "%s on.  \n" : "%s off.  \n", "shipEditEnable");
}

int mainShipEditMode()
{
    return g_view.edit_mode;
}

void mainResetViewState()
{
    mainFree3DView();
    free_capture();
    free_save_area();
    // Comes after the frees, since it wipes the pointers they need. It also clears hooks_saved, so
    // the next install saves whichever hooks are current then.
    g_view = ViewState{};
    mainResetDriverState();
}
