// Orbit-attack geometry of the AI's numeric library: the paths that bring a ship onto a ring
// about a target (inside its cylinder, near it, far from it), the spiral's turn angle for a
// distance travelled, how far a sideways-launched submunition runs before it comes back across
// its launch line, and the forward reach while a turn builds up. No state.
//
// The ring: the circle of radius r about the axis through P along the unit d, in the plane
// through P perpendicular to d. T is the ship's position.
#pragma once

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rvector.h"

// Ship inside the ring's cylinder: two circles of radius r/2 through the ship's radial position
// that touch the ring, their centres (at the ship's height) and the directions of travel at the
// ship; turn is the arc to the ring, climb the path's initial climb angle. V is the fallback
// direction for a ship on the axis. 2 when written, 0 (nothing written) outside the cylinder.
int OrbitApproachInside(const RVector& P, const RVector& d, double r, const RVector& T, const RVector& V,
                        RVector& centre1, RVector& dir1, RVector& centre2, RVector& dir2, double& turn, double& climb);
// Ship outside the cylinder but near the ring: two arcs of radius r from the ship to the ring
// points W1, W2, with centres C1, C2 and directions b1, b2 at the ring points. angle (twice
// the elevation angle of the construction) is written once the ship is in the near region;
// 2 when the arcs are written, else 0.
int OrbitApproachNear(const RVector& P, const RVector& d, double r, const RVector& T, RVector& W1, RVector& C1,
                      RVector& b1, RVector& W2, RVector& C2, RVector& b2, double& angle);
// Ship far from the ring: the two mirror-image constructions from the ring's tangent points
// Q1, Q2 (K the turn centres, L the join points, b the directions there). 2 or 0.
int OrbitApproachFar(const RVector& P, const RVector& d, double r, const RVector& T, RVector& K1, RVector& Q1,
                     RVector& L1, RVector& b1, RVector& K2, RVector& Q2, RVector& L2, RVector& b2);
// 0 when a near-approach result satisfies its defining relations for the angle f, else the
// number (1 to 15) of the first relation that fails.
int CheckOrbitApproachNear(const RVector& P, const RVector& d, double r, const RVector& T, const RVector& W1,
                           const RVector& C1, const RVector& b1, const RVector& W2, const RVector& C2,
                           const RVector& b2, double f);

// f(θ) = length of the inward spiral from turn 0 to θ less distance, for a ring of radius p1
// entered from height p2: the path turns on a circle of radius p1/2 while its height decays
// as p2·e^(−θ/2). f′(θ) = √(C + A·e^(−θ)). Call Init after changing p1 or p2.
class AngleCorrespondingToDistanceAlongHelix : public R1ArgFunction {
public:
    AngleCorrespondingToDistanceAlongHelix(double ringRadius, double height);
    void Init();
    double func(double theta) override;
    double deriv(double theta) override;
    void funcAndDeriv(double theta, double& f, double& df) override;

    double p1;
    double p2;
    double distance = 0.0;

private:
    double b_ = 0.0;
    double C_ = 0.0;
    double A_ = 0.0;
};

// How far ahead (dist) and how soon (time, seconds) a submunition launched square to its
// launch line, flying at up to vmax and turning at up to wmax with turn acceleration alpha,
// comes back across the line. 1e30 for both with a debug line when a limit is not positive;
// time 1e30 (dist the last reach) when it has not come back within 500 seconds.
void submunition(double vmax, double accel, double wmax, double alpha, double& dist, double& time);
// Forward distance at speed v while the heading turns from rest at angular acceleration alpha
// until it has turned by angle or reached the rate wmax; 1e30 when alpha is not positive.
double TurnEntryForwardDistance(double v, double wmax, double alpha, double angle);
