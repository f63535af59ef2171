// Engine figures of a ship that the helm, the AI and the motion model read.
#include "game/ship/resource.h"
#include "game/ship/ship.h"

double shipGetSpeedCapacity(Ship* ship)
{
    const Resource* impulse = ship->impulse;
    if (impulse == nullptr) {
        return ship->maxVelocity;
    }
    return (impulse->flags & kResOnline) != 0 ? resourceGetOutput(impulse) : 0.0;
}

double shipGetTopSpeed(Ship* ship)
{
    return ship->impulse != nullptr ? resourceGetBestOutput(ship->impulse, 0) : 0.0;
}
