/*
 * Works out which suns, planets and moons a location holds and where they are at the current tick.
 * The bodies come from a catalogued database file or are rolled with the random generator, end up
 * in one array with parents as indexes into it, and are then placed along their orbits. Class and
 * position queries about the current system are answered from the world objects instead; for
 * another location they build a temporary array, read one thing and free it. An array owns its
 * texts and goes back through spaceFreeBodyList with its count.
 */
#include "game/space/system_bodies.h"

#include "engine/object.h"
#include "engine/sprite.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/scene/objmgr.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/icon.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/space/body.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/system_file.h"
#include "zwk/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Upper limit of the planet radii in a generated system; a radius that reaches it is not used.
constexpr float kGeneratedReach = 67098864.0f;

char* copyText(const char* text)
{
    return text != nullptr ? strdup(text) : nullptr;
}

// The copy is shallow, so on success the array takes over the text pointers and the vector's
// copies must not be freed; on failure the texts are freed here. An empty list still allocates one
// element, so null means that the allocation failed.
SystemBody* toArray(std::vector<SystemBody>& list)
{
    auto* out = static_cast<SystemBody*>(std::calloc(list.empty() ? 1 : list.size(), sizeof(SystemBody)));
    if (out != nullptr) {
        std::copy(list.begin(), list.end(), out);
    } else {
        for (SystemBody& body : list) {
            std::free(body.modelName);
            std::free(body.name);
        }
    }
    return out;
}

// The positions now: parents come first, so theirs are ready before their children's.
void placeBodies(SystemBody* list, int count)
{
    const double tick = timeGetTick20();
    for (int i = 0; i < count; ++i) {
        SystemBody& body = list[i];
        body.spare = 0.0f;
        // A sun keeps the position it came with: zero when generated, the file's value when
        // catalogued.
        if (body.type == kSystemBodySun) {
            continue;
        }
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        // A parent of -1, or one that does not stand earlier in the list, counts as the origin, so
        // a position not yet computed in this pass is not used as a centre.
        const float* centre = body.parent >= 0 && body.parent < i ? list[body.parent].position : origin;
        OrbitPositionAtTime(centre, body.position, body.angleA, body.angleB, body.major, body.minor, 0.0, body.period,
                            tick);
    }
}

// Walks the planet objects by passing the last one found back in. The number is matched against
// the record's orbit slot, so an empty slot yields null.
WorldObject* findPlanet(int number)
{
    for (WorldObject* o = objmgrFindByType(nullptr, kObjTypePlanet); o != nullptr;
         o = objmgrFindByType(o, kObjTypePlanet)) {
        const auto* body = static_cast<const SystemEditBody*>(objmgrGetDefinition(o));
        if (body != nullptr && body->orbitSlot == number) {
            return o;
        }
    }
    return nullptr;
}

// The sun (number 0) or the planet of that orbit slot among the world objects; null with the
// routine's debug line.
WorldObject* currentBody(const char* routine, int number)
{
    WorldObject* found = number == 0 ? objmgrFindByType(nullptr, kObjTypeSun) : findPlanet(number);
    if (found == nullptr) {
        if (number == 0) {
            debugPrintf("%s: Couldn't find sun\n", routine);
        } else {
            debugPrintf("%s: Couldn't find planet %d\n", routine, number);
        }
    }
    return found;
}

}  // namespace

WorldObject* spaceGetSun()
{
    for (WorldObject* o = objmgrFindByType(nullptr, kObjTypeSun); o != nullptr; o = objmgrFindByType(o, kObjTypeSun)) {
        if (o->model != nullptr && spaceIsCurrentSystem(o->quadrant, o->sector, o->system) != 0) {
            return o;
        }
    }
    return nullptr;
}

void spaceFindBodyModel(int32_t descriptor, const char** definitionName, const char** displayName)
{
    *definitionName = nullptr;
    *displayName = nullptr;
    // Bits 8 to 11 of the descriptor are the class index: 0x0305 gives class 3.
    const BodyClass* c = spaceBodyClass((descriptor >> 8) & 15);
    char** folders = objmgrGetDefinitions();
    char** names = objmgrGetDefinitionNames();
    if (c == nullptr || c->modelName == nullptr || folders == nullptr || names == nullptr) {
        return;
    }
    for (int i = 0; i < objmgrGetCount(); ++i) {
        if (textSameNoCase(folders[i], c->modelName)) {
            *definitionName = folders[i];
            *displayName = names[i];
            return;
        }
    }
}

// Steps outward through count evenly spaced radii and fills each when a draw's low byte is below
// 96, so the list may gain fewer than count bodies. Radii 100 to 500 with count 4 give candidates
// at 100, 200, 300 and 400. A minimum at or above the maximum yields nothing. The values come from
// one random sequence, so adding, dropping or reordering a draw changes the generated systems.
void spaceGenerateBodies(int parent, int type, float minRadius, float maxRadius, int count,
                         SpaceChildGenerator childGenerator, std::vector<SystemBody>& list)
{
    if (count <= 0) {
        return;
    }
    const float step = (maxRadius - minRadius) / static_cast<float>(count);
    float r = minRadius;
    int made = 0;
    const size_t first = list.size();
    while (made < count && r < maxRadius) {
        if ((randomNext() & 255) < 96) {
            SystemBody body{};
            body.descriptor = spaceRandomDescriptor(type);
            const char* definition = nullptr;
            const char* display = nullptr;
            spaceFindBodyModel(body.descriptor, &definition, &display);
            body.modelName = copyText(definition);
            body.name = copyText(display);
            body.type = type;
            body.parent = parent;
            // A draw of 0 gives 17.5 degrees and one of 32767 about -15.5; the last factor turns
            // degrees into radians.
            body.angleA = static_cast<float>((17.5 - randomNext() * 0.0010071108) * 0.017453292);
            body.angleB = static_cast<float>((17.5 - randomNext() * 0.0010071108) * 0.017453292);
            // Low bytes below 15 give a steep orbit: both tilts grow fivefold, 17.5 degrees to
            // 87.5, and angleB also changes sign.
            if ((randomNext() & 255) < 15) {
                body.angleA *= 5.0f;
                body.angleB *= -5.0f;
            }
            // The three lengths describe one ellipse whose far point lies at r from its focus. For
            // r = 1000 the half axes are 711.25 and 650 and the offset is 288.75, which is also
            // the root of 711.25 squared minus 650 squared. Changing one factor alone breaks that
            // match.
            body.major = r * 0.71125f;
            body.minor = r * 0.65f;
            body.focusOffset = r - body.major;
            // A draw of 0 gives 100 days and one of 32767 about 1100, at 86400 seconds to a day.
            body.period = static_cast<float>((randomNext() * 0.030518509 + 100.0) * 86400.0);
            list.push_back(body);
            ++made;
        }
        r += step;
    }
    // The end is fixed before the child generator runs, because that appends to the same list and
    // its bodies must not get children from this loop. Access is by index since an append may move
    // the vector's storage. With planets at 1 to 3, the first moon stands at index 4.
    const size_t last = list.size();
    if (childGenerator != nullptr) {
        for (size_t i = first; i < last; ++i) {
            childGenerator(list[i].descriptor, static_cast<int>(i), list);
        }
    }
}

// Moons lie from 5 up to 15 planet diameters out: a diameter of 2 with maxChildren 5 gives radii
// from 10 in steps of 4, below 30. The null generator ends the nesting here, and a zero diameter
// or an absent class gives no moons.
void spaceGenerateMoons(int32_t descriptor, int index, std::vector<SystemBody>& list)
{
    const float diameter = spaceClassModelDiameter(descriptor);
    const BodyClass* c = spaceBodyClass((descriptor >> 8) & 15);
    spaceGenerateBodies(index, kSystemBodyMoon, 5.0f * diameter, 15.0f * diameter, c != nullptr ? c->maxChildren : 0,
                        nullptr, list);
}

// Both outputs are left alone when no system is found, and the list pointer is tested at the end,
// so callers must start with a null list and a count of 0.
void spaceGetSystemBodies(const int quadrant[3], const int sector[3], const int system[3], SystemBody** list,
                          int* count)
{
    const int32_t key = spaceLocationKey(quadrant, sector, system);
    if (const SystemCatalogEntry* entry = spaceFindCatalogKey(key)) {
        spaceReadSystemFile(entry->fileName, list, count);
    } else if (spaceGeneratedStarAt(key) != 0) {
        const int32_t star = spaceRandomDescriptor(4);
        SystemBody sun{};
        sun.descriptor = star;
        sun.type = kSystemBodySun;
        sun.parent = -1;
        const char* definition = nullptr;
        const char* display = nullptr;
        spaceFindBodyModel(star, &definition, &display);
        // The texts are copied after this test, so leaving here has nothing to free.
        if (definition == nullptr) {
            debugPrintf("Couldn't load sun\n");
            return;
        }
        sun.modelName = copyText(definition);
        sun.name = copyText(display);
        std::vector<SystemBody> bodies;
        bodies.push_back(sun);
        // The class cannot be null here, because spaceFindBodyModel finds a definition only
        // through a class.
        const BodyClass* c = spaceBodyClass((star >> 8) & 15);
        spaceGenerateBodies(0, kSystemBodyPlanet, 50.0f * c->modelDiameter, kGeneratedReach, c->maxChildren,
                            spaceGenerateMoons, bodies);
        SystemBody* out = toArray(bodies);
        if (out == nullptr) {
            return;
        }
        *list = out;
        *count = static_cast<int>(bodies.size());
    } else {
        return;
    }
    if (*list != nullptr) {
        placeBodies(*list, *count);
    }
}

const BodyClass* spaceGetPlanetInfo(const int quadrant[3], const int sector[3], const int system[3], int number)
{
    if (spaceIsCurrentSystem(quadrant, sector, system) != 0) {
        const WorldObject* found = currentBody("spaceGetPlanetInfo", number);
        const auto* body = found != nullptr ? static_cast<const SystemEditBody*>(found->userData) : nullptr;
        return body != nullptr ? spaceBodyClass((body->descriptor >> 8) & 15) : nullptr;
    }
    SystemBody* list = nullptr;
    int count = 0;
    spaceGetSystemBodies(quadrant, sector, system, &list, &count);
    const BodyClass* result = nullptr;
    if (count == 0) {
        debugPrintf("spaceGetPlanetInfo: Couldn't find system\n");
    } else if (number < 0 || number >= count) {
        debugPrintf("spaceGetPlanetInfo: %d out of range for number of planets %d\n", number, count);
    } else {
        // The class is looked up from the descriptor's value, so the result does not depend on the
        // list freed below.
        result = spaceBodyClass((list[number].descriptor >> 8) & 15);
    }
    spaceFreeBodyList(list, count);
    return result;
}

void spaceGetPlanetPosition(const int quadrant[3], const int sector[3], const int system[3], int number, float out[3])
{
    if (spaceIsCurrentSystem(quadrant, sector, system) != 0) {
        const WorldObject* found = currentBody("spaceGetPlanetPosition", number);
        // Without a body or a model, out keeps the caller's values; for other locations it starts
        // at zero.
        if (found != nullptr && found->model != nullptr) {
            out[0] = found->model->position.x;
            out[1] = found->model->position.y;
            out[2] = found->model->position.z;
        }
        return;
    }
    out[0] = out[1] = out[2] = 0.0f;
    SystemBody* list = nullptr;
    int count = 0;
    spaceGetSystemBodies(quadrant, sector, system, &list, &count);
    if (count == 0) {
        debugPrintf("spaceGetPlanetPosition: Couldn't find system\n");
    } else if (number < 0 || number >= count) {
        debugPrintf("spaceGetPlanetPosition: %d out of range %d\n", number, count);
    } else {
        std::copy(list[number].position, list[number].position + 3, out);
    }
    spaceFreeBodyList(list, count);
}

// Measures each orbit from its own centre. Major 5 and minor 4 give a focus distance of 3 and a
// far point at 8, to which the class diameter is added; a sun has zero axes and counts by its
// diameter alone.
float spaceSystemRadius(const int quadrant[3], const int sector[3], const int system[3])
{
    SystemBody* list = nullptr;
    int count = 0;
    spaceGetSystemBodies(quadrant, sector, system, &list, &count);
    float radius = 0.0f;
    for (int i = 0; i < count; ++i) {
        const SystemBody& b = list[i];
        // A file may give a minor axis above the major one: no focus distance then, not a NaN.
        const float focus = std::sqrt(std::max(0.0f, b.major * b.major - b.minor * b.minor));
        radius = std::max(radius, focus + b.major + spaceClassModelDiameter(b.descriptor));
    }
    spaceFreeBodyList(list, count);
    return radius;
}

void spaceMakeBodyIcons(const int quadrant[3], const int sector[3], const int system[3], SpriteAnim*** sprites,
                        SystemBody** list, int* count)
{
    SystemBody* bodies = nullptr;
    int n = 0;
    *sprites = nullptr;
    *count = 0;
    spaceGetSystemBodies(quadrant, sector, system, &bodies, &n);
    if (n > 0) {
        *sprites = static_cast<SpriteAnim**>(std::calloc(static_cast<size_t>(n), sizeof(SpriteAnim*)));
    }
    for (int i = 0; i < n && *sprites != nullptr; ++i) {
        // The low byte picks the icon set: 0 to 7 are suns and 8 upward planets, both numbered
        // from 1. So 2 looks for 03sun000.icn and 10 for 03plt000.icn.
        const int t = bodies[i].descriptor & 255;
        const bool sun = t < 8;
        const int number = sun ? t + 1 : t - 7;
        const char* kind = sun ? "sun" : "plt";
        char first[32];
        std::snprintf(first, sizeof first, "%02d%s000.icn", number, kind);
        char pattern[32];
        // Icon 000 is opened merely to learn whether the set exists; otherwise the def pattern is
        // used. The doubled percent sign leaves %03d in the text for iconLoad.
        DbFile* probe = trackedDbOpen(mainResolvePath(first), "rb", __FILE__, __LINE__);
        if (probe != nullptr) {
            trackedDbClose(probe);
            std::snprintf(pattern, sizeof pattern, "%02d%s%%03d.icn", number, kind);
        } else {
            debugPrintf("Couldn't find %s\n", first);
            std::snprintf(pattern, sizeof pattern, "def%%04d.gfx");
        }
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        SpriteAnim* sprite = iconLoad(0, pattern, origin, 1.0f);
        // An icon that fails to load leaves a null entry, so sprite and body indexes still agree.
        if (sprite != nullptr) {
            spriteSetFrameRate(sprite, 7);
            spriteSetPosition(sprite, bodies[i].position);
        }
        (*sprites)[i] = sprite;
    }
    *count = n;
    if (list != nullptr) {
        *list = bodies;
    } else {
        spaceFreeBodyList(bodies, n);
    }
}

// One count serves both arrays. Either array may be null, as the sprites are after a failed
// allocation.
void spaceFreeBodySprites(SpriteAnim** sprites, SystemBody* list, int count)
{
    if (sprites != nullptr) {
        for (int i = 0; i < count; ++i) {
            if (sprites[i] != nullptr) {
                iconFree(sprites[i]);
            }
        }
        std::free(sprites);
    }
    spaceFreeBodyList(list, count);
}
