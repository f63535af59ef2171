#include "game/ship/breakdwn.h"

#include "game/ship/ship.h"

void shipAddBreakdownRisk(Ship* ship, double p)
{
    const double r = ship->breakdownRisk;
    ship->breakdownRisk = static_cast<float>(r + p - r * p);
}
