// The damage-control station (station 3): the condition, damage level and repair time of every
// repairable system, the repair shares with their locks, a bank's mount panel, the power and focus
// of the damage-control system, the mission clock and four repair macros (".dmc"); and what the
// ship loader, the AI and other stations take from it.
#pragma once

struct Resource;
struct Ship;

constexpr int kDamageMacros = 4;

// Applies damage-control macro n (0..3) of the ship: the user copy, else the shipped copy. Another
// n, a null ship or no file is reported and ignored; a bad line or an unknown system skips it.
void loadDamageMacro(Ship* ship, int n);
// Records the shares and locks of the station's rows as macro n under the name (user copy, written
// whole before it replaces the old one). 1 when written.
int saveDamageMacro(Ship* ship, int n, const char* name);
// The name of damage-control macro n into a buffer of kMacroNameSize bytes (powermacro.h); empty
// when there is no such macro or file.
void damageMacroName(char* buffer, Ship* ship, int n);
// Gives every repairable system, the banks' mounts included, the same repair share.
void resetDamageShares(Ship* ship);

// The rows of the station for a ship: the system rows (kind 0 system, 1 weapon bank) in the order
// of the screen with their label and y, then a kind 2 row per mount of each bank (its position j
// among the bank's first four subsystems in `mount`, its bank in `bank`).
struct DamageRowSpec {
    const char* label;
    Resource* resource;
    int kind;
    int y;
    Resource* bank;
    int mount;
};
constexpr int kDamageMaxRows = 33;
int damageRowSpecs(Ship* ship, DamageRowSpec* out);

// The colour of a condition as fractions (see damgstatEfficiencyColour).
void conditionColour(float* red, float* green, float* blue, float condition);
// The damage level of a condition: "---", "MINOR", "HEAVY", "CRITICAL", "EXTENSIVE", "DESTROYED".
const char* damageLevelText(float condition);
// A repair time as the station shows it ("---", "< 1 sec", "1 sec", "N secs", "N mins", "N hours",
// "N days"), into a buffer of size bytes.
void formatRepairTime(char* text, int size, double seconds);
// The time to repair the resource at its share of the ship's repair output, times the factor;
// -1 when it has reached its repair limit below full condition ("MAX"), 0 when nothing is to do or
// nothing repairs it.
double damageRepairSeconds(Ship* ship, Resource* resource, float factor);

// Runs the station on the ship until it is left.
void damageStationRun(Ship* ship);
