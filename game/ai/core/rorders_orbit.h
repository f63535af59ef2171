// Orbit orders that put a ship in orbit around another (the star-system loader gives one to every
// planet and moon it builds). Agent orders answer 1 when the plan was given, 0 when refused.
#pragma once

struct Ship;
class RShipAI;

// Angles a and b set the orbit plane, r1 and r2 the semi-axes, p the starting angle and q the
// period; c and s the spin axis angle and spin period. 0 without the ordering ship.
int OrderShipOrbitShip(Ship* ship, Ship* centre, double a, double b, double r1, double r2, double p, double q, double c,
                       double s);
// A circular orbit at the orbit distance around the ship, spinning slowly.
int OrderShipOrbitShipDefault(RShipAI* agent, Ship* other);
// Orbits facing the ship, at twice the orbit distance. Without a ship the ordering ship's target
// ship is taken; refused when there is none or it is not alive.
int OrderShipOrbitAndFaceShipDefault(RShipAI* agent, Ship* other);
// Nothing unless both ships are alive.
int OrderShipOrbitAndFaceShip(Ship* ship, Ship* other, double a, double b, double r1, double r2, double p, double q);
