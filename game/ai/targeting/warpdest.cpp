/*
 * Turns a warp goal, be it a point, a celestial body, another ship or the place that ship is
 * warping to, into an arrival point and destination record on the ship, and answers questions
 * about the bodies of a star system. The set-up processes read their inputs, let one of the
 * destination functions fill the ship's fields, and pass results on as outputs. Galactic start and
 * destination must be stored before a direction between systems is taken, since it is computed
 * from those fields. Bodies are named by their index in the system's list, whose order also
 * decides which body orbits which.
 */
#include "game/ai/targeting/warpdest.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/targeting/warp_internal.h"
#include "game/ai/targeting/warpflight.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/freespace.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/taskio.h"
#include "game/base/clock.h"
#include "game/ship/escort.h"
#include "game/space/warp.h"
#include "game/space/bodies.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// The upper bound is itself allowed.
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
    // The lookup goes by sector and system; the quadrant merely has to be in range.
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
        // The pointer is compared first; the name, without regard to case, serves shells whose
        // pointer does not match.
        if (shell->layer.parent == body ||
            (shell->layer.parentName != nullptr && strcasecmp(shell->layer.parentName, body->name) == 0)) {
            return shell;
        }
    }
    return nullptr;
}

// A sphere of this radius encloses the whole ellipsoid, so it is the cautious choice when no
// direction is known.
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
    // The sign of the direction does not matter, because its components are squared below.
    const RVector d = RVector::Normalized(RVector::Difference(ShipPosition(bodyShip), ShipPosition(ship)));
    const RVector v = ShipOrientation(bodyShip).RowTimes(d);
    const double x = v.x / shell->layer.radius[0];
    const double y = v.y / shell->layer.radius[1];
    const double z = v.z / shell->layer.radius[2];
    // A point t along v lies on the ellipsoid when t² · s = 1, so the reach is 1 / sqrt(s). With
    // radii 3000, 2000 and 1000 and v along y, s is 1 / 4,000,000 and the reach is 2000.
    const double s = x * x + y * y + z * z;
    // A zero direction gives s = 0, which must not be divided by.
    return s > 0.0 ? 1.0 / std::sqrt(s) : LargestRadius(shell);
}

}  // namespace

// Shells, belts and null give 0. Callers test this before they use orbit.ship.
int IsBodyWithCentre(const QVBody* body)
{
    if (body == nullptr) {
        return 0;
    }
    return body->type == kQVBodySun || body->type == kQVBodyMoon || body->type == kQVBodyPlanet ? 1 : 0;
}

// Quadrant and sector components run from 0 to 3, system components from 0 to 31, bounds included:
// a system component of 31 passes, 32 does not.
int IsValidLocationTriples(const int quadrant[3], const int sector[3], const int system[3])
{
    return InRange(quadrant, 3) && InRange(sector, 3) && InRange(system, 31) ? 1 : 0;
}

// -1 means there is no such system, which differs from 0 for a system without bodies.
int SystemBodyCount(const int quadrant[3], const int sector[3], const int system[3])
{
    const QVSystem* found = FindSystemAt(quadrant, sector, system);
    return found != nullptr ? found->bodyCount : -1;
}

// Outermost means last in the list; no distance is compared. With sun 0, planet 1, moon 2, planet
// 3 and moon 4 the answer is 3. Without a planet, the last sun or moon is taken.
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
    // Just a message: the result is then -1, the same as for a missing system, so callers must
    // check before using it as an index.
    if (planet < 0 && other < 0) {
        debug_print("Error - no planet to warp to!\n");
    }
    return planet >= 0 ? planet : other;
}

// The larger of the body's radius and its shell's reach toward the ship, plus 30000. A diameter of
// 12000 with a shell reaching 6500 gives 36500. The ship may be null, in which case the shell's
// largest radius counts; 0 signals a bad system or index.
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

// Room for both hulls and 1000 between them, with a shell round the object counted as part of it:
// object radius 5000, shell 5500 and ship radius 200 give 6700. A null ship or object gives 0.
double OrbitDistanceFromObject(const Ship* ship, const Ship* object)
{
    if (ship == nullptr || object == nullptr) {
        return 0.0;
    }
    double r = object->radius;
    if (const QVSystem* system = ShipStarSystem(object)) {
        for (int i = 0; i < system->bodyCount; ++i) {
            const QVBody* shell = system->bodies[i];
            // The object is a ship, not a body record, so its shell can be matched by name alone.
            if (shell != nullptr && shell->type == kQVBodyLayer && shell->layer.parentName != nullptr &&
                strcasecmp(shell->layer.parentName, object->name) == 0) {
                r = std::max(r, LargestRadius(shell));
                break;
            }
        }
    }
    return r + ship->radius + 1000.0;
}

// Finds the sun, moon or planet whose ship pointer is this very ship; -1 for a ship that stands
// for no such body or is in no star system.
int GetBodyIndexOfShip(const Ship* ship)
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

// ---- Destinations ----

using namespace warpops;


namespace {

// One set bit keeps a ship from setting up a warp. The ready test in warpdepart.cpp uses the same
// mask, so a change belongs in both.
constexpr uint32_t kShipDyingBits = 0x82000280u;

RVector GalacticOf(const int quadrant[3], const int sector[3], const int system[3])
{
    float g[3];
    warpJoinCoordinates(g, quadrant, sector, system);
    return RVector(g[0], g[1], g[2]);
}

// Must run before GalacticDirection, which reads the two fields filled here.
void SetGalacticPositions(Ship* ship, const RVector& destination)
{
    GalacticOf(ship->quadrant, ship->sector, ship->system).ToFloats(ship->warpGalacticPosition);
    destination.ToFloats(ship->warpGalacticDestination);
}

bool InSystemAt(const Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    return IsSameLocationTriples(ship->quadrant, ship->sector, ship->system, quadrant, sector, system) != 0;
}

RVector GalacticDirection(const Ship* ship)
{
    // Widened to double before subtracting, so the difference of two nearby positions is not
    // rounded to float again.
    const RVector d(static_cast<double>(ship->warpGalacticDestination[0]) - ship->warpGalacticPosition[0],
                    static_cast<double>(ship->warpGalacticDestination[1]) - ship->warpGalacticPosition[1],
                    static_cast<double>(ship->warpGalacticDestination[2]) - ship->warpGalacticPosition[2]);
    return RVector::Normalized(d);
}

// The orientation turned so that its forward axis lies along d, and the offset in its axes.
RVector OffsetAlong(const RMatrix& orientation, const RVector& d, const RVector& offset)
{
    // Works on a copy. An offset of (0, 0, -5000) gives a vector 5000 long pointing back against
    // d, that is, an arrival point short of the goal.
    RMatrix m = orientation;
    PointAxisZAlong(m, d);
    return RMatrix::Transform(m, offset);
}

// The parent of a body in list order: a moon's nearest planet before it, a planet's nearest sun.
int ParentIndex(const QVSystem* system, int body)
{
    // With sun 0, planet 1, moon 2 and moon 3, both moons belong to planet 1 and the planet to sun
    // 0. The sun gets -1, as does a moon or planet with nothing suitable before it. The caller
    // must have checked the index.
    const int type = system->bodies[body]->type;
    const int wanted = type == kQVBodyMoon ? kQVBodyPlanet : type == kQVBodyPlanet ? kQVBodySun : -1;
    if (wanted < 0) {
        return -1;
    }
    // The search runs downward from the body, so a parent's index is always smaller than its
    // child's.
    for (int i = body - 1; i >= 0; --i) {
        if (system->bodies[i] != nullptr && system->bodies[i]->type == wanted) {
            return i;
        }
    }
    return -1;
}

bool ValidBody(const QVSystem* system, int body)
{
    return system != nullptr && body >= 0 && body < system->bodyCount && system->bodies[body] != nullptr;
}

bool Dying(const Ship* ship)
{
    return (ship->flags & kShipDyingBits) != 0;
}

}  // namespace

// The point is a position inside the destination system. If that system is not found, the ship's
// earlier destination stays as it was.
void SetWarpDestinationToPoint(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                               const RVector& point)
{
    if (ship == nullptr) {
        return;
    }
    if (FindSystemAt(quadrant, sector, system) == nullptr) {
        debug_print("System not found in function SetWarpDestinationToPoint.");
        return;
    }
    SetGalacticPositions(ship, GalacticOf(quadrant, sector, system));
    point.ToFloats(ship->warpPosition);
    // -1 records that the destination is no particular body.
    warpSetDestination(ship, quadrant, sector, system, -1);
}

// Places the arrival point at the body plus the offset, turned to lie along the approach. Returns
// 0 with the ship's destination unchanged for a null ship, an unknown system, a bad index or a
// body without a centre.
int SetWarpDestinationNearPlanet(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                                 int body, const RVector& offset, RVector& direction)
{
    const QVSystem* found = FindSystemAt(quadrant, sector, system);
    if (ship == nullptr || found == nullptr) {
        debug_print("System not found in function SetWarpDestinationNearPlanet.");
        return 0;
    }
    if (body < 0 || body >= found->bodyCount || found->bodies[body] == nullptr) {
        debug_print("Invalid body handle given to SetWarpDestinationNearPlanet");
        return 0;
    }
    const QVBody* target = found->bodies[body];
    if (IsBodyWithCentre(target) == 0) {
        debug_print("Body given to SetWarpDestinationNearPlanet not a planet, sun or moon.\n");
        return 0;
    }
    const double t = timeGetTick20();
    // Comes first because the direction for a ship in another system is taken from these fields.
    SetGalacticPositions(ship, GalacticOf(quadrant, sector, system));
    RVector P;
    RVector d;
    // In the ship's own system the body's ship gives its present position. From elsewhere, or
    // without that ship, the position is computed from the orbit at the current tick.
    if (InSystemAt(ship, quadrant, sector, system) && target->orbit.ship != nullptr &&
        target->orbit.ship->model != nullptr) {
        P = ShipPosition(target->orbit.ship);
        d = RVector::Normalized(P - ShipPosition(ship));
    } else {
        GetPositionOfCelestialBodyInSystem(found, body, t, P);
        d = GalacticDirection(ship);
    }
    // This points from the ship toward the body, not toward the arrival point, which the offset
    // and the belt can shift.
    direction = d;
    RVector Q = P + OffsetAlong(ShipOrientation(ship), d, offset);

    // Keep out of the slab of the first belt round the body.
    for (int i = 0; i < found->bodyCount; ++i) {
        const QVBody* belt = found->bodies[i];
        if (belt == nullptr || belt->type != kQVBodyBelt || belt->belt.parent != target) {
            continue;
        }
        // The belt's plane passes through the body's centre at right angles to n, so g below is
        // the signed height of the arrival point above it.
        const RVector n = UnitVectorInYZPlane(target->orbit.rotationAngle);
        const double h = belt->belt.height + 15000.0;
        const double g = RVector::Dot(Q - P, n);
        if (std::fabs(g) < h) {
            // Moves the point along n to the nearer face, leaving its position in the belt's plane
            // unchanged. For a belt height of 500, h is 15500: g = 2000 is raised by 13500 to
            // 15500, and g = -2000 is lowered by 13500 to -15500.
            Q = g >= 0.0 ? Q + n * (h - g) : Q - n * (g + h);
        }
        break;
    }
    debug_print("Planet (%s) %d expected to be at (%8.0f %8.0f %8.0f) at time %f", target->name, body, P.x, P.y, P.z,
                t);
    Q.ToFloats(ship->warpPosition);
    warpSetDestination(ship, quadrant, sector, system, body);
    return 1;
}

// Aims beside the target's present position; the target's later movement is not followed unless
// this is called again. If a ship or its model is missing, nothing is changed.
void SetWarpDestinationNearTargetShip(Ship* ship, Ship* target, const RVector& offset)
{
    if (ship == nullptr || target == nullptr || ship->model == nullptr || target->model == nullptr) {
        return;
    }
    SetGalacticPositions(ship, GalacticOf(target->quadrant, target->sector, target->system));
    const RVector T = ShipPosition(target);
    const RVector S = ShipPosition(ship);
    // Positions can be subtracted directly only within one location; otherwise the galactic
    // positions stored just above give the approach.
    const RVector d = IsSameLocation(ship, target) != 0 ? RVector::Normalized(T - S) : GalacticDirection(ship);
    const RVector P = T + OffsetAlong(ShipOrientation(target), d, offset);
    // The search for free space is given the direction back along the approach, toward the side
    // the ship comes from.
    const RVector Q = FindUnoccupiedSpaceNear(ship, GetShipStarSystem(target), P, RVector() - d);
    Q.ToFloats(ship->warpPosition);
    // The record names the target's system, so that a chase into another system leaves none stale.
    warpSetDestination(ship, target->quadrant, target->sector, target->system, -1);
    debug_print("SetWarpDestinationNearTargetShip: %s wants to warp near %s at (%f %f %f)\n", ship->name,
                target->name, T.x, T.y, T.z);
    debug_print("SetWarpDestinationNearTargetShip: current position (%f %f %f)\n", S.x, S.y, S.z);
    debug_print("SetWarpDestinationNearTargetShip: warp destination (%f %f %f)\n", Q.x, Q.y, Q.z);
}

// Takes over the galactic destination and arrival point of the target's own warp, then shifts the
// point by the offset. It makes sense only while those fields of the target are current; its
// caller below checks that the target is warping.
void SetWarpDestinationWhereTargetShipIsWarpingTo(Ship* ship, Ship* target, const RVector& offset)
{
    if (ship == nullptr || target == nullptr || target->model == nullptr) {
        return;
    }
    GalacticOf(ship->quadrant, ship->sector, ship->system).ToFloats(ship->warpGalacticPosition);
    for (int i = 0; i < 3; ++i) {
        ship->warpGalacticDestination[i] = target->warpGalacticDestination[i];
    }
    // Has to follow the copying above, since it reads the ship's own galactic fields.
    const RVector d = GalacticDirection(ship);
    RVector arrival;
    arrival.FromFloats(target->warpPosition);
    (arrival + OffsetAlong(ShipOrientation(target), d, offset)).ToFloats(ship->warpPosition);
    warpCopyDestinationRecord(target, ship);
}

// ---- Celestial bodies ----

QVBody* GetNameOfCelestialBodyInSystem(const int quadrant[3], const int sector[3], const int system[3], int body)
{
    // The result is the body record itself, not a name; null for an unknown system or a bad index.
    QVSystem* found = FindSystemAt(quadrant, sector, system);
    if (found == nullptr) {
        debug_print("System not found in function GetNameOfCelestialBodyInSystem.");
        return nullptr;
    }
    if (!ValidBody(found, body)) {
        debug_print("Invalid body handle given to GetNameOfCelestialBodyInSystem\n");
        return nullptr;
    }
    return found->bodies[body];
}

// A body without a parent stays at its stored coordinates; another is placed on its orbit round
// the parent's position at the same time. For a moon of a planet of a sun this takes three nested
// calls. When the result is 0, out is untouched.
int GetPositionOfCelestialBodyInSystem(const QVSystem* system, int body, double time, RVector& out)
{
    if (system == nullptr) {
        debug_print("System not found in function GetPositionOfCelestialBodyInSystem.");
        return 0;
    }
    if (!ValidBody(system, body)) {
        debug_print("Invalid body handle given to GetPositionOfCelestialBodyInSystem\n");
        return 0;
    }
    const QVOrbitFields& o = system->bodies[body]->orbit;
    const int parent = ParentIndex(system, body);
    if (parent < 0) {
        out = RVector(o.coords[0], o.coords[1], o.coords[2]);
        return 1;
    }
    RVector centre;
    // The recursion ends because the parent's index is always smaller. Its result needs no check,
    // as ParentIndex returns an existing body.
    GetPositionOfCelestialBodyInSystem(system, parent, time, centre);
    float c[3];
    float p[3];
    centre.ToFloats(c);
    OrbitPositionAtTime(c, p, o.majorAngle, o.minorAngle, o.major, o.minor, 0.0, o.period, time);
    out = RVector(p[0], p[1], p[2]);
    return 1;
}

QVBody* FindShellOfShipBody(const Ship* ship)
{
    double radius = 0.0;
    return GetShellRadiusOfShipBody(ship, radius);
}

// Links a ship to its shell through the ship's name. The radius is cleared first, so callers may
// use it without testing the result.
QVBody* GetShellRadiusOfShipBody(const Ship* ship, double& radius)
{
    radius = 0.0;
    const QVSystem* system = ship != nullptr ? ShipStarSystem(ship) : nullptr;
    if (system == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < system->bodyCount; ++i) {
        QVBody* shell = system->bodies[i];
        if (shell != nullptr && shell->type == kQVBodyLayer && shell->layer.parentName != nullptr &&
            strcasecmp(shell->layer.parentName, ship->name) == 0) {
            radius = LargestRadius(shell);
            return shell;
        }
    }
    return nullptr;
}

// All outputs are cleared before the search, so a ship without a belt yields zeros along with the
// null result.
QVBody* GetBeltOfShipBody(const Ship* ship, RVector& normal, double& height, double& inner, double& outer)
{
    normal = RVector();
    height = inner = outer = 0.0;
    const QVSystem* system = ship != nullptr ? ShipStarSystem(ship) : nullptr;
    if (system == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < system->bodyCount; ++i) {
        QVBody* belt = system->bodies[i];
        if (belt != nullptr && belt->type == kQVBodyBelt && belt->belt.parentName != nullptr &&
            strcasecmp(belt->belt.parentName, ship->name) == 0) {
            normal = UnitVectorInYZPlane(belt->orbit.rotationAngle);
            height = belt->belt.height;
            inner = belt->belt.innerRadius;
            outer = belt->belt.outerRadius;
            return belt;
        }
    }
    return nullptr;
}

QVBody* GetShellRadiusOfCelestialBody(const QVSystem* system, int body, double& radius)
{
    radius = 0.0;
    if (!ValidBody(system, body)) {
        return nullptr;
    }
    const QVBody* parent = system->bodies[body];
    // ShellOf works on const bodies, but the system's list holds them as non-const, so taking the
    // const off is allowed.
    QVBody* shell = const_cast<QVBody*>(ShellOf(system, parent));
    if (shell != nullptr) {
        radius = LargestRadius(shell);
    }
    return shell;
}

// Without a belt the height is 0, but normal keeps whatever the caller had in it; test the result
// before using it.
QVBody* GetBeltOfCelestialBody(const QVSystem* system, int body, RVector& normal, double& height)
{
    height = 0.0;
    if (!ValidBody(system, body)) {
        return nullptr;
    }
    const QVBody* parent = system->bodies[body];
    for (int i = 0; i < system->bodyCount; ++i) {
        QVBody* belt = system->bodies[i];
        if (belt != nullptr && belt->type == kQVBodyBelt && belt->belt.parent == parent) {
            normal = UnitVectorInYZPlane(parent->orbit.rotationAngle);
            height = belt->belt.height;
            return belt;
        }
    }
    return nullptr;
}

// For a bad index both outputs stay as they were, so callers should set them beforehand or pass an
// index they have checked.
void GetPositionAndRotationOfCelestialBody(const QVSystem* system, int body, double time, RVector& position,
                                           RMatrix& rotation)
{
    GetPositionOfCelestialBodyInSystem(system, body, time, position);
    if (ValidBody(system, body)) {
        const QVOrbitFields& o = system->bodies[body]->orbit;
        rotation = TiltedSpinOrientationAtTime(o.rotationAngle, o.rotationPeriod, time);
    }
}

// ---- Set-up processes ----

namespace {

// Three inputs in a row, beginning at first, hold the triples as vectors. The casts drop the
// fraction, so 2.9 becomes 2; the range is checked later, when the system is looked up.
void TriplesOf(const RProcess* process, int first, int quadrant[3], int sector[3], int system[3])
{
    const RVector q = InputVector(process, first);
    const RVector s = InputVector(process, first + 1);
    const RVector y = InputVector(process, first + 2);
    const RVector* v[3] = {&q, &s, &y};
    int* out[3] = {quadrant, sector, system};
    for (int k = 0; k < 3; ++k) {
        out[k][0] = static_cast<int>(v[k]->x);
        out[k][1] = static_cast<int>(v[k]->y);
        out[k][2] = static_cast<int>(v[k]->z);
    }
}

// Asks just for a drive to be present. Whether it is on and fast enough is tested by
// IsShipReadyToWarp, after the turn.
bool CanSetUp(const Ship* ship)
{
    return ship != nullptr && ship->warp != nullptr && !Dying(ship);
}

// Reads back the stored floats, so a process passes on exactly the point the ship holds, including
// shifts for a belt or occupied space.
RVector Arrival(const Ship* ship)
{
    RVector a;
    a.FromFloats(ship->warpPosition);
    return a;
}

}  // namespace

// The order of the list fixes the input numbers in Execute: 0 to 2 are the triples, 3 the body
// index, 4 the offset.
SetupWarpToPlanet::SetupWarpToPlanet(RRSVar* quadrant, RRSVar* sector, RRSVar* system, RRSVar* index,
                                     RRSVar* offset, RRSVar* destination)
    : RProcess("SetupWarpToPlanet", nullptr, new RRSVarList(quadrant, sector, system, index, offset),
               new RRSVarList(destination), nullptr)
{
}

int16_t SetupWarpToPlanet::Execute()
{
    Ship* own = ProcessShip(this);
    if (!CanSetUp(own)) {
        return FAILED;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    TriplesOf(this, 0, quadrant, sector, system);
    RVector direction;
    // The direction is required by the call but is not an output of this process.
    if (SetWarpDestinationNearPlanet(own, quadrant, sector, system, InputInt(this, 3), InputVector(this, 4),
                                     direction) == 0) {
        return FAILED;
    }
    TaskWriteVector(this, 0, Arrival(own));
    return SUCCEEDED;
}

SetupWarpToPlanetInSameSystem::SetupWarpToPlanetInSameSystem(RRSVar* index, RRSVar* offset, RRSVar* destination,
                                                             RRSVar* direction)
    : RProcess("SetupWarpToPlanetInSameSystem", nullptr, new RRSVarList(index, offset),
               new RRSVarList(destination, direction), nullptr)
{
}

// The ship's own location serves as the destination system, so the inputs are just the body index
// (0) and the offset (1).
int16_t SetupWarpToPlanetInSameSystem::Execute()
{
    Ship* own = ProcessShip(this);
    if (!CanSetUp(own)) {
        return FAILED;
    }
    RVector direction;
    if (SetWarpDestinationNearPlanet(own, own->quadrant, own->sector, own->system, InputInt(this, 0),
                                     InputVector(this, 1), direction) == 0) {
        return FAILED;
    }
    TaskWriteVector(this, 0, Arrival(own));
    // The direction to the body's centre, which differs from the direction to the arrival point
    // when the offset points sideways.
    TaskWriteVector(this, 1, direction);
    return SUCCEEDED;
}

SetupWarpToLocation::SetupWarpToLocation(RRSVar* quadrant, RRSVar* sector, RRSVar* system, RRSVar* point)
    : RProcess("SetupWarpToLocation", nullptr, new RRSVarList(quadrant, sector, system, point), nullptr, nullptr)
{
}

// Has no outputs; the result is found in the ship's warp fields.
int16_t SetupWarpToLocation::Execute()
{
    Ship* own = ProcessShip(this);
    if (!CanSetUp(own)) {
        return FAILED;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    TriplesOf(this, 0, quadrant, sector, system);
    SetWarpDestinationToPoint(own, quadrant, sector, system, InputVector(this, 3));
    return SUCCEEDED;
}

SetupWarpToLocationInSameSystem::SetupWarpToLocationInSameSystem(RRSVar* point, RRSVar* direction)
    : RProcess("SetupWarpToLocationInSameSystem", nullptr, new RRSVarList(point), new RRSVarList(direction), nullptr)
{
}

// Also needs the model, because the direction is measured from the ship's present position.
int16_t SetupWarpToLocationInSameSystem::Execute()
{
    Ship* own = ProcessShip(this);
    if (!CanSetUp(own) || own->model == nullptr) {
        return FAILED;
    }
    const RVector point = InputVector(this, 0);
    SetWarpDestinationToPoint(own, own->quadrant, own->sector, own->system, point);
    TaskWriteVector(this, 0, RVector::Normalized(point - ShipPosition(own)));
    return SUCCEEDED;
}

SetupWarpWhereTargetShipAt::SetupWarpWhereTargetShipAt(RRSVar* target, RRSVar* offset, RRSVar* destination)
    : RProcess("SetupWarpWhereTargetShipAt", nullptr, new RRSVarList(target, offset), new RRSVarList(destination),
               nullptr)
{
}

// Succeeds in every case, even for a null target, when the destination function changes nothing
// and the output repeats the arrival point the ship already had.
int16_t SetupWarpWhereTargetShipAt::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    if (own != nullptr) {
        SetWarpDestinationNearTargetShip(own, target, InputVector(this, 1));
        TaskWriteVector(this, 0, Arrival(own));
    }
    return SUCCEEDED;
}

SetupWarpWhereTargetShipWarpingTo::SetupWarpWhereTargetShipWarpingTo(RRSVar* target, RRSVar* offset,
                                                                     RRSVar* destination)
    : RProcess("SetupWarpWhereTargetShipWarpingTo", nullptr, new RRSVarList(target, offset),
               new RRSVarList(destination), nullptr)
{
}

// Chases a warping target to its destination and otherwise aims beside it. Like the process above
// it succeeds in every case.
int16_t SetupWarpWhereTargetShipWarpingTo::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    if (own == nullptr) {
        return SUCCEEDED;
    }
    // If the ship cannot set up a warp or the target is null, the other branch is taken; it
    // accepts a null target and then does nothing.
    if (CanSetUp(own) && target != nullptr && IsShipWarping(target) != 0) {
        SetWarpDestinationWhereTargetShipIsWarpingTo(own, target, InputVector(this, 1));
    } else {
        SetWarpDestinationNearTargetShip(own, target, InputVector(this, 1));
    }
    TaskWriteVector(this, 0, Arrival(own));
    return SUCCEEDED;
}

SetupWingmanWarpToBossInSameSystem::SetupWingmanWarpToBossInSameSystem(RRSVar* destination, RRSVar* direction)
    : RProcess("SetupWingmanWarpToBossInSameSystem", nullptr, nullptr, new RRSVarList(destination, direction),
               nullptr)
{
}

// Sends an escort to its formation place beside its leader, moved farther out. The ship's own
// system is used as the destination, so the leader is taken to be in it.
int16_t SetupWingmanWarpToBossInSameSystem::Execute()
{
    Ship* own = ProcessShip(this);
    // A ship without a slot or leader leaves boss null and fails below, so slot is not null once
    // that test has passed.
    const EscortSlot* slot = own != nullptr ? shipGetEscortSlot(own) : nullptr;
    Ship* boss = slot != nullptr ? slot->leader : nullptr;
    if (!CanSetUp(own) || boss == nullptr || boss->model == nullptr || own->model == nullptr) {
        return FAILED;
    }
    RVector o(slot->offset[0], slot->offset[1], slot->offset[2]);
    // A zero formation offset has no direction to push along: it adds nothing.
    if (RVector::Length(o) > 0.0) {
        // Lengthens the offset by 7000 and then shifts it 7000 back. An offset of (300, 0, -400)
        // has length 500; it becomes (4500, 0, -6000), and z then drops to -13000.
        o = o + RVector::Normalized(o) * 7000.0;
        o.z -= 7000.0;
    }
    const RVector toBoss = RVector::Normalized(ShipPosition(boss) - ShipPosition(own));
    // The offset is laid out with its forward axis along the line from this ship to the leader, so
    // its negative z falls on the near side of the leader.
    const RVector T = ShipPosition(boss) + OffsetAlong(ShipOrientation(boss), toBoss, o);
    SetWarpDestinationToPoint(own, own->quadrant, own->sector, own->system, T);
    TaskWriteVector(this, 0, T);
    // Measured to the arrival point, not to the leader, since the offset can put the two thousands
    // of units apart.
    TaskWriteVector(this, 1, RVector::Normalized(T - ShipPosition(own)));
    return SUCCEEDED;
}
