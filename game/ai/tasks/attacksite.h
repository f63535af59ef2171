// Attack-site approaches: fly a line-and-circle path that crosses a site at a set distance from a
// target along an attack direction fixed in the target's frame (heading straight at the target
// there), or slow to the site and creep in from it; keep a set distance from a ship; and the test
// that a ship is clear of another's guns. Each process writes a commanded position (output 0) and
// a facing (output 1) for the steering process beside it. The target is seen through the agent's
// perception of it.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/cloaking.h"

struct Ship;

// Inputs 0 target, 1 site distance from the target's centre, 2 turning radius, 3 attack direction
// in the target's frame. Output 2 (double) is the estimated seconds to the site (1e30 while the
// distance does not shrink). SUCCEEDED on the step whose commanded point passes the site.
class RFlyToAttackSite : public RProcess, public ETA {
public:
    RFlyToAttackSite(RRSVar* target, RRSVar* siteDistance, RRSVar* radius, RRSVar* direction, RRSVar* position,
                     RRSVar* facing, RRSVar* eta);
    int16_t Execute() override;
};

// The same inputs: arrives at the site at 0.75 units/s and creeps on toward the target. Asks to
// uncloak within 3500 of the site. SUCCEEDED as RFlyToAttackSite.
class RStickToAttackSite : public RProcess {
public:
    RStickToAttackSite(RRSVar* target, RRSVar* siteDistance, RRSVar* radius, RRSVar* direction, RRSVar* position,
                       RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 target, 1 distance between the centres to keep. Closes or backs off along the heading,
// drifting with the target. Never ends.
class RStickToTargetShip : public RProcess {
public:
    RStickToTargetShip(RRSVar* target, RRSVar* distance, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// 1 when no weapon of other bears on ship within 36 degrees and in reach, or the two are more
// than 5000 apart beyond their radii; 0 when one does.
int IsClearOfShipWeapons(Ship* ship, Ship* other);

// The circle of an attack-site path, in the plane of the attack axis A and the side direction a
// (world units). Bearings about the centre run from a toward A; travel is toward larger bearings.
struct AttackCircle {
    RVector centre;
    RVector axis;  // A: from the target out through the site
    RVector side;  // a: from the axis toward the ship
    RVector site;
    double radius = 0.0;

    // q, m: the target's perceived position and orientation; p: the own position.
    static AttackCircle Make(const RVector& q, const RMatrix& m, const RVector& p, double siteDistance,
                             const RVector& direction, double radius);
    double Bearing(const RVector& v) const;
    // v (in the plane) turned by angle in the travel sense.
    RVector Rotated(const RVector& v, double angle) const;
    // The unit direction of travel at the point of the circle in direction unit (from the centre).
    RVector Tangent(const RVector& unit) const { return Rotated(unit, 1.5707963267948966); }
    RVector PointAt(const RVector& unit, double arc) const;
};
