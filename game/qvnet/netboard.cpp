#include "game/qvnet/netboard.h"

#include "game/ship/ship.h"

// The shake message goes out with the ship replication; until it exists only the state is kept.
void netSendShipShaking(Ship* ship, int state)
{
    ship->shakeNetState = state;
}
