// Game messages of a network game about ships.
#pragma once

struct Ship;

// Tells the other machines whether the ship shakes (state 0 or 1) and keeps the state on the ship.
void netSendShipShaking(Ship* ship, int state);
