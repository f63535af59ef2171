// Debug reports about a ship: its crew, its jam team and its target's, and the plan its target's
// AI runs. They only write debug lines.
#pragma once

struct Ship;
class RShipAI;

// The crew, militia, marines and enemy boarding parties of the ship; 1, or 0 without an agent.
int ReportCrew(RShipAI* agent, Ship* ship);
// The ship's team, and with a target ship its team and how the two teams regard each other. 1
// with a target ship, else 0.
int ReportJamTeam(RShipAI* agent);
int ReportJamTeamOfTarget(RShipAI* agent);
// The active plan path of the target ship's agent; 1 with a target ship, else 0.
int ReportTargetsCurrentPlan(RShipAI* agent);
