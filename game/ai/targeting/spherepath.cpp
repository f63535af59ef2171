#include "game/ai/targeting/spherepath.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/shipqueries.h"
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
        Consider(from, forward, distance, ShipPosition(s), s->radius + 2.0 * own->radius + kBodyClearance, body);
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
        if (gap < body.radius + zone.radius) {
            // The smallest sphere holding both.
            if (gap + zone.radius <= body.radius) {
                chosen = body;
            } else if (gap + body.radius <= zone.radius) {
                chosen = zone;
            } else {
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
