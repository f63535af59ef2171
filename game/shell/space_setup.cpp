#include "game/shell/space_setup.h"

#include <cstdlib>
#include <strings.h>

#include "engine/cloak.h"
#include "engine/poly.h"
#include "game/scene/debris.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/texture.h"
#include "game/station/hud.h"
#include "game/station/hud_pictures.h"
#include "game/qvnet/session.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/scene/objmgr.h"
#include "game/script/dialog.h"
#include "game/script/handles.h"
#include "game/script/interpret_sounds.h"
#include "game/base/debrief.h"
#include "game/base/history.h"
#include "game/shell/key.h"
#include "game/shell/main.h"
#include "game/base/misc.h"
#include "game/base/random.h"
#include "game/shell/shipedit.h"
#include "game/shell/view.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/phaser.h"
#include "game/ship/pointmgr.h"
#include "game/ship/pointmgr_zbuf.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_services.h"
#include "game/ship/shot.h"
#include "game/ship/special.h"
#include "game/sound/music.h"
#include "game/sound/soundfx.h"
#include "game/sound/voice.h"
#include "game/space/atmosphere.h"
#include "game/space/belt.h"
#include "game/space/location.h"
#include "game/space/sky.h"
#include "game/space/space.h"
#include "game/ai/ship_ais.h"
#include "game/space/starfield.h"
#include "game/ui/options.h"
#include "game/ui/statusbar.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"

namespace {

constexpr uint32_t kOptionSpecular = 0x1;
constexpr int kSpaceFont = 100;
constexpr const char* kCameraScreen = "Camera";
// A ship with this flag never shows on a radar.
constexpr uint32_t kShipFlagNoBlip = 0x10000000u;

int g_nullShipMade = 0;
// The null ship lives outside the ship list; it is freed when it is forgotten.
Ship* g_nullShip = nullptr;
// The light animated models take from the system's sun: white, as bright as a light goes, and off
// until a model in a system with a sun places it.
Light* g_sceneLight = nullptr;

void bar(float fraction)
{
    win_status_bar_set(fraction, __FILE__, __LINE__, 0);
}

// Frees what only exists in space; runs while the in-space flag is still set.
void freeSpaceState()
{
    sfxStopAllEffects();
    specialObjectsFree();
    puffFreeCurrent();
    puffFreeModels();
    puffFreeAll();
    specialObjectsReset();
    mainSetViewShip(nullptr);
    mainCameraFollowOn();
    mainSetInSpace(0);
    dialogCloseCurrent();
    cloakFreeObject();
    shotFreeAll();
    pointmgrFreeAll();
    // The next space measures the Z buffer again in its first frame, as the first space did.
    zbufCalibrationReset();
    phaserFreeAll();
    animSetSceneLight(nullptr);
    if (g_sceneLight != nullptr) {
        lightFree(g_sceneLight);
        g_sceneLight = nullptr;
    }
    fireClearExplosions();
    spaceFreeDust();
    spaceClearLocation();
    if (g_nullShipMade != 0) {
        mainForgetNullShip();
    }
    objmgrFreeAllObjects();
    shipModuleLeaveSpace();
    ShipAIsLeaveSpace();
    // Every ship and object is gone: whatever the script handles still hold is destroyed.
    interpretFreeHandles();
    dialogLeaveSpace();
    textureFreeAll();
    hudResetPolygonTextures();
    hudResetSlowSeed();
    shipRemoveDeleteCallback(mainShipDeleted);
}

// The game's generator goes back to its start-up seed with its seed stack empty, whatever was
// left pushed; so does the C library's, which picks sound variants and crew report lines, and the
// belts' stream of collision chances, which picks the rocks that break and their explosions.
void reseedGenerators()
{
    randomReset();
    randomSetSeed(0);
    std::srand(1);
    beltsResetCollisionSeed();
}

}  // namespace

int mainNullShipMade()
{
    return g_nullShipMade;
}

void mainMakeNullShip()
{
    g_nullShipMade = 1;
    lightSetAmbient(0.3f);
    lightSetAmbientColor(1.0f, 1.0f, 1.0f);
    objSetUnitDivisor(1);
    g_nullShip = loadShipSystems("nullobj", 1000.0f, 0.0f, 0.0f);
    shipUnlink(g_nullShip);
}

void mainForgetNullShip()
{
    g_nullShipMade = 0;
    shipFree(g_nullShip);
    g_nullShip = nullptr;
    mainSetEditedShip(nullptr);
    debrisFreeAll();
}

void mainSetupSpace()
{
    if (mainInSpace() != 0) {
        bar(1.0f);
        return;
    }
    mainSetInSpace(1);
    shipModuleInit();
    bar(0.55f);
    objmgrStartObjects();
    bar(0.6f);

    // The null ship's loading moves the bar only within the next 0.6 of what is left.
    int position = 0;
    int low = 0;
    int high = 0;
    win_status_bar_get(&position, &low, &high);
    win_status_bar_set_range(position, low + static_cast<int>(0.6f * static_cast<float>(high - low)));
    if (g_nullShipMade == 0) {
        mainMakeNullShip();
    }
    win_status_bar_restore(position, low, high);

    bar(0.6f);
    fireEnterSpace();
    bar(0.65f);
    // A new space starts in the all-zero location with its bodies built: ships made from now on
    // take the current location, so it must be a real one.
    spaceResetLocation();
    // The external camera: a ship of no definition, first in the ship list, that scripted camera
    // moves and the warp departure fly. It has no network id, so no peer is told of it. Its one
    // screen is the whole 3D view, without the HUD of a ship's own view, and no radar shows it.
    Ship* camera = loadShipSystems(nullptr, 0.0f, 0.0f, 0.0f);
    camera->flags |= kShipFlagNoBlip;
    if (shipDefineScreen(camera, kCameraScreen, nullptr) != nullptr) {
        shipSetScreen3DView(camera, kCameraScreen, nullptr, 0, 0, 640, 480);
    }
    // It draws where the ships' views draw, whichever window a script has selected when it is
    // first shown (the captain's log shows it while the mission's window is current).
    for (int slot = 0; slot < kManagedWindows; ++slot) {
        const ManagedWindow* window = windowGetRecord(slot);
        if (window != nullptr && strcasecmp(window->name, "fullscreen") == 0) {
            camera->screenSet->window = slot;
        }
    }
    shipMakeCameraShip(camera);
    bar(0.7f);
    bar(0.75f);
    phaserLoadTextures();
    bar(0.8f);
    pointmgrReset();
    bar(0.85f);
    shotStart();
    bar(0.9f);
    cloakLoadObject();
    bar(0.95f);
    // Every root object the renderer draws asks the nebulae and atmospheres for its fog.
    polySetSceneFogHooks(fogVertexIntensity, nebulaVertexFogAt);
    starfieldInit();
    if (g_sceneLight == nullptr) {
        g_sceneLight = lightNew(1.0f, 0.0f, 0.0f, -1.0f);
        if (g_sceneLight != nullptr) {
            lightOff(g_sceneLight);
        }
    }
    animSetSceneLight(g_sceneLight);
    shipAddDeleteCallback(mainShipDeleted);
}

int spaceSetupEnter()
{
    if (mainInSpace() != 0) {
        return mainInSpace();
    }
    // Every game draws the same numbers from its first frame in space, whatever the menus and the
    // briefing drew before it: a second game in the process plays as the first one did.
    reseedGenerators();
    // The after-mission pages are this flight's: what an earlier game in the process stored
    // (its debriefing, statistics and objectives) is gone before the mission's script fills them.
    mainClearDebriefBlocks();
    mainClearObjectiveBlocks();
    statResetTexts();
    musicFadeOut(500);
    miscUpdateMissionData();
    mainSetupSpace();
    lightSetFlag(optionsFlagIsSet(kOptionSpecular));
    keyLoadBindings();
    mainResetFrameClock();
    windowSetFont(kSpaceFont);
    if (netIsMultiplayer() != 0) {
        return netProcessDeferred();
    }
    return 0;
}

void spaceSetupLeave()
{
    if (mainInSpace() == 0) {
        return;
    }
    netLeaveSpace();
    spaceUnloadBodies();
    if (mainInSpace() != 0) {
        freeSpaceState();
    }
    windowDelete("ship name window");
    keyResetSets();
    mainResetFrameClock();
    miscClearMission();
    interpretFreeSounds();
    musicStop();
    historyClear();
    voiceStop();
    dialogSetActive(1);
    hudMessagesClear();
    reseedGenerators();
}
