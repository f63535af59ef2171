// The mission builder (row 19 of the main menu, reached only as a start screen): two teams of
// ships picked from the ship list "cship.int", at most eight in all; PLAY locks the teams, a
// second PLAY hands them to the battle script "m30x.int" as two script string arrays
// (menuBuilderTeamArray) and ends the menu. The lists and names live from enter to leave.
#pragma once

struct ListDevice;

int builderEnter();
int builderFrame(int code);
int builderLeave();

// What the open screen holds, for tests: the lists (0 team 1, 1 team 2, 2 the ships; null when
// the screen is closed), a team's ship names, the lock and the message shown.
ListDevice* builderList(int which);
int builderTeamCount(int team);
const char* builderTeamShip(int team, int index);
bool builderLocked();
const char* builderMessage();
