// Naming, scale, animation states, resource lookup, crew counts and factors, the module switches,
// sound slots, sensor interference and hit points of a ship record.
#include "game/ship/ship.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/qvnet/session.h"
#include "game/scene/lw.h"
#include "game/base/clock.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource_state.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship_damage_file.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_module.h"
#include "game/ship/team.h"
#include "game/ship/shield.h"
#include "game/sound/soundfx.h"
#include "game/sound/sound.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/draw.h"
#include "zwk/text.h"

namespace {

// Numbers the tree depth first: a resource takes its index before its children, and the returned
// value is the next free index for the siblings that follow. A with children B and C, then D,
// become 0, 1, 2 and 3. Null entries use up no number.
int32_t number_resources(Resource** list, int32_t count, Ship* ship, Resource* parent, int32_t next)
{
    for (int32_t i = 0; i < count; ++i) {
        Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        r->ship = ship;
        r->parent = parent;
        r->index = next++;
        next = number_resources(r->subresources, r->numResources, ship, r, next);
    }
    return next;
}

// Searches in the same depth-first order as number_resources and compares the stored index, so the
// resources must have been numbered first. Null when no resource carries the index.
Resource* find_by_index(Resource** list, int32_t count, int32_t index)
{
    for (int32_t i = 0; i < count; ++i) {
        Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        if (r->index == index) {
            return r;
        }
        if (Resource* found = find_by_index(r->subresources, r->numResources, index)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

namespace {

uint32_t g_displayFlags = 0xFFBFFFFFu;  // every toggle but bit 22
int g_collisions = 1;
float g_friendlyCrewFactor = 1.0f;
constexpr float kMaxCrewFactor = 1.5f;

// The ResourceMatchFn behind the plain name lookups: the resource itself on a match, else null.
Resource* match_name(Resource* r, const char* name)
{
    return textSameNoCase(r->name, name) ? r : nullptr;
}

// Only the immediate parent's name is compared, and a top-level resource cannot match because its
// parent is null. The search relies on the parent links that number_resources sets, and it goes on
// below a resource that does not match.
Resource* find_with_parent(Resource* r, ResourceMatchFn match, const char* name, const char* parentName)
{
    if (r == nullptr) {
        return nullptr;
    }
    if (r->parent != nullptr && match(r, name) != nullptr && textSameNoCase(r->parent->name, parentName)) {
        return r;
    }
    for (int32_t i = 0; i < r->numResources && r->subresources != nullptr; ++i) {
        if (Resource* found = find_with_parent(r->subresources[i], match, name, parentName)) {
            return found;
        }
    }
    return nullptr;
}

// Groups 0 to 2 each map to one PeopleGroup. Group 3 of shipGetPeople is a sum over the boarding
// parties and has no single group to return, so it ends in the null case here.
PeopleGroup* people_group(Ship* ship, int group)
{
    switch (group) {
    case 0:
        return ship->crew;
    case 1:
        return shipGetMarines(ship);
    case 2:
        return ship->crew2;
    default:
        return nullptr;
    }
}

// Walks the sibling chain as well as the children, so a call on one node also scales the siblings
// chained after it.
void scale_tree(Object3D* node, float s)
{
    for (; node != nullptr; node = node->nextSibling) {
        objScale(node, s, s, s);
        scale_tree(node->firstChild, s);
    }
}

// Each part entry's centre: the average of every vertex of its listed polygons, a shared vertex
// counted once per polygon.
void compute_centres(Resource* r)
{
    if (r == nullptr) {
        return;
    }
    if (r->modelPartCount > 0 && r->modelParts != nullptr) {
        // The array is allocated once and filled again on later calls, so modelPartCount must not
        // grow after the first one. If the allocation fails, the loop below does not run and the
        // subresources are still handled.
        if (r->modelPartCentres == nullptr) {
            r->modelPartCentres =
                static_cast<float(*)[3]>(std::calloc(static_cast<size_t>(r->modelPartCount), sizeof(float[3])));
        }
        for (int32_t i = 0; r->modelPartCentres != nullptr && i < r->modelPartCount; ++i) {
            const ResourceModelPart& part = r->modelParts[i];
            double sum[3] = {0.0, 0.0, 0.0};
            int64_t n = 0;
            for (int32_t k = 0; part.object != nullptr && k < part.polygonCount; ++k) {
                const int32_t p = part.polygons[k];
                // An index outside the mesh is left out of the average instead of being read past
                // the polygon array.
                if (p < 0 || p >= part.object->polygonCount) {
                    continue;
                }
                const Polygon& poly = part.object->polygons[p];
                for (int v = 0; v < poly.vertexCount; ++v) {
                    const Vec3& pt = part.object->points[poly.pointIndices[v]];
                    for (int a = 0; a < 3; ++a) {
                        sum[a] += pt[a];
                    }
                    ++n;
                }
            }
            for (int a = 0; a < 3; ++a) {
                // Two triangles sharing an edge give n = 6, with each shared vertex weighing 2/6
                // and each outer one 1/6. A part without usable polygons gets the origin, which
                // avoids a division by zero.
                r->modelPartCentres[i][a] = n > 0 ? static_cast<float>(sum[a] / static_cast<double>(n)) : 0.0f;
            }
        }
    }
    for (int32_t i = 0; i < r->numResources && r->subresources != nullptr; ++i) {
        compute_centres(r->subresources[i]);
    }
}

}  // namespace

// The centres are computed from the mesh points as they are now, so they have to be computed again
// whenever the points change, as shipApplyScale does after scaling.
void shipComputePartCentres(Ship* ship)
{
    for (int32_t i = 0; ship != nullptr && ship->resources != nullptr && i < ship->resourceCount; ++i) {
        compute_centres(ship->resources[i]);
    }
}

void shipDecloak(Ship* ship, int value)
{
    if (ship != nullptr) {
        resourceDeactivate(ship->cloak, value);
    }
}

// At most the first four characters of the name, after a leading "TVS " is dropped: "TVS Hood" and
// "Hood" both give "Hood", and "TVS Intrepid" gives "Intr". A null name gives an empty string.
void shipDecalStem(const char* name, char out[5])
{
    out[0] = '\0';
    if (name == nullptr) {
        return;
    }
    // Five bytes hold exactly the four characters to compare and the terminator, so a shorter name
    // is compared whole and does not match.
    char prefix[5];
    std::snprintf(prefix, sizeof prefix, "%s", name);
    if (textSameNoCase(prefix, "TVS ")) {
        name += 4;
    }
    std::snprintf(out, 5, "%s", name);
}

// A null name becomes an empty one and a long name is cut to the buffer. The decals are painted
// again on each call, even when the name stays the same, and only after the new name is in place.
void shipSetName(Ship* ship, const char* name)
{
    if (ship == nullptr) {
        return;
    }
    // The name may be the ship's own (repainting it): copied aside first.
    // The whole buffer is copied: what follows the name is zeros, not whatever the stack held.
    char copy[sizeof ship->name] = {};
    std::snprintf(copy, sizeof copy, "%s", name != nullptr ? name : "");
    std::memcpy(ship->name, copy, sizeof copy);
    shipPaintDecals(ship);
}

namespace {

// The parts that ray tests meet: the highest detail level's, whatever level the ship was last
// drawn at (its damage areas are marked there, and a far level's coarse hull would let shots at a
// ship far from this copy's camera pass through it); the animated model for a ship of one level.
SceneAnimation* rayParts(const Ship* ship)
{
    if (ship->modelLevelCount > 0 && ship->modelLevels != nullptr && ship->modelLevels[0] != nullptr) {
        return ship->modelLevels[0];
    }
    return ship->animatedModel;
}

}  // namespace

// Hangs the ray-test parts below the model and tells whether it did. A caller should detach only
// after a true result: false also covers parts that already have a parent, which somebody else
// attached and still needs.
bool shipAttachParts(const Ship* ship)
{
    SceneAnimation* parts = ship != nullptr ? rayParts(ship) : nullptr;
    if (parts == nullptr || parts->root == nullptr || ship->model == nullptr || parts->root->parent != nullptr) {
        return false;
    }
    // The parts keep the pose of their last evaluation (the draw's, the ship update's, or the load's).
    objAttach(ship->model, parts->root);
    return true;
}

// Chooses the parts afresh through rayParts, so the ship's model levels must not change between
// attaching and detaching. It does not check who attached them; the result of shipAttachParts is
// what tells the caller.
void shipDetachParts(const Ship* ship)
{
    SceneAnimation* parts = ship != nullptr ? rayParts(ship) : nullptr;
    if (parts != nullptr && parts->root != nullptr) {
        objDetach(parts->root);
    }
}

// A scale of 0 or 1 leaves all meshes as they are. Otherwise the catalogue entry decides: its flag
// tells whether the models of the folder still wait for scaling, because these are shared between
// ships while the shield mesh is not.
void shipApplyScale(Ship* ship)
{
    if (ship == nullptr || ship->scale == 0.0f || ship->scale == 1.0f) {
        return;
    }
    const int entry = shipCatalogFind(ship->fileName);
    if (entry < 0) {
        debug_print("CAN'T FIND PATH INDEX TO SCALE SHIP!\n");
        return;
    }
    // The shield mesh is the ship's own: it is scaled every time.
    if (ship->shieldRecord != nullptr) {
        objScale(ship->shieldRecord->mesh, ship->scale, ship->scale, ship->scale);
    }
    // Zero means an earlier ship of this folder already scaled the shared models; a second pass
    // would multiply the scale into them again.
    if (shipCatalogNotScaled(entry) == 0) {
        return;
    }
    // Every entry of the folder shares the models: they are scaled once for all of them.
    const char* folder = shipCatalogFolder(entry);
    for (int i = 0; i < shipCatalogCount(); ++i) {
        if (textSameNoCase(shipCatalogFolder(i), folder)) {
            shipCatalogSetNotScaled(i, 0);
        }
    }
    const float s = ship->scale;
    if (ship->modelLevelCount > 0 && ship->modelLevels != nullptr) {
        for (int32_t i = 0; i < ship->modelLevelCount; ++i) {
            SceneAnimation* level = ship->modelLevels[i];
            if (level == nullptr) {
                continue;
            }
            // The order matters: the motion is scaled, then evaluated, and only then are the
            // bounds measured, so that they fit the scaled pose.
            animScale(level, s);
            animEvaluate(level);
            if (level->root != nullptr) {
                objComputeBounds(level->root);
            }
        }
        // The ship's model node takes its radius from the animated root, since the visible
        // geometry lies in the animated parts; shipSetScale then copies that radius to the ship.
        if (ship->animatedModel != nullptr && ship->animatedModel->root != nullptr && ship->model != nullptr) {
            ship->model->radius = ship->animatedModel->root->radius;
        }
    } else if (ship->model != nullptr) {
        scale_tree(ship->model, s);
        objComputeBounds(ship->model);
    }
    // The part centres were averaged from the points before scaling and would otherwise stay at
    // the old size.
    shipComputePartCentres(ship);
    // The shield mesh, scaled on every call, joins here once shields are built.
}

// The radius is taken from the model even when shipApplyScale returned early, so a ship whose
// shared models were scaled before still gets the right one.
void shipSetScale(Ship* ship, float scale)
{
    if (ship == nullptr) {
        return;
    }
    ship->scale = scale;
    shipApplyScale(ship);
    if (ship->model != nullptr) {
        ship->radius = ship->model->radius;
    }
}

// The index of the first state with the name, or -1 when there is none or when the ship, the name
// or the state table is null.
int shipFindAnimState(const Ship* ship, const char* name)
{
    for (int32_t i = 0;
         ship != nullptr && name != nullptr && ship->animStateNames != nullptr && i < ship->animStateCount; ++i) {
        if (ship->animStateNames[i] != nullptr && textSameNoCase(ship->animStateNames[i], name)) {
            return i;
        }
    }
    return -1;
}

// Switches the model to the named state and evaluates its pose. An unknown name keeps the current
// state, and the result is 1 in every case, so it cannot be used to learn whether the state
// exists.
int shipSetAnimState(Ship* ship, const char* name)
{
    if (ship == nullptr || ship->animatedModel == nullptr) {
        return 1;
    }
    const int current = ship->animState;
    const bool same =
        current >= 0 && current < ship->animStateCount && textSameNoCase(ship->animStateNames[current], name);
    if (!same) {
        const int next = shipFindAnimState(ship, name);
        if (next >= 0) {
            SceneAnimation* a = ship->animatedModel;
            // Two states that use the same file and play mode are the same motion under two names.
            // The frame is then carried over, so that the model does not jump back to the start of
            // the motion.
            const bool keepFrame = current >= 0 && current < ship->animStateCount && ship->animStateFiles != nullptr &&
                                   ship->animPlayMode != nullptr &&
                                   textSameNoCase(ship->animStateFiles[current], ship->animStateFiles[next]) &&
                                   ship->animPlayMode[current] == ship->animPlayMode[next];
            // Read before sceneSetAnimation, which may change both the current motion and its
            // frame.
            const int frame = a->motions != nullptr && a->current >= 0 ? a->motions[a->current].frame : 0;
            sceneSetAnimation(a, next, ship->animPlayMode != nullptr ? ship->animPlayMode[next] : 0);
            if (keepFrame && a->motions != nullptr && a->current >= 0) {
                a->motions[a->current].frame = static_cast<int16_t>(frame);
            }
            ship->animState = next;
        }
    }
    // Runs even when the state did not change, so the parts' pose matches the current frame after
    // each call.
    animEvaluate(ship->animatedModel);
    return 1;
}

float shipGetAnimRadius(const Ship* ship)
{
    if (ship == nullptr || ship->animatedModel == nullptr || ship->animatedModel->root == nullptr) {
        return 0.0f;
    }
    return ship->animatedModel->root->radius;
}

// Tests the resource before its children and returns what the match function returned, which need
// not be the resource it was given. The first match in depth-first order wins.
Resource* resourceFindBy(Resource* resource, ResourceMatchFn match, const char* name)
{
    if (resource == nullptr || match == nullptr) {
        return nullptr;
    }
    if (Resource* found = match(resource, name)) {
        return found;
    }
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        if (Resource* found = resourceFindBy(resource->subresources[i], match, name)) {
            return found;
        }
    }
    return nullptr;
}

Resource* shipFindResourceBy(Ship* ship, ResourceMatchFn match, const char* name)
{
    for (int32_t i = 0; ship != nullptr && ship->resources != nullptr && i < ship->resourceCount; ++i) {
        if (Resource* found = resourceFindBy(ship->resources[i], match, name)) {
            return found;
        }
    }
    return nullptr;
}

// The null check belongs here because shipFindResourceBy passes the name on to the match function
// untested.
Resource* shipFindResource(Ship* ship, const char* name)
{
    return name != nullptr ? shipFindResourceBy(ship, match_name, name) : nullptr;
}

// Finds a resource whose name is not unique in the ship by also asking for its direct parent's
// name. A grandparent's name does not count.
Resource* shipFindResourceWithParentBy(Ship* ship, ResourceMatchFn match, const char* name, const char* parentName)
{
    if (match == nullptr || name == nullptr || parentName == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; ship != nullptr && ship->resources != nullptr && i < ship->resourceCount; ++i) {
        if (Resource* found = find_with_parent(ship->resources[i], match, name, parentName)) {
            return found;
        }
    }
    return nullptr;
}

Resource* shipFindResourceWithParent(Ship* ship, const char* name, const char* parentName)
{
    return shipFindResourceWithParentBy(ship, match_name, name, parentName);
}

// The number of people of a category in groups 0 to 2, or summed over all boarding parties for
// group 3. A ship without crew gives 0 for every group, its marines and boarding parties included.
int shipGetPeople(Ship* ship, int group, int category)
{
    if (ship == nullptr || ship->crew == nullptr) {
        return 0;
    }
    if (group < 0 || group > 3) {
        std::fprintf(stderr, "Invalid group specified in shipGetPeople.\n");
        return 0;
    }
    if (group == 3) {
        int n = 0;
        for (const BoardingParty* p = shipGetBoardingParties(ship); p != nullptr; p = p->next) {
            n += PeopleGetQuantity(p->group, category);
        }
        return n;
    }
    PeopleGroup* g = people_group(ship, group);
    return g != nullptr ? PeopleGetQuantity(g, category) : 0;
}

void shipSetPeople(Ship* ship, int value, int group, int category)
{
    if (ship == nullptr) {
        return;
    }
    // Group 3 can be read but not set: it is a total over several boarding parties, with no single
    // group to write to.
    if (group < 0 || group > 2) {
        std::fprintf(stderr, "Invalid group specified in shipSetPeople.\n");
        return;
    }
    PeopleSetQuantity(people_group(ship, group), category, value);
}

// The friendly factor applies only to ships friendly to the player's. It is multiplied by the two
// people factors and the share of healthy crew: 1.2 with factors 0.9 and 1.0 and 80 of 100 healthy
// gives 1.2 * 0.9 * 1.0 * 0.8 = 0.864. Without a crew or with maxCrew 0 the base alone is
// returned.
float shipGetCrewFactor(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0f;
    }
    const Ship* player = shipGetPlayer();
    float base = 1.0f;
    if (player != nullptr && teamGetRelationship(ship->team, player->team) == kTeamFriendly) {
        base = g_friendlyCrewFactor;
    }
    const int m = ship->maxCrew;
    if (ship->crew != nullptr && m != 0) {
        int healthy = PeopleGetQuantity(ship->crew, 0);
        // Crew beyond the maximum brings no bonus: 120 healthy with maxCrew 100 count as 100.
        healthy = healthy < m ? healthy : m;
        base *= peopleGetFactor(ship->crew, 0) * peopleGetFactor(ship->crew, 1) * static_cast<float>(healthy) /
                static_cast<float>(m);
    }
    return base;
}

float shipGetMaxCrewFactor()
{
    return kMaxCrewFactor;
}

void shipSetFriendlyCrewFactor(float factor)
{
    g_friendlyCrewFactor = factor;
}

float shipGetFriendlyCrewFactor()
{
    return g_friendlyCrewFactor;
}

uint32_t shipGetDisplayFlags()
{
    return g_displayFlags;
}

void shipSetDisplayFlags(uint32_t flags)
{
    g_displayFlags = flags;
}

void shipCollisionsOn()
{
    g_collisions = 1;
}

void shipCollisionsOff()
{
    g_collisions = 0;
}

int shipCollisionsEnabled()
{
    return g_collisions;
}

// The player's ship and all others use different files for the same base name, told apart by
// extension. The buffer must hold 260 bytes; the result is 1 for the player's ship.
int shipSoundFileName(const Ship* ship, const char* base, char* out)
{
    const bool player = ship != nullptr && ship == shipGetPlayer();
    std::snprintf(out, 260, player ? "%s.sfx" : "%s.efx", base != nullptr ? base : "");
    return player ? 1 : 0;
}

// Replaces the sound in the slot and returns 1 on success. The slot is written only once the load
// has succeeded, so after a failed load it is empty: its former sound has been deleted by then.
int shipLoadSound(Ship* ship, Sound** slot, const char* base, int typeFlags, int modeFlags, int buffers, int bufferSize,
                  const ShipSoundHooks* hooks)
{
    if (slot == nullptr) {
        return 0;
    }
    if (*slot != nullptr) {
        soundDelete(*slot);
        *slot = nullptr;
    }
    char file[260];
    const int player = shipSoundFileName(ship, base, file);
    // Other ships' sounds are heard from where the ship is: volume and pan follow it.
    Sound* sound = soundAllocate(static_cast<uint32_t>(typeFlags), player != 0 ? modeFlags : (modeFlags | 6));
    if (sound == nullptr) {
        return 0;
    }
    // Either value at -1 leaves the read buffers at their defaults. The setting is made before
    // soundLoad so that it is in force when the file is opened.
    if (buffers != -1 && bufferSize != -1) {
        soundSetReadBuffers(sound, buffers, bufferSize);
    }
    const int error = soundLoad(sound, file);
    if (error != 0) {
        if (player != 0) {
            debug_print("Couldn't find sound %s, error code %d\n", file, error);
        } else {
            debug_print("Couldn't find sound %s\n", file);
        }
        soundDelete(sound);
        return 0;
    }
    if (hooks != nullptr && hooks->io != nullptr) {
        const SoundFileIO& io = *hooks->io;
        soundSetFileIO(sound, io.open, io.close, io.read, io.write, io.seek, io.tell, io.length);
    }
    // A sound that frees itself when done would leave a dangling pointer in the slot; the end
    // callback gives the owner the chance to clear it, as shipSoundEndClearsSlot does.
    if (hooks != nullptr && (typeFlags & SOUND_TYPE_FREE_WHEN_DONE) != 0) {
        soundSetEndCallback(sound, hooks->onEnd, hooks->endValue);
    }
    *slot = sound;
    // Only the player's sound starts at once; for another ship the sound is loaded and left for
    // the caller to play.
    if (player != 0) {
        // Effect id 0 with an occupied slot starts the slot's own sound.
        sfxPlay(slot, 0, 0, 0, 0, 0, 0, 0);
    }
    return 1;
}

// An end callback for shipLoadSound's hooks. The value is the address of the slot itself, not of
// the sound, so the slot must outlive the sound.
void shipSoundEndClearsSlot(intptr_t slot, int)
{
    Sound** const held = reinterpret_cast<Sound**>(slot);
    if (held != nullptr) {
        *held = nullptr;
    }
}

// Runs one disturbance at a time on a sensor image and returns 1 while it lasts. The state is
// allocated on first use and kept in the caller's pointer; its endTime is -1 when idle, 0 when
// running without a time limit, else the clock time of the end.
int shipSensorInterference(Ship* ship, uint8_t* image, int rowLength, int rows, int pitch, SensorInterference** state,
                           int kinds, float factor, int duration)
{
    if (ship == nullptr || kinds == 0 || ship->sensors == nullptr || state == nullptr) {
        return 0;
    }
    if (*state == nullptr) {
        *state = static_cast<SensorInterference*>(std::calloc(1, sizeof(SensorInterference)));
        if (*state == nullptr) {
            return 0;
        }
        (*state)->endTime = -1;
    }
    SensorInterference* st = *state;
    // The product of sensor effectiveness and factor sets everything that follows: above 0.66 the
    // image stays undisturbed, up to 0.33 the effects take their strong form.
    const float x = resourceGetEffectiveness(ship->sensors) * factor;
    if (x > 0.66f) {
        return 0;
    }
    const int64_t now = timeGetMs();
    if (st->endTime == -1) {
        // The chance that a disturbance starts in this call, scaled to a 15-bit random number.
        // With x = 0.3 it is 1 - 0.4 = 0.6, so c = 19660 of 32768; at x = 0.66 it is still about
        // 12 %.
        const int c = static_cast<int>((1.0f - x * 1.3333334f) * 32767.0f);
        if (c <= 0 || (randomNext() & 0x7FFF) >= c) {
            return 0;
        }
        // With a duration of 500 the end lies 0 to 499 ms ahead. The mask drops the sign bit, so
        // the remainder cannot be negative.
        st->endTime = duration != 0 ? now + (randomNext() & 0x7FFFFFFF) % duration : 0;
        switch (kinds) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
            st->kind = kinds;
            break;
        default:
            do {
                // Draws one of the low six bits until it is one the caller allows: kinds 5 yields
                // 1 or 4. The mask must therefore contain at least one of these bits, or the loop
                // does not end.
                st->kind = 1 << ((randomNext() & 0x7FFFFFFF) % 6);
            } while ((st->kind & kinds) == 0);
            break;
        }
    }
    const bool strong = x <= 0.33f;
    const int mask = strong ? 7 : 3;
    int shifts[8];
    for (int& v : shifts) {
        // Strong shifts range from -10 to 5 and weak ones from -4 to 3. They are drawn anew in
        // each call, so the sheared picture of kind 4 keeps moving.
        v = strong ? 5 - (randomNext() & 15) : 3 - (randomNext() & 7);
    }
    // The call that finds the time over returns 1 without touching the image, and the next call
    // may start a new disturbance.
    if (st->endTime != 0 && now >= st->endTime) {
        st->endTime = -1;
        return 1;
    }
    // Set before the image is checked, so a caller without an image can still keep the state
    // running and read the kind from it.
    st->active = 1;
    if (image == nullptr || rows <= 0 || rowLength <= 0) {
        return 1;
    }
    switch (st->kind) {
    case 1:
        pixels_fill(image, rowLength, rows, pitch, 0);
        break;
    case 2: {
        const int levels = strong ? 8 : 4;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = image + static_cast<ptrdiff_t>(y) * pitch;
            for (int i = 0; i < rowLength; ++i) {
                row[i] = color_shade(randomNext() % levels, row[i]);
            }
        }
        break;
    }
    case 4: {
        int offset = 0;
        // The row is moved in place, so its pixels are read from a copy; otherwise a shift to the
        // right would read pixels already overwritten.
        std::vector<uint8_t> copy(static_cast<size_t>(rowLength));
        for (int y = 0; y < rows; ++y) {
            // The shifts add up from row to row, with the eight values repeating, so the picture
            // leans and wanders. The clamp stops at a full row length, where the row is already
            // empty.
            offset += shifts[y & 7];
            offset = offset < -rowLength ? -rowLength : (offset > rowLength ? rowLength : offset);
            uint8_t* row = image + static_cast<ptrdiff_t>(y) * pitch;
            std::memcpy(copy.data(), row, copy.size());
            for (int i = 0; i < rowLength; ++i) {
                const int from = i - offset;
                row[i] = from >= 0 && from < rowLength ? copy[static_cast<size_t>(from)] : 0;
            }
        }
        break;
    }
    case 8:
    case 16: {
        // Kind 16 puts noise on every third row only, kind 8 on every row.
        const int step = st->kind == 16 ? 3 : 1;
        for (int y = 0; y < rows; y += step) {
            uint8_t* row = image + static_cast<ptrdiff_t>(y) * pitch;
            for (int i = 0; i < rowLength; ++i) {
                const int r = randomNext();
                // The low bits decide whether a pixel is hit: strong, 5 of 8 values pass; weak, 1
                // of 4. Kind 8 on an image without padding between rows covers every pixel.
                if ((st->kind == 8 && rowLength == pitch) || (r & mask) > 2) {
                    // The noise value is taken from bits 4 and up, clear of the low bits that made
                    // the choice.
                    row[i] = static_cast<uint8_t>(r >> 4);
                }
            }
        }
        break;
    }
    // Kind 32 leaves the image as it is; it shows only in the state and the return value.
    default:
        break;
    }
    return 1;
}

// In a multiplayer game the ship's fighters go first, each through the same checks. A remote ship
// is not exploded here, but its fighters have been handled by then. A ship already dying is
// skipped, so the sequence starts once.
void shipDestroy(Ship* ship)
{
    // Only the death sequence is started here: the ship update runs it and the final explosion
    // deletes the ship, so a caller inside the ship's own AI step keeps a live agent.
    if (ship == nullptr || textSameNoCase(ship->name, "external camera") || (ship->flags & kShipDying) != 0) {
        return;
    }
    ship->explosionSeed = 0;
    if (netIsMultiplayer() != 0) {
        for (int i = 0; i < ship->fighterCount; ++i) {
            Ship* fighter = ship->fighters[i];
            if (fighter != nullptr && (fighter->flags & kShipDestroyed) == 0) {
                shipDestroy(fighter);
            }
        }
        if (netIsRemoteShip(ship) != 0) {
            return;
        }
        // The seed is stored and sent before shipExplode can draw from the generator. Outside
        // multiplayer it stays 0.
        ship->explosionSeed = randomGetSeed();
        netSendShipSeed(ship, 0);
    }
    shipExplode(ship);
}

// Reaching exactly 0 counts as destroyed: 10 points less 10 blow the ship up. A remote ship loses
// the points here too, but is not blown up by this machine.
void shipTakeHitPoints(Ship* ship, float amount)
{
    if (ship == nullptr) {
        return;
    }
    ship->hitPoints -= amount;
    if (ship->hitPoints > 0.0f) {
        return;
    }
    ship->explosionSeed = 0;
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0) {
        return;
    }
    ship->explosionSeed = static_cast<uint32_t>(randomNext());
    netSendShipSeed(ship, 1);
    shipBlowUp(ship);
}

// Must run again after resources are added, removed or reordered, since shipResourceByIndex trusts
// the stored indices.
void shipNumberResources(Ship* ship)
{
    if (ship != nullptr) {
        number_resources(ship->resources, ship->resourceCount, ship, nullptr, 0);
    }
}

Resource* shipResourceByIndex(Ship* ship, int32_t index)
{
    return ship != nullptr ? find_by_index(ship->resources, ship->resourceCount, index) : nullptr;
}

// Frees each area's list of pointers before the array that holds the lists; the resources
// themselves are not touched. The reset makes a second call harmless.
void shipFreeDamageAreas(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (int32_t i = 0; i < ship->damageAreaCount && ship->damageAreas != nullptr; ++i) {
        std::free(ship->damageAreas[i].resources);
    }
    std::free(ship->damageAreas);
    ship->damageAreas = nullptr;
    ship->damageAreaCount = 0;
}

namespace {

// One result of the screen pick. A null ship means nothing was hit, and the distance is then not a
// hit distance.
struct PickHit {
    Ship* ship = nullptr;
    Object3D* node = nullptr;
    int polygon = -1;
    float distance = 0.0f;
    Vec3 point{};
};

// The nearest ship other than `skip` whose model, with its animated parts hung below it, the ray
// through the screen pixel meets closer than `range`; with `animatedOnly` only ships that have an
// animated model take part.
PickHit pickNearestShip(const Viewport* viewport, int x, int y, const Ship* skip, float range, bool animatedOnly)
{
    PickHit hit;
    Vec3 origin;
    Vec3 direction;
    if (viewportPixelRay(viewport, x, y, &origin, &direction) == 0) {
        return hit;
    }
    // The distance starts as the range and shrinks with each nearer hit, so one comparison serves
    // both the limit and the search. Of two equal distances the first ship found stays.
    hit.distance = range;
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship == skip || ship->model == nullptr || (animatedOnly && ship->animatedModel == nullptr)) {
            continue;
        }
        const bool attached = shipAttachParts(ship);
        Object3D* node = nullptr;
        int polygon = -1;
        const float distance = objRayIntersect(origin, direction, ship->model, &polygon, &node, 0);
        // The parts come off right after the test, and only if this call hung them, so the model
        // tree is left as it was found.
        if (attached) {
            shipDetachParts(ship);
        }
        if (node != nullptr && distance >= 0.0f && distance < hit.distance) {
            hit = PickHit{ship, node, polygon, distance,
                          Vec3{origin.x + direction.x * distance, origin.y + direction.y * distance,
                               origin.z + direction.z * distance}};
        }
    }
    return hit;
}

}  // namespace

// Takes part in no exclusion: the player's own ship and ships without an animated model can be
// picked. Both outputs are written on a miss too, as null and -1.
Ship* shipPickPolygonAtScreen(Viewport* viewport, int x, int y, Object3D** outNode, int* outPolygon)
{
    const PickHit hit = viewport != nullptr && viewport->buffer != nullptr
                            ? pickNearestShip(viewport, x, y, nullptr, kNoHit, false)
                            : PickHit{};
    if (outNode != nullptr) {
        *outNode = hit.node;
    }
    if (outPolygon != nullptr) {
        *outPolygon = hit.polygon;
    }
    return hit.ship;
}

// Unlike shipPickPolygonAtScreen it leaves the outputs untouched on a miss, so the caller must
// check the returned ship first.
Ship* shipPickAtScreen(const Viewport* viewport, int x, int y, Vec3* outPoint, int* outPolygon)
{
    // The edit mode picks the ships around the player's, never the player's own.
    constexpr float kPickRange = 1.0e8f;
    const PickHit hit = pickNearestShip(viewport, x, y, shipGetPlayer(), kPickRange, true);
    if (hit.ship == nullptr) {
        return nullptr;
    }
    if (outPoint != nullptr) {
        *outPoint = hit.point;
    }
    if (outPolygon != nullptr) {
        *outPolygon = hit.polygon;
    }
    return hit.ship;
}

int shipSaveDamageAreas(Ship* ship, const DamageArea* const* areas, int count)
{
    if (ship == nullptr || ship->folder[0] == '\0') {
        debug_print("shipSaveDamageAreas: no ship folder\n");
        return -1;
    }
    // Sized once before filling: the file areas point into these inner lists, and each list is
    // complete before its pointer is taken.
    std::vector<std::vector<const char*>> names(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<DamageFileArea> fileAreas(names.size());
    for (size_t a = 0; a < names.size(); ++a) {
        const DamageArea* area = areas[a];
        const int n = area != nullptr ? area->count : 0;
        for (int i = 0; i < n; ++i) {
            // A null resource is passed on as a null name, which keeps the positions of the others
            // in the area.
            names[a].push_back(area->resources[i] != nullptr ? area->resources[i]->name : nullptr);
        }
        fileAreas[a] = DamageFileArea{names[a].data(), static_cast<int>(names[a].size())};
    }
    Object3D* const* parts = nullptr;
    int partCount = 0;
    // The parts come from the highest detail level, the one on which the damage areas are marked.
    // A ship without model levels passes no parts.
    if (ship->modelLevelCount > 0 && ship->modelLevels != nullptr && ship->modelLevels[0] != nullptr) {
        parts = ship->modelLevels[0]->objects;
        partCount = ship->modelLevels[0]->objectCount;
    }
    const std::string file = shipDamageFileName(ship->folder, ship->fileName);
    if (shipWriteDamageFile(file.c_str(), fileAreas.data(), count, parts, partCount) != 0) {
        return -1;
    }
    debug_print("Ship %s damage file saved\n", ship->name);
    return 0;
}
