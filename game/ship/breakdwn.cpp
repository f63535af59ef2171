#include "game/ship/breakdwn.h"

#include "game/ship/ship.h"

void shipBreakDown(Ship* ship, Resource*, float)
{
    if (ship != nullptr) {
        ship->flags2 |= kShip2BrokenDown;
    }
}

void shipEjectWarpCore(Ship*, float) {}

void shipBreakdownRoll(Ship* ship)
{
    if (ship != nullptr) {
        // What a breakdown breaks comes with the repair work; the roll spends the risk.
        ship->breakdownRisk = 0.0f;
    }
}

void shipAddBreakdownRisk(Ship* ship, double p)
{
    const double r = ship->breakdownRisk;
    ship->breakdownRisk = static_cast<float>(r + p - r * p);
}
