// Mission objectives: a ship's list of named objectives (the player's in practice), added and
// updated by name from mission scripts, shown whole by the communications station and cut to fit
// on the HUD. The list hangs off the ship record and is freed with the ship.
#pragma once

#include <cstdint>

struct Ship;

struct Objective {
    char* name;  // compared without regard to case
    char* text;
    char* displayText;  // the HUD's copy, cut to 170 pixels with "..."
    int16_t state;
    int16_t visible;
    int16_t level;
};

struct ObjectiveList {
    int16_t count;
    int16_t dirty;  // set by every change; a display that rebuilt its view clears it
    Objective* items;
};

// The ship's list, null until the first add or reset.
ObjectiveList* objectiveList(const Ship* ship);
// Each returns 1 on success, 0 for a null ship, a missing list or an unknown name.
int objectiveAdd(Ship* ship, const char* name, const char* text, int visible);
int objectiveDelete(Ship* ship, const char* name);
int objectiveSetState(Ship* ship, const char* name, int value);
int objectiveSetLevel(Ship* ship, const char* name, int value);
int objectiveSetVisible(Ship* ship, const char* name, int value);
int objectiveListReset(Ship* ship);
int objectiveClearStates(Ship* ship);
int objectiveShowAll(Ship* ship);
void objectiveListFree(Ship* ship);
// New copies of the visible objectives' texts in list order (free with objectiveFreeTexts); null
// and 0 without a list or with an empty one.
char** objectiveVisibleTexts(const Ship* ship, int* count);
void objectiveFreeTexts(char** texts, int count);
