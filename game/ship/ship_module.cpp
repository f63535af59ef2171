#include "game/ship/ship_module.h"
#include "game/ship/emitters.h"
#include "game/ship/ship_ginsu.h"
#include "game/ship/ship_target.h"
#include "game/station/hud.h"

#include "engine/lwo.h"
#include "engine/texture.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/targetvalues.h"
#include "game/ai/statbat.h"
#include "game/qvnet/sysrep.h"
#include "game/scene/lw.h"
#include "game/scene/fire.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/stock_callbacks.h"
#include "game/ship/report.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "game/ship/trnsprtr.h"
#include "game/ship/shot.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship_def.h"
#include "game/ship/damage.h"
#include "game/ship/radar.h"
#include "game/ship/ship_damage_file.h"
#include "game/ship/weapon.h"
#include "game/ship/team.h"
#include "game/ship/cloak.h"
#include "game/ship/shield.h"
#include "game/base/icon.h"
#include "game/base/frame.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/station/comm.h"
#include "game/station/damagecontrol.h"
#include "game/station/powermacro.h"
#include "game/station/scan.h"
#include "game/station/scanner.h"
#include "game/ui/statusbar.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace {

bool g_started = false;
// The shared scene object the ship drawing places the warp afterimages with.
Object3D* g_afterimage = nullptr;

}  // namespace

namespace {

// A ship whose target (or saved target) is gone: the player's ship picks the nearest enemy; any
// other ship lets it go, so that no target points at a freed record.
void forgetTarget(Ship* s, void* gone)
{
    if (s->savedTarget == gone) {
        s->savedTargetKind = 0;
        s->savedTarget = nullptr;
        s->savedSubtargetKind = 0;
        s->savedSubtarget = nullptr;
    }
    if (s->target != gone) {
        return;
    }
    shipTargetNearestEnemy(s);
    if (s->target == gone) {
        shipSetTarget(s, nullptr, 0);
    }
}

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
        forgetTarget(s, dead);
    }
}

void shipModuleForgetObject(WorldObject* object)
{
    if (object == nullptr) {
        return;
    }
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        forgetTarget(s, object);
        commListRemove(s, object, 2);
    }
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
    g_afterimage = objNew();
    tractorInit();
    scanInit();
    g_started = true;
}

void shipModuleLeaveSpace()
{
    // Every ship goes while the script handles still name it (they are freed right after), so a
    // delete handler sees its ship's handle and no ship outlives the table.
    shipReportQueueClear();
    shipSetPlayer(nullptr);
    shipFreeAll();
    // The folders' models went with their ships: the next game's are loaded unscaled and must be
    // scaled again when its first ship of a folder is.
    shipCatalogResetStates();
    // No ship or world object is left to use a pooled animation, a projectile model or the
    // default tractor beam. The next game loads its models again, as the first game did: loading
    // draws the polygons' seeds from the game's generator, so a game served from what the last
    // one loaded would draw different numbers from then on.
    animPoolFree();
    shotFreeGraphics();
    tractorFreeDefaultModel();
}

void shipModuleShutdown()
{
    StatBatFreeAll();
    scanShutdown();
    if (g_started) {
        shipSetPlayer(nullptr);
    }
    interpretRemoveCleanupHook(shipModuleForgetProgram);
    shipRemoveDeleteCallback(shipModuleForgetShip);
    shipRemoveDiedCallback(shipModuleForgetShip);
    objmgrRemoveDeleteCallback(shipModuleForgetObject);
    shipCatalogResetStates();
    objFree(g_afterimage);
    g_afterimage = nullptr;
    animPoolFree();
    animSetLoadObjectFunction(nullptr);
    animShutdown();
    shotShutdown();
    shipFreeAll();
    tractorShutdown();
    damageParamsFreeAll();
    shipReportQueueClear();
    shipClearCallbacks();
    shipReleaseFreed();
    g_started = false;
}

Object3D* shipModuleAfterimageObject()
{
    return g_afterimage;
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
    bool fresh = false;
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
        fresh = true;
    }
    // Pooled model sets were tied when they were loaded.
    if (fresh) {
        shipTieGinsu(ship);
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

// The first vertex of a surface's first polygon, or false when the surface has none.
bool surfaceFirstPoint(const Object3D* node, const Surface& surface, float out[3])
{
    if (surface.polygonCount <= 0 || surface.polygonList == nullptr) {
        return false;
    }
    const int32_t polygon = surface.polygonList[0];
    if (polygon < 0 || polygon >= node->polygonCount || node->polygons == nullptr) {
        return false;
    }
    const Polygon& p = node->polygons[polygon];
    if (p.vertexCount == 0 || p.pointIndices == nullptr || p.pointIndices[0] >= node->pointCount) {
        return false;
    }
    const Vec3& v = node->points[p.pointIndices[0]];
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return true;
}

// Fighter point n (1-based), the array grown to n entries with the new ones zeroed; null for an
// n of 0 or less, which would name a point before the array, or one past any sane carrier.
FighterPoint* fighterPoint(Ship* ship, const char* surfaceName, int n)
{
    constexpr int kMaxFighterPoints = 256;
    if (n <= 0 || n > kMaxFighterPoints) {
        debugPrintf("shipWalkModelSurfaces: ship %s: fighter point number in %s refused\n", ship->name, surfaceName);
        return nullptr;
    }
    if (n > ship->fighterPointCount) {
        void* grown = std::realloc(ship->fighterPoints, static_cast<size_t>(n) * sizeof(FighterPoint));
        if (grown == nullptr) {
            return nullptr;
        }
        ship->fighterPoints = static_cast<FighterPoint*>(grown);
        std::memset(static_cast<void*>(ship->fighterPoints + ship->fighterPointCount), 0,
                    static_cast<size_t>(n - ship->fighterPointCount) * sizeof(FighterPoint));
        ship->fighterPointCount = n;
    }
    return &ship->fighterPoints[n - 1];
}

void readMeaningfulSurface(Ship* ship, Object3D* node, const Surface& surface)
{
    static constexpr const char* kStarts[kShipWeaponBanks] = {"PrimaryStart ", "SecondaryStart ", "HeavyStart ",
                                                              "Heavy2Start ", "SpecialStart "};
    static constexpr const char* kDirs[kShipWeaponBanks] = {"PrimaryDir ", "SecondaryDir ", "HeavyDir ", "Heavy2Dir ",
                                                            "SpecialDir "};
    const char* name = surface.name;
    float point[3];
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        const size_t startLength = std::strlen(kStarts[b]);
        const size_t dirLength = std::strlen(kDirs[b]);
        const bool start = std::strncmp(name, kStarts[b], startLength) == 0;
        const bool dir = !start && std::strncmp(name, kDirs[b], dirLength) == 0;
        if (!start && !dir) {
            continue;
        }
        if (!surfaceFirstPoint(node, surface, point)) {
            return;
        }
        WeaponMount* mount = weaponBankMount(&ship->banks[b], name + (start ? startLength : dirLength));
        if (mount != nullptr) {
            std::memcpy(start ? mount->position : mount->axis, point, sizeof point);
            mount->part = node;
        }
        return;
    }
    const bool fighterStart = std::strncmp(name, "FighterStart", 12) == 0;
    const bool fighterDir = !fighterStart && std::strncmp(name, "FighterDir", 10) == 0;
    if (fighterStart || fighterDir) {
        // One separator character, then the point's number.
        const char* rest = name + (fighterStart ? 12 : 10);
        if (*rest == '\0' || !surfaceFirstPoint(node, surface, point)) {
            return;
        }
        if (FighterPoint* f = fighterPoint(ship, name, std::atoi(rest + 1))) {
            std::memcpy(fighterStart ? f->start : f->direction, point, sizeof point);
            f->part = node;
        }
        return;
    }
    if (std::strcmp(name, "TractorStart") == 0 && surfaceFirstPoint(node, surface, point)) {
        std::memcpy(ship->tractorEmitter, point, sizeof point);
    }
}

}  // namespace

void shipWalkModelSurfaces(Ship* ship, Object3D* node)
{
    if (ship == nullptr || node == nullptr) {
        return;
    }
    for (int32_t i = 0; i < node->surfaceCount && node->surfaces != nullptr; ++i) {
        readMeaningfulSurface(ship, node, node->surfaces[i]);
    }
    for (Object3D* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        shipWalkModelSurfaces(ship, child);
    }
}

namespace {

// Mount axes become unit vectors from the start point towards the direction point, and every
// mount takes its bank's arc.
void finishMounts(Ship* ship)
{
    int forwardBeams = 0;
    for (WeaponBank& bank : ship->banks) {
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            WeaponMount& m = bank.mounts[i];
            Vec3 axis{m.axis[0] - m.position[0], m.axis[1] - m.position[1], m.axis[2] - m.position[2]};
            const float length = vecLength(axis);
            if (length > 0.0f) {
                axis = Vec3{axis.x / length, axis.y / length, axis.z / length};
            }
            m.axis[0] = axis.x;
            m.axis[1] = axis.y;
            m.axis[2] = axis.z;
            m.arc = bank.arc;
            m.arcCos = bank.arcCos;
            if ((bank.flags & 0x80) != 0) {
                // Forward is the part's z axis.
                float forward = axis.z;
                if (m.part != nullptr) {
                    const Mat3& o = m.part->orientation;
                    forward = o.m[2][0] * axis.x + o.m[2][1] * axis.y + o.m[2][2] * axis.z;
                }
                if (forward >= 0.0f) {
                    ++forwardBeams;
                }
            }
        }
    }
    ship->forwardBeamMounts[0] = static_cast<int16_t>(forwardBeams);
    ship->forwardBeamMounts[1] = static_cast<int16_t>(forwardBeams);
}

// The eye: the first vertex of the first polygon flagged as the camera, set by set, part by part.
void findEyePoint(Ship* ship)
{
    for (int32_t set = 0; set < ship->modelLevelCount; ++set) {
        const SceneAnimation* anim = ship->modelLevels[set];
        for (int32_t part = 0; anim != nullptr && part < anim->objectCount; ++part) {
            const Object3D* node = anim->objects[part];
            for (int32_t p = 0; node != nullptr && p < node->polygonCount; ++p) {
                const Polygon& poly = node->polygons[p];
                if ((poly.flags & kPolyCamera) != 0 && poly.vertexCount > 0 &&
                    poly.pointIndices[0] < node->pointCount) {
                    const Vec3& v = node->points[poly.pointIndices[0]];
                    ship->eye[0] = v.x;
                    ship->eye[1] = v.y;
                    ship->eye[2] = v.z;
                    return;
                }
            }
        }
    }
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

namespace {

// The texture keep flag: "-t" on the command line clears it, and every ship load then starts
// from an empty texture memory.
bool textureKeepFlag()
{
    return mainGetOptions().ship_loader_flag;
}

// Texel bytes of the textures the ship's model sets draw, each counted once.
int shipTextureMemory(const Ship* ship)
{
    std::vector<int32_t> seen;
    int bytes = 0;
    for (int32_t set = 0; set < ship->modelLevelCount && ship->modelLevels != nullptr; ++set) {
        const SceneAnimation* anim = ship->modelLevels[set];
        for (int32_t part = 0; anim != nullptr && part < anim->objectCount; ++part) {
            const Object3D* node = anim->objects[part];
            for (int32_t p = 0; node != nullptr && p < node->polygonCount; ++p) {
                const int32_t t = node->polygons[p].texture;
                if (t <= 0 || std::find(seen.begin(), seen.end(), t) != seen.end()) {
                    continue;
                }
                seen.push_back(t);
                if (const Texture* texture = textureGet(t)) {
                    bytes += 2 * texture->width * texture->height;
                }
            }
        }
    }
    return bytes;
}

// "<folder>0000.icn" when the ship's folder has icons, else the shared default set.
void loadIcon(Ship* ship)
{
    char first[64];
    char pattern[64];
    std::snprintf(first, sizeof first, "%s0000.icn", ship->folder);
    DbFile* probe = trackedDbOpen(mainResolvePath(first), "rb", __FILE__, __LINE__);
    if (probe != nullptr) {
        trackedDbClose(probe);
        std::snprintf(pattern, sizeof pattern, "%s%%04d.icn", ship->folder);
    } else {
        std::snprintf(pattern, sizeof pattern, "%s", "def%04d.gfx");
    }
    const float position[3] = {0.0f, 0.0f, 0.0f};
    ship->icon = iconLoad(1, pattern, position, 3.0f);
}

// The race effect by race letter (0 for a letter outside the table); tractor effects come with
// the tractor beam's sound sets.
void setEffectIds(Ship* ship)
{
    static constexpr struct {
        char race;
        int effect;
    } kRaceEffects[] = {{'O', 76}, {'V', 81}, {'T', 77}, {'S', 78}, {'P', 80}, {'Q', 79}};
    ship->effectIds[0] = 0;
    for (const auto& r : kRaceEffects) {
        if (ship->race == r.race) {
            ship->effectIds[0] = r.effect;
        }
    }
    for (int i = 1; i < kShipEffectIds; ++i) {
        ship->effectIds[i] = -1;
    }
}

// Switches to the state and parks it at its last frame when it plays forwards (else frame 0).
void poseState(Ship* ship, const char* state)
{
    const int index = shipFindAnimState(ship, state);
    if (index < 0 || ship->animatedModel == nullptr) {
        return;
    }
    shipSetAnimState(ship, state);
    SceneAnimation* anim = ship->animatedModel;
    if (anim->motions != nullptr && anim->current >= 0) {
        SceneMotion& motion = anim->motions[anim->current];
        motion.frame = ship->animPlayMode[index] == 1 ? static_cast<int16_t>(motion.frameCount - 1) : 0;
    }
    animEvaluate(anim);
}

// The failure return of a load: the ship freed, the loading state undone.
Ship* failLoad(Ship* ship, const char* file)
{
    debugPrintf("couldn't find object %s\n", file);
    shipFree(ship);
    shipSetReportSuppression(0);
    win_status_bar_set(1.0f, __FILE__, __LINE__, 0);
    return nullptr;
}

Ship* cameraPseudoShip(Ship* ship, float x, float y, float z)
{
    shipSetName(ship, "External Camera");
    ship->model = objNew();
    placeShip(ship, x, y, z);
    // It makes no sound of its own: no engine rumble, no collision noise.
    shipLoadSounds(ship);
    shipSetReportSuppression(0);
    return ship;
}

}  // namespace

Ship* loadShipSystems(const char* file, float x, float y, float z)
{
    if (!textureKeepFlag()) {
        textureFreeAll();
        hudResetPolygonTextures();
    }
    shipDefinitionBegin();
    Ship* ship = shipNew();
    shipSetReportSuppression(1);
    ship->hullHitsCrewFactor = 1.0f;
    const int entry = file != nullptr ? shipCatalogFind(file) : -1;
    if (entry < 0) {
        return cameraPseudoShip(ship, x, y, z);
    }
    const char* folder = shipCatalogFolder(entry);
    std::snprintf(ship->folder, sizeof ship->folder, "%s", folder);
    std::snprintf(ship->fileName, sizeof ship->fileName, "%s", file);
    char path[128];
    std::snprintf(path, sizeof path, "ships/%s/%s.shp", folder, file);
    DbFile* in = trackedDbOpen(mainResolvePath(path), "r", __FILE__, __LINE__);
    if (in == nullptr) {
        for (int i = 0; i < 3; ++i) {
            ship->maxAngularAcceleration[i] = 0.78f;
            ship->maxAngularVelocity[i] = 1.58f;
        }
        return cameraPseudoShip(ship, x, y, z);
    }
    g_loading.emplace_back(file);
    char line[256];
    while (db_fgets(line, sizeof line, in) != nullptr && line[0] != '\0') {
        shipReadDefinitionLine(ship, line);
    }
    g_loading.pop_back();
    trackedDbClose(in);
    shipDefinitionEnd(ship);
    if (ship->shields != nullptr) {
        shipLoadShieldSections(ship);
    }
    ApplyDefaultResourceParametersToShip(ship);
    MarkSystemsCutWhileCloaked(ship);
    SetDefaultTargetValues(ship);
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        startResources(ship->resources[i]);
    }
    ship->targetingMode = 1;
    shipLoadRadarImages(ship);
    if (shipLoadAnimModels(ship, folder) > 0) {
        makeModel(ship);
    }
    std::snprintf(path, sizeof path, "ships/%s/%s.lwb", folder, shipDefinitionShieldName());
    ship->shieldRecord = shieldLoad(mainResolvePath(path), x, y, z);
    if (ship->shieldRecord != nullptr) {
        ship->shieldRecord->ship = ship;
    }
    if (ship->model != nullptr) {
        ship->model->renderTable = shipDefinitionMipmapTable();
    }
    win_status_bar_set(0.25f, __FILE__, __LINE__, 0);
    if (ship->model == nullptr) {
        return failLoad(ship, file);
    }
    shipApplyScale(ship);
    findEyePoint(ship);
    win_status_bar_set(0.5f, __FILE__, __LINE__, 0);
    ship->radius = ship->model->radius;
    placeShip(ship, x, y, z);
    soundContinueAll();
    if (ship->animatedModel != nullptr) {
        shipWalkModelSurfaces(ship, ship->animatedModel->root);
    }
    shipReadDamageAreas(ship);
    shipBuildModelDamageAreas(ship);
    // The areas list their polygons under the systems: each entry's centre is taken now.
    shipComputePartCentres(ship);
    win_status_bar_set(0.75f, __FILE__, __LINE__, 0);
    soundContinueAll();
    // The mounts exist once the model's surfaces are walked: link them to their weapon systems
    // and each bank to its arc groups.
    shipLinkWeaponMounts(ship);
    finishMounts(ship);
    // The mounts come from the model's surfaces, which are read after the systems were linked
    // above: link them to their weapons now that they exist.
    shipLinkWeaponMounts(ship);
    // A model with name decals gets its emitters when the name is painted on its private parts.
    if (shipHasDecals(ship) == 0) {
        shipRefreshEmitters(ship);
    }
    placeShip(ship, x, y, z);
    loadIcon(ship);
    shipSetReportSuppression(0);
    win_status_bar_set(1.0f, __FILE__, __LINE__, 0);
    // The attack points are taken in the red pose; the green pose finds them cached.
    poseState(ship, "red");
    GetShipAttackInfo(ship);
    poseState(ship, "green");
    GetShipAttackInfo(ship);
    shipSetAnimState(ship, "default");
    debugPrintf("Ship %s consumes %d texture memory.", ship->name, shipTextureMemory(ship));
    damageParamsResolve(ship->resources, ship->resourceCount);
    shipNumberResources(ship);
    resetDamageShares(ship);
    loadPowerMacro(ship, 0);
    loadDamageMacro(ship, 0);
    cloakInstallCallbacks(ship);
    scannerInstallDefaultHooks(ship);
    tractorInstallCallbacks(ship);
    transporterInstall(ship);
    commResourceSetup(ship);
    shieldInstall(ship);
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        collectMarkers(ship, ship->resources[i]);
    }
    setEffectIds(ship);
    tractorSetEffectIds(ship);
    if (sfxGetSetting(0) != 0) {
        shipLoadSounds(ship);
    }
    // The weapons' arc groups take the difficulty's power handicap when the AI flies the ship; the
    // power field keeps the generators' total maximum output as loaded.
    resourceHandicapWeapons(ship);
    ship->powerOutputFraction = static_cast<float>(GetTotalGeneratorMaxOutput(ship));
    netResetShipSystemsSent(ship);
    return ship;
}

void shipLoadSounds(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (std::strcmp(ship->name, "External Camera") == 0 || std::strncmp(ship->name, "UNO", 3) == 0) {
        ship->flags2 |= kShip2Silent;
        return;
    }
    debugPrintf("Loading sounds for ship %s...", ship->name);
    // The effect files decode to 16-bit samples: an 8-bit pool would play them as noise.
    for (int id : kShipFixedEffects) {
        sfxPreloadId(id, 0, SOUND_MODE_16BIT);
    }
    for (int i = 0; i < kShipEffectIds; ++i) {
        if (ship->effectIds[i] > 0) {
            sfxPreloadId(ship->effectIds[i], 0, SOUND_MODE_16BIT);
        }
    }
    shipLoadBankSounds(ship);
    ship->soundsLoaded = 1;
    debugPrintf("Done!\n");
}

void shipFreeSounds(Ship* ship)
{
    // Only what was preloaded is released: a ship loaded with sound off holds nothing.
    if (ship == nullptr || ship->soundsLoaded == 0) {
        return;
    }
    ship->soundsLoaded = 0;
    for (int id : kShipFixedEffects) {
        sfxReleaseId(id);
    }
    for (int i = 0; i < kShipEffectIds; ++i) {
        if (ship->effectIds[i] > 0) {
            sfxReleaseId(ship->effectIds[i]);
        }
    }
    shipFreeBankSounds(ship);
}

void shipLoadBankSounds(Ship* ship)
{
    for (const WeaponBank& bank : ship->banks) {
        if ((bank.flags & 0xE00) == 0 && bank.fireSound != -1) {
            sfxPreloadId(bank.fireSound, 0, SOUND_MODE_16BIT);
        }
    }
}

void shipFreeBankSounds(Ship* ship)
{
    for (const WeaponBank& bank : ship->banks) {
        if ((bank.flags & 0xE00) == 0 && bank.fireSound != -1) {
            sfxReleaseId(bank.fireSound);
        }
    }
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

namespace {

// Every part of every model set and the model itself at the cloak's visibility floor.
void lowerVisibility(Ship* ship, float floor)
{
    for (int32_t set = 0; set < ship->modelLevelCount && ship->modelLevels != nullptr; ++set) {
        const SceneAnimation* anim = ship->modelLevels[set];
        for (int32_t part = 0; anim != nullptr && part < anim->objectCount; ++part) {
            if (anim->objects[part] != nullptr) {
                anim->objects[part]->visibility = floor;
            }
        }
    }
    ship->model->visibility = floor;
}

}  // namespace

Ship* loadShipState(const char* file, uint32_t state, float x, float y, float z)
{
    Ship* ship = loadShipSystems(file, x, y, z);
    if (ship == nullptr) {
        return nullptr;
    }
    if ((state & kShipHidden) != 0) {
        ship->flags |= kShipHidden;
        fireSetActive(ship->model, 1);  // its explosions follow the hidden state
    }
    if ((state & kShipCloaked) != 0) {
        if (shipFindResource(ship, "Cloak") != nullptr) {
            // A friendly cloaked ship stays faintly visible to the player; others vanish.
            const Ship* player = shipGetPlayer();
            const bool friendly = player != nullptr && teamGetRelationship(player->team, ship->team) == 0;
            lowerVisibility(ship, friendly ? 0.25f : 0.0f);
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

namespace {

uint32_t g_combat_music_delay = 0;

}  // namespace

void shipSetCombatMusicDelay(uint32_t delay)
{
    g_combat_music_delay = delay;
}

uint32_t shipCombatMusicDelay()
{
    return g_combat_music_delay;
}
