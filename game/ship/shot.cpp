/*
 * Creates, flies and ends the shots of the ships' weapons, and applies their damage to shields,
 * hulls and ships nearby. shotCreate puts a new shot on a waiting list, and shotUpdateAll moves
 * the live shots, ends those that expire and then merges the waiting list into the live one.
 * shotImpact turns a ray hit into damage and frees the shot. The graphics must be loaded with
 * shotLoadGraphic or shotRegisterModel before a weapon fires, since a shot only copies them. A
 * separate file cache serves sound data, and shotShutdown releases everything.
 */
#include "game/ship/shot.h"

#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "game/ai/plans/photonai.h"
#include "game/ai/motion/rmotion.h"
#include "game/qvnet/session.h"
#include "game/scene/fire.h"
#include "game/base/datafile.h"
#include "game/base/dlist.h"
#include "game/base/imageseq.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_module.h"
#include "game/ship/special.h"
#include "game/ship/tractor.h"
#include "game/ship/weapon.h"
#include "game/sound/soundfx.h"
#include "game/ui/options.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

namespace {

// Room for 47 characters and the terminator. Lookups cut the name in the same way, so a long name
// still finds its entry.
constexpr size_t kCacheNameSize = 48;
// The option bit of sound being switched on.
constexpr uint32_t kOptionSoundEnabled = 0x1000;

// Owns its data block, which comes from malloc. Null data with size 0 records a file that could
// not be opened.
struct CachedFile {
    char name[kCacheNameSize];
    uint8_t* data;
    int32_t size;
};

std::vector<CachedFile> g_cache;

}  // namespace

namespace {

constexpr int kSubmunitionCount = 6;
constexpr float kShotExplosionSize = 15.0f;

struct SpriteSetEntry {
    char name[7];  // graphic names are cut to 6 characters
    SpriteAnim* sprites;
};

// Owns both the copied name and the model tree until shotFreeGraphics.
struct ModelEntry {
    char* name;
    Object3D* model;
};

std::vector<SpriteSetEntry> g_sprite_sets;
ModelEntry* g_models = nullptr;
int g_model_count = 0;

// The live shots, which are moved and drawn. Shots in g_new_shots wait there until the end of
// shotUpdateAll, so a list walk never meets a shot made during it.
Shot* g_shots = nullptr;
Shot* g_new_shots = nullptr;
uint32_t g_shot_version = 0;  // see shotListVersion
// Factor on the light intensities of the shots, 1 for on and 0 for off.
double g_shot_light = 1.0;

// Pairs each weapon flag with the shot flag it becomes in shotCreate.
constexpr WeaponFlagMap kShotAttributes[] = {
    {kWeaponDissipating, kShotDissipating}, {kWeaponBleedThrough, kShotBleedThrough},
    {kWeaponSubmunitions, kShotSubmunitions}, {kWeaponShieldWeapon, kShotShieldWeapon},
    {kWeaponRadiation, kShotRadiation},
};

SpriteAnim* findSpriteSet(const char* name)
{
    for (const SpriteSetEntry& e : g_sprite_sets) {
        if (strcasecmp(e.name, name) == 0) {
            return e.sprites;
        }
    }
    return nullptr;
}

Object3D* findModel(const char* name)
{
    for (int i = 0; i < g_model_count; ++i) {
        if (strcasecmp(g_models[i].name, name) == 0) {
            return g_models[i].model;
        }
    }
    return nullptr;
}

// The head must belong to the list that holds the shot, because the unlinking may have to change
// it. The links are cleared so that the shot can join another list.
void unlinkFrom(Shot*& head, Shot* shot)
{
    dlist::unlink(head, shot);
    shot->next = shot->prev = nullptr;
}

// Releases the shot with its light, graphic and guidance. The shot must be out of its list first,
// or the list would lead into freed memory.
void freeShotRecord(Shot* shot)
{
    lightFree(shot->light);
    spriteFree(shot->sprite);
    objFreeTree(shot->model);
    DeleteShotPhotonAI(shot);
    std::free(shot);
}

void shipForgotten(Ship* ship)
{
    shotShipDied(ship);
}

// In a network game only the machine that controls the owner deals the damage, so it is not
// applied once on each machine. A shot whose owner is gone counts as not local there.
bool ownerIsLocal(const Shot* shot)
{
    return netIsMultiplayer() == 0 || (shot->owner != nullptr && netIsRemoteShip(shot->owner) == 0);
}

// The sprite, model and light each hold their own position, so this must follow each change to the
// shot's position.
void placeGraphic(Shot* shot)
{
    if (shot->sprite != nullptr) {
        spriteSetPosition(shot->sprite, shot->position);
    }
    if (shot->model != nullptr) {
        objSetPosition(shot->model, shot->position[0], shot->position[1], shot->position[2]);
    }
    if (shot->light != nullptr) {
        lightSetPositionXYZ(shot->light, shot->position[0], shot->position[1], shot->position[2]);
    }
}

void blastEveryShip(const float point[3], float amount, Ship* attacker, Ship* skip)
{
    shipBlastDamageAll(point, amount, 0.0f, attacker, skip, nullptr, 1, 0);
}

// Six shots of the owner's first Heavy2 mount fan out from the parent's position.
void releaseSubmunitions(Shot* shot)
{
    Ship* owner = shot->owner;
    WeaponBank& heavy2 = owner->banks[3];
    if (heavy2.mountCount <= 0 || heavy2.mounts == nullptr) {
        return;
    }
    WeaponMount* mount = &heavy2.mounts[0];
    // shotCreate takes the lifetime of a shot from its mount, so the bank's duration has to be
    // stored there first.
    mount->pulseDuration = heavy2.pulseDuration;
    Vec3 travel{shot->direction[0], shot->direction[1], shot->direction[2]};
    // The owner is checked again before each shot, since its mount may only be used while it
    // lives.
    for (int i = 0; i < kSubmunitionCount && shipIsAlive(owner) != 0; ++i) {
        Shot* child = shotCreate(mount);
        if (child == nullptr) {
            continue;
        }
        Vec3 heading;
        vecAnyPerpendicular(heading, travel);
        // The heading is at right angles to the parent's path, turned around it by a random angle
        // of up to a full circle. The six shots therefore spread sideways in a flat ring.
        vecRotateAxisAngle(heading, travel, randomFloat(6.2831855f));
        for (int k = 0; k < 3; ++k) {
            // shotCreate has placed the child at the weapon mount, so both positions are replaced
            // by the parent's.
            child->position[k] = child->previous[k] = shot->position[k];
            child->aim[k] = child->direction[k] = heading[k];
        }
        child->step = static_cast<float>(mainGetFrameMs() / 1000);
        placeGraphic(child);
    }
}

// True when a guided shot with submunitions has come close enough to its target to split. The
// owner, the target and the guidance must still exist, as each is read here.
bool inSubmunitionRange(const Shot* shot)
{
    if ((shot->flags & kShotSubmunitions) == 0 || shipIsAlive(shot->owner) == 0 || shot->guidance == nullptr) {
        return false;
    }
    Ship* target = PhotonAITarget(shot->guidance);
    if (shipIsAlive(target) == 0 || target->model == nullptr) {
        return false;
    }
    // A bank range of 1000 lets the shot split at 1250 units or less from the target.
    const float range = shot->owner->banks[2].range * 1.25f;
    const Vec3 p{shot->position[0], shot->position[1], shot->position[2]};
    return vecDistance(p, target->model->position) <= range;
}

// Life and death of one shot: false when it ended (and was freed).
bool shotStep(Shot* shot)
{
    shot->elapsed += mainGetFrameMs();
    if (inSubmunitionRange(shot)) {
        fireAddExplosion(nullptr, nullptr, 0, shot->position, shot->quadrant, shot->sector, shot->system,
                         kShotExplosionSize, 1, 0, 116, nullptr);
        if (ownerIsLocal(shot)) {
            blastEveryShip(shot->position, shot->strength, shot->owner, nullptr);
        }
        // Must come before shotFree, because the submunitions take their position and direction
        // from the parent.
        releaseSubmunitions(shot);
        shotFree(shot);
        return false;
    }
    if (shot->elapsed < static_cast<uint32_t>(shot->lifetime)) {
        if ((shot->flags & kShotDissipating) != 0 && shot->lifetime > 0) {
            // The strength falls in a line with the time left: 500 ms into a lifetime of 1000, an
            // initial 100 gives 501 x 100 / 1000 = 50.1, kept as 50. Only the low 16 bits of the
            // whole number are used.
            const auto whole = static_cast<int64_t>((static_cast<float>(shot->lifetime) - shot->elapsed + 1.0f) *
                                                    shot->initialStrength / static_cast<float>(shot->lifetime));
            shot->strength = static_cast<float>(whole & 0xFFFF);
        }
        return true;
    }
    // A shot that runs out of time explodes where it is, with the strength it has left.
    fireAddExplosion(nullptr, nullptr, 0, shot->position, shot->quadrant, shot->sector, shot->system,
                     kShotExplosionSize, 1, 0, 116, nullptr);
    if (ownerIsLocal(shot)) {
        blastEveryShip(shot->position, shot->strength, shot->owner, nullptr);
    }
    shotFree(shot);
    return false;
}

}  // namespace

void shotStart()
{
    // The two callbacks are added together, so testing one is enough to keep a second start from
    // registering them twice.
    if (!shipHasDeleteCallback(shipForgotten)) {
        shipAddDeleteCallback(shipForgotten);
        shipAddDiedCallback(shipForgotten);
    }
}

// Changes at the start and end of each update and whenever a live shot is freed. A caller that
// keeps a shot pointer can compare the number to learn that the list may have changed.
uint32_t shotListVersion()
{
    return g_shot_version;
}

// Null asks for the first live shot. Waiting shots are not visited, and the shot passed in must
// not have been freed.
Shot* shotNext(Shot* shot)
{
    return shot == nullptr ? g_shots : shot->next;
}

int shotCount()
{
    int n = 0;
    for (Shot* s = g_shots; s != nullptr; s = s->next) {
        ++n;
    }
    for (Shot* s = g_new_shots; s != nullptr; s = s->next) {
        ++n;
    }
    return n;
}

// Returns 0 when nothing was found, 1 for a sprite set and 2 for a model. A loaded graphic is
// found again by name, ignoring case, and sprites are tried before a model file.
int shotLoadGraphic(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    if (findSpriteSet(name) != nullptr) {
        return 1;
    }
    if (findModel(name) != nullptr) {
        return 2;
    }
    char pattern[96];
    // The doubled percent sign survives this call, so a name of BOLT gives BOLT%02d.col, which the
    // loader can fill with frame numbers.
    std::snprintf(pattern, sizeof pattern, "%s%%02d.col", name);
    if (SpriteAnim* sprites = mainLoadImageSequence(pattern, 32769, nullptr, nullptr, 0.25f)) {
        SpriteSetEntry entry{};
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        entry.sprites = sprites;
        g_sprite_sets.push_back(entry);
        return 1;
    }
    debug_print("Unable to find sprites for %s, looking for object.\n", name);
    char path[96];
    std::snprintf(path, sizeof path, "objects\\%s.lwo", name);
    Object3D* model = objLoadModel(path, 0.0f, 0.0f, 0.0f);
    if (model == nullptr) {
        debug_print("Unable to find %s.\n", path);
        return 0;
    }
    if (shotRegisterModel(name, model) == 0) {
        // After a failed registration the table does not own the model, so it is freed here.
        objFreeTree(model);
        return 0;
    }
    return 2;
}

// On success the table owns the model and keeps its own copy of the name. On failure it returns 0
// and the model stays with the caller.
int shotRegisterModel(const char* name, Object3D* model)
{
    // The array grows by 16 entries, and a count that divides by 16 means it is full: at 0 it gets
    // room for 16, at 16 for 32. If realloc fails, the old array stays valid because g_models has
    // not been changed yet.
    if (g_model_count % 16 == 0) {
        void* grown = std::realloc(g_models, sizeof(ModelEntry) * static_cast<size_t>(g_model_count + 16));
        if (grown == nullptr) {
            return 0;
        }
        g_models = static_cast<ModelEntry*>(grown);
    }
    g_models[g_model_count].name = strdup(name);
    g_models[g_model_count].model = model;
    ++g_model_count;
    return 1;
}

// Builds a shot from the settings of the mount's bank and puts it on the waiting list. It returns
// null when the mount leads to no ship, memory runs out or no graphic is loaded under the bank's
// kindName.
Shot* shotCreate(WeaponMount* mount)
{
    WeaponBank* bank = mount != nullptr ? mount->bank : nullptr;
    Ship* owner = bank != nullptr ? bank->ship : nullptr;
    if (owner == nullptr) {
        return nullptr;
    }
    // calloc leaves the pointers null and the counters at 0, which the code below relies on for
    // the parts it does not set.
    auto* shot = static_cast<Shot*>(std::calloc(1, sizeof(Shot)));
    if (shot == nullptr) {
        return nullptr;
    }
    shot->scale = 1.0f;
    shot->strength = shot->initialStrength = weaponGetStrength(mount->resource);
    shot->mount = mount;
    shot->owner = owner;
    weaponMountWorldPosition(mount, shot->position);
    std::memcpy(shot->previous, shot->position, sizeof shot->position);
    if (SpriteAnim* set = findSpriteSet(bank->kindName)) {
        shot->sprite = spriteClone(set, shot->position);
        if (shot->sprite != nullptr) {
            spriteSetFrameRate(shot->sprite, 12);
        }
    } else if (Object3D* model = findModel(bank->kindName)) {
        shot->flags |= kShotModel;
        // Each shot gets its own copy of the tree, so it can be placed, turned and freed without
        // touching the loaded model.
        shot->model = objDeepCopyTree(model);
        if (shot->model != nullptr && owner->model != nullptr) {
            shot->model->orientation = owner->model->orientation;
        }
    } else {
        debug_print("*** ERROR *** no shot graphic found for %s.\n", bank->kindName);
        // A plain free is enough, since the shot owns nothing yet and is in no list.
        std::free(shot);
        return nullptr;
    }
    shot->speed = bank->initialSpeed;
    shot->maxSpeed = bank->maxSpeed;
    shot->acceleration = bank->acceleration;
    shot->turnLimit = bank->turnLimit;
    shot->turnAcceleration = bank->turnAcceleration;
    std::memcpy(shot->aim, mount->aim, sizeof shot->aim);
    for (int i = 0; i < 3; ++i) {
        shot->velocity[i] = shot->aim[i] * shot->speed;
        shot->direction[i] = shot->aim[i];
    }
    if ((bank->flags & kWeaponSeeking) != 0) {
        // Guidance gets a target only when the owner's target is of kind 1; otherwise it starts
        // with none.
        CreatePhotonAI(shot, owner->targetKind == 1 ? owner->targetShip : nullptr, mount);
    }
    // Added with OR so that kShotModel, set above for models, is kept.
    shot->flags |= static_cast<uint8_t>(weaponTranslateFlags(bank->flags, kShotAttributes, static_cast<int>(std::size(kShotAttributes))));
    if ((shot->flags & kShotSubmunitions) != 0) {
        shot->submunitions = kSubmunitionCount;
    }
    shot->colourIndex = 0;
    dlist::pushFront(g_new_shots, shot);
    for (int i = 0; i < 3; ++i) {
        // The masks keep the sector within 0 to 3 and the system within 0 to 31; a system of 33
        // becomes 1.
        shot->sector[i] = owner->sector[i] & 3;
        shot->system[i] = owner->system[i] & 31;
    }
    shot->light = lightNew(static_cast<float>(1600.0 * g_shot_light), shot->position[0], shot->position[1],
                           shot->position[2]);
    if (shot->light != nullptr) {
        lightSetColor(shot->light, bank->colour[0], bank->colour[1], bank->colour[2]);
        lightSetRange(shot->light, 4096.0f);
    }
    shot->lifetime = mount->pulseDuration;
    weaponPlayFireSound(mount);
    return shot;
}

// Moves the live shots, steps their lights and lifetimes and then takes in the new ones. The list
// version changes before and after, so a number read during the update is out of date once it
// ends.
void shotUpdateAll()
{
    ++g_shot_version;
    for (Shot* shot = g_shots; shot != nullptr;) {
        // Read in advance, because shotStep may free this shot.
        Shot* next = shot->next;
        // Guided or straight on, as the owner's sensors hold the target this frame.
        UpdatePhotonAI(shot);
        if (shot->sprite != nullptr) {
            spriteAdvance(shot->sprite);
        }
        if (shot->light != nullptr) {
            // Makes the light pulse: it gains 1600 on each update and drops to 400 when the
            // counter reaches 8. The counter then restarts at 1, so later cycles last seven
            // updates and climb from 400 to 10000.
            if (++shot->lightCounter == 8) {
                lightSetIntensity(shot->light, static_cast<float>(400.0 * g_shot_light));
                shot->lightCounter = 1;
            } else {
                lightAddIntensity(shot->light, static_cast<float>(1600.0 * g_shot_light));
            }
        }
        // False means that the shot has been freed and must not be touched again.
        if (shotStep(shot)) {
            placeGraphic(shot);
        }
        shot = next;
    }
    // Shots made during the update fly from the next frame on.
    while (g_new_shots != nullptr) {
        Shot* shot = g_new_shots;
        unlinkFrom(g_new_shots, shot);
        dlist::pushFront(g_shots, shot);
    }
    ++g_shot_version;
}

void shotDrawAll()
{
    for (Shot* shot = g_shots; shot != nullptr; shot = shot->next) {
        if (shot->model != nullptr) {
            polyRenderObject(shot->model, 0);
        } else if (shot->sprite != nullptr) {
            spriteDraw(shot->sprite, 0.0f, 10.0f);
        }
    }
}

// Tests the stretch covered in the last step, from the previous position along the direction, so a
// fast shot cannot jump over a thin object. It returns the polygon hit, or -1 for a miss or a step
// that is not positive. outPoint is written only on a hit.
int shotRayTest(Shot* shot, Object3D* hitObject, float outPoint[3], Object3D** outObject, int rayFlags)
{
    if (shot == nullptr || hitObject == nullptr || !(shot->step > 0.0f)) {
        return -1;
    }
    const Vec3 origin{shot->previous[0], shot->previous[1], shot->previous[2]};
    const Vec3 direction{shot->direction[0], shot->direction[1], shot->direction[2]};
    int polygon = -1;
    Object3D* node = nullptr;
    const float distance = objRayIntersect(origin, direction, hitObject, &polygon, &node, rayFlags | 0x103);
    if (polygon < 0 || !(distance >= 0.0f) || distance > shot->step) {
        return -1;
    }
    // The point is pulled back by 4 percent of the step, towards where the shot came from: a hit
    // at 60 in a step of 100 gives 56.
    const float back = distance - 0.04f * shot->step;
    for (int i = 0; i < 3; ++i) {
        outPoint[i] = shot->previous[i] + shot->direction[i] * back;
    }
    if (outObject != nullptr) {
        *outObject = node;
    }
    return polygon;
}

namespace {

// Spreads the damage over the shields through weaponShieldSplit. What they cannot take goes to a
// random resource of the ship.
void shieldWeaponShot(Ship* ship, Shot* shot, float amount, bool local)
{
    int weakest = 0;
    float overflow = 0.0f;
    const float last = weaponShieldSplit(ship, amount, 0, local ? 1 : 0, &weakest, &overflow);
    if (local) {
        shieldAddGlow(ship, weakest, 70, last);
    }
    if (overflow > 0.0f) {
        shipDamageRandomResource(ship, overflow);
    }
    shipCallDamageCallbacks(ship, 1, last, shot->owner);
}

void impactExplosion(Ship* ship, const float point[3])
{
    fireAddExplosion(ship->model, nullptr, 0, point, ship->quadrant, ship->sector, ship->system, kShotExplosionSize,
                     1, 0, ship == shipGetPlayer() ? 50 : 46, nullptr);
}

}  // namespace

// Settles a possible hit. -1 means no hit, and the shot lives on; 0 means that gddsAbsorb took all
// the damage; another value is the polygon hit. For 0 or more the shot has been freed, so the
// caller must drop its pointer.
int shotImpact(Ship* ship, Shot* shot, Object3D* hitObject)
{
    if (ship == nullptr || shot == nullptr || hitObject == nullptr) {
        return -1;
    }
    const bool local = netIsMultiplayer() == 0 || (shot->owner != nullptr && netIsRemoteShip(shot->owner) == 0);
    const float remaining = gddsAbsorb(ship, shot->strength * shot->scale);
    // Written as a negation so that a value that is not a number also ends the shot.
    if (!(remaining > 0.0f)) {
        shotFree(shot);
        return 0;
    }
    shot->strength = remaining;
    Object3D* mesh = shieldGetMesh(ship);
    float point[3];
    Object3D* node = nullptr;
    int polygon = shotRayTest(shot, hitObject, point, &node, hitObject == mesh ? 0 : 0x10);
    if (polygon < 0) {
        return -1;
    }
    debug_print("Photon:  doing damage %g (%g times %g).\n", static_cast<double>(remaining),
                static_cast<double>(shot->strength), static_cast<double>(shot->scale));
    Ship* owner = shot->owner;
    // A hulk takes the damage on its hull, so a hit on the shield mesh is tested again against the
    // model. The blast that follows passes this ship as shieldSkip, so its shield does not catch
    // it.
    if ((ship->flags2 & kShip2Hulk) != 0) {
        if (hitObject == mesh) {
            polygon = shotRayTest(shot, ship->model, point, &node, 0x10);
            if (polygon < 0) {
                return -1;
            }
        }
        shipDamageAtPolygon(ship, polygon, remaining, node, owner, 1, 0);
        impactExplosion(ship, point);
        shipBlastDamageAll(point, remaining, 0.0f, owner, ship, nullptr, 1, 0);
        shotFree(shot);
        return polygon;
    }
    bool onShield = hitObject == mesh;
    Resource* facing = onShield ? shieldFacingAt(ship, point) : nullptr;
    // A facing without charge lets the shot through to the hull. The second ray replaces the
    // polygon, point and node, since those of the shield mesh mean nothing on the model.
    if (onShield && (facing == nullptr || !(facing->charge > 0.0f))) {
        polygon = shotRayTest(shot, ship->model, point, &node, 0x10);
        if (polygon < 0) {
            // The shot passed the dead facing but missed the hull, so it stays alive and remembers
            // this ship.
            shot->ignored = ship;
            return -1;
        }
        onShield = false;
    }
    if (onShield) {
        if ((shot->flags & kShotShieldWeapon) != 0) {
            shieldWeaponShot(ship, shot, remaining, local);
        } else if (local) {
            const Vec3 at{point[0], point[1], point[2]};
            const Vec3 travel{shot->direction[0], shot->direction[1], shot->direction[2]};
            shieldAbsorbHit(facing, 1, remaining, 0, at, travel, polygon, owner,
                            (shot->flags & kShotBleedThrough) != 0 ? 1 : 0, 0);
        }
        // The shot is freed on each machine, even where the damage was left to the owner's.
        shotFree(shot);
        return polygon;
    }
    if (local) {
        if ((shot->flags & kShotRadiation) != 0) {
            shipApplyRadiation(ship, 0.05f);
            sfxCasualtyReport(ship, owner);
        }
        shipDamageAtPolygon(ship, polygon, remaining, node, owner, 1, 0);
        // The push needs the hit point in the ship's own coordinates, so a copy is converted and
        // the world point is kept for the explosion.
        Vec3 local3{point[0], point[1], point[2]};
        if (ship->model != nullptr) {
            objPointToLocal(local3, ship->model, local3);
        }
        PushShipFromHitPoint(ship, ship->model, &local3.x, remaining);
        impactExplosion(ship, point);
        shipBlastDamageAll(point, remaining, 0.0f, owner, ship, nullptr, 1, 0);
    }
    shotFree(shot);
    return polygon;
}

namespace {

// Every polygon of the tree that faces the point and lies within the radius takes its share,
// falling off with the square of the distance.
void blastPolygons(Ship* ship, Object3D* tree, const Vec3& point, float amount, float radius, Ship* attacker,
                   int damageType, int flag)
{
    // Siblings are walked in the loop and children by recursion, and each node converts the point
    // into its own space.
    for (Object3D* node = tree; node != nullptr; node = node->nextSibling) {
        Vec3 local;
        objPointToLocal(local, node, point);
        for (int32_t i = 0; i < node->polygonCount; ++i) {
            const Polygon& p = node->polygons[i];
            // A result of 0 or less puts the point in or behind the polygon's plane, so the
            // polygon faces away from the blast.
            if (vecDot(p.normal, local) + p.planeD <= 0.0f) {
                continue;
            }
            Vec3 d = local;
            vecSubtract(d, p.centre);
            const float d2 = vecLengthSquared(d);
            if (d2 < radius * radius) {
                // With an amount of 100 and a radius of 10, a polygon centre 5 units away takes
                // 100 - 100 x 25 / 100 = 75.
                shipDamageAtPolygonQuiet(ship, i, amount - amount * d2 / (radius * radius), node, attacker,
                                         damageType, flag);
            }
        }
        blastPolygons(ship, node->firstChild, point, amount, radius, attacker, damageType, flag);
    }
}

}  // namespace

// Applies one blast to one ship: first the distance check, then gddsAbsorb, then the shield, and
// the hull only if the shield did not stop it. shieldSkip names a ship whose shield is passed
// over, not one that is spared.
void shipBlastDamage(Ship* ship, const float point[3], float amount, float radius, Ship* attacker, Ship* shieldSkip,
                     int damageType, int flag)
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    const Vec3 at{point[0], point[1], point[2]};
    const float reach = radius + ship->radius;
    if (vecDistance(at, ship->model->position) >= reach) {
        return;
    }
    // The machine that controls the ship works out the damage, so it is sent the full amount and
    // nothing is applied here.
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0) {
        netSendBlastDamage(ship, point, amount, radius, attacker, damageType, flag);
        return;
    }
    const float rest = gddsAbsorb(ship, amount);
    if (!(rest > 0.0f)) {
        return;
    }
    Vec3 toward = ship->model->position;
    vecSubtract(toward, at);
    const float centre = vecLength(toward);
    // A blast exactly at the ship's centre has no direction; the test avoids a division by zero.
    if (centre > 0.0f) {
        vecScale(toward, toward, 1.0f / centre);
    }
    Object3D* mesh = shieldGetMesh(ship);
    if (ship != shieldSkip && mesh != nullptr && ship->shields != nullptr && (ship->shields->flags & kResOnline) != 0) {
        int polygon = -1;
        Object3D* node = nullptr;
        // The ray runs from the blast towards the ship's centre, and a shield hit closer than the
        // radius hands the whole remaining amount to the facing there.
        const float d = objRayIntersect(at, toward, mesh, &polygon, &node, 3);
        if (polygon >= 0 && d >= 0.0f && d < radius) {
            float hit[3];
            for (int i = 0; i < 3; ++i) {
                hit[i] = point[i] + toward[i] * d;
            }
            Resource* facing = shieldFacingAt(ship, hit);
            shieldAbsorbHit(facing, 1, rest, flag, at, toward, polygon, attacker, 1, 0);
            return;
        }
    }
    // With a radius of 0 the shield test above cannot succeed and no polygon is damaged, so the
    // remaining amount only goes to the damage callbacks.
    if (radius > 0.0f) {
        blastPolygons(ship, ship->model, at, rest, radius, attacker, damageType, flag);
    }
    shipCallDamageCallbacks(ship, damageType, rest, attacker);
}

// Offers the blast to the ships in turn, leaving out the excluded one and those that are dying or
// hidden. An excluded ship is not touched, while shieldSkip only loses the cover of its shield.
void shipBlastDamageAll(const float point[3], float amount, float radius, Ship* attacker, Ship* shieldSkip,
                        Ship* excluded, int damageType, int flag)
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr;) {
        // Read before the damage is dealt, because that may remove the ship from the list.
        Ship* next = shipNext(ship);
        if (ship != excluded && (ship->flags & (0x80u | kShipDying | kShipHidden)) == 0) {
            shipBlastDamage(ship, point, amount, radius, attacker, shieldSkip, damageType, flag);
        }
        ship = next;
    }
}

void shotFree(Shot* shot)
{
    if (shot == nullptr) {
        return;
    }
    // A shot does not know which list holds it, so the live list is searched. One not found there
    // must be on the waiting list.
    bool live = false;
    for (Shot* s = g_shots; s != nullptr && !live; s = s->next) {
        live = s == shot;
    }
    unlinkFrom(live ? g_shots : g_new_shots, shot);
    // Readers only walk the live list, so freeing a waiting shot leaves the version alone.
    g_shot_version += live ? 1u : 0u;
    freeShotRecord(shot);
}

// The shots of a lost ship fly on, but their pointers to it and its mount are cleared before they
// can dangle. Both lists are covered, as a waiting shot may have the same owner.
void shotShipDied(Ship* ship)
{
    for (Shot* list : {g_shots, g_new_shots}) {
        for (Shot* s = list; s != nullptr; s = s->next) {
            if (s->owner == ship) {
                s->owner = nullptr;
                s->mount = nullptr;
            }
            if (s->ignored == ship) {
                s->ignored = nullptr;
            }
        }
    }
}

void shotFreeAll()
{
    ++g_shot_version;
    for (Shot** list : {&g_shots, &g_new_shots}) {
        while (*list != nullptr) {
            Shot* shot = *list;
            unlinkFrom(*list, shot);
            freeShotRecord(shot);
        }
    }
}

void shotFreeGraphics()
{
    for (SpriteSetEntry& e : g_sprite_sets) {
        spriteFree(e.sprites);
    }
    g_sprite_sets.clear();
    for (int i = 0; i < g_model_count; ++i) {
        std::free(g_models[i].name);
        objFreeTree(g_models[i].model);
    }
    std::free(g_models);
    g_models = nullptr;
    g_model_count = 0;
}

// Shots go before the graphics they were cloned from. The callbacks are removed last, which also
// lets shotStart register them again.
void shotShutdown()
{
    shotFreeAll();
    shotFreeGraphics();
    shotFreeCache();
    shipRemoveDiedCallback(shipForgotten);
    shipRemoveDeleteCallback(shipForgotten);
}

// Returns the contents of a file, reading it on first use. The block belongs to the cache and
// stays valid until shotFreeCache, so callers must not free it. Null is returned for a missing or
// unreadable file, with the size set to 0.
uint8_t* shotFileCacheGet(const char* name, int32_t* size, ShotCacheFn callback)
{
    if (size != nullptr) {
        *size = 0;
    }
    // The cache serves sound data: with sound switched off in the options it hands out nothing.
    if (name == nullptr || optionsFlagIsSet(kOptionSoundEnabled) == 0) {
        return nullptr;
    }
    char key[kCacheNameSize];
    std::snprintf(key, sizeof key, "%s", name);
    // An entry for a missing file also matches, and gives null and a size of 0 without another try
    // at opening it.
    for (const CachedFile& f : g_cache) {
        if (textSameNoCase(f.name, key)) {
            if (size != nullptr) {
                *size = f.size;
            }
            return f.data;
        }
    }
    CachedFile entry{};
    std::memcpy(entry.name, key, sizeof key);
    DbFile* file = trackedDbOpen(mainResolvePath(name), "rb", __FILE__, __LINE__);
    if (file == nullptr) {
        // A missing file is remembered as such, so it is looked for once.
        debug_print("shotFileCacheGet: couldn't open %s\n", name);
        g_cache.push_back(entry);
        return nullptr;
    }
    const int32_t length = db_file_size(file);
    // An empty file leaves data null and so counts as unreadable.
    uint8_t* data = length > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length))) : nullptr;
    const bool ok =
        data != nullptr && db_fread(data, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    trackedDbClose(file);
    if (!ok) {
        // A file that cannot be read whole is not cached: a later call tries again.
        debug_print("shotFileCacheGet: couldn't read %s\n", name);
        std::free(data);
        return nullptr;
    }
    entry.data = data;
    entry.size = length;
    g_cache.push_back(entry);
    // Runs once, when the file is loaded; later hits return the same block without calling it.
    if (callback != nullptr) {
        callback(data, length);
    }
    if (size != nullptr) {
        *size = length;
    }
    return data;
}

void shotFreeCache()
{
    for (CachedFile& f : g_cache) {
        std::free(f.data);
    }
    g_cache.clear();
}

// Includes the entries kept for missing files.
int shotCacheCount()
{
    return static_cast<int>(g_cache.size());
}

void shotLightsOn()
{
    g_shot_light = 1.0;
}

// Shots in flight keep their present light until their counter next reaches 8, when the intensity
// is set to 0; new shots start dark.
void shotLightsOff()
{
    g_shot_light = 0.0;
}

double shotLightIntensity()
{
    return g_shot_light;
}
