#include "game/ai/plans/perception.h"

#include "game/ship/ship.h"

int CanSeeShip(Ship*, Ship* ship)
{
    return shipIsAlive(ship) != 0 ? 1 : 0;
}

double GetSensorLevel(Ship* observer, Ship* observed, int)
{
    return CanSeeShip(observer, observed) != 0 ? 1.0 : 0.0;
}
