// Warp pursuit: jumping after a target inside the star system, to near the point it is warping to
// or to near where it is, and the rules that decide when. The trees are the warp sequence of the
// targeting warp processes around one jump; the arrival offset is taken in the target's axes.
#pragma once

#include "game/ai/core/rshiplearning.h"
#include "game/ai/motion/rvector.h"

class RShipAI;
struct Ship;

// More than 20 game seconds since the agent's last failed warp-ready test.
int WarpRetryAllowed(const RShipAI* agent);
// The first free point from `from` along the direction, in the target's system, lies no farther
// from `from` than the ship does and at least 70000 from the ship: there is room to arrive there.
int RoomToArriveNear(const Ship* ship, const Ship* target, const RVector& from, const RVector& direction);
// 1 when the ship should follow its target through an in-system warp.
int ShouldFollowTargetInSystemWarp(Ship* ship, Ship* target);
// 1 when the agent's ship should warp to its far-away target during a fight.
int ShouldWarpToTargetDuringCombat(Ship* ship, Ship* target);

// The arrival offsets from three successive uniform draws r1, r2, r3.
RVector FollowArrivalOffset(double r1, double r2, double r3);
RVector CombatArrivalOffset(double r1, double r2, double r3);

// What a warp tree sets up and whether it may leave the system after a target that does.
enum class WarpGoal { kWhereTargetWarpsTo, kWhereTargetIs };
// The warp sequence: init, player test, then under the power monitor the set-up, the turn to a
// clear direction and, with the warp power raised, the warp-ready test and the jump; the clean-up
// always runs last.
RProcess* BuildWarpPursuitTree(Ship* target, const RVector& offset, WarpGoal goal, bool mayLeaveSystem,
                               int32_t steeringFlags);

class FollowTargetShipDuringInSystemWarpPlan : public ShipLearningPlan {
public:
    FollowTargetShipDuringInSystemWarpPlan(RIA* agent, Ship* target);
    ~FollowTargetShipDuringInSystemWarpPlan() override;
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const target;
};

class WarpToTargetShipDuringCombat : public ShipLearningPlan {
public:
    // The offset drawn: CombatArrivalOffset of three fresh draws.
    WarpToTargetShipDuringCombat(RIA* agent, Ship* target);
    WarpToTargetShipDuringCombat(RIA* agent, Ship* target, const RVector& offset);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const target;
    const RVector offset;
};

// Follows a warping ship to near the point it warps to (offset (0, 0, -10000) by default).
class WarpToWhereTargetShipIsWarpingToPlan : public ShipLearningPlan {
public:
    WarpToWhereTargetShipIsWarpingToPlan(RIA* agent, Ship* target, const RVector& offset = {0.0, 0.0, -10000.0});
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const ship;
    const RVector point;
};

// Warps within the system to near a far-away ship (offset (0, 0, -10000) by default).
class WarpToWhereTargetShipIsAtPlan : public ShipLearningPlan {
public:
    WarpToWhereTargetShipIsAtPlan(RIA* agent, Ship* target, const RVector& offset = {0.0, 0.0, -10000.0});
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const ship;
    const RVector point;
};
