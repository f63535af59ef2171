// A wingman's plans: keeping its boss's formation (the boss is the leader of its escort slot), an
// in-system warp to a far boss, following the boss's warp, loitering where it is when it cannot
// follow or the boss is gone, mirroring the boss's cloak and waiting in formation for an enemy;
// the capture of the boss's target; and the watch many plans carry that hands a wingman back to
// its formation when its boss warps elsewhere. A ship without an escort slot has no boss: it
// counts as a wingman whose boss is gone.
#pragma once

#include "game/ai/core/rshiplearning.h"

struct Ship;

// The boss conditions for the own ship and its boss (none: gone).
// Same system, both out of any warp sequence, more than 60000 apart, own warp drive working.
int IsWingmanBossFarInSystem(Ship* own, Ship* boss);
// The boss in warp to a place not within 70000 of the own ship in its system; own drive working.
int IsWingmanBossWarpingAway(Ship* own, Ship* boss);
// The boss in warp with the own drive missing or destroyed, or the boss ignored by the AI.
int IsWingmanBossWarpingNoDriveOrGone(Ship* own, Ship* boss);
// None of the four holds.
int IsWingmanWithBoss(Ship* own, Ship* boss);

// The wingman's home plan: a choice over formation, in-system warp, warp after the boss and
// loitering, with the boss's cloak mirrored beside it. Clears the agent's target.
class FollowAsWingmanPlan : public RPlan {
public:
    explicit FollowAsWingmanPlan(RIA* agent);
    RProcess* CreateProcess() override;
};

// Keeps the formation slot, firing; succeeds when the boss dies or a reason to choose again
// appears. Mandated while the boss is near and in no warp.
class FollowAsWingmanAuxPlan : public ShipLearningPlan {
public:
    explicit FollowAsWingmanAuxPlan(RIA* agent) : ShipLearningPlan("FollowAsWingmanAuxPlan", kLeaf, agent) {}
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// Warps within the system to the far boss. Mandated when the boss is far; vetoed without a Warp
// system.
class WingmanInSystemWarpToBossPlan : public ShipLearningPlan {
public:
    explicit WingmanInSystemWarpToBossPlan(RIA* agent)
        : ShipLearningPlan("WingmanInSystemWarpToBossPlan", kLeaf, agent)
    {
    }
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// Warps to where the boss is warping to, beside its slot. Mandated while the boss warps away;
// vetoed without a Warp system.
class WingmanWarpToWhereBossIsWarpingToPlan : public ShipLearningPlan {
public:
    explicit WingmanWarpToWhereBossIsWarpingToPlan(RIA* agent)
        : ShipLearningPlan("WingmanWarpToWhereBossIsWarpingToPlan", kLeaf, agent)
    {
    }
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// Circles where the ship is for 6 to 11 s. Mandated when the boss warps off and the ship cannot
// follow, or the boss is gone.
class WingmanLoiterAroundPlan : public ShipLearningPlan {
public:
    explicit WingmanLoiterAroundPlan(RIA* agent) : ShipLearningPlan("WingmanLoiterAroundPlan", kLeaf, agent) {}
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// Keeps formation (after the boss dies, circles where it is) until an enemy within the search
// range is found, which starts a fight. Built without an agent; the hand-over binds it.
class WingmanWaitInFormationForEnemyToAttackPlan : public RPlan {
public:
    explicit WingmanWaitInFormationForEnemyToAttackPlan(double searchRange)
        : RPlan("WingmanWaitInFormationForEnemyToAttackPlan", kLeaf, nullptr), range(searchRange)
    {
    }
    RProcess* CreateProcess() override;
    const double range;
};

// A wingman's capture of its boss's target: a choice among boarding the ship, following the boss,
// warping after it and fighting the ship's beam.
class CaptureShipPlan : public ShipLearningPlan {
public:
    CaptureShipPlan(RIA* agent, Ship* target, Ship* boss);
    RProcess* CreateProcess() override;
    Ship* const ship;
    Ship* const leader;
};

// SUCCEEDED when a reason to choose the formation child again holds; else RUNNING.
class MonitorFollowAsWingmanAuxPlan : public RProcess {
public:
    MonitorFollowAsWingmanAuxPlan();
    int16_t Execute() override;
};

// Cloaks the wingman when its boss cloaks (unless its own cloak is already coming on) and
// decloaks it when the boss shows. Nothing without a boss or a Cloak. Always RUNNING.
class MonitorWingmansBossForCloaking : public RProcess {
public:
    MonitorWingmansBossForCloaking();
    int16_t Execute() override;
};

// When the boss warps somewhere other than where the own ship is, makes FollowAsWingmanPlan the
// new root. Nothing without a boss, for a carried fighter, in a warp sequence or without a working
// Warp system. Always RUNNING.
class WatchForWingmanBossDoingOutOfSystemWarp : public RProcess {
public:
    WatchForWingmanBossDoingOutOfSystemWarp();
    int16_t Execute() override;
};

// Output 0: the boss (none without an escort slot). SUCCEEDED.
class GetWingmansBoss : public RProcess {
public:
    explicit GetWingmansBoss(RRSVar* boss);
    int16_t Execute() override;
};

// Output 0: where the wingman arrives relative to its boss after a warp: the formation offset F
// pushed 7000 further out along itself and 7000 back, F + 7000 F/|F| - (0, 0, 7000); a zero offset
// adds nothing along itself; (0, 0, -5000) without an escort slot. SUCCEEDED.
class GetWingmanRelativePositionForWarping : public RProcess {
public:
    explicit GetWingmanRelativePositionForWarping(RRSVar* relative);
    int16_t Execute() override;
};

// Inputs 0 the ship to capture, 1 a second ship. Leaves the capture for formation once the ship
// has joined the own team, for a wait or a fresh choice when the boarding target slips away, and
// re-chooses when a tractor beam grips or lets go. Always RUNNING.
class MonitorCaptureShip : public RProcess {
public:
    MonitorCaptureShip(RRSVar* target, RRSVar* second);
    int16_t Execute() override;

private:
    bool started_ = false;
};
