// libFuzzer target: arbitrary bytes as a ship type's attack-point file, read as the per-type
// cache reads it and checked against a small fixture ship. A cut or damaged file must read as a
// failure with its points freed, and no index the file holds may be used before the check passes.
// The path resolver, tracked files and the engine and ship calls the attack points reach are the
// plain ones below, which take the place of the shell's, the engine's and the ship module's.
// Fuzz layers: zwk game/ai/targeting
#include "engine/object.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/targeting/atkfile.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/fuzz/loose_file.h"
#include "zwk/color.h"

#include <cstdint>
#include <cstring>

DbFile* trackedDbOpen(const char* name, const char* mode, const char*, int)
{
    return db_fopen(name, mode);
}

int trackedDbClose(DbFile* file)
{
    return db_fclose(file);
}

// Reached through the attack points' scan and the weapon queries, which the reader never calls.
int IsShipInCollisionRecovery(Ship*)
{
    return 0;
}

double SafeAcos(double)
{
    return 0.0;
}

int ShipResourceIndices(const Ship*, const Resource*, int* indices, int max)
{
    for (int i = 0; i < max; ++i) {
        indices[i] = -1;
    }
    return -1;
}

int ShipShieldIndex(const Ship*, const Resource*)
{
    return -1;
}

// The debug text of the points goes nowhere here.
int AppendLogLine(const char*, const char*, ...)
{
    return 0;
}

uint8_t color_index_of_rgb555(uint32_t)
{
    return 0;
}

const char* mainResolvePath(const char* name)
{
    return name;
}

void objAttach(Object3D*, Object3D*) {}

void objDetach(Object3D*) {}

int objIsPolygonHidden(const Object3D*, int)
{
    return 0;
}

float objRayIntersect(const Vec3&, const Vec3&, Object3D*, int* polygon, Object3D** node, int)
{
    *polygon = -1;
    *node = nullptr;
    return 1e30f;
}

int resourceDefineDamageParameters(const char*)
{
    return 0;
}

void resourceFreeDamageParameters() {}

void resourceFunctionPrepare(Resource*, ResourceFunction*) {}

int resourceIsLeaf(const Resource*)
{
    return 1;
}

float resourceSecondsToFull(const Resource*)
{
    return 0.0f;
}

Object3D* shieldGetMesh(const Ship*)
{
    return nullptr;
}

int shipIsAlive(const Ship*)
{
    return 1;
}

namespace {

// Two top-level systems, the second with one child; the child has one location on a part of
// three polygons. Two shield sections; every bank has two mounts.
struct Fixture {
    Ship ship{};
    Object3D part{};
    Polygon polygons[3]{};
    ResourceModelPart location{};
    Resource top[2]{};
    Resource child{};
    Resource* topList[2] = {&top[0], &top[1]};
    Resource* childList[1] = {&child};
    Resource* sections[2] = {&top[0], &top[1]};
    WeaponMount mounts[kShipWeaponBanks][2]{};

    Fixture()
    {
        part.polygons = polygons;
        part.polygonCount = 3;
        location.object = &part;
        child.modelParts = &location;
        child.modelPartCount = 1;
        child.parent = &top[1];
        top[1].subresources = childList;
        top[1].numResources = 1;
        ship.resources = topList;
        ship.resourceCount = 2;
        ship.shieldSections = sections;
        ship.shieldSectionCount = 2;
        for (int b = 0; b < kShipWeaponBanks; ++b) {
            ship.banks[b].mounts = mounts[b];
            ship.banks[b].mountCount = 2;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    if (!fuzzfile::put("fuzz.atk", data, size)) {
        return 0;
    }
    AttackInfoList list;
    list.SetFileName("fuzz.atk");
    if (list.Read() != 0) {
        for (const AttackInfo* a = list.head; a != nullptr; a = a->next) {
            a->IsValidFor(&fixture.ship);
        }
    }
    list.FreePoints();
    return 0;
}
