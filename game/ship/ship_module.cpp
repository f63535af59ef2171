#include "game/ship/ship_module.h"

#include "engine/lwo.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/targetvalues.h"
#include "game/ai/statbat.h"
#include "game/scene/lw.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/ship/resource.h"
#include "game/ship/report.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "game/shell/datafile.h"
#include "game/shell/tracked.h"
#include "game/ship/ship_def.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace {

bool g_started = false;

}  // namespace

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
        interpretClearShipCallbacks(s, program);
    }
    interpretClearShipCallbacks(nullptr, program);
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

namespace {

// The definition files being read, outermost first: a ship's fighters may not name one again.
std::vector<std::string> g_loading;

// The state's scene file, following names of other states (a leading '+' or '-' skipped).
std::string stateFile(const Ship* ship, int state)
{
    std::string file = ship->animStateFiles[state];
    for (int hops = 0; hops < ship->animStateCount; ++hops) {
        const char* name = file.c_str();
        if (*name == '+' || *name == '-') {
            ++name;
        }
        std::string stem = name;
        stem = stem.substr(0, stem.rfind('.'));
        const int other = shipFindAnimState(ship, stem.c_str());
        if (other < 0 || other == state) {
            return name;
        }
        file = ship->animStateFiles[other];
    }
    return file;
}

// Builds the model sets; 1 when the ship has an animated model, 0 without states, -1 when a
// scene cannot be loaded.
int shipLoadAnimModels(Ship* ship, const char* folder)
{
    if (ship->animStateCount == 0) {
        return 0;
    }
    if (ship->modelLevelCount == 0) {
        ship->modelLevelNames = static_cast<char**>(std::calloc(1, sizeof(char*)));
        ship->modelLevelDistances = static_cast<float*>(std::calloc(1, sizeof(float)));
        ship->modelLevelFlags = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
        ship->modelLevels = static_cast<SceneAnimation**>(std::calloc(1, sizeof(SceneAnimation*)));
        if (ship->modelLevelNames == nullptr || ship->modelLevels == nullptr) {
            return -1;
        }
        ship->modelLevelNames[0] = static_cast<char*>(std::calloc(1, 1));
        ship->modelLevelCount = 1;
    }
    // Nearest first; names, distances and flags move together.
    for (int32_t i = 0; i < ship->modelLevelCount; ++i) {
        int32_t best = i;
        for (int32_t j = i + 1; j < ship->modelLevelCount; ++j) {
            if (ship->modelLevelDistances[j] < ship->modelLevelDistances[best]) {
                best = j;
            }
        }
        std::swap(ship->modelLevelNames[i], ship->modelLevelNames[best]);
        std::swap(ship->modelLevelDistances[i], ship->modelLevelDistances[best]);
        std::swap(ship->modelLevelFlags[i], ship->modelLevelFlags[best]);
    }
    for (int32_t set = 0; set < ship->modelLevelCount; ++set) {
        const char* setName = ship->modelLevelNames[set] != nullptr ? ship->modelLevelNames[set] : "";
        char poolName[64];
        std::snprintf(poolName, sizeof poolName, "%s-%s", folder, setName);
        SceneAnimation* anim = nullptr;
        if (animPoolFind(poolName, &anim) != 0 && anim != nullptr) {
            ship->modelLevels[set] = anim;
            continue;
        }
        for (int32_t state = 0; state < ship->animStateCount; ++state) {
            // The resolver finds a ship scene's folder from its name ("<folder>_<state>.scs").
            const std::string path = setName + stateFile(ship, state);
            const int before = anim != nullptr ? anim->motionCount : 0;
            SceneAnimation* loaded =
                animLoadScene(anim, path.c_str(), ship->textureFolder[0] != '\0' ? ship->textureFolder : nullptr);
            if (loaded == nullptr || loaded->motionCount == before) {
                // A broken ship is refused; the game goes on without it.
                debugPrintf("Couldn't find animation %s\n", path.c_str());
                animFree(loaded != nullptr ? loaded : anim);
                return -1;
            }
            anim = loaded;
        }
        animPoolAdd(poolName, anim);
        animEvaluate(anim);
        ship->modelLevels[set] = anim;
    }
    for (int32_t state = 0; state < ship->animStateCount; ++state) {
        char* file = ship->animStateFiles[state];
        if (file[0] == '-') {
            std::memmove(file, file + 1, std::strlen(file));
            ship->animPlayMode[state] = 0xFF;
        } else {
            ship->animPlayMode[state] = 1;
        }
    }
    ship->animatedModel = ship->modelLevels[0];
    return 1;
}

void startResources(Resource* r)
{
    if ((r->flags & kResStartsOn) != 0) {
        resourceActivate(r);
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        startResources(r->subresources[i]);
    }
}

void collectMarkers(Ship* ship, Resource* r)
{
    if ((r->flags & kResMarker) != 0) {
        void* grown = std::realloc(ship->markers, (static_cast<size_t>(ship->markerCount) + 1) * sizeof(Resource*));
        if (grown != nullptr) {
            ship->markers = static_cast<Resource**>(grown);
            ship->markers[ship->markerCount++] = r;
        }
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        collectMarkers(ship, r->subresources[i]);
    }
}

void placeShip(Ship* ship, float x, float y, float z)
{
    if (ship->model != nullptr) {
        ship->model->position = Vec3{x, y, z};
    }
}

// The ship's model object: an empty node that carries the animated tree when drawn.
void makeModel(Ship* ship)
{
    ship->model = objNew();
    if (ship->model == nullptr) {
        return;
    }
    if (ship->animatedModel != nullptr) {
        shipSetAnimState(ship, "default");
        if (ship->animatedModel->root != nullptr) {
            ship->model->radius = ship->animatedModel->root->radius;
        }
    }
}

Ship* finishLoad(Ship* ship, float x, float y, float z)
{
    shipApplyScale(ship);
    if (ship->model != nullptr) {
        ship->radius = ship->model->radius;
    }
    placeShip(ship, x, y, z);
    shipNumberResources(ship);
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        collectMarkers(ship, ship->resources[i]);
    }
    return ship;
}

}  // namespace

Ship* shipLoadFighter(const char* file)
{
    for (const std::string& loading : g_loading) {
        if (file == nullptr || textSameNoCase(loading.c_str(), file)) {
            debugPrintf("Fighters: %s is already being loaded, refused\n", file != nullptr ? file : "");
            return nullptr;
        }
    }
    return loadShipSystems(file, 0.0f, 0.0f, 0.0f);
}

Ship* loadShipSystems(const char* file, float x, float y, float z)
{
    Ship* ship = shipNew();
    ship->hullHitsCrewFactor = 1.0f;
    const int entry = file != nullptr ? shipCatalogFind(file) : -1;
    if (entry < 0) {
        ship->model = objNew();
        shipSetName(ship, "External Camera");
        placeShip(ship, x, y, z);
        return ship;
    }
    const char* folder = shipCatalogFolder(entry);
    std::snprintf(ship->folder, sizeof ship->folder, "%s", folder);
    std::snprintf(ship->fileName, sizeof ship->fileName, "%s", file);
    char path[128];
    std::snprintf(path, sizeof path, "ships/%s/%s.shp", folder, file);
    shipDefinitionBegin();
    DbFile* in = trackedDbOpen(mainResolvePath(path), "r", __FILE__, __LINE__);
    if (in == nullptr) {
        shipSetName(ship, "External Camera");
        for (int i = 0; i < 3; ++i) {
            ship->maxAngularAcceleration[i] = 0.78f;
            ship->maxAngularVelocity[i] = 1.58f;
        }
        ship->model = objNew();
        placeShip(ship, x, y, z);
        return ship;
    }
    g_loading.emplace_back(file);
    char line[256];
    while (db_fgets(line, sizeof line, in) != nullptr && line[0] != '\0') {
        shipReadDefinitionLine(ship, line);
    }
    g_loading.pop_back();
    trackedDbClose(in);
    shipDefinitionEnd(ship);
    ApplyDefaultResourceParametersToShip(ship);
    SetDefaultTargetValues(ship);
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        startResources(ship->resources[i]);
    }
    if (shipLoadAnimModels(ship, folder) > 0) {
        makeModel(ship);
    }
    if (ship->model == nullptr) {
        debugPrintf("couldn't find object %s\n", file);
        shipFree(ship);
        return nullptr;
    }
    return finishLoad(ship, x, y, z);
}

Ship* shipLoadForDisplay(const char* file, float x, float y, float z)
{
    const int entry = file != nullptr ? shipCatalogFind(file) : -1;
    if (entry < 0) {
        debugPrintf("shipLoadForDisplay: %s is not a catalogued ship\n", file != nullptr ? file : "");
        return nullptr;
    }
    Ship* ship = shipNew();
    const char* folder = shipCatalogFolder(entry);
    std::snprintf(ship->folder, sizeof ship->folder, "%s", folder);
    std::snprintf(ship->fileName, sizeof ship->fileName, "%s", file);
    std::snprintf(ship->textureFolder, sizeof ship->textureFolder, "ships/%s/texture", folder);
    const std::string scene = std::string(folder) + "_def.scs";
    ship->animStateNames = static_cast<char**>(std::calloc(1, sizeof(char*)));
    ship->animStateFiles = static_cast<char**>(std::calloc(1, sizeof(char*)));
    ship->animNextState = static_cast<uint8_t*>(std::calloc(1, 1));
    ship->animPlayMode = static_cast<uint8_t*>(std::calloc(1, 1));
    if (ship->animStateNames != nullptr && ship->animStateFiles != nullptr && ship->animNextState != nullptr &&
        ship->animPlayMode != nullptr) {
        ship->animStateNames[0] = strdup("default");
        ship->animStateFiles[0] = strdup(scene.c_str());
        ship->animNextState[0] = 255;
        ship->animStateCount = 1;
        if (shipLoadAnimModels(ship, folder) > 0) {
            makeModel(ship);
        }
    }
    if (ship->model == nullptr) {
        debugPrintf("shipLoadForDisplay: no model for %s\n", file);
        shipFree(ship);
        return nullptr;
    }
    return finishLoad(ship, x, y, z);
}

Ship* loadShipState(const char* file, uint32_t state, float x, float y, float z)
{
    Ship* ship = loadShipSystems(file, x, y, z);
    if (ship == nullptr) {
        return nullptr;
    }
    if ((state & kShipHidden) != 0) {
        ship->flags |= kShipHidden;
    }
    if ((state & kShipCloaked) != 0) {
        if (shipFindResource(ship, "Cloak") != nullptr) {
            ship->flags = (ship->flags & ~0x418u) | kShipCloaked;
        } else {
            debugPrintf("loadShipState: %s asked to load cloaked, no cloaking device\n", file);
        }
    }
    return ship;
}

int reloadShipSystems(Ship* ship, const char* path)
{
    DbFile* in = path != nullptr ? trackedDbOpen(mainResolvePath(path), "r", __FILE__, __LINE__) : nullptr;
    if (in == nullptr || ship == nullptr) {
        debugPrintf("reloadShipSystems: Unable to open file %s.\n", path != nullptr ? path : "");
        trackedDbClose(in);
        return 0;
    }
    char line[256];
    while (db_fgets(line, sizeof line, in) != nullptr && line[0] != '\0') {
        if (line[0] == '#') {
            continue;
        }
        line[std::strcspn(line, "\r\n")] = '\0';
        char* colon = std::strchr(line, ':');
        if (colon == nullptr) {
            debugPrintf("reloadShipSystems: Malformed line %s\n", line);
            continue;
        }
        *colon = '\0';
        const char* value = colon + 1;
        while (*value == ' ') {
            ++value;
        }
        float v[3] = {0.0f, 0.0f, 0.0f};
        const bool three = std::sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]) == 3;
        if (textSameNoCase(line, "name")) {
            shipSetName(ship, value);
        } else if (textSameNoCase(line, "scale")) {
            ship->scale = static_cast<float>(std::atof(value));
        } else if (textSameNoCase(line, "maxvelocity")) {
            ship->maxVelocity = static_cast<float>(std::atof(value));
        } else if (textSameNoCase(line, "maxangularacceleration") || textSameNoCase(line, "maxAngularVelocity") ||
                   textSameNoCase(line, "maxacceleration")) {
            float* target = textSameNoCase(line, "maxacceleration")      ? ship->maxAcceleration
                            : textSameNoCase(line, "maxAngularVelocity") ? ship->maxAngularVelocity
                                                                         : ship->maxAngularAcceleration;
            if (three) {
                std::memcpy(target, v, sizeof v);
            } else {
                debugPrintf("reloadShipSystems: %s needs three values\n", line);
            }
        }
    }
    trackedDbClose(in);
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
