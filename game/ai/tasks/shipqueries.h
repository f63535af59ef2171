// Ship queries and small vector utilities of the manoeuvre and task processes that the rest of
// the AI shares. No state.
#pragma once

struct Ship;
struct RVector;

// The distance between the two ships' model positions.
double DistanceBetweenShips(const Ship* a, const Ship* b);
// 1 when both ships lie in the same galaxy location (quadrant, sector and system triples).
int IsSameLocation(const Ship* a, const Ship* b);
// 1 when all three pairs of triples are equal.
int IsSameLocationTriples(const int* quadrantA, const int* sectorA, const int* systemA, const int* quadrantB,
                          const int* sectorB, const int* systemB);
// The nearest ship of the own system, seen by the ship's agent now, that is hostile to its team
// or is the agent's ship told to attack; not itself, the camera ship or a celestial body. Null
// and distance 0 when there is none; the first found wins ties.
Ship* NearestHostileShip(Ship* ship, double& distance);
// The same choice for the ship a defender guards (none: none and 0), leaving out ships the AI
// ignores: a beaten raider (a hulk) is no enemy to go on defending against. Its agent is made when
// missing.
Ship* NearestEnemyOfShip(Ship* ship, double& distance);
// The same choice with distances measured from a point instead of from the ship.
Ship* NearestHostileShipToPoint(Ship* ship, const RVector& point, double& distance);
// The ship's 1-based position in the global ship list; -1 when it is not listed.
int ShipListPosition(Ship* ship);
// 1 when the ship has a Hull above half efficiency and is more than five times the other's mass.
int IsCollisionHarmless(const Ship* ship, const Ship* other);
// 0, 1 or 2: the index of the largest value, ties going to the lower index.
int IndexOfLargest(double a, double b, double c);
// 1 when all three components equal value.
int VectorEqualsAll(const RVector& v, double value);
// One step of a value a (with its companions b and c) toward zero: k = 2% of a, at least 0.2 and
// at most |a| in size, signed as a. While c still runs with a and |c| >= max(0.25, |k|), a, b and
// c each drop by k; otherwise a and c become 0. Nothing for a = 0.
void StepTowardZero(float& a, float& b, double& c);
// Runs the ship's script procedure of an AI event slot (0 plan done, 1 terrain entered, 2 terrain
// left; the default slot serves a ship without its own) with one text argument. 1 when one ran.
int CallShipScriptCallback(const Ship* ship, int slot, const char* argument);
