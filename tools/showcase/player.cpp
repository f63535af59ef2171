#include "tools/showcase/player.h"

#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "game/ship/ship.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_target.h"
#include "game/ship/team.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/station/hud.h"
#include "game/space/location.h"
#include "tools/showcase/fire.h"

namespace {

constexpr int kHostileTeam = 1;
constexpr int kHostile = 2;
// The external camera: a little to the side and above, three radii out.
constexpr float kCameraYaw = -2.2f;
constexpr float kCameraPitch = 0.35f;
constexpr float kCameraRadii = 3.0f;
// The escort's death starts at this frame (about 1 s into the scene in an optimised build).
constexpr int kEscortDiesFrame = 300;

// The staged death: 0 before it, 1 while the escort dies, 2 once it is a wreck or gone, 3 once
// the warship has its next target.
int g_deathStage = 0;

// The escort record, alive or not; null once the ship pass has deleted it.
Ship* escortRecord()
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (std::strcmp(s->name, "TVS Kite") == 0) {
            return s;
        }
    }
    return nullptr;
}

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

void showcasePlayerTick(Ship* warship, double t)
{
    if (warship == nullptr) {
        return;
    }
    if (g_deathStage == 0 && mainGetFrameCount() >= kEscortDiesFrame) {
        Ship* escort = findEscort();
        if (escort != nullptr) {
            shipExplode(escort);
            std::printf("showcase: %.1f s: the escort's death sequence starts\n", t);
            g_deathStage = 1;
        }
    }
    if (g_deathStage == 1) {
        const Ship* escort = escortRecord();
        if (escort == nullptr || (escort->flags2 & kShip2Hulk) != 0) {
            std::printf("showcase: %.1f s: the escort is %s\n", t, escort == nullptr ? "gone" : "a wreck");
            g_deathStage = 2;
        }
    }
    if (g_deathStage == 2 && warship->targetShip != nullptr && warship->targetShip != escortRecord()) {
        std::printf("showcase: %.1f s: the automatic targeting picks %s\n", t, warship->targetShip->name);
        g_deathStage = 3;
    }
}
