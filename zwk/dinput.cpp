/*
 * Tracks whether the mouse and keyboard are started and held, and passes their input on from the
 * host. dinput_start must run first: before it, and after dinput_stop, the grab, release and read
 * calls return 0. Mouse state is fetched from the host at each read, while key events arrive in
 * batches in a local array and are handed out one at a time.
 */
#include "zwk/dinput.h"

#include "host/host_input.h"

namespace {

constexpr int kDeviceBuffer = 32;

struct Device {
    bool present = false;
    bool acquired = false;
};

bool g_started = false;
Device g_mouse;
Device g_keyboard;
HostKeyEvent g_keys[kDeviceBuffer];
int g_key_read = 0;
int g_key_fill = 0;

bool acquire(Device& device)
{
    if (!device.present) {
        return false;
    }
    device.acquired = true;
    return true;
}

bool unacquire(Device& device)
{
    if (!device.present) {
        return false;
    }
    device.acquired = false;
    return true;
}

}  // namespace

int dinput_start()
{
    if (g_started) {
        return 0;
    }
    g_started = true;
    g_mouse = Device{true, false};
    g_keyboard = Device{true, false};
    g_key_read = 0;
    g_key_fill = 0;
    return 1;
}

void dinput_stop()
{
    unacquire(g_keyboard);
    g_keyboard = Device{};
    // The host grab is dropped before the record is reset, because the reset erases the flag that
    // says the mouse was held.
    if (g_mouse.acquired) {
        host_mouse_grab(0);
    }
    g_mouse = Device{};
    g_started = false;
    g_key_read = 0;
    g_key_fill = 0;
}

int dinput_grab_mouse()
{
    if (!g_mouse.present) {
        return 0;
    }
    if (!g_mouse.acquired) {
        host_mouse_grab(1);
    }
    return acquire(g_mouse) ? 1 : 0;
}

int dinput_grab_keyboard()
{
    return acquire(g_keyboard) ? 1 : 0;
}

int dinput_release_mouse()
{
    if (g_mouse.acquired) {
        host_mouse_grab(0);
    }
    return unacquire(g_mouse) ? 1 : 0;
}

int dinput_release_keyboard()
{
    return unacquire(g_keyboard) ? 1 : 0;
}

int dinput_read_mouse(int* dx, int* dy, int* left, int* right)
{
    if (!acquire(g_mouse)) {
        return 0;
    }
    HostMouseState state{};
    host_mouse_read(&state);
    *dx = state.dx;
    *dy = state.dy;
    *left = state.left;
    *right = state.right;
    return 1;
}

int dinput_flush_keys()
{
    if (!acquire(g_keyboard)) {
        return 0;
    }
    host_keyboard_flush();
    // The batch already fetched goes too, or old keys would still come out after the flush.
    g_key_read = 0;
    g_key_fill = 0;
    return 1;
}

int dinput_next_key(int* code, int* pressed)
{
    // The host is asked only when the batch is used up: with 3 events fetched, three calls empty
    // the array and the fourth refills it.
    if (g_key_read >= g_key_fill) {
        if (!acquire(g_keyboard)) {
            return 0;
        }
        g_key_fill = host_keyboard_read(g_keys, kDeviceBuffer);
        g_key_read = 0;
        if (g_key_fill == 0) {
            return 0;
        }
    }
    const HostKeyEvent& e = g_keys[g_key_read++];
    *code = e.code;
    *pressed = e.pressed;
    return 1;
}
