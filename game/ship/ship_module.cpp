#include "game/ship/ship_module.h"

#include "engine/lwo.h"
#include "game/scene/lw.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

ShipCallback g_deleteCallbacks[kShipDeleteCallbacks] = {};
bool g_started = false;

} // namespace

void shipModuleInit()
{
    animInit();
    animSetLoadObjectFunction(shipLoadSceneModel);
    g_started = true;
}

void shipModuleLeaveSpace()
{
    // No ship is ever loaded, so there is no player ship and no ship to free.
}

void shipModuleShutdown()
{
    animPoolFree();
    animSetLoadObjectFunction(nullptr);
    animShutdown();
    shotFreeCache();
    for (ShipCallback& slot : g_deleteCallbacks) {
        slot = nullptr;
    }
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

void shipAddDeleteCallback(ShipCallback fn)
{
    for (ShipCallback& slot : g_deleteCallbacks) {
        if (slot == nullptr) {
            slot = fn;
            return;
        }
    }
    debug_print("Couldn't add shipDeleteCallback function");
    std::exit(1);
}

void shipRemoveDeleteCallback(ShipCallback fn)
{
    for (ShipCallback& slot : g_deleteCallbacks) {
        if (slot == fn) {
            slot = nullptr;
            return;
        }
    }
}

int shipHasDeleteCallback(ShipCallback fn)
{
    for (ShipCallback slot : g_deleteCallbacks) {
        if (slot == fn && fn != nullptr) {
            return 1;
        }
    }
    return 0;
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

const char* const* shipCatalogGetNames()
{
    return nullptr;
}

const char* const* shipCatalogGetFiles()
{
    return nullptr;
}

int shipCatalogGetCount()
{
    return 0;
}
