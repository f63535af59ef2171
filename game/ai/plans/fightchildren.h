// Children of the fight plan that take over from the tactics for a reason of their own: the
// search for a target that has cloaked out of sight.
#pragma once

#include "game/ai/core/rshiplearning.h"

class RShipAI;
struct QVBody;
struct Ship;

// Shadows the target from behind while it is seen, circles where it was last seen while it is
// not, and fires at anything hostile. Mandated while the target is cloaked and unseen; the
// agent's searching mark, set from expansion until the plan goes, vetoes it meanwhile.
class SearchForCloakedShipWhileFightingPlan : public ShipLearningPlan {
public:
    SearchForCloakedShipWhileFightingPlan(RIA* agent, Ship* target);
    ~SearchForCloakedShipWhileFightingPlan() override;
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const target;
};

// 1 when a search for the ship is due: the ship alive and cloaked, unseen for more than 2.5 s,
// the agent's ship not in a warp sequence and no search under way.
int IsCloakedSearchMandated(RShipAI* agent, Ship* ship);

// Fires a special weapon that works through the tractor beam ("Turbulence"): closes to three
// quarters of the tractor range, drops the cloak, waits for the beam and fires, keeping station
// on the target and shooting at everything else; ends after 25 to 35 seconds. Offered to a ship
// with a target, a working Tractor Beam and such a special weapon; never mandated.
class TractorSpecialWeaponPlan : public ShipLearningPlan {
public:
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const target;

protected:
    TractorSpecialWeaponPlan(const char* name, RIA* agent, Ship* target, bool circleBehind);

private:
    const bool circleBehind_;
};

// Keeps station by circling behind the enemy.
class UseGHRCPlan : public TractorSpecialWeaponPlan {
public:
    UseGHRCPlan(RIA* agent, Ship* target) : TractorSpecialWeaponPlan("UseGHRCPlan", agent, target, true) {}
};

// Keeps station by sticking to the enemy at a distance.
class UseGHRCPlan2 : public TractorSpecialWeaponPlan {
public:
    UseGHRCPlan2(RIA* agent, Ship* target) : TractorSpecialWeaponPlan("UseGHRCPlan2", agent, target, false) {}
};

// 1 when the ship can fire a tractor-borne special weapon: a Tractor Beam not destroyed, a special
// weapon system, and the special bank marked "Turbulence".
int HasTractorSpecialWeapon(const Ship* ship);
// Seconds to wait for the ship's tractor beam to come up: its activation time (milliseconds)
// + 0.4 s.
double TractorBeamWaitSeconds(const Ship* ship);

// Flies out of the belt or atmosphere the ship is in, firing as it goes, so that a warp pursuit of
// the target can follow; the run gives up after 10 to 20 seconds. Vetoed outside terrain;
// mandated inside it while either warp-pursuit test holds for the target.
class LeaveTerrainBeforeWarpingPlan : public RPlan {
public:
    LeaveTerrainBeforeWarpingPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    QVBody* terrain = nullptr;  // written by the veto or mandate rule
    Ship* const target;
};
