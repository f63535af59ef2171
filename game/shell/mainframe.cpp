// The per-frame routine and the frame state.
#include "game/shell/main.h"

#include "engine/d3d_frame.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/squadron.h"
#include "game/ai/statbat.h"
#include "game/qvnet/session.h"
#include "game/script/interpret.h"
#include "game/scene/fire.h"
#include "game/scene/objmgr.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/ship/pointmgr.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/collision_pass.h"
#include "game/ship/ship_collision.h"
#include "game/ship/phaser.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_controls.h"
#include "game/ship/ship_draw.h"
#include "game/ship/shot.h"
#include "game/ship/special.h"
#include "game/sound/mousemgr.h"
#include "game/sound/movie.h"
#include "game/sound/moviespr.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/sound/voice.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/sky.h"
#include "game/space/warp.h"
#include "game/station/letterbox.h"
#include "game/station/station.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "zwk/mouse.h"

namespace {



void set_time_scale()
{
    const double rate =
        mainComputeTimeRate(netIsMultiplayer() != 0, shipGetPlayer() != nullptr && stationScreenIsUp() != 0,
                            mainGetInterfaceSlowdown() != 0, mainMenuIsActive() != 0, mainGetGameSpeed());
    if (rate >= 0.0) {
        timeSetRate(rate);
    }
}

void simulation_passes()
{
    spaceUpdate();
    gascloudsUpdate(mainGetFrameSeconds());
    StepSquadrons();
    shipUpdateAll();
    StatBatUpdateAll();
    objmgrUpdateAll();
    shotUpdateAll();
    phaserUpdateAll();
    specialObjectsExpire();
    // Sound: the engines heard nearest first, tracked effects follow their ships (positions), the
    // crew speak (effects), then the environment's loops and the crew's remarks on it.
    sfxEngineRumble();
    sfxUpdateTracked();
    sfxUpdateSpeech();
    sfxUpdateEnvironment();
    collisionPassRun();
    shipCollisionPass();
}

void render(float wall_step)
{
    Viewport* view = mainGet3DView();
    if (view != nullptr && warpIsActive() == 0) {
        mainCountRenderedFrame(wall_step);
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
    mainCountFrame();
    movieSpritesUpdate();
    movieSpritesRefresh();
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

// Joystick 0 steers the player's ship: in the gunnery view without the padlock it aims the guns
// (an input the keys already set this frame stays), otherwise it sets the turn rates.
void mainJoystickSteering()
{
    Ship* player = shipGetPlayer();
    if (player == nullptr || letterboxIsOn() != 0 || mainJoystickEnabled() == 0) {
        return;
    }
    int x = 0;
    int y = 0;
    int buttons = 0;
    joystickGetPosition(0, &x, &y, &buttons);
    if ((player->flags2 & kShip2GunneryView) != 0 && optionsPadlockIsOn() == 0) {
        float& yaw = player->gunneryCommand[0];
        float& pitch = player->gunneryCommand[1];
        if (pitch == 0.0f) {
            pitch = static_cast<float>(y) * -0.01309375f;
        }
        if (yaw == 0.0f) {
            yaw = static_cast<float>(x) * 0.01309375f;
        }
        return;
    }
    shipSetTurnRate(player, 0,
                    static_cast<float>(shipMaxAngularVelocityIgnoringEmergencyTurns(player, 0) * y * -0.03125));
    shipSetTurnRate(player, 1, static_cast<float>(shipMaxAngularVelocityIgnoringEmergencyTurns(player, 1) * x * 0.03125));
}

void mainFrame()
{
    if (mainFrameSuspended()) {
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

    const float wall_step = mainFrameWallStep();

    netUpdate();
    interpretRunAll();
    // Streams are fed and finished sounds ended in every frame, paused or not.
    soundContinueAll();
    // Ends finished voice lines and speaks the next queued crew line.
    voiceUpdate();

    // Page mode while the 3D view is drawn; pausing shows the screen as it stands.
    screenFlushDirty(mainIsPaused() == 0 && mainGet3DView() != nullptr ? 1 : 0);

    mainFrameClockBegin();

    windowRegionsTick();
    netUpdate();
    if (mainIsPaused()) {
        windowTickControls();
        mainFrameClockEnd();
        netUpdate();
        return;
    }
    if (mainGetFrameMs() == 0) {
        // No time passed: it goes to the next frame.
        movieSpritesRefresh();
        windowTickControls();
        netUpdate();
        return;
    }

    mainJoystickSteering();
    simulation_passes();
    eventQueueRun();
    pointmgrUpdate();
    fireUpdateExplosions();
    timeCheckMissionDeadline();
    netUpdate();

    if (stationScreenIsUp() == 0 && mainMenuIsActive() == 0) {
        mouse_poll();
    }

    render(wall_step);
    mainFrameClockEnd();
    mainCountWarpSeconds(warpIsActive() != 0);
    windowTickControls();
}
