// Station keeping: flying to and holding a station point a given distance behind another ship
// (against its direction of motion) and to its side. One shared step serves the process that
// runs for ever and the one that succeeds at rest on the station; a simpler variant places the
// station in the other ship's own frame. Outputs: commanded position (0) and facing (1).
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// One step toward the station S to the side of and B behind `other`. arrived is 1 when the ship
// is within a tenth of the offset and at rest. other must not be null.
void PointBehindShipStep(Ship* own, Ship* other, double side, double behind, RVector& position, RVector& facing,
                         int& arrived);

// Inputs 0 ship, 1 distance behind, 2 distance to the side. Never ends.
class RFlyToPointBehind : public RProcess {
public:
    RFlyToPointBehind(RRSVar* ship, RRSVar* behind, RRSVar* side, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// As RFlyToPointBehind; SUCCEEDED once at rest on the station, or at once when the ship is dead.
class RFlyToPointBehindThenSucceed : public RProcess {
public:
    RFlyToPointBehindThenSucceed(RRSVar* ship, RRSVar* behind, RRSVar* side, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Station behind the ship's true nose and to the side toward the own ship; output 0 is the
// station itself, output 1 the ship's forward axis. Never ends.
class RFlyToPointBehindX : public RProcess {
public:
    RFlyToPointBehindX(RRSVar* ship, RRSVar* behind, RRSVar* side, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};
