// Line of fire: whether another ship stands in the way of a shot. Beams and projectiles are
// followed step by step along their path to the aimed step while each other ship follows its
// predicted path; other weapons use the straight line between the two ships' centres. No state.
#pragma once

struct Ship;
struct WeaponMount;

// 1 when a ship other than the shooter, the target and the observer, seen well enough and in the
// shooter's system, blocks the shot from origin along the unit direction. dt is the aim loop's
// step and aimedTime (seconds) the time of the step it recorded (0: none).
int IsLineOfFireBlocked(const Ship* ship, const WeaponMount* mount, const Ship* target, double dt, double aimedTime,
                        const double* origin, const double* direction);
int IsBeamPathBlocked(const Ship* ship, const WeaponMount* mount, const Ship* other, double dt, double aimedTime,
                      const double* origin, const double* direction);
int IsProjectilePathBlocked(const Ship* ship, const WeaponMount* mount, const Ship* other, double dt,
                            double aimedTime, const double* origin, const double* direction);
// 1 when other's centre lies strictly closer than its radius to the segment between the centres of
// ship and target.
int IsShipBetweenShips(const Ship* ship, const Ship* target, const Ship* other);
