#include "game/ship/ship_player.h"

#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "engine/poly.h"
#include "engine/texture.h"
#include "game/base/keymap.h"
#include "game/base/driver.h"
#include "game/base/tracked.h"
#include "game/qvnet/session.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/station/bridge.h"
#include "game/station/engineering_rates.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_collision.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_update.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/space/location.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_region.h"
#include "game/ui/window_text.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/text.h"
#include "zwk/win.h"

namespace {

Ship* g_player = nullptr;
Ship* g_observer = nullptr;
char g_soundRace = 0;
InterfaceRegion* g_radarRegion = nullptr;

// Slots the player set owns here; the hum and the klaxon live with the ship update that plays
// them.
Sound* g_collision = nullptr;
Sound* g_cloak = nullptr;
Sound* g_decloak = nullptr;
Sound* g_impactA = nullptr;
Sound* g_impactB = nullptr;
Sound* g_ambience = nullptr;

constexpr int kFadeMs = 100;
constexpr int kRadarMode = 0x1;
constexpr float kObserverRadii = 3.0f;
// The observer's one screen: the 3D view over the whole window, nothing else. It carries the
// flight view's name, so that the HUD's message box (the mission's last words) still shows.
constexpr const char* kObserverScreen = "Fullview";

// Effect id and load arguments of each slot; the last two ids move with the race.
struct SlotLoad {
    int id;
    uint32_t typeFlags;
    uint32_t modeFlags;
    int kind;
};
constexpr SlotLoad kSlotLoads[kPlayerSoundSlots] = {
    {0, 17, 72, 1}, {7, 17, 8, 1}, {72, 1, 8, 1}, {73, 1, 8, 1},
    {74, 1, 8, 1},  {75, 1, 8, 1}, {8, 17, 8, 1}, {1, 17, 8, 1},
};
constexpr int kCollisionSlot = 1;
constexpr int kImpactHardSlot = 4;
constexpr int kImpactSoftSlot = 5;
constexpr int kKlaxonSlot = 6;
constexpr int kAmbienceSlot = 7;

bool soundsExcluded(const Ship* ship)
{
    return ship == nullptr || textSameNoCase(ship->name, "External Camera") ||
           std::strncmp(ship->name, "UNO", 3) == 0;
}

bool maySound(const Ship* ship)
{
    return (ship->flags2 & kShip2Silent) == 0;
}

void stopAmbient()
{
    Sound** hum = shipPlayerSoundSlot(0);
    if (*hum != nullptr) {
        sfxStop(*hum, kFadeMs);
    }
    if (g_ambience != nullptr) {
        sfxStop(g_ambience, kFadeMs);
    }
}

void startAmbient()
{
    Sound** hum = shipPlayerSoundSlot(0);
    if (*hum != nullptr && soundIsPlaying(*hum) == 0) {
        sfxPlay(hum, 0, 0, 0, 0, 0, 0, 0);
    }
    if (g_ambience != nullptr && soundIsPlaying(g_ambience) == 0) {
        sfxPlay(&g_ambience, 0, 0, 0, 0, 0, 0, 0);
    }
}

// The small window that shows the player's ship name, rebuilt for each new ship.
void rebuildNameWindow(const Ship* ship)
{
    if (win_is_started() == 0) {
        return;
    }
    const int previous = windowGetCurrent();
    windowDelete("ship name window");
    const int width = font_text_width(ship->name) + 2;
    const int height = font_height() + 2;
    if (windowCreate("ship name window", 0, 0, width, height, 0, 0) < 0) {
        return;
    }
    windowSelect("ship name window");
    // The name at its own width (the window's would not fit at (1, 1)), in the layer's text colour.
    windowPrintAt(ship->name, 0, 1, 1, windowGetTextColorIndex() + windowGetTextFlags());
    windowDraw();
    if (previous >= 0) {
        windowSelectIndex(previous);
    }
}

// The hot-spot regions of the ship's bridge live in its base frame's window and name the ship:
// they go when the ship stops being the player's.
void deleteInterfaceRegions(const Ship* ship)
{
    const int window = ship->ownScreens.window;
    if (window < 0) {
        return;
    }
    const int previous = windowGetCurrent();
    if (windowSelectIndex(window) != 0) {
        windowRegionDelete(nullptr);
    }
    if (previous >= 0) {
        windowSelectIndex(previous);
    }
}

}  // namespace

Ship* shipGetPlayer()
{
    return g_player;
}

Ship* shipGetObserver()
{
    return g_observer;
}

void shipSetObserver(Ship* ship)
{
    g_observer = ship;
}

int shipRaceSoundOffset(char race)
{
    switch (race >= 'a' && race <= 'z' ? race - 'a' + 'A' : race) {
    case 'O':
        return 0;
    case 'S':
        return 2;
    case 'Q':
        return 3;
    case 'P':
        return 4;
    case 'V':
        return 5;
    default:
        return 1;
    }
}

Sound** shipPlayerSoundSlot(int slot)
{
    switch (slot) {
    case 0:
        return shipEngineHumSlot();
    case 1:
        return &g_collision;
    case 2:
        return &g_cloak;
    case 3:
        return &g_decloak;
    case 4:
        return &g_impactA;
    case 5:
        return &g_impactB;
    case kKlaxonSlot:
        return shipKlaxonSlot();
    case kAmbienceSlot:
        return &g_ambience;
    default:
        return nullptr;
    }
}

char shipPlayerSoundRace()
{
    return g_soundRace;
}

InterfaceRegion* shipGetRadarRegion()
{
    return g_radarRegion;
}

void shipSetRadarRegion(InterfaceRegion* region)
{
    g_radarRegion = region;
}

int shipGetDeathObserverState()
{
    return shipGetPlayerDeathCause();
}

void shipLoadPlayerSounds(Ship* ship)
{
    if (soundsExcluded(ship)) {
        return;
    }
    debug_print("Loading sounds for player ship %s...", ship->name);
    const int offset = shipRaceSoundOffset(ship->race);
    for (int i = 0; i < kPlayerSoundSlots; ++i) {
        const SlotLoad& load = kSlotLoads[i];
        const int id = i == kKlaxonSlot || i == kAmbienceSlot ? load.id + offset : load.id;
        sfxLoadId(shipPlayerSoundSlot(i), id, load.typeFlags, load.modeFlags, load.kind);
    }
    // The collision pass plays the warning and the held impacts of the player's ship.
    shipSetCollisionSounds(*shipPlayerSoundSlot(kCollisionSlot), *shipPlayerSoundSlot(kImpactHardSlot),
                           *shipPlayerSoundSlot(kImpactSoftSlot));
    debug_print("Done!\n");
}

void shipFreePlayerSounds(Ship* ship)
{
    if (soundsExcluded(ship)) {
        return;
    }
    debug_print("Freeing sounds for player ship %s...", ship->name);
    shipSetCollisionSounds(nullptr, nullptr, nullptr);
    for (int i = 0; i < kPlayerSoundSlots; ++i) {
        Sound** slot = shipPlayerSoundSlot(i);
        if (*slot != nullptr) {
            soundDelete(*slot);
            *slot = nullptr;
        }
    }
    debug_print("Done!\n");
}

void shipSetPlayer(Ship* ship)
{
    if (ship == nullptr) {
        if (g_player != nullptr) {
            sfxStopQueued(-1, 0, 0);
            if (maySound(g_player)) {
                stopAmbient();
            }
            // No ship, no view out of one.
            bridgeScreenPrepare(nullptr);
            deleteInterfaceRegions(g_player);
        }
        g_player = nullptr;
        g_radarRegion = nullptr;
        return;
    }
    if (ship == g_player) {
        return;
    }
    cameraSetLookMode(0);
    Ship* old = g_player;
    // Entering space starts the space state afresh (the current location with it), so the
    // first player's ship enters first and then makes its own system the current one.
    if (old == nullptr) {
        mainEnterSpace();
        engForgetSavedRates();
        // The crew's memory of the last game (its casualties, its follow-up reports) goes with it.
        sfxForgetGame();
    }
    if (old == nullptr || spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) == 0) {
        spaceLoadSystem(ship->quadrant, ship->sector, ship->system);
    }
    // The old crew's lines are not the new ship's. In a network game the game's own words (its
    // result) are every player's, whatever became of the ship: they stay.
    if (netIsMultiplayer() != 0) {
        sfxStopCrewLines();
    } else {
        sfxStopQueued(-1, 0, 0);
    }
    if (old != nullptr && maySound(old)) {
        debug_print("Stopping ambient sounds for %s (1) ... ", old->name);
        stopAmbient();
        debug_print("Done!\n");
    }
    if (ship->race != g_soundRace && maySound(ship)) {
        shipFreePlayerSounds(ship);
        shipLoadPlayerSounds(ship);
        g_soundRace = ship->race;
    }
    // The old ship's hot spots would reach it after it stopped being the player's (and after it
    // is freed): the new ship's bridge brings its own.
    if (old != nullptr) {
        deleteInterfaceRegions(old);
    }
    g_player = ship;
    engineerRestoreDCValues(ship);
    rebuildNameWindow(ship);
    if (g_observer != nullptr) {
        spaceGetCurrentLocation(g_observer->quadrant, g_observer->sector, g_observer->system);
    }
    g_radarRegion = shipFindInterfaceRegion(ship, kRadarMode);
    if (maySound(ship)) {
        sfxPlayFromSet(ship, 1, ship->effectIds[0], 0);
        ship->flags2 &= ~0x20000u;
        startAmbient();
    }
}

void shipPlayerDied(Ship* ship, int cause)
{
    if (ship == nullptr || ship != g_player) {
        return;
    }
    debug_print("Player ship died\n");
    engineeringShipReplaced();
    if (g_observer == nullptr) {
        debug_print("No external camera, creating a new one\n");
        g_observer = shipNew();
        // A plain record has no model; the observer needs one to stand somewhere.
        g_observer->model = objNew();
    }
    if (shipFindScreen(g_observer, kObserverScreen) == nullptr &&
        shipDefineScreen(g_observer, kObserverScreen, nullptr) != nullptr) {
        shipSetScreen3DView(g_observer, kObserverScreen, nullptr, 0, 0, 640, 480);
    }
    mainPauseGame(1);
    if (g_observer->model != nullptr && ship->model != nullptr) {
        const float out = kObserverRadii * ship->model->radius;
        const Vec3& at = ship->model->position;
        objSetPosition(g_observer->model, at.x + out, at.y + out, at.z + out);
        objPointAtObject(g_observer->model, ship->model, 2, 1, 0, 1);
    }
    // In a network game the dead ship's slot is offered to the player's team.
    shipChangeOnPlayerShipDied(ship);
    shipSetPlayer(g_observer);
    shipShowBridgeScreenDefault(g_observer);
    mainPauseGame(0);
    shipSetPlayerDeathCause(cause);
    keyEnableInput(1);
}

void shipWriteTextureTable()
{
    constexpr const char* kFile = "ships/ships.tex";
    std::FILE* out = trackedFopen(kFile, "w", __FILE__, __LINE__);
    if (out == nullptr) {
        debug_print("Unable to open %s for writing.\n", kFile);
    }
    const char* const* files = shipCatalogGetFiles();
    const int count = shipCatalogGetCount();
    for (int i = 0; i < count; ++i) {
        const int before = textureBytesInUse();
        Ship* ship = loadShipSystems(files[i], 0.0f, 0.0f, 0.0f);
        const int bytes = textureBytesInUse() - before;
        if (ship == nullptr) {
            continue;
        }
        if (out != nullptr) {
            std::fprintf(out, "%s\t%d\n", ship->name, bytes);
        }
        shipFree(ship);
    }
    if (out != nullptr) {
        trackedFclose(out);
    }
}

void shipPlayerReset()
{
    g_player = nullptr;
    g_observer = nullptr;
    g_soundRace = 0;
    g_radarRegion = nullptr;
}
