/*
 * Judges visibility by life alone: two living ships see each other at full sensor level.
 */
#include "game/ai/ship_ais.h"

#include "game/ship/ship.h"

int CanSeeShip(Ship* observer, Ship* ship)
{
    return shipIsAlive(observer) != 0 && shipIsAlive(ship) != 0 ? 1 : 0;
}

double GetSensorLevel(Ship* observer, Ship* observed, int)
{
    return CanSeeShip(observer, observed) != 0 ? 1.0 : 0.0;
}
