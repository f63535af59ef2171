#include "tools/showcase/player.h"

#include <cstring>

#include "engine/object.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_target.h"
#include "game/ship/team.h"
#include "game/shell/view.h"
#include "game/station/hud.h"
#include "game/space/location.h"

namespace {

constexpr int kHostileTeam = 1;
constexpr int kHostile = 2;
// The external camera: a little to the side and above, three radii out.
constexpr float kCameraYaw = -2.2f;
constexpr float kCameraPitch = 0.35f;
constexpr float kCameraRadii = 3.0f;

}  // namespace

void showcasePlayerStart(Ship* warship)
{
    shipSetPlayer(warship);
    // Becoming the player's ship resets the look mode: the external view comes after it.
    cameraSetLookMode(1);
    const float radius = warship->model != nullptr && warship->model->radius > 0.0f ? warship->model->radius : 100.0f;
    warship->camera.yaw = kCameraYaw;
    warship->camera.pitch = kCameraPitch;
    warship->camera.distance = kCameraRadii * radius;
    mainSetViewShip(warship);
    hudSetAutoTargeting(1);
}

void showcasePlayerTargets(Ship* warship)
{
    // Entering space started the location afresh; the scene's system is the one chosen since.
    spaceGetCurrentLocation(warship->quadrant, warship->sector, warship->system);
    Ship* escort = nullptr;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == warship || (s->flags2 & kShip2Celestial) != 0) {
            continue;
        }
        s->team = kHostileTeam;
        if (std::strcmp(s->name, "TVS Kite") == 0) {
            escort = s;
        }
    }
    teamSetRelationship(warship->team, kHostileTeam, kHostile);
    if (escort != nullptr) {
        shipSetTarget(warship, escort, kTargetShip);
        shipLockTarget(warship);
    }
}
