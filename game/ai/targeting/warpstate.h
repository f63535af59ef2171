// The warp state of ships as the AI and the ship drawing ask about it. Warp destinations are not
// kept yet, so only a ship's own star system counts.
#pragma once

struct Ship;

// 1 when ship a is in ship b's star system or in the system b warps to.
int SameSystemOrWarpDestination(const Ship* a, const Ship* b);
// 1 when a live ship is under warp control or in warp (first flag word 0x9800000, or 0x80 in the
// second).
int IsShipInWarpSequence(const Ship* ship);
