/*
 * Carries out the player's commands: flying, firing, targeting, warping and switching cameras.
 * keyfuncInstall puts the functions into the key table and the developer menus, from where key
 * presses call them without arguments; a further table offers some of them by name. Nearly all of
 * them fetch the player's ship anew and do nothing without one, then change it directly or call
 * the ship, AI, camera or HUD code. Rates use the frame time, so functions such as keyTurn are
 * meant to be called on each pass while a key is down. The module keeps only the camera connection
 * flag and the menu field of view between calls.
 */
#include "game/shell/keyfunc.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/shipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/station/hud.h"
#include "game/station/letterbox.h"
#include "game/shell/key.h"
#include "game/shell/keyfunc_internal.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "game/space/warp.h"
#include "game/station/station.h"
#include "game/station/verbal_orders.h"
#include "game/ui/options.h"
#include "game/ui/uisound.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// About 48 degrees a second, so a full circle around the ship takes about 7.5 seconds.
constexpr float kCameraTurnRate = 0.838f;  // radians a second
constexpr float kStartFov = 0.8772f;

int g_ship_connect = 1;
// Kept apart from the viewport's own value, which keyZoomIn and keyZoomOut change directly. After
// zooming to 0.6579, keyLargerFov therefore sets 0.8872, one step from the value held here.
float g_menu_fov = kStartFov;

// The camera distances are multiples of this. A ship without a model gives 0, which makes them and
// the zoom steps 0 as well.
float radius_of(Ship* ship)
{
    return ship->model != nullptr ? ship->model->radius : 0.0f;
}

bool in_gunnery_chair(Ship* ship)
{
    return (ship->flags2 & kShip2GunneryView) != 0;
}

// All fire keys pass through here, so keyFireEnabled blocks them together.
void fire(uint32_t mask)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && keyFireEnabled() != 0) {
        shipFireWeapons(ship, mask);
    }
}

// Needs an "Impulse" resource on the ship; without one the key has no effect and the helm call is
// not made either.
void accelerate(float sign)
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || shipFindResource(ship, "Impulse") == nullptr) {
        return;
    }
    verbalHelmByHand(ship);
    // The forward acceleration is the z limit of the ship's MaxAcceleration.
    shipAccelerate(ship, 0.0f, 0.0f, sign * ship->maxAcceleration[2]);
}

// Works only in the gunnery chair. All angles and rates are cleared first, so the view jumps to
// the given yaw, level, and does not keep drifting.
void gunnery_view(float yaw)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && in_gunnery_chair(ship)) {
        for (int i = 0; i < 3; ++i) {
            ship->viewAngles[i] = 0.0f;
            ship->viewRates[i] = 0.0f;
        }
        ship->viewAngles[0] = yaw;
    }
}

void manual_fire(int bank, int on)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        shipSetBankManualFire(ship, bank, on);
    }
}

void enter_external(Ship* ship)
{
    // One radius is also the limit at which ExternalZoomIn stops, so from here the camera can at
    // first only move out.
    ship->camera.distance = radius_of(ship);
    cameraSetLookMode(1);
}

void enter_chase(Ship* ship)
{
    // Starts at 2.5 radii with a yaw of 1.5 pi (270 degrees) and a pitch of pi / 12 (15 degrees).
    ship->camera.distance = 2.5f * radius_of(ship);
    ship->camera.yaw = 4.712389f;
    ship->camera.pitch = 0.2617994f;
    cameraSetLookMode(2);
}

void apply_menu_fov()
{
    // Without a viewport the value still stays in g_menu_fov and is applied by the next step that
    // finds one.
    if (Viewport* viewport = viewportGetCurrent(); viewport != nullptr) {
        viewportSetFieldOfView(viewport, g_menu_fov);
    }
    debug_print("fov = %g.", static_cast<double>(g_menu_fov));
}

// Menu entries call a function with an int, key functions take nothing. Each instance is a
// separate plain function that drops the argument, so its address can be stored in a menu table.
template <void (*F)()>
void menu_item(int)
{
    F();
}

// Key functions cannot be given a number, so it is built into the function: table entry 16 is
// digit 1 and entry 25 is digit 10. The chat macros below work the same way.
template <int Digit>
void verbal_digit()
{
    keyVerbalDigit(Digit);
}

template <int N>
void chat_macro()
{
    keyChatMacro(N);
}

template <int N>
void program_chat_macro()
{
    keyProgramChatMacro(N);
}

// The order is the index that keyGetIdentifier takes. Firing, rotation and thrust carry
// kKeyIdentifierHeld; the gunnery views, sensor, targeting and camera entries do not.
constexpr KeyIdentifier kIdentifiers[kKeyIdentifiers] = {
    {"FirePrimary", FirePrimary, kKeyIdentifierHeld},
    {"FireSecondary", FireSecondary, kKeyIdentifierHeld},
    {"FireHeavy", FireHeavy, kKeyIdentifierHeld},
    {"FireHeavy2", FireHeavy2, kKeyIdentifierHeld},
    {"FireSpecial", FireSpecial, kKeyIdentifierHeld},
    {"TurnLeft", TurnLeft, kKeyIdentifierHeld},
    {"TurnRight", TurnRight, kKeyIdentifierHeld},
    {"RollLeft", RollLeft, kKeyIdentifierHeld},
    {"RollRight", RollRight, kKeyIdentifierHeld},
    {"PitchUp", PitchUp, kKeyIdentifierHeld},
    {"PitchDown", PitchDown, kKeyIdentifierHeld},
    {"Accelerate", Accelerate, kKeyIdentifierHeld},
    {"Decelerate", Decelerate, kKeyIdentifierHeld},
    {"FireAll", FireAll, kKeyIdentifierHeld},
    {"GunneryFore", GunneryFore, 0},
    {"GunneryAft", GunneryAft, 0},
    {"GunneryPort", GunneryPort, 0},
    {"GunneryStarboard", GunneryStarboard, 0},
    {"CycleSensorRange", CycleSensorRange, 0},
    {"MagnifyPlus", MagnifyPlus, 0},
    {"MagnifyMinus", MagnifyMinus, 0},
    {"CycleTargetingMode", CycleTargetingMode, 0},
    {"ExternalCamera", ExternalCamera, 0},
    {"ChaseCamera", ChaseCamera, 0},
    {"ExternalZoomIn", ExternalZoomIn, 0},
    {"ExternalZoomOut", ExternalZoomOut, 0},
};

// The title has to match a menu that keyMenuByTitle finds, or the row is skipped. The slot indexes
// the menu's 16 items and must stay within 0..15.
struct MenuFill {
    const char* title;
    int slot;
    KeyMenuFn function;
};

// Slots without a row, such as 3 in the cheat menu, keep the function they already have. Text and
// argument are not touched for any slot.
constexpr MenuFill kMenuItems[] = {
    {"Cheat menu", 0, menu_item<keyAICommand>},
    {"Cheat menu", 1, menu_item<keyToggleCamera>},
    {"Cheat menu", 2, menu_item<keyNextShip>},
    {"Cheat menu", 4, menu_item<keyPause>},
    {"Cheat menu", 5, menu_item<keyWarpTargetShip>},
    {"Cheat menu", 7, menu_item<keyToggleDebug>},
    {"Cheat menu", 8, menu_item<keyZoomOut>},
    {"Cheat menu", 9, menu_item<keyZoomIn>},
    {"Cheat menu", 12, menu_item<keyNukeTargeted>},
    {"Cheat menu", 14, menu_item<keyKillResource>},
    {"Cheat menu", 15, menu_item<keyLoadShip>},
    {"Main menu", 6, menu_item<keyEmergencyTurn>},
    {"Main menu", 7, menu_item<keyEmergencyStop>},
    {"Main menu", 8, menu_item<keyEmergencyReverse>},
    {"Main menu", 9, menu_item<keyPursueToWarp>},
    {"Main menu", 10, menu_item<keyCloak>},
    {"Main menu", 11, menu_item<keyStop>},
    {"Main menu", 12, menu_item<Accelerate>},
    {"Main menu", 13, menu_item<Decelerate>},
    {"Main menu", 14, menu_item<keyTractor>},
    {"Main menu", 15, menu_item<keyTargetShip>},
    {"Navigation", 10, menu_item<keyGoToScreen>},
    {"Navigation", 14, menu_item<keyWarp>},
    {"Weapons", 0, menu_item<keyManualFirePrimary>},
    {"Weapons", 1, menu_item<keyManualFireSecondary>},
    {"Weapons", 2, menu_item<keyManualFireHeavy>},
    {"Weapons", 3, menu_item<keyAutoFirePrimary>},
    {"Weapons", 4, menu_item<keyAutoFireSecondary>},
    {"Weapons", 5, menu_item<keyAutoFireHeavy>},
    {"Weapons", 6, menu_item<keyGunneryChair>},
    {"Graphics", 0, menu_item<keyMipmapOn>},
    {"Graphics", 1, menu_item<keyMipmapOff>},
    {"Graphics", 2, menu_item<keyAnimation>},
    {"Graphics", 3, menu_item<keyScreenShot>},
    {"Graphics", 4, menu_item<keyPuffsOn>},
    {"Graphics", 5, menu_item<keyPuffsOff>},
    {"Graphics", 6, menu_item<keyWeaponLightsOn>},
    {"Graphics", 7, menu_item<keyWeaponLightsOff>},
    {"Graphics", 8, menu_item<keyLowResTextures>},
    {"Graphics", 9, menu_item<keyMediumResTextures>},
    {"Graphics", 10, menu_item<keyHiResTextures>},
    {"Graphics", 11, menu_item<keyDefaultAmbient>},
    {"Graphics", 12, menu_item<keyAmbientUp>},
    {"Graphics", 13, menu_item<keyAmbientDown>},
    {"Graphics", 14, menu_item<keyLargerFov>},
    {"Graphics", 15, menu_item<keySmallerFov>},
    {"Paint menu", 0, menu_item<keyPaintMode>},
    {"Paint menu", 1, menu_item<keyPaintSave>},
    {"Paint menu", 2, menu_item<keyPaintAll>},
    {"Paint menu", 3, menu_item<keyUnpaintAll>},
    {"Paint menu", 4, menu_item<keyBoom>},
    {"Paint menu", 5, menu_item<keyPanicButton>},
    {"Paint menu", 15, menu_item<keyLoadAllShips>},
    {"Balance menu", 0, menu_item<keyCollisionOn>},
    {"Balance menu", 1, menu_item<keyCollisionOff>},
    {"Balance menu", 2, menu_item<keyInvulnerabilityOn>},
    {"Balance menu", 3, menu_item<keyInvulnerabilityOff>},
    {"Balance menu", 4, menu_item<keySetJamTeam>},
};

// Table entries 16..58 of the key-function table.
constexpr KeyFunctionFn kTableFunctions[] = {
    verbal_digit<1>,
    verbal_digit<2>,
    verbal_digit<3>,
    verbal_digit<4>,
    verbal_digit<5>,
    verbal_digit<6>,
    verbal_digit<7>,
    verbal_digit<8>,
    verbal_digit<9>,
    verbal_digit<10>,
    Accelerate,
    Decelerate,
    keyStop,
    RollLeft,
    RollRight,
    PitchUp,
    PitchDown,
    TurnLeft,
    TurnRight,
    FirePrimary,
    FireSecondary,
    FireHeavy,
    FireHeavy2,
    FireSpecial,
    nullptr,  // 40 belongs to the key module
    keyRewardAI,
    keyPunishAI,
    chat_macro<1>,
    chat_macro<2>,
    chat_macro<3>,
    chat_macro<4>,
    program_chat_macro<1>,
    program_chat_macro<2>,
    program_chat_macro<3>,
    program_chat_macro<4>,
    keySwitchChatMode,
    keyTogglePing,
    keyToggleExternalCamera,
    ExternalZoomIn,
    ExternalZoomOut,
    keyMatchSpeed,
    keyNearestEnemy,
    keyNextTarget,
};
// The position in the table is the function number less 16, so the count must be 59 - 16 = 43. The
// check catches a missing or extra row but not two rows in the wrong order.
static_assert(sizeof(kTableFunctions) / sizeof(kTableFunctions[0]) == kKeyFunctions - 16);

}  // namespace

// May be null, so the callers test it before use.
Ship* keyfuncPlayer()
{
    return shipGetPlayer();
}

double keyfuncFrameSeconds()
{
    return mainGetFrameSeconds();
}

void keyfuncInstall()
{
    for (int i = 16; i < kKeyFunctions; ++i) {
        // Skips the empty place of entry 40, which would otherwise overwrite the key module's own
        // function with null.
        if (kTableFunctions[i - 16] != nullptr) {
            keySetFunction(i, kTableFunctions[i - 16]);
        }
    }
    for (const MenuFill& fill : kMenuItems) {
        KeyMenu* menu = keyMenuByTitle(fill.title);
        if (menu != nullptr) {
            menu->items[fill.slot].function = fill.function;
        }
    }
}

// Resets the stored values only. The viewport keeps its present field of view until keyLargerFov
// or keySmallerFov next applies the stored one.
void keyfuncReset()
{
    g_ship_connect = 1;
    g_menu_fov = kStartFov;
    keySetFireEnabled(1);
    keyfuncResetDeveloper();
}

int keyShipConnect()
{
    return g_ship_connect;
}

float keyMenuFieldOfView()
{
    return g_menu_fov;
}

const KeyIdentifier* keyGetIdentifier(int index)
{
    return index >= 0 && index < kKeyIdentifiers ? &kIdentifiers[index] : nullptr;
}

// Flight.

void Accelerate()
{
    accelerate(1.0f);
}

void Decelerate()
{
    accelerate(-1.0f);
}

// Clears the velocity at once, without braking. Rotation is left as it is.
void keyStop()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        verbalHelmByHand(ship);
        ship->velocity[0] = 0.0f;
        ship->velocity[1] = 0.0f;
        ship->velocity[2] = 0.0f;
    }
}

// Axis 0 is pitch, 1 is yaw and 2 is roll. A negative direction turns one way; zero and above turn
// the other. Depending on the look mode the same keys move either the external camera or the ship.
void keyTurn(int axis, int direction)
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || letterboxIsOn() != 0) {
        return;
    }
    const float sign = direction < 0 ? -1.0f : 1.0f;
    const float dt = static_cast<float>(keyfuncFrameSeconds());
    if (cameraGetLookMode() == 1) {
        // The external camera turns instead of the ship.
        ShipCamera& camera = ship->camera;
        const float step = sign * kCameraTurnRate * dt;
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. With such limits the pitch stays at pitchMin.
        if (axis == 0) {
            camera.pitch = std::clamp(camera.pitch + step, camera.pitchMin, std::max(camera.pitchMin, camera.pitchMax));
        } else if (axis == 1) {
            camera.yaw += step;
            // Keeps the yaw within one turn. A single correction is enough because a step is
            // small: at 0.05 seconds it is 0.0419, so 6.27 becomes 6.3119 and wraps to about
            // 0.0287.
            if (camera.yaw >= kTwoPi) {
                camera.yaw -= kTwoPi;
            } else if (camera.yaw < 0.0f) {
                camera.yaw += kTwoPi;
            }
        }
        // Leaves before the helm call and keySetRotationApplied, so turning the camera does not
        // count as steering the ship. Roll has no effect in this mode.
        return;
    }
    // With the padlock on, the gunnery chair ignores pitch and yaw keys; roll still reaches the
    // ship.
    if (in_gunnery_chair(ship) && optionsPadlockIsOn() != 0 && axis != 2) {
        return;
    }
    // Must come before the axis is used as an index into angularVelocity.
    if (axis < 0 || axis > 2) {
        return;
    }
    verbalHelmByHand(ship);
    // Adds one frame of the greatest angular acceleration. With a rate of 0.2, an acceleration of
    // 0.5 and a frame of 0.04 seconds, direction -1 gives 0.2 - 0.02 = 0.18.
    const float value =
        ship->angularVelocity[axis] +
        sign * static_cast<float>(shipMaxAngularAccelerationIgnoringEmergencyTurns(ship, axis)) * dt;
    shipSetAngularVelocity(ship, axis, value);
    // Set only when the ship was really turned, so that this pass leaves the new rate undamped.
    keySetRotationApplied();
}

void TurnLeft()
{
    keyTurn(1, -1);
}

void TurnRight()
{
    keyTurn(1, 1);
}

void PitchUp()
{
    keyTurn(0, -1);
}

void PitchDown()
{
    keyTurn(0, 1);
}

// Rolling left is the positive direction, unlike turning left and pitching up, which are negative.
void RollLeft()
{
    keyTurn(2, 1);
}

void RollRight()
{
    keyTurn(2, -1);
}

void keyEmergencyTurn()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        shipSetHitTimer(ship);
    }
}

// Gives the ship the AI order "EStop" and leaves the velocity to it, where keyStop clears the
// velocity itself.
void keyEmergencyStop()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        ShipAIOrder(ship, "EStop", 0, 0);
    }
}

void keyEmergencyReverse()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        ShipAIOrder(ship, "EReverse", 0, 0);
    }
}

// Puts the ship back at the origin, unrotated and at rest. The ship and its model each hold a
// velocity, so both are cleared; the ship's own is cleared even when there is no model.
void keyPanicButton()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    if (Object3D* model = ship->model; model != nullptr) {
        objSetPosition(model, 0.0f, 0.0f, 0.0f);
        matIdentity(model->orientation);
        objStopMotion(model);
        objSetLocalVelocity(model, 0.0f, 0.0f, 0.0f);
        objSetWorldVelocity(model, 0.0f, 0.0f, 0.0f);
        vecZero(model->acceleration);
    }
    ship->velocity[0] = 0.0f;
    ship->velocity[1] = 0.0f;
    ship->velocity[2] = 0.0f;
}

// Weapons.

void FirePrimary()
{
    // The single-group masks share 0x20 and add one bit each: 0x01 primary, 0x02 secondary, 0x04
    // heavy, 0x08 second heavy and 0x10 special.
    fire(0x21);
}

void FireSecondary()
{
    fire(0x22);
}

void FireHeavy()
{
    fire(0x24);
}

void FireHeavy2()
{
    fire(0x28);
}

void FireSpecial()
{
    fire(0x30);
}

void FireAll()
{
    // 0x37 is 0x20 with the primary, secondary, heavy and special bits; the 0x08 of FireHeavy2 is
    // not part of it.
    fire(0x37);
}

void GunneryFore()
{
    gunnery_view(0.0f);
}

void GunneryAft()
{
    gunnery_view(kPi);
}

// Port is 1.5 pi and starboard 0.5 pi, so the view's yaw grows from fore toward starboard.
void GunneryPort()
{
    gunnery_view(1.5f * kPi);
}

void GunneryStarboard()
{
    gunnery_view(0.5f * kPi);
}

// Flips the flag that gunnery_view and keyTurn test. The view angles are left as they were.
void keyGunneryChair()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        ship->flags2 ^= kShip2GunneryView;
    }
}

void keyManualFirePrimary()
{
    manual_fire(0, 1);
}

void keyManualFireSecondary()
{
    manual_fire(1, 1);
}

void keyManualFireHeavy()
{
    manual_fire(2, 0);
}

void keyAutoFirePrimary()
{
    manual_fire(0, 0);
}

void keyAutoFireSecondary()
{
    manual_fire(1, 0);
}

void keyAutoFireHeavy()
{
    manual_fire(2, 1);
}

void keyCloak()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    Resource* cloak = shipFindResource(ship, "Cloak");
    if (cloak == nullptr) {
        return;
    }
    // A ship that is cloaked or still cloaking is uncovered; one that is visible or still
    // decloaking uses the resource. Pressing the key during a change thus reverses it. With none
    // of the four flags set nothing happens.
    if ((ship->flags & (kShipCloaked | kShipCloaking)) != 0) {
        shipDecloak(ship, 0);
    } else if ((ship->flags & (kShipDecloaking | kShipVisible)) != 0) {
        resourceUse(cloak);
    }
}

void keyTractor()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        tractorEngage(ship, 0);
    }
}

// Targeting, sensors, warp and views.

void keyTargetShip()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        shipTargetNearestEnemy(ship);
    }
}

void CycleSensorRange()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        shipCycleSensorRange(ship);
    }
}

// Steps through the modes in the order 0, 1, 2, 5, 4 and back to 0. Any other value, such as 3,
// goes to 1.
void CycleTargetingMode()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    int next = 1;
    switch (ship->targetingMode) {
    case 0:
        next = 1;
        break;
    case 1:
        next = 2;
        break;
    case 2:
        next = 5;
        break;
    case 5:
        next = 4;
        break;
    case 4:
        next = 0;
        break;
    default:
        next = 1;
        break;
    }
    ship->targetingMode = next;
}

void MagnifyPlus()
{
    hudMagnifyPlus();
}

void MagnifyMinus()
{
    hudMagnifyMinus();
}

void keyWarp()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        WarpToStoredDestination(ship);
    }
}

// Unlike keyWarp, this needs a target ship to be selected.
void keyWarpTargetShip()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && ship->targetShip != nullptr) {
        keyWarp();
    }
}

void keyPursueToWarp()
{
    warpPursueTarget();
}

void keyGoToScreen()
{
    // The menus are closed before the player is looked up, so they close even when there is no
    // ship to enter the helm with.
    keyExitSubMenu();
    keyClearMenu();
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    uiPlayClickSound();
    stationEnterHelm(ship);
}

// Each press narrows the view to three quarters, down to pi / 8 (22.5 degrees). From 0.8772 it
// goes to 0.6579, 0.4934 and then 0.3927, where 0.3701 would pass the limit. A view already that
// narrow is left alone.
void keyZoomIn()
{
    Viewport* viewport = viewportGetCurrent();
    if (viewport == nullptr) {
        return;
    }
    const float narrowest = kPi / 8.0f;
    const float fov = viewport->field_of_view;
    if (fov > narrowest) {
        viewportSetFieldOfView(viewport, std::max(fov * 0.75f, narrowest));
    }
}

void keyZoomOut()
{
    Viewport* viewport = viewportGetCurrent();
    if (viewport == nullptr) {
        return;
    }
    const float widest = 0.75f * kPi;
    const float fov = viewport->field_of_view;
    if (fov < widest) {
        // 4/3 undoes one step of keyZoomIn, unless a limit cut that step short. The widest view is
        // 0.75 pi, or 135 degrees.
        viewportSetFieldOfView(viewport, std::min(fov * 4.0f / 3.0f, widest));
    }
}

void keyLargerFov()
{
    g_menu_fov += 0.01f;
    apply_menu_fov();
}

void keySmallerFov()
{
    g_menu_fov -= 0.01f;
    apply_menu_fov();
}

// Look mode 1 is the external camera, 2 the chase camera, and 0 neither. From the chase camera
// this key goes straight to the external one, not back to 0.
void ExternalCamera()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    if (cameraGetLookMode() == 1) {
        cameraSetLookMode(0);
    } else {
        enter_external(ship);
    }
}

void ChaseCamera()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    if (cameraGetLookMode() == 2) {
        cameraSetLookMode(0);
    } else {
        enter_chase(ship);
    }
}

// Goes round the three modes, 0 to 1 to 2 to 0, with the same starting distances as the separate
// camera keys.
void keyToggleExternalCamera()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    const int mode = cameraGetLookMode();
    if (mode == 0) {
        enter_external(ship);
    } else if (mode == 1) {
        enter_chase(ship);
    } else {
        cameraSetLookMode(0);
    }
}

// Works in the external mode only; the chase camera keeps its distance.
void ExternalZoomIn()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || cameraGetLookMode() != 1) {
        return;
    }
    const float radius = radius_of(ship);
    if (ship->camera.distance > radius) {
        // Moves at 20 radii a second whatever the frame rate, so large and small ships zoom alike.
        // The way between 1 and 8 radii takes about 0.35 seconds.
        ship->camera.distance -= static_cast<float>(keyfuncFrameSeconds()) * radius * 20.0f;
    }
}

void ExternalZoomOut()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || cameraGetLookMode() != 1) {
        return;
    }
    const float radius = radius_of(ship);
    // Beyond 8 radii no further step is added.
    if (ship->camera.distance < 8.0f * radius) {
        ship->camera.distance += static_cast<float>(keyfuncFrameSeconds()) * radius * 20.0f;
    }
}

void keyToggleCamera()
{
    // Flips between 1 and 0, so the flag must never hold another value.
    g_ship_connect = 1 - g_ship_connect;
    if (g_ship_connect != 0) {
        mainCameraFollowOn();
    } else {
        mainCameraFollowOff();
    }
    debug_print(g_ship_connect != 0 ? "%s on.  " : "%s off.  ", "shipConnect");
}

void keyNextShip()
{
    Ship* player = keyfuncPlayer();
    // The ship being left becomes the edited ship, unless it is the observer. This has to happen
    // before the transfer changes the player.
    if (player != nullptr && player != shipGetObserver()) {
        mainSetEditedShip(player);
    }
    Ship* next = player != nullptr ? shipNext(player) : nullptr;
    // After the last ship, or without a player, the search starts again from the head of the list.
    // In the second case shipTransferPlayer receives a null first argument.
    if (next == nullptr) {
        next = shipNext(nullptr);
    }
    if (next != nullptr) {
        shipTransferPlayer(player, next);
    }
}
