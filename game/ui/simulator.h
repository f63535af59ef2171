// The mission simulator (row 11 of the main menu) and the quick battle (row 24): the simulator
// lists the missions of the keyboard layout's mission list that are available and present, and
// ends the menu with the chosen script; its "quick.int" line opens the quick battle, where two
// teams of up to four ships and a star system are chosen for the battle script. The mission
// availability flags (one byte per line of the mission list) are this module's, from their first
// use until menuArtFree.
#pragma once

// The mission list of a keyboard layout: "missions.mfl" for layout 0 and for any layout without
// a list of its own.
const char* simulatorMissionList(int layout);

// The availability flags: their count (0 before the first use) and the flag of a line.
int simulatorMissionFlagCount();
int simulatorMissionFlag(int line);
void simulatorFreeMissionFlags();

// Screen handlers.
int simulatorEnter();
int simulatorFrame(int code);
int simulatorLeave();
int quickBattleEnter();
int quickBattleFrame(int code);
int quickBattleLeave();

// What the open screens show, for tests: the simulator's listed scripts, and the quick battle's
// ship and system lists and the display names of a team (1 or 2).
int simulatorListedCount();
const char* simulatorListedScript(int index);
int quickBattleShipChoices();
int quickBattleSystemChoices();
int quickBattleTeamCount(int team);
const char* quickBattleTeamEntry(int team, int index);
struct ListDevice;
// 0 ship choice, 1 system choice, 2 team 1, 3 team 2; null when the screen is closed.
ListDevice* quickBattleList(int which);
