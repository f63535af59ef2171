// The rules by which a player slot's race, ship, team and escort change, and by which every
// machine decides which machine runs a computer slot. The ship lists and the point budget are
// those of the agreed game settings.
#pragma once

constexpr int kNetRaces = 7;

const char* RaceName(int race);
const char* SlotRaceName(int i);
// The class name of the slot's catalogue entry; "" when there is none.
const char* SlotShipClassName(int i);
// The number of ships in a race's list of the agreed settings.
int RaceShipCount(int race);
int SlotFirstAffordableShip(int i);
// The first affordable ship of the slot's race, else of the next race that has one; true when the
// race or ship changed from (previousRace, the ship before), which resets the configuration.
bool SlotChooseRaceAndShip(int i, int previousRace);
void SlotNextRace(int i);
void SlotNextShip(int i);
void SlotSetShip(int i, int ship);
void SlotNextTeam(int i);
bool SlotHasEscortTarget(int i);
bool SlotEscortValid(int i);
void SlotNextEscort(int i);
// Whether this machine runs the slot, and which player's machine does (-1 for an unused slot).
bool SlotRunsLocally(int i);
int SlotController(int i);
// The configuration reset with the name "None", then the slot's name and its class's defaults.
void SlotResetConfiguration(int i);
// The configuration reset keeping its name, then given the class's defaults.
void SlotResetConfigurationKeepName(int i);
