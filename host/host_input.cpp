/*
 * Queues key events in a fixed ring and gathers mouse movement into one running state, so that
 * input can be pushed as it arrives and collected later at the reader's own pace. Keys keep their
 * order and each is handed out once; the mouse keeps only summed motion and the latest button
 * levels, so a click pressed and released between two reads is not seen. A constant table turns
 * SDL scan codes into the key codes the queue carries, but pushing does not consult it: the caller
 * translates first. The state is plain globals without locking, so pushes and reads belong on one
 * thread.
 */
#include "host/host_input.h"

#include <SDL.h>

#include <array>

namespace {

// Room for a burst of typing between two reads; the reader takes them in device-sized batches.
constexpr int kKeyBuffer = 256;

// A ring: the oldest event sits at g_key_head and the next free slot is g_key_count places further
// on, modulo the size. With head 250 and count 10, the next event goes to slot 4.
std::array<HostKeyEvent, kKeyBuffer> g_keys{};
int g_key_head = 0;
int g_key_count = 0;

HostMouseState g_mouse{};

struct ScancodeEntry {
    int scancode;
    uint8_t code;
};

// SDL scan codes to DirectInput key codes (set-1 scan codes, extended keys at +128).
constexpr ScancodeEntry kScancodes[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221},
};

// Turns the pair list into an array indexed by scan code, so a lookup needs no search. Entries not
// listed stay 0, which means "no key code".
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> build_table()
{
    std::array<uint8_t, SDL_NUM_SCANCODES> table{};
    for (const ScancodeEntry& e : kScancodes) {
        table[e.scancode] = e.code;
    }
    return table;
}

// Being constexpr, the table is built at compile time, and a scan code outside the array would
// stop the build.
constexpr auto kTable = build_table();

}  // namespace

void host_keyboard_push(uint8_t code, int pressed)
{
    // 0 is what the scan code lookup gives for an unmapped key, so its result can be pushed
    // unchecked.
    if (code == 0) {
        return;
    }
    if (g_key_count == kKeyBuffer) {
        // Like a device buffer overflow: the oldest event is lost, the newest kept.
        g_key_head = (g_key_head + 1) % kKeyBuffer;
        // The count must drop along with the head's move, so that the write below lands in the
        // slot just freed. With head 255 and count 256, they become 0 and 255, and the new event
        // goes to slot 255.
        --g_key_count;
    }
    g_keys[(g_key_head + g_key_count) % kKeyBuffer] = HostKeyEvent{code, static_cast<uint8_t>(pressed ? 1 : 0)};
    ++g_key_count;
}

int host_keyboard_read(HostKeyEvent* out, int max)
{
    int n = 0;
    // Events beyond max stay queued for the next call; a max of zero or less takes nothing.
    while (n < max && g_key_count > 0) {
        out[n++] = g_keys[g_key_head];
        g_key_head = (g_key_head + 1) % kKeyBuffer;
        --g_key_count;
    }
    return n;
}

void host_keyboard_flush()
{
    g_key_head = 0;
    g_key_count = 0;
}

uint8_t host_key_code_for_scancode(int scancode)
{
    // Guards the table index, since the number comes in as a plain int.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    return kTable[scancode];
}

void host_mouse_push_motion(int32_t dx, int32_t dy)
{
    // Summed rather than replaced: motions of 3 and 4 before a read are reported as 7.
    g_mouse.dx += dx;
    g_mouse.dy += dy;
}

void host_mouse_push_button(int button, int down)
{
    // Button 0 is left and 1 is right; other numbers are ignored.
    if (button == 0) {
        g_mouse.left = down ? 1 : 0;
    } else if (button == 1) {
        g_mouse.right = down ? 1 : 0;
    }
}

void host_mouse_read(HostMouseState* state)
{
    *state = g_mouse;
    // Only the motion is used up by a read. The buttons are levels and stay set until a release is
    // pushed or the input is reset.
    g_mouse.dx = 0;
    g_mouse.dy = 0;
}

void host_input_reset()
{
    host_keyboard_flush();
    // Held buttons read as up from here on, until another press is pushed.
    g_mouse = HostMouseState{};
}

void host_mouse_grab(int grab)
{
    // Without SDL video the request is dropped, not remembered, so a grab has to be asked for
    // again once video is running.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    // Fails quietly where the video driver has no pointer (headless); motion still arrives.
    SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE);
}
