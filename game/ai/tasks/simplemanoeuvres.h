// Small manoeuvres a plan runs beside the steering: dive past one side of a ship, flee all
// enemies, go to a point (and switch the AI off there), cruise, stop and face a ship, coast
// then slow down, fly in a direction; and two spins that command the ship's rates directly,
// never beside a steering process. Outputs: commanded position (0) and facing (1).
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

// Inputs 0 target, 1 side distance. Aims at the tangent point of the circle of that radius
// about the target, on a side chosen on the first step. SUCCEEDED once a step reaches it.
class RDiveToSide : public RProcess {
public:
    RDiveToSide(RRSVar* target, RRSVar* side, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    RVector side_;
};

// Away from every hostile ship of the system, weighted by the inverse distance; full speed
// within 30000 of the nearest, fading to none at 50000. Never ends.
class RFleeEnemies : public RProcess {
public:
    RFleeEnemies(RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Input 0 destination. Once there and exactly at rest, loads the AI-off plan. Its end restores
// the ship's power and damage-control macros 0. Never ends by itself.
class RGoTo : public RProcess {
public:
    RGoTo(RRSVar* destination, RRSVar* position, RRSVar* facing);
    ~RGoTo() override;
    int16_t Execute() override;

private:
    RVector heading_;  // the last heading taken while far from the point
};

// Straight on at full speed. Never ends.
class RCruise : public RProcess {
public:
    RCruise(RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 ship, 1 stand-off distance: holds facing the ship, backing off when nearer than the
// stand-off. Never ends.
class RStopAndFace : public RProcess {
public:
    RStopAndFace(RRSVar* ship, RRSVar* standOff, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Input 0 ship: stops and turns to face it; SUCCEEDED once the nose is on it and has stopped
// turning, or at the latest six steps after it first points there.
class RStopFaceSucceed : public RProcess {
public:
    RStopFaceSucceed(RRSVar* ship, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    int settling_ = 6;
};

// Input 0 coast time (seconds): coasts at the present velocity, then slows with a 15 s time
// constant. Never ends.
class CoastThenStop : public RProcess {
public:
    CoastThenStop(RRSVar* seconds, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    uint32_t startMs_ = 0;
    int coasting_ = 0;
};

// Inputs 0 direction, 1 speed (at most the maximum velocity). Never ends.
class RFlyInDirection : public RProcess {
public:
    RFlyInDirection(RRSVar* direction, RRSVar* speed, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 ship to keep level with (may be none: a point ahead), 1 yaw rate (rad/s): spins
// about the up axis while pitching and rolling to keep the ship in the plane of the wings.
class RSpinAt : public RProcess {
public:
    RSpinAt(RRSVar* ship, RRSVar* rate);
    int16_t Execute() override;
};

// Input 0 yaw rate (rad/s): spins in place.
class SpinInPlace : public RProcess {
public:
    explicit SpinInPlace(RRSVar* rate);
    int16_t Execute() override;
};

// Input 0 ship: records whether it starts ahead and near, then follows the loop side while it
// stays ahead. Writes none of its three outputs. Never ends.
class LoopBackProcess : public RProcess {
public:
    LoopBackProcess(RRSVar* ship, RRSVar* out1, RRSVar* out2, RRSVar* out3);
    int16_t Execute() override;

private:
    int mode_ = 0;    // 0 ahead and near, 1 passed behind, 2 not near ahead
    RVector loop_;    // the side to loop to while ahead
};
