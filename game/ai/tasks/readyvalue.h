// What a ship's weapons in one firing arc promise over the next seconds, and how strong a shield
// facing stands: the side choices of the close-fight manoeuvres read these. No state.
#pragma once

struct Resource;
struct Ship;

// Arc indices: 0 fore, 1 aft, 2 port, 3 starboard (any other index matches no mount).
// The bank's strength / horizon x the sum over its mounts in the arc whose weapon can fire of
// max(0, horizon - seconds until ready), counting at most the bank's mount limit of them.
double WeaponBankReadyValue(const Ship* ship, int arc, int bank, double horizon);
// The same, 0 when the bank's range is below distance.
double WeaponBankFirePotential(const Ship* ship, int arc, int bank, double horizon, double distance);
// WeaponBankReadyValue over the five banks with a 10 s horizon.
double ShipReadyValue(const Ship* ship, int arc);
// WeaponBankFirePotential over the five banks with a 10 s horizon.
double ArcFirePotential(const Ship* ship, int arc, double distance);
// Readiness (output capped at 1 when on and charged) + charge / maximum charge + efficiency; 0 for
// a missing facing.
double ShieldFacingRating(const Resource* facing);
