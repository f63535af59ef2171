// The escort's end in the showcase: after a while the warship's hits find the escort's hull,
// its damaged look shows, and once the hull is gone the ship dies in its blasts and explodes.
#pragma once

struct Ship;

// Called once per showcase tick with the warship and the game-clock seconds.
void showcaseDeath(Ship* warship, double t);
// "showcase: TVS Kite destroyed" once the escort has blown up; nothing before.
void showcaseDeathReport();
