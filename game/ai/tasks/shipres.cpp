/*
 * Turns system and shield pointers into list indices by comparing addresses. A system's path is
 * found by climbing its parent links and looking each node up in the list that should hold it; a
 * shield section needs one lookup. Failures give -1, and most are also logged.
 */
#include "game/ai/tasks/shipres.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

int indexIn(Resource* const* list, int count, const Resource* r)
{
    // The null test in the condition makes an absent list behave like an empty one.
    for (int i = 0; list != nullptr && i < count; ++i) {
        if (list[i] == r) {
            return i;
        }
    }
    return -1;
}

}  // namespace

int ShipResourceIndices(const Ship* ship, const Resource* resource, int* indices, int max)
{
    // Filling first means that every early return, and each slot beyond the depth, already reads
    // -1.
    for (int i = 0; i < max; ++i) {
        indices[i] = -1;
    }
    if (ship == nullptr || resource == nullptr) {
        return -1;
    }
    // The climb runs from child to top while the path is stored from the top, so the depth must be
    // known first. Child 0 of top-level system 2 has depth 2: slot 1 takes 0, then slot 0 takes 2.
    int depth = 0;
    for (const Resource* r = resource; r != nullptr; r = r->parent) {
        ++depth;
    }
    if (depth > max) {
        debug_print("Resource (%s) depth (%d) too great for ShipResourceIndices!\n", resource->name, depth);
        return -1;
    }
    int slot = depth - 1;
    for (const Resource* r = resource; r != nullptr; r = r->parent, --slot) {
        // A node without a parent must be in this ship's own list, which is how a system of
        // another ship is turned away.
        const int i = r->parent != nullptr ? indexIn(r->parent->subresources, r->parent->numResources, r)
                                           : indexIn(ship->resources, ship->resourceCount, r);
        if (i < 0) {
            debug_print("Something wrong getting indices for resource %s\n", resource->name);
            // Deeper slots may already be filled, so the partial path is wiped.
            for (int k = 0; k < max; ++k) {
                indices[k] = -1;
            }
            return -1;
        }
        indices[slot] = i;
    }
    return depth;
}

int ShipShieldIndex(const Ship* ship, const Resource* shield)
{
    if (ship == nullptr || shield == nullptr) {
        return -1;
    }
    const int i = indexIn(ship->shieldSections, ship->shieldSectionCount, shield);
    if (i < 0) {
        debug_print("Shield not found for ship %s\n", ship->name);
    }
    return i;
}
