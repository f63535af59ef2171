// Scripted camera moves: the camera ship glides along a direction at a speed that ramps from a
// start to an end value, looking at a ship or turning about an axis of its own, and is placed
// there each step with its velocities zeroed.
#pragma once

#include "game/ai/core/rreactive.h"

// The speed law shared by the two moves: the distance to move this step (0 on the first) and the
// speed after it, ramped by the acceleration and held between the start and end speeds.
double CameraMoveStep(bool first, double dt, double start, double end, double accel, double& speed);

// Inputs 0 direction, 1 start speed, 2 end speed, 3 acceleration, 4 ship to look at (optional).
class CameraFlyByProcess : public RProcess {
public:
    CameraFlyByProcess(RRSVar* direction, RRSVar* start, RRSVar* end, RRSVar* accel, RRSVar* lookAt);
    int16_t Execute() override;

private:
    double speed_ = 0.0;
};

// Inputs 0 direction, 1 start speed, 2 end speed, 3 acceleration, 4 spin axis (own axes), 5 spin
// rate (rad/s).
class CameraPanProcess : public RProcess {
public:
    CameraPanProcess(RRSVar* direction, RRSVar* start, RRSVar* end, RRSVar* accel, RRSVar* axis, RRSVar* rate);
    int16_t Execute() override;

private:
    double speed_ = 0.0;
};
