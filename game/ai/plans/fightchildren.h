// Children of the fight plan that take over from the tactics for a reason of their own: the
// search for a target that has cloaked out of sight.
#pragma once

#include "game/ai/core/rshiplearning.h"

class RShipAI;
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
