// The orbiting attacks of the fight: circling behind the enemy onto its tail, and the fast orbit
// attack, circling the target in its middle plane at top speed with the stronger broadside turned
// to it. The broadside choice is shared with the other manoeuvres that roll a side toward the
// target.
#pragma once

#include "game/ai/plans/tactics.h"

struct Ship;

// Circles the target in its middle plane at top speed for 5 to 10 s, firing; offered only when
// the fight's power budget is short (needed at least available) and the impulse engines work.
class FastOrbitAttackPlan : public TacticPlan {
public:
    FastOrbitAttackPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// Input 0 the target; outputs 0 position, 1 up, 2 facing. Each step the point one step along a
// path onto the orbit (radius R0 about the target's forward axis, in its middle plane): a
// descending helix out from inside, a turn of radius R0 from near it, or a straight run to a
// corner and a quarter turn from far. Rolls the chosen broadside to the target; asks to cloak
// when clear of its guns. Never ends.
class FastOrbitAttackProcess : public RProcess {
public:
    FastOrbitAttackProcess(RRSVar* target, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;

private:
    int side_ = 0;
    double sideTimer_ = 0.0;
};

// Onto the enemy's tail for 10 to 20 s, firing; offered while the impulse engines are in good
// repair.
class CircleBehindEnemyPlan : public TacticPlan {
public:
    CircleBehindEnemyPlan(RIA* agent, Ship* enemy);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// 2 (port) when the port guns' ready value times the port shield's standing beats the
// starboard's, else 1 (starboard). A shield that is down counts 0.2, a ready one 1.
int ChooseOrbitSide(const Ship* ship);

struct RVector;

// The broadside side and its timer, stepped once a frame: on the first step, and whenever the
// timer (less dt each step) is no longer positive, the timer is drawn again (10 to 13 s) and
// the side chosen again.
void StepOrbitSide(const Ship* ship, bool first, double dt, int& side, double& timer);
// The up direction that rolls the side toward the target (toTarget a unit direction): side 1
// unit(facing x toTarget), side 2 unit(toTarget x facing), any other zero (no roll).
RVector BroadsideUp(int side, const RVector& facing, const RVector& toTarget);
