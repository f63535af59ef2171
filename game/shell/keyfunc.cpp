#include "game/shell/keyfunc.h"

#include "game/shell/key.h"
#include "game/shell/keyfunc_internal.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kCameraTurnRate = 0.838f; // radians a second
constexpr float kStartFov = 0.8772f;
constexpr uint32_t kViewAttached = 0x1000;

KeyGameServices g_services{};
int g_ship_connect = 1;
float g_menu_fov = kStartFov;

KeyShipCamera camera_of(Ship* ship)
{
    KeyShipCamera camera{};
    if (g_services.shipGetCamera != nullptr) {
        g_services.shipGetCamera(ship, &camera);
    }
    return camera;
}

void store_camera(Ship* ship, const KeyShipCamera& camera)
{
    if (g_services.shipSetCamera != nullptr) {
        g_services.shipSetCamera(ship, &camera);
    }
}

int look_mode()
{
    return g_services.cameraGetLookMode != nullptr ? g_services.cameraGetLookMode() : 0;
}

void set_look_mode(int mode)
{
    if (g_services.cameraSetLookMode != nullptr) {
        g_services.cameraSetLookMode(mode);
    }
}

uint32_t flags_of(Ship* ship, int word)
{
    return g_services.shipGetFlags != nullptr ? g_services.shipGetFlags(ship, word) : 0;
}

float radius_of(Ship* ship)
{
    return g_services.shipModelRadius != nullptr ? g_services.shipModelRadius(ship) : 0.0f;
}

bool in_gunnery_chair(Ship* ship)
{
    return (flags_of(ship, 1) & kViewAttached) != 0;
}

void fire(uint32_t mask)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && keyFireEnabled() != 0 && g_services.shipFireWeapons != nullptr) {
        g_services.shipFireWeapons(ship, mask);
    }
}

void accelerate(float sign)
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || g_services.shipFindResource == nullptr || g_services.shipAccelerate == nullptr ||
        g_services.shipForwardAcceleration == nullptr || g_services.shipFindResource(ship, "Impulse") == nullptr) {
        return;
    }
    g_services.shipAccelerate(ship, 0.0f, 0.0f, sign * g_services.shipForwardAcceleration(ship));
}

void gunnery_view(float yaw)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && in_gunnery_chair(ship) && g_services.shipSetGunneryView != nullptr) {
        g_services.shipSetGunneryView(ship, yaw);
    }
}

void manual_fire(int bank, int on)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipSetBankManualFire != nullptr) {
        g_services.shipSetBankManualFire(ship, bank, on);
    }
}

void enter_external(Ship* ship)
{
    KeyShipCamera camera = camera_of(ship);
    camera.distance = radius_of(ship);
    store_camera(ship, camera);
    set_look_mode(1);
}

void enter_chase(Ship* ship)
{
    KeyShipCamera camera = camera_of(ship);
    camera.distance = 2.5f * radius_of(ship);
    camera.yaw = 4.712389f;
    camera.pitch = 0.2617994f;
    store_camera(ship, camera);
    set_look_mode(2);
}

void apply_menu_fov()
{
    if (g_services.viewportSetFieldOfView != nullptr) {
        g_services.viewportSetFieldOfView(g_menu_fov);
    }
    debug_print("fov = %g.", static_cast<double>(g_menu_fov));
}

template <void (*F)()>
void menu_item(int)
{
    F();
}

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

struct MenuFill {
    const char* title;
    int slot;
    KeyMenuFn function;
};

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
    verbal_digit<1>, verbal_digit<2>, verbal_digit<3>, verbal_digit<4>, verbal_digit<5>,
    verbal_digit<6>, verbal_digit<7>, verbal_digit<8>, verbal_digit<9>, verbal_digit<10>,
    Accelerate, Decelerate, keyStop, RollLeft, RollRight, PitchUp, PitchDown, TurnLeft, TurnRight,
    FirePrimary, FireSecondary, FireHeavy, FireHeavy2, FireSpecial,
    nullptr, // 40 belongs to the key module
    keyRewardAI, keyPunishAI,
    chat_macro<1>, chat_macro<2>, chat_macro<3>, chat_macro<4>,
    program_chat_macro<1>, program_chat_macro<2>, program_chat_macro<3>, program_chat_macro<4>,
    keySwitchChatMode, keyTogglePing, keyToggleExternalCamera, ExternalZoomIn, ExternalZoomOut,
    keyMatchSpeed, keyNearestEnemy, keyNextTarget,
};
static_assert(sizeof(kTableFunctions) / sizeof(kTableFunctions[0]) == kKeyFunctions - 16);

} // namespace

const KeyGameServices& keyfuncServices()
{
    return g_services;
}

Ship* keyfuncPlayer()
{
    return g_services.shipGetPlayer != nullptr ? g_services.shipGetPlayer() : nullptr;
}

double keyfuncFrameSeconds()
{
    return g_services.frameSeconds != nullptr ? g_services.frameSeconds() : 0.0;
}

void keyfuncSetServices(const KeyGameServices& services)
{
    g_services = services;
}

void keyfuncInstall()
{
    for (int i = 16; i < kKeyFunctions; ++i) {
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

void keyStop()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipSetSpeed != nullptr) {
        g_services.shipSetSpeed(ship, 0.0f, 0.0f, 0.0f);
    }
}

void keyTurn(int axis, int direction)
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || (g_services.letterboxIsActive != nullptr && g_services.letterboxIsActive() != 0)) {
        return;
    }
    const float sign = direction < 0 ? -1.0f : 1.0f;
    const float dt = static_cast<float>(keyfuncFrameSeconds());
    if (look_mode() == 1) {
        // The external camera turns instead of the ship.
        KeyShipCamera camera = camera_of(ship);
        const float step = sign * kCameraTurnRate * dt;
        if (axis == 0) {
            camera.pitch = std::clamp(camera.pitch + step, camera.pitchMin, std::max(camera.pitchMin, camera.pitchMax));
        } else if (axis == 1) {
            camera.yaw += step;
            if (camera.yaw >= kTwoPi) {
                camera.yaw -= kTwoPi;
            } else if (camera.yaw < 0.0f) {
                camera.yaw += kTwoPi;
            }
        } else {
            return;
        }
        store_camera(ship, camera);
        return;
    }
    const bool padlock = g_services.padlockIsOn != nullptr && g_services.padlockIsOn() != 0;
    if (in_gunnery_chair(ship) && padlock && axis != 2) {
        return;
    }
    if (g_services.shipGetAngularVelocity == nullptr || g_services.shipSetAngularVelocity == nullptr ||
        g_services.shipMaxAngularAcceleration == nullptr) {
        return;
    }
    const float value = g_services.shipGetAngularVelocity(ship, axis) +
                        sign * g_services.shipMaxAngularAcceleration(ship, axis) * dt;
    g_services.shipSetAngularVelocity(ship, axis, value);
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
    if (ship != nullptr && g_services.shipSetHitTimer != nullptr) {
        g_services.shipSetHitTimer(ship);
    }
}

void keyEmergencyStop()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipAIOrder != nullptr) {
        g_services.shipAIOrder(ship, "EStop", 0, 0);
    }
}

void keyEmergencyReverse()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipAIOrder != nullptr) {
        g_services.shipAIOrder(ship, "EReverse", 0, 0);
    }
}

void keyPanicButton()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipPanicReset != nullptr) {
        g_services.shipPanicReset(ship);
    }
}

// Weapons.

void FirePrimary()
{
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

void GunneryPort()
{
    gunnery_view(1.5f * kPi);
}

void GunneryStarboard()
{
    gunnery_view(0.5f * kPi);
}

void keyGunneryChair()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipSetFlags != nullptr) {
        g_services.shipSetFlags(ship, 1, flags_of(ship, 1) ^ kViewAttached);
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
    if (ship == nullptr || g_services.shipFindResource == nullptr) {
        return;
    }
    Resource* cloak = g_services.shipFindResource(ship, "Cloak");
    if (cloak == nullptr) {
        return;
    }
    const uint32_t flags = flags_of(ship, 0);
    if ((flags & (0x4 | 0x400)) != 0) {
        if (g_services.shipDecloak != nullptr) {
            g_services.shipDecloak(ship, 0);
        }
    } else if ((flags & (0x8 | 0x10)) != 0) {
        if (g_services.resourceUse != nullptr) {
            g_services.resourceUse(cloak);
        }
    }
}

void keyTractor()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.tractorEngage != nullptr) {
        g_services.tractorEngage(ship, 0);
    }
}

// Targeting, sensors, warp and views.

void keyTargetShip()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipTargetNearestEnemy != nullptr) {
        g_services.shipTargetNearestEnemy(ship);
    }
}

void CycleSensorRange()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipCycleSensorRange != nullptr) {
        g_services.shipCycleSensorRange(ship);
    }
}

void CycleTargetingMode()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || g_services.shipGetTargetingMode == nullptr || g_services.shipSetTargetingMode == nullptr) {
        return;
    }
    int next = 1;
    switch (g_services.shipGetTargetingMode(ship)) {
    case 0: next = 1; break;
    case 1: next = 2; break;
    case 2: next = 5; break;
    case 5: next = 4; break;
    case 4: next = 0; break;
    default: next = 1; break;
    }
    g_services.shipSetTargetingMode(ship, next);
}

void MagnifyPlus()
{
    if (g_services.hudMagnifyPlus != nullptr) {
        g_services.hudMagnifyPlus();
    }
}

void MagnifyMinus()
{
    if (g_services.hudMagnifyMinus != nullptr) {
        g_services.hudMagnifyMinus();
    }
}

void keyWarp()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.warpToStoredDestination != nullptr) {
        g_services.warpToStoredDestination(ship);
    }
}

void keyWarpTargetShip()
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && g_services.shipTargetShip != nullptr && g_services.shipTargetShip(ship) != nullptr) {
        keyWarp();
    }
}

void keyPursueToWarp()
{
    if (g_services.warpPursueTarget != nullptr) {
        g_services.warpPursueTarget();
    }
}

void keyGoToScreen()
{
    keyExitSubMenu();
    keyClearMenu();
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    if (g_services.uiPlayClickSound != nullptr) {
        g_services.uiPlayClickSound();
    }
    if (g_services.stationEnterHelm != nullptr) {
        g_services.stationEnterHelm(ship);
    }
}

void keyZoomIn()
{
    if (g_services.viewportGetFieldOfView == nullptr || g_services.viewportSetFieldOfView == nullptr) {
        return;
    }
    const float narrowest = kPi / 8.0f;
    const float fov = g_services.viewportGetFieldOfView();
    if (fov > narrowest) {
        g_services.viewportSetFieldOfView(std::max(fov * 0.75f, narrowest));
    }
}

void keyZoomOut()
{
    if (g_services.viewportGetFieldOfView == nullptr || g_services.viewportSetFieldOfView == nullptr) {
        return;
    }
    const float widest = 0.75f * kPi;
    const float fov = g_services.viewportGetFieldOfView();
    if (fov >= 0.0f && fov < widest) {
        g_services.viewportSetFieldOfView(std::min(fov * 4.0f / 3.0f, widest));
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

void ExternalCamera()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    if (look_mode() == 1) {
        set_look_mode(0);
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
    if (look_mode() == 2) {
        set_look_mode(0);
    } else {
        enter_chase(ship);
    }
}

void keyToggleExternalCamera()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr) {
        return;
    }
    const int mode = look_mode();
    if (mode == 0) {
        enter_external(ship);
    } else if (mode == 1) {
        enter_chase(ship);
    } else {
        set_look_mode(0);
    }
}

void ExternalZoomIn()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || look_mode() != 1) {
        return;
    }
    KeyShipCamera camera = camera_of(ship);
    const float radius = radius_of(ship);
    if (camera.distance > radius) {
        camera.distance -= static_cast<float>(keyfuncFrameSeconds()) * radius * 20.0f;
        store_camera(ship, camera);
    }
}

void ExternalZoomOut()
{
    Ship* ship = keyfuncPlayer();
    if (ship == nullptr || look_mode() != 1) {
        return;
    }
    KeyShipCamera camera = camera_of(ship);
    const float radius = radius_of(ship);
    if (camera.distance < 8.0f * radius) {
        camera.distance += static_cast<float>(keyfuncFrameSeconds()) * radius * 20.0f;
        store_camera(ship, camera);
    }
}

void keyToggleCamera()
{
    g_ship_connect = 1 - g_ship_connect;
    if (g_services.setCameraFollowsShip != nullptr) {
        g_services.setCameraFollowsShip(g_ship_connect);
    }
    debug_print(g_ship_connect != 0 ? "%s on.  " : "%s off.  ", "shipConnect");
}

void keyNextShip()
{
    Ship* player = keyfuncPlayer();
    if (player != nullptr && g_services.setEditShip != nullptr &&
        (g_services.shipIsObserver == nullptr || g_services.shipIsObserver(player) == 0)) {
        g_services.setEditShip(player);
    }
    if (g_services.shipNext == nullptr || g_services.shipTransferPlayer == nullptr) {
        return;
    }
    Ship* next = player != nullptr ? g_services.shipNext(player) : nullptr;
    if (next == nullptr) {
        next = g_services.shipNext(nullptr);
    }
    if (next != nullptr) {
        g_services.shipTransferPlayer(player, next);
    }
}
