// The boarding and transporter steps: wait for the target's facing shield to drop, lower the own
// facing shield, wait until the target can be reached by transporter, beam the marines across with
// their sabotage target, watch the party, and beam it back. The transport itself, the marines'
// fight and the party records belong to the ship's marines module; these processes start those
// operations and read their records. Input 0 of every process is the target ship. No state.
#pragma once

#include "game/ai/core/rreactive.h"

struct Ship;

// Makes the ship's target the other ship (kind 1) unless it already is; nothing for no ship.
void ShipEnsureTarget(Ship* ship, Ship* target);
// The transporter reach of the ship toward the target were its transporter fed the power: 0 without
// Scanners, for a negative power, or when the Scanners give nothing at that power; 1e30 when the
// target's sensor return stays above the scanner floor at any distance.
double TransporterRangeAtPower(Ship* ship, Ship* target, double power);

// RUNNING while the target's shield facing toward the own ship is up, else SUCCEEDED.
class SucceedWhenFacingShieldDown : public RProcess {
public:
    explicit SucceedWhenFacingShieldDown(RRSVar* target);
    int16_t Execute() override;
};

// SUCCEEDED while the target's shield facing toward the own ship is up, else RUNNING.
class SucceedWhenFacingShieldUp : public RProcess {
public:
    explicit SucceedWhenFacingShieldUp(RRSVar* target);
    int16_t Execute() override;
};

// Turns off the own shield facing that faces the target. SUCCEEDED.
class LowerFacingShield : public RProcess {
public:
    explicit LowerFacingShield(RRSVar* target);
    int16_t Execute() override;
};

// SUCCEEDED once the own sensors see the target at least at the transporter threshold.
class RInTransporterRange : public RProcess {
public:
    explicit RInTransporterRange(RRSVar* target);
    int16_t Execute() override;
};

// SUCCEEDED once the boarding check of the target against the own ship says clear (4).
class SucceedWhenTransportable : public RProcess {
public:
    explicit SucceedWhenTransportable(RRSVar* target);
    int16_t Execute() override;
};

// Output 0 (double): the transporter range at the larger of the Transporter's power low and the
// power it got this frame. Always RUNNING.
class GetTransporterRange : public RProcess {
public:
    GetTransporterRange(RRSVar* target, RRSVar* range);
    int16_t Execute() override;
};

// Inputs 1 a system of the target to sabotage (or none), 2 the capture flag (int). Sets the
// party's sabotage target (the system when the target owns it, else the Bridge for a capture),
// makes the target the ship's target and starts beaming every marine on board across. FAILED for
// a dead or hulked target and for a capture of a ship without a Bridge; else SUCCEEDED. One step.
class StartBoarding : public RProcess {
public:
    StartBoarding(RRSVar* target, RRSVar* system, RRSVar* capture);
    int16_t Execute() override;
};

// SUCCEEDED once a party of the own ship is aboard the target and no marine is left on board.
class SucceedWhenAllOfBoardingPartyOnTargetShip : public RProcess {
public:
    explicit SucceedWhenAllOfBoardingPartyOnTargetShip(RRSVar* target);
    int16_t Execute() override;
};

// Keeps the transport of the marines on board to the target going; SUCCEEDED once none is left,
// FAILED without a Security system.
class SucceedWhenDoneBoarding : public RProcess {
public:
    explicit SucceedWhenDoneBoarding(RRSVar* target);
    int16_t Execute() override;
};

// SUCCEEDED once a party of the own ship aboard the target has its sabotage list done (bit 0x1).
class SucceedWhenBoardingPartyDone : public RProcess {
public:
    explicit SucceedWhenBoardingPartyDone(RRSVar* target);
    int16_t Execute() override;
};

// SUCCEEDED once a party of the own ship aboard the target has nobody left to retrieve (its
// wounded count, by which a party is counted for retrieval, is 0).
class SucceedWhenBoardingPartyKilled : public RProcess {
public:
    explicit SucceedWhenBoardingPartyKilled(RRSVar* target);
    int16_t Execute() override;
};

// Makes the target the own ship's target and starts beaming the own party back. SUCCEEDED.
class RetrieveBoardingParty : public RProcess {
public:
    explicit RetrieveBoardingParty(RRSVar* target);
    int16_t Execute() override;
};

// Records the ship as the agent's target without announcing it. SUCCEEDED.
class SetTargetShip : public RProcess {
public:
    explicit SetTargetShip(RRSVar* ship);
    int16_t Execute() override;
};
