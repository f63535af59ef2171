// The warp state of ships as the AI and the ship drawing ask about it. A warping ship keeps its
// destination's triples (then the planet number) and the point it warps to.
#pragma once

struct Ship;

// 1 when ship a is in ship b's star system or in the system b warps to.
int SameSystemOrWarpDestination(const Ship* a, const Ship* b);
// 1 when a live ship is under warp control or in warp (first flag word 0x9800000, or 0x80 in the
// second).
int IsShipInWarpSequence(const Ship* ship);
// The distance from a to the point b warps to, when b is alive, warping and its destination lies in
// a's star system (a warp with no stored destination stays in b's system); -1 otherwise.
double DistanceToWarpDestination(const Ship* a, const Ship* b);
// 1 when the ship has a Warp system that is not destroyed.
int HasWorkingWarp(const Ship* ship);
// The lower of the ship's warp factor and its Warp system's output.
double GetEffectiveWarpFactor(Ship* ship);
// Seconds of an inter-system warp of the ship to the location at its effective warp factor: per
// galactic unit 2.75 days at warp 1 or below down to half a day at warp 10 or above.
double GetWarpTravelTime(Ship* ship, const int quadrant[3], const int sector[3], const int system[3]);
