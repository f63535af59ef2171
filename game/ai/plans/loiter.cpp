/*
 * Each Execute works out a circle (centre, unit normal and radius) from the terrain and direction
 * inputs, then hands it to Circle, which writes one step's position, up and facing to the output
 * slots. Circle first lets the sphere avoidance choose the step and falls back on LoiterOnCircle
 * when that reports nothing in the way. Nothing about the circle is kept between steps, so it
 * follows the planet's current position and any change in the inputs. A terrain that does not
 * qualify ends the process with FAILED before any output is written.
 */
#include "game/ai/plans/loiter.h"

#include <cmath>
#include <numbers>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/leaveterrain.h"
#include "game/ai/tasks/planets.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/targeting/spherepath.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kBeltCircle = 0.45;  // of the belt's width
constexpr double kAtmosphereCircle = 20000.0;
constexpr double kLookAhead = 100000.0;

// Gives null when there is no input list, no slot 0 or a cell of another type, so the callers need
// only one null test. The cast relies on an object cell in slot 0 really holding a QVBody.
const QVBody* InputTerrain(const RProcess* process)
{
    const RRSVar* cell = process->Inputs() != nullptr ? process->Inputs()->Slot(0) : nullptr;
    return cell != nullptr && cell->type == RRSVar::kObject ? static_cast<const QVBody*>(cell->value.p) : nullptr;
}

// The terrain's planet when the terrain is of the kind and the planet shares the ship's place.
Ship* LoiterPlanet(const Ship* own, const QVBody* terrain, int32_t type)
{
    // A non-null result also proves that own and terrain are non-null and that the terrain is of
    // the wanted kind. The Execute methods rely on this when they read the belt or layer members
    // without further tests.
    if (own == nullptr || terrain == nullptr || terrain->type != type) {
        return nullptr;
    }
    Ship* planet = TerrainPlanet(terrain);
    return planet != nullptr && IsSameLocation(own, planet) != 0 ? planet : nullptr;
}

// Round a body that blocks the straight course to the centre within the look-ahead, else round the
// circle.
void Circle(const RProcess* process, Ship* own, const Ship* planet, const RVector& centre, const RVector& normal,
            double radius)
{
    RVector position;
    RVector up = normal;
    RVector facing;
    int flag = 0;
    // A nonzero result means that position and facing already hold the avoiding step, so the
    // circle must not overwrite them. Up stays the circle's normal in both cases.
    if (SteerAroundSphereInPath(ProcessAgent(process), centre, kLookAhead, ShipAverageMaxTurnRate(own),
                                ShipAverageMaxTurnAcceleration(own), ShipMaxVelocity(own), own->maxAcceleration[2],
                                planet, position, facing, flag) == 0) {
        LoiterOnCircle(own, centre, normal, radius, position, up, facing);
    }
    TaskWriteVector(process, 0, position);
    TaskWriteVector(process, 1, up);
    TaskWriteVector(process, 2, facing);
}

}  // namespace

void LoiterOnCircle(Ship* ship, const RVector& c, const RVector& n, double radius, RVector& position, RVector& up,
                    RVector& facing)
{
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(ship);
    double v = ShipMaxVelocity(ship);
    // Halving the speed here also halves the turn distance and the step below, so the whole path
    // is planned for the slower flight.
    if (IsTerrainAtmosphere(FindTerrainContainingShip(ship)) != 0) {
        v *= 0.5;
    }
    const RVector toCentre = RVector::Difference(c, p);
    const double h = std::fabs(RVector::Dot(n, toCentre));
    const double dC = RVector::Length(toCentre);
    // From rest, a constant turn acceleration A in radians sweeps a quarter circle in sqrt(pi / A)
    // seconds; turn is the distance flown at v in that time. It serves as the distance from which
    // the ship begins to cut in.
    const double turn = v * std::sqrt(std::numbers::pi / ShipAverageMaxTurnAcceleration(ship));
    const RVector out = PerpendicularUnit(n, RVector::Negated(toCentre));
    // The circle's nearest point to the ship: out points from the centre toward the ship within
    // the plane, and m is the ship's distance from the centre along it. The tangent t is n cross
    // out, which fixes the sense of circling.
    const RVector a = RVector::Sum(c, RVector::Scaled(out, radius));
    const RVector t = RVector::Normalized(RVector::Cross(n, out));
    const double m = RVector::Dot(RVector::Negated(toCentre), out);
    up = n;
    RVector g = a;
    bool circling = false;
    if (RVector::Length(RVector::Difference(a, p)) < turn) {
        // The sphere of radius turn about the ship cuts the circle's plane in a disc of radius
        // reach. The clamp keeps the root real when the ship is higher above the plane than turn.
        const double reach = std::sqrt(std::max(turn * turn - h * h, 0.0));
        if (m + reach < radius) {
            circling = false;
        } else if (m <= radius) {
            // Inside the circle, the goal lies on the tangent line at a, just reach away in the
            // plane. With radius 20000, m 19000 and reach 5000, along is sqrt(5000² - 1000²),
            // about 4899.
            const double along = std::sqrt(std::max(reach * reach - (radius - m) * (radius - m), 0.0));
            g = RVector::Sum(a, RVector::Scaled(t, along));
            circling = true;
        } else if (m * m < reach * reach + radius * radius) {
            // Outside, with the point where a tangent from the ship touches the circle within
            // reach, the goal is that point. With radius 20000 and m 25000, k is 0.8 and the goal
            // is 16000 along out and 12000 along t, a tangent 15000 long.
            const double k = radius / m;
            g = RVector::Sum(c, RVector::Sum(RVector::Scaled(out, radius * k),
                                             RVector::Scaled(t, radius * std::sqrt(std::max(1.0 - k * k, 0.0)))));
            circling = true;
        } else if (radius + reach > dC) {
            // The tangent point is too far, so the goal is where the disc's edge crosses the
            // circle, by the law of cosines. With m 25000, reach 13000 and radius 20000 the cosine
            // is about 0.606, giving about 17120 along out and 10340 along t.
            const double cosine = (m * m + reach * reach - radius * radius) / (2.0 * m * reach);
            g = RVector::Sum(c,
                             RVector::Sum(RVector::Scaled(out, m - cosine * reach),
                                          RVector::Scaled(t, reach * std::sqrt(std::max(1.0 - cosine * cosine, 0.0)))));
            circling = true;
        } else {
            circling = true;
        }
    }
    const RVector toGoal = RVector::Normalized(RVector::Difference(g, p));
    // On the circle the facing is led by the angular velocity of the orbit, v / radius about n; on
    // the way in the ship just turns its heading toward the goal.
    facing = circling ? ShipFacingAfterTurnToward(ship, toGoal, RVector::Scaled(n, v / radius), dt)
                      : ShipHeadingAfterTurnToward(ship, toGoal, dt);
    // The step goes straight toward the goal at full v, whether or not the facing has come round
    // yet.
    position = RVector::Sum(p, RVector::Scaled(toGoal, v * dt));
}

LoiterInAsteroidBeltProcess::LoiterInAsteroidBeltProcess(RRSVar* terrain, RRSVar* direction, RRSVar* position,
                                                         RRSVar* up, RRSVar* facing)
    : RProcess("LoiterInAsteroidBeltProcess", nullptr, new RRSVarList(terrain, direction),
               new RRSVarList(position, up, facing), nullptr)
{
}

int16_t LoiterInAsteroidBeltProcess::Execute()
{
    Ship* own = ProcessShip(this);
    const QVBody* belt = InputTerrain(this);
    const Ship* planet = LoiterPlanet(own, belt, kQVBodyBelt);
    if (planet == nullptr) {
        return FAILED;
    }
    const RVector n = BeltPlaneNormal(belt);
    const RVector u = PerpendicularUnit(n, InputVector(this, 1));
    const double inner = belt->belt.innerRadius;
    const double outer = belt->belt.outerRadius;
    // With radii 100000 and 200000 the centre lies 150000 from the planet and the circle's radius
    // is 45000. The path then spans 105000 to 195000, a margin of 5000 at either edge.
    const RVector centre = RVector::Sum(ShipPosition(planet), RVector::Scaled(u, (inner + outer) / 2.0));
    Circle(this, own, planet, centre, n, kBeltCircle * (outer - inner));
    return RUNNING;
}

LoiterInAtmosphereProcess::LoiterInAtmosphereProcess(RRSVar* terrain, RRSVar* direction, RRSVar* position, RRSVar* up,
                                                     RRSVar* facing)
    : RProcess("LoiterInAtmosphereProcess", nullptr, new RRSVarList(terrain, direction),
               new RRSVarList(position, up, facing), nullptr)
{
}

int16_t LoiterInAtmosphereProcess::Execute()
{
    Ship* own = ProcessShip(this);
    const QVBody* atmosphere = InputTerrain(this);
    const Ship* planet = LoiterPlanet(own, atmosphere, kQVBodyLayer);
    if (planet == nullptr) {
        return FAILED;
    }
    const float* r = atmosphere->layer.radius;
    // The state test limits the message to the first run. It is only a warning: the process
    // carries on with uneven radii.
    if (State() == NOT_STARTED && (r[0] != r[1] || r[0] != r[2])) {
        debug_print("Error - %s ordered to loiter in non-spherical atmosphere/gas giant %s\n", own->name,
                    atmosphere->name);
    }
    const RVector d = RVector::Normalized(InputVector(this, 1));
    const RVector spot =
        RVector::Sum(ShipPosition(planet), RVector::Scaled(d, AtmosphereStandOffDistance(planet, atmosphere)));
    // The direction from the planet doubles as the circle's normal, so the circle lies level above
    // the surface. With a stand-off of 100000, its points are about 101980 from the planet's
    // centre.
    Circle(this, own, planet, spot, d, kAtmosphereCircle);
    return RUNNING;
}
