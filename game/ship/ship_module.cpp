#include "game/ship/ship_module.h"

#include "engine/lwo.h"
#include "game/scene/lw.h"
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

struct CatalogEntry {
    char folder[32];
    char fileName[40];
    int notScaled;
};

std::vector<CatalogEntry> g_catalog;
bool g_started = false;

} // namespace

void shipModuleInit()
{
    animInit();
    animSetLoadObjectFunction(shipLoadSceneModel);
    shipReportInit();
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

int shipCatalogAdd(const char* folder, const char* fileName)
{
    CatalogEntry entry{};
    std::snprintf(entry.folder, sizeof entry.folder, "%s", folder != nullptr ? folder : "");
    std::snprintf(entry.fileName, sizeof entry.fileName, "%s", fileName != nullptr ? fileName : "");
    entry.notScaled = 1;
    g_catalog.push_back(entry);
    return static_cast<int>(g_catalog.size()) - 1;
}

int shipCatalogFind(const char* fileName)
{
    for (size_t i = 0; fileName != nullptr && i < g_catalog.size(); ++i) {
        if (textSameNoCase(g_catalog[i].fileName, fileName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int shipCatalogCount()
{
    return static_cast<int>(g_catalog.size());
}

const char* shipCatalogFolder(int entry)
{
    return entry >= 0 && entry < shipCatalogCount() ? g_catalog[static_cast<size_t>(entry)].folder : nullptr;
}

const char* shipCatalogFolderForFile(const char* fileName)
{
    return shipCatalogFolder(shipCatalogFind(fileName));
}

int shipCatalogNotScaled(int entry)
{
    return entry >= 0 && entry < shipCatalogCount() ? g_catalog[static_cast<size_t>(entry)].notScaled : 0;
}

void shipCatalogSetNotScaled(int entry, int value)
{
    if (entry >= 0 && entry < shipCatalogCount()) {
        g_catalog[static_cast<size_t>(entry)].notScaled = value;
    }
}

void shipCatalogClear()
{
    g_catalog.clear();
    g_catalog.shrink_to_fit();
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
