/*
 * Gives the coarser detail levels of a ship the broken looks that its level 0 model carries. For
 * each FIXED surface of a coarser piece, tie_surface finds the level 0 surfaces with the same name
 * tail and a matching area binding, and broken_copy makes copies of the piece's polygons with
 * their look. The copies gather in a vector, and append joins them to the piece once all its
 * surfaces have been visited. Areas are matched by name, because each piece numbers its own.
 */
#include "game/ship/ship_ginsu.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "engine/array.h"
#include "engine/object.h"
#include "engine/texture.h"
#include "game/scene/lw.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// A polygon's resource binding: the mask over its piece's area names and the 1-based index of a
// broken look's area (0 none).
uint32_t binding_set(uint32_t mask, int32_t index)
{
    // The index is 1-based, so area 3 sets bit 2: mask 0b0001 with index 3 gives 0b0101. The range
    // test also keeps index 0 from becoming a shift by -1.
    return mask | (index >= 1 && index <= kMaxAreas ? 1u << (index - 1) : 0u);
}

int binding_count(uint32_t mask, int32_t index)
{
    return std::popcount(mask) + (index != 0 ? 1 : 0);
}

const char* after_bang(const char* name)
{
    const char* bang = std::strchr(name, '!');
    return bang != nullptr ? bang + 1 : nullptr;
}

// The position of each of from's area names in to's list; -1 where to lacks it.
void translate(const Object3D* from, const Object3D* to, int out[kMaxAreas])
{
    // Names compare without regard to case and the first match wins. If from lists A, B and to
    // lists b, c, a, the result starts 2, 0 and the rest is -1. Positions from 32 up are ignored,
    // as a mask has no bit for them.
    const int toCount = objAreaNameCount(to);
    for (int i = 0; i < kMaxAreas; ++i) {
        out[i] = -1;
        const char* name = i < objAreaNameCount(from) ? objAreaName(from, i) : nullptr;
        for (int j = 0; name != nullptr && j < toCount && j < kMaxAreas; ++j) {
            if (strcasecmp(name, objAreaName(to, j)) == 0) {
                out[i] = j;
                break;
            }
        }
    }
}

// P's binding on S, moved into F's positions, lies within the reference polygon's binding and
// counts as many resources.
bool binding_matches(const Polygon& own, const int toRef[kMaxAreas], const Polygon& ref)
{
    // The loop below only proves that the piece's areas occur in the reference. Comparing the
    // counts first turns away a reference that binds more areas than the piece does.
    if (binding_count(own.fixedMask, own.brokenArea) != binding_count(ref.fixedMask, ref.brokenArea)) {
        return false;
    }
    const uint32_t refSet = binding_set(ref.fixedMask, ref.brokenArea);
    const uint32_t ownSet = binding_set(own.fixedMask, own.brokenArea);
    for (int i = 0; i < kMaxAreas; ++i) {
        if ((ownSet & (1u << i)) != 0 && (toRef[i] < 0 || (refSet & (1u << toRef[i])) == 0)) {
            return false;
        }
    }
    return true;
}

// The piece's position of the reference piece's area `index`, added to the piece when new; -1
// when it does not fit the 32 areas.
int own_area(Object3D* piece, const Object3D* refPiece, int index)
{
    if (index < 0 || index >= objAreaNameCount(refPiece)) {
        return -1;
    }
    // This may lengthen the piece's own name list, so building a copy changes the piece even
    // before append runs.
    const int at = objAddAreaName(piece, objAreaName(refPiece, index));
    return at >= 0 && at < kMaxAreas ? at : -1;
}

uint32_t own_mask(Object3D* piece, const Object3D* refPiece, uint32_t mask)
{
    uint32_t out = 0;
    for (int i = 0; i < kMaxAreas; ++i) {
        const int at = (mask & (1u << i)) != 0 ? own_area(piece, refPiece, i) : -1;
        out |= at >= 0 ? 1u << at : 0u;
    }
    return out;
}

// The piece's polygon with the look and binding of the reference polygon: geometry and the
// double-sided bit stay the piece's, the rest comes from the reference. Owns its vertex arrays.
Polygon broken_copy(Object3D* piece, const Polygon& own, const Object3D* refPiece, const Polygon& ref)
{
    Polygon copy = polygonDuplicate(own);
    // The texture that came with the duplicate is given back here, before the field is overwritten
    // with the reference's.
    if (copy.texture > 0) {
        textureRelease(copy.texture);
    }
    copy.flags = (ref.flags & ~kPolyDoubleSided) | (own.flags & kPolyDoubleSided);
    copy.shading = ref.shading;
    copy.colour = ref.colour;
    copy.diffuse = ref.diffuse;
    copy.specular = ref.specular;
    copy.luminosity = ref.luminosity;
    copy.alpha = ref.alpha;
    copy.seed = ref.seed;
    copy.uScroll = ref.uScroll;
    copy.vScroll = ref.vScroll;
    copy.texWidthMask = ref.texWidthMask;
    copy.texHeightMask = ref.texHeightMask;
    copy.texture = 0;
    if ((ref.flags & kPolyTextured) != 0 && own.texCoords != nullptr && ref.texture > 0) {
        // The copy holds its own texture reference, which free_copies releases if the copy never
        // reaches a piece.
        copy.texture = textureAddRef(ref.texture);
    } else if ((ref.flags & kPolyTextured) != 0) {
        // Without texture coordinates of its own the copy is drawn flat in the reference colour.
        copy.flags &= ~kPolyTextured;
        copy.shading = ref.shading == 4 ? 2 : ref.shading;
    }
    copy.fixedMask = own_mask(piece, refPiece, ref.fixedMask);
    // Goes from 1-based to 0-based for the lookup and back again. A reference value of 3 looks up
    // name 2; if the piece holds that name at position 5, the copy stores 6. An area that does not
    // fit leaves 0, meaning none.
    const int broken = ref.brokenArea > 0 ? own_area(piece, refPiece, ref.brokenArea - 1) : -1;
    copy.brokenArea = broken >= 0 ? broken + 1 : 0;
    copy.areaMask = own_mask(piece, refPiece, ref.areaMask);
    copy.brokenStart = ref.brokenStart;
    copy.brokenEnd = ref.brokenEnd;
    return copy;
}

void free_copies(std::vector<Polygon>& added)
{
    // For copies that no piece has taken over. After a successful append their arrays and textures
    // belong to the piece, and freeing them here would leave it with dangling pointers.
    for (Polygon& p : added) {
        std::free(p.vertexLight);
        std::free(p.vertexCodes);
        std::free(p.vertexNormals);
        if (p.texture > 0) {
            textureRelease(p.texture);
        }
    }
    added.clear();
}

PolygonHandler* grow_handlers(PolygonHandler* handlers, int32_t from, int32_t to)
{
    if (handlers == nullptr) {
        return nullptr;
    }
    // The zeroed allocation leaves the entries for the added polygons empty. The old table is
    // freed even when the allocation fails, and the null result then means the piece has no
    // handlers. The caller must pass a to no smaller than from.
    auto* grown = static_cast<PolygonHandler*>(std::calloc(static_cast<size_t>(to), sizeof(PolygonHandler)));
    if (grown != nullptr) {
        std::memcpy(grown, handlers, sizeof(PolygonHandler) * static_cast<size_t>(from));
    }
    std::free(handlers);
    return grown;
}

// Joins the copies to the piece's polygon array (a piece of its own from now on).
void append(Object3D* piece, std::vector<Polygon>& added)
{
    const int32_t n = piece->polygonCount;
    const int32_t total = n + static_cast<int32_t>(added.size());
    Polygon* grown = polygonArrayGrowCopy(piece->polygons, n, total);
    // On failure the piece keeps its old array and count, and just the copies are dropped.
    if (grown == nullptr) {
        free_copies(added);
        return;
    }
    for (size_t i = 0; i < added.size(); ++i) {
        // A plain assignment hands the vertex arrays and the texture reference to the new array,
        // which is why the vector is then cleared without freeing anything.
        grown[n + static_cast<int32_t>(i)] = added[i];
    }
    added.clear();
    piece->polygons = grown;
    piece->polygonHandlers = grow_handlers(piece->polygonHandlers, n, total);
    piece->polygonHandlers2 = grow_handlers(piece->polygonHandlers2, n, total);
    piece->polygonCount = total;
    // Runs last, when the polygon array and its count agree again.
    objComputeNormals(piece);
}

// The reference surface named exactly like the piece's.
const Surface* find_twin(const SceneAnimation* ref, const char* name)
{
    // The match is case-sensitive and the first one in piece order wins. The caller also uses the
    // returned address to recognise this surface among the candidates.
    for (int32_t i = 0; i < ref->objectCount; ++i) {
        const Object3D* f = ref->objects[i];
        for (int32_t s = 0; f != nullptr && s < f->surfaceCount; ++s) {
            if (std::strcmp(f->surfaces[s].name, name) == 0) {
                return &f->surfaces[s];
            }
        }
    }
    return nullptr;
}

void tie_surface(Ship* ship, const SceneAnimation* ref, Object3D* piece, const Surface& s, std::vector<Polygon>& added)
{
    const Surface* twin = find_twin(ref, s.name);
    if (twin == nullptr) {
        debug_print("No duplicate for surface %s found on %s.\n", s.name, ship->name);
        return;
    }
    // The tail is everything after the first '!', so "A!B!C" gives "B!C". It is the part of the
    // name that a surface shares with its counterparts.
    const char* tail = after_bang(s.name);
    if (tail == nullptr) {
        debug_print("Bad surface name %s.\n", s.name);
        return;
    }
    if (s.polygonCount <= 0 || s.polygonList == nullptr) {
        return;
    }
    // The first polygon's binding stands for the whole surface. The reference stays valid through
    // the loops because copies go to added, and the piece's array is not replaced until append.
    const Polygon& own = piece->polygons[s.polygonList[0]];
    for (int32_t i = 0; i < ref->objectCount; ++i) {
        const Object3D* f = ref->objects[i];
        if (f == nullptr) {
            continue;
        }
        int toRef[kMaxAreas];
        // Worked out anew for each reference piece, since the same area can have a different
        // position in each.
        translate(piece, f, toRef);
        for (int32_t u = 0; u < f->surfaceCount; ++u) {
            const Surface& counterpart = f->surfaces[u];
            const char* otherTail = after_bang(counterpart.name);
            // Skips the twin itself, which has the same tail but is the look the piece already has
            // a surface for.
            if (&counterpart == twin || otherTail == nullptr || std::strcmp(otherTail, tail) != 0 ||
                counterpart.polygonCount <= 0 || counterpart.polygonList == nullptr) {
                continue;
            }
            const Polygon& refPolygon = f->polygons[counterpart.polygonList[0]];
            if (!binding_matches(own, toRef, refPolygon)) {
                continue;
            }
            // Each matching counterpart adds a full set of copies: a surface of 4 polygons with 2
            // counterparts gains 8. All of a set take their look from the counterpart's first
            // polygon.
            for (int32_t k = 0; k < s.polygonCount; ++k) {
                const int32_t index = s.polygonList[k];
                if (index >= 0 && index < piece->polygonCount) {
                    added.push_back(broken_copy(piece, piece->polygons[index], f, refPolygon));
                }
            }
        }
    }
}

}  // namespace

// Level 0 is the reference and is only read, so a ship with fewer than two levels has nothing to
// tie. The surfaces stay as they were, so a second call would find the same matches and add the
// copies again.
void shipTieGinsu(Ship* ship)
{
    if (ship == nullptr || ship->modelLevels == nullptr || ship->modelLevelCount < 2) {
        return;
    }
    debug_print("Tying together ginsu information for %s.\n", ship->name);
    const SceneAnimation* ref = ship->modelLevels[0];
    if (ref == nullptr || ref->objects == nullptr) {
        return;
    }
    std::vector<Polygon> added;
    for (int32_t level = 1; level < ship->modelLevelCount; ++level) {
        const SceneAnimation* anim = ship->modelLevels[level];
        if (anim == nullptr || anim == ref || anim->objects == nullptr) {
            continue;
        }
        for (int32_t i = 0; i < anim->objectCount; ++i) {
            Object3D* piece = anim->objects[i];
            // The surfaces of the piece as loaded: the copies add polygons, never surfaces.
            for (int32_t s = 0; piece != nullptr && s < piece->surfaceCount; ++s) {
                const Surface& surface = piece->surfaces[s];
                // A name holding both words is passed over; the test is case-sensitive.
                if (std::strstr(surface.name, "FIXED") != nullptr && std::strstr(surface.name, "BROKEN") == nullptr) {
                    tie_surface(ship, ref, piece, surface, added);
                }
            }
            // Appending waits until all surfaces of the piece are done, so they are all matched
            // against the polygon array as loaded. It also leaves the vector empty for the next
            // piece.
            if (!added.empty()) {
                append(piece, added);
            }
        }
    }
}
