// Monitor processes that write nothing and end only when a condition holds: the ship at rest,
// another ship within or beyond a range, a pursuer it cannot outrun, a ship it sees. Other ships
// are read through the agent's perception records. A missing ship input keeps them running.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// SUCCEEDED once the last two recorded positions and orientations are exactly equal.
class RAtStop : public RProcess {
public:
    RAtStop();
    int16_t Execute() override;
};

// Inputs 0 ship, 1 range (double). SUCCEEDED once the ship is nearer than the range.
class RWithinRange : public RProcess {
public:
    RWithinRange(RRSVar* ship, RRSVar* range);
    int16_t Execute() override;
};

// Inputs 0 ship, 1 range (double). SUCCEEDED once the ship is farther than the range.
class ROutOfRange : public RProcess {
public:
    ROutOfRange(RRSVar* ship, RRSVar* range);
    int16_t Execute() override;
};

// Input 0 pursuer. FAILED once the ship, at full Impulse speed with the pursuer within 60 degrees
// of dead astern, has held the distance nearly steady over its last ten samples.
class RCantGetAwayFrom : public RProcess {
public:
    static constexpr int kSamples = 10;

    explicit RCantGetAwayFrom(RRSVar* pursuer);
    ~RCantGetAwayFrom() override;
    RCantGetAwayFrom(const RCantGetAwayFrom&) = delete;
    RCantGetAwayFrom& operator=(const RCantGetAwayFrom&) = delete;
    int16_t Execute() override;

private:
    double* distances_ = nullptr;
    double* steps_ = nullptr;
    int next_ = 0;
    int count_ = kSamples;
};

// Input 0 ship. SUCCEEDED once the agent sees it now.
class RCanSee : public RProcess {
public:
    explicit RCanSee(RRSVar* ship);
    int16_t Execute() override;
};
