/*
 * Turns warp requests into warp plans for a ship's AI. A destination comes as a system name, as
 * quadrant, sector and system triples, as another ship or as the ship's stored destination, and is
 * reduced to a planet number with an offset or to a point. Places and planet numbers are checked
 * before the plan is built, because later steps index the system's bodies with them. The orders
 * that take a ship look up its agent and mostly pass on to those that take an agent. GivePlan's
 * answer is normally the result.
 */
#include "game/ai/core/rorders_warp.h"

#include <cstdint>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath_nearest.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/warpplans.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/shipqueries.h"
#include "engine/object.h"
#include "game/ship/ship.h"
#include "game/space/atmosphere.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "zwk/debug.h"

namespace {

// Clearance kept from a belt's faces and from a ship warped to.
constexpr double kWarpMargin = 30000.0;
// A ship closer than this is flown to, not warped to.
constexpr double kShortestWarp = 50000.0;
// The warp into a nebula stops this far inside its edge.
constexpr double kNebulaInset = 20000.0;

// A place in the galaxy down to the star system, held as three integer triples in the form the
// lookup and check functions take.
struct Location {
    int quadrant[3];
    int sector[3];
    int system[3];
};

// The plans take the triples as vectors; the integers convert to double without loss.
RVector AsVector(const int v[3])
{
    return RVector(v[0], v[1], v[2]);
}

// An offset of length s along negative z: s = 40000 gives (0, 0, -40000).
RVector StandOff(double s)
{
    return RVector(0.0, 0.0, -s);
}

// Prints the reason for a refusal itself, so callers need only return 0.
bool ValidLocation(const Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    if (IsValidLocationTriples(quadrant, sector, system) != 0) {
        return true;
    }
    debug_print("%s can't warp to (%d %d %d) (%d %d %d) (%d %d %d) - no such location\n", ship->name, quadrant[0],
                quadrant[1], quadrant[2], sector[0], sector[1], sector[2], system[0], system[1], system[2]);
    return false;
}

// A planet number must index a body of a loaded system.
bool ValidPlanet(const Ship* ship, const int quadrant[3], const int sector[3], const int system[3], int planet)
{
    if (!ValidLocation(ship, quadrant, sector, system)) {
        return false;
    }
    // A negative count means the system is not loaded, which is kept apart from a loaded system
    // with no bodies: that one gives 0 and fails the range check below.
    const int count = SystemBodyCount(quadrant, sector, system);
    if (count < 0) {
        debug_print("%s can't warp to planet %d - star system not loaded\n", ship->name, planet);
        return false;
    }
    // Numbers run from 0 to count - 1, so with 5 bodies 4 passes and 5 is refused.
    if (planet < 0 || planet >= count) {
        debug_print("%s can't warp to planet %d - the system has %d bodies\n", ship->name, planet, count);
        return false;
    }
    return true;
}

Location ShipLocation(const Ship* ship)
{
    Location at{};
    for (int i = 0; i < 3; ++i) {
        at.quadrant[i] = ship->quadrant[i];
        at.sector[i] = ship->sector[i];
        at.system[i] = ship->system[i];
    }
    return at;
}

// Serves both orders that name a system. A null offset asks for a computed stand-off from the
// planet; otherwise the caller's offset goes to the plan unchanged.
int WarpToNamedSystemPlanet(RShipAI* agent, const char* name, int planet, const RVector* offset)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    Location at{};
    // The lookup fills the three triples, and answers 0 for an unknown name. The null test must
    // come first so that the lookup never gets a null name.
    if (name == nullptr || spaceGetPositionByName(name, at.quadrant, at.sector, at.system) == 0) {
        debug_print("%s can't warp to system %s - system not found!\n", ship->name, name != nullptr ? name : "(none)");
        return 0;
    }
    // A negative number asks for the outermost planet. It has to be replaced before ValidPlanet,
    // which refuses negative numbers.
    if (planet < 0) {
        planet = GetNumberOfOutermostPlanetInSystem(at.quadrant, at.sector, at.system);
    }
    if (!ValidPlanet(ship, at.quadrant, at.sector, at.system, planet)) {
        return 0;
    }
    // Computed only after the check, since the distance depends on the planet number being a real
    // one.
    const RVector standOff =
        offset != nullptr ? *offset
                          : StandOff(DistanceFromPlanetCenterToWarpTo(ship, at.quadrant, at.sector, at.system, planet));
    debug_print("%s ordered to warp to planet %d in system %s!\n", ship->name, planet, name);
    return GivePlan(agent, new WarpToPlanetInAnotherSystemPlan(agent, AsVector(at.quadrant), AsVector(at.sector),
                                                               AsVector(at.system), planet, standOff));
}

// The point that stops the ship short of the other: sum of radii plus the margin before it.
RVector ShortOf(const Ship* ship, const Ship* other, double& distance)
{
    const RVector u = DirectionAndDistanceBetweenShips(ship, other, distance);
    // With radii of 500 and 1500 the gap is 32000. A ship at the origin and another at (100000, 0,
    // 0) then give the point (68000, 0, 0). If the ships are closer than the gap, the point falls
    // behind the ship, away from the other.
    const double gap = static_cast<double>(ship->radius) + static_cast<double>(other->radius) + kWarpMargin;
    return RVector::Difference(ShipPosition(other), RVector::Scaled(u, gap));
}

int WarpInSystemTo(RShipAI* agent, const RVector& point)
{
    // Reads the agent's ship without a check, so callers must pass an agent that is not null.
    debug_print("%s ordered to warp to (%8.0f %8.0f %8.0f) in current system!\n", agent->ship->name, point.x, point.y,
                point.z);
    return GivePlan(agent, new WarpToLocationInSameSystemPlan(agent, point));
}

}  // namespace

int OrderWarpToPlanetInOtherSystemByName(RShipAI* agent, const char* systemName, int planet)
{
    return WarpToNamedSystemPlanet(agent, systemName, planet, nullptr);
}

int OrderWarpToPlanetInAnotherSystem(RShipAI* agent, const char* systemName, int planet, const RVector& offset)
{
    return WarpToNamedSystemPlanet(agent, systemName, planet, &offset);
}

int OrderWarpToPlanetInSystemAt(RShipAI* agent, const int quadrant[3], const int sector[3], const int system[3],
                                int planet, const RVector& offset)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    // Printed before the check, so a refused order shows this line followed by the reason. The
    // order by system name prints its line only after the check.
    debug_print("%s ordered to warp to planet %d!\n", ship->name, planet);
    if (!ValidPlanet(ship, quadrant, sector, system, planet)) {
        return 0;
    }
    return GivePlan(agent, new WarpToPlanetInAnotherSystemPlan(agent, AsVector(quadrant), AsVector(sector),
                                                               AsVector(system), planet, offset));
}

int OrderWarpToPlanetInAnotherQSS(RShipAI* agent, int qx, int qy, int qz, int sx, int sy, int sz, int yx, int yy,
                                  int yz, int planet, const RVector& offset)
{
    // Packs the nine separate numbers into the triples that the shared order takes.
    const int quadrant[3] = {qx, qy, qz};
    const int sector[3] = {sx, sy, sz};
    const int system[3] = {yx, yy, yz};
    return OrderWarpToPlanetInSystemAt(agent, quadrant, sector, system, planet, offset);
}

int OrderWarpToPlanetInSameSystem(RShipAI* agent, int planet, const RVector& offset)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    debug_print("%s ordered to warp to planet %d in current system!\n", ship->name, planet);
    // The planet number is checked against the system the ship is in now; the plan itself gets
    // only the number and the offset.
    const Location at = ShipLocation(ship);
    if (!ValidPlanet(ship, at.quadrant, at.sector, at.system, planet)) {
        return 0;
    }
    return GivePlan(agent, new WarpToPlanetInSameSystemPlan(agent, planet, offset));
}

int OrderWarpToLocationInSameSystem(RShipAI* agent, const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    // No place check is needed, as the point lies in the system the ship is already in.
    return WarpInSystemTo(agent, point);
}

int OrderWarpToLocationInAnotherSystem(RShipAI* agent, const char* systemName, const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    Location at{};
    if (systemName == nullptr || spaceGetPositionByName(systemName, at.quadrant, at.sector, at.system) == 0) {
        debug_print("%s can't warp to system %s - system not found!\n", ship->name,
                    systemName != nullptr ? systemName : "(none)");
        return 0;
    }
    debug_print("%s ordered to warp to location (%8.1f %8.1f %8.1f) in system %s!\n", ship->name, point.x, point.y,
                point.z, systemName);
    return GivePlan(agent, new WarpToLocationInAnotherSystemPlan(agent, AsVector(at.quadrant), AsVector(at.sector),
                                                                 AsVector(at.system), point));
}

int OrderWarpToLocationInSystemAt(RShipAI* agent, const int quadrant[3], const int sector[3], const int system[3],
                                  const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    debug_print("%s ordered to warp to location (%8.1f %8.1f %8.1f) in another system!\n", ship->name, point.x, point.y,
                point.z);
    // Only the place is checked. Unlike a planet order, this one works for a system that is not
    // loaded, because no body has to be looked up.
    if (!ValidLocation(ship, quadrant, sector, system)) {
        return 0;
    }
    return GivePlan(agent, new WarpToLocationInAnotherSystemPlan(agent, AsVector(quadrant), AsVector(sector),
                                                                 AsVector(system), point));
}

int OrderWarpToLocationInAnotherQSS(RShipAI* agent, int qx, int qy, int qz, int sx, int sy, int sz, int yx, int yy,
                                    int yz, const RVector& point)
{
    const int quadrant[3] = {qx, qy, qz};
    const int sector[3] = {sx, sy, sz};
    const int system[3] = {yx, yy, yz};
    return OrderWarpToLocationInSystemAt(agent, quadrant, sector, system, point);
}

int WarpShipToPlanetInAnotherSystem(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                                    int planet)
{
    if (ship == nullptr) {
        return 0;
    }
    RShipAI* agent = GetShipAI(ship);
    // The outermost planet must be settled here, because the order called below refuses a negative
    // number.
    if (planet < 0) {
        planet = GetNumberOfOutermostPlanetInSystem(quadrant, sector, system);
    }
    // The order below repeats this check, but the stand-off distance is worked out from the planet
    // number before that call and needs a valid one.
    if (!ValidPlanet(ship, quadrant, sector, system, planet)) {
        return 0;
    }
    const double s = DistanceFromPlanetCenterToWarpTo(ship, quadrant, sector, system, planet);
    return OrderWarpToPlanetInSystemAt(agent, quadrant, sector, system, planet, StandOff(s));
}

int WarpShipToLocationInAnotherSystem(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                                      float x, float y, float z)
{
    if (ship == nullptr) {
        return 0;
    }
    return OrderWarpToLocationInSystemAt(GetShipAI(ship), quadrant, sector, system, RVector(x, y, z));
}

int WarpShipToLocationInSameSystem(Ship* ship, float x, float y, float z)
{
    if (ship == nullptr) {
        return 0;
    }
    return OrderWarpToLocationInSameSystem(GetShipAI(ship), RVector(x, y, z));
}

int WarpShipToPlanetInSameSystem(Ship* ship, int n)
{
    if (ship == nullptr) {
        return 0;
    }
    // A second warp plan is not given while a warp sequence is under way.
    if (IsShipInWarpSequence(ship) != 0) {
        debug_print("WarpToPlanetInSameSystem ignored for %s since its already warping\n", ship->name);
        return 0;
    }
    RShipAI* agent = GetShipAI(ship);
    const Location at = ShipLocation(ship);
    if (n < 0) {
        n = GetNumberOfOutermostPlanetInSystem(at.quadrant, at.sector, at.system);
    }
    if (!ValidPlanet(ship, at.quadrant, at.sector, at.system, n)) {
        return 0;
    }
    // ValidPlanet has made sure that the system is loaded and n is in range, which is what allows
    // this direct indexing. The entry itself may still be null, hence the null tests further down.
    const QVBody* body = spaceFindSystem(at.sector, at.system)->bodies[n];
    // Bodies with a centre get the planet plan with a stand-off. A belt or nebula has no such
    // centre, so a point is worked out for it and the plain in-system warp is used.
    if (IsBodyWithCentre(body) != 0) {
        const double s = DistanceFromPlanetCenterToWarpTo(ship, at.quadrant, at.sector, at.system, n);
        debug_print("%s ordered to warp to planet %d in current system!\n", ship->name, n);
        return GivePlan(agent, new WarpToPlanetInSameSystemPlan(agent, n, StandOff(s)));
    }
    if (body != nullptr && body->type == kQVBodyBelt) {
        // A belt is placed by the body it circles: the ship of that body supplies the centre and
        // the y axis of the tube.
        const QVBody* centre = body->belt.parent;
        if (IsBodyWithCentre(centre) == 0 || centre->orbit.ship == nullptr) {
            debug_print("%s can't warp to belt %s - it circles no planet, sun or moon\n", ship->name, body->name);
            return 0;
        }
        const Ship* centreShip = centre->orbit.ship;
        // The point depends on where the ship is now, so ships on different sides of the belt
        // arrive at different places.
        const RVector point = NearestPointOnTubeWithMargin(ShipPosition(ship), ShipPosition(centreShip),
                                                           ShipAxisY(centreShip), body->belt.innerRadius,
                                                           body->belt.outerRadius, body->belt.height, kWarpMargin);
        return WarpInSystemTo(agent, point);
    }
    if (body != nullptr && body->type == kQVBodyNebula) {
        const Object3D* nebula = nebulaGetModel();
        if (nebula == nullptr) {
            debug_print("%s can't warp to nebula %s - no nebula model\n", ship->name, body->name);
            return 0;
        }
        // The point lies on the nebula's z axis, measured from the origin: an extent of 300000
        // gives a point 280000 out. The ship's own position plays no part.
        const RVector point =
            RVector::Scaled(FloatMatrixAxisZ(&nebula->orientation.m[0][0]), nebulaGetExtent() - kNebulaInset);
        debug_print("Want to warp %s to location (%f %f %f) near nebula %s\n", ship->name, point.x, point.y, point.z,
                    body->name);
        return WarpInSystemTo(agent, point);
    }
    // Reached for a null entry or another type of body; refused without a line.
    return 0;
}

int OrderWarpToShip(Ship* ship, Ship* destination)
{
    if (ship == nullptr || destination == nullptr) {
        return 0;
    }
    RShipAI* agent = GetShipAI(ship);
    double distance = 0.0;
    // Worked out before the cases are told apart, because each of them uses the point and the last
    // two are told apart by the distance.
    const RVector point = ShortOf(ship, destination, distance);
    if (IsSameLocation(ship, destination) == 0) {
        debug_print("%s ordered to warp to %s (in another system)\n", ship->name, destination->name);
        return OrderWarpToLocationInSystemAt(agent, destination->quadrant, destination->sector, destination->system,
                                             point);
    }
    // The distance is between the two ships, not to the point short of the destination. At exactly
    // 50000 the ship still flies; just above that it warps.
    if (distance <= kShortestWarp) {
        debug_print("%s ordered to warp to %s but distance (%f) too small.\n", ship->name, destination->name, distance);
        return OrderGoTo(agent, point);
    }
    debug_print("%s ordered to warp to %s (in same system)\n", ship->name, destination->name);
    return WarpInSystemTo(agent, point);
}

int OrderWarpToTargetInSameSystem(Ship* ship)
{
    if (ship == nullptr || IsShipWarping(ship) != 0 || ship->targetKind != 1 || ship->targetShip == nullptr) {
        return 0;
    }
    RShipAI* agent = GetShipAI(ship);
    Ship* target = ship->targetShip;
    // A target that stands for a planet, belt or other body is better reached by its body number,
    // since that path picks the arrival point by the kind of body. If no number is found, it is
    // treated like an ordinary ship.
    if ((target->flags2 & kShip2Celestial) != 0) {
        const int body = GetBodyIndexOfShip(target);
        if (body >= 0) {
            return WarpShipToPlanetInSameSystem(ship, body);
        }
    }
    // ShortOf has to fill in a distance, but it is not tested here, so a near target is warped to
    // as well.
    double distance = 0.0;
    return WarpInSystemTo(agent, ShortOf(ship, target, distance));
}

int WarpToStoredDestination(Ship* ship)
{
    if (ship == nullptr || ship->warpDestination == nullptr) {
        return 0;
    }
    // Quadrant, sector and system triples, then the planet number.
    const auto* stored = static_cast<const int32_t*>(ship->warpDestination);
    // Elements 0 to 2 are the quadrant, 3 to 5 the sector, 6 to 8 the system and 9 the planet.
    // Comparing the first nine with the ship's place picks the in-system or the long warp; in both
    // a negative planet number stands for the outermost one.
    if (IsSameLocationTriples(stored, stored + 3, stored + 6, ship->quadrant, ship->sector, ship->system) != 0) {
        return WarpShipToPlanetInSameSystem(ship, stored[9]);
    }
    return WarpShipToPlanetInAnotherSystem(ship, stored, stored + 3, stored + 6, stored[9]);
}

int WarpShipToWhereTargetIsWarping(Ship* ship, Ship* target)
{
    // Dead and hidden ships alike are left alone.
    if (IsShipIgnoredByAI(ship) != 0 || IsShipIgnoredByAI(target) != 0) {
        // Answers 1 although no plan was given, so the result does not tell whether the ship will
        // follow.
        return 1;
    }
    RShipAI* agent = GetShipAI(ship);
    // The same gap as in ShortOf, but passed as an offset rather than a point, because the place
    // the target is heading for is not worked out here.
    const double gap = static_cast<double>(ship->radius) + static_cast<double>(target->radius) + kWarpMargin;
    // GivePlan's answer is dropped, so a refused plan also ends in 1.
    GivePlan(agent, new WarpToWhereTargetShipIsWarpingToPlan(agent, target, StandOff(gap)));
    return 1;
}
