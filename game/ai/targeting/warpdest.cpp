#include "game/ai/targeting/warpdest.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/space/bodies.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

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

// How far the shell reaches from the body's centre toward a ship coming from the given direction:
// the ellipsoid's radius along it, in the body's own axes. From inside the system the direction is
// from the ship to the body's ship; from elsewhere (or without the body's ship) the shell's largest
// radius stands for every direction.
double ShellReachToward(const Ship* ship, const QVBody* body, const QVBody* shell, const int quadrant[3],
                        const int sector[3], const int system[3])
{
    const Ship* bodyShip = IsBodyWithCentre(body) != 0 ? body->orbit.ship : nullptr;
    if (ship == nullptr || bodyShip == nullptr || bodyShip->model == nullptr ||
        IsSameLocationTriples(ship->quadrant, ship->sector, ship->system, quadrant, sector, system) == 0) {
        return LargestRadius(shell);
    }
    const RVector d = RVector::Normalized(RVector::Difference(ShipPosition(bodyShip), ShipPosition(ship)));
    const RVector v = ShipOrientation(bodyShip).RowTimes(d);
    const double x = v.x / shell->layer.radius[0];
    const double y = v.y / shell->layer.radius[1];
    const double z = v.z / shell->layer.radius[2];
    const double s = x * x + y * y + z * z;
    return s > 0.0 ? 1.0 / std::sqrt(s) : LargestRadius(shell);
}

}  // namespace

int IsBodyWithCentre(const QVBody* body)
{
    if (body == nullptr) {
        return 0;
    }
    return body->type == kQVBodySun || body->type == kQVBodyMoon || body->type == kQVBodyPlanet ? 1 : 0;
}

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

double DistanceFromPlanetCenterToWarpTo(const Ship* ship, const int quadrant[3], const int sector[3],
                                        const int system[3], int planet)
{
    const QVSystem* found = FindSystemAt(quadrant, sector, system);
    if (found == nullptr || planet < 0 || planet >= found->bodyCount || found->bodies[planet] == nullptr) {
        debug_print("ERROR : system not found in routine DistanceFromPlanetCenterToWarpTo.\n");
        return 0.0;
    }
    const QVBody* body = found->bodies[planet];
    double r = GetDiameterOfCelestialBodyInSystem(sector, system, planet) * 0.5;
    if (const QVBody* shell = ShellOf(found, body)) {
        r = std::max(r, ShellReachToward(ship, body, shell, quadrant, sector, system));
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
        if (body != nullptr && IsBodyWithCentre(body) != 0 && body->orbit.ship == ship) {
            return i;
        }
    }
    return -1;
}
