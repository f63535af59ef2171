// The fight against one target ship: the root choice over the fight's tactics, evasions and
// pursuits, the main fight (which subsystem of the target to aim at, then which tactic to fly,
// all learned per opponent pair), and the monitor that ends or redirects the fight when the
// target turns friendly, dies, leaves, tractors the ship or hides under its cloak.
#pragma once

#include <cstdint>

#include "game/ai/core/rshiplearning.h"

class RShipAI;
struct Resource;
struct Ship;

// Gives the agent a new root plan (planner message 7); a plan the planner cannot take is freed.
void LoadRootPlan(RShipAI* ai, RPlan* plan);

class FightPlan : public RPlan {
public:
    static constexpr int kPreferredTargetMax = 15;
    static constexpr int kChildren = 21;

    // The preferred target names the target's resource to aim at (15 characters kept; none: any).
    FightPlan(RIA* agent, Ship* target, const char* preferredTargetName);
    // The monitor set; re-selects the target, and the preferred target when one is named.
    RProcess* CreateProcess() override;

    Ship* const target;
    char preferredTarget[kPreferredTargetMax + 1] = {};
};

// Aims at one subsystem of the target (or none) and flies one of the ten tactics of the shared
// node. Mandated while the own ship's attack condition holds.
class MainFightPlan : public ShipLearningPlan {
public:
    static constexpr int kTactics = 10;

    MainFightPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const target;
};

// The aim at one subsystem of the target; its only child is the shared tactic node.
class PreferredTargetPlan : public ShipLearningPlan {
public:
    static constexpr int32_t kCodes = 15;

    PreferredTargetPlan(int32_t code, RIA* agent, Ship* target, RPlan* tactics);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    // The plan name of a code, or none outside 0..14.
    static const char* NameOfCode(int32_t code);
    // The target's resource a code stands for, or none.
    static Resource* ResourceOfCode(const Ship* ship, int32_t code);

    const int32_t code;
    Ship* const target;
};

// Ends the fight (a new root plan) or restarts its choice when the target changes. Never ends.
class MonitorFightPlanTarget : public RProcess {
public:
    MonitorFightPlanTarget();
    int16_t Execute() override;

    int32_t targetTeam = 0;  // as it was when the monitor started

private:
    bool started_ = false;
};
