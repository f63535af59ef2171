// What the warp processes of the AI and the rest of the game share: galactic coordinates, the
// warp speed table, ships' warp destinations, the warp view's flag, the flashes where ships enter
// or leave warp, the player's departure camera and the pursuit of a ship through warp.
#pragma once

#include <cstdint>

struct Ship;

// ---- Coordinates and speed ----

// Per axis quadrant x 10000 + sector x 100 + system.
void warpJoinCoordinates(float out[3], const int quadrant[3], const int sector[3], const int system[3]);
void warpSplitCoordinates(const float coordinates[3], int quadrant[3], int sector[3], int system[3]);
// Galactic units per second at a warp factor (the speed table between its entries).
double warpSpeedForFactor(double factor);
// The factor (0..10, eight halvings) whose speed times the multiplier just covers the distance.
double warpFactorForDistance(double distance, double multiplier);
// Pursuits choose the factor that covers the distance in three hours.
constexpr double kWarpPursuitSeconds = 10800.0;
// 9.9 with a Warp system, else 0.
double warpMaxFactor(const Ship* ship);

// ---- Warp travel state and flashes (warp.cpp) ----

// The warp view's flag: the frame draws the warp view instead of the scene while it is set.
void warpBegin();
void warpEnd();
int warpIsActive();
// Loads the flash animation and empties the flash list; warpShutdown frees the flashes and the
// animation and forgets the three script procedures. Run with the ship catalogue.
void warpInit();
void warpShutdown();
// A flash where the ship is (first drawn in the next frame). The player's ship clears the timed
// messages; unless quiet, the warp boom plays outside the warp view and the player's music goes on.
void warpAddFlash(Ship* ship, int quiet);
// Steps the flashes and frees those that have ended (once a frame, in the ship pass).
void warpUpdateFlashes();
// Flashes of the current system whose delay has run out; countDown (the second call of a frame)
// then brings the waiting ones one frame nearer.
void warpDrawFlashes(int countDown);
// Live flashes, and flashes made since start-up.
int warpFlashCount();
int warpFlashesMade();
// The AI tick of a ship held by the warp (second flag word 0x4000).
void warpUpdateShipAI(Ship* ship);
// The player's ship starting to turn for warp: the outside camera watches it go.
void warpDepartureCamera(Ship* ship);

// ---- Pursuit through warp ----

// Sends the pursuer after the target: to where it is, or, when it is warping farther than three
// hours' reach, to the point that reach gives on its way (the target bound there too).
void warpPursue(Ship* pursuer, Ship* target);
// The network form: the destination goes to the machine owning the pursuer instead.
void warpPursueRemote(Ship* pursuer, Ship* target);
// The "Pursue to warp" key: the player's ship after its target ship.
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

// Gives the ship a destination record (the previous one freed first; quadrant stored as 0, sector
// masked to 0..3, system to 0..31); a null location leaves the ship without one.
// warpClearDestination frees it (the ship pass frees it with the ship).
void warpSetDestination(Ship* ship, const int quadrant[3], const int sector[3], const int system[3], int planet);
// From galactic coordinates, planet 0.
void warpSetDestinationCoords(Ship* ship, const float coordinates[3]);
// Every field of from's record into to's (to is left without one when from has none).
void warpCopyDestinationRecord(const Ship* from, Ship* to);
void warpClearDestination(Ship* ship);
// The record's ten fields, or null.
const int* warpGetDestination(const Ship* ship);
// A destination reference as the scripts hold one: the handle of the ship that holds the record
// (what the Warp system's use procedure is given). The record's ten fields, or null when the
// handle names no ship or its ship has no destination.
const int* warpDestinationByReference(uint32_t reference);

// The three pairs a mission sets: 0 pre-warp, 1 warp success (kept only), 2 warp complete.
enum : int { kWarpCallPreWarp = 0, kWarpCallSuccess = 1, kWarpCallComplete = 2 };
void warpSetCallback(int which, ScriptProgram* program, int procedure);
// 1 and the pair when set.
int warpGetCallback(int which, ScriptProgram** program, int* procedure);
// Asks the pre-warp procedure with the ship's handle: 1 when the warp may go (no procedure, or
// an int answer other than 0), else 0. A refused warp gives back what the helm's warp order lent
// the Warp system (Ship::warpLoan: the focus, Warp off again or at its earlier output); a warp
// that goes keeps it.
int warpPreWarpCheck(Ship* ship);
// The ship is out of warp: its in-warp bit goes, the warp-complete procedure hears of it (ship's
// handle) and the outside camera stops.
void warpCompleteCallback(Ship* ship);
// Script cleanup: the pairs naming the freed program go.
void warpCallbackCleanup(ScriptProgram* program);
// Registers warpCallbackCleanup with the interpreter (once, however often called).
void warpRegisterCleanup();
// Forgets all three pairs and unregisters the cleanup.
void warpClearCallbacks();
