// Warp orders: send a ship into warp to a planet or a point of its own or another star system, to
// another ship, to its target, to its stored destination or after a warping ship. Star systems are
// named by text or given as quadrant, sector and system triples. Agent orders answer 1 when the
// plan was given, 0 when refused or without an agent. A planet number that is not one of the
// system's bodies, a system that is not loaded and triples outside the galaxy (quadrant and
// sector 0..3, system 0..31) refuse the order with a debug line.
#pragma once

struct Ship;
struct RVector;
class RShipAI;

// A negative planet number stands for the system's outermost planet; the ship stops its warp
// distance short of the planet's centre.
int OrderWarpToPlanetInOtherSystemByName(RShipAI* agent, const char* systemName, int planet);
// As above, with the stand-off offset given.
int OrderWarpToPlanetInAnotherSystem(RShipAI* agent, const char* systemName, int planet, const RVector& offset);
int OrderWarpToPlanetInSystemAt(RShipAI* agent, const int quadrant[3], const int sector[3], const int system[3],
                                int planet, const RVector& offset);
int OrderWarpToPlanetInAnotherQSS(RShipAI* agent, int qx, int qy, int qz, int sx, int sy, int sz, int yx, int yy,
                                  int yz, int planet, const RVector& offset);
int OrderWarpToPlanetInSameSystem(RShipAI* agent, int planet, const RVector& offset);
int OrderWarpToLocationInSameSystem(RShipAI* agent, const RVector& point);
int OrderWarpToLocationInAnotherSystem(RShipAI* agent, const char* systemName, const RVector& point);
int OrderWarpToLocationInSystemAt(RShipAI* agent, const int quadrant[3], const int sector[3], const int system[3],
                                  const RVector& point);
int OrderWarpToLocationInAnotherQSS(RShipAI* agent, int qx, int qy, int qz, int sx, int sy, int sz, int yx, int yy,
                                    int yz, const RVector& point);

// Ship entries: the ship's agent (made when missing) given the order; 0 and nothing done without
// a ship.
int WarpShipToPlanetInAnotherSystem(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                                    int planet);
int WarpShipToLocationInAnotherSystem(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                                      float x, float y, float z);
int WarpShipToLocationInSameSystem(Ship* ship, float x, float y, float z);
// Warps to body n of the ship's system by its kind: beside a planet, sun or moon, to the edge of a
// belt around one, or into the nebula. Nothing while the ship is already warping.
int WarpShipToPlanetInSameSystem(Ship* ship, int n);
// Warps to stop short of the other ship; within 50000 in the same system it flies there instead.
int OrderWarpToShip(Ship* ship, Ship* destination);
// To the ship's target ship, or to the body it stands for.
int OrderWarpToTargetInSameSystem(Ship* ship);
int WarpToStoredDestination(Ship* ship);
// 1 also when nothing was done (either ship dead or hidden from the AI).
int WarpShipToWhereTargetIsWarping(Ship* ship, Ship* target);
