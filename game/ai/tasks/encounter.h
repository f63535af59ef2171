// One-ship encounter dodging for manoeuvres that steer themselves, the encounter checks, and small
// geometry helpers of the manoeuvre processes. No state.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;

// When the other ship (as the agent perceives it) is about to meet this one, writes a commanded
// position for this step and a facing turned away from it and returns 1; else 0 with the facing
// holding the wanted direction.
int AvoidShipEncounter(Ship* ship, Ship* other, const RVector& wanted, RVector& position, RVector& facing);
// The core of AvoidShipEncounter over two moving spheres: 1 with facing blended from wanted toward
// the escape direction by closeness and urgency; 0 with facing = wanted. Starts the recent-hit
// timer when contact is less than 0.65 s away.
int SteerAwayFromEncounter(const RVector& P, const RVector& V, double r, const RVector& T, const RVector& Tv,
                           double tr, Ship* ship, double dt, const RVector& forward, const RVector& wanted,
                           RVector& facing);
// Encounter predictions with the ship's motion as tolerance; 0 while the agent is in emergency stop
// (tight) or emergency reverse (loose).
int EncounterCheckTight(const RVector& P, const RVector& V, double r, const RVector& T, const RVector& Tv, double tr,
                        Ship* ship, double dt, double limit1, double limit2, double& time, double& distance);
int EncounterCheckLoose(const RVector& P, const RVector& V, double r, const RVector& T, const RVector& Tv, double tr,
                        Ship* ship, double dt, double limit1, double limit2, double& time, double& distance);
// Of two candidates, each first turned to the far side of the separation, the one closer to the
// reference direction (candidate 2 on a tie), as a unit vector.
RVector ChooseLoopSide(const RVector& reference, const RVector& separation, const RVector& c1, const RVector& c2);
// Moves B along the unit n so that it lies at least a x b ahead of A.
void KeepPointAheadAlong(const RVector& A, RVector& B, const RVector& n, double a, double b);
// Rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1).
RMatrix RotationAboutZ(double angle);
