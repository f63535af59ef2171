/*
 * Holds the current mission number, tests and clips rectangles against the 3D view, and turns held
 * keys and joystick buttons into key codes. Each call of miscPollInput samples every line in
 * kLines, queues codes for presses and repeats, and returns at most one code. miscLineHeld reads
 * the states left by the latest poll, so it is only as fresh as that poll. The mission number,
 * line states and ring queue are globals that last between calls.
 */
#include "game/base/misc.h"

#include "game/base/clock.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/base/driver.h"
#include "zwk/draw.h"
#include "host/host_time.h"
#include "zwk/debug.h"
#include "zwk/kb.h"

#include <algorithm>
#include <climits>

namespace {

int g_mission = -1;

// Where a line's state comes from: one or two keys, or bits of joystick 0's button word.
struct Line {
    int scan;
    int scan2;  // -1 when only one key
    int bits;   // joystick button-word bits; 0 for keyboard lines
    int code;
};

constexpr Line kLines[kMiscInputLines] = {
    {181, -1, 0, 526},   {55, -1, 0, 525},   {74, -1, 0, 524},    {78, -1, 0, 523},    {156, -1, 0, 522},
    {83, -1, 0, 521},    {82, -1, 0, 512},   {79, -1, 0, 513},    {80, -1, 0, 514},    {81, -1, 0, 515},
    {75, -1, 0, 516},    {76, -1, 0, 332},   {77, -1, 0, 517},    {71, -1, 0, 518},    {72, -1, 0, 519},
    {73, -1, 0, 520},    {56, 184, 0, 527},  {29, 157, 0, 528},   {-1, -1, 0x1, 529},  {-1, -1, 0x2, 530},
    {-1, -1, 0x4, 531},  {-1, -1, 0x8, 532}, {-1, -1, 0x10, 533}, {-1, -1, 0x20, 534}, {-1, -1, 0x40, 535},
    {-1, -1, 0x80, 536},
};

constexpr int kFirstJoystickLine = 18;

struct LineState {
    int state;  // 0 up, 1 just pressed, -1 held
    uint32_t repeat;
};

LineState g_lines[kMiscInputLines] = {};
int g_queue[kMiscQueueSize] = {};
int g_write = 0;
int g_read = 0;

bool key_down(int scan)
{
    return scan >= 0 && keyboard_key_state(scan) != kKeyUp;
}

// A full queue keeps what it holds: the new code is dropped.
void queue_code(int code)
{
    // One slot stays empty so that equal indices can mean an empty queue: 31 of the 32 slots hold
    // codes.
    const int next = (g_write + 1) % kMiscQueueSize;
    if (next == g_read) {
        debug_print("miscPollInput: input queue full, code %d dropped.\n", code);
        return;
    }
    g_queue[g_write] = code;
    g_write = next;
}

}  // namespace

int miscSetCurrentMission(int n)
{
    // Negative numbers lose their sign, which leaves -1 free to mean no mission. INT_MIN has no
    // positive counterpart and becomes INT_MAX.
    const int mission = n >= 0 ? n : (n == INT_MIN ? INT_MAX : -n);
    debug_print("Setting current mission to %d", mission);
    g_mission = mission;
    return 1;
}

int miscGetCurrentMission()
{
    return g_mission;
}

void miscClearMission()
{
    g_mission = -1;
}

int miscRectInView(const Rect32* rect)
{
    int view[4];
    mainGetViewRect(view);
    if (rect == nullptr || mainGet3DView() == nullptr || rect->left > rect->right || rect->top > rect->bottom) {
        return 0;
    }
    return rect->left < view[0] + view[2] && rect->top < view[1] + view[3] && rect->right >= view[0] &&
                   rect->bottom >= view[1]
               ? 1
               : 0;
}

int miscClipRectToView(Rect32* rect)
{
    if (miscRectInView(rect) == 0) {
        return 0;
    }
    int view[4];
    mainGetViewRect(view);
    rect->left = std::max(rect->left, view[0]);
    rect->top = std::max(rect->top, view[1]);
    // The right edge is inclusive: a view at x 10 that is 100 wide ends at 109.
    rect->right = std::min(rect->right, view[0] + view[2] - 1);
    rect->bottom = std::min(rect->bottom, view[1] + view[3] - 1);
    return 1;
}

int miscPollInput(int code)
{
    const uint32_t now = timeGetMs();
    int buttons = 0;
    joystickGetButtons(0, &buttons);
    for (int i = 0; i < kMiscInputLines; ++i) {
        const Line& line = kLines[i];
        LineState& s = g_lines[i];
        const bool down = line.bits != 0 ? (buttons & line.bits) != 0 : key_down(line.scan) || key_down(line.scan2);
        if (down) {
            // The value 1 lasts only until the test below, which queues the first code and moves
            // on to -1.
            s.state = s.state == 0 ? 1 : -1;
        } else {
            s.state = 0;
        }
        if (s.state == 1) {
            queue_code(line.code);
            s.repeat = now + kMiscRepeatMs;
            // A line pressed at 1000 ms repeats at the first poll after 1500, and the next wait
            // counts from that poll.
            s.state = -1;
        } else if (s.state == -1 && now > s.repeat) {
            queue_code(line.code);
            s.repeat = now + kMiscRepeatMs;
        }
    }
    // The caller's own code wins; queued ones wait for a call with -1, which takes the oldest.
    if (code != -1) {
        return code;
    }
    if (g_read != g_write) {
        const int queued = g_queue[g_read];
        g_read = (g_read + 1) % kMiscQueueSize;
        return queued;
    }
    return -1;
}

int miscLineHeld(int scan)
{
    if (scan < 256 || scan > 263 || mainJoystickEnabled() == 0) {
        return 0;
    }
    return g_lines[kFirstJoystickLine + scan - 256].state != 0 ? 1 : 0;
}

void miscResetInput()
{
    for (LineState& s : g_lines) {
        s = LineState{};
    }
    g_write = 0;
    g_read = 0;
}

const char* miscPointerFileName(const char* name)
{
    return name;
}

int miscPointerTimerRate()
{
    return 1000;
}

uint32_t miscPointerTimer()
{
    return host_tick_count();
}
