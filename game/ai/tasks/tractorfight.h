// The close-fight facing: which side of the ship (bow, stern, port, starboard) to turn toward an
// enemy, by the firepower each side carries weighted by its shield, re-decided only once the last
// turn has had time to finish; keeps 3500 from the enemy's surface unless held in a tractor beam.
// Feeds UpdateShipCoordsPYZ: outputs 0 position, 1 up (zero: free), 2 facing.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// Input 0 enemy; null means the ship held in the own tractor beam. SUCCEEDED when there is
// neither; otherwise never ends.
class RTractorFight1 : public RProcess {
public:
    static constexpr int kFore = 0;
    static constexpr int kAft = 1;
    static constexpr int kPort = 2;
    static constexpr int kStarboard = 3;

    RTractorFight1(RRSVar* enemy, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;

    int Side() const { return side_; }
    double Timer() const { return timer_; }

private:
    int side_ = kFore;
    double timer_ = 0.0;  // seconds until the side is chosen again
};
