// Celestial-body look-ups of the warp and orbit orders: where in a star system a warping ship
// aims and how far from a body it stops or orbits. Star systems are the loaded QV systems of
// game/space; no state of its own.
#pragma once

struct QVBody;
struct Ship;

// 1 for the bodies with a centre that stand as ships: suns, moons and planets.
int IsBodyWithCentre(const QVBody* body);

// 1 when the triples lie inside the galaxy: quadrant 0..3, sector 0..3, system 0..31 per axis.
int IsValidLocationTriples(const int quadrant[3], const int sector[3], const int system[3]);
// The body count of the system at the location; -1 when there is no such system.
int SystemBodyCount(const int quadrant[3], const int sector[3], const int system[3]);
// The index of the system's last planet, else of its last sun or moon; -1 (with a debug line)
// without a system or without such a body.
int GetNumberOfOutermostPlanetInSystem(const int quadrant[3], const int sector[3], const int system[3]);
// The distance from the body's centre at which a warping ship stops: the body's radius, or the
// reach of its shell (atmosphere) toward the ship where that is larger, plus 30000. 0 without the
// system; the body number must be one of the system's.
double DistanceFromPlanetCenterToWarpTo(const Ship* ship, const int quadrant[3], const int sector[3],
                                        const int system[3], int planet);
// The orbit radius around the object ship: its radius, or the largest radius of the shell named
// after it in its system when larger, plus the ship's radius, plus 1000.
double OrbitDistanceFromObject(const Ship* ship, const Ship* object);
// The number of the body (sun, moon or planet) of the ship's system that the ship stands for; -1
// when none.
int FindBodyOfShip(const Ship* ship);
