/*
 * Supplies the drifting debris models that ships throw off. Named sets of models are loaded from
 * disk once and kept in a file-wide cache, and each caller gets its own cloned set, to be given
 * back through debrisFreeJunk. Emission takes two steps that share one global emitter:
 * debrisSetEmitter stores a world position, a direction and a palette of textures taken from a
 * ship system, then debrisEmit launches pieces from there using the ship's own set. The emitter
 * holds until the next debrisSetEmitter or debrisFreeAll, so it must be set before emitting from a
 * new place.
 */
#include "game/scene/debris.h"

#include "engine/lwo.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/texture.h"
#include "game/scene/objmgr.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/emitters.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The order matters: each kind takes three entries from large to small, so debrisEmit gets the
// size as index % 3. Index 4 is a medium rock, and 4 % 3 = 1.
constexpr const char* kClassFolders[kDebrisClasses] = {
    "PANEL\\LARGE", "PANEL\\MEDIUM", "PANEL\\SMALL", "ROCK\\LARGE", "ROCK\\MEDIUM",
    "ROCK\\SMALL",  "SHIP\\LARGE",   "SHIP\\MEDIUM", "SHIP\\SMALL",
};
constexpr float kTwoPi = 6.2831855f;
constexpr float kMaxSpin = 0.19634954f;  // pi / 16
constexpr uint32_t kEligibleAnyway = 0x4;
constexpr uint32_t kNotEligible = 0x100 | 0x200 | 0x2000;
constexpr uint32_t kRetexture = 0x10000;
constexpr uint32_t kTexturedSides = 0x1 | 0x2;

// Owns its name, its model arrays and the models in them. Slots 0 to counts[c] - 1 of models[c]
// are filled, and a class with no files has a null array and count 0.
struct JunkBox {
    char* name;
    int32_t counts[kDebrisClasses];
    Object3D** models[kDebrisClasses];
};

// Position and directions are in world space once debrisSetEmitter has run. The normal is the
// direction at unit length, while the direction keeps its own length, which scales the launch
// speed.
struct Emitter {
    Object3D* model;
    int32_t textures[kDebrisMaxTextures];
    int textureCount;
    Vec3 position;
    Vec3 direction;
    Vec3 normal;
    Vec3 perpendicular;
};

JunkBox g_boxes[kDebrisMaxJunkBoxes];
int g_boxCount = 0;
Emitter g_emitter = {};

void readJunkBox(JunkBox& box, const char* name)
{
    for (int c = 0; c < kDebrisClasses; ++c) {
        char folder[256];
        std::snprintf(folder, sizeof folder, "%s\\%s\\%s", "JUNKBOX", name, kClassFolders[c]);
        char pattern[272];
        std::snprintf(pattern, sizeof pattern, "%s\\*.lwo", folder);
        int n = 0;
        char** files = fileListFiles(pattern, &n);
        box.counts[c] = 0;
        // Sized for every file found, though counts[c] grows only when a model loads, so a failed
        // file leaves spare room at the end and no gap.
        box.models[c] =
            n > 0 ? static_cast<Object3D**>(std::calloc(static_cast<size_t>(n), sizeof(Object3D*))) : nullptr;
        for (int i = 0; i < n && box.models[c] != nullptr; ++i) {
            char path[512];
            std::snprintf(path, sizeof path, "%s\\%s", folder, files[i]);
            Object3D* model = objLoadModel(path, 0.0f, 0.0f, 0.0f);
            if (model == nullptr) {
                debugPrintf("debrisLoadJunkBox: cannot load %s\n", path);
                continue;
            }
            box.models[c][box.counts[c]++] = model;
        }
        fileFreeFileList(files);
    }
}

Object3D*** copyJunkBox(const JunkBox& box, int32_t** outCounts)
{
    auto** junk = static_cast<Object3D***>(std::calloc(kDebrisClasses, sizeof(Object3D**)));
    auto* counts = static_cast<int32_t*>(std::calloc(kDebrisClasses, sizeof(int32_t)));
    if (junk == nullptr || counts == nullptr) {
        // Either allocation may have succeeded alone; freeing a null pointer does nothing.
        std::free(junk);
        std::free(counts);
        debugPrintf("debrisLoadJunkBox: no memory\n");
        return nullptr;
    }
    for (int c = 0; c < kDebrisClasses; ++c) {
        const int32_t n = box.counts[c];
        // An empty class keeps its null array and zero count, which debrisEmit takes as nothing to
        // launch.
        if (n == 0) {
            continue;
        }
        junk[c] = static_cast<Object3D**>(std::calloc(static_cast<size_t>(n), sizeof(Object3D*)));
        for (int32_t i = 0; i < n && junk[c] != nullptr; ++i) {
            junk[c][i] = objCloneTree(box.models[c][i]);
            if (junk[c][i] != nullptr) {
                ++counts[c];
            }
        }
    }
    if (outCounts != nullptr) {
        *outCounts = counts;
    } else {
        std::free(counts);
    }
    return junk;
}

// The first flag overrides the excluding ones: flags 0x104 pass and 0x100 fail. The texture must
// also still resolve.
bool eligible(const Polygon& polygon)
{
    return polygon.texture > 0 && textureGet(polygon.texture) != nullptr &&
           ((polygon.flags & kEligibleAnyway) != 0 || (polygon.flags & kNotEligible) == 0);
}

// Walks siblings in the loop and children by recursion. Needs at least one emitter texture, since
// with none the clamp below would give index -1.
void retexture(Object3D* node)
{
    for (; node != nullptr; node = node->nextSibling) {
        for (int i = 0; i < node->polygonCount; ++i) {
            Polygon& polygon = node->polygons[i];
            if ((polygon.flags & kRetexture) == 0 || (polygon.flags & kTexturedSides) == 0) {
                continue;
            }
            auto pick = static_cast<int>(randomFloat(static_cast<float>(g_emitter.textureCount)));
            // Keeps the index in range should the random value reach its upper bound.
            pick = pick < g_emitter.textureCount ? pick : g_emitter.textureCount - 1;
            const int32_t texture = g_emitter.textures[pick];
            textureRelease(polygon.texture);
            textureAddRef(texture);
            polygon.texture = texture;
            const Texture* t = textureGet(texture);
            // The masks belong to the texture's size and must change with it; a width of 64 gives
            // mask 63.
            polygon.texWidthMask = static_cast<uint8_t>(t->width - 1);
            polygon.texHeightMask = static_cast<uint8_t>(t->height - 1);
        }
        retexture(node->firstChild);
    }
}

}  // namespace

// Multiplies the count of each debrisEmit call: 0.5 turns 10 pieces into 5, and 0 launches none.
double DebrisQuantityScale = 1.0;

void debrisInit() {}

Object3D*** debrisLoadJunkBox(const char* name, int32_t** outCounts)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (int b = 0; b < g_boxCount; ++b) {
        if (std::strcmp(g_boxes[b].name, name) == 0) {
            return copyJunkBox(g_boxes[b], outCounts);
        }
    }
    // With the cache full, an unknown name gets a clone of the first set instead of failing.
    if (g_boxCount >= kDebrisMaxJunkBoxes) {
        debugPrintf("Too much junk already loaded.\n");
        return copyJunkBox(g_boxes[0], outCounts);
    }
    JunkBox& box = g_boxes[g_boxCount];
    box = JunkBox{};
    box.name = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    if (box.name == nullptr) {
        debugPrintf("debrisLoadJunkBox: no memory\n");
        return nullptr;
    }
    std::strcpy(box.name, name);
    readJunkBox(box, name);
    // Counted only once the name is stored and the models are read, so a failed name allocation
    // leaves the slot free for the next call.
    ++g_boxCount;
    return copyJunkBox(box, outCounts);
}

// Takes the counts that came with the set, as they bound the walk over each class.
void debrisFreeJunk(Object3D*** junk, int32_t* counts)
{
    if (junk != nullptr) {
        for (int c = 0; c < kDebrisClasses; ++c) {
            for (int32_t i = 0; junk[c] != nullptr && counts != nullptr && i < counts[c]; ++i) {
                objFreeTree(junk[c][i]);
            }
            std::free(junk[c]);
        }
    }
    std::free(junk);
    std::free(counts);
}

void debrisFreeAll()
{
    for (int b = 0; b < g_boxCount; ++b) {
        JunkBox& box = g_boxes[b];
        for (int c = 0; c < kDebrisClasses; ++c) {
            for (int32_t i = 0; i < box.counts[c]; ++i) {
                objFreeTree(box.models[c][i]);
            }
            std::free(box.models[c]);
        }
        std::free(box.name);
        box = JunkBox{};
    }
    g_boxCount = 0;
    g_emitter = Emitter{};
}

int debrisJunkBoxCount()
{
    return g_boxCount;
}

void debrisSetEmitter(const Vec3& position, const Vec3& direction, Resource* system, Object3D* model)
{
    g_emitter.model = model;
    g_emitter.textureCount = 0;
    if (system != nullptr && system->modelPartCount > 0 && system->modelParts != nullptr) {
        const ResourceModelPart& part = system->modelParts[0];
        const Object3D* object = part.object;
        if (object != nullptr && object->polygonCount > 6 && part.polygons != nullptr) {
            // Repeated textures stay in the list, so one that covers more polygons is picked more
            // often.
            for (int i = 0; i < part.polygonCount && g_emitter.textureCount < kDebrisMaxTextures; ++i) {
                const int32_t index = part.polygons[i];
                if (index < 0 || index >= object->polygonCount) {
                    continue;
                }
                const Polygon& polygon = object->polygons[index];
                if (eligible(polygon)) {
                    g_emitter.textures[g_emitter.textureCount++] = polygon.texture;
                }
            }
        }
    }
    if (g_emitter.textureCount == 0) {
        debugPrintf("No eligible textures on resource %s.\n", system != nullptr ? system->name : "");
    }
    if (model != nullptr) {
        objPointToWorld(g_emitter.position, model, position);
        objDirectionToWorld(g_emitter.direction, model, direction);
    } else {
        g_emitter.position = position;
        g_emitter.direction = direction;
    }
    g_emitter.normal = g_emitter.direction;
    const float length = vecLength(g_emitter.normal);
    // A zero direction is left as it is, avoiding a division by zero.
    if (length > 0.0f) {
        vecScale(g_emitter.normal, g_emitter.normal, 1.0f / length);
    }
    vecAnyPerpendicular(g_emitter.perpendicular, g_emitter.normal);
}

int debrisEmitterTextureCount()
{
    return g_emitter.textureCount;
}

void debrisEmit(int classIndex, int count, float radius, float spread, float lifetime, Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    const int pieces = fastFloatToInt(count * DebrisQuantityScale);
    if (ship->junk == nullptr || ship->junkCounts == nullptr) {
        debugPrintf("Error:  %s has a debris emitter but no debris.\n", ship->name);
        return;
    }
    if (classIndex < 0 || classIndex >= kDebrisClasses) {
        debugPrintf("Box overflow:  unrecognized junkbox.\n");
        return;
    }
    const int32_t models = ship->junkCounts[classIndex];
    if (models <= 0 || ship->junk[classIndex] == nullptr) {
        return;
    }
    // 0 is large, 1 medium and 2 small.
    const int size = classIndex % 3;
    const Vec3 shipVelocity = ship->model != nullptr ? ship->model->worldVelocity : Vec3{};
    for (int piece = 0; piece < pieces; ++piece) {
        auto which = static_cast<int32_t>(randomFloat(static_cast<float>(models)));
        which = which < models ? which : models - 1;
        // A random distance along the perpendicular, turned by a random angle about the normal,
        // puts the start on a disc around the emitter that grows with the ship's scale.
        Vec3 start = g_emitter.perpendicular;
        vecScale(start, start, randomFloat(radius * ship->scale));
        vecRotateAxisAngle(start, g_emitter.normal, randomFloat(kTwoPi));
        vecAddTo(start, g_emitter.position);

        WorldObject* object = objmgrNewFromModel(ship->junk[classIndex][which], kObjTypeNone);
        if (object == nullptr) {
            return;
        }
        Object3D* m = object->model;
        // A piece may smoke or glow: its own markers make its puff streams, gone with it.
        shipScanEmitters(nullptr, m);
        objSetPivot(m, 0.0f, 0.0f, 0.0f);
        matIdentity(m->orientation);
        objSetPositionVec(m, start);
        m->tag = -1;
        m->angularVelocity = Vec3{randomFloat(kMaxSpin), randomFloat(kMaxSpin), randomFloat(kMaxSpin)};

        // Larger pieces may start slower: the factor is 3.3 to 10 for large, 6.7 to 10 for medium
        // and always 10 for small.
        const float speed = (1.0f - randomFloat(static_cast<float>(2 - size) * 0.33333334f)) * 10.0f;
        Vec3 velocity;
        vecScale(velocity, g_emitter.direction, speed);
        // Tilting by up to spread and then turning about the normal fills a cone. The turn must
        // come second, because the untilted direction lies along the normal and would not move.
        vecRotateAxisAngle(velocity, g_emitter.perpendicular, randomFloat(spread));
        vecRotateAxisAngle(velocity, g_emitter.normal, randomFloat(kTwoPi));
        // Added after the rotations, so that the cone is relative to the moving ship.
        vecAddTo(velocity, shipVelocity);
        objSetWorldVelocityVec(m, velocity);

        // Lifetime is in seconds and varies from 0.2 to 1.1 times the given value: 2 gives 400 to
        // 2200 ms.
        const auto ms = static_cast<int32_t>((randomFloat(0.9f) + 0.2f) * lifetime * 1000.0f);
        m->tag = ms;
        m->fadeTotal = ms;
        objmgrSetLocation(object, ship->sector, ship->system);
        // Without a palette the pieces keep the textures of their own models.
        if (g_emitter.textureCount > 0) {
            retexture(m);
        }
    }
}
