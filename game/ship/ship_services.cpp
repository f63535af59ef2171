// Engine figures of a ship that the helm, the AI and the motion model read.
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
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

void shipApplyRadiation(Ship* ship, float dose)
{
    if (ship == nullptr || ship->crew == nullptr) {
        return;
    }
    int standing = 0;
    if (ship->shields != nullptr) {
        for (const Resource* facing : ship->shieldFacings) {
            if (facing != nullptr && facing->charge != 0.0f) {
                ++standing;
            }
        }
    }
    const float amount = static_cast<float>(ship->maxCrew) * dose * (1.0f - static_cast<float>(standing) / 6.0f);
    peopleDamage(ship->crew, amount);
}
