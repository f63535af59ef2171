/*
 * Answers questions about ships by reading the global ship list, team relations and the asking
 * ship's perceptions. The three nearest-enemy queries all end in one scan, NearestHostile, and
 * differ in the point they measure from and in whether ships the AI ignores are left out. The rest
 * are independent helpers for location, collision, number and vector work, plus a call into a
 * ship's script. Nothing is cached, so a result holds only for the moment of the call.
 */
#include "game/ai/tasks/shipqueries.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/perceivedship.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/space/location.h"

double DistanceBetweenShips(const Ship* a, const Ship* b)
{
    return RVector::Length(RVector::Difference(ShipPosition(b), ShipPosition(a)));
}

int IsSameLocationTriples(const int* quadrantA, const int* sectorA, const int* systemA, const int* quadrantB,
                          const int* sectorB, const int* systemB)
{
    return spaceIsSamePlace(quadrantA, sectorA, systemA, quadrantB, sectorB, systemB);
}

int IsSameLocation(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return IsSameLocationTriples(a->quadrant, a->sector, a->system, b->quadrant, b->sector, b->system);
}

// Ignored ships stay in the choice here, and unlike NearestEnemyOfShip there is no null test on
// the ship.
Ship* NearestHostileShip(Ship* ship, double& distance)
{
    return NearestHostileShipToPoint(ship, ShipPosition(ship), distance);
}

namespace {

// Scans the whole list on squared distances and takes one square root at the end. Squared
// distances of 25, 9 and 9 choose the second ship, with distance 3.
Ship* NearestHostile(Ship* ship, const RVector& p, double& distance, bool skipIgnored)
{
    distance = 0.0;
    RShipAI* agent = GetShipAI(ship);
    Ship* best = nullptr;
    double bestSquared = 0.0;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        if (other == ship || other == shipGetCameraShip() || (other->flags2 & kShip2Celestial) != 0 ||
            IsSameLocation(ship, other) == 0) {
            continue;
        }
        // The ship the agent was told to attack passes whatever its team, but it must still meet
        // the location and sighting tests.
        if (teamGetRelationship(ship->team, other->team) != kTeamHostile && other != agent->enemyToKill) {
            continue;
        }
        if (skipIgnored && IsShipIgnoredByAI(other) != 0) {
            continue;
        }
        if (agent->GetPerception(other)->GetTimeSinceSeen() != 0.0) {
            continue;
        }
        const double squared = RVector::LengthSquared(RVector::Difference(ShipPosition(other), p));
        // The strict comparison keeps the earlier ship on a tie; the null test lets the first
        // candidate in, as bestSquared has no meaning until then.
        if (best == nullptr || squared < bestSquared) {
            best = other;
            bestSquared = squared;
        }
    }
    if (best != nullptr) {
        distance = std::sqrt(bestSquared);
    }
    return best;
}

}  // namespace

Ship* NearestHostileShipToPoint(Ship* ship, const RVector& p, double& distance)
{
    return NearestHostile(ship, p, distance, false);
}

Ship* NearestEnemyOfShip(Ship* ship, double& distance)
{
    distance = 0.0;
    return ship != nullptr ? NearestHostile(ship, ShipPosition(ship), distance, true) : nullptr;
}

int ShipListPosition(Ship* ship)
{
    int position = 1;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s), ++position) {
        if (s == ship) {
            return position;
        }
    }
    return -1;
}

int IsCollisionHarmless(const Ship* ship, const Ship* other)
{
    // The negated comparison turns away an efficiency of exactly 0.5 and a NaN alike.
    if (ship == nullptr || other == nullptr || ship->hull == nullptr || !(ship->hull->efficiency > 0.5f)) {
        return 0;
    }
    // For a ship of mass 100, another of mass 19 is harmless (95 < 100), while one of mass 20 is
    // not, as 100 < 100 is false.
    return other->mass * 5.0f < ship->mass ? 1 : 0;
}

int IndexOfLargest(double a, double b, double c)
{
    if (a >= b) {
        return a >= c ? 0 : 2;
    }
    return b >= c ? 1 : 2;
}

int VectorEqualsAll(const RVector& v, double value)
{
    return v.x == value && v.y == value && v.z == value ? 1 : 0;
}

// With a = 20 and c = 1, k is 0.4, giving a = 19.6 and c = 0.6. The next k is 0.392 and leaves c
// near 0.208, which is below the limit, so the third step sets a and c to 0 and leaves b as it is.
void StepTowardZero(float& a, float& b, double& c)
{
    if (a == 0.0f) {
        return;
    }
    const float size = std::fabs(a);
    // The outer min stops an overshoot: for a = 0.1 the floor of 0.2 is cut back to 0.1.
    const float k = std::copysign(std::min(std::max(0.02f * size, 0.2f), size), a);
    // A zero c needs its own test, since for a negative a both comparisons are false and would
    // count as the same sign.
    const bool sameSign = (c > 0.0) == (a > 0.0) && c != 0.0;
    if (sameSign && std::fabs(c) >= std::max(0.25, static_cast<double>(std::fabs(k)))) {
        a -= k;
        b -= k;
        c -= k;
    } else {
        a = 0.0f;
        c = 0.0;
    }
}

int CallShipScriptCallback(const Ship* ship, int slot, const char* argument)
{
    ScriptCallbackPair pair{};
    if (interpretGetShipCallback(ship, slot, &pair) == 0 || pair.program == nullptr) {
        return 0;
    }
    ScriptCallArg arg{};
    arg.kind = 1;
    // A null argument is replaced, so the script call always receives a valid text pointer.
    arg.text = argument != nullptr ? argument : "";
    return interpretCallWithArgs(pair.program, pair.procedure, &arg, 1) ? 1 : 0;
}
