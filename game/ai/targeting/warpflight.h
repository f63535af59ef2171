// The geometry of a warp: whether a line of flight out of normal flight is clear of ships and
// bodies, the search for a clear one, the warp-ready test, and the course of the warp flight, which
// runs straight to the arrival point or round the nearest obstacle on a tangent-arc-tangent path.
// No state; walks the ship list.
#pragma once

#include "game/ai/motion/rvector.h"

class RShipAI;
struct Ship;

// Warp flight's acceleration (units/s^2) and top speed (units/s).
constexpr double kWarpAcceleration = 100000.0;
constexpr double kWarpTopSpeed = 1000000.0;

// ---- Departure (warpdepart.cpp) ----

// 1 when no ship or body of the system lies close to the line from position along direction;
// range > 0 ignores ships farther than that.
int IsWarpDirectionClear(Ship* ship, const RVector& position, const RVector& direction, double range);
// 1 when the centre lies ahead and the line passes within min(2R, R + 1000) of it.
int IsWarpRayBlocked(const RVector& position, const RVector& direction, const RVector& centre, double clearance);
// The preferred direction when clear, else the second (unless zero) when clear, else the first clear
// direction of the cones about the preferred one: 1. None clear: the preferred one and 0.
int FindClearWarpDirection(Ship* ship, const RVector& position, const RVector& preferred, const RVector& second,
                           RVector& out, double range);
// 1 when the drive can take the ship out of normal flight now. A drive that is off raises the
// crew's not-on report and the failure callback.
int IsShipReadyToWarp(Ship* ship);
// The not-on crew report for the Warp system and its failure callback (code 1).
void ReportWarpDriveNotOn(Ship* ship);

// ---- Flight (warpflight.cpp) ----

// Writes the steering commands that take the ship to the point with the heading within dt, under the
// warp turn limits and without speed limits.
void ApplyWarpSteering(Ship* ship, const RVector& point, const RVector& heading, double dt);
// The first ship (not itself, a celestial one, hidden, cloaked or ignored) within 2 x the summed radii
// of the point: the direction from its centre to the point and the distance. None when free.
Ship* FindShipAtPoint(Ship* ship, const RVector& point, RVector& direction, double& distance);
// The nearest body (or the agent's avoid ship) on the path along the frame's forward axis for the
// length: 1 with its centre and clearance radius.
int FindObstacleOnWarpPath(RShipAI* agent, const RMatrix& frame, double length, const Ship* destinationBody,
                           RVector& centre, double& radius);
// One step of the course round an obstacle: 1 with the point, heading and arrived flag; 0 when
// nothing is in the way (the caller flies straight).
int PlanWarpPathAroundObstacle(RShipAI* agent, const RVector& destination, double travelled, double speed,
                               double topSpeed, double acceleration, const Ship* destinationBody, RVector& point,
                               RVector& heading, int& arrived);
// One step of the in-system course toward the destination (moved off ships sitting on it).
void PlanWarpStep(RShipAI* agent, RVector& destination, double acceleration, double topSpeed,
                  const RVector& approach, double travelled, const Ship* destinationBody, RVector& point,
                  RVector& heading, int& arrived, int turnLimited);

// Where a cruise enters the destination system: 800000 short of the arrival point along the travel
// direction u, pulled inside the 2^26 cube toward the galactic destination taken as a point, and
// 1000 further when the warp-travel module began the warp.
RVector WarpArrivalEntryPoint(const RVector& arrival, const RVector& u, const RVector& galacticDestination,
                              bool begunByTravel);
