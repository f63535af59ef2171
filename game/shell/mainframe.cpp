// The per-frame routine and the frame state.
#include "game/shell/main.h"

#include "game/qvnet/session.h"
#include "game/script/interpret.h"
#include "game/scene/objmgr.h"
#include "game/shell/clock.h"
#include "game/shell/eventq.h"
#include "game/ship/ship.h"
#include "game/station/station.h"
#include "game/ui/winmgr.h"
#include "zwk/mouse.h"

namespace {

constexpr uint32_t kFirstFrameMs = 10;

struct FrameState {
    int suspended = 0;
    int quit = 0;
    int paused = 0;
    uint32_t frame_start_ms = 0;
    uint32_t previous_frame_ms = 0;
    uint32_t frame_ms = 0;
    double frame_seconds = 0.0;
    double frame_time = 0.0;
    int total_ms = 0;
    float last_wall_seconds = 0.0f;
    int frame_count = 0;
    double game_speed = 1.0;
    int interface_slowdown = 1;
};

FrameState g_frame;

void set_time_scale()
{
    const double rate = mainComputeTimeRate(netIsMultiplayer() != 0,
                                            shipGetPlayer() != nullptr && stationScreenIsUp() != 0,
                                            g_frame.interface_slowdown != 0, mainMenuIsActive() != 0,
                                            g_frame.game_speed);
    if (rate >= 0.0) {
        timeSetRate(rate);
    }
}

void simulation_passes()
{
    shipUpdateAll();
    objmgrUpdateAll();
}

}  // namespace

double mainComputeTimeRate(bool network_game, bool station_screen_up, bool interface_slowdown, bool main_menu_active,
                           double game_speed)
{
    if (network_game) {
        return -1.0;
    }
    if (station_screen_up && interface_slowdown) {
        return 0.2 * game_speed;
    }
    if (main_menu_active) {
        return 1.0;
    }
    return game_speed;
}

void mainFrame()
{
    if (g_frame.suspended) {
        return;
    }
    set_time_scale();

    const float wall = static_cast<float>(timeGetSystemSeconds());
    g_frame.last_wall_seconds = wall;

    interpretRunAll();

    g_frame.frame_start_ms = timeGetMs();
    if (g_frame.previous_frame_ms == 0) {
        g_frame.previous_frame_ms = g_frame.frame_start_ms - kFirstFrameMs;
    }
    g_frame.frame_time = timeGetSeconds();
    g_frame.frame_ms = g_frame.frame_start_ms - g_frame.previous_frame_ms;
    g_frame.total_ms += static_cast<int>(g_frame.frame_ms);
    g_frame.frame_seconds = g_frame.frame_ms * 0.001;

    if (g_frame.paused) {
        g_frame.previous_frame_ms = g_frame.frame_start_ms;
        return;
    }
    if (g_frame.frame_ms == 0) {
        // No time passed: it goes to the next frame.
        return;
    }

    simulation_passes();
    eventQueueRun();
    timeCheckMissionDeadline();

    if (!g_frame.paused && stationScreenIsUp() == 0 && mainMenuIsActive() == 0) {
        mouse_poll();
    }

    ++g_frame.frame_count;
    g_frame.previous_frame_ms = g_frame.frame_start_ms;
}

int mainSuspendFrame()
{
    g_frame.suspended = 1;
    return 1;
}

void mainResumeFrame()
{
    g_frame.suspended = 0;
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

void mainResetFrameClock()
{
    g_frame.previous_frame_ms = 0;
}

void mainResetFrameState()
{
    g_frame = FrameState{};
}
