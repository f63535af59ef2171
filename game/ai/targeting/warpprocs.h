// The processes of an AI warp, in the order the warp trees run them: taking the ship under warp
// control, the scripts' consent, the destination, the turn to a clear direction, engaging the drive,
// leaving normal flight, the cruise to another star system, the flight to the arrival point, the
// arrival notice and the clean-up. Every phase is marked in the ship's flag words (warpstate.h).
// The turning processes and the drive's engagement only output a point and a facing for the
// steering process; the flight processes write the ship's steering commands themselves.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// ---- Warp sequence (warpprocs.cpp) ----

// FAILED, altering nothing, when the ship is already warping; else takes it under warp control
// (with the warp hook) and lets go of a ship its tractor beam holds. SUCCEEDED.
class WarpAIInit : public RProcess {
public:
    WarpAIInit();
    int16_t Execute() override;
};

// Output 0: 1 when the agent's ship is the player's, else 0. SUCCEEDED.
class IsPlayerShip : public RProcess {
public:
    explicit IsPlayerShip(RRSVar* isPlayer);
    int16_t Execute() override;
};

// SUCCEEDED when the mission's pre-warp procedure (if any) allows the warp, else FAILED.
class CheckWithScriptsBeforeWarping : public RProcess {
public:
    CheckWithScriptsBeforeWarping();
    int16_t Execute() override;
};

// Input 0 is-player. A computer ship's powered Warp system is put to use on the first step.
// Always RUNNING.
class SetNonPlayerWarpPower : public RProcess {
public:
    explicit SetNonPlayerWarpPower(RRSVar* isPlayer);
    int16_t Execute() override;

private:
    bool started_ = false;
};

// Input 0 is-player: the player's ship becomes the player's again with its bridge screen.
// SUCCEEDED.
class ResetPlayerShip : public RProcess {
public:
    explicit ResetPlayerShip(RRSVar* isPlayer);
    int16_t Execute() override;
};

// The crossing to the destination star system in three wall-clock seconds, invulnerable; the
// player's mission clock then jumps by the travel time. The ship enters the destination system
// 800000 units short of its arrival point, facing along the travel direction. RUNNING, then
// SUCCEEDED.
class InterSystemWarpCruise : public RProcess {
public:
    InterSystemWarpCruise();
    int16_t Execute() override;

    static constexpr double kSeconds = 3.0;

private:
    bool started_ = false;
    double startGame_ = 0.0;
    double lastGame_ = 0.0;
    double startWall_ = 0.0;
    double lastWall_ = 0.0;
    double duration_ = kSeconds;
    double rate_ = 0.0;  // galactic units a wall second
    double travelTime_ = 0.0;
};

// The arrival notice: the arriving mark goes and the mission's warp-complete procedure hears of
// it. SUCCEEDED.
class AfterWarpin : public RProcess {
public:
    AfterWarpin();
    int16_t Execute() override;
};

// Inputs 0 is-player, 1 stop-after. Stops the Warp system, clears every warp mark, hands the
// player's ship back to its helm (or turns its AI off) and, with stop-after, leaves a computer ship
// at rest with its AI off. SUCCEEDED. Destroyed before it ran, it still stops the drive and clears
// the marks.
class WarpCleanup : public RProcess {
public:
    WarpCleanup(RRSVar* isPlayer, RRSVar* stopAfter);
    ~WarpCleanup() override;
    int16_t Execute() override;
};

// Input 0 target: FAILED when it warps to another star system, else SUCCEEDED.
class SucceedIfTargetShipWarpsToSameSystem_ElseFail : public RProcess {
public:
    explicit SucceedIfTargetShipWarpsToSameSystem_ElseFail(RRSVar* target);
    int16_t Execute() override;
};

// ---- Destinations (warpdest.cpp); each runs one step ----

// Inputs quadrant, sector, system (vectors), body index, offset; output the arrival point.
class SetupWarpToPlanet : public RProcess {
public:
    SetupWarpToPlanet(RRSVar* quadrant, RRSVar* sector, RRSVar* system, RRSVar* index, RRSVar* offset,
                      RRSVar* destination);
    int16_t Execute() override;
};

// Inputs body index, offset; outputs the arrival point and the approach direction.
class SetupWarpToPlanetInSameSystem : public RProcess {
public:
    SetupWarpToPlanetInSameSystem(RRSVar* index, RRSVar* offset, RRSVar* destination, RRSVar* direction);
    int16_t Execute() override;
};

// Inputs quadrant, sector, system, point.
class SetupWarpToLocation : public RProcess {
public:
    SetupWarpToLocation(RRSVar* quadrant, RRSVar* sector, RRSVar* system, RRSVar* point);
    int16_t Execute() override;
};

// Input the point; output the direction to it.
class SetupWarpToLocationInSameSystem : public RProcess {
public:
    SetupWarpToLocationInSameSystem(RRSVar* point, RRSVar* direction);
    int16_t Execute() override;
};

// Inputs 0 target, 1 offset (in the target's axes turned toward the ship's approach); output the
// arrival point near the target.
class SetupWarpWhereTargetShipAt : public RProcess {
public:
    SetupWarpWhereTargetShipAt(RRSVar* target, RRSVar* offset, RRSVar* destination);
    int16_t Execute() override;
};

// As above, near where a warping target arrives (near the target itself when it is not warping).
class SetupWarpWhereTargetShipWarpingTo : public RProcess {
public:
    SetupWarpWhereTargetShipWarpingTo(RRSVar* target, RRSVar* offset, RRSVar* destination);
    int16_t Execute() override;
};

// Outputs the point beside the escort leader and the direction to it.
class SetupWingmanWarpToBossInSameSystem : public RProcess {
public:
    SetupWingmanWarpToBossInSameSystem(RRSVar* destination, RRSVar* direction);
    int16_t Execute() override;
};

// ---- Departure (warpdepart.cpp) ----

// One step: FAILED without a destination record; else prepares the warp-out view or sounds.
class SetupFindingClearDirectionBeforeWarping : public RProcess {
public:
    SetupFindingClearDirectionBeforeWarping();
    int16_t Execute() override;
};

// Outputs point, direction: turns toward a clear direction for at least 8 s (80 s at most).
class RTurnToClearDirection : public RProcess {
public:
    RTurnToClearDirection(RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    bool started_ = false;
    uint32_t start_ = 0;
    RVector last_;
};

// Inputs course direction, destination; outputs point, direction: turns toward the course, or a
// clear direction when ships nearer than the destination block it, for at least 8 s.
class RTurnToClearDirectionNear : public RProcess {
public:
    RTurnToClearDirectionNear(RRSVar* course, RRSVar* destination, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    bool started_ = false;
    uint32_t start_ = 0;
    RVector last_;
};

// Input is-player; outputs point, direction (the present course). Engages the Warp system and
// passes the warp-ready test: RUNNING while it engages, SUCCEEDED ready (warping out), FAILED not.
class AfterFindingClearDirectionPriorToWarp : public RProcess {
public:
    AfterFindingClearDirectionPriorToWarp(RRSVar* isPlayer, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    bool started_ = false;
};

// Accelerates the ship along its nose out of normal flight for just over 5 s, with the flash.
class RWarpOut : public RProcess {
public:
    RWarpOut();
    int16_t Execute() override;

private:
    bool started_ = false;
    bool flashPending_ = true;
    uint32_t start_ = 0;
    double startSpeed_ = 0.0;
    RVector startPosition_;
};

// ---- Flight (warpflight.cpp) ----

// Inputs destination point, destination body (may be none); output the course's first heading.
class SetupInitialWarpDirection : public RProcess {
public:
    SetupInitialWarpDirection(RRSVar* destination, RRSVar* body, RRSVar* direction);
    int16_t Execute() override;
};

// Inputs destination point, destination body: the in-system warp flight. SUCCEEDED on the step
// after arrival.
class RWarpFromAToB : public RProcess {
public:
    RWarpFromAToB(RRSVar* destination, RRSVar* body);
    int16_t Execute() override;

private:
    bool started_ = false;
    RVector lastPosition_;
    double travelled_ = 0.0;
    double startSpeed_ = 0.0;
    RVector approach_;
    bool arrived_ = false;
    RVector arrivalHeading_;
};

// Input the arrival point: the flight after a cruise. SUCCEEDED five steps after arrival.
class RWarpIn2 : public RProcess {
public:
    explicit RWarpIn2(RRSVar* destination);
    int16_t Execute() override;

private:
    bool started_ = false;
    bool arrived_ = false;
    int hold_ = 0;
    RVector reference_;
    RVector arrivalHeading_;
};
