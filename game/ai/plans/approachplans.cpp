/*
 * Builds the decision nodes of a fight and rates them against the current state of the agent and
 * its ship. The attack point and preferred system nodes return no process: their CreateProcess
 * writes the choice into the agent, where the plans below them find it. The tractor and evade
 * nodes return a process that sets a flag instead. The status methods only read state and answer
 * veto, mandate or choose.
 */
#include "game/ai/plans/approachplans.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/ai/core/rconditions.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/attackruns.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr int kApproaches = 14;
// A node name is "Target" followed by the system; the part appended is cut to this length.
constexpr size_t kAppendedMax = 58;

RShipAI* AgentOf(const RPlan* plan)
{
    // Null when the plan's agent is not an RShipAI, which is why callers test the result.
    return dynamic_cast<RShipAI*>(plan->Agent());
}

// The name without a leading "TF".
const char* WithoutTF(const char* name)
{
    return std::strncmp(name, "TF", 2) == 0 ? name + 2 : name;
}

}  // namespace

AttackApproachPlan::AttackApproachPlan(const char* name, int32_t n, RIA* agent, RPlan* child)
    : ShipLearningPlan(name, kSequence, agent), point(n)
{
    if (child != nullptr) {
        AddChildren(child);
    }
}

RProcess* AttackApproachPlan::CreateProcess()
{
    if (RShipAI* agent = AgentOf(this)) {
        agent->SelectAttackPoint(point);
    }
    return nullptr;
}

RPlan* NewAttackApproachChoicePlan(RIA* agent, const char* name, RPlan* child)
{
    RPlan* choice = new RPlan(name, RPlan::kChoice, agent);
    RPlan* approaches[kApproaches] = {};
    for (int n = 0; n < kApproaches; ++n) {
        char label[16];
        std::snprintf(label, sizeof label, "A%d", n);
        approaches[n] = new AttackApproachPlan(label, n, agent, child);
    }
    // The nodes are listed one by one, so this call has to change together with kApproaches; with
    // a larger count the extra nodes would never be attached. All of them hold the same child,
    // which therefore has fourteen parents.
    choice->AddChildren(approaches[0], approaches[1], approaches[2], approaches[3], approaches[4], approaches[5],
                        approaches[6], approaches[7], approaches[8], approaches[9], approaches[10], approaches[11],
                        approaches[12], approaches[13]);
    return choice;
}

// The base class gets a placeholder name, because the real one is made from the stored member.
// "TFHull" is stored as given, the node becomes "TargetHull" and SystemName returns "Hull". Names
// longer than 31 characters are cut, and a null name is stored as empty.
PreferredTargetChoicePlan::PreferredTargetChoicePlan(const char* given, RIA* agent, RPlan* child)
    : ShipLearningPlan("TargetX", kSequence, agent)
{
    std::snprintf(name, sizeof name, "%s", given != nullptr ? given : "");
    char nodeName[6 + kAppendedMax + 1];
    std::snprintf(nodeName, sizeof nodeName, "Target%.*s", static_cast<int>(kAppendedMax), WithoutTF(name));
    SetName(nodeName);
    if (child != nullptr) {
        AddChildren(child);
    }
}

const char* PreferredTargetChoicePlan::SystemName() const
{
    return WithoutTF(name);
}

RProcess* PreferredTargetChoicePlan::CreateProcess()
{
    if (RShipAI* agent = AgentOf(this)) {
        agent->SetPreferredChoice(SystemName());
    }
    return nullptr;
}

int PreferredTargetChoicePlan::VetoMandateOrChooseStatus()
{
    const char* node = Name();
    // Six is the length of "Target"; a node named just that has no system to look up.
    if (std::strlen(node) <= 6) {
        debug_print("Bad plan name (%s) given to VMCTarget!\n", node);
        return kVeto;
    }
    char system[6 + kAppendedMax + 1];
    std::snprintf(system, sizeof system, "%s", node + 6);
    for (char* c = system; *c != '\0'; ++c) {
        // Node names may carry underscores where the system's name has spaces: "TargetA_B" looks
        // up "A B".
        if (*c == '_') {
            *c = ' ';
        }
    }
    RShipAI* agent = AgentOf(this);
    Ship* target = agent != nullptr ? agent->target : nullptr;
    // A target implies an agent, so past this test agent can be used without another check.
    if (target == nullptr || shipFindResource(target, system) == nullptr) {
        return kVeto;
    }
    // A mandate needs both the mode flag and a matching name, compared without regard to case.
    // Otherwise the node stays an ordinary choice.
    if ((agent->flags & RShipAI::kPreferredChoice) != 0 && strcasecmp(agent->preferredChoice, system) == 0) {
        return kMandate;
    }
    return kChoose;
}

TractorChooseTargetPlan::TractorChooseTargetPlan(RIA* agent, Ship* target)
    : ShipLearningPlan("TractorChooseTargetPlan", kChoice, agent), ship(target)
{
    RPlan* fight = new TractorFightPlan2(agent, target);
    RPlan* sub = new RPlan("TractorFightSubPlan", kChoice, agent);
    // One fight plan under one sub-plan is shared by the four system nodes, so the choice among
    // them changes what is shot at and not how the beam is fought.
    sub->AddChildren(fight);
    RPlan* hull = new PreferredTargetChoicePlan("TFHull", agent, sub);
    RPlan* tractor = new PreferredTargetChoicePlan("TFTractor", agent, sub);
    RPlan* photons = new PreferredTargetChoicePlan("TFPhotons", agent, sub);
    RPlan* phasers = new PreferredTargetChoicePlan("TFPhasers", agent, sub);
    AddChildren(phasers, photons, tractor, hull);
}

RProcess* TractorChooseTargetPlan::CreateProcess()
{
    debug_print("  loading TractorFightProcess\n");
    return new SetFightingTractoringFlagProcess();
}

int TractorChooseTargetPlan::VetoMandateOrChooseStatus()
{
    RShipAI* agent = AgentOf(this);
    const Ship* own = agent != nullptr ? agent->ship : nullptr;
    // Being held is not enough: a beam from a ship that is not hostile also vetoes the node.
    if (own == nullptr || own->tractoredBy == nullptr || agent->IsHostile(own->tractoredBy) == 0) {
        return kVeto;
    }
    // The beam fight is this node's only leaf: a ship without a working beam of its own could fly
    // nothing below it, and is left to the fight's other choices.
    if (own->tractorBeam == nullptr || (own->tractorBeam->flags & kResDestroyed) != 0) {
        return kVeto;
    }
    return kMandate;
}

EvadePlan::EvadePlan(RIA* agent, const char* name) : ShipLearningPlan(name, kChoice, agent)
{
    AddChildren(new EvasiveRunPlan(agent), new HideBehindPlanetPlan(agent, nullptr));
}

RProcess* EvadePlan::CreateProcess()
{
    return new SetFleeingFlagProcess();
}

int EvadePlan::VetoMandateOrChooseStatus()
{
    RShipAI* agent = AgentOf(this);
    const Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        // Without a ship there is no condition to test, so the node remains a choice, whereas the
        // tractor node vetoes in that case.
        return kChoose;
    }
    // The flee condition has to be tested before the fighter flag: a fighter whose condition holds
    // must still flee, and the reverse order would veto it.
    if (own->fleeWhen != nullptr && EvaluateConditionProgram(own->fleeWhen) != 0) {
        return kMandate;
    }
    if ((own->flags2 & kShip2Fighter) != 0) {
        return kVeto;
    }
    return kChoose;
}
