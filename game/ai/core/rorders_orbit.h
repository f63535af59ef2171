// The AI order that puts a ship in orbit around another (the star-system loader gives it to every
// planet and moon it builds). The orbit plan itself comes with the plan library; until then the
// order gives the ship its agent and marks the agent active.
#pragma once

struct Ship;

// Angles a and b set the orbit plane, r1 and r2 the semi-axes, p the starting angle and q the
// period; c and s the spin axis angle and spin period. Nothing without both ships.
void OrderShipOrbitShip(Ship* ship, Ship* centre, double a, double b, double r1, double r2, double p, double q,
                        double c, double s);
