/*
 * Moves a camera ship along a scripted direction by computing a full position and orientation on
 * each step and placing the ship there. Both processes take the distance from Glide, which feeds
 * their inputs and stored speed to CameraMoveStep, and differ in how they turn the ship. The
 * stored speed carries over between steps and is set anew when a process has not yet started.
 */
#include "game/ai/tasks/cameramoves.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"

namespace {

double FrameSeconds()
{
    const double dt = SteeringFrameSeconds();
    return dt > 0.0 ? dt : 0.000001;
}

void PlaceAndStop(Ship* ship, const RVector& position, const RMatrix& m)
{
    const double rows[9] = {m.row[0].x, m.row[0].y, m.row[0].z, m.row[1].x, m.row[1].y,
                            m.row[1].z, m.row[2].x, m.row[2].y, m.row[2].z};
    PlaceShip(ship, position, rows);
}

// The glide of one step along the input direction from the ship's position.
RVector Glide(const RProcess* process, const Ship* ship, double& speed)
{
    const double step =
        CameraMoveStep(process->State() == RProcess::NOT_STARTED, FrameSeconds(), InputDouble(process, 1),
                       InputDouble(process, 2), InputDouble(process, 3), speed);
    // The direction is normalized, so its length has no effect on the speed.
    return RVector::Sum(ShipPosition(ship), RVector::Scaled(RVector::Normalized(InputVector(process, 0)), step));
}

}  // namespace

double CameraMoveStep(bool first, double dt, double start, double end, double accel, double& speed)
{
    if (first) {
        speed = start;
        return 0.0;
    }
    // Moves at the old speed and ramps afterwards. From 100 to 200 with an acceleration of 50 and
    // dt = 0.1, the steps are 0, 10 and 10.5.
    const double moved = dt * speed;
    // std::clamp needs its bounds in order, and min and max provide that for ramps that slow down
    // as well.
    speed = std::clamp(speed + dt * accel, std::min(start, end), std::max(start, end));
    return moved;
}

CameraFlyByProcess::CameraFlyByProcess(RRSVar* direction, RRSVar* start, RRSVar* end, RRSVar* accel,
                                       RRSVar* lookAt)
    : RProcess("CameraFlyByProcess", nullptr, new RRSVarList(direction, start, end, accel, lookAt), nullptr,
               nullptr)
{
}

int16_t CameraFlyByProcess::Execute()
{
    Ship* ship = ProcessShip(this);
    if (ship == nullptr) {
        return RUNNING;
    }
    RMatrix m = ShipOrientation(ship);
    Ship* look = InputShip(this, 4);
    const bool alive = look != nullptr && shipIsAlive(look) != 0;
    // Done on the first step only; later the orientation is kept, so a camera whose ship dies
    // holds its last view.
    if (State() == NOT_STARTED && !alive) {
        PointAxisZAlong(m, RVector::Normalized(InputVector(this, 0)));
    }
    // The glide comes before the aim so that the view is taken from the new position.
    const RVector position = Glide(this, ship, speed_);
    if (alive) {
        PointAxisZAlong(m, RVector::Normalized(RVector::Difference(ShipPosition(look), position)));
    }
    PlaceAndStop(ship, position, m);
    return RUNNING;
}

CameraPanProcess::CameraPanProcess(RRSVar* direction, RRSVar* start, RRSVar* end, RRSVar* accel, RRSVar* axis,
                                   RRSVar* rate)
    : RProcess("CameraPanProcess", nullptr, new RRSVarList(direction, start, end, accel, axis, rate), nullptr,
               nullptr)
{
}

int16_t CameraPanProcess::Execute()
{
    Ship* ship = ProcessShip(this);
    if (ship == nullptr) {
        return RUNNING;
    }
    RMatrix m = ShipOrientation(ship);
    const RVector axis = InputVector(this, 4);
    const double rate = InputDouble(this, 5);
    // A zero axis cannot be normalized, so the turn is skipped.
    if (RVector::Length(axis) > 0.0 && rate != 0.0) {
        // Multiplied on the right, so the axis is read in the camera's own axes; 0.5 rad/s over
        // 0.02 s turns it by 0.01 rad.
        m.PostMultiply(RotationMatrixFromVector(RVector::Scaled(RVector::Normalized(axis), rate * FrameSeconds())));
    }
    PlaceAndStop(ship, Glide(this, ship, speed_), m);
    return RUNNING;
}
