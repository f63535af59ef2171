// The per-frame routine and the frame state.
#include "game/shell/main.h"

#include "engine/d3d_frame.h"
#include "game/ai/plans/squadron.h"
#include "game/ai/statbat.h"
#include "game/qvnet/session.h"
#include "game/script/interpret.h"
#include "game/scene/fire.h"
#include "game/scene/objmgr.h"
#include "game/shell/clock.h"
#include "game/shell/eventq.h"
#include "game/ship/pointmgr.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/collision_pass.h"
#include "game/ship/ship_collision.h"
#include "game/ship/phaser.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_draw.h"
#include "game/ship/shot.h"
#include "game/ship/special.h"
#include "game/sound/mousemgr.h"
#include "game/sound/moviespr.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/sound/voice.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/sky.h"
#include "game/space/warp.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "zwk/mouse.h"

namespace {

constexpr uint32_t kFirstFrameMs = 10;

struct FrameState {
    int suspended = 0;
    int quit = 0;
    uint32_t frame_start_ms = 0;
    uint32_t previous_frame_ms = 0;
    uint32_t frame_ms = 0;
    double frame_seconds = 0.0;
    double frame_time = 0.0;
    int total_ms = 0;
    float last_wall_seconds = 0.0f;
    int frame_count = 0;
    int rendered_frames = 0;
    double rendered_seconds = 0.0;
    float warp_seconds = 0.0f;
    double game_speed = 1.0;
    int interface_slowdown = 1;
};

FrameState g_frame;

void set_time_scale()
{
    const double rate =
        mainComputeTimeRate(netIsMultiplayer() != 0, shipGetPlayer() != nullptr && stationScreenIsUp() != 0,
                            g_frame.interface_slowdown != 0, mainMenuIsActive() != 0, g_frame.game_speed);
    if (rate >= 0.0) {
        timeSetRate(rate);
    }
}

void simulation_passes()
{
    spaceUpdate();
    gascloudsUpdate(g_frame.frame_seconds);
    StepSquadrons();
    shipUpdateAll();
    StatBatUpdateAll();
    objmgrUpdateAll();
    shotUpdateAll();
    phaserUpdateAll();
    specialObjectsExpire();
    // Sound: tracked effects follow their ships (positions), the crew speak (effects).
    sfxUpdateTracked();
    sfxUpdateSpeech();
    collisionPassRun();
    shipCollisionPass();
}

void render(float wall_step)
{
    Viewport* view = mainGet3DView();
    if (view != nullptr && warpIsActive() == 0) {
        ++g_frame.rendered_frames;
        g_frame.rendered_seconds += wall_step;
        if (mainCameraFollows()) {
            mainSetViewShip(shipGetPlayer());
        }
        cameraUpdateForShip(view, mainGetViewShip());
        mainRenderFrame();
        return;
    }
    if (warpIsActive() != 0) {
        mainRenderWarpFrame();
        warpUpdateShipAI(shipGetPlayer());
    }
    ++g_frame.frame_count;
    movieSpritesFree();
    movieSpritesStep();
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

    // The pointer shows over a paused game, a station screen and the main menu, never over a movie.
    if (mainIsPaused() != 0 || stationScreenIsUp() != 0 || mainMenuIsActive() != 0) {
        if (movieIsPlaying() != 0) {
            mouseHide();
        } else if (mouse_is_hidden() != 0) {
            mouseShow();
        }
    }

    const float wall = static_cast<float>(timeGetSystemSeconds());
    const float wall_step = wall - g_frame.last_wall_seconds;
    g_frame.last_wall_seconds = wall;

    interpretRunAll();
    // Streams are fed and finished sounds ended in every frame, paused or not.
    soundContinueAll();
    // Ends finished voice lines and speaks the next queued crew line.
    voiceUpdate();

    // Page mode while the 3D view is drawn; pausing shows the screen as it stands.
    screenFlushDirty(mainIsPaused() == 0 && mainGet3DView() != nullptr ? 1 : 0);

    g_frame.frame_start_ms = timeGetMs();
    if (g_frame.previous_frame_ms == 0) {
        g_frame.previous_frame_ms = g_frame.frame_start_ms - kFirstFrameMs;
    }
    g_frame.frame_time = timeGetSeconds();
    g_frame.frame_ms = g_frame.frame_start_ms - g_frame.previous_frame_ms;
    g_frame.total_ms += static_cast<int>(g_frame.frame_ms);
    g_frame.frame_seconds = g_frame.frame_ms * 0.001;

    windowRegionsTick();
    if (mainIsPaused()) {
        windowTickControls();
        g_frame.previous_frame_ms = g_frame.frame_start_ms;
        return;
    }
    if (g_frame.frame_ms == 0) {
        // No time passed: it goes to the next frame.
        movieSpritesStep();
        windowTickControls();
        return;
    }

    simulation_passes();
    eventQueueRun();
    pointmgrUpdate();
    fireUpdateExplosions();
    timeCheckMissionDeadline();

    if (stationScreenIsUp() == 0 && mainMenuIsActive() == 0) {
        mouse_poll();
    }

    render(wall_step);
    g_frame.previous_frame_ms = g_frame.frame_start_ms;
    if (warpIsActive() != 0) {
        g_frame.warp_seconds += static_cast<float>(g_frame.frame_seconds);
    } else {
        g_frame.warp_seconds = 0.0f;
    }
    windowTickControls();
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

void mainSetFrameStep(double seconds)
{
    g_frame.frame_seconds = seconds;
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

void mainResetFrameState()
{
    g_frame = FrameState{};
}

void mainSetFrameMs(uint32_t ms)
{
    g_frame.frame_ms = ms;
    g_frame.frame_seconds = ms * 0.001;
}
