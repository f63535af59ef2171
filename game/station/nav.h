// Nav objectives: the named places a mission gives the player's ship as navigation targets (a
// whole star system, a body in a system or a point in a system). Each ship owns its list, in
// creation order; the helm's lists, the HUD's warp destination lists and the verbal warp orders
// read it. The ship record holds the head and frees the list with the ship.
#pragma once

#include <cstdint>

struct Ship;

enum : int32_t { kNavSystem = 1, kNavBody = 2, kNavPoint = 3 };

struct NavObjective {
    char* name;        // unique per ship without regard to case; owned
    char* systemName;  // the star system it lies in; owned, may be null
    char* text;        // what the lists show: the system name, the body name or the script's text
    int32_t kind;      // kNavSystem, kNavBody or kNavPoint
    int32_t visible;   // 1 at creation; 0 hides it from every list
    float point[3];    // kNavPoint only, in the system's coordinates
    NavObjective* next;
};

// The ship's first objective, or null.
NavObjective* navObjectives(const Ship* ship);
// Appends an objective (strings copied, visible). 1, or 0 for a null ship, a name already taken
// (with a debug line) or no memory.
int navObjectiveAdd(Ship* ship, const char* name, const char* systemName, const char* text, int kind, float x,
                    float y, float z);
// Sets the visible flag of the objective of that name: 1, or 0 for a null ship or an unknown name.
int navObjectiveSetVisible(Ship* ship, const char* name, int visible);
// Frees every record of the ship's list and empties it.
void navObjectivesFree(Ship* ship);

// New arrays of copies of the texts, in list order: the visible system objectives, or the
// visible body and point objectives of the current star system. Index n of an array is the
// objective the matching ...At lookup returns for n. Free them with navTextsFree.
void navSystemObjectiveTexts(const NavObjective* first, char*** texts, int* count);
void navLocalObjectiveTexts(const NavObjective* first, char*** texts, int* count);
// The n-th (from 0) objective counted as above, or null.
const NavObjective* navSystemObjectiveAt(const NavObjective* first, int n);
const NavObjective* navLocalObjectiveAt(const NavObjective* first, int n);
// Frees each string and the array; a null array is ignored.
void navTextsFree(char** texts, int count);

// The base name of the helm screen's map picture: at most 7 characters, "helmg" until a mission
// names another.
constexpr int kHelmMapNameMax = 7;
void helmSetMapName(const char* name);
const char* helmGetMapName();
