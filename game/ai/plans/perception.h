// How one ship's AI perceives another. Sensors are not modelled yet, so a ship sees every live
// ship, plainly.
#pragma once

struct Ship;

// 1 when the observer's AI currently sees the ship; 0 for a null or destroyed ship.
int CanSeeShip(Ship* observer, Ship* ship);
// The sensor level at which the observer perceives the observed ship: 1 for a live ship.
double GetSensorLevel(Ship* observer, Ship* observed, int flag);
