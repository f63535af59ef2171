#include "game/ship/ship_draw.h"

#include "engine/object.h"
#include "engine/viewport.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw_levels.h"
#include "game/station/hud.h"
#include "game/ship/team.h"

#include <cmath>

namespace {

// Ships the drawing leaves out: hidden, delete pending, or set aside by their owner.
constexpr uint32_t kShipNotDrawn = kShipHidden | kShipDeletePending | 0x4000000u;
constexpr uint32_t kShipNoBlip = 0x10000000u;

}  // namespace

int shipDraw(Ship* ship)
{
    if (ship == nullptr || (ship->flags & kShipNotDrawn) != 0 || ship->model == nullptr) {
        return 0;
    }
    Viewport* view = viewportGetCurrent();
    if (view != nullptr && view->camera != nullptr && ship->modelLevelCount > 0) {
        const Vec3 a = ship->model->position;
        const Vec3 b = view->camera->position;
        const Vec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        shipUseDetailLevel(ship, shipSelectDetailLevel(ship, distance));
    }
    const uint32_t flags = (ship->flags & (kShipCloaked | kShipDecloaking | kShipCloaking)) != 0 ? 24u : 0u;
    animRender(ship->model, ship->animatedModel, flags);
    return 1;
}

void shipDrawAll()
{
    shipBlipsClear();
    Ship* player = shipGetPlayer();
    Viewport* view = viewportGetCurrent();
    for (Ship* ship = shipNext(nullptr); ship != nullptr;) {
        Ship* next = shipNext(ship);
        if (shipDraw(ship) != 0 && ship != player && player != nullptr && (ship->flags & kShipNoBlip) == 0 &&
            player->sensors != nullptr && (player->sensors->flags & kResOnline) != 0 && view != nullptr &&
            view->camera != nullptr) {
            const Vec3 a = ship->model->position;
            const Vec3 b = view->camera->position;
            const float position[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
            const int cloaked = (ship->flags & kShipCloaked) != 0 ? 1 : 0;
            const int colour = shipBlipColour(teamGetRelationship(player->team, ship->team), 0,
                                              (ship->flags2 & kShip2Celestial) != 0 ? 1 : 0, 1.0f, cloaked, hudBlink());
            shipBlipAdd(position, colour, ship->radius);
        }
        ship = next;
    }
}

void weaponObjectsDraw() {}

void phaserDrawAll() {}

void shotDrawAll() {}

void particleDrawAll() {}

void bridgeInterfaceDraw() {}

void cameraUpdateForShip(Viewport*, Ship*) {}

int shipHasModel(const Object3D*)
{
    return 0;
}

Object3D* shipGetModel(const Ship* ship)
{
    return ship != nullptr ? ship->model : nullptr;
}

int shipHasSensors(const Ship*)
{
    return 0;
}

int shipSensorStaticEnabled()
{
    return 0;
}

int shipDrawSensorStatic(Ship*, uint8_t*, int, int, int, int, int, float, int)
{
    return 0;
}

void shipPauseTimers(int) {}

int shipGetBridgeWindow(const Ship*)
{
    return -1;
}
