/*
 * Tests whether a point of a star system is free and walks along a line until it finds one that
 * is. The occupancy test goes through the ship list and compares distances, adding shape tests in
 * the body's own axes for atmospheres and belts. The search repeats that test stride by stride,
 * and the move picks the line, runs the search and places the ship. Each try walks the whole list
 * again, so a crowded line costs tries times ships.
 */
#include "game/ai/tasks/freespace.h"

#include <cmath>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/bodylookup.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"

namespace {

constexpr double kBodyClearance = 5000.0;
constexpr double kShipMargin = 1000.0;
constexpr double kMinStep = 1000.0;
constexpr int kMaxTries = 5000;

// The point in the body's own axes.
RVector InBodyAxes(const Ship* body, const RVector& point)
{
    // Multiplying from the left projects the offset onto the body's axes, which undoes its
    // rotation.
    return ShipOrientation(body).RowTimes(RVector::Difference(point, ShipPosition(body)));
}

// Moves the model and makes the motion history say the ship has stood there all along.
int PlaceShipAt(Ship* ship, const RVector& q)
{
    // A ship without a model is left where it is and 0 is returned; after a placement the result
    // is 1.
    if (ship->model == nullptr) {
        return 0;
    }
    shipSetPosition(ship, static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z));
    return 1;
}

}  // namespace

int PointInsideAtmosphere(const QVBody* atmosphere, const RVector& local)
{
    const float* r = atmosphere->layer.radius;
    // A radius of zero or less means no atmosphere, and returning here also keeps the divisions
    // below valid.
    if (r[0] <= 0.0f || r[1] <= 0.0f || r[2] <= 0.0f) {
        return 0;
    }
    const double x = local.x / r[0];
    const double y = local.y / r[1];
    const double z = local.z / r[2];
    // With radii 2000, 1000, 1000 the point (1000, 500, 0) gives 0.25 + 0.25 = 0.5 and is inside;
    // a point on the surface gives 1 and is not.
    return x * x + y * y + z * z < 1.0 ? 1 : 0;
}

int PointInsideBelt(const QVBody* belt, const RVector& local)
{
    const QVBeltFields& b = belt->belt;
    const double ring = std::sqrt(local.x * local.x + local.y * local.y);
    return std::fabs(local.z) <= b.height * 0.5 && b.innerRadius <= ring && ring <= b.outerRadius ? 1 : 0;
}

QVSystem* GetShipStarSystem(const Ship* ship)
{
    return ShipStarSystem(ship);
}

Ship* FindObjectOccupyingPoint(const Ship* ship, const QVSystem* system, const RVector& point)
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        // The ship being placed is skipped, or it would block the space around its own present
        // position.
        if (s == ship || s == shipGetCameraShip() || (s->flags & kShipHidden) != 0 ||
            GetShipStarSystem(s) != system) {
            continue;
        }
        const double dist = RVector::Length(RVector::Difference(ShipPosition(s), point));
        double clearance = s->radius;
        if ((s->flags2 & kShip2Celestial) != 0) {
            QVSystem* own = GetShipStarSystem(s);
            const QVBody* atmosphere = FindBodyAtmosphere(own, s->name);
            const QVBody* belt = FindBodyBelt(own, s->name);
            if (atmosphere != nullptr || belt != nullptr) {
                const RVector local = InBodyAxes(s, point);
                // These shapes are tested against the bare point, without adding the ship's
                // radius. A hit counts even far outside the body's clearance distance, as in a
                // wide belt.
                if ((atmosphere != nullptr && PointInsideAtmosphere(atmosphere, local)) ||
                    (belt != nullptr && PointInsideBelt(belt, local))) {
                    return s;
                }
            }
            clearance = s->radius + kBodyClearance;
        }
        // For a ship of radius 50, an object of radius 300 blocks within 1350, and a celestial
        // body of radius 20000 within 26050.
        if (dist < clearance + ship->radius + kShipMargin) {
            return s;
        }
    }
    return nullptr;
}

RVector FindUnoccupiedSpaceNear(const Ship* ship, const QVSystem* system, const RVector& start,
                                const RVector& direction)
{
    const double step = ship->radius > kMinStep ? ship->radius : kMinStep;
    // The direction must have unit length for the stride to equal the step.
    const RVector stride = RVector::Scaled(direction, step);
    RVector p = start;
    for (int i = 0; i < kMaxTries; ++i) {
        if (FindObjectOccupyingPoint(ship, system, p) == nullptr) {
            break;
        }
        p = RVector::Sum(p, stride);
    }
    // When the tries run out, this point lies one stride past the last one tested and has not been
    // checked itself.
    return p;
}

int MoveShipToUnoccupiedSpaceNear(Ship* ship, const RVector& point)
{
    RVector dir = RVector::Difference(point, ShipPosition(ship));
    // With no line to follow, the nose direction stands in; since the search runs against dir, the
    // ship then backs away from its nose.
    if (dir.x == 0.0 && dir.y == 0.0 && dir.z == 0.0) {
        dir = ShipAxisZ(ship);
    }
    dir.Normalize();
    const RVector q = FindUnoccupiedSpaceNear(ship, GetShipStarSystem(ship), point, RVector::Negated(dir));
    return PlaceShipAt(ship, q);
}
