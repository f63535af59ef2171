/*
 * Keeps the mouse pointer's position, picture and button state and draws the pointer on the
 * screen. A poll reads motion and buttons from the device, scales the motion and feeds it to
 * mouse_feed_event, which derives press, hold and release flags, moves the pointer within the
 * screen and redraws it. During playback, live input can only interrupt, and recorded events take
 * the same feed path. The stored position is the picture's top left corner; callers see it with
 * the hot spot added. mouse_start has to succeed before events are accepted or anything is drawn,
 * and it leaves the pointer hidden.
 */
#include "zwk/mouse.h"

#include <cstring>

#include "zwk/color.h"
#include "zwk/memory.h"
#include "zwk/record.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/win_input.h"

namespace {

// Not colour indexes yet: mouse_start maps 15 to white, 1 to grey and the rest to black, which is
// the transparent colour.
constexpr uint8_t kDefaultPicture[64] = {
    1, 1,  1,  1,  1,  1,  1,  0,  //
    1, 15, 15, 15, 15, 15, 1,  0,  //
    1, 15, 15, 15, 15, 1,  1,  0,  //
    1, 15, 15, 15, 15, 1,  1,  0,  //
    1, 15, 15, 15, 15, 15, 1,  1,  //
    1, 15, 1,  1,  15, 15, 15, 1,  //
    1, 1,  1,  1,  1,  15, 15, 1,  //
    0, 0,  0,  0,  1,  1,  1,  1,  //
};

uint8_t g_default[64];
// Borrowed, not copied: the caller's picture must stay valid while it is the pointer.
const uint8_t* g_picture = nullptr;
int g_width = 0;
int g_height = 0;
int g_pitch = 0;
int g_hot_x = 0;
int g_hot_y = 0;
int g_transparent = 0;
// Top left corner of the picture. It can lie off the screen, since it is the hot spot that is kept
// inside.
int g_x = 0;
int g_y = 0;
// Owned buffer of width * height bytes in which background and picture are merged before a blit.
uint8_t* g_compose = nullptr;
int g_compose_size = 0;
bool g_hidden = true;
bool g_started = false;
bool g_frozen = false;
double g_speed = 1.0;
// Flags derived from the buttons, unlike g_last_raw, which holds the plain bits: 1 left, 2 right.
int g_state = 0;
int g_last_raw = 0;
// Time of the last press or repeat of the button, from which the next repeat is measured.
uint32_t g_left_time = 0;
uint32_t g_right_time = 0;
bool g_idle = false;
uint32_t g_idle_start = 0;
// Inside an input cycle the device is read once: the frame's own poll and the pump's poll would
// otherwise turn a press into a hold before the buttons see it.
bool g_in_cycle = false;
bool g_polled_in_cycle = false;
const uint8_t* g_strip = nullptr;
int g_frames = 0;
int g_frame = 0;
int g_delay = 0;
uint32_t g_frame_time = 0;
bool g_animating = false;
// Running sums of unscaled device motion for mouse_read_raw; neither the pointer's position nor
// the screen edges affect them.
int g_raw_x = 0;
int g_raw_y = 0;

// Limits the hot spot rather than the picture. With the screen's left edge at 0 and a hot spot x
// of 1, g_x may go down to -1.
void clamp_to_screen()
{
    const int hx = g_x + g_hot_x;
    const int hy = g_y + g_hot_y;
    if (hx < screen_rect.left) {
        g_x = screen_rect.left - g_hot_x;
    } else if (hx > screen_rect.right) {
        g_x = screen_rect.right - g_hot_x;
    }
    if (hy < screen_rect.top) {
        g_y = screen_rect.top - g_hot_y;
    } else if (hy > screen_rect.bottom) {
        g_y = screen_rect.bottom - g_hot_y;
    }
}

void anim_task()
{
    if (!g_animating || g_frames <= 0) {
        return;
    }
    const uint32_t now = winlink::ticks();
    // Unsigned subtraction gives the right elapsed time even when the tick counter wraps.
    if (now - g_frame_time < static_cast<uint32_t>(g_delay)) {
        return;
    }
    g_frame_time = now;
    // Advances one frame however late the call comes, and wraps from the last frame to the first.
    // A hidden pointer keeps animating without being drawn.
    g_frame = (g_frame + 1) % g_frames;
    g_picture = g_strip + static_cast<size_t>(g_frame) * g_width * g_height;
    if (!g_hidden) {
        mouse_show_pointer();
    }
}

void stop_animation()
{
    if (g_animating) {
        winlink::remove_task(anim_task);
        g_animating = false;
    }
}

// The old place is restored first; drawing the pointer before that could let the refresh wipe part
// of it where the two places overlap.
void redraw_after_move(const Rect32& old)
{
    win_refresh_screen_rect(&old);
    mouse_show_pointer();
}

}  // namespace

int mouse_start()
{
    const uint8_t black = color_index_of_rgb555(0x0000);
    const uint8_t grey = color_index_of_rgb555(0x2108);
    const uint8_t white = color_index_of_rgb555(0x7FFF);
    for (int i = 0; i < 64; ++i) {
        g_default[i] = kDefaultPicture[i] == 15 ? white : (kDefaultPicture[i] == 1 ? grey : black);
    }
    g_hidden = true;
    // g_started is still false here, so the picture is set without clamping or drawing.
    if (mouse_set_pointer(g_default, 8, 8, 8, 1, 1, black) != 0) {
        return -1;
    }
    if (dinput_grab_mouse() == 0) {
        return -1;
    }
    g_started = true;
    g_x = screen_rect.right / 2;
    g_y = screen_rect.bottom / 2;
    g_idle = true;
    g_idle_start = winlink::ticks();
    return 0;
}

// Frees the merge buffer and zeroes its size, so the next mouse_set_pointer allocates a new one.
// The picture and position are kept; mouse_reset clears those too.
void mouse_stop()
{
    dinput_release_mouse();
    mem_free(g_compose);
    g_compose = nullptr;
    g_compose_size = 0;
    stop_animation();
    g_started = false;
    g_hidden = true;
}

void mouse_reset()
{
    mouse_stop();
    g_picture = nullptr;
    g_width = g_height = g_pitch = g_hot_x = g_hot_y = g_transparent = 0;
    g_x = g_y = 0;
    g_frozen = false;
    g_speed = 1.0;
    g_state = g_last_raw = 0;
    g_left_time = g_right_time = 0;
    g_idle = false;
    g_strip = nullptr;
    g_frames = g_frame = g_delay = 0;
    g_raw_x = g_raw_y = 0;
}

void mouse_begin_cycle()
{
    g_in_cycle = true;
    g_polled_in_cycle = false;
}

void mouse_end_cycle()
{
    g_in_cycle = false;
}

void mouse_poll()
{
    if (!g_started || g_hidden || g_frozen) {
        return;
    }
    if (g_in_cycle) {
        if (g_polled_in_cycle) {
            return;
        }
        g_polled_in_cycle = true;
    }
    int dx = 0;
    int dy = 0;
    int left = 0;
    int right = 0;
    if (dinput_read_mouse(&dx, &dy, &left, &right) == 0) {
        dx = dy = left = right = 0;
    }
    // The cast drops the fraction, and no remainder is carried over: at speed 0.5 a motion of 3
    // becomes 1.
    dx = static_cast<int>(dx * g_speed);
    dy = static_cast<int>(dy * g_speed);
    if (input_is_playing()) {
        // Live input only ends a playback; held-button timing of the played events goes on.
        const int flags = input_playback_stop_flags();
        // A read of the cycle's background tasks plays what the same read met live.
        if (((flags & kPlaybackStopOnButton) != 0 && (left || right)) ||
            ((flags & kPlaybackStopOnMotion) != 0 && (dx != 0 || dy != 0))) {
            input_playback_interrupt();
        } else if (!input_playback_feed_frame_mouse()) {
            // With nothing recorded for this read, the last buttons are fed again without motion,
            // so a held button still ages and repeats.
            mouse_feed_event(0, 0, g_last_raw);
        }
        return;
    }
    mouse_feed_event(dx, dy, (left ? 1 : 0) | (right ? 2 : 0));
}

// Lets a hidden pointer reappear on motion or a button. Returns 1 when the pointer was shown, 0
// when nothing happened or the mouse is stopped, frozen or already visible.
int mouse_wake()
{
    if (!g_started || !g_hidden || g_frozen) {
        return 0;
    }
    // The read of the cycle: a later poll in it leaves the device alone, so that a press applied
    // here keeps its edge until the buttons have seen it.
    if (g_in_cycle) {
        g_polled_in_cycle = true;
    }
    if (input_is_playing()) {
        // What the same read met live: a recorded use shows the pointer as the live one did.
        return input_playback_feed_frame_mouse() && !g_hidden ? 1 : 0;
    }
    int dx = 0;
    int dy = 0;
    int left = 0;
    int right = 0;
    if (dinput_read_mouse(&dx, &dy, &left, &right) == 0) {
        return 0;
    }
    dx = static_cast<int>(dx * g_speed);
    dy = static_cast<int>(dy * g_speed);
    const int buttons = (left ? 1 : 0) | (right ? 2 : 0);
    if (dx == 0 && dy == 0 && buttons == 0) {
        return 0;
    }
    // Must come before the feed, because mouse_feed_event ignores events while the pointer is
    // hidden.
    mouse_show_pointer();
    mouse_feed_event(dx, dy, buttons);
    return 1;
}

void mouse_feed_event(int dx, int dy, int buttons)
{
    if (!g_started || g_hidden) {
        return;
    }
    // Nothing moved and no button was down before or now. The idle clock starts at the first such
    // event, and clearing the state makes a release flag last for one event.
    if (dx == 0 && dy == 0 && buttons == 0 && buttons == g_last_raw) {
        if (!g_idle) {
            g_idle = true;
            g_idle_start = winlink::ticks();
        }
        g_state = 0;
        g_last_raw = buttons;
        return;
    }
    // Repeats without change are not recorded. The motion stored is already scaled by the speed.
    if (input_is_recording() && (dx != 0 || dy != 0 || buttons != g_last_raw)) {
        input_record_mouse(dx, dy, buttons);
    }
    const uint32_t now = winlink::ticks();
    const int previous = g_state;
    int state = 0;
    // A button held from time 0 gives pressed, then held, then held and pressed together once more
    // than 250 ms have passed, after which the timer restarts. Letting go gives released. The
    // right button follows the same steps with its own timer.
    if (previous & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) {
        if (buttons & 1) {
            state |= MOUSE_LEFT_HELD;
            if (now - g_left_time > 250) {
                state |= MOUSE_LEFT_PRESSED;
                g_left_time = now;
            }
        } else {
            state |= MOUSE_LEFT_RELEASED;
        }
    } else if (buttons & 1) {
        state |= MOUSE_LEFT_PRESSED;
        g_left_time = now;
    }
    if (previous & (MOUSE_RIGHT_PRESSED | MOUSE_RIGHT_HELD)) {
        if (buttons & 2) {
            state |= MOUSE_RIGHT_HELD;
            if (now - g_right_time > 250) {
                state |= MOUSE_RIGHT_PRESSED;
                g_right_time = now;
            }
        } else {
            state |= MOUSE_RIGHT_RELEASED;
        }
    } else if (buttons & 2) {
        state |= MOUSE_RIGHT_PRESSED;
        g_right_time = now;
    }
    g_state = state;
    g_idle = false;
    g_last_raw = buttons;
    if (dx == 0 && dy == 0) {
        return;
    }
    Rect32 old;
    // Taken before the move, since the redraw needs the area the pointer is leaving.
    mouse_get_rect(&old);
    g_x += static_cast<int16_t>(dx);
    g_y += static_cast<int16_t>(dy);
    clamp_to_screen();
    redraw_after_move(old);
}

void mouse_get_position(int* x, int* y)
{
    *x = g_x + g_hot_x;
    *y = g_y + g_hot_y;
}

// Places the hot spot, not the corner, at x, y. Nothing is redrawn here, so a visible pointer
// stays where it was drawn until the next redraw.
void mouse_move_to(int x, int y)
{
    g_x = x - g_hot_x;
    g_y = y - g_hot_y;
    clamp_to_screen();
}

int mouse_get_buttons()
{
    return g_state;
}

void mouse_show_pointer()
{
    if (!g_started || g_picture == nullptr) {
        return;
    }
    int sx = 0;
    int sy = 0;
    int w = g_width;
    int h = g_height;
    int x = g_x;
    int y = g_y;
    // Clips the picture to the screen, with sx and sy as the first visible column and row. With
    // g_x at -3, a screen edge at 0 and a width of 8, sx is 3 and w is 5.
    if (x < screen_rect.left) {
        sx = screen_rect.left - x;
        w -= sx;
        x = screen_rect.left;
    }
    if (y < screen_rect.top) {
        sy = screen_rect.top - y;
        h -= sy;
        y = screen_rect.top;
    }
    if (x + w - 1 > screen_rect.right) {
        w = screen_rect.right - x + 1;
    }
    if (y + h - 1 > screen_rect.bottom) {
        h = screen_rect.bottom - y + 1;
    }
    if (w > 0 && h > 0) {
        // A hidden pointer has left no pixels on the screen, so the picture can go straight on
        // top. A visible one needs the merge below, or the old picture would show through the new
        // one's transparent pixels.
        if (screen_blit_transparent != nullptr && g_hidden) {
            screen_blit_transparent(g_picture, g_pitch, g_height, sx, sy, w, h, x, y, g_transparent);
        } else if (g_compose != nullptr && screen_blit != nullptr) {
            // What lies under the pointer, with the picture drawn over it.
            win_refresh_pointer_area(g_compose);
            // The whole picture is merged even when clipped, because sx and sy index into the full
            // buffer. Its rows are g_width apart, while the source rows are g_pitch apart.
            for (int row = 0; row < g_height; ++row) {
                const uint8_t* src = g_picture + static_cast<size_t>(row) * g_pitch;
                uint8_t* dst = g_compose + static_cast<size_t>(row) * g_width;
                for (int col = 0; col < g_width; ++col) {
                    if (src[col] != g_transparent) {
                        dst[col] = src[col];
                    }
                }
            }
            screen_blit(g_compose, g_width, g_height, sx, sy, w, h, x, y);
        }
    }
    g_hidden = false;
}

void mouse_hide_pointer()
{
    if (!g_started || g_hidden) {
        return;
    }
    g_hidden = true;
    Rect32 r;
    mouse_get_rect(&r);
    win_refresh_screen_rect(&r);
}

int mouse_is_hidden()
{
    return g_hidden ? 1 : 0;
}

int mouse_set_pointer(const uint8_t* picture, int width, int height, int pitch, int hotspot_x, int hotspot_y,
                      int transparent)
{
    if (picture == nullptr) {
        picture = g_default;
        width = height = pitch = 8;
        hotspot_x = hotspot_y = 1;
        transparent = color_index_of_rgb555(0);
    }
    if (width <= 0 || height <= 0) {
        return -1;
    }
    // The old picture is erased while its size and position are still the stored ones.
    const bool shown = g_started && !g_hidden;
    if (shown) {
        mouse_hide_pointer();
    }
    // The buffer depends on the area alone, so going from 8x16 to 16x8 reuses it.
    if (width * height != g_compose_size) {
        // Allocated before the old buffer is freed, so on failure the old pointer goes on working.
        uint8_t* compose = static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>(width * height)));
        if (compose == nullptr) {
            if (shown) {
                mouse_show_pointer();
            }
            return -1;
        }
        mem_free(g_compose);
        g_compose = compose;
        g_compose_size = width * height;
    }
    stop_animation();
    // Keeps the hot spot on the same screen point: with g_x 100 and the hot spot x going from 1 to
    // 4, g_x becomes 97 and the point stays 101.
    g_x += g_hot_x - hotspot_x;
    g_y += g_hot_y - hotspot_y;
    g_picture = picture;
    g_width = width;
    g_height = height;
    g_pitch = pitch;
    g_hot_x = hotspot_x;
    g_hot_y = hotspot_y;
    g_transparent = transparent;
    if (g_started) {
        clamp_to_screen();
    }
    if (shown) {
        mouse_show_pointer();
    }
    return 0;
}

int mouse_get_pointer(const uint8_t** picture, int* width, int* height, int* pitch, int* hotspot_x, int* hotspot_y,
                      int* transparent)
{
    *picture = g_picture;
    *width = g_width;
    *height = g_height;
    *pitch = g_pitch;
    *hotspot_x = g_hot_x;
    *hotspot_y = g_hot_y;
    *transparent = g_transparent;
    return 0;
}

// The strip holds its frames one after another without row padding, and it is borrowed, so it must
// outlive the animation. Returns -1 if the start frame is out of range or the picture cannot be
// set.
int mouse_set_anim_pointer(const uint8_t* strip, int frames, int start, int width, int height, int hotspot_x,
                           int hotspot_y, int transparent, int delay_ms)
{
    if (strip == nullptr || frames <= 0 || start < 0 || start >= frames) {
        return -1;
    }
    if (mouse_set_pointer(strip + static_cast<size_t>(start) * width * height, width, height, width, hotspot_x,
                          hotspot_y, transparent) != 0) {
        return -1;
    }
    // Set after mouse_set_pointer, which stops any running animation and would otherwise end this
    // one.
    g_strip = strip;
    g_frames = frames;
    g_frame = start;
    g_delay = delay_ms;
    g_frame_time = winlink::ticks();
    g_animating = true;
    winlink::add_task(anim_task);
    return 0;
}

int mouse_get_anim_pointer(const uint8_t** strip, int* frames, int* width, int* height, int* hotspot_x, int* hotspot_y,
                           int* transparent, int* delay_ms)
{
    if (!g_animating) {
        return -1;
    }
    *strip = g_strip;
    *frames = g_frames;
    *width = g_width;
    *height = g_height;
    *hotspot_x = g_hot_x;
    *hotspot_y = g_hot_y;
    *transparent = g_transparent;
    *delay_ms = g_delay;
    return 0;
}

// Still gives the last frame reached after an animation has stopped.
int mouse_get_anim_frame()
{
    return g_frame;
}

// Leaves the picture where it is, so the reported position shifts with the hot spot;
// mouse_set_pointer does the reverse.
void mouse_set_hotspot(int x, int y)
{
    const bool shown = g_started && !g_hidden;
    if (shown) {
        mouse_hide_pointer();
    }
    g_hot_x = x;
    g_hot_y = y;
    if (shown) {
        mouse_show_pointer();
    }
}

void mouse_get_hotspot(int* x, int* y)
{
    *x = g_hot_x;
    *y = g_hot_y;
}

// Right and bottom are inclusive: an 8-wide picture at x 10 spans 10..17.
void mouse_get_rect(Rect32* rect)
{
    *rect = {g_x, g_y, g_x + g_width - 1, g_y + g_height - 1};
}

// True when the picture's rectangle, transparent pixels included, touches the given one; edges are
// inclusive. A hidden pointer is tested as well.
int mouse_in_rect(int left, int top, int right, int bottom)
{
    if (!g_started) {
        return 0;
    }
    return (g_x <= right && left <= g_x + g_width - 1 && g_y <= bottom && top <= g_y + g_height - 1) ? 1 : 0;
}

int mouse_hotspot_in_rect(int left, int top, int right, int bottom)
{
    if (!g_started) {
        return 0;
    }
    const int hx = g_x + g_hot_x;
    const int hy = g_y + g_hot_y;
    return (hx >= left && hx <= right && hy >= top && hy <= bottom) ? 1 : 0;
}

// Values outside the open range 0 to 2 are ignored and the old speed stays.
void mouse_set_speed(double speed)
{
    if (speed > 0.0 && speed < 2.0) {
        g_speed = speed;
    }
}

double mouse_get_speed()
{
    return g_speed;
}

// Stops mouse_poll and mouse_wake from reading the device; events passed directly to
// mouse_feed_event still take effect.
void mouse_freeze()
{
    g_frozen = true;
}

void mouse_unfreeze()
{
    g_frozen = false;
}

int mouse_is_frozen()
{
    return g_frozen ? 1 : 0;
}

uint32_t mouse_idle_ms()
{
    if (g_started && !g_hidden && !g_frozen && g_idle) {
        return winlink::ticks() - g_idle_start;
    }
    // Asking while the pointer is hidden or frozen drops the idle mark, so the time counts afresh
    // from the next quiet event.
    g_idle = false;
    return 0;
}

// Reports the idle mark and clears it; the next quiet event sets it again and restarts the clock.
int mouse_take_idle()
{
    const int idle = g_idle ? 1 : 0;
    g_idle = false;
    return idle;
}

int mouse_is_started()
{
    return g_started ? 1 : 0;
}

// Reads the device itself, ignoring the once-per-cycle guard, speed and freezing. If the read
// fails, the sums stay unchanged and the buttons come from the pressed flags, which a button
// merely held does not set.
void mouse_read_raw(int* x, int* y, int* buttons)
{
    int dx = 0;
    int dy = 0;
    int left = 0;
    int right = 0;
    if (dinput_read_mouse(&dx, &dy, &left, &right) != 0) {
        *buttons = (left ? 1 : 0) | (right ? 2 : 0);
    } else {
        dx = dy = 0;
        *buttons = ((g_state & MOUSE_LEFT_PRESSED) ? 1 : 0) | ((g_state & MOUSE_RIGHT_PRESSED) ? 2 : 0);
    }
    g_raw_x += dx;
    g_raw_y += dy;
    *x = g_raw_x;
    *y = g_raw_y;
}
