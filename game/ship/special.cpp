#include "game/ship/special.h"

#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/qvnet/session.h"
#include "game/shell/clock.h"
#include "game/shell/main.h"
#include "game/shell/random.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kShellOldSeconds = 2.0;
constexpr int kAmfpModels = 16;
constexpr float kFieldRadius = 12000.0f;

CGDDS* g_shells = nullptr;
AMFP* g_fields = nullptr;

struct FieldModel {
    Object3D* model;
    float* restZ;
};
FieldModel g_field_models[kAmfpModels];
int g_field_model_count = 0;
bool g_field_models_tried = false;

Object3D* g_cage = nullptr;
Vec3* g_cage_rest = nullptr;
bool g_cage_tried = false;

Resource* mountWeapon(const WeaponMount* mount)
{
    return mount != nullptr ? mount->resource : nullptr;
}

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
            break;
        }
        FieldModel& f = g_field_models[g_field_model_count++];
        f.model = model;
        f.restZ = static_cast<float*>(std::calloc(static_cast<size_t>(model->pointCount) + 1, sizeof(float)));
        float zmax = -1e37f;
        for (int32_t p = 0; p < model->pointCount; ++p) {
            f.restZ[p] = model->points[p].z;
            zmax = std::fmax(zmax, f.restZ[p]);
        }
        for (int32_t p = 0; p < model->pointCount && model->pointAlpha != nullptr; ++p) {
            const float c = zmax != 0.0f ? f.restZ[p] / zmax : 0.0f;
            const float b = c * (c - 0.5f) * 0.5f - c * (c - 1.0f) * 4.0f;
            model->pointAlpha[p] = std::fmin(1.0f, std::fmax(0.0f, b));
        }
        setPolygonLook(model);
    }
}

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
    const bool weakened = shell->fractionAfter <= 0.25f && shell->fractionBefore > 0.25f;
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
    for (auto& pair : shell->angles) {
        pair[0] = randomNext() & 0x3FFFF;
        pair[1] = randomNext() & 0x3FFFF;
    }
    shell->weapon = mountWeapon(mount);
    shell->strength = shell->initialStrength = weaponGetStrength(shell->weapon);
    shell->start = timeGetSeconds();
    shell->end = shell->start + parentCharge(mount);
    shell->lastCheck = shell->start;
    shell->fractionBefore = shell->fractionAfter = 1.0f;
    return shell;
}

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
    releaseWeapon(shell->weapon);
    if (shell->ship != nullptr && shell->ship->gdds == shell) {
        shell->ship->gdds = nullptr;
    }
    std::free(shell);
}

int gddsIsOld(const CGDDS* shell)
{
    return shell != nullptr && timeGetSeconds() - shell->start >= kShellOldSeconds ? 1 : 0;
}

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

CGDDS* gddsNext(CGDDS* shell)
{
    return shell == nullptr ? g_shells : shell->next;
}

// The tendrils are not drawn yet: a shell shows only through its sounds and what it absorbs.
void gddsDrawAll() {}

void gddsExpireAll()
{
    const double now = timeGetSeconds();
    for (CGDDS* shell = g_shells; shell != nullptr;) {
        CGDDS* next = shell->next;
        if (now >= shell->end) {
            gddsDestroy(shell);
        } else {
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

void amfpDestroy(AMFP* field)
{
    if (field == nullptr) {
        return;
    }
    if (!unlink(g_fields, field)) {
        debug_print("AMFP::list is corrupted.\n");
    }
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
        for (int m = 0; m < g_field_model_count; ++m) {
            Object3D* model = g_field_models[m].model;
            for (int32_t p = 0; p < model->pointCount; ++p) {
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
        const float damage = static_cast<float>(mainGetFrameSeconds()) * weaponGetStrength(mountWeapon(mount));
        const float range = mount->bank != nullptr ? mount->bank->range : 0.0f;
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            if (ship == owner || ship->model == nullptr || (netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0) ||
                !weaponSameSystem(ship->sector, ship->system, owner->sector, owner->system)) {
                continue;
            }
            // The field's strikes are applied here even when another machine owns the field's ship.
            phaserSetLocalStrike(1);
            Object3D* mesh = shieldGetMesh(ship);
            int result = 0;
            if (mesh != nullptr && ship->shields != nullptr && (ship->shields->flags & kResOnline) != 0) {
                result = phaserHitShip(ship, mesh, owner, origin, &direction.x, range, damage, 1.0f, 2, 0, nullptr, 0);
            }
            if (result != -1 || mesh == nullptr) {
                phaserHitShip(ship, ship->model, owner, origin, &direction.x, range, damage, 1.0f, 2, 0, nullptr, 0);
            }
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

void specialObjectsFree()
{
    while (g_shells != nullptr) {
        gddsDestroy(g_shells);
    }
    while (g_fields != nullptr) {
        amfpDestroy(g_fields);
    }
}

void shipFreeSpecialObjects(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    gddsDestroy(static_cast<CGDDS*>(ship->gdds));
    amfpDestroy(static_cast<AMFP*>(ship->amfp));
}
