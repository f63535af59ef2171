/*
 * Builds a ship's table of damage areas and ties model polygons to it. The areas come from the
 * ship's damage file, which replaces the whole table, or from the area masks on the model's
 * polygons, which are appended one area at a time. An area's number is its table index plus 1, and
 * 0 on a polygon means none. The file has to be read before the model's areas are built: reading
 * frees the table, and building leaves alone the polygons that already have a number.
 */
#include "game/ship/ship_damage_file.h"

#include <cstdlib>
#include <string>

#include "engine/object.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/db.h"
#include "zwk/debug.h"

int shipHasDamageArea(const Ship* ship, int area)
{
    if (ship == nullptr || area <= 0 || ship->damageAreas == nullptr || area > ship->damageAreaCount) {
        return 0;
    }
    return ship->damageAreas[area - 1].count != 0 ? 1 : 0;
}

void shipReadDamageAreas(Ship* ship)
{
    if (ship == nullptr || ship->folder[0] == '\0') {
        return;
    }
    DamageFileContents contents;
    const std::string name = shipDamageFileName(ship->folder, ship->fileName);
    // Opened only to see whether the file is there; without it the ship keeps the areas it has.
    DbFile* probe = db_fopen(name.c_str(), "r");
    if (probe == nullptr) {
        debug_print("setupDamageAreas: Couldn't open %s for read", name.c_str());
        return;
    }
    db_fclose(probe);
    // A read that reports failure is still used when it brought at least one area.
    if (shipReadDamageFile(name.c_str(), &contents) != 0 && contents.areas.empty()) {
        return;
    }
    shipFreeDamageAreas(ship);
    const size_t n = contents.areas.size();
    // At least one element is asked for, since calloc of 0 may return null and would look like a
    // failure.
    ship->damageAreas = static_cast<DamageArea*>(std::calloc(n > 0 ? n : 1, sizeof(DamageArea)));
    if (ship->damageAreas == nullptr) {
        return;
    }
    ship->damageAreaCount = static_cast<int32_t>(n);
    for (size_t a = 0; a < n; ++a) {
        const std::vector<std::string>& names = contents.areas[a];
        DamageArea& area = ship->damageAreas[a];
        area.resources = static_cast<Resource**>(std::calloc(names.empty() ? 1 : names.size(), sizeof(Resource*)));
        if (area.resources == nullptr) {
            // The area keeps its place with a count of 0, so the numbers of the areas after it do
            // not shift.
            continue;
        }
        // A name that is not found still takes its slot.
        area.count = static_cast<uint16_t>(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            Resource* r = shipFindResource(ship, names[i].c_str());
            if (r == nullptr) {
                debug_print("setupDamageAreas: ship %s: Couldn't find location %s", ship->name, names[i].c_str());
                continue;
            }
            r->flags |= kResInModelArea;
            area.resources[i] = r;
        }
    }
    // Only the first model level takes polygon areas from the file.
    const SceneAnimation* first =
        ship->modelLevelCount > 0 && ship->modelLevels != nullptr ? ship->modelLevels[0] : nullptr;
    for (const DamageFileContents::Part& part : contents.parts) {
        // Part indices and area numbers come from the file: only those the ship has are taken.
        if (first == nullptr || part.index < 0 || part.index >= first->objectCount) {
            debug_print("setupDamageAreas: ship %s: no part %d\n", ship->name, part.index);
            continue;
        }
        Object3D* node = first->objects[part.index];
        for (size_t p = 0;
             node != nullptr && p < part.polygonAreas.size() && static_cast<int32_t>(p) < node->polygonCount; ++p) {
            const int area = part.polygonAreas[p];
            if (area < 0 || static_cast<size_t>(area) > n) {
                continue;
            }
            // 0 is written too, which clears a number the polygon had before.
            shipSetPolygonArea(node, static_cast<int>(p), area);
            if (area == 0) {
                continue;
            }
            const DamageArea& listed = ship->damageAreas[area - 1];
            for (int i = 0; listed.resources != nullptr && i < listed.count; ++i) {
                if (listed.resources[i] != nullptr) {
                    resourceAddPolygon(listed.resources[i], node, static_cast<int>(p));
                }
            }
        }
    }
}

// Bit i of mask picks the i-th name of the list, counted from 0: mask 5 takes the first and the
// third. One picked name that the ship lacks refuses the whole area. Returns the new area's
// number, or 0 when none was added.
int shipAddDamageArea(Ship* ship, const AreaName* names, uint32_t mask)
{
    if (ship == nullptr) {
        return 0;
    }
    Resource* found[kMaxAreas];
    int count = 0;
    int bit = 0;
    for (const AreaName* name = names; name != nullptr && bit < kMaxAreas; name = name->next, ++bit) {
        if ((mask & (1u << bit)) == 0) {
            continue;
        }
        Resource* r = name->name != nullptr ? shipFindResource(ship, name->name) : nullptr;
        if (r == nullptr) {
            return 0;
        }
        found[count++] = r;
    }
    if (count == 0) {
        return 0;
    }
    auto* resources = static_cast<Resource**>(std::malloc(sizeof(Resource*) * static_cast<size_t>(count)));
    auto* grown = static_cast<DamageArea*>(
        std::realloc(ship->damageAreas, sizeof(DamageArea) * (static_cast<size_t>(ship->damageAreaCount) + 1)));
    if (grown == nullptr) {
        std::free(resources);
        return 0;
    }
    // Stored even when the list could not be allocated, because realloc has already given up the
    // old table. The count is unchanged in that case, so the spare slot is not seen.
    ship->damageAreas = grown;
    if (resources == nullptr) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        resources[i] = found[i];
        found[i]->flags |= kResInModelArea;
    }
    ship->damageAreas[ship->damageAreaCount] = DamageArea{resources, static_cast<uint16_t>(count)};
    // With 4 areas present the new one goes to index 4 and its number is 5.
    return ++ship->damageAreaCount;
}

namespace {

// The first polygon without a number makes an area, and later ones with the same mask and broken
// area join it, so a combination makes one area per part. If the area is refused, the polygons
// stay without a number.
void buildPartAreas(Ship* ship, Object3D* node)
{
    for (int32_t p = 0; p < node->polygonCount; ++p) {
        const Polygon& polygon = node->polygons[p];
        const uint32_t mask = polygon.areaMask;
        const int32_t broken = polygon.brokenArea;
        if ((mask == 0 && broken == 0) || shipPolygonArea(node, p) != 0) {
            continue;
        }
        // brokenArea is a position counted from 1: mask 4 with brokenArea 2 gives 4 | 2 = 6, the
        // second and third names. A value outside 1 to kMaxAreas adds no bit.
        const uint32_t selected = mask | (broken > 0 && broken <= kMaxAreas ? 1u << (broken - 1) : 0u);
        const int area = shipAddDamageArea(ship, node->areaNames, selected);
        if (area == 0) {
            continue;
        }
        // This reference holds only until the next shipAddDamageArea, which may move the table.
        const DamageArea& made = ship->damageAreas[area - 1];
        for (int32_t q = p; q < node->polygonCount; ++q) {
            const Polygon& other = node->polygons[q];
            if (other.areaMask != mask || other.brokenArea != broken || shipPolygonArea(node, q) != 0) {
                continue;
            }
            shipSetPolygonArea(node, q, area);
            // The entries need no null test, since shipAddDamageArea lists only resources it
            // found.
            for (int i = 0; i < made.count; ++i) {
                resourceAddPolygon(made.resources[i], node, q);
            }
        }
    }
}

}  // namespace

// Covers all model levels. Each mask refers to its own part's name list, so equal masks on two
// parts make two areas.
void shipBuildModelDamageAreas(Ship* ship)
{
    if (ship == nullptr || ship->modelLevels == nullptr) {
        return;
    }
    for (int32_t set = 0; set < ship->modelLevelCount; ++set) {
        const SceneAnimation* anim = ship->modelLevels[set];
        for (int32_t part = 0; anim != nullptr && anim->objects != nullptr && part < anim->objectCount; ++part) {
            Object3D* node = anim->objects[part];
            if (node != nullptr && node->areaNames != nullptr && node->polygons != nullptr) {
                buildPartAreas(ship, node);
            }
        }
    }
}
