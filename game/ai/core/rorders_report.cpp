/*
 * Writes a ship's state to the debug output and changes nothing in the ship. The crew report
 * prints people groups through one helper that takes the labels, while the other reports start
 * from the agent's ship and, through TargetShip, its target. Return values say whether there was
 * something to report on, not what was found.
 */
#include "game/ai/core/rorders_report.h"

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

constexpr const char* kRule = "=========================================\n";

// The four lines of a people group, or its none line. Each label is padded to one width.
void ReportGroup(const PeopleGroup* group, const char* const labels[4], const char* none)
{
    // A ship may lack a group altogether, which differs from a group whose counts are zero: the
    // first prints the none line, the second four lines with 0.
    if (group == nullptr) {
        debug_print("%s", none);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // The label is itself the format string, so each one must hold exactly one %d. Its place
        // in the array must match the order of counts: healthy, wounded, critical, dead.
        debug_print(labels[i], group->counts[i]);
    }
}

Ship* TargetShip(const RShipAI* agent)
{
    // The target pointer is used only while targetKind is 1; with another kind the answer is null
    // even if the pointer is set.
    const Ship* ship = agent->ship;
    return ship->targetKind == 1 ? ship->targetShip : nullptr;
}

void ReportView(int from, int to)
{
    switch (teamGetRelationship(from, to)) {
    case 0:
        debug_print("Team %d views team %d as FRIEND\n", from, to);
        break;
    case 1:
        debug_print("Team %d views team %d as NEUTRAL\n", from, to);
        break;
    case 2:
        debug_print("Team %d views team %d as ENEMY  \n", from, to);
        break;
    default:
        debug_print("Team %d views team %d as ??????\n", from, to);
        break;
    }
}

}  // namespace

int ReportCrew(RShipAI* agent, Ship* ship)
{
    if (agent == nullptr || ship == nullptr) {
        // An agent without a ship to report on still answers 1, with nothing printed.
        return agent != nullptr ? 1 : 0;
    }
    static const char* const kCrew[4] = {"Healthy  crew: %d\n", "Wounded  crew: %d\n", "Critical crew: %d\n",
                                         "Dead     crew: %d\n"};
    static const char* const kMilitia[4] = {"Healthy  militia: %d\n", "Wounded  militia: %d\n",
                                            "Critical militia: %d\n", "Dead     militia: %d\n"};
    debug_print("%s", kRule);
    debug_print("CREW INFO FOR %s \n", ship->name);
    ReportGroup(ship->crew, kCrew, "No crew.\n");
    ReportGroup(ship->crew2, kMilitia, "No militia.\n");
    static const char* const kMarines[4] = {"Healthy  marines: %d\n", "Wounded  marines: %d\n",
                                            "Critical marines: %d\n", "Dead     marines: %d\n"};
    static const char* const kParty[4] = {"  Healthy  : %d\n", "  Wounded  : %d\n", "  Critical : %d\n",
                                          "  Dead     : %d\n"};
    ReportGroup(shipGetMarines(ship), kMarines, "No marines.\n");
    const BoardingParty* party = shipGetBoardingParties(ship);
    if (party == nullptr) {
        debug_print("No boarding parties infecting ship.\n");
    }
    for (; party != nullptr; party = party->next) {
        debug_print("Boarding party from %s\n", party->ship != nullptr ? party->ship->name : "(none)");
        // The empty none text makes a party without a group print nothing below its heading.
        ReportGroup(party->group, kParty, "");
        for (int i = 0; i < party->targetCount; ++i) {
            debug_print("  Target %d: %s\n", i, party->targets[i]);
        }
    }
    debug_print("%s", kRule);
    return 1;
}

int ReportJamTeam(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    const Ship* ship = agent->ship;
    debug_print("%s on jam team %d\n", ship->name, ship->team);
    const Ship* target = TargetShip(agent);
    if (target == nullptr) {
        // The ship's own team line is already out by now, so 0 here means no target, not an empty
        // report.
        return 0;
    }
    debug_print("target %s on jam team %d\n", target->name, target->team);
    // Each direction is asked for separately, since one team can regard the other differently from
    // how it is regarded.
    ReportView(ship->team, target->team);
    ReportView(target->team, ship->team);
    return 1;
}

int ReportJamTeamOfTarget(RShipAI* agent)
{
    const Ship* target = agent != nullptr ? TargetShip(agent) : nullptr;
    if (target == nullptr) {
        return 0;
    }
    debug_print("%s on jam team %d\n", target->name, target->team);
    return 1;
}

int ReportTargetsCurrentPlan(RShipAI* agent)
{
    Ship* target = agent != nullptr ? TargetShip(agent) : nullptr;
    if (target == nullptr) {
        return 0;
    }
    RPlan* root = GetShipAI(target)->Planner()->Root();
    // An idle target has no root plan; that prints nothing but still counts as success.
    if (root != nullptr) {
        root->PrintActive();
    }
    return 1;
}
