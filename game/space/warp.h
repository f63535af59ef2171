// Warp travel as the frame reaches it. Travel between systems needs loaded star systems, which
// do not exist yet, so warp travel never starts and there are no warp flashes.
#pragma once

struct Ship;

int warpIsActive();
// 0 before the scene is rendered, 1 after.
void warpDrawFlashes(int afterScene);
void warpUpdateShipAI(Ship* ship);
// Pursues the player's target into warp; warp travel comes with the star systems.
void warpPursueTarget();

// ---- Warp destinations and the mission's warp procedures (warp_calls.cpp) ----

// The power the ship's Warp system needs for that warp factor (its output function inverted);
// 0 without a Warp system.
double warpSpeedAtFactor(const Ship* ship, double factor);
// Stores the requested warp factor on the ship's Warp system (shipGetWarpFactor reads it back);
// nothing without one.
void warpSetFactor(Ship* ship, double factor);

struct ScriptProgram;

// A ship's warp destination record: quadrant, sector and system triples, then the planet.
constexpr int kWarpDestinationFields = 10;
constexpr int kWarpPlanetField = 9;

// Gives the ship a destination record (the previous one freed first); a null location leaves the
// ship without one. warpClearDestination frees it (the ship pass frees it with the ship).
void warpSetDestination(Ship* ship, const int quadrant[3], const int sector[3], const int system[3], int planet);
void warpClearDestination(Ship* ship);
// The record's ten fields, or null.
const int* warpGetDestination(const Ship* ship);

// The three pairs a mission sets: 0 pre-warp, 1 warp success (kept only), 2 warp complete.
enum : int { kWarpCallPreWarp = 0, kWarpCallSuccess = 1, kWarpCallComplete = 2 };
void warpSetCallback(int which, ScriptProgram* program, int procedure);
// 1 and the pair when set.
int warpGetCallback(int which, ScriptProgram** program, int* procedure);
// Asks the pre-warp procedure with the ship's handle: 1 when the warp may go (no procedure, or
// an int answer other than 0), else 0.
int warpPreWarpCheck(Ship* ship);
// Tells the warp-complete procedure (ship's handle) that the ship's warp is over.
void warpCompleteCallback(Ship* ship);
// Script cleanup: the pairs naming the freed program go.
void warpCallbackCleanup(ScriptProgram* program);
// Takes the ship to its stored destination when the pre-warp procedure lets it: until warp
// travel is flown it arrives at once (its location becomes the destination's) and the
// warp-complete procedure is told. 1 when it went.
int warpEngage(Ship* ship);
