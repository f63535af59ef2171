/*
 * Turns movement orders into plans: stopping, flying to a point or along a direction, following,
 * orbiting, fleeing and leaving terrain. Most orders fill in a PlanOrder with the line, stance and
 * refusal rules, then pass it to RunPlanOrder with a small builder that makes the plan. Builders
 * capture nothing, so points, distances and speeds travel through one untyped pointer to a local
 * or parameter that lives only as long as the call. Entries that take a ship fetch its agent first
 * and then join the same path.
 */
#include "game/ai/core/rorders_move.h"

#include <strings.h>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/followplans.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/orbitplans.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/plans/waitplan.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "zwk/debug.h"

namespace {

// Carries OrderXFollow's two distances through the single argument pointer; the builder must cast
// back to this same type.
struct Distances {
    double first;
    double second;
};

double RadiiSum(const Ship* a, const Ship* b)
{
    return static_cast<double>(a->radius) + static_cast<double>(b->radius);
}

// Base for orders that drop hostilities. Callers pass a null line when they have already written
// their own, with coordinates that PlanOrder's line has no place for.
PlanOrder Peaceful(const char* line)
{
    PlanOrder order;
    order.line = line;
    order.stance = PlanOrder::kStancePeaceful;
    return order;
}

// Base for orders aimed at another ship: it must be given and must not be the ordering ship
// itself. The stance is left to the caller, as fleeing or facing a ship need not change it.
PlanOrder AtShip(const char* line, PlanOrder::Stance stance)
{
    PlanOrder order;
    order.line = line;
    order.needsShip = true;
    order.refuseSelf = true;
    order.stance = stance;
    return order;
}

// The cast is unchecked, so this is only for builders whose order passed the address of an
// RVector.
const RVector& PointOf(const void* arguments)
{
    return *static_cast<const RVector*>(arguments);
}

}  // namespace

int OrderStop(RShipAI* agent)
{
    PlanOrder order = Peaceful("%s ordered to stop\n");
    order.target = PlanOrder::kTargetQuiet;
    return RunPlanOrder(order, agent, nullptr, [](RShipAI* a, Ship*, const void*) -> RPlan* { return new StopPlan(a); });
}

int OrderStopThenAIOff(RShipAI* agent)
{
    PlanOrder order = Peaceful("%s ordered to stop then turn AI off\n");
    order.target = PlanOrder::kTargetQuiet;
    return RunPlanOrder(order, agent, nullptr,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new StopThenAIOffPlan(a); });
}

int OrderStopAndFace(RShipAI* agent, Ship* other)
{
    // BuildWithShip serves plans made from the agent and the other ship alone; plans with further
    // arguments need a builder of their own.
    return RunPlanOrder(AtShip("%s ordered to stop and face %s\n", PlanOrder::kStanceKeep), agent, other,
                        BuildWithShip<StopAndFacePlan>);
}

int OrderXStop(RShipAI* agent)
{
    return RunPlanOrder(Peaceful("%s ordered to immediate stop\n"), agent, nullptr,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new XStopPlan(a); });
}

int OrderCoastThenStop(RShipAI* agent)
{
    return RunPlanOrder(Peaceful("%s ordered to coast and then stop\n"), agent, nullptr,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new CoastThenStopPlan(a, 3.0); });
}

int OrderGoTo(RShipAI* agent, const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    // Goes through the float entry, so coordinates are rounded to float first: 16777217 arrives as
    // 16777216.
    return GoToPoint(agent->ship, static_cast<float>(point.x), static_cast<float>(point.y),
                     static_cast<float>(point.z));
}

int GoToPoint(Ship* ship, float x, float y, float z)
{
    if (ship == nullptr) {
        return 0;
    }
    const RVector point(x, y, z);
    // The default PlanOrder carries no line, as this one needs the coordinates. It is written
    // after the attempt, whatever the result.
    const int result = RunPlanOrder(PlanOrder{}, GetShipAI(ship), nullptr,
                                    [](RShipAI* a, Ship*, const void* p) -> RPlan* {
                                        return new GoToPlan(a, PointOf(p));
                                    },
                                    &point);
    debug_print("%s ordered to goto (%10.1f %10.1f %10.1f)\n", ship->name, point.x, point.y, point.z);
    return result;
}

int OrderFlyInDirection(RShipAI* agent, const RVector& direction, double speed)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to fly in direction (%7.3f %7.3f %7.3f) at speed %7.1f\n", agent->ship->name, direction.x,
                direction.y, direction.z, speed);
    // Two values must fit through one pointer, so the speed rides in the x of a second vector. The
    // builder reads it back as v[1].x; the order of the two elements must match on both sides.
    const RVector arguments[2] = {direction, RVector(speed, 0.0, 0.0)};
    return RunPlanOrder(Peaceful(nullptr), agent, nullptr,
                        [](RShipAI* a, Ship*, const void* p) -> RPlan* {
                            const RVector* v = static_cast<const RVector*>(p);
                            return new FlyInDirectionPlan(a, v[0], v[1].x);
                        },
                        arguments);
}

int OrderFlyWithVelocity(Ship* ship, float vx, float vy, float vz, float speed)
{
    if (ship == nullptr) {
        return 0;
    }
    RVector direction(vx, vy, vz);
    // A zero velocity has no direction, so the ship's own forward axis is used. Only an exact zero
    // counts; a tiny vector still sets the direction.
    if (vx == 0.0F && vy == 0.0F && vz == 0.0F) {
        direction = ShipAxisZ(ship);
    }
    // The length of the velocity is discarded and speed alone sets the pace: (0, 0, 50) with speed
    // 100 flies along (0, 0, 1) at 100.
    direction.Normalize();
    return OrderFlyInDirection(GetShipAI(ship), direction, speed);
}

int OrderCrashIntoShip(RShipAI* agent, Ship* other)
{
    PlanOrder order = Peaceful("%s ordered to crash into %s \n");
    order.target = PlanOrder::kTargetQuiet;
    // Following to zero distance needs the ship to follow.
    order.needsShip = true;
    return RunPlanOrder(order, agent, other, [](RShipAI* a, Ship* s, const void*) -> RPlan* {
        return new FollowShipPlan(a, s, 0.0, 0.0, 0);
    });
}

int OrderFleeEnemies(RShipAI* agent)
{
    // Stance and target handling stay at PlanOrder's defaults, and no other ship is involved.
    PlanOrder order;
    order.line = "%s ordered to flee enemies\n";
    return RunPlanOrder(order, agent, nullptr,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new FleeEnemiesPlan(a); });
}

int OrderFleeShip(RShipAI* agent, Ship* other)
{
    // Keeps the present stance and gives the plan the ship to flee from with a distance of 20000.
    PlanOrder order = AtShip("%s ordered to flee\n", PlanOrder::kStanceKeep);
    order.lineWhenAccepted = true;
    return RunPlanOrder(order, agent, other,
                        [](RShipAI* a, Ship* s, const void*) -> RPlan* { return new FleeShipPlan(a, s, 20000.0); });
}

int OrderBuzzAroundCurrentLocation(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    // The position is taken once, at the time of the order, so the ship circles the place where it
    // was told to and not wherever it drifts later.
    const RVector here = ShipPosition(agent->ship);
    debug_print("%s ordered to buzz around current location (%8.1f %8.1f %8.1f)\n", agent->ship->name, here.x, here.y,
                here.z);
    return RunPlanOrder(Peaceful(nullptr), agent, nullptr,
                        [](RShipAI* a, Ship*, const void* p) -> RPlan* {
                            return new BuzzAroundPointPlan(a, PointOf(p));
                        },
                        &here);
}

int OrderBuzzAroundPoint(RShipAI* agent, const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to buzz around point (%8.1f %8.1f %8.1f)\n", agent->ship->name, point.x, point.y, point.z);
    return RunPlanOrder(Peaceful(nullptr), agent, nullptr,
                        [](RShipAI* a, Ship*, const void* p) -> RPlan* {
                            return new BuzzAroundPointPlan(a, PointOf(p));
                        },
                        &point);
}

int OrderFollow(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(AtShip("%s ordered to follow %s\n", PlanOrder::kStancePeaceful), agent, other,
                        [](RShipAI* a, Ship* s, const void*) -> RPlan* {
                            // The distances are counted from hull to hull by adding both radii:
                            // radii of 100 and 200 give 1300 and 2300 between centres. They are
                            // fixed when the plan is built.
                            const double r = RadiiSum(a->ship, s);
                            return new FollowShipEvenIntoWarpPlan(a, s, r + 1000.0, r + 2000.0, 0);
                        });
}

int FollowShip(Ship* ship, Ship* other)
{
    // Both ships are checked before GetShipAI, so a refused call does not make an agent for a ship
    // that lacked one.
    if (shipIsAlive(ship) == 0 || shipIsAlive(other) == 0) {
        return 0;
    }
    return OrderFollow(GetShipAI(ship), other);
}

// Looks the place name up without regard to case and scales its table entry by the two ships'
// sizes. The letters combine: t and b are +y and -y, l and r are -x and +x, f and a are +z and -z.
// An unknown name or a null argument answers 0 and leaves offset untouched.
int FormationOffset(const Ship* ship, const Ship* leader, const char* place, RVector& offset)
{
    if (ship == nullptr || leader == nullptr || place == nullptr) {
        return 0;
    }
    struct Place {
        const char* name;
        double x, y, z;  // in units of q
    };
    static const Place kPlaces[] = {
        {"tl", -1, 1, 0},       {"tlf", -0.7, 0.7, 2},  {"tla", -1, 1, -2},  {"t", 0, 1, 0},     {"tf", 0, 1, 2},
        {"ta", 0, 1, -2},       {"tr", 1, 1, 0},        {"trf", 0.7, 0.7, 2}, {"tra", 1, 1, -2},  {"l", -1, 0, 0},
        {"lf", -1, 0, 2},       {"la", -1, 0, -2},      {"r", 1, 0, 0},       {"rf", 1, 0, 2},    {"ra", 1, 0, -2},
        {"bl", -1, -1, 0},      {"blf", -0.7, -0.7, 2}, {"bla", -1, -1, -2},  {"b", 0, -1, 0},    {"bf", 0, -1, 2},
        {"ba", 0, -1, -2},      {"br", 1, -1, 0},       {"brf", 0.7, -0.7, 2}, {"bra", 1, -1, -2},
    };
    // The unit is twice the sum of the radii. Radii of 100 and 150 give q = 500, so "tlf" becomes
    // (-350, 350, 1000).
    const double q = 2.0 * RadiiSum(ship, leader);
    for (const Place& p : kPlaces) {
        if (strcasecmp(p.name, place) == 0) {
            offset.Set(p.x * q, p.y * q, p.z * q);
            return 1;
        }
    }
    return 0;
}

int OrderFollowAtPosition(RShipAI* agent, Ship* leader, const char* place)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to follow %s at location %s\n", agent->ship->name,
                leader != nullptr ? leader->name : "(none)", place != nullptr ? place : "(none)");
    RVector offset;
    // The tests run left to right, so the place is looked up only for a real leader other than the
    // ship itself. The line above is written even when the order is then refused.
    if (leader == nullptr || leader == agent->ship || FormationOffset(agent->ship, leader, place, offset) == 0) {
        return 0;
    }
    return RunPlanOrder(PlanOrder{}, agent, leader,
                        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
                            return new FollowShipPlan2(a, s, PointOf(p), 0);
                        },
                        &offset);
}

int OrderFollowAtOffset(RShipAI* agent, Ship* leader, const RVector& offset)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to follow %s at location (%8.1f %8.1f %8.1f)\n", agent->ship->name,
                leader != nullptr ? leader->name : "(none)", offset.x, offset.y, offset.z);
    if (leader == nullptr || leader == agent->ship) {
        return 0;
    }
    // Takes the offset as given, not scaled by ship size as the named places are.
    return RunPlanOrder(PlanOrder{}, agent, leader,
                        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
                            return new FollowShipPlan2(a, s, PointOf(p), 0);
                        },
                        &offset);
}

int OrderXFollow(RShipAI* agent, Ship* other, double d1, double d2)
{
    // Both distances must be exactly 0 for the same-place line; the plan is the same in either
    // case.
    const char* line = d1 == 0.0 && d2 == 0.0 ? "%s ordered to be at same place as %s\n" : "%s ordered to xfollow %s\n";
    const Distances distances{d1, d2};
    return RunPlanOrder(AtShip(line, PlanOrder::kStancePeaceful), agent, other,
                        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
                            const auto* d = static_cast<const Distances*>(p);
                            return new XFollowPlan(a, s, d->first, d->second);
                        },
                        &distances);
}

int OrderOrbitShip(RShipAI* agent, Ship* other)
{
    PlanOrder order = AtShip("%s ordered to orbit %s\n", PlanOrder::kStancePeaceful);
    order.target = PlanOrder::kTargetQuiet;
    return RunPlanOrder(order, agent, other,
                        BuildWithShip<OrbitPlan>);
}

namespace {

// The pointer, not its value, chooses the plan: null gives a plain wait in orbit, while a search
// distance of 0 still gives the plan that watches for enemies.
int WaitInOrbit(RShipAI* agent, Ship* other, const double* searchDistance)
{
    if (agent == nullptr || other == nullptr) {
        return 0;
    }
    const RVector at = ShipPosition(other);
    debug_print("%s ordered to wait in orbit around %s @(%10.2e %10.2e %10.2e)\n", agent->ship->name, other->name,
                at.x, at.y, at.z);
    if (searchDistance == nullptr) {
        return RunPlanOrder(Peaceful(nullptr), agent, other,
                            BuildWithShip<WaitInOrbitPlan>);
    }
    return RunPlanOrder(Peaceful(nullptr), agent, other,
                        [](RShipAI* a, Ship* s, const void* d) -> RPlan* {
                            return new WaitInOrbitForEnemyToGetClosePlan(a, s, *static_cast<const double*>(d));
                        },
                        searchDistance);
}

}  // namespace

int OrderWaitInOrbitAround(RShipAI* agent, Ship* other)
{
    return WaitInOrbit(agent, other, nullptr);
}

int OrderWaitInOrbit(RShipAI* agent, Ship* other, double searchDistance)
{
    // Passes the address of its own parameter, which stays valid until WaitInOrbit returns.
    return WaitInOrbit(agent, other, &searchDistance);
}

int OrderGoAroundEnemiesTo(RShipAI* agent, const RVector& point)
{
    const int result = RunPlanOrder(PlanOrder{}, agent, nullptr,
                                    [](RShipAI* a, Ship*, const void* p) -> RPlan* {
                                        return new GoToPtAvoidingEnemiesPlan(a, PointOf(p));
                                    },
                                    &point);
    // The agent is not tested in this function; the line reads it only after a nonzero result, so
    // this depends on RunPlanOrder answering 0 without an agent.
    if (result != 0) {
        debug_print("%s ordered to goto (%10.1f %10.1f %10.1f) while avoiding enemies\n", agent->ship->name, point.x,
                    point.y, point.z);
    }
    return result;
}

int OrderFlyToShipThenAIOff(RShipAI* agent, Ship* other)
{
    // Starts from Peaceful and adds needsShip by hand, so refuseSelf is not set as it would be by
    // AtShip.
    PlanOrder order = Peaceful("%s ordered to fly to %s then turn AI off\n");
    order.needsShip = true;
    order.lineWhenAccepted = true;
    return RunPlanOrder(order, agent, other,
                        BuildWithShip<FlyToShipThenAIOffPlan>);
}

int OrderHideBehindPlanet(RShipAI* agent, Ship* other)
{
    PlanOrder order = AtShip("%s ordered to hide from %s behind nearest planet\n", PlanOrder::kStanceKeep);
    order.lineWhenAccepted = true;
    return RunPlanOrder(order, agent, other,
                        BuildWithShip<HideBehindPlanetPlan>);
}

int OrderLeaveTerrain(RShipAI* agent, const char* name)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    // A null name is replaced for printing, since passing null for %s is undefined.
    const char* shown = name != nullptr ? name : "(none)";
    debug_print("%s ordered to leave terrain %s.\n", ship->name, shown);
    QVBody* body = name != nullptr ? FindSystemBodyByName(ShipStarSystem(ship), name) : nullptr;
    // A body that is not found ends the order here, before the plan or the AI flags are touched.
    if (body == nullptr) {
        debug_print("Terrain %s not found - LeaveTerrain command for %s ignored.\n", shown, ship->name);
        return 0;
    }
    // Only belts and layers can be left. For another type the plan stays as it was, but the AI is
    // still switched on below and the answer is 1.
    if (body->type == kQVBodyBelt || body->type == kQVBodyLayer) {
        agent->AddPlan(new LeaveTerrainPlan(agent, body));
    } else {
        debug_print("Terrain %s type not supported - LeaveTerrain command for %s ignored.\n", shown, ship->name);
    }
    // AddPlan is called directly here, not through RunPlanOrder, so the flags that let the AI fly
    // are set by hand.
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return 1;
}

int OrderBuzzAroundShip(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(AtShip("%s ordered to buzz around %s\n", PlanOrder::kStancePeaceful), agent, other,
                        BuildWithShip<BuzzAroundShipThenPointPlan>);
}

int OrderProbeFollowShip(RShipAI* agent, Ship* other, double distance)
{
    // Built by hand and not with AtShip: only refuseSelf is set, and the stance stays at its
    // default.
    PlanOrder order;
    order.line = "%s ordered to follow %s\n";
    order.refuseSelf = true;
    return RunPlanOrder(order, agent, other,
                        [](RShipAI* a, Ship* s, const void* d) -> RPlan* {
                            return new ProbeFollowShipPlan(a, s, *static_cast<const double*>(d));
                        },
                        &distance);
}

int ProbeFollowShip(Ship* ship, Ship* other, double distance)
{
    // As in FollowShip, both ships must be alive before an agent is fetched or made.
    if (shipIsAlive(ship) == 0 || shipIsAlive(other) == 0) {
        return 0;
    }
    return OrderProbeFollowShip(GetShipAI(ship), other, distance);
}
