/*
 * Turns specially named surfaces of ship models into effect emitters. A scan of a part looks for
 * start surfaces, and for each one walks all the part's surfaces again for direction surfaces of
 * the same kind whose first polygon names the same systems. The two reference points give position
 * and direction, while numbers packed into the surface names give speed, rate, spread and junk
 * counts. Particle emitters are handed to the point manager; debris emitters are allocated here
 * and hung on the ship system they belong to, which then owns them.
 */
#include "game/ship/emitters.h"

#include "engine/math.h"
#include "engine/object.h"
#include "game/scene/lw.h"
#include "game/ship/pointmgr.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr float kDegrees = 0.017453293f;
constexpr float kDefaultRate = 20.0f;
constexpr float kDirectionScale = 5.0f;
constexpr float kPuffIntensity = 1.0f;
// Six times this rate cancels the starting intensity of 1, which matches the lifetime of 6000 ms.
constexpr float kPuffIntensityRate = -0.16666667f;
constexpr int32_t kPuffLifetimeMs = 6000;
constexpr float kJunkGrowth = 1.2f;

// The surface's first polygon, or null when it has none.
const Polygon* referencePolygon(const Object3D* part, const Surface& s, int32_t* index)
{
    if (s.polygonCount <= 0 || s.polygonList == nullptr) {
        return nullptr;
    }
    const int32_t i = s.polygonList[0];
    // The index comes from the model data, so it is checked against the part before it is used.
    if (i < 0 || i >= part->polygonCount || part->polygons == nullptr) {
        return nullptr;
    }
    *index = i;
    return &part->polygons[i];
}

bool referencePoint(const Object3D* part, const Polygon& p, Vec3& out)
{
    if (p.vertexCount == 0 || p.pointIndices == nullptr || p.pointIndices[0] >= part->pointCount) {
        return false;
    }
    out = part->points[p.pointIndices[0]];
    return true;
}

// Two marker surfaces belong together when their polygons name the same systems.
bool pairs(const Polygon& a, const Polygon& b)
{
    return a.brokenArea == b.brokenArea && a.fixedMask == b.fixedMask && a.areaMask == b.areaMask;
}

// A direction surface of the marker kind whose polygons name the same systems as the start's: its
// reference point through to.
bool partner(const Object3D* part, const Surface& dir, const char* kind, const Polygon& start, Vec3& to)
{
    int32_t index = 0;
    const Polygon* ref = std::strstr(dir.name, kind) != nullptr ? referencePolygon(part, dir, &index) : nullptr;
    return ref != nullptr && pairs(start, *ref) && referencePoint(part, *ref, to);
}

// Exactly three decimal digits.
bool threeDigits(const char* text, float* out)
{
    // Text that ends early fails at its terminator, before anything past the end is read.
    for (int i = 0; i < 3; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
    }
    *out = static_cast<float>((text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0'));
    return true;
}

// A colour word: bit 31 set holds red, green and blue bytes; otherwise the low byte is a palette
// index, which the model reader never writes for ship models: those show white.
void colourOf(uint32_t word, float out[3])
{
    if ((word & 0x80000000u) != 0) {
        out[0] = static_cast<float>((word >> 16) & 0xFF) / 255.0f;
        out[1] = static_cast<float>((word >> 8) & 0xFF) / 255.0f;
        out[2] = static_cast<float>(word & 0xFF) / 255.0f;
    } else {
        out[0] = out[1] = out[2] = 1.0f;
    }
}

int junkSlot(char letter)
{
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'L':
        return 0;
    case 'M':
        return 1;
    case 'S':
        return 2;
    default:
        return -1;
    }
}

uint8_t clampCount(float n)
{
    // Converting a float outside 0 to 255 to uint8_t is undefined in C++, so both ends are clamped
    // first; a fraction is cut off, 14.4 becoming 14.
    return n >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(n > 0.0f ? n : 0.0f);
}

// Fills one junk box from its token: a count and a size letter, whose slot and the smaller ones
// get the count growing by a fifth per slot. slot carries the last recognised slot between boxes.
void readJunkBox(const char* name, const char* token, uint8_t out[3], int* slot)
{
    // A bare 0 leaves the box empty and the carried slot as it was.
    if (std::strcmp(token, "0") == 0) {
        return;
    }
    const char* letter = token;
    while (std::isdigit(static_cast<unsigned char>(*letter)) != 0) {
        ++letter;
    }
    // The letter follows the digits, so 10M yields slot 1. A token without a known letter is
    // reported but still filled, using the slot of the box before it, or slot 0 for the first box.
    const int s = junkSlot(*letter);
    if (s < 0) {
        debug_print("Unrecognized junkbox in [%s].\n", name);
    } else {
        *slot = s;
    }
    const float n = static_cast<float>(std::atoi(token));
    float factor = 1.0f;
    // Starting at the token's own slot, 10L gives 10, 12 and 14 pieces, 10M gives 0, 10 and 12,
    // and 10S gives 0, 0 and 10.
    for (int k = *slot; k < 3; ++k) {
        out[k] = clampCount(n * factor);
        factor *= kJunkGrowth;
    }
}

// The resource a debris marker's system index names: among the top systems first, then inside
// each top system's subtree.
Resource* debrisSystem(Ship* ship, const Object3D* part, int32_t index)
{
    // Marker indices count from 1, with 0 meaning no system, while the part's area names count
    // from 0; hence the index - 1 below.
    if (index < 1 || index > objAreaNameCount(part)) {
        return nullptr;
    }
    const char* name = objAreaName(part, index - 1);
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        if (strcasecmp(ship->resources[i]->name, name) == 0) {
            return ship->resources[i];
        }
    }
    // Every top system has been tried: the depth-first search meets the subtrees in order.
    return shipFindResource(ship, name);
}

void particleStart(Ship* ship, Object3D* part, const Surface& start)
{
    int32_t u = 0;
    const Polygon* ref = referencePolygon(part, start, &u);
    Vec3 x;
    if (ref == nullptr || !referencePoint(part, *ref, x)) {
        return;
    }
    float colour[3];
    colourOf(ref->colour, colour);
    // One start surface may pair with several direction surfaces, and each pair makes an emitter
    // of its own.
    for (int32_t b = 0; b < part->surfaceCount; ++b) {
        const Surface& dir = part->surfaces[b];
        Vec3 to;
        if (!partner(part, dir, "ParticleDir", *ref, to)) {
            continue;
        }
        ParticleDirName parsed{};
        // The spread and rate are read from the direction surface's name, not the start's; without
        // the spread digits only this pair is dropped.
        if (!shipParseParticleDir(dir.name, &parsed)) {
            debug_print("shipScanEmitters: particle direction %s lacks its spread digits, skipped\n", dir.name);
            continue;
        }
        const float position[3] = {x.x, x.y, x.z};
        // The distance between the two markers sets the strength of the stream: markers 2 units
        // apart give a vector 10 units long.
        const float vector[3] = {(to.x - x.x) * kDirectionScale, (to.y - x.y) * kDirectionScale,
                                 (to.z - x.z) * kDirectionScale};
        pointmgrAddPlasmaEmitter(ship, part, ship != nullptr ? ship->model : nullptr, position, vector, u, parsed.rate,
                                 parsed.spreadDegrees * kDegrees, kPuffIntensity, kPuffIntensityRate, kPuffLifetimeMs,
                                 colour, parsed.plasma ? 1 : 0);
    }
}

void debrisStart(Ship* ship, Object3D* part, const Surface& start)
{
    if (ship == nullptr) {
        debug_print("shipScanEmitters: debris marker %s on a model without a ship, skipped\n", start.name);
        return;
    }
    int32_t u = 0;
    const Polygon* ref = referencePolygon(part, start, &u);
    Vec3 x;
    if (ref == nullptr || !referencePoint(part, *ref, x)) {
        return;
    }
    // For debris it is the start surface's name that carries the numbers, so one parse serves
    // every direction surface paired with it.
    DebrisStartName parsed{};
    shipParseDebrisStart(start.name, &parsed);
    for (int32_t b = 0; b < part->surfaceCount; ++b) {
        const Surface& dir = part->surfaces[b];
        Vec3 to;
        if (!partner(part, dir, "DebrisDir", *ref, to)) {
            continue;
        }
        // The broken area is what ties the marker to a system, so without it there is nothing to
        // hang the emitter on.
        if (ref->brokenArea == 0) {
            debug_print("***   ERROR   *** Debris emitter associated with non-broken resource.\n");
            debug_print("(Surface %s).\n", start.name);
            continue;
        }
        Resource* system = debrisSystem(ship, part, ref->brokenArea);
        if (system == nullptr) {
            debug_print("shipScanEmitters: no system of %s for debris marker %s\n", ship->name, start.name);
            continue;
        }
        auto* e = static_cast<DebrisEmitter*>(std::calloc(1, sizeof(DebrisEmitter)));
        if (e == nullptr) {
            return;
        }
        // The speed in the name is halved: 40 is stored as 20.
        e->speed = parsed.speed * 0.5f;
        e->spread = parsed.spreadDegrees * kDegrees;
        e->part = part;
        std::memcpy(e->junk, parsed.junk, sizeof e->junk);
        e->position[0] = x.x;
        e->position[1] = x.y;
        e->position[2] = x.z;
        e->direction[0] = to.x - x.x;
        e->direction[1] = to.y - x.y;
        e->direction[2] = to.z - x.z;
        // A system holds one emitter. A further matching pair, or a new scan after a refresh,
        // replaces the earlier one, which has to be freed here; calloc above and free belong
        // together.
        std::free(system->effectLocation);
        system->effectLocation = e;
    }
}

bool hasDecalSurface(const Object3D* part)
{
    for (int32_t s = 0; part != nullptr && s < part->surfaceCount; ++s) {
        // Decal names must match in full, unlike the effect markers, which may stand anywhere
        // within a surface name.
        if (std::strcmp(part->surfaces[s].name, "decal_top") == 0 ||
            std::strcmp(part->surfaces[s].name, "decal_bottom") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Reads the fields in a fixed order after the marker word: an optional _Plasma, the spread and an
// optional rate. ParticleDir_Plasma_015_030 gives plasma, 15 degrees and 30 puffs per second;
// ParticleDir_015 gives no plasma and the default rate of 20. On a false return the output may be
// partly written.
bool shipParseParticleDir(const char* name, ParticleDirName* out)
{
    const char* at = name != nullptr ? std::strstr(name, "ParticleDir") : nullptr;
    if (at == nullptr) {
        return false;
    }
    at += std::strlen("ParticleDir");
    out->plasma = std::strncmp(at, "_Plasma", 7) == 0;
    if (out->plasma) {
        at += 7;
    }
    if (*at == '_') {
        ++at;
    }
    if (!threeDigits(at, &out->spreadDegrees)) {
        return false;
    }
    at += 3;
    out->rate = kDefaultRate;
    if (*at == '_') {
        // A malformed rate is not an error; the default set above stays.
        float rate = 0.0f;
        if (threeDigits(at + 1, &rate)) {
            out->rate = rate;
        }
    }
    return true;
}

void shipParseDebrisStart(const char* name, DebrisStartName* out)
{
    *out = DebrisStartName{};
    if (name == nullptr) {
        return;
    }
    // Tokens are cut at '_' and '!', a run of them counting as one cut.
    constexpr int kWanted = 6;
    char tokens[kWanted][32] = {};
    // Counts the tokens after the marker: -1 until the one containing DebrisStart is met, 0 at it,
    // then 1 for the speed, 2 for the spread and 3 to 5 for the junk boxes. Tokens before the
    // marker are skipped, and the scan stops once the fifth is stored, which keeps found inside
    // the array.
    int found = -1;
    const char* p = name;
    while (*p != '\0' && found < kWanted - 1) {
        while (*p == '_' || *p == '!') {
            ++p;
        }
        const size_t length = std::strcspn(p, "_!");
        if (length == 0) {
            break;
        }
        char token[32];
        // Tokens are cut to 31 characters so that they fit the buffer with their terminator.
        std::snprintf(token, sizeof token, "%.*s", static_cast<int>(length < 31 ? length : 31), p);
        if (found < 0 && std::strstr(token, "DebrisStart") != nullptr) {
            found = 0;
        } else if (found >= 0) {
            ++found;
            std::memcpy(tokens[found], token, sizeof token);
        }
        p += length;
    }
    if (found < 1) {
        return;
    }
    out->speed = static_cast<float>(std::atof(tokens[1]));
    out->spreadDegrees = found >= 2 ? static_cast<float>(std::atof(tokens[2])) : 0.0f;
    // Shared by the three boxes, so that a box without a size letter can take over the slot before
    // it. For DebrisStart_40_30!10L!5 the speed is 40, the spread 30, the first box 10, 12, 14 and
    // the second 5, 6, 7.
    int slot = 0;
    for (int box = 0; box < 3 && 3 + box <= found; ++box) {
        readJunkBox(name, tokens[3 + box], out->junk[box], &slot);
    }
}

void shipScanEmitters(Ship* ship, Object3D* part)
{
    if (part == nullptr || part->surfaces == nullptr) {
        return;
    }
    for (int32_t a = 0; a < part->surfaceCount; ++a) {
        const Surface& s = part->surfaces[a];
        if (std::strstr(s.name, "ParticleStart") != nullptr) {
            particleStart(ship, part, s);
        } else if (std::strstr(s.name, "DebrisStart") != nullptr) {
            debrisStart(ship, part, s);
        }
    }
}

void shipRefreshEmitters(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // The old particle emitters must go before the scan, which only adds and would otherwise
    // double each stream. Debris emitters need no such step, as debrisStart replaces them one at a
    // time.
    pointmgrFreeShipEmitters(ship);
    for (int32_t set = 0; set < ship->modelLevelCount && ship->modelLevels != nullptr; ++set) {
        SceneAnimation* anim = ship->modelLevels[set];
        for (int32_t i = 0; anim != nullptr && i < anim->objectCount; ++i) {
            shipScanEmitters(ship, anim->objects[i]);
        }
        if (anim != nullptr && anim->root != nullptr) {
            objComputeBounds(anim->root);
        }
    }
}

int shipHasDecals(const Ship* ship)
{
    if (ship == nullptr || ship->modelLevelCount <= 0 || ship->modelLevels == nullptr ||
        ship->modelLevels[0] == nullptr) {
        return 0;
    }
    const SceneAnimation* anim = ship->modelLevels[0];
    for (int32_t i = 0; i < anim->objectCount; ++i) {
        if (hasDecalSurface(anim->objects[i])) {
            return 1;
        }
    }
    return 0;
}
