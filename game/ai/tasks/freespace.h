// Finding a point of a star system where a ship can be put without overlapping anything, and
// putting it there (the "MoveShipToUnoccupiedSpaceNear" command, warp arrivals, two plans). No
// state; walks the ship list.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;
struct QVBody;
struct QVSystem;

// 1 when a point in the body's own axes lies inside its atmosphere ellipsoid (strictly), or in its
// belt ring (the body's x-y plane, within half the thickness, between the radii inclusive).
int PointInsideAtmosphere(const QVBody* atmosphere, const RVector& local);
int PointInsideBelt(const QVBody* belt, const RVector& local);

// The star system a live ship is in; none for a dead or missing ship.
QVSystem* GetShipStarSystem(const Ship* ship);
// The first object of the ship list (other than the ship, the camera and hidden objects, and in the
// system) whose clearance zone, atmosphere ellipsoid or belt ring contains the point; none when free.
Ship* FindObjectOccupyingPoint(const Ship* ship, const QVSystem* system, const RVector& point);
// The first free point from start along direction, in steps of the ship's radius (at least 1000);
// after 5000 occupied tries the point reached.
RVector FindUnoccupiedSpaceNear(const Ship* ship, const QVSystem* system, const RVector& start,
                                const RVector& direction);
// Puts the ship at the free point nearest the given one on the line back toward the ship (along its
// nose when the point is its own position); shipSetPosition's result.
int MoveShipToUnoccupiedSpaceNear(Ship* ship, const RVector& point);
