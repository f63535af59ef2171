// Key functions: the actions that keys, joystick buttons, key-map items and the developer key
// menus trigger (flight, weapons, views, targeting, chat, verbal orders, developer tools), and the
// 26 identifiers key-map items may name. `keyfuncInstall` puts them into the key-function table
// and the key menus. They reach the ship, AI, HUD, network, interface and engine subsystems only
// through `KeyGameServices`, installed at start-up; an absent service (or no player ship) means
// the function does nothing.
#pragma once

#include <cstdint>

struct Ship;
struct Resource;

struct KeyShipCamera {
    float yaw;
    float pitch;
    float pitchMin;
    float pitchMax;
    float distance;
};

struct KeyGameServices {
    // Shell.
    double (*frameSeconds)();
    void (*mainPauseGame)(int toggle);
    void (*requestScreenshot)();
    void (*setCameraFollowsShip)(int on);
    void (*setEditShip)(Ship* ship);
    void (*shipEditToggle)();
    void (*mainEditSaveAreas)();
    void (*mainEditPaintAll)();
    void (*mainEditUnpaintAll)();
    // Dialogs: 1 when the user answered. The list gives the chosen index or -1.
    int (*inputBox)(char* buffer, int maximum, const char* title);
    int (*selectFromList)(const char* title, const char* const* items, int count);
    void (*flushInput)();
    int (*pointerHidden)();
    void (*showPointer)(int show);

    // The player ship and its record.
    Ship* (*shipGetPlayer)();
    Resource* (*shipFindResource)(Ship* ship, const char* name);
    void (*shipAccelerate)(Ship* ship, float a, float b, float c);
    float (*shipForwardAcceleration)(Ship* ship);
    void (*shipSetSpeed)(Ship* ship, float x, float y, float z);
    float (*shipGetAngularVelocity)(Ship* ship, int axis);
    void (*shipSetAngularVelocity)(Ship* ship, int axis, float value);
    float (*shipMaxAngularAcceleration)(Ship* ship, int axis);
    int (*cameraGetLookMode)();
    void (*cameraSetLookMode)(int mode);
    void (*shipGetCamera)(Ship* ship, KeyShipCamera* camera);
    void (*shipSetCamera)(Ship* ship, const KeyShipCamera* camera);
    uint32_t (*shipGetFlags)(Ship* ship, int word); // word 0 the first flag word, 1 the second
    void (*shipSetFlags)(Ship* ship, int word, uint32_t value);
    // Clears the view-angle and rate vectors and sets the gunnery view yaw.
    void (*shipSetGunneryView)(Ship* ship, float yaw);
    float (*shipModelRadius)(Ship* ship);
    int (*shipGetTargetingMode)(Ship* ship);
    void (*shipSetTargetingMode)(Ship* ship, int mode);
    // The ship's target when it is a ship, else null.
    Ship* (*shipTargetShip)(Ship* ship);
    void (*shipSetHitTimer)(Ship* ship);
    void (*shipFireWeapons)(Ship* ship, uint32_t mask);
    void (*shipSetBankManualFire)(Ship* ship, int bank, int on);
    void (*shipDecloak)(Ship* ship, int value);
    void (*resourceUse)(Resource* resource);
    void (*resourceDamage)(Resource* resource, int kind, float amount);
    float (*resourceDamageDivisor)(Resource* resource);
    void (*tractorEngage)(Ship* ship, int value);
    void (*shipTargetNearestEnemy)(Ship* ship);
    void (*shipCycleSensorRange)(Ship* ship);
    void (*shipTransferPlayer)(Ship* ship, Ship* next);
    Ship* (*shipNext)(Ship* ship);
    Ship* (*shipNextAll)(Ship* ship);
    int (*shipIsObserver)(Ship* ship);
    const char* (*shipGetName)(Ship* ship);
    void (*shipDestroy)(Ship* ship);
    void (*shipSetAnimState)(Ship* ship, const char* name);
    void (*shipSetTeam)(Ship* ship, int team);
    // Model at the origin, identity orientation, no motion or acceleration, speeds 0.
    void (*shipPanicReset)(Ship* ship);
    void (*shipCollisionsOn)();
    void (*shipCollisionsOff)();
    void (*shipSetInvulnerable)(int on);
    void (*shipLoadAllReport)();
    const char* const* (*shipCatalogGetNames)();
    const char* const* (*shipCatalogGetFiles)();
    int (*shipCatalogGetCount)();
    Ship* (*loadShipSystems)(const char* file, float x, float y, float z);
    uint32_t (*shipNewNetId)();
    void (*shipSetNetId)(Ship* ship, uint32_t id);
    void (*phaserLightsOn)();
    void (*phaserLightsOff)();
    void (*shotLightsOn)();
    void (*shotLightsOff)();

    // AI, space, HUD and stations, interface.
    void (*shipAIOrder)(Ship* ship, const char* order, int a, int b);
    void (*warpToStoredDestination)(Ship* ship);
    void (*shipAICommandText)(const char* text);
    void (*warpPursueTarget)();
    void (*puffsOn)();
    void (*puffsOff)();
    int (*letterboxIsActive)();
    int (*padlockIsOn)();
    void (*hudMagnifyPlus)();
    void (*hudMagnifyMinus)();
    void (*stationEnterHelm)(Ship* ship);
    void (*verbalKeyDigit)(int digit);
    void (*verbalOrderExecute)(int code);
    void (*uiPlayClickSound)();

    // Network.
    int (*netIsMultiplayer)();
    int (*netPlayerId)();
    void (*netChatSendMacro)(int n);
    void (*netChatEditMacro)(int n);
    void (*netChatNextMode)();
    void (*netTogglePingDisplay)();
    void (*netInitShipMotion)(Ship* ship);
    void (*netInitChildShips)(Ship* ship);
    void (*netSendShipCreated)(Ship* ship);

    // Engine.
    // The current viewport's field of view (radians); get returns a negative value without one.
    float (*viewportGetFieldOfView)();
    void (*viewportSetFieldOfView)(float radians);
    void (*setMipmap)(int on);
    void (*setTextureDetail)(int level);
    void (*lightAdjustAmbient)(float delta);
    void (*lightSetAmbient)(float level);
};

void keyfuncSetServices(const KeyGameServices& services);
// Fills the key-function table (16..58) and the key menus' items; after `keyInitFunctions`.
void keyfuncInstall();
// Module state back to its start values.
void keyfuncReset();

int keyShipConnect();
void keyChatSend(int n);
float keyMenuFieldOfView();
int keyDebugSwitch();

// The 26 key-map identifiers, by index (0..25).
constexpr int kKeyIdentifiers = 26;
constexpr uint32_t kKeyIdentifierHeld = 0x80000000u;
struct KeyIdentifier {
    const char* name;
    void (*function)();
    uint32_t flags;
};
const KeyIdentifier* keyGetIdentifier(int index);

// Flight.
void Accelerate();
void Decelerate();
void keyStop();
void keyTurn(int axis, int direction); // direction -1 minus, +1 plus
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
void keyChatMacro(int n);        // 1..4
void keyProgramChatMacro(int n); // 1..4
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
