#include "game/ai/targeting/warpdest.h"

#include <strings.h>

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/space/bodies.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

bool HasCentre(const QVBody* body)
{
    return body->type == kQVBodySun || body->type == kQVBodyMoon || body->type == kQVBodyPlanet;
}

bool InRange(const int v[3], int high)
{
    for (int i = 0; i < 3; ++i) {
        if (v[i] < 0 || v[i] > high) {
            return false;
        }
    }
    return true;
}

QVSystem* FindSystemAt(const int quadrant[3], const int sector[3], const int system[3])
{
    if (IsValidLocationTriples(quadrant, sector, system) == 0) {
        return nullptr;
    }
    return spaceFindSystem(sector, system);
}

// The first shell whose parent is the body, by pointer or by name.
const QVBody* ShellOf(const QVSystem* system, const QVBody* body)
{
    for (int i = 0; i < system->bodyCount; ++i) {
        const QVBody* shell = system->bodies[i];
        if (shell == nullptr || shell->type != kQVBodyLayer) {
            continue;
        }
        if (shell->layer.parent == body ||
            (shell->layer.parentName != nullptr && strcasecmp(shell->layer.parentName, body->name) == 0)) {
            return shell;
        }
    }
    return nullptr;
}

double LargestRadius(const QVBody* shell)
{
    return std::max({static_cast<double>(shell->layer.radius[0]), static_cast<double>(shell->layer.radius[1]),
                     static_cast<double>(shell->layer.radius[2])});
}

}  // namespace

int IsValidLocationTriples(const int quadrant[3], const int sector[3], const int system[3])
{
    return InRange(quadrant, 3) && InRange(sector, 3) && InRange(system, 31) ? 1 : 0;
}

int SystemBodyCount(const int quadrant[3], const int sector[3], const int system[3])
{
    const QVSystem* found = FindSystemAt(quadrant, sector, system);
    return found != nullptr ? found->bodyCount : -1;
}

int GetNumberOfOutermostPlanetInSystem(const int quadrant[3], const int sector[3], const int system[3])
{
    const QVSystem* found = FindSystemAt(quadrant, sector, system);
    if (found == nullptr) {
        debug_print("System not found in function GetNumberOfOutermostPlanetInSystem.\n");
        return -1;
    }
    int planet = -1;
    int other = -1;
    for (int i = 0; i < found->bodyCount; ++i) {
        const QVBody* body = found->bodies[i];
        if (body == nullptr) {
            continue;
        }
        if (body->type == kQVBodyPlanet) {
            planet = i;
        } else if (body->type == kQVBodySun || body->type == kQVBodyMoon) {
            other = i;
        }
    }
    if (planet < 0 && other < 0) {
        debug_print("Error - no planet to warp to!\n");
    }
    return planet >= 0 ? planet : other;
}

double DistanceFromPlanetCenterToWarpTo(const Ship*, const int quadrant[3], const int sector[3], const int system[3],
                                        int planet)
{
    const QVSystem* found = FindSystemAt(quadrant, sector, system);
    if (found == nullptr || planet < 0 || planet >= found->bodyCount || found->bodies[planet] == nullptr) {
        debug_print("ERROR : system not found in routine DistanceFromPlanetCenterToWarpTo.\n");
        return 0.0;
    }
    double r = GetDiameterOfCelestialBodyInSystem(sector, system, planet) * 0.5;
    // The shell's reach along the approach needs the body's spin; until the orbit clock drives
    // it, the shell's largest radius stands for every direction.
    if (const QVBody* shell = ShellOf(found, found->bodies[planet])) {
        r = std::max(r, LargestRadius(shell));
    }
    return r + 30000.0;
}

double OrbitDistanceFromObject(const Ship* ship, const Ship* object)
{
    if (ship == nullptr || object == nullptr) {
        return 0.0;
    }
    double r = object->radius;
    if (const QVSystem* system = ShipStarSystem(object)) {
        for (int i = 0; i < system->bodyCount; ++i) {
            const QVBody* shell = system->bodies[i];
            if (shell != nullptr && shell->type == kQVBodyLayer && shell->layer.parentName != nullptr &&
                strcasecmp(shell->layer.parentName, object->name) == 0) {
                r = std::max(r, LargestRadius(shell));
                break;
            }
        }
    }
    return r + ship->radius + 1000.0;
}

int FindBodyOfShip(const Ship* ship)
{
    const QVSystem* system = ShipStarSystem(ship);
    if (system == nullptr) {
        return -1;
    }
    for (int i = 0; i < system->bodyCount; ++i) {
        const QVBody* body = system->bodies[i];
        if (body != nullptr && HasCentre(body) && body->orbit.ship == ship) {
            return i;
        }
    }
    return -1;
}
