#include "game/ai/core/rorders_report.h"

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

constexpr const char* kRule = "=========================================\n";

// The four lines of a people group, or its none line. Each label is padded to one width.
void ReportGroup(const PeopleGroup* group, const char* const labels[4], const char* none)
{
    if (group == nullptr) {
        debug_print("%s", none);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        debug_print(labels[i], group->counts[i]);
    }
}

Ship* TargetShip(const RShipAI* agent)
{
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
    // The Security system's marines and the boarding parties come with the marine records.
    debug_print("No marines.\n");
    debug_print("No boarding parties infecting ship.\n");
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
        return 0;
    }
    debug_print("target %s on jam team %d\n", target->name, target->team);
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
    if (root != nullptr) {
        root->PrintActive();
    }
    return 1;
}
