#include "game/ship/ship_draw.h"

#include "engine/cloak.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/warpstate.h"
#include "game/scene/lw.h"
#include "game/base/eventq.h"
#include "game/base/driver.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/pointmgr.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_draw_levels.h"
#include "game/ship/ship_module.h"
#include "game/ship/report.h"
#include "game/ship/team.h"
#include "game/ship/shield.h"
#include "game/ship/special.h"
#include "game/sound/mousemgr.h"
#include "game/space/bodies.h"
#include "game/space/location.h"
#include "game/station/bridge.h"
#include "game/station/hud.h"
#include "game/station/hud_timers.h"
#include "game/station/hudtarget.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t kShipNoBlip = 0x10000000u;
constexpr uint32_t kShipUnderWarp = 0x8000000u;
constexpr uint32_t kShipWarpHeld = 0x1000000u;
constexpr uint32_t kRenderCloaked = 24;
constexpr uint32_t kRenderTarget = 16;
constexpr uint32_t kRenderAfterimage = 8;

// Drawn this frame: not hidden or set aside, with a model, in the current star system.
bool inScene(const Ship* ship)
{
    return (ship->flags & kShipNotDrawn) == 0 && ship->model != nullptr &&
           spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) != 0;
}

// Off at start; shipSetSensorStatic switches it (no page of the game offers the switch).
bool g_sensorStatic = false;

// A level that always faces the viewer, while it is the one drawn, is turned towards it.
void faceViewer(Ship* ship)
{
    const Mat3* view = polyGetViewMatrix();
    SceneAnimation* current = ship->animatedModel;
    if (view == nullptr || current == nullptr || current->root == nullptr) {
        return;
    }
    for (int32_t i = 0; i < ship->modelLevelCount; ++i) {
        if ((ship->modelLevelFlags[i] & 1u) != 0 && ship->modelLevels[i] == current) {
            Mat3 transposed;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    transposed.m[r][c] = view->m[c][r];
                }
            }
            matMultiply(transposed, ship->model->orientation, current->root->orientation);
        }
    }
}

// The camera's place in the world. The bridge camera rides in the player's model, so its own
// position is only an offset in the model's frame.
Vec3 cameraInWorld(const Object3D* camera)
{
    Vec3 at;
    objPointToWorld(at, camera, camera->pivot);
    return at;
}

bool cameraInsideModel(const Ship* ship, const Viewport* view)
{
    if (view == nullptr || view->camera == nullptr) {
        return false;
    }
    return vecDistance(cameraInWorld(view->camera), ship->model->position) < ship->model->radius;
}

// The bubble's glow marks a hit as seen from outside. A camera within the bubble (the bridge view
// rides inside the player's ship) would see the lit polygons around it cover the whole view, so
// the bubble is left out of that view.
bool cameraInsideShield(const Ship* ship, const Viewport* view)
{
    const Object3D* mesh = shieldGetMesh(ship);
    if (mesh == nullptr || view == nullptr || view->camera == nullptr) {
        return false;
    }
    return vecDistance(cameraInWorld(view->camera), mesh->position) < mesh->radius;
}

void switchDetailLevel(Ship* ship, const Viewport* view)
{
    if (view == nullptr || view->camera == nullptr || ship->modelLevelCount <= 0) {
        return;
    }
    const float distance = vecDistance(ship->model->position, cameraInWorld(view->camera));
    shipUseDetailLevel(ship, shipSelectDetailLevel(ship, distance));
}

// Ships under warp drive, or held by one, trail three shrinking images along their recent path.
bool drawsAfterimages(const Ship* ship)
{
    const Ship* player = shipGetPlayer();
    // The player's own ship shows none once it is in the system it warps to.
    if (ship->modelLevelCount <= 0 || (ship == player && SameSystemOrWarpDestination(ship, ship) != 0)) {
        return false;
    }
    const Ship* holder = ship->tractoredBy;
    return (ship->flags & kShipUnderWarp) != 0 || (holder != nullptr && (holder->flags & kShipUnderWarp) != 0) ||
           (ship != player && holder != nullptr && (holder->flags & kShipWarpHeld) != 0);
}

void drawAfterimages(Ship* ship)
{
    Object3D* image = shipModuleAfterimageObject();
    const int32_t level = ship->modelLevelCount > 1 ? 1 : 0;
    SceneAnimation* anim = ship->modelLevels[level];
    if (image == nullptr || anim == nullptr) {
        return;
    }
    const Vec3 at = ship->model->position;
    for (int k = 0; k < 3; ++k) {
        const float* h = ship->historyPosition[k];
        Vec3 back{h[0] - at.x, h[1] - at.y, h[2] - at.z};
        const float length = vecLength(back);
        if (length > 0.0f) {
            back = Vec3{back.x / length, back.y / length, back.z / length};
        }
        const float step = 50.0f * static_cast<float>(k + 1);
        image->position = Vec3{at.x + back.x * step, at.y + back.y * step, at.z + back.z * step};
        std::memcpy(&image->orientation.m[0][0], ship->historyOrientation[k], sizeof ship->historyOrientation[k]);
        animRender(image, anim, kRenderAfterimage);
    }
}

// What the player's sensors show of the ship: both alive, the player's scanners working, and the
// ship always detectable or seen.
bool playerSees(Ship* player, Ship* ship)
{
    if (!shipIsAlive(player) || !shipIsAlive(ship)) {
        return false;
    }
    const Resource* scanners = player->scanners;
    if (scanners == nullptr || (scanners->flags & kResDestroyed) != 0 || (scanners->flags & kResOnline) == 0 ||
        scanners->efficiency < 0.25f) {
        return false;
    }
    return (ship->flags2 & kShip2Celestial) != 0 || CanSeeShip(player, ship) != 0;
}

void collectBlip(Ship* player, Ship* ship, const Viewport* view, int isTarget)
{
    if (!playerSees(player, ship) || player->sensors == nullptr || (player->sensors->flags & kResOnline) == 0) {
        return;
    }
    Vec3 relative;
    polyGetObjectCameraPosition(relative);
    if (view != nullptr && view->camera != nullptr && view->camera != player->model) {
        Vec3 turned;
        matTransform(turned, view->camera->orientation, relative);
        relative = turned;
    }
    const float position[3] = {relative.x, relative.y, relative.z};
    const int cloaked = (ship->flags & kShipCloaked) != 0 ? 1 : 0;
    const int colour = shipBlipColour(teamGetRelationship(player->team, ship->team), isTarget,
                                      (ship->flags2 & kShip2Celestial) != 0 ? 1 : 0, 1.0f, cloaked, hudBlink(1));
    shipBlipAdd(position, colour, ship->radius);
}

}  // namespace

int shipDraw(Ship* ship)
{
    if (ship == nullptr || !inScene(ship)) {
        return 0;
    }
    faceViewer(ship);
    // The parts named after a ship system glow with that system.
    shipLightLevels(ship, lightGetLevels());
    Viewport* view = viewportGetCurrent();
    if (mainGet3DView() != nullptr || view != nullptr) {
        if ((ship->flags2 & kShip2Caged) != 0) {
            cageDraw(ship, ship->cageTimer);
        }
        const bool inside = ship == shipGetPlayer() && cameraInsideModel(ship, view);
        const int look = cameraGetLookMode();
        const bool cloaking = (ship->flags & kShipCloakStates) != 0;
        const Ship* player = shipGetPlayer();
        const bool target = player != nullptr && player->targetShip == ship;
        if (!(inside && look == 0)) {
            const int previousMode = polyGetRenderMode();
            if (inside) {
                polySetRenderMode(2);
            }
            animRender(ship->model, ship->animatedModel, cloaking ? kRenderCloaked : target ? kRenderTarget : 0);
            if (inside) {
                polySetRenderMode(previousMode);
            }
        }
        switchDetailLevel(ship, view);
        int32_t rect[4] = {0, 0, 0, 0};
        polyGetLastScreenBounds(&rect[0], &rect[1], &rect[2], &rect[3]);
        std::memcpy(ship->screenRect, rect, sizeof rect);
        const bool friendly = player != nullptr && teamGetRelationship(player->team, ship->team) == 0;
        if (cloaking && rect[2] > rect[0] && rect[3] > rect[1] && !friendly) {
            cloakAddEffect(rect[0], rect[1], rect[2], rect[3], polyGetLastMinDepth(), ship->model->visibility);
        }
        if (!cameraInsideShield(ship, view)) {
            shieldRender(ship->shieldRecord);
        }
    }
    if (drawsAfterimages(ship)) {
        drawAfterimages(ship);
    }
    return 1;
}

void shipDrawAll()
{
    Ship* player = shipGetPlayer();
    Ship* target = player != nullptr ? player->targetShip : nullptr;
    shipBlipsClear();
    // The HUD's power gauges show the player's ship (filled once, not overwritten by every ship).
    if (player != nullptr) {
        shipFillPowerGauges(player);
    }
    const Viewport* view = viewportGetCurrent();
    for (Ship* ship = shipNext(nullptr); ship != nullptr;) {
        Ship* next = shipNext(ship);
        if (ship->tractoredBy != nullptr && (ship->tractoredBy->flags & kShipHidden) != 0) {
            ship = next;
            continue;
        }
        const bool isTarget = ship == target && ship->modelLevelCount > 0 && ship->modelLevels[0] != nullptr;
        if (isTarget) {
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            hudGetPipBox(&x, &y, &w, &h);
            // An empty box means the HUD shows no target picture this frame.
            if (w > 0 && h > 0 && player->model != nullptr) {
                polySetRelativeView(player->model, static_cast<float>(x), static_cast<float>(y),
                                    static_cast<float>(x + w), static_cast<float>(y + h),
                                    spaceBodyShipRadius(ship));
                polySetRenderObject(ship->modelLevels[0]->root);
            }
        }
        if (ship != shipGetObserver() && shipDraw(ship) != 0 && ship != player && (ship->flags & kShipNoBlip) == 0 &&
            player != nullptr) {
            collectBlip(player, ship, view, isTarget ? 1 : 0);
        }
        if (isTarget) {
            polyClearRelativeView();
        }
        ship = next;
    }
    // What is drawn after the ships (world objects) glows as modelled.
    float* levels = lightGetLevels();
    std::fill(levels, levels + kShipLightGroups, 1.0f);
}

void particleDrawAll()
{
    pointmgrDraw();
}

int shipHasModel(const Object3D* object)
{
    if (object == nullptr) {
        return 0;
    }
    // The tree the camera rides in (the bridge view sits in the player's model) ...
    if (cameraIsAttachedTo(object) != 0 || object == sceneGetLastObject()) {
        return 1;
    }
    // ... and the models of the ships drawn this frame.
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship->model == object) {
            return inScene(ship) ? 1 : 0;
        }
    }
    return 0;
}

Object3D* shipGetModel(const Ship* ship)
{
    return ship != nullptr ? ship->model : nullptr;
}

int shipHasSensors(const Ship* ship)
{
    return ship != nullptr && ship->sensors != nullptr ? 1 : 0;
}

int shipSensorStaticEnabled()
{
    return g_sensorStatic ? 1 : 0;
}

void shipSetSensorStatic(int on)
{
    g_sensorStatic = on != 0;
}

int shipDrawSensorStatic(Ship* ship, uint8_t* buffer, int width, int height, int pitch, int, int kind, float level,
                         int duration)
{
    // The disturbance's state lives with the ship, freed with it.
    return ship != nullptr ? shipSensorInterference(ship, buffer, width, height, pitch, &ship->interference, kind,
                                                    level, duration)
                           : 0;
}

void shipPauseTimers(int pause)
{
    shipPauseAll(pause);
}

int shipGetBridgeWindow(const Ship* ship)
{
    return ship != nullptr && ship->screenSet != nullptr ? ship->screenSet->window : -1;
}

int shipPushInterface(Ship* ship, int window, int x, int y, int width, int height)
{
    if (ship == nullptr || ship->screenSet == nullptr) {
        return 0;
    }
    if (ship->pushedCount >= kShipInterfaceFrames) {
        debug_print("shipPushInterface: interface stack full\n");
        return 0;
    }
    BridgeScreenSet* below = ship->screenSet;
    shipLeaveScreen(static_cast<BridgeScreen*>(below->current));
    // The new frame shares the screen list; the pop hands it back down, grown or not.
    BridgeScreenSet& frame = ship->pushedScreens[ship->pushedCount++];
    frame = *below;
    frame.window = window;
    const int screenWidth = windowScreenWidth() > 0 ? windowScreenWidth() : 640;
    const int screenHeight = windowScreenHeight() > 0 ? windowScreenHeight() : 480;
    frame.rect[0] = static_cast<int16_t>((x * screenWidth + 639) / 640);
    frame.rect[1] = static_cast<int16_t>((y * screenHeight + 479) / 480);
    frame.rect[2] = static_cast<int16_t>((width * screenWidth + 639) / 640);
    frame.rect[3] = static_cast<int16_t>((height * screenHeight + 479) / 480);
    ship->screenSet = &frame;
    ship->flags |= kShipInterfacePushed;
    bridgeScreenPrepare(nullptr);
    return 1;
}

int shipPopInterface(Ship* ship)
{
    if (ship == nullptr || ship->pushedCount <= 0) {
        return 0;
    }
    const BridgeScreenSet& top = ship->pushedScreens[ship->pushedCount - 1];
    BridgeScreenSet* below = ship->pushedCount > 1 ? &ship->pushedScreens[ship->pushedCount - 2] : &ship->ownScreens;
    shipLeaveScreen(static_cast<BridgeScreen*>(below->current));
    // The screens themselves never move: the frame keeps its screen, now found in the list it
    // takes, or the one at its index there.
    void* current = below->current;
    const int index = below->selection;
    below->screens = top.screens;
    below->count = top.count;
    below->current = index >= 0 && index < below->count ? below->screens[index] : nullptr;
    for (int i = 0; i < below->count; ++i) {
        if (below->screens[i] == current) {
            below->current = current;
            below->selection = i;
        }
    }
    --ship->pushedCount;
    ship->screenSet = below;
    if (below->window != -1) {
        windowSelectIndex(below->window);
    }
    if (ship->pushedCount == 0) {
        ship->flags &= ~kShipInterfacePushed;
    }
    return 1;
}

namespace {

// A script may ask for a bridge view while a ship is still being built (the loader's status bar
// pumps input, and with it the scripts), or while a station screen is up; the showing then waits
// on the timed events. One request waits at a time: a newer one replaces it.
constexpr uint32_t kDeferredShowMs = 50;

struct DeferredShow {
    Ship* ship;
    const uint8_t* palette;
    TimedEvent* event;
};

DeferredShow g_deferred{};

bool ship_listed(const Ship* ship)
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == ship) {
            return true;
        }
    }
    return false;
}

void show_deferred(void*)
{
    const DeferredShow wanted = g_deferred;
    g_deferred = {};
    // The ship may have been deleted while the request waited.
    if (ship_listed(wanted.ship)) {
        shipShowBridgeScreen(wanted.ship, wanted.palette);
    }
}

}  // namespace

void shipShowBridgeScreen(Ship* ship, const uint8_t* palette)
{
    if (ship == nullptr) {
        return;
    }
    // The loader holds the crew-report suppression on for as long as it builds a ship.
    if (shipGetReportSuppression() != 0) {
        if (g_deferred.event != nullptr && eventQueueContains(g_deferred.event) != 0) {
            eventQueueRemove(g_deferred.event);
        }
        g_deferred = {ship, palette, nullptr};
        g_deferred.event = eventQueueAdd(show_deferred, nullptr, kDeferredShowMs, __FILE__, __LINE__);
        return;
    }
    // A station screen is closed first; the request is kept (a newer one replaces it) and tried
    // again every 50 ms until the station has gone.
    if (stationScreenIsUp() != 0) {
        stationRequestLeave();
        g_deferred.ship = ship;
        g_deferred.palette = palette;
        if (g_deferred.event == nullptr || eventQueueContains(g_deferred.event) == 0) {
            g_deferred.event = eventQueueAdd(show_deferred, nullptr, kDeferredShowMs, __FILE__, __LINE__);
        }
        return;
    }
    mouseShow();
    if (ship != shipGetPlayer()) {
        shipSetPlayer(ship);
    }
    // A frame that never drew takes the window current when it is first shown.
    BridgeScreenSet* frame = ship->screenSet;
    if (frame != nullptr && frame->window == -1) {
        frame->window = windowGetCurrent();
    }
    if (frame == nullptr || frame->window == -1) {
        return;
    }
    auto* screen = static_cast<BridgeScreen*>(frame->current);
    shipLeaveScreen(screen);
    bridgeShowScreen(ship, palette);
    screen = static_cast<BridgeScreen*>(frame->current);
    for (int i = 0; screen != nullptr && i < screen->regionCount; ++i) {
        screen->regions[i].dirty = 1;
    }
}

void shipShowBridgeScreenDefault(Ship* ship)
{
    shipShowBridgeScreen(ship, nullptr);
}

int shipSelectScreen(Ship* ship, const char* name)
{
    if (ship == nullptr || name == nullptr || ship->screenSet == nullptr) {
        return 0;
    }
    BridgeScreenSet* frame = ship->screenSet;
    for (int i = 0; i < frame->count; ++i) {
        auto* screen = static_cast<BridgeScreen*>(frame->screens[i]);
        if (screen != nullptr && strcasecmp(screen->name, name) == 0) {
            shipLeaveScreen(static_cast<BridgeScreen*>(frame->current));
            frame->current = screen;
            frame->selection = i;
            return 1;
        }
    }
    return 0;
}
