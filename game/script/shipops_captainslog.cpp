// The captain's log: a spoken log entry played inside one script function call. The ship flies
// in to a focus point while the external camera watches it from the side, the dialog frame shows
// the speaker and the text over the view, and the ship's bridge view comes back at its end.
#include "game/script/shipops.h"

#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/core/rorders_mode.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/core/rorders_camera.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/motion/rvector.h"
#include "game/script/dialog.h"
#include "game/script/lib_screen.h"
#include "game/base/keymap.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_services.h"
#include "game/station/damagecontrol.h"
#include "game/station/powermacro.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_time.h"
#include "zwk/font.h"
#include "zwk/input.h"

#include <cmath>

namespace {

constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kLogFont = 100;
constexpr const char* kLogFrame = "dlg3x3.gfx";
constexpr const char* kCameraName = "External Camera";
// How far behind the focus point the ship starts, along z.
constexpr float kRunIn = 4000.0f;
constexpr float kCameraSpeed = 200.0f;
constexpr double kFollowDistance = 200.0;
constexpr double kFollowAngle = 0.314159;
// The earlier distance samples start out of reach, so the first samples never end the log.
constexpr double kFarAway = 100000000.0;

bool g_running = false;

bool skip_key(int code)
{
    return code == kEscape || code == kSpace;
}

float radius_of(const Ship* ship)
{
    return ship != nullptr && ship->model != nullptr ? ship->model->radius : 0.0f;
}

// Watches the distance between the ship and the camera: once the ship has passed the camera
// the distance grows again, and the log has nothing more to show.
class PassWatch {
public:
    PassWatch(Ship* ship, Ship* camera) : ship_(ship), camera_(camera) {}

    // True when this sample is further than the one two samples before, from the fourth on.
    bool moving_apart()
    {
        if (camera_ == nullptr || ship_->model == nullptr || camera_->model == nullptr) {
            return false;
        }
        const Vec3& a = ship_->model->position;
        const Vec3& b = camera_->model->position;
        const double dx = static_cast<double>(a.x) - b.x;
        const double dy = static_cast<double>(a.y) - b.y;
        const double dz = static_cast<double>(a.z) - b.z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        ++samples_;
        if (samples_ >= 4 && d > older_) {
            return true;
        }
        older_ = old_;
        old_ = d;
        return false;
    }

private:
    Ship* ship_;
    Ship* camera_;
    double old_ = kFarAway;
    double older_ = kFarAway;
    int samples_ = 0;
};

// Steps 2 to 4: the ship starts short of the focus point and flies to it; the camera takes its
// place beside the ship's course, on a side chosen at random, and follows it.
void stage_flight(Ship* ship, Ship* camera, Ship* other, float offset)
{
    if (ship->model == nullptr) {
        return;
    }
    Vec3 focus = ship->model->position;
    if (other != nullptr && other->model != nullptr) {
        focus = other->model->position;
        focus.z -= 2.0f * radius_of(other) + radius_of(ship) + offset;
    }
    matIdentity(ship->model->orientation);
    matIdentity(ship->model->stepRotation);
    shipSetPosition(ship, focus.x, focus.y, focus.z - kRunIn);
    GoToPoint(ship, focus.x, focus.y, focus.z);
    if (camera == nullptr) {
        return;
    }
    camera->maxVelocity = kCameraSpeed;
    const int r2 = 2 * static_cast<int>(radius_of(ship));
    const int side = (randomNext() & 1) != 0 ? 1 : -1;
    const int rise = r2 > 0 ? randomNext() % (2 * r2) - r2 : 0;
    MakeCameraGoTo(ship, RVector(side * 2.0 * r2, rise, 2000.0));
    MakeCameraFollow(ship, kFollowDistance, kFollowAngle);
    shipShowBridgeScreenDefault(camera);
}

// Step 9: a voice over that outlives the pictures is heard out with the game's keys and the
// hot regions off, on raw input, unless Esc or space cuts it short.
void hear_out_voice()
{
    if (dialogVoicePlaying() == 0) {
        return;
    }
    keyEnableGameKeys(1);
    windowRegionsOff();
    while (dialogVoicePlaying() != 0 && mainQuitRequested() == 0) {
        if (skip_key(input_next_event())) {
            break;
        }
    }
    dialogEndMessage(1);
    keyEnableGameKeys(0);
    windowRegionsOn();
}

}  // namespace

int interpretCaptainsLogRunning()
{
    return g_running ? 1 : 0;
}

void interpretDoCaptainsLog(Ship* ship, const char* speaker, const char* text, const char* voice, uint32_t seconds,
                            Ship* other, float offset)
{
    if (ship == nullptr || speaker == nullptr || text == nullptr || g_running) {
        return;
    }
    // Start-up always makes the camera ship. Should a script have deleted it, the entry is still
    // heard and read, only without the fly-past and its distance test.
    Ship* camera = interpretFindShipPointerByName(kCameraName);
    g_running = true;
    const int font = font_get_current();
    font_select(kLogFont);
    stage_flight(ship, camera, other, offset);

    interpretFadeFromBlack(0);
    dialogSetLineText(0);
    dialogSetReplyWindow(0, 320, 0, 0, kLogFrame);
    dialogBeginMessage(speaker, text, voice);
    const bool had_text_window = dialogGetTextWindow() >= 0;
    const uint32_t started = host_tick_count();
    PassWatch watch(ship, camera);
    bool skipped = false;
    bool over = false;
    // The pictures run until a key skips them, the message ends itself, the time is up or the
    // ship has gone past the camera.
    while (mainQuitRequested() == 0) {
        const int code = windowGetInput();
        if (skip_key(code)) {
            skipped = true;
            break;
        }
        if (dialogPollMessage(code) != 0) {
            break;
        }
        if (seconds != 0 && host_tick_count() - started > seconds * 1000u) {
            break;
        }
        if (watch.moving_apart()) {
            shipStopMotion(ship);
            if (!had_text_window) {
                over = true;
                break;
            }
        }
    }
    // Then the voice over may finish, unless it is skipped or the ship has gone past.
    while (!skipped && !over && dialogVoicePlaying() != 0 && mainQuitRequested() == 0) {
        if (skip_key(windowGetInput())) {
            skipped = true;
        } else if (watch.moving_apart()) {
            shipStopMotion(ship);
            break;
        }
    }

    interpretFadeToBlack(250);
    if (skipped || dialogVoicePlaying() == 0) {
        dialogEndMessage(1);
    } else if (dialogPollMessage(-1) != 4) {
        dialogEndMessage(0);
    }
    shipShowBridgeScreenDefault(ship);
    // The flight plans end: both agents are switched off (their plans are kept, as "off" does).
    SetAIOff(GetShipAI(ship));
    if (camera != nullptr) {
        SetAIOff(GetShipAI(camera));
    }
    shipStopMotion(ship);
    loadPowerMacro(ship, 0);
    loadDamageMacro(ship, 0);
    interpretFadeFromBlack(700);
    hear_out_voice();

    dialogSetLineText(1);
    g_running = false;
    dialogSetReplyWindow(0, 0, 0, 0, kLogFrame);
    font_select(font);
}
