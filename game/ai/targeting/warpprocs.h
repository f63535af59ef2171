// The processes of an AI warp within a star system, in the order the warp trees use them: taking
// the ship under warp control, choosing the arrival point near a target, the warp-ready test, the
// jump itself and the clean-up. A jump to another star system goes through the warp module, which
// takes the ship to its destination's system at once.
#pragma once

#include "game/ai/core/rreactive.h"

// FAILED when the ship is already in a warp sequence; else takes it under warp control and lets go
// of a ship its tractor beam holds. SUCCEEDED.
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

// Inputs 0 target, 1 arrival offset (in the target's axes); output 0 the destination: near the
// point the target warps to. A target warping with a destination record passes the record on to
// the ship. SUCCEEDED; FAILED without a target.
class SetupWarpWhereTargetShipWarpingTo : public RProcess {
public:
    SetupWarpWhereTargetShipWarpingTo(RRSVar* target, RRSVar* offset, RRSVar* destination);
    int16_t Execute() override;
};

// As above, near the target's present position.
class SetupWarpWhereTargetShipAt : public RProcess {
public:
    SetupWarpWhereTargetShipAt(RRSVar* target, RRSVar* offset, RRSVar* destination);
    int16_t Execute() override;
};

// Outputs 0 position, 1 facing: holds the ship on its heading, which is taken as clear. SUCCEEDED.
class RTurnToClearDirection : public RProcess {
public:
    RTurnToClearDirection(RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Input 0 is-player. Never ends.
class SetNonPlayerWarpPower : public RProcess {
public:
    explicit SetNonPlayerWarpPower(RRSVar* isPlayer);
    int16_t Execute() override;
};

// Input 0 is-player; outputs 0 position, 1 facing (holding). SUCCEEDED while the Warp system is not
// destroyed,
// else FAILED with the game time of the failure kept in the agent.
class AfterFindingClearDirectionPriorToWarp : public RProcess {
public:
    AfterFindingClearDirectionPriorToWarp(RRSVar* isPlayer, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Input 0 target: SUCCEEDED when its warp ends in the own star system, else FAILED.
class SucceedIfTargetShipWarpsToSameSystem_ElseFail : public RProcess {
public:
    explicit SucceedIfTargetShipWarpsToSameSystem_ElseFail(RRSVar* target);
    int16_t Execute() override;
};

// Inputs 0 destination, 1 object (unused). Carries the ship to the destination at warp speed;
// SUCCEEDED on arrival.
class RWarpFromAToB : public RProcess {
public:
    RWarpFromAToB(RRSVar* destination, RRSVar* object);
    int16_t Execute() override;
};

// The jump to another star system: the warp module takes the ship to its destination record's
// system (the pre-warp procedure may refuse). SUCCEEDED; FAILED without a record or when refused.
class RWarpOut : public RProcess {
public:
    RWarpOut();
    int16_t Execute() override;
};

class ResetPlayerShip : public RProcess {
public:
    explicit ResetPlayerShip(RRSVar* isPlayer);
    int16_t Execute() override;
};

class InterSystemWarpCruise : public RProcess {
public:
    InterSystemWarpCruise();
    int16_t Execute() override;
};

// Input 0 the arrival point: puts the ship there in the new system. SUCCEEDED.
class RWarpIn2 : public RProcess {
public:
    explicit RWarpIn2(RRSVar* destination);
    int16_t Execute() override;
};

class AfterWarpin : public RProcess {
public:
    AfterWarpin();
    int16_t Execute() override;
};

// Inputs 0 is-player, 1 an int: clears the warp marks. SUCCEEDED.
class WarpCleanup : public RProcess {
public:
    WarpCleanup(RRSVar* isPlayer, RRSVar* argument);
    int16_t Execute() override;
};
