#include "game/ship/resource/marines.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

float marinesTransportStrength(Ship* ship, Ship*)
{
    if (ship == nullptr || ship->transporter == nullptr) {
        return 0.0f;
    }
    return ship->transporter->efficiency - ship->transporter->interference;
}
