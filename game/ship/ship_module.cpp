#include "game/ship/ship_module.h"

#include "engine/lwo.h"
#include "game/ai/statbat.h"
#include "game/scene/lw.h"
#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/ship/resource.h"
#include "game/ship/report.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool g_started = false;

} // namespace

void shipModuleForgetShip(Ship* dead)
{
    if (dead == nullptr) {
        return;
    }
    if (shipGetCameraShip() == dead) {
        shipSetCameraShip(nullptr);
    }
    if (shipGetPlayer() == dead) {
        shipSetPlayer(nullptr);
    }
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s->launcher == dead) {
            s->launcher = nullptr;
        }
        if (s->tractorTarget == dead) {
            s->tractorTarget = nullptr;
        }
        if (s->tractoredBy == dead) {
            s->tractoredBy = nullptr;
        }
        if (s->lockedTarget == dead) {
            s->lockedTarget = nullptr;
        }
        if (s->wantedTarget == dead) {
            s->wantedTarget = nullptr;
        }
    }
}

void shipModuleForgetObject(WorldObject* object)
{
    (void)object;  // ships hold no space-object targets until targeting exists
}

void shipModuleForgetProgram(ScriptProgram* program)
{
    struct Walk {
        static void clear(Resource* r, ScriptProgram* p)
        {
            if (r == nullptr) {
                return;
            }
            if (r->useProgram == p) {
                r->useProgram = nullptr;
                r->useOffset = 0;
            }
            if (r->activateProgram == p) {
                r->activateProgram = nullptr;
                r->activateOffset = 0;
            }
            for (int32_t i = 0; i < r->numResources; ++i) {
                clear(r->subresources[i], p);
            }
        }
    };
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        for (int32_t i = 0; i < s->resourceCount; ++i) {
            Walk::clear(s->resources[i], program);
        }
        if (s->scanProgram == program) {
            s->scanProgram = nullptr;
            s->scanProcedure = 0;
        }
    }
}

void shipModuleInit()
{
    if (g_started) {
        return;
    }
    animInit();
    animSetLoadObjectFunction(shipLoadSceneModel);
    interpretAddCleanupHook(shipModuleForgetProgram);
    shipAddDeleteCallback(shipModuleForgetShip);
    shipAddDiedCallback(shipModuleForgetShip);
    objmgrAddDeleteCallback(shipModuleForgetObject);
    shipReportInit();
    g_started = true;
}

void shipModuleLeaveSpace()
{
    // No ship is ever loaded, so there is no player ship and no ship to free.
}

void shipModuleShutdown()
{
    StatBatFreeAll();
    if (g_started) {
        shipSetPlayer(nullptr);
    }
    interpretRemoveCleanupHook(shipModuleForgetProgram);
    shipRemoveDeleteCallback(shipModuleForgetShip);
    shipRemoveDiedCallback(shipModuleForgetShip);
    objmgrRemoveDeleteCallback(shipModuleForgetObject);
    shipCatalogResetStates();
    animPoolFree();
    animSetLoadObjectFunction(nullptr);
    animShutdown();
    shotFreeCache();
    shipFreeAll();
    shipReportQueueClear();
    shipClearCallbacks();
    shipReleaseFreed();
    g_started = false;
}

int shipModuleStarted()
{
    return g_started ? 1 : 0;
}

Ship* loadShipSystems(const char* file, float x, float y, float z)
{
    (void)x;
    (void)y;
    (void)z;
    debug_print("loadShipSystems: ship definitions cannot be read yet (%s)\n", file != nullptr ? file : "");
    return nullptr;
}

Object3D* shipLoadSceneModel(const char* path, void* context, int, int, int)
{
    if (context == nullptr) {
        return objLoadModel(path, 0.0f, 0.0f, 0.0f);
    }
    // The object's own texture folder serves this model only.
    const std::string saved = objGetTexturePath();
    std::string folder = static_cast<const char*>(context);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    objSetTexturePath(folder.c_str());
    Object3D* model = objLoadModel(path, 0.0f, 0.0f, 0.0f);
    objSetTexturePath(saved.c_str());
    return model;
}
