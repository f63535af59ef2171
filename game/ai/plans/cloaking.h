// Cloaking: plans raise the agent's cloak or uncloak wish, and the cloak monitor turns the wishes
// into real cloak and decloak calls within the ship's cloak timings, the stay-cloaked and
// stay-uncloaked orders and tractor beams. Also the decloak-time queries and the five-sample
// arrival-time estimator that two approach processes derive from. No module state.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

struct Ship;

// Seconds until the ship is back in full view and free to recloak: the fade frames left at this
// frame step, plus what remains of the recloak wait when it is cloaked or cloaking.
double ShipTimeToDecloak(Ship* ship);
// The fade frames of ShipTimeToDecloak alone: 0 without a Cloak or for a visible ship.
int ShipDecloakFadeFrames(Ship* ship);
// 1 when b lies within about 17.5 degrees of the plane across a's nose (|cos| below 0.3).
int IsShipNotFacingShip(const Ship* a, const Ship* b);
// The moment at which x, falling at rate r from t0, reaches x1: t0 - 0.001 when already below it,
// t0 + 1e30 when it never falls.
double MaxETA(double t0, double x, double r, double x1);

// Raises the cloak wish; SUCCEEDED at once.
class RCloakShip : public RProcess {
public:
    RCloakShip();
    int16_t Execute() override;
};

// Raises the uncloak wish; SUCCEEDED at once.
class RUncloakShip : public RProcess {
public:
    RUncloakShip();
    int16_t Execute() override;
};

// Input 0: seconds (double). SUCCEEDED once the own ship's time to decloak is at least that.
class TimeToDecloak : public RProcess {
public:
    explicit TimeToDecloak(RRSVar* seconds);
    int16_t Execute() override;
};

// Carries out the wishes within the cloak rules; never ends.
class MonitorCloaking : public RProcess {
public:
    MonitorCloaking();
    int16_t Execute() override;
};

// Input 0: ship B. Raises the cloak wish and SUCCEEDS once B lies roughly abeam.
class RCloakShipWhenNotFacing : public RProcess {
public:
    explicit RCloakShipWhenNotFacing(RRSVar* other);
    int16_t Execute() override;
};

// Inputs: 0 start time, 1 amount, 2 rate, 3 threshold (doubles); output 0: MaxETA. Never ends.
class GetMaxETA : public RProcess {
public:
    GetMaxETA(RRSVar* start, RRSVar* amount, RRSVar* rate, RRSVar* threshold, RRSVar* estimate);
    int16_t Execute() override;
};

// Five (remaining amount, time step) samples in a ring; the estimate is the newest remaining
// amount over the mean rate of fall since the oldest.
class ETA {
public:
    static constexpr int32_t kCapacity = 5;

    // Throws MemoryExhausted, leaving nothing allocated.
    ETA();
    virtual ~ETA();
    ETA(const ETA&) = delete;
    ETA& operator=(const ETA&) = delete;

    // Drops the oldest sample when full.
    void AddSample(double remaining, double step);
    // 1 with the seconds to arrival; 0 with 1e30 when the samples show no approach.
    int Estimate(double& seconds) const;

private:
    double* remaining_ = nullptr;
    double* steps_ = nullptr;
    int32_t start_ = 0;
    int32_t count_ = 0;
};
