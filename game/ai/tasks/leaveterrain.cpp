/*
 * Steers a ship straight out of an atmosphere or belt, and finds which of these holds a ship. Each
 * step of the process picks a geometry routine by the terrain's type, takes from it a unit way out
 * and an inside flag, and commands a point one frame of full speed along that way. The flag is
 * kept from step to step, so that the mission script hears of crossings and not of every frame.
 * Both geometry routines also answer for points outside, so the ship keeps flying away once it is
 * clear. The containment search stands apart from the process and scans the ship list afresh on
 * each call.
 */
#include "game/ai/tasks/leaveterrain.h"

#include <cmath>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_nearest.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/freespace.h"
#include "game/ai/tasks/planets.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/targeting/bodylookup.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "zwk/debug.h"

namespace {

constexpr int kTerrainEnteredSlot = 1;
constexpr int kTerrainExitedSlot = 2;

// The body's own axes: the difference from its position turned by its orientation.
RVector InBodyAxes(const Ship* body, const RVector& point)
{
    return ShipOrientation(body).RowTimes(RVector::Difference(point, ShipPosition(body)));
}

// The spheroid's symmetry radius index: the one radius that differs from the other two; -1 when
// there is none (a sphere, or three different radii).
int OddRadius(const float r[3])
{
    // Radii are compared exactly: (5, 5, 3) gives 2, (5, 3, 5) gives 1 and (3, 5, 5) gives 0.
    if (r[0] == r[1] && r[1] != r[2]) {
        return 2;
    }
    if (r[0] == r[2] && r[0] != r[1]) {
        return 1;
    }
    if (r[1] == r[2] && r[0] != r[1]) {
        return 0;
    }
    return -1;
}

// The belt's slab about the plane of its normal, between its radii (inclusive): the plane the way
// out of the belt is found in. The offset is from the planet's centre.
int InsideBeltRing(const QVBody* belt, const RVector& offset)
{
    // Splits the offset into a height h along the normal and a distance rho from the axis. With
    // height 200 and radii 1000 to 2000, h = 100 and rho = 1000 still count as within.
    const RVector n = BeltPlaneNormal(belt);
    const double h = RVector::Dot(offset, n);
    const double rho = RVector::Length(RVector::Difference(offset, RVector::Scaled(n, h)));
    const QVBeltFields& b = belt->belt;
    return std::fabs(h) <= b.height * 0.5 && b.innerRadius <= rho && rho <= b.outerRadius ? 1 : 0;
}

// Turns ellipse coordinates back into space: x along s and y along q from the centre b. The axes
// must be perpendicular unit vectors for the lengths to hold.
RVector SpheroidPoint(const RVector& b, const RVector& s, const RVector& q, double x, double y)
{
    return RVector::Sum(b, RVector::Sum(RVector::Scaled(s, x), RVector::Scaled(q, y)));
}

}  // namespace

// The first match in ship list order wins, and a body's atmosphere is tried before its belt, so a
// point within both yields the atmosphere.
QVBody* FindTerrainContainingShip(const Ship* ship)
{
    const RVector p = ShipPosition(ship);
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == ship || s == shipGetCameraShip() || (s->flags & kShipHidden) != 0 ||
            (s->flags2 & kShip2Celestial) == 0 || IsSameLocation(ship, s) == 0) {
            continue;
        }
        QVSystem* system = ShipStarSystem(s);
        // Layers and belts are looked up in the star system under the celestial ship's own name.
        QVBody* atmosphere = FindBodyAtmosphere(system, s->name);
        if (atmosphere != nullptr && PointInsideAtmosphere(atmosphere, InBodyAxes(s, p)) != 0) {
            return atmosphere;
        }
        QVBody* belt = FindBodyBelt(system, s->name);
        if (belt != nullptr && InsideBeltRing(belt, RVector::Difference(p, ShipPosition(s))) != 0) {
            return belt;
        }
    }
    return nullptr;
}

// A spheroid looks the same all round its axis, so the search is done on the ellipse cut by the
// plane through that axis and p, and the result is carried back into space.
RVector ClosestPointOnAtmosphere(const RVector& p, const QVBody* atmosphere, RVector& normal, int& inside)
{
    inside = 0;
    const Ship* body = TerrainPlanet(atmosphere);
    // Without a planet the normal keeps the caller's value and p itself comes back.
    if (body == nullptr) {
        return p;
    }
    const float* r = atmosphere->layer.radius;
    const RVector b = ShipPosition(body);
    const RVector d = RVector::Difference(p, b);
    const double fx = d.x / r[0];
    const double fy = d.y / r[1];
    const double fz = d.z / r[2];
    inside = fx * fx + fy * fy + fz * fz <= 1.0 ? 1 : 0;
    const RVector e = RVector::Normalized(d);
    // On a sphere the radial direction is both the way to the closest point and the normal there,
    // so no ellipse search is needed.
    if (r[0] == r[1] && r[1] == r[2]) {
        normal = e;
        return RVector::Sum(b, RVector::Scaled(e, r[0]));
    }
    const int odd = OddRadius(r);
    if (odd < 0) {
        debug_print("ERROR in ClosestPointOnAtmosphere: atmosphere %s does not have at least two radii equal\n",
                    atmosphere->name);
        return e;
    }
    const RVector axis = ShipOrientation(body).GetColumn(odd);
    const RVector equator = PerpendicularUnit(axis, e);
    const double axial = r[odd];
    // The two remaining radii are equal, so either will do; the modulo keeps the index in range,
    // as 2 wraps to 0.
    const double equatorial = r[(odd + 1) % 3];
    // The ellipse search gets the longer semi-axis first. Radii (600, 600, 400) are flat: s is the
    // equator direction with h = 600, and q the symmetry axis with m = 400. The swap of s and q
    // must go with that of h and m.
    const bool flat = equatorial > axial;
    const RVector s = flat ? equator : axis;
    const RVector q = flat ? axis : equator;
    const double h = flat ? equatorial : axial;
    const double m = flat ? axial : equatorial;
    int count = 0;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    FindPointsOnEllipseMinDistanceFromPoint(h, m, RVector::Dot(d, s), RVector::Dot(d, q), count, x1, y1, x2, y2);
    if ((count != 1 && count != 2) || !std::isfinite(x1) || !std::isfinite(y1)) {
        // No point found: leave radially, never with an unset normal that would strand the ship.
        normal = e;
        return RVector::Sum(b, RVector::Scaled(e, h));
    }
    double x = x1;
    double y = y1;
    if (count == 2) {
        // Two candidates can come back, so the one nearer to p is taken; a tie goes to the second.
        const double first = RVector::Length(RVector::Difference(SpheroidPoint(b, s, q, x1, y1), p));
        const double second = RVector::Length(RVector::Difference(SpheroidPoint(b, s, q, x2, y2), p));
        if (second <= first) {
            x = x2;
            y = y2;
        }
    }
    // The normal of an ellipse is not the direction from its centre. It goes as (x / h², y / m²),
    // here multiplied through by h * m. With h = 600, m = 400 and the point (360, 320) this gives
    // (240, 480), which leans further toward the short axis than the point does.
    normal = RVector::Normalized(RVector::Sum(RVector::Scaled(s, x / h * m), RVector::Scaled(q, y / m * h)));
    return SpheroidPoint(b, s, q, x, y);
}

RVector BeltExitDirection(const RVector& p, const QVBody* belt, int& inside)
{
    inside = 0;
    const Ship* body = TerrainPlanet(belt);
    if (body == nullptr) {
        return {};
    }
    const RVector b = ShipPosition(body);
    const RVector up = BeltPlaneNormal(belt);
    const RVector e = RVector::Difference(p, b);
    const double h = RVector::Dot(e, up);
    // With s pointing outward in the belt's plane, the offset is h along up plus rho along s, so
    // all the cases below are decided in two dimensions.
    const RVector s = PerpendicularUnit(up, RVector::Normalized(e));
    const double rho = RVector::Dot(s, e);
    const double half = belt->belt.height * 0.5;
    const double inner = belt->belt.innerRadius;
    const double outer = belt->belt.outerRadius;
    inside = std::fabs(h) < half && inner <= rho && rho <= outer ? 1 : 0;
    const RVector down = RVector::Negated(up);
    if (rho >= outer) {
        if (h > half || h <= -half) {
            // Off the outer corner the way out leads from the nearest point of the rim. With outer
            // radius 1000, half height 100, rho 1300 and h 500, the difference is (300, 400),
            // hence 0.6 outward and 0.8 up.
            const RVector edge =
                RVector::Sum(b, RVector::Sum(RVector::Scaled(s, outer), RVector::Scaled(up, h > half ? half : -half)));
            return RVector::Normalized(RVector::Difference(p, edge));
        }
        return s;
    }
    // In the hole the ship leaves along the normal, since going outward would take it into the
    // ring.
    if (rho < inner) {
        return h > 0.0 ? up : down;
    }
    if (h > half) {
        return up;
    }
    if (h <= -half) {
        return down;
    }
    // Within the ring the nearest boundary wins. With radii 1000 to 2000, half height 100, rho
    // 1950 and h 20, the distances are 950, 80 and 50, so the ship goes outward. The argument
    // order must match the case numbers.
    const double face = h > 0.0 ? half - h : h + half;
    switch (IndexOfSmallestOfThree(rho - inner, face, outer - rho)) {
    case 0:
        return RVector::Negated(s);
    case 1:
        return h > 0.0 ? up : down;
    default:
        return s;
    }
}

LeaveTerrainProcess::LeaveTerrainProcess(RRSVar* terrain, RRSVar* position, RRSVar* up, RRSVar* facing)
    : RProcess("LeaveTerrainProcess", nullptr, new RRSVarList(terrain), new RRSVarList(position, up, facing), nullptr)
{
}

int16_t LeaveTerrainProcess::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const bool first = State() == NOT_STARTED;
    const double dt = SteeringFrameSeconds();
    const double speed = ShipMaxVelocity(own);
    const RVector p = ShipPosition(own);
    const RRSVar* cell = Inputs() != nullptr ? Inputs()->Slot(0) : nullptr;
    // The cell's type is checked before the cast; with no terrain the direction stays zero and the
    // commanded position is the ship's own.
    const QVBody* terrain =
        cell != nullptr && cell->type == RRSVar::kObject ? static_cast<QVBody*>(cell->value.p) : nullptr;
    RVector u;
    int inside = 0;
    if (terrain != nullptr && terrain->type == kQVBodyLayer) {
        // Only the normal is wanted as the way out; the surface point itself is dropped.
        ClosestPointOnAtmosphere(p, terrain, u, inside);
    } else if (terrain != nullptr && terrain->type == kQVBodyBelt) {
        u = BeltExitDirection(p, terrain, inside);
    }
    const char* name = terrain != nullptr ? terrain->name : "";
    // Entering is reported only on a change after the first step. Leaving is reported on a change,
    // and also on the first step when the ship is already outside.
    if (inside != 0 && !first && wasInside_ == 0) {
        CallShipScriptCallback(own, kTerrainEnteredSlot, name);
    } else if (inside == 0 && (first || wasInside_ != 0)) {
        CallShipScriptCallback(own, kTerrainExitedSlot, name);
    }
    // Must follow the comparisons above, which need the previous step's value.
    wasInside_ = inside;
    const RVector facing = ShipHeadingAfterTurnToward(own, u, dt);
    TaskWriteVector(this, 0, RVector::Sum(p, RVector::Scaled(u, speed * dt)));
    TaskWriteVector(this, 1, RVector());
    TaskWriteVector(this, 2, facing);
    return RUNNING;
}
