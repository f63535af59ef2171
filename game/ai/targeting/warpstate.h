// The warp state of ships as the rest of the game asks about it: the warp marks of the two flag
// words, where a warping ship is bound and how fast its drive takes it between star systems. A
// warping ship keeps its destination as a galactic position (warpGalacticDestination) and the point
// it arrives at there (warpPosition).
#pragma once

#include <cstdint>

struct Ship;

// The warp marks. First flag word: warp control (the warp AI owns the ship), warping out,
// arriving from another star system, invulnerable during a cruise. Second: the warp hook (the AI
// keeps running while the warp view or warp travel runs), in warp travel between systems, and a
// warp begun by the warp-travel module.
constexpr uint32_t kWarpControl = 0x800000;
constexpr uint32_t kWarpingOut = 0x8000000;
constexpr uint32_t kWarpArriving = 0x1000000;
constexpr uint32_t kWarpInvulnerable = 0x400000;
constexpr uint32_t kWarpHook2 = 0x4000;
constexpr uint32_t kWarpTravel2 = 0x80;
constexpr uint32_t kWarpTravelBegun2 = 0x100;

// 1 when ship a is in ship b's star system or in the system b warps to.
int SameSystemOrWarpDestination(const Ship* a, const Ship* b);
// 1 when a live ship carries a warp mark: first word 0x9800000 or second word 0x80.
int IsShipInWarpSequence(const Ship* ship);
// The same without warp control: from the passed warp-ready test until the arrival notice.
int IsShipInWarp(const Ship* ship);
// 1 when b's warp destination (its destination galactic position) is a's star system.
int IsShipBoundForSystemOf(const Ship* a, const Ship* b);
// 1 when a and b share a star system and b, in warp, is bound for it.
int IsShipWarpingWithinMySystem(const Ship* a, const Ship* b);
// The distance from a to b's arrival point when b, in warp, is bound for a's system; else -1.
double DistanceToShipWarpArrival(const Ship* a, const Ship* b);
// 1 when b carries any warp mark (alive or not), is bound for a's system and a lies strictly closer
// than range to its arrival point.
int IsShipWarpingNear(const Ship* a, const Ship* b, double range);
// 1 when b, in warp, is bound for a's system.
int IsShipWarpingToMySystem(const Ship* a, const Ship* b);
// 1 when the ship has a Warp system that is not destroyed.
int HasWorkingWarp(const Ship* ship);
// The lower of the ship's warp factor and its Warp system's output.
double GetEffectiveWarpFactor(Ship* ship);
// Seconds of an inter-system warp of the ship to the location at its effective warp factor: per
// galactic unit 2.75 days at warp 1 or below down to half a day at warp 10 or above.
double GetWarpTravelTime(Ship* ship, const int quadrant[3], const int sector[3], const int system[3]);
