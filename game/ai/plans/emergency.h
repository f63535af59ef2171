// Emergency manoeuvres of the fight: a target about to overrun the ship from behind is let past
// by swinging out of its path and reversing hard; a target closing head-on inside weapon range
// is met with an emergency stop. The applicability tests are what make them emergencies; the
// stop and reverse themselves are flown by the motion model once their countdowns run out.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/tactics.h"

class EmergencyReverseManeuverPlan1 : public TacticPlan {
public:
    EmergencyReverseManeuverPlan1(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    // Choose only for a chaser close behind, heading the same way, that would overrun the ship
    // within 8 seconds; veto otherwise.
    int VetoMandateOrChooseStatus() override;
};

class EmergencyStopManeuverPlan1 : public TacticPlan {
public:
    EmergencyStopManeuverPlan1(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    // Choose for a target inside weapon range closing the faster the farther it is, unless a
    // collision comes sooner than a quarter turn takes.
    int VetoMandateOrChooseStatus() override;
};

// Inputs 0 target, 1 turn-out angle (radians); outputs 0 position, 1 up, 2 facing. Swings out
// beside the target's path (phase 1), then reverses once the angle to the target's heading
// reaches the turn-out angle (phase 2). SUCCEEDED when the ship has fallen behind the target or a
// phase outlasts its 10 to 14 second limit.
class EmergencyReverseManeuver1 : public RProcess {
public:
    EmergencyReverseManeuver1(RRSVar* target, RRSVar* angle, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;

    bool Reversing() const { return reversing_; }

private:
    RVector sideLocal_;  // the swing-out direction in the target's own axes
    int side_ = 0;       // broadside: 1 starboard, 2 port
    double sideTimer_ = 0.0;
    double phase1Elapsed_ = 0.0;
    double phase1Limit_ = 0.0;
    double phase2Elapsed_ = 0.0;
    double phase2Limit_ = 0.0;
    bool reversing_ = false;
};

// Inputs 0 target, 1 time limit (seconds), 2 angle (radians). SUCCEEDED once the target lies
// within the angle of the ship's nose or the time is up; keeps the emergency-turn timer running.
class EmergencyTurnProcess : public RProcess {
public:
    EmergencyTurnProcess(RRSVar* target, RRSVar* limit, RRSVar* angle);
    int16_t Execute() override;

private:
    double elapsed_ = 0.0;
};

// Starts the agent's emergency-stop countdown; SUCCEEDED in its first step.
class EmergencyStopProcess : public RProcess {
public:
    EmergencyStopProcess();
    int16_t Execute() override;
};
