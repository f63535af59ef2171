// Collision avoidance of the steering: bends a steering step's commanded position and facing away
// from ships, celestial bodies, belt rocks, phaser beams and shots the ship is about to meet, by
// comparing its predicted path with theirs over the look-ahead. Threats closer than 0.45 s may
// start the recent-hit timer that allows emergency turns. No state; P and F are the caller's
// private copies and are changed in place.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;

// Where a shot will go: its state now and how it changes per frame step.
struct ShotTrack {
    RVector position;
    RVector velocity;
    RVector thrust;         // unit heading along which it gains speed
    double speed = 0.0;
    double topSpeed = 0.0;
    double accelPerStep = 0.0;  // speed gained per step, not per second
    RVector turnPerStep;        // guided shots: rotation vector applied to thrust before each step
    double damage = 0.0;
};

// The closest approach of two predicted paths (own path A against B, or a moving threat).
struct PathApproach {
    double dmin = 1e30;
    RVector separation;  // unit, from the threat toward the own ship
    RVector ownPosition;
    RVector otherPosition;
    RVector ownForward;
    double ownLength = 0.0;  // path length travelled up to the encounter
    int tmin = 1;            // steps to the encounter
};

// The steering entry: flags bit 0 avoids ships, bit 1 beams and shots; either avoids bodies and
// rocks. other is never avoided.
void AvoidCollisions(Ship* ship, Ship* other, int flags, RVector& P, RVector& F);
// How far from the ship along any axis a belt rock (less its own radius) can lie and still be
// looked at by the ship's next steering step: the rock rule watches a box of the look-ahead at top
// speed plus both radii round the ship, and this is that box at twice the look-ahead, with two
// frames' travel more, so a list of the rocks within it holds every rock the next step watches.
// Infinite for a ship without an agent, which has no steering.
double RockWatchHalfWidth(Ship* ship);
// The warp entry: ships between the ship and its destination D. Makes the agent when missing.
void AvoidShipsDuringWarp(Ship* ship, const RVector& D, RVector& P, RVector& F);

// The rules, each bending P and F when the threat comes too near.
void AvoidShip(Ship* ship, Ship* s, RVector& P, RVector& F);
void AvoidMovingSphere(Ship* ship, const RVector& centre, const RVector& velocity, double clearance, RVector& P,
                       RVector& F);
void AvoidBeam(Ship* ship, const RVector& origin, const RVector& beam, double clearance, RVector& P, RVector& F);
// Unguided when track.turnPerStep is zero.
void AvoidShot(Ship* ship, const ShotTrack& track, double clearance, RVector& P, RVector& F);
void AvoidShipDuringWarp(Ship* ship, Ship* s, RVector& P, RVector& F);

// Steps the rules compare over: max(96, min(H, 6/dt)) rounded up, never beyond the path's H.
int AvoidanceLookAhead(int pathCount, double dt);
PathApproach ClosestApproachOfPaths(Ship* a, Ship* b);
// Shifts P sideways by what the miss lacks of minSep (spread over tmin steps) and turns F away.
void DodgeByShiftAndTurn(const PathApproach& c, const RVector& forward, double minSep, RVector& P, RVector& F);
// The same push split along the present forward axis and sideways, without early exits.
void SplitDodgeByShiftAndTurn(const PathApproach& c, const RVector& forward, double minSep, RVector& P, RVector& F);
// The unit direction from the line A-B toward Q and how far Q lacks of clearance c from the line;
// zero and 0 when it is clear.
void LateralEscape(const RVector& A, const RVector& B, double c, const RVector& Q, const RVector& fallback,
                   RVector& direction, double& push);
void ApplyEscape(Ship* ship, const RVector& e, double push, const PathApproach& c, RVector& P, RVector& F);
// Starts the recent-hit timer for an encounter t seconds away with threat value X (> 4, < 0.45 s).
void BraceForImpact(Ship* ship, double t, double X);
