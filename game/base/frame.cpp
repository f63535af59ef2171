/*
 * Holds the frame clock and a few global switches in one file-local state, read and changed
 * through small functions. A frame normally runs from mainFrameClockBegin, which measures the time
 * since the last frame's start, to mainFrameClockEnd, which stores this start for the next
 * measurement. The frame counts are advanced by separate calls. Tests and simulators can set the
 * step directly instead.
 */
#include "game/base/frame.h"

#include "game/base/clock.h"

namespace {

constexpr uint32_t kFirstFrameMs = 10;

struct FrameState {
    int suspended = 0;
    int quit = 0;
    float last_wall_seconds = 0.0f;
    uint32_t frame_start_ms = 0;
    // Zero means there is no previous frame, and the next Begin then assumes a step of
    // kFirstFrameMs.
    uint32_t previous_frame_ms = 0;
    uint32_t frame_ms = 0;
    double frame_seconds = 0.0;
    double frame_time = 0.0;
    int total_ms = 0;
    int frame_count = 0;
    int rendered_frames = 0;
    double rendered_seconds = 0.0;
    float warp_seconds = 0.0f;
    double game_speed = 1.0;
    int interface_slowdown = 1;
};

FrameState g_frame;
MainOptions g_options{};

}  // namespace

const MainOptions& mainGetOptions()
{
    return g_options;
}

void mainSetOptions(const MainOptions& options)
{
    g_options = options;
}

// A plain flag, not a counter: one mainResumeFrame ends any number of suspensions.
int mainSuspendFrame()
{
    g_frame.suspended = 1;
    return 1;
}

void mainResumeFrame()
{
    g_frame.suspended = 0;
}

int mainFrameSuspended()
{
    return g_frame.suspended;
}

void mainQuit()
{
    g_frame.quit = 1;
}

int mainQuitRequested()
{
    return g_frame.quit;
}

uint32_t mainGetFrameMs()
{
    return g_frame.frame_ms;
}

double mainGetFrameSeconds()
{
    return g_frame.frame_seconds;
}

double mainGetFrameTime()
{
    return g_frame.frame_time;
}

int mainGetFrameCount()
{
    return g_frame.frame_count;
}

void mainSetFrameStep(double seconds)
{
    g_frame.frame_seconds = seconds;
    // Rounds to the nearest millisecond, so 0.0166 s counts as 17 ms while frame_seconds keeps the
    // exact value. A zero or negative step gives 0 ms.
    g_frame.frame_ms = seconds > 0.0 ? static_cast<uint32_t>(seconds * 1000.0 + 0.5) : 0;
    g_frame.total_ms += static_cast<int>(g_frame.frame_ms);
    g_frame.frame_time = timeGetSeconds();
    ++g_frame.frame_count;
}

int mainGetTotalMs()
{
    return g_frame.total_ms;
}

void mainSetGameSpeed(double speed)
{
    g_frame.game_speed = speed;
}

double mainGetGameSpeed()
{
    return g_frame.game_speed;
}

int mainGetInterfaceSlowdown()
{
    return g_frame.interface_slowdown;
}

void mainSetInterfaceSlowdown(int on)
{
    g_frame.interface_slowdown = on;
}

namespace {
double g_gunnery_mouse = 1.0;
}  // namespace

double mainGetGunneryMouse()
{
    return g_gunnery_mouse;
}

void mainSetGunneryMouse(double factor)
{
    g_gunnery_mouse = factor;
}

void mainResetFrameClock()
{
    g_frame.frame_start_ms = timeGetMs();
    g_frame.frame_time = timeGetSeconds();
    g_frame.frame_ms = kFirstFrameMs;
    g_frame.frame_seconds = kFirstFrameMs * 0.001;
    // The next frame steps 10 ms however long the caller took (a star system loading, a pause).
    g_frame.previous_frame_ms = 0;
}

void mainCountFrame()
{
    ++g_frame.frame_count;
}

int mainGetRenderedFrames()
{
    return g_frame.rendered_frames;
}

double mainGetRenderedSeconds()
{
    return g_frame.rendered_seconds;
}

float mainGetWarpSeconds()
{
    return g_frame.warp_seconds;
}

// The options and the gunnery mouse factor live outside this state and keep their values.
void mainResetFrameState()
{
    g_frame = FrameState{};
}

// Leaves the total time and the frame count alone, unlike mainSetFrameStep.
void mainSetFrameMs(uint32_t ms)
{
    g_frame.frame_ms = ms;
    g_frame.frame_seconds = ms * 0.001;
}

void mainFrameClockBegin()
{
    g_frame.frame_start_ms = timeGetMs();
    if (g_frame.previous_frame_ms == 0) {
        // At time 5000 this pretends the previous frame began at 4990, which makes the step 10 ms.
        g_frame.previous_frame_ms = g_frame.frame_start_ms - kFirstFrameMs;
    }
    g_frame.frame_time = timeGetSeconds();
    // Unsigned subtraction still gives the right length when the millisecond counter wraps between
    // two frames.
    g_frame.frame_ms = g_frame.frame_start_ms - g_frame.previous_frame_ms;
    g_frame.total_ms += static_cast<int>(g_frame.frame_ms);
    g_frame.frame_seconds = g_frame.frame_ms * 0.001;
}

// The stored time starts at 0, so the first call returns the whole system time read, not a frame's
// length.
float mainFrameWallStep()
{
    const float wall = static_cast<float>(timeGetSystemSeconds());
    const float step = wall - g_frame.last_wall_seconds;
    g_frame.last_wall_seconds = wall;
    return step;
}

void mainFrameClockEnd()
{
    // Stores the start of the frame, not the present time, so the work done in this frame counts
    // towards the next step.
    g_frame.previous_frame_ms = g_frame.frame_start_ms;
}

void mainCountRenderedFrame(double wall_seconds)
{
    ++g_frame.rendered_frames;
    g_frame.rendered_seconds += wall_seconds;
}

void mainCountWarpSeconds(bool warping)
{
    if (warping) {
        // Uses the step that Begin measured, so call it after Begin and once per frame.
        g_frame.warp_seconds += static_cast<float>(g_frame.frame_seconds);
    } else {
        g_frame.warp_seconds = 0.0f;
    }
}
