// Movement and formation orders: stop, go, fly, follow, keep a formation place, orbit, flee.
// Agent orders answer 1 when the plan was given, 0 when refused or without an agent.
#pragma once

struct Ship;
struct RVector;
class RShipAI;

int OrderStop(RShipAI* agent);
int OrderStopThenAIOff(RShipAI* agent);
int OrderStopAndFace(RShipAI* agent, Ship* other);
int OrderXStop(RShipAI* agent);
int OrderCoastThenStop(RShipAI* agent);
int OrderGoTo(RShipAI* agent, const RVector& point);
int GoToPoint(Ship* ship, float x, float y, float z);
int OrderFlyInDirection(RShipAI* agent, const RVector& direction, double speed);
// A zero velocity keeps the ship's heading.
int OrderFlyWithVelocity(Ship* ship, float vx, float vy, float vz, float speed);
int OrderCrashIntoShip(RShipAI* agent, Ship* other);
int OrderFleeEnemies(RShipAI* agent);
int OrderFleeShip(RShipAI* agent, Ship* other);
int OrderBuzzAroundCurrentLocation(RShipAI* agent);
int OrderBuzzAroundPoint(RShipAI* agent, const RVector& point);
int OrderFollow(RShipAI* agent, Ship* other);
// Nothing unless both ships are alive.
int FollowShip(Ship* ship, Ship* other);
// The offset of a formation place name ("tl", "TLF", ...) for the two ships; 0 for an unknown name.
int FormationOffset(const Ship* ship, const Ship* leader, const char* place, RVector& offset);
int OrderFollowAtPosition(RShipAI* agent, Ship* leader, const char* place);
int OrderFollowAtOffset(RShipAI* agent, Ship* leader, const RVector& offset);
// Distances 0 and 0: be at the same place as the ship.
int OrderXFollow(RShipAI* agent, Ship* other, double d1, double d2);
int OrderOrbitShip(RShipAI* agent, Ship* other);
// Both need the orbited ship (its position is reported); without one they are refused.
int OrderWaitInOrbitAround(RShipAI* agent, Ship* other);
int OrderWaitInOrbit(RShipAI* agent, Ship* other, double searchDistance);

int OrderGoAroundEnemiesTo(RShipAI* agent, const RVector& point);
// Refused without a ship; the line only once accepted.
int OrderFlyToShipThenAIOff(RShipAI* agent, Ship* other);
int OrderHideBehindPlanet(RShipAI* agent, Ship* other);
// Leaves the belt or atmosphere of the ship's system named so. An unsupported body keeps the plan
// but switches the AI on.
int OrderLeaveTerrain(RShipAI* agent, const char* name);
int OrderBuzzAroundShip(RShipAI* agent, Ship* other);
int OrderProbeFollowShip(RShipAI* agent, Ship* other, double distance);
// Nothing unless both ships are alive.
int ProbeFollowShip(Ship* ship, Ship* other, double distance);
