// Key functions: the actions that keys, joystick buttons, key-map items and the developer key
// menus trigger (flight, weapons, views, targeting, chat, verbal orders, developer tools), and the
// 26 identifiers key-map items may name. `keyfuncInstall` puts them into the key-function table
// and the key menus. They call the ship, AI, HUD, network, interface and engine modules directly;
// without a player ship the functions that act on it do nothing.
#pragma once

#include "game/base/keymap.h"

#include <cstdint>

// Fills the key-function table (16..58) and the key menus' items; after `keyInitFunctions`.
void keyfuncInstall();
// Module state back to its start values.
void keyfuncReset();

int keyShipConnect();
void keyChatSend(int n);
float keyMenuFieldOfView();
int keyDebugSwitch();

// The 26 key-map identifiers, by index (0..25); start-up hands them to the key map.
constexpr int kKeyIdentifiers = 26;
const KeyIdentifier* keyGetIdentifier(int index);

// Flight.
void Accelerate();
void Decelerate();
void keyStop();
void keyTurn(int axis, int direction);  // direction -1 minus, +1 plus
void TurnLeft();
void TurnRight();
void PitchUp();
void PitchDown();
void RollLeft();
void RollRight();
void keyEmergencyTurn();
void keyEmergencyStop();
void keyEmergencyReverse();
void keyPanicButton();

// Weapons.
void FirePrimary();
void FireSecondary();
void FireHeavy();
void FireHeavy2();
void FireSpecial();
void FireAll();
void GunneryFore();
void GunneryAft();
void GunneryPort();
void GunneryStarboard();
void keyGunneryChair();
void keyCloak();
void keyTractor();

// Targeting, sensors, warp and views.
void keyTargetShip();
void CycleSensorRange();
void CycleTargetingMode();
void MagnifyPlus();
void MagnifyMinus();
void keyWarp();
void keyWarpTargetShip();
void keyPursueToWarp();
void keyGoToScreen();
void keyZoomIn();
void keyZoomOut();
void keyLargerFov();
void keySmallerFov();
void ExternalCamera();
void ChaseCamera();
void keyToggleExternalCamera();
void ExternalZoomIn();
void ExternalZoomOut();
void keyToggleCamera();
void keyNextShip();

// Verbal orders, AI, chat.
void keyVerbalDigit(int digit);
void keyNearestEnemy();
void keyNextTarget();
void keyMatchSpeed();
void keyVerbalOrder(int code);
void keyRewardAI();
void keyPunishAI();
void keyAICommand();
void keyChatMacro(int n);         // 1..4
void keyProgramChatMacro(int n);  // 1..4
void keySwitchChatMode();
void keyTogglePing();

// Developer menu items.
void keyPause();
void keyToggleDebug();
void keyKillResource();
void keyNukeTargeted();
void keyBoom();
void keyAnimation();
void keySetJamTeam();
void keyCollisionOn();
void keyCollisionOff();
void keyInvulnerabilityOn();
void keyInvulnerabilityOff();
void keyLoadShip();
void keyLoadAllShips();
void keyPaintMode();
void keyPaintSave();
void keyPaintAll();
void keyUnpaintAll();
void keyScreenShot();
void keyPuffsOn();
void keyPuffsOff();
void keyWeaponLightsOn();
void keyWeaponLightsOff();
void keyMipmapOn();
void keyMipmapOff();
void keyLowResTextures();
void keyMediumResTextures();
void keyHiResTextures();
void keyAmbientUp();
void keyAmbientDown();
void keyDefaultAmbient();
// Weapon bank manual-fire items.
void keyManualFirePrimary();
void keyManualFireSecondary();
void keyManualFireHeavy();
void keyAutoFirePrimary();
void keyAutoFireSecondary();
void keyAutoFireHeavy();
