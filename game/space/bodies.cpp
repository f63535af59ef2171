/*
 * Looks up star system records and answers questions about their bodies: size, parent, names, and
 * whether two locations match. It also writes to those records, setting a system's default warp-in
 * point and clearing a body's link to a ship that is going away. Body slots can be null, so the
 * loops stop at both bodyCount and kQVMaxBodies and test a slot before reading it. Name lists are
 * allocated here and must be handed back to the matching free function.
 */
#include "game/space/bodies.h"

#include "engine/object.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/space/belt.h"
#include "game/space/galaxy.h"
#include "zwk/text.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Returns the stored value times 1000, so 12.5 gives 12500.0. A result of 0.0 also means that the
// system or body was not found.
double GetDiameterOfCelestialBodyInSystem(const int sector[3], const int system[3], int index)
{
    const QVSystem* qv = spaceFindSystem(sector, system);
    if (qv == nullptr) {
        debugPrintf("System not found in function GetDiameterOfCelestialBodyInSystem.\n");
        return 0.0;
    }
    // The range tests come first, so that bodies[index] is read only for a valid slot.
    if (index < 0 || index >= qv->bodyCount || index >= kQVMaxBodies || qv->bodies[index] == nullptr) {
        debugPrintf("Invalid body index given to GetDiameterOfCelestialBodyInSystem\n");
        return 0.0;
    }
    const QVBody* body = qv->bodies[index];
    // A layered body's record keeps its disappear distance where the others keep their scale.
    const float slot = body->type == kQVBodyLayer ? body->layer.disappear : body->orbit.scale;
    return static_cast<double>(slot) * 1000.0;
}

// An unknown body name still stores the offset, with warpInBody left at -1; an unknown system
// changes nothing.
void spaceSetDefaultWarpLocation(const char* systemName, const char* bodyName, float x, float y, float z)
{
    QVSystem* qv = spaceFindQVSystemByName(systemName);
    if (qv == nullptr) {
        debugPrintf("COULDN'T FIND SYSTEM FOR DEFAULT WARP LOCATION!!!\n");
        return;
    }
    qv->warpInBody = -1;
    // A null or empty name skips the search. Case is ignored, and the first of several equal names
    // wins.
    for (int i = 0; bodyName != nullptr && bodyName[0] != '\0' && i < qv->bodyCount && i < kQVMaxBodies; ++i) {
        if (qv->bodies[i] != nullptr && textSameNoCase(qv->bodies[i]->name, bodyName)) {
            qv->warpInBody = i;
            break;
        }
    }
    qv->warpInOffset[0] = x;
    qv->warpInOffset[1] = y;
    qv->warpInOffset[2] = z;
    debugPrintf("Setting default warp loc for %s to %s at [%f, %f, %f]\n", systemName,
                bodyName != nullptr ? bodyName : "", static_cast<double>(x), static_cast<double>(y),
                static_cast<double>(z));
}

// Two null quadrants match without sector or system being compared, and a single null never
// matches. Otherwise all nine numbers must agree.
int spaceSameLocation(const int quadrantA[3], const int sectorA[3], const int systemA[3], const int quadrantB[3],
                      const int sectorB[3], const int systemB[3])
{
    if (quadrantA == nullptr || quadrantB == nullptr) {
        return quadrantA == nullptr && quadrantB == nullptr ? 1 : 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (quadrantA[i] != quadrantB[i] || sectorA[i] != sectorB[i] || systemA[i] != systemB[i]) {
            return 0;
        }
    }
    return 1;
}

float spaceBodyShipRadius(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0f;
    }
    if ((ship->flags2 & kShip2Celestial) != 0) {
        if (const QVSystem* qv = spaceFindSystem(ship->sector, ship->system)) {
            for (int i = 0; i < qv->bodyCount && i < kQVMaxBodies; ++i) {
                const QVBody* body = qv->bodies[i];
                // The type is tested before the layer fields are read, because what a record holds
                // depends on its kind. The match is by ship pointer, and the first layer's radius
                // then replaces the model's.
                if (body != nullptr && body->type == kQVBodyLayer && body->layer.parent != nullptr &&
                    body->layer.parent->orbit.ship == ship) {
                    return body->layer.radius[0];
                }
            }
        }
    }
    return ship->model != nullptr ? ship->model->radius : 0.0f;
}

// The outputs are cleared first, so an unknown system or one without listed kinds yields null and
// 0. The caller owns the array and each string.
void spaceListBodyNames(const int sector[3], const int system[3], char*** names, int* count)
{
    *names = nullptr;
    *count = 0;
    const QVSystem* qv = spaceFindSystem(sector, system);
    if (qv == nullptr) {
        return;
    }
    std::vector<char*> list;
    for (int i = 0; i < qv->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = qv->bodies[i];
        if (body == nullptr) {
            continue;
        }
        switch (body->type) {
        case kQVBodySun:
        case kQVBodyMoon:
        case kQVBodyPlanet:
        case kQVBodyBelt:
        case kQVBodyNebula:
            list.push_back(strdup(body->name));
            break;
        default:
            break;
        }
    }
    if (list.empty()) {
        return;
    }
    *names = static_cast<char**>(std::malloc(list.size() * sizeof(char*)));
    // Only pointers are copied; the vector frees its own storage and leaves the strings to the
    // caller.
    std::memcpy(*names, list.data(), list.size() * sizeof(char*));
    *count = static_cast<int>(list.size());
}

void spaceFreeBodyNames(char** names, int count)
{
    if (names == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

// Relies on bodies being stored after their parent. With sun 0, planet 1 and moons 2 and 3, moon 3
// gives 1, planet 1 gives 0 and the sun gives -1.
int spaceBodyParentIndex(const QVSystem* system, int n)
{
    if (system == nullptr || n < 0) {
        return -1;
    }
    if (n >= system->bodyCount || n >= kQVMaxBodies) {
        debugPrintf("Index number is out of range.\n");
        return -1;
    }
    const int type = system->bodies[n] != nullptr ? system->bodies[n]->type : 0;
    const int wanted = type == kQVBodyMoon ? kQVBodyPlanet : type == kQVBodyPlanet ? kQVBodySun : 0;
    if (wanted == 0) {
        return -1;
    }
    for (int i = n; i >= 0; --i) {
        if (system->bodies[i] != nullptr && system->bodies[i]->type == wanted) {
            return i;
        }
    }
    return -1;
}

namespace {

// Every kind but belts, nebulae, backdrops and layered bodies is built as a ship, whatever its
// type word was.
bool holdsShip(const QVBody& body)
{
    return body.type != kQVBodyBelt && body.type != kQVBodyNebula && body.type != kQVBodyWallpaper &&
           body.type != kQVBodyLayer;
}

}  // namespace

// Call this while the ship is still valid, since its model pointer is read to stop the belts round
// it.
void spaceForgetBodyShip(const Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->model != nullptr) {
        beltsForgetCentre(ship->model);
    }
    for (int row = 0; row < spaceQVCount(); ++row) {
        QVSystem* qv = spaceQVSystem(row);
        for (int i = 0; i < qv->bodyCount && i < kQVMaxBodies; ++i) {
            QVBody* body = qv->bodies[i];
            // holdsShip must pass before orbit.ship is read, as other kinds keep different data.
            // The scan carries on after a match, so every link in every system is cleared.
            if (body != nullptr && holdsShip(*body) && body->orbit.ship == ship) {
                body->orbit.ship = nullptr;
            }
        }
    }
}

int spaceTerrainAt(const float*)
{
    return 0;
}

float spaceTerrainHeight(int)
{
    return 0.0f;
}
