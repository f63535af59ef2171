/*
 * Moves ships in two quite different ways. The dive commands positions through the steering
 * outputs and alternates between running at the target and breaking away, with the phase kept in
 * the process. The two orbit processes have no outputs: they work out a place on an ellipse from
 * the 20 Hz tick and put the ship there directly. They share the helpers for the place, the tick
 * check and the placing, and differ in how the ship is turned.
 */
#include "game/ai/tasks/orbitdive.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/base/clock.h"
#include "game/ship/ship.h"

namespace {

constexpr double kBreakAwayAhead = 1000.0;  // a target behind within this makes the ship break away
constexpr double kBreakAwayAlways = 100.0;  // within this it breaks away whatever the geometry

// Where the orbit puts the ship at the tick: the origin without a period or a ship.
RVector OrbitPlace(const RProcess* process, const Ship* centreShip, uint32_t tick)
{
    // Both orbit processes use this, so their inputs 1 to 6 must keep the same order.
    const double period = InputDouble(process, 6);
    RVector out;
    if (period > 0.0 && centreShip != nullptr) {
        EllipticalOrbitPosition(ShipPosition(centreShip), InputVector(process, 1), InputVector(process, 2),
                                InputDouble(process, 3), InputDouble(process, 4), InputDouble(process, 5),
                                period, static_cast<double>(tick), out);
    }
    return out;
}

// The 20 Hz tick to place the ship at; false when the process already did so this tick.
bool NextTick(const RProcess* process, uint32_t& lastTick, uint32_t& tick)
{
    tick = timeGetTick20();
    // Several steps can fall within one tick, and the ship is placed just once in it. The state
    // check lets the first step through whatever the stored tick holds.
    if (process->State() == RProcess::RUNNING && tick == lastTick) {
        return false;
    }
    lastTick = tick;
    return true;
}

void PlaceAndStop(Ship* ship, const RVector& position, const RMatrix& orientation)
{
    // Flattened row by row: row i fills entries 3i to 3i + 2.
    double rows[9];
    for (int i = 0; i < 3; ++i) {
        rows[3 * i] = orientation.row[i].x;
        rows[3 * i + 1] = orientation.row[i].y;
        rows[3 * i + 2] = orientation.row[i].z;
    }
    PlaceShip(ship, position, rows);
}

}  // namespace

RDiveToHit::RDiveToHit(RRSVar* target, RRSVar* position, RRSVar* facing)
    : RProcess("RDiveToHit", nullptr, new RRSVarList(target), new RRSVarList(position, facing), nullptr)
{
}

int16_t RDiveToHit::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const double step = ShipMaxVelocity(own) * dt;
    const RVector p = ShipPosition(own);
    RVector u = RVector::Difference(PerceivedPosition(ProcessAgent(this), target), p);
    // Normalising also yields the distance, measured between the centres of the two ships.
    const double d = u.Normalize();
    if (retreating_ == 0) {
        // A negative dot product puts the target in the rear half. At distance 600 the ship breaks
        // away only if the target is behind; at 80 it does so even with the target dead ahead.
        const bool behind = RVector::Dot(ShipAxisZ(own), u) < 0.0;
        if ((d < kBreakAwayAhead && behind) || d < kBreakAwayAlways) {
            retreating_ = 1;
            retreatStartMs_ = timeGetMs();
            // The retreat lasts at most 2.5 to 5.5 seconds: a draw of 0.5 gives 4000 ms.
            retreatEndMs_ = retreatStartMs_ + static_cast<uint32_t>(1000.0 * (2.5 + 3.0 * RandomUniform(0)));
        }
        // The step that decides to break away still flies toward the target; the turn away starts
        // with the next one.
        TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(u, step)), ShipHeadingAfterTurnToward(own, u, dt));
        return RUNNING;
    }
    // Drawn again on every step, so the limit varies during one retreat. Radii 50 and 100 with a
    // draw of 0.25 give 3650.
    const double clear = target->radius + own->radius + 3000.0 + 2000.0 * RandomUniform(0);
    // Distance or time, whichever comes first, ends the retreat. This step still flies away, and
    // the next one dives again.
    if (d > clear || timeGetMs() > retreatEndMs_) {
        retreating_ = 0;
    }
    const RVector away = RVector::Negated(u);
    TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(away, step)), ShipHeadingAfterTurnToward(own, away, dt));
    return RUNNING;
}

RShipOrbitShip::RShipOrbitShip(RRSVar* ship, RRSVar* axis1, RRSVar* axis2, RRSVar* semiAxis1, RRSVar* semiAxis2,
                               RRSVar* phase, RRSVar* period, RRSVar* spinAxis, RRSVar* spinPeriod)
    : RProcess("RShipOrbitShip", nullptr,
               new RRSVarList(ship, axis1, axis2, semiAxis1, semiAxis2, phase, period, spinAxis, spinPeriod), nullptr,
               nullptr)
{
}

int16_t RShipOrbitShip::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    uint32_t tick = 0;
    if (!NextTick(this, lastTick_, tick)) {
        return RUNNING;
    }
    // Place and spin both follow from the tick alone and not from the ship's last place, so
    // skipped ticks cause no drift.
    const RVector position = OrbitPlace(this, InputShip(this, 0), tick);
    const RMatrix spin =
        SpinOrientationAtTime(InputVector(this, 7), InputDouble(this, 8), static_cast<double>(tick));
    PlaceAndStop(own, position, spin);
    return RUNNING;
}

RShipOrbitAndFaceShip::RShipOrbitAndFaceShip(RRSVar* ship, RRSVar* axis1, RRSVar* axis2, RRSVar* semiAxis1,
                                             RRSVar* semiAxis2, RRSVar* phase, RRSVar* period)
    : RProcess("RShipOrbitAndFaceShip", nullptr, new RRSVarList(ship, axis1, axis2, semiAxis1, semiAxis2, phase, period),
               nullptr, nullptr)
{
}

int16_t RShipOrbitAndFaceShip::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    uint32_t tick = 0;
    if (!NextTick(this, lastTick_, tick)) {
        return RUNNING;
    }
    const Ship* centreShip = InputShip(this, 0);
    // Checked after the tick test, so the loss of the centre ship is noticed at the next tick and
    // ends the process.
    if (shipIsAlive(centreShip) == 0) {
        return FAILED;
    }
    const RVector position = OrbitPlace(this, centreShip, tick);
    RMatrix orientation = ShipOrientation(own);
    // The direction is taken from the new place, where the ship is about to be put, not from where
    // it stands now.
    PointAxisZAlong(orientation, RVector::Difference(ShipPosition(centreShip), position));
    PlaceAndStop(own, position, orientation);
    return RUNNING;
}
