// Marines and boarding parties as other modules reach them: the strength with which a ship's
// transporter reaches another ship.
#pragma once

struct Ship;

// The transporter's strength from the ship toward the target, 0..1: its Transporter's
// efficiency less interference until range and jamming enter it; 0 without one.
float marinesTransportStrength(Ship* ship, Ship* target);
