/*
 * Finds the large sphere that blocks a ship's straight course and steers the ship one frame around
 * it. SteerAroundSphereInPath turns its goal point into a course and hands that to
 * FindBigSphereInPath, which passes the celestial bodies in the ship list through Consider, tests
 * the avoid ship's zone on its own, then picks one of the two or merges them. The centre and
 * radius that come back fix an aim point beside the sphere. Results travel through reference
 * parameters, and nothing is kept between calls.
 */
#include "game/ai/targeting/spherepath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/bodylookup.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"

namespace {

constexpr double kBodyClearance = 10000.0;

struct Sphere {
    RVector centre;
    double radius = 0.0;
    double ahead = 0.0;  // distance of the centre along the course
    bool found = false;
};

// Keeps the sphere when it lies ahead within reach and the course line passes through it.
void Consider(const RVector& from, const RVector& forward, double reach, const RVector& centre, double radius,
              Sphere& best)
{
    // forward must have unit length, because the dot product serves directly as a distance. With d
    // = (10, 0, 100) and forward = (0, 0, 1), ahead is 100 and lateral is 10, so a radius of 30
    // blocks the course and a radius of 5 does not.
    const RVector d = RVector::Difference(centre, from);
    const double ahead = RVector::Dot(d, forward);
    if (ahead <= 0.0 || ahead > reach) {
        return;
    }
    const double lateral = RVector::Length(RVector::Difference(d, RVector::Scaled(forward, ahead)));
    if (lateral > radius || (best.found && ahead >= best.ahead)) {
        return;
    }
    best = {centre, radius, ahead, true};
}

// The radius a body keeps clear: the largest of its own, its atmosphere's and its belt's.
double BodyReach(Ship* body)
{
    double r = body->radius;
    QVSystem* system = ShipStarSystem(body);
    if (const QVBody* atmosphere = FindBodyAtmosphere(system, body->name)) {
        r = std::max(r, AtmosphereLargestRadius(atmosphere));
    }
    if (const QVBody* belt = FindBodyBelt(system, body->name)) {
        r = std::max(r, static_cast<double>(belt->belt.outerRadius));
    }
    return r;
}

}  // namespace

int FindBigSphereInPath(RShipAI* agent, const RMatrix& course, double distance, const Ship* special, RVector& centre,
                        double& radius)
{
    centre = RVector();
    radius = 0.0;
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        return 0;
    }
    const RVector from = ShipPosition(own);
    const RVector forward = course.GetColumn(2);
    Sphere body;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if ((s->flags2 & kShip2Celestial) == 0 || s == own || s == special || IsSameLocation(own, s) == 0) {
            continue;
        }
        // A body of radius 6000 and an own radius of 50 give a sphere of 6000 + 100 + 10000 =
        // 16100.
        Consider(from, forward, distance, ShipPosition(s), BodyReach(s) + 2.0 * own->radius + kBodyClearance, body);
    }
    Sphere zone;
    Ship* avoid = agent->avoidShip;
    if (avoid != nullptr && avoid != own && avoid != special) {
        Consider(from, forward, distance, ShipPosition(avoid), agent->avoidShipDist, zone);
    }
    Sphere chosen = body.found ? body : zone;
    if (body.found && zone.found) {
        const RVector between = RVector::Difference(zone.centre, body.centre);
        const double gap = RVector::Length(between);
        // Overlapping spheres count as one obstacle, since a detour round one alone could lead
        // into the other.
        if (gap < body.radius + zone.radius) {
            // The smallest sphere holding both.
            if (gap + zone.radius <= body.radius) {
                chosen = body;
            } else if (gap + body.radius <= zone.radius) {
                chosen = zone;
            } else {
                // Body radius 100, zone radius 50 and gap 120 give r = 135, with the centre 35
                // from the body's toward the zone's; both far rims then lie 135 away. A gap of 0
                // cannot reach this division, because one of the containment cases above takes it.
                const double r = 0.5 * (gap + body.radius + zone.radius);
                chosen.centre = RVector::Sum(body.centre, RVector::Scaled(between, (r - body.radius) / gap));
                chosen.radius = r;
            }
        } else if (zone.ahead < body.ahead) {
            chosen = zone;
        }
    }
    if (!chosen.found) {
        return 0;
    }
    centre = chosen.centre;
    radius = chosen.radius;
    return 1;
}

int SteerAroundSphereInPath(RShipAI* agent, const RVector& point, double lookAhead, double, double turnAcceleration,
                            double impulse, double, const Ship* planet, RVector& position, RVector& facing, int& flag)
{
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        return 0;
    }
    const RVector p = ShipPosition(own);
    const RVector toPoint = RVector::Difference(point, p);
    const double length = RVector::Length(toPoint);
    // The negated test also rejects a NaN length, before it is used as a divisor.
    if (!(length > 0.0)) {
        return 0;
    }
    const RVector forward = RVector::Scaled(toPoint, 1.0 / length);
    RMatrix course = ShipOrientation(own);
    PointAxisZAlong(course, forward);
    RVector centre;
    double radius = 0.0;
    // The reach stops at the point, so a sphere centred beyond it does not cause a detour.
    if (FindBigSphereInPath(agent, course, std::min(lookAhead, length), planet, centre, radius) == 0 ||
        RVector::Length(RVector::Difference(point, centre)) <= radius) {
        return 0;
    }
    // Past the rim on the side away from the centre, a turning distance wide of it.
    const RVector d = RVector::Difference(centre, p);
    const RVector lateral = RVector::Difference(d, RVector::Scaled(forward, RVector::Dot(d, forward)));
    const RVector side = PerpendicularUnit(forward, RVector::Negated(lateral));
    // From rest, a quarter turn at constant angular acceleration a takes sqrt(pi / a), so this is
    // the distance flown meanwhile at full speed. An acceleration of pi / 4 and a speed of 100
    // give 2 seconds and 200 units. Without acceleration the margin is 0.
    const double turn = turnAcceleration > 0.0 ? impulse * std::sqrt(std::numbers::pi / turnAcceleration) : 0.0;
    const RVector aim = RVector::Sum(centre, RVector::Scaled(side, radius + turn));
    const RVector heading = RVector::Normalized(RVector::Difference(aim, p));
    const double dt = SteeringFrameSeconds();
    facing = ShipHeadingAfterTurnToward(own, heading, dt);
    position = RVector::Sum(p, RVector::Scaled(heading, impulse * dt));
    flag = 1;
    return 1;
}
