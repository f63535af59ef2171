/*
 * Runs two kinds of timed ship objects and draws a cage model around a ship. Dissipation shells
 * soak up damage and show as branching tendrils; expanding fields strike other ships along random
 * rays. Each kind has its own global list: a create call for a weapon mount enters an object, and
 * its destroy call unlinks it, releases the weapon and clears the ship's pointer. The charge of
 * the weapon's parent fixes the life at creation, and the expire pass ends it by the clock. Field
 * and cage models load on first use and are reshaped from saved rest points before each render.
 */
#include "game/ship/special.h"

#include "engine/array.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/qvnet/session.h"
#include "game/base/clock.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "game/ship/tractor.h"
#include "game/sound/soundfx.h"
#include "game/space/location.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kShellOldSeconds = 2.0;
constexpr int kAmfpModels = 16;
// Factor on the model's z values at full growth: a rest z of 1.0 ends up at 12000.
constexpr float kFieldRadius = 12000.0f;

// Both lists own their nodes and take new ones at the head. The gdds and amfp pointers of a ship
// only refer to a node, so destroying one must clear them.
CGDDS* g_shells = nullptr;
AMFP* g_fields = nullptr;

struct FieldModel {
    Object3D* model;
    // The z of each point as loaded. Drawing overwrites the model's own z, so scaling from here
    // keeps the growth from piling up frame after frame.
    float* restZ;
};
FieldModel g_field_models[kAmfpModels];
int g_field_model_count = 0;
// Set before the first load attempt, so missing files are not looked for at every new field;
// specialObjectsReset allows another try.
bool g_field_models_tried = false;

Object3D* g_cage = nullptr;
Vec3* g_cage_rest = nullptr;
bool g_cage_tried = false;

Resource* mountWeapon(const WeaponMount* mount)
{
    return mount != nullptr ? mount->resource : nullptr;
}

// The charge serves as a life in seconds: 30 gives an end 30 s after the start. Without a weapon
// or a parent it is 0, and the next expire pass removes the object.
float parentCharge(const WeaponMount* mount)
{
    const Resource* weapon = mountWeapon(mount);
    return weapon != nullptr && weapon->parent != nullptr ? weapon->parent->charge : 0.0f;
}

// The weapon's use ends with its object, and its charge goes with it.
void releaseWeapon(Resource* weapon)
{
    if (weapon != nullptr) {
        resourceStopUse(weapon, 0);
        weapon->charge = 0.0f;
    }
}

// Goes along the siblings in the loop and down to the children by recursion, so one call on a root
// covers the whole tree.
void setPolygonLook(Object3D* tree)
{
    for (Object3D* n = tree; n != nullptr; n = n->nextSibling) {
        for (int32_t i = 0; i < n->polygonCount; ++i) {
            n->polygons[i].flags |= 0x100;
            n->polygons[i].shading = 5;
        }
        setPolygonLook(n->firstChild);
    }
}

void loadFieldModels()
{
    if (g_field_models_tried) {
        return;
    }
    g_field_models_tried = true;
    for (int i = 0; i < kAmfpModels; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "objects\\amfp%2.2d.lwo", i);
        Object3D* model = objLoadModel(name, 0.0f, 0.0f, 0.0f);
        if (model == nullptr) {
            if (i == 0) {
                debug_print("***   WARNING   ***  Unable to find amfp00.lwo.\n");
            }
            // The files must be numbered without gaps: with amfp00, amfp01 and amfp03 present,
            // only the first two are used.
            break;
        }
        FieldModel& f = g_field_models[g_field_model_count++];
        f.model = model;
        // The extra element keeps the request above zero bytes for a model without points.
        f.restZ = static_cast<float*>(std::calloc(static_cast<size_t>(model->pointCount) + 1, sizeof(float)));
        float zmax = -1e37f;
        for (int32_t p = 0; p < model->pointCount; ++p) {
            f.restZ[p] = model->points[p].z;
            zmax = std::fmax(zmax, f.restZ[p]);
        }
        for (int32_t p = 0; p < model->pointCount && model->pointAlpha != nullptr; ++p) {
            const float c = zmax != 0.0f ? f.restZ[p] / zmax : 0.0f;
            // Opacity along z, with c the share of the greatest z: 0 at c = 0, 1 at c = 0.5 and
            // 0.25 at c = 1. Slightly above the middle the curve passes 1, and for negative c it
            // drops below 0, hence the clamp on the next line.
            const float b = c * (c - 0.5f) * 0.5f - c * (c - 1.0f) * 4.0f;
            model->pointAlpha[p] = std::fmin(1.0f, std::fmax(0.0f, b));
        }
        setPolygonLook(model);
    }
}

// Walks the links rather than the nodes, so removing the head needs no case of its own. The item
// is not freed and keeps its next pointer; false means it was not in the list.
template <class T>
bool unlink(T*& head, T* item)
{
    for (T** at = &head; *at != nullptr; at = &(*at)->next) {
        if (*at == item) {
            *at = item->next;
            return true;
        }
    }
    return false;
}

void warnPlayerShell(CGDDS* shell, double now)
{
    if (shell->ship != shipGetPlayer()) {
        return;
    }
    // Compares the strength shares around the last absorbed hit: a drop from 0.30 to 0.20 passes
    // the quarter mark, one from 0.20 to 0.10 does not.
    const bool weakened = shell->fractionAfter <= 0.25f && shell->fractionBefore > 0.25f;
    // True for the one check in which the remaining time passes 15 s, for example 15.01 s left at
    // the last check and 14.99 s now. A shell created with 15 s or less never meets it.
    const bool closing = shell->end - now <= 15.0 && shell->end - shell->lastCheck > 15.0;
    if (weakened || closing) {
        sfxQueueSpeech(2, sfxPositionFromName("WEAPONS"), "weap03", nullptr, nullptr, -1.0f, 10.0f, 5, nullptr, 0);
    }
}

}  // namespace

// ---- Dissipation shells ----

CGDDS* gddsCreate(WeaponMount* mount)
{
    Ship* ship = mount != nullptr && mount->bank != nullptr ? mount->bank->ship : nullptr;
    if (ship == nullptr) {
        return nullptr;
    }
    auto* shell = static_cast<CGDDS*>(std::calloc(1, sizeof(CGDDS)));
    if (shell == nullptr) {
        return nullptr;
    }
    shell->ship = ship;
    shell->radius = ship->radius;
    shell->next = g_shells;
    g_shells = shell;
    ship->gdds = shell;
    // Each tendril starts in a random direction; the mask keeps both angles in 0..0x3FFFF, the
    // range in which gddsDrawAll goes on turning them.
    for (auto& pair : shell->angles) {
        pair[0] = randomNext() & 0x3FFFF;
        pair[1] = randomNext() & 0x3FFFF;
    }
    shell->weapon = mountWeapon(mount);
    shell->strength = shell->initialStrength = weaponGetStrength(shell->weapon);
    shell->start = timeGetSeconds();
    shell->end = shell->start + parentCharge(mount);
    // Starting at the creation time gives warnPlayerShell a valid earlier moment to compare with
    // at the first expire pass.
    shell->lastCheck = shell->start;
    shell->fractionBefore = shell->fractionAfter = 1.0f;
    tractorPlayEngageSound(ship, mount);
    return shell;
}

// Takes null. The ship and the weapon's mount must still exist, since the release sound and the
// weapon are handled here before the memory goes.
void gddsDestroy(CGDDS* shell)
{
    if (shell == nullptr) {
        return;
    }
    if (!unlink(g_shells, shell)) {
        debug_print("CGDDS::list is corrupted.\n");
    }
    for (Object3D*& t : shell->tendrils) {
        objFree(t);
        t = nullptr;
    }
    const WeaponMount* mount = shell->weapon != nullptr ? static_cast<WeaponMount*>(shell->weapon->data.p) : nullptr;
    tractorPlayReleaseSound(shell->ship, mount);
    releaseWeapon(shell->weapon);
    // A ship that has since been given a newer shell keeps its pointer to that one; only a pointer
    // to this shell is cleared, before it would dangle.
    if (shell->ship != nullptr && shell->ship->gdds == shell) {
        shell->ship->gdds = nullptr;
    }
    std::free(shell);
}

// Becomes 1 at exactly 2.0 s of age; a null shell gives 0.
int gddsIsOld(const CGDDS* shell)
{
    return shell != nullptr && timeGetSeconds() - shell->start >= kShellOldSeconds ? 1 : 0;
}

// Returns the damage that gets past the shell. With strength 100, a hit of 130 destroys the shell
// and returns 30, while a hit of exactly 100 leaves it alive at strength 0 and returns 0. The
// shell may be gone after the call, so a pointer to it must not be kept across it.
float gddsAbsorb(Ship* ship, float amount)
{
    CGDDS* shell = ship != nullptr ? static_cast<CGDDS*>(ship->gdds) : nullptr;
    if (shell == nullptr) {
        return amount;
    }
    if (shell->weapon != nullptr) {
        weaponPlayFireSound(static_cast<WeaponMount*>(shell->weapon->data.p));
    }
    if (amount > shell->strength) {
        const float rest = amount - shell->strength;
        gddsDestroy(shell);
        return rest;
    }
    // Both shares are kept for warnPlayerShell, which runs later in the expire pass; the first
    // must be taken before the subtraction.
    shell->fractionBefore = shell->initialStrength > 0.0f ? shell->strength / shell->initialStrength : 0.0f;
    shell->strength -= amount;
    shell->fractionAfter = shell->initialStrength > 0.0f ? shell->strength / shell->initialStrength : 0.0f;
    return 0.0f;
}

float gddsGetRadius(const Ship* ship)
{
    const CGDDS* shell = ship != nullptr ? static_cast<const CGDDS*>(ship->gdds) : nullptr;
    return shell != nullptr ? shell->radius : 0.0f;
}

// Null gives the head. A caller that destroys shells while walking must fetch the next one first.
CGDDS* gddsNext(CGDDS* shell)
{
    return shell == nullptr ? g_shells : shell->next;
}

namespace {

constexpr int kTendrilTable = 64;
// Four points for each of the 64 quads, as no two quads share a point.
constexpr int kTendrilPoints = 256;
constexpr int kTendrilQuads = 64;

struct TendrilTables {
    bool built = false;
    float length[kTendrilTable];
    int32_t offset[kTendrilTable];
};
TendrilTables g_tendril_tables;

// A basis of three axes (columns); the first axis is a point on the shell relative to its ship.
struct Basis {
    Vec3 axis[3];
};

void buildTendrilTables()
{
    TendrilTables& t = g_tendril_tables;
    int32_t walk = 0;
    for (int i = 0; i < kTendrilTable; ++i) {
        const int32_t a = i * 4096;
        // With sines between -1 and 1 the four add up to at most 4 either way, so the length lies
        // within -0.15 and 0.85. The different rates give an uneven pulse over the table.
        t.length[i] = (tableSine(a / 8) + tableSine(a / 4) + tableSine(a / 2) + tableSine(a)) * 0.25f * 0.5f + 0.35f;
        // Only the stored value is wrapped: -1 becomes 0x3FFFF. The walk itself keeps its sign,
        // which the choice of direction below tests.
        t.offset[i] = walk & 0x3FFFF;
        // The walk leans back towards 0: down three times in four while at or above it.
        const bool down = (randomFloat(1.0f) < 0.75f) == (walk >= 0);
        walk += down ? -randomNext() : randomNext();
    }
    t.built = true;
}

// Allocates a node with room for 64 quads and fixes its indices once; afterwards only points, glow
// and polygonCount change. Returns null when memory runs out.
Object3D* newTendril()
{
    Object3D* node = objNew();
    if (node == nullptr) {
        return nullptr;
    }
    node->pointCount = node->loadedPointCount = kTendrilPoints;
    node->points = pointArrayNew(kTendrilPoints);
    node->pointAlpha = static_cast<float*>(std::calloc(kTendrilPoints, sizeof(float)));
    node->pointIndexHeapSize = kTendrilPoints * static_cast<int32_t>(sizeof(uint16_t));
    node->pointIndexHeap = byteArrayNew(node->pointIndexHeapSize);
    node->polygons = polygonArrayNew(kTendrilQuads);
    node->loadedPolygonCount = kTendrilQuads;
    if (node->points == nullptr || node->pointAlpha == nullptr || node->pointIndexHeap == nullptr ||
        node->polygons == nullptr) {
        // objFree receives the node with whatever arrays were made, so a partial allocation is not
        // left behind.
        objFree(node);
        return nullptr;
    }
    auto* indices = reinterpret_cast<uint16_t*>(node->pointIndexHeap);
    for (int i = 0; i < kTendrilPoints; ++i) {
        indices[i] = static_cast<uint16_t>(i);
        node->pointAlpha[i] = 1.0f;
    }
    for (int q = 0; q < kTendrilQuads; ++q) {
        Polygon& p = node->polygons[q];
        // Index i refers to point i, so quad q owns points 4q to 4q+3; quad 2 has 8 to 11.
        // addTendrilQuad relies on this layout.
        p.pointIndices = indices + 4 * q;
        p.vertexCount = 4;
        p.shading = 5;
        p.alpha = 1.0f;
        p.diffuse = 1.0f;
        p.luminosity = 1.0f;
        p.colour = 0x80000000u | 0x60A0FFu;
        p.flags |= kPolyLuminous | kPolyDoubleSided | 0x100;
    }
    node->visibility = 1.0f;
    node->lightFactor = 1.0f;
    return node;
}

void turnBasis(Basis& b, int32_t first, int32_t second)
{
    // Copies, because the loop below turns axes 1 and 2 as well, and all three must turn about the
    // same two lines to stay a basis. They are brought to unit length since callers also pass axes
    // as long as the shell radius.
    Vec3 about[2] = {b.axis[1], b.axis[2]};
    for (Vec3& a : about) {
        const float length = vecLength(a);
        if (length > 0.0f) {
            vecScale(a, a, 1.0f / length);
        }
    }
    for (Vec3& axis : b.axis) {
        vecRotateAxisAngleTable(axis, about[0], first);
        vecRotateAxisAngleTable(axis, about[1], second);
    }
}

// The caller must have checked that a quad is free. The new quad goes to the slot given by
// polygonCount, which is raised last.
void addTendrilQuad(Object3D* node, const Vec3& eye, const Vec3& from, const Vec3& to, float v)
{
    Vec3 span = from;
    vecSubtract(span, to);
    Vec3 side;
    // The cross product is at right angles to both the view axis and the segment, which turns the
    // flat side of the ribbon to the viewer. It is zero for an empty segment or one along the view
    // axis, and then nothing is added.
    vecCross(side, eye, span);
    const float length = vecLength(side);
    if (length <= 0.0f) {
        return;
    }
    vecScale(side, side, 3.6f / length);
    Vec3* p = node->points + 4 * node->polygonCount;
    float* glow = node->pointAlpha + 4 * node->polygonCount;
    phaserQuadAlong(p, to, from, side);
    // The brightness follows the branch factor and differs between the two ends: v = 0.5 gives
    // 0.32 and 0.4.
    glow[0] = glow[3] = 0.64f * v;
    glow[1] = glow[2] = 0.8f * v;
    ++node->polygonCount;
}

// Grows up to three branches from a point and calls itself at the end of each. The factor shrinks
// at every level, as the multiplier stays below 1: with 0.5 throughout, 0.8 goes to 0.4 and 0.2,
// and the next 0.1 ends the branch.
void gddsBranch(Object3D* node, const Vec3& eye, const Vec3& point, float factor, const Basis& basis, uint32_t seed)
{
    if (factor < 0.1f) {
        return;
    }
    int32_t offsets[3][2];
    float multipliers[3];
    // The same seed in every frame repeats the same random numbers, so a branch changes through
    // the moving table index and does not jump about. All draws are made before the recursion,
    // which pushes seeds of its own, and the pop restores the outer sequence.
    randomPushSeed(seed);
    for (int b = 0; b < 3; ++b) {
        // The branches read the tables 8 entries apart and move on one entry per frame: in frame
        // 60 they use entries 60, 4 and 12.
        const int k = (mainGetFrameCount() + 8 * b) % kTendrilTable;
        offsets[b][0] = (g_tendril_tables.offset[k] + randomNext()) & 0x3FFFF;
        offsets[b][1] = (g_tendril_tables.offset[k] + randomNext()) & 0x3FFFF;
        multipliers[b] = g_tendril_tables.length[k] + randomFloat(0.2f) - 0.1f;
    }
    randomPopSeed();
    static constexpr uint32_t kSeedSteps[3] = {2, 6, 10};
    for (int b = 0; b < 3; ++b) {
        const float v = factor * multipliers[b];
        // The length table can make the multiplier negative; such branches are dropped together
        // with the ones that are too small.
        if (!(v > 0.1f)) {
            continue;
        }
        Basis branch = basis;
        // The bend scales with v, so small outer branches turn less than those near the root.
        turnBasis(branch, static_cast<int32_t>(65536.0f * v * tableCosine(offsets[b][0])),
                  static_cast<int32_t>(65536.0f * v * tableSine(offsets[b][1])));
        // Turning keeps the axis as long as the shell radius, so every branch end lies on the
        // shell.
        const Vec3 end = branch.axis[0];
        // Once the 64 quads are used, deeper branches are still worked out but not drawn; without
        // this test the writes would run past the arrays.
        if (node->polygonCount < kTendrilQuads) {
            addTendrilQuad(node, eye, point, end, v);
        }
        gddsBranch(node, eye, end, v, branch, seed + kSeedSteps[b]);
    }
}

}  // namespace

void gddsDrawAll()
{
    if (g_shells == nullptr) {
        return;
    }
    if (!g_tendril_tables.built) {
        buildTendrilTables();
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    spaceGetCurrentLocation(quadrant, sector, system);
    Vec3 eye;
    polyGetViewAxis(eye);
    for (CGDDS* shell = g_shells; shell != nullptr; shell = shell->next) {
        Ship* ship = shell->ship;
        if (shipIsAlive(ship) == 0 || ship->model == nullptr ||
            weaponSameSystem(ship->sector, ship->system, sector, system) == 0) {
            continue;
        }
        for (int k = 0; k < kGddsTendrils; ++k) {
            // Nodes are made at the first draw. After a failed allocation the pointer stays null,
            // and the next frame tries again.
            if (shell->tendrils[k] == nullptr && (shell->tendrils[k] = newTendril()) == nullptr) {
                continue;
            }
            Object3D* node = shell->tendrils[k];
            // The quad points are relative to the ship's centre, so placing the node there puts
            // the tendrils around the ship.
            node->position = ship->model->position;
            node->polygonCount = 0;
            for (int32_t& angle : shell->angles[k]) {
                // Shifts the angle by -8191 to 8192 in each drawn frame, a random drift; the mask
                // wraps it at both ends.
                angle = (angle + (randomNext() & 0x3FFF) - 8191) & 0x3FFFF;
            }
            Basis basis;
            const Mat3& o = ship->model->orientation;
            for (int a = 0; a < 3; ++a) {
                // The columns of the orientation are the ship's axes, so the tendrils turn with
                // the ship.
                basis.axis[a] = Vec3{o.m[0][a], o.m[1][a], o.m[2][a]};
            }
            turnBasis(basis, shell->angles[k][0], shell->angles[k][1]);
            for (Vec3& axis : basis.axis) {
                vecScale(axis, axis, shell->radius);
            }
            shell->eye[0] = eye.x;
            shell->eye[1] = eye.y;
            shell->eye[2] = eye.z;
            // The odd seeds 1, 3, 5 and so on give each tendril a different first set of branches.
            gddsBranch(node, eye, basis.axis[0], 0.8f, basis, static_cast<uint32_t>(2 * k + 1));
            objComputeNormals(node);
            node->radius = shell->radius;
            node->radiusSquared = shell->radius * shell->radius;
            polyRenderObject(node, kRenderUnlit | kRenderNoCull);
        }
    }
}

void gddsExpireAll()
{
    const double now = timeGetSeconds();
    for (CGDDS* shell = g_shells; shell != nullptr;) {
        // Read before gddsDestroy can free the shell.
        CGDDS* next = shell->next;
        if (now >= shell->end) {
            gddsDestroy(shell);
        } else {
            // Must come before lastCheck is moved to now, or the 15 s mark could never be seen to
            // pass.
            warnPlayerShell(shell, now);
            shell->lastCheck = now;
        }
        shell = next;
    }
}

// ---- Expanding fields ----

AMFP* amfpCreate(WeaponMount* mount)
{
    Ship* ship = mount != nullptr && mount->bank != nullptr ? mount->bank->ship : nullptr;
    if (ship == nullptr) {
        return nullptr;
    }
    // The models are loaded here, not while drawing; amfpDrawAll shows nothing if none were found,
    // though the field still strikes.
    loadFieldModels();
    auto* field = static_cast<AMFP*>(std::calloc(1, sizeof(AMFP)));
    if (field == nullptr) {
        return nullptr;
    }
    field->next = g_fields;
    g_fields = field;
    field->mount = mount;
    field->ship = ship;
    ship->amfp = field;
    field->start = timeGetSeconds();
    field->end = field->start + parentCharge(mount);
    return field;
}

// Takes null. The ship and the mount must still be there, as the sound and the weapon release go
// through them.
void amfpDestroy(AMFP* field)
{
    if (field == nullptr) {
        return;
    }
    if (!unlink(g_fields, field)) {
        debug_print("AMFP::list is corrupted.\n");
    }
    tractorPlayReleaseSound(field->ship, field->mount);
    releaseWeapon(mountWeapon(field->mount));
    if (field->ship != nullptr && field->ship->amfp == field) {
        field->ship->amfp = nullptr;
    }
    std::free(field);
}

AMFP* amfpNext(AMFP* field)
{
    return field == nullptr ? g_fields : field->next;
}

namespace {

// Runs from 0 at the start to 1 at the end. A field without any life counts as finished, which
// also avoids dividing by zero.
double fieldFraction(const AMFP* field, double now)
{
    const double span = field->end - field->start;
    return span > 0.0 ? (now - field->start) / span : 1.0;
}

}  // namespace

float amfpGrowth(const AMFP* field, double now)
{
    const double f = fieldFraction(field, now);
    return f < 0.1 ? static_cast<float>(f * 10.0) : 1.0f;
}

float amfpOpacity(const AMFP* field, double now)
{
    const double f = fieldFraction(field, now);
    return f > 0.9 ? static_cast<float>(0.75 * (1.0 - f)) : 0.75f;
}

void amfpExpireAll()
{
    const double now = timeGetSeconds();
    for (AMFP* field = g_fields; field != nullptr;) {
        AMFP* next = field->next;
        if (now >= field->end) {
            amfpDestroy(field);
        }
        field = next;
    }
}

void amfpDrawAll()
{
    const double now = timeGetSeconds();
    for (AMFP* field = g_fields; field != nullptr; field = field->next) {
        Ship* ship = field->ship;
        if (ship == nullptr || ship->model == nullptr) {
            continue;
        }
        const float h = amfpGrowth(field, now);
        const float opacity = amfpOpacity(field, now);
        // All fields share these models, so each field sets shape, size, opacity and place anew
        // and renders at once, before the next field overwrites them.
        for (int m = 0; m < g_field_model_count; ++m) {
            Object3D* model = g_field_models[m].model;
            for (int32_t p = 0; p < model->pointCount; ++p) {
                // Only z is scaled, so the field grows along the model's own z axis: a rest z of
                // 1.0 stands at 6000 when half grown.
                model->points[p].z = g_field_models[m].restZ[p] * h * kFieldRadius;
            }
            model->radius = h * kFieldRadius;
            model->radiusSquared = model->radius * model->radius;
            model->visibility = opacity;
            model->position = ship->model->position;
            model->orientation = ship->model->orientation;
            polyRenderObject(model, kRenderUnlit);
        }
    }
}

// Casts one random ray per field and call, and tests that same ray against each ship that
// qualifies. Over many frames the rays fill the arc.
void amfpHitPass()
{
    for (AMFP* field = g_fields; field != nullptr; field = field->next) {
        Ship* owner = field->ship;
        WeaponMount* mount = field->mount;
        if (owner == nullptr || mount == nullptr || owner->model == nullptr) {
            continue;
        }
        float origin[3];
        float axis[3];
        weaponMountWorldPosition(mount, origin);
        weaponMountWorldAxis(mount, axis);
        // A random tilt of up to the arc's half-angle, in a random azimuth about the axis.
        Vec3 direction{axis[0], axis[1], axis[2]};
        Vec3 across;
        vecAnyPerpendicular(across, direction);
        vecRotateAxisAngle(across, direction, randomFloat(6.2831855f));
        vecRotateAxisAngle(direction, across, randomFloat(mount->arc));
        // Strength counts per second, which makes the total independent of the frame rate:
        // strength 200 in a frame of 0.05 s gives 10.
        const float damage = static_cast<float>(mainGetFrameSeconds()) * weaponGetStrength(mountWeapon(mount));
        const float range = mount->bank != nullptr ? mount->bank->range : 0.0f;
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            // Passes over the owner, ships without a model, ships in another system and, in a
            // multiplayer game, remote ships.
            if (ship == owner || ship->model == nullptr || (netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0) ||
                !weaponSameSystem(ship->sector, ship->system, owner->sector, owner->system)) {
                continue;
            }
            // The field's strikes are applied here even when another machine owns the field's ship.
            phaserSetLocalStrike(1);
            Object3D* mesh = shieldGetMesh(ship);
            // The start value 0 lets the hull be tested when the shields are offline or there is
            // no mesh.
            int result = 0;
            if (mesh != nullptr && ship->shields != nullptr && (ship->shields->flags & kResOnline) != 0) {
                result = phaserHitShip(ship, mesh, owner, origin, &direction.x, range, damage, 1.0f, 2, 0, nullptr, 0);
            }
            // A result of -1 from the shield mesh ends the matter for this ship; with any other
            // the hull is tested along the same ray.
            if (result != -1 || mesh == nullptr) {
                phaserHitShip(ship, ship->model, owner, origin, &direction.x, range, damage, 1.0f, 2, 0, nullptr, 0);
            }
            // Switched off again after each ship, so that phaser hits from elsewhere do not run
            // with it. The skips above come before it is switched on.
            phaserSetLocalStrike(0);
        }
    }
}

void cageDraw(Ship* ship, float timer)
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    if (!g_cage_tried) {
        g_cage_tried = true;
        g_cage = objLoadModel("objects\\cage.lwo", 0.0f, 0.0f, 0.0f);
        if (g_cage == nullptr) {
            debug_print("Unable to find objects\\cage.lwo.\n");
        } else {
            // Every point is kept as loaded, because the loop further down writes scaled points
            // into the model.
            g_cage_rest = static_cast<Vec3*>(std::calloc(static_cast<size_t>(g_cage->pointCount) + 1, sizeof(Vec3)));
            for (int32_t p = 0; p < g_cage->pointCount; ++p) {
                g_cage_rest[p] = g_cage->points[p];
            }
            setPolygonLook(g_cage);
        }
    }
    if (g_cage == nullptr) {
        return;
    }
    // Grows over the first 2 s: a timer of 0.5 gives a quarter of the ship's radius and, with the
    // factor 2 below, a luminosity of 0.5.
    const float g = timer >= 2.0f ? 1.0f : timer / 2.0f;
    const float size = g * ship->radius;
    for (int32_t p = 0; p < g_cage->pointCount; ++p) {
        vecScale(g_cage->points[p], g_cage_rest[p], size);
    }
    g_cage->radius = size;
    g_cage->radiusSquared = size * size;
    for (int32_t i = 0; i < g_cage->polygonCount; ++i) {
        g_cage->polygons[i].luminosity = 2.0f * g;
    }
    Mat3 turn;
    const Vec3 up{ship->model->orientation.m[0][1], ship->model->orientation.m[1][1], ship->model->orientation.m[2][1]};
    // Turns the cage about the ship's up axis by 8 degrees per second, a full round in 45 s. The
    // angle comes from the clock, not from a running sum, so skipped frames do not change it.
    matAxisAngle(turn, up, static_cast<float>(timeGetSeconds() * 0.13962634));
    matMultiply(ship->model->orientation, turn, g_cage->orientation);
    g_cage->position = ship->model->position;
    polyRenderObject(g_cage, kRenderUnlit);
}

void specialObjectsDrawAll()
{
    gddsDrawAll();
    amfpDrawAll();
}

void specialObjectsExpire()
{
    gddsExpireAll();
    amfpExpireAll();
}

// Frees the shared models but leaves shells and fields alive. Running fields go undrawn until the
// next amfpCreate loads the models again; the cage comes back with its next draw.
void specialObjectsReset()
{
    for (int m = 0; m < g_field_model_count; ++m) {
        objFreeTree(g_field_models[m].model);
        std::free(g_field_models[m].restZ);
        g_field_models[m] = FieldModel{};
    }
    g_field_model_count = 0;
    g_field_models_tried = false;
    objFreeTree(g_cage);
    g_cage = nullptr;
    std::free(g_cage_rest);
    g_cage_rest = nullptr;
    g_cage_tried = false;
}

// Each destroy takes the head off its list, which moves the loop on. Ships and mounts must outlive
// this call, since both destroy functions use them.
void specialObjectsFree()
{
    while (g_shells != nullptr) {
        gddsDestroy(g_shells);
    }
    while (g_fields != nullptr) {
        amfpDestroy(g_fields);
    }
}

// Has to run before the ship's memory is released: the destroy calls still read the ship and clear
// its pointers. A ship without a shell or field is fine, as both accept null.
void shipFreeSpecialObjects(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    gddsDestroy(static_cast<CGDDS*>(ship->gdds));
    amfpDestroy(static_cast<AMFP*>(ship->amfp));
}
