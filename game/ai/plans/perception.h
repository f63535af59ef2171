// How one ship's AI perceives another. The agents keep no perception records yet, so a ship sees
// every live ship.
#pragma once

struct Ship;

// 1 when the observer's AI currently sees the ship; 0 for a null or destroyed ship.
int CanSeeShip(Ship* observer, Ship* ship);
