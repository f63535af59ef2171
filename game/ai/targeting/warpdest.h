// Celestial-body look-ups of the warp and orbit orders: where in a star system a warping ship
// aims and how far from a body it stops or orbits. Star systems are the loaded QV systems of
// game/space; no state of its own.
#pragma once

#include "game/ai/motion/rvector.h"

struct QVBody;
struct QVSystem;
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
int GetBodyIndexOfShip(const Ship* ship);

// ---- Destinations written into the warping ship ----

// The ship's current galactic position from its location and the destination's from the given
// one, the arrival point, and a destination record for the location (body -1).
void SetWarpDestinationToPoint(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                               const RVector& point);
// The arrival point near a sun, moon or planet, offset in the axes turned toward the approach and
// kept out of the body's belt slab; the approach direction goes to direction. 1, or 0 with a debug
// line for a missing system or an unfit body (nothing written).
int SetWarpDestinationNearPlanet(Ship* ship, const int quadrant[3], const int sector[3], const int system[3],
                                 int body, const RVector& offset, RVector& direction);
// Near the target ship, moved back toward the warping ship until the point is free.
void SetWarpDestinationNearTargetShip(Ship* ship, Ship* target, const RVector& offset);
// Near where the target ship arrives; its destination record is copied.
void SetWarpDestinationWhereTargetShipIsWarpingTo(Ship* ship, Ship* target, const RVector& offset);

// ---- Celestial bodies ----

// The body record (its name first) at the index; none with a debug line.
QVBody* GetNameOfCelestialBodyInSystem(const int quadrant[3], const int sector[3], const int system[3], int body);
// The body's position at the time (20 Hz ticks) along its orbits; 1, or 0 with a debug line.
int GetPositionOfCelestialBodyInSystem(const QVSystem* system, int body, double time, RVector& out);
// The first shell (atmosphere, ring, corona...) named after the celestial ship, and the largest of
// its radii (0 without one).
QVBody* FindShellOfShipBody(const Ship* ship);
QVBody* GetShellRadiusOfShipBody(const Ship* ship, double& radius);
// The first belt named after the celestial ship: the plane normal (0, cos a, sin a) of its tilt,
// height and radii; zeros without one.
QVBody* GetBeltOfShipBody(const Ship* ship, RVector& normal, double& height, double& inner, double& outer);
// By body index: the shell with its largest radius (0 without one); the belt whose parent is the
// body, with the plane normal of the body's own rotation angle and the belt's height (0 and the
// normal untouched without one); the position and spin orientation at the time.
QVBody* GetShellRadiusOfCelestialBody(const QVSystem* system, int body, double& radius);
QVBody* GetBeltOfCelestialBody(const QVSystem* system, int body, RVector& normal, double& height);
void GetPositionAndRotationOfCelestialBody(const QVSystem* system, int body, double time, RVector& position,
                                           RMatrix& rotation);
