// Camera ships that follow another ship smoothly: at a distance and an angle from its tail, or at
// an offset fixed in its axes. The placement steering puts the camera exactly where these say, so
// the smoothness comes from the limits applied here.
#pragma once

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// Inputs 0 followed ship, 1 distance, 2 angle from its tail (radians); outputs 0 position,
// 1 facing (toward the followed ship). Never ends.
class RCameraFollow : public RProcess {
public:
    RCameraFollow(RRSVar* ship, RRSVar* distance, RRSVar* angle, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 followed ship, 1-3 the offset in its axes; outputs 0 position, 1 facing. The first three
// steps place the camera on its station; later ones move it there within limits taken from the
// followed ship's. Never ends.
class RCameraFollow2 : public RProcess {
public:
    RCameraFollow2(RRSVar* ship, RRSVar* x, RRSVar* y, RRSVar* z, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

    // The camera's speed floor.
    static constexpr double kLeastSpeed = 800.0;

private:
    int steps_ = 0;
};

struct CameraLimits {
    double speed;
    double accel;
    double turnRate;
    double turnAccel;
};

// The camera's next position toward Q within the limits, judged from its recorded motion; the
// facing goes through unchanged.
void LimitCameraMotion(Ship* camera, const CameraLimits& limits, double dt, const RVector& Q, const RVector& facing,
                       RVector& position, RVector& facingOut);
