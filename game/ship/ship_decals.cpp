// Hull decals: a ship's name painted on its model's "decal_top" and "decal_bottom" surfaces from
// the textures named by the name's first four characters, on private copies of the parts that
// carry them (the model sets share their parts' data with every ship of the folder).
#include "engine/object.h"
#include "engine/texture.h"
#include "game/scene/lw.h"
#include "game/ship/emitters.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A texture value of 0 or below means that side has no picture. The sizes are written by
// textureFind as width, then height.
struct DecalTextures {
    int top;
    int bottom;
    int topSize[2];
    int bottomSize[2];
};

// Swaps each pointer to the old part held by the system, then recurses into its subsystems.
// shipClonePart frees the old part straight afterwards, so a pointer field missed here would
// dangle.
void repointResource(Resource* r, const Object3D* from, Object3D* to)
{
    if (r == nullptr) {
        return;
    }
    if (r->anim == from) {
        r->anim = to;
    }
    for (int32_t i = 0; i < r->numObjs && r->objs != nullptr; ++i) {
        if (r->objs[i] == from) {
            r->objs[i] = to;
        }
    }
    for (int32_t i = 0; i < r->modelPartCount && r->modelParts != nullptr; ++i) {
        if (r->modelParts[i].object == from) {
            r->modelParts[i].object = to;
        }
    }
    if (r->effectLocation != nullptr && r->effectLocation->part == from) {
        r->effectLocation->part = to;
    }
    for (int32_t i = 0; i < r->numResources && r->subresources != nullptr; ++i) {
        repointResource(r->subresources[i], from, to);
    }
}

// The surface's list holds indices into the part's own polygon array, so s has to belong to part;
// an index outside the array is skipped.
void repaintSurface(Object3D* part, const Surface& s, int texture, const int size[2])
{
    for (int32_t k = 0; k < s.polygonCount && s.polygonList != nullptr; ++k) {
        const int32_t index = s.polygonList[k];
        if (index < 0 || index >= part->polygonCount) {
            continue;
        }
        Polygon& p = part->polygons[index];
        // Only a texture number above 0 holds a reference. Dropping the old one first is fine even
        // when it equals the new one, because shipPaintDecals keeps its own reference until all
        // sets are painted.
        if (p.texture > 0) {
            textureRelease(p.texture);
        }
        p.texture = textureAddRef(texture);
        // Size minus one serves as a wrap mask: 64 gives 63 and 256 gives 255, the largest value
        // the byte holds. Such a mask only wraps properly for powers of two.
        p.texWidthMask = static_cast<uint8_t>(size[0] - 1);
        p.texHeightMask = static_cast<uint8_t>(size[1] - 1);
    }
}

// Paints the part's decal surfaces, copying the part first; the part as it is afterwards.
Object3D* paintPart(Ship* ship, SceneAnimation* anim, int32_t index, const DecalTextures& t)
{
    Object3D* part = anim->objects[index];
    bool cloned = false;
    for (int32_t s = 0; part != nullptr && s < part->surfaceCount; ++s) {
        const char* name = part->surfaces[s].name;
        const bool top = std::strcmp(name, "decal_top") == 0;
        const bool bottom = !top && std::strcmp(name, "decal_bottom") == 0;
        // A side without a texture yields 0, so its surface keeps the look it has, and a part with
        // nothing to paint is not copied.
        const int texture = top ? t.top : bottom ? t.bottom : 0;
        if (texture <= 0) {
            continue;
        }
        // Copied at most once, at the first surface that needs paint; the loop then goes on over
        // the copy's surfaces, at the same indices.
        if (!cloned) {
            Object3D* copy = shipClonePart(ship, part);
            if (copy == nullptr) {
                return part;
            }
            // The clone call has freed the old part, so the model set's entry must change before
            // anything reads it again.
            anim->objects[index] = copy;
            part = copy;
            cloned = true;
        }
        repaintSurface(part, part->surfaces[s], texture, top ? t.topSize : t.bottomSize);
    }
    return part;
}

}  // namespace

// Redirects the weapon mounts, fighter points and systems of the ship to the copy, then frees the
// original. The model set's own entry is left to the caller. Null means nothing was changed and
// the original is still valid.
Object3D* shipClonePart(Ship* ship, Object3D* part)
{
    if (ship == nullptr || part == nullptr) {
        return nullptr;
    }
    Object3D* copy = objCopyNode(part);
    if (copy == nullptr) {
        return nullptr;
    }
    copy->tag = part->tag;
    // The polygon callbacks and their user data (damage areas) move to the copy: the old part's
    // tables would run the callbacks again when it is freed.
    copy->polygonHandlers = part->polygonHandlers;
    copy->polygonHandlers2 = part->polygonHandlers2;
    part->polygonHandlers = nullptr;
    part->polygonHandlers2 = nullptr;
    for (WeaponBank& bank : ship->banks) {
        for (int32_t i = 0; i < bank.mountCount && bank.mounts != nullptr; ++i) {
            if (bank.mounts[i].part == part) {
                bank.mounts[i].part = copy;
            }
        }
    }
    for (int32_t i = 0; i < ship->fighterPointCount && ship->fighterPoints != nullptr; ++i) {
        if (ship->fighterPoints[i].part == part) {
            ship->fighterPoints[i].part = copy;
        }
    }
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        repointResource(ship->resources[i], part, copy);
    }
    // Freed last, once the handlers have moved and the ship's pointers lead to the copy.
    objFree(part);
    return copy;
}

// Takes the parts out of their hierarchy so that single ones can be replaced; shipAttachModelSet
// links them again.
void shipDetachModelSet(SceneAnimation* anim)
{
    for (int32_t i = 0; anim != nullptr && i < anim->objectCount; ++i) {
        if (anim->objects[i] != nullptr) {
            objDetach(anim->objects[i]);
        }
    }
}

// Rebuilds the hierarchy from the parent indices. With parents -1, 0, 0 the first part hangs from
// the root and the other two from the first; a missing table or an index out of range also means
// the root.
void shipAttachModelSet(SceneAnimation* anim)
{
    if (anim == nullptr || anim->root == nullptr) {
        return;
    }
    for (int32_t i = 0; i < anim->objectCount; ++i) {
        const int p = anim->parents != nullptr ? anim->parents[i] : -1;
        Object3D* parent = p < 0 || p >= anim->objectCount ? anim->root : anim->objects[p];
        if (anim->objects[i] != nullptr && parent != nullptr) {
            objAttach(parent, anim->objects[i]);
        }
    }
    // Needs the finished hierarchy, so it follows the loop.
    objComputeBounds(anim->root);
}

void shipPaintDecals(Ship* ship)
{
    if (ship == nullptr || ship->modelLevelCount <= 0 || ship->modelLevels == nullptr ||
        ship->textureFolder[0] == '\0') {
        return;
    }
    // Room for four characters and the terminator.
    char stem[5];
    shipDecalStem(ship->name, stem);
    char path[96];
    DecalTextures t{};
    std::snprintf(path, sizeof path, "%s/%stop.pcx", ship->textureFolder, stem);
    t.top = textureFind(path, nullptr, &t.topSize[0], &t.topSize[1]);
    std::snprintf(path, sizeof path, "%s/%sbot.pcx", ship->textureFolder, stem);
    t.bottom = textureFind(path, nullptr, &t.bottomSize[0], &t.bottomSize[1]);
    // One picture is enough to go on; the side without one is skipped in paintPart.
    if (t.top <= 0 && t.bottom <= 0) {
        return;
    }
    bool changed = false;
    for (int32_t set = 0; set < ship->modelLevelCount; ++set) {
        SceneAnimation* anim = ship->modelLevels[set];
        if (anim == nullptr || anim->objects == nullptr) {
            continue;
        }
        // The root keeps its place below the ship's model, if it has one there.
        shipDetachModelSet(anim);
        for (int32_t i = 0; i < anim->objectCount; ++i) {
            Object3D* before = anim->objects[i];
            // The call must stand left of the "or": the other way round, the first changed part
            // would stop all later ones from being painted.
            changed = paintPart(ship, anim, i, t) != before || changed;
        }
        shipAttachModelSet(anim);
    }
    // The polygons hold their own references now.
    textureRelease(t.top);
    textureRelease(t.bottom);
    if (changed) {
        shipRefreshEmitters(ship);
    }
}
