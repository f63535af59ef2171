#include "game/ai/plans/perception.h"

#include "game/ship/ship.h"

int CanSeeShip(Ship* observer, Ship* ship)
{
    (void)observer;
    return shipIsAlive(ship);
}
