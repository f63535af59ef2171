// Distance and contact geometry of the AI's numeric library: distances from points to
// segments, the closest points of two segments and the time until two moving spheres touch.
// No state. Used by path avoidance, collision prediction and the asteroid belts.
#pragma once

#include "game/ai/motion/rvector.h"

// Distance from Q to the segment from S along the unit D for the length L, ending at E.
double ClosestApproachAlongRay(const RVector& S, const RVector& E, const RVector& D, double L, const RVector& Q);
// The same, with the segment's point nearest Q written to out.
double ClosestPointOnRaySegment(const RVector& S, const RVector& E, const RVector& D, double L, const RVector& Q,
                                RVector& out);
double DistancePointToSegment(const RVector& A, const RVector& B, const RVector& P);
// For d = A − B and the unit axis u: along = u·d, across = the distance of d from the axis.
void DecomposeAlongAxis(const RVector& A, const RVector& B, const RVector& u, double& along, double& across);
// Shortest distance between the segments A0–A1 and B0–B1; pA, pB are its ends on each.
double ClosestPointsOfSegments(const RVector& A0, const RVector& A1, const RVector& B0, const RVector& B1, RVector& pA,
                               RVector& pB);
// Spheres A (radius rA) and B (rB) at constant velocities: 1 when they touch now or later,
// with gap 0 and the time of first contact; 0 with the miss distance in gap and the time of
// closest approach (0 when moving apart). Equal velocities, apart: 0 with nothing written.
int TimeToSphereContact(const RVector& A, const RVector& vA, double rA, const RVector& B, const RVector& vB, double rB,
                        double& gap, double& time);
// The same while A gains accel along its initial direction of motion until accelTime, found
// by stepping at most 100 steps of step seconds up to horizon.
int TimeToSphereContactAccelerating(const RVector& A, const RVector& vA, double accel, double rA, const RVector& B,
                                    const RVector& vB, double rB, double step, double accelTime, double horizon,
                                    double& gap, double& time);
// TimeToSphereContact with A's sphere widened by tolerance, limited to contacts between tMin and
// tMax seconds from now (time and distance: the contact's time and the relative travel to it), or
// to passes that miss by less than lookAhead within that window (time of closest approach and the
// miss distance). 1 when such an encounter is predicted. A window that ends before dt is empty.
int TimeToSphereContactWithin(const RVector& A, const RVector& vA, double lookAhead, double rA, const RVector& B,
                              const RVector& vB, double rB, double dt, double tolerance, double tMin, double tMax,
                              double& time, double& distance);
