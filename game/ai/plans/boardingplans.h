// The boarding plans: take marines across to a ship to capture it or sabotage one of its systems
// (the Medical bay, when a fight offers it), board and then circle the ship, and fetch the own
// party back. Each tree keeps the ship at transporter distance from the target and runs the
// boarding steps in a fixed order; a failed step fails the plan.
#pragma once

#include "game/ai/core/rshiplearning.h"

class RShipAI;
struct Resource;
struct Ship;

// What the two boarding vetoes differ in.
struct BoardingVetoRule {
    int minMarines;     // fewer marines on board veto
    bool fightingOnly;  // the resource attack: a winning fight and a Medical bay are required
};
// The boarding veto (RPlan::kChoose or kVeto) of the agent against the target, with the capture
// flag (a capture needs the target's Bridge).
int BoardingVetoStatus(RShipAI* agent, Ship* target, int capture, const BoardingVetoRule& rule);

// Boards to capture (capture flag set: the party aims at the Bridge) or to sabotage the given
// system of the target. Without a target the first expansion takes the agent's target and keeps
// it. The system is remembered by name and found again on the target at expansion, so a system
// of a ship that has since gone is never read.
class BoardShipPlan : public ShipLearningPlan {
public:
    static constexpr int kSystemNameMax = 31;

    explicit BoardShipPlan(RIA* agent);
    BoardShipPlan(RIA* agent, Ship* target, Resource* system, int capture);
    // The same with the system given by name (empty or none: no system), a system of the target.
    BoardShipPlan(RIA* agent, Ship* target, const char* systemName, int capture);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* target;
    char systemName[kSystemNameMax + 1] = {};
    const Ship* systemOwner = nullptr;  // compared only, never read
    const int capture;
};

// Boards to sabotage the target's Medical bay; offered among the fight's tactics.
class BoardingPartyAttackResourcePlan : public ShipLearningPlan {
public:
    BoardingPartyAttackResourcePlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* target;
};

// A sequence of a BoardShipPlan and a BuzzAroundShipPlan of the same ship: board, then circle it.
class BoardShipThenLoiterPlan : public RPlan {
public:
    BoardShipThenLoiterPlan(RIA* agent, Ship* target, const char* systemName, int capture);

    Ship* const target;
    BoardShipPlan* const board;  // owned as the first child
};

// Closes on the ship, waits for its facing shield to drop and beams the own party back; ends once
// the retrieval has started or the party counts as killed. Without a target the agent's target of
// the moment serves.
class RetrieveBoardingPartyPlan : public ShipLearningPlan {
public:
    explicit RetrieveBoardingPartyPlan(RIA* agent, Ship* target = nullptr);
    RProcess* CreateProcess() override;

    Ship* const target;
};

// Seconds the resource attack gives the transporter to reach boarding strength: the Transporter's
// activation time (milliseconds) in seconds, + 1.
double BoardingPowerWaitSeconds(const Ship* ship);
