#include "tools/showcase/cruiser.h"

#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "game/ai/motion/rmath.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_def.h"
#include "game/space/location.h"

#include <cstdio>

namespace {

// The demo model is some sixteen units long: drawn twenty times its size, some 600 units from the
// camera (the engine draws nothing nearer than 128), its stern toward the camera and its nose
// down to the left, so that the engineering hull between the nacelles, which the nacelles' glow
// lights, faces the camera. The camera looks away from the demo system's sun and asteroid belt.
constexpr float kScale = 20.0f;
constexpr float kCamera[3] = {0.0f, 50.0f, 320.0f};
constexpr float kAt[3] = {0.0f, -10.0f, -250.0f};
constexpr float kPitch = -0.5f;
constexpr float kYaw = -2.6f;
constexpr float kRoll = 0.0f;

// The cruiser's systems, as its ship file would give them: a reactor with power to spare and the
// warp engine switched on.
constexpr const char* kDefinition[] = {
    "Generator: Reactor:2000",
    "Resource: Hull:default:default:default:default:1000:0:on",
    "Resource: Warp:default:default:default:default:1000:0:on",
};

Ship* g_cruiser = nullptr;

void scale_tree(Object3D* node)
{
    for (; node != nullptr; node = node->nextSibling) {
        objScale(node, kScale, kScale, kScale);
        node->position.x *= kScale;
        node->position.y *= kScale;
        node->position.z *= kScale;
        scale_tree(node->firstChild);
    }
}

}  // namespace

bool showcaseCruiserStart(Object3D* camera)
{
    Object3D* model = objLoadModel("objects/cruiser.lwo", 0.0f, 0.0f, 0.0f);
    if (model == nullptr) {
        std::fprintf(stderr, "showcase: the demo cruiser is not in the data\n");
        return false;
    }
    scale_tree(model);
    Ship* ship = shipNew();
    std::snprintf(ship->name, sizeof ship->name, "%s", "Cruiser");
    ship->model = model;
    ship->radius = model->radius;
    shipDefinitionBegin();
    for (const char* line : kDefinition) {
        shipReadDefinitionLine(ship, line);
    }
    shipDefinitionEnd(ship);
    if (ship->warp == nullptr) {
        std::fprintf(stderr, "showcase: the cruiser has no warp engine\n");
        return false;
    }
    // The systems a ship file starts on are switched on as a loaded ship's are.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        if ((ship->resources[i]->flags & kResStartsOn) != 0) {
            resourceActivate(ship->resources[i]);
        }
    }
    // Ships are drawn in the current star system only.
    spaceGetCurrentLocation(ship->quadrant, ship->sector, ship->system);
    objSetPosition(model, kAt[0], kAt[1], kAt[2]);
    objSetOrientation(model, kPitch, kYaw, kRoll);
    objSetPosition(camera, kCamera[0], kCamera[1], kCamera[2]);
    const float along[3] = {kAt[0] - kCamera[0], kAt[1] - kCamera[1], kAt[2] - kCamera[2]};
    PointFloatMatrixZAlong(&camera->orientation.m[0][0], along, &camera->orientation.m[0][0]);
    g_cruiser = ship;
    return true;
}

void showcaseCruiserSetWarp(bool on)
{
    if (g_cruiser == nullptr) {
        return;
    }
    if (on) {
        resourceActivate(g_cruiser->warp);
    } else {
        resourceDeactivate(g_cruiser->warp, 0);
    }
}

float showcaseCruiserWarpGlow()
{
    if (g_cruiser == nullptr) {
        return -1.0f;
    }
    float levels[kShipLightGroups];
    shipLightLevels(g_cruiser, levels);
    constexpr int kWarpGroup = 2;
    return levels[kWarpGroup];
}

void showcaseCruiserStop()
{
    // The ship module frees its ships, and with them the model, at shut-down.
    g_cruiser = nullptr;
}
