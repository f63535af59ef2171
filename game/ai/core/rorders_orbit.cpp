#include "game/ai/core/rorders_orbit.h"

#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"

void OrderShipOrbitShip(Ship* ship, Ship* centre, double, double, double, double, double, double, double, double)
{
    if (ship == nullptr || centre == nullptr) {
        return;
    }
    if (GetShipAI(ship) != nullptr) {
        SetShipAIFlags(ship, kShipAIOn);
    }
}
