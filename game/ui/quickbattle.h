// The quick battle's choice: the ship names of both teams' four slots and the chosen star system
// with its six numbers, filled by the quick-battle screen's PLAY and kept after the screen closes
// for the script functions of the battle script that reads them back.
#pragma once

constexpr int kQuickBattleSlots = 4;
constexpr int kQuickBattleValues = 6;
constexpr int kQuickBattleNameMax = 31;

// The ship name in slot index - 1 of team 1 or 2 for index 1..4; the empty text otherwise.
const char* quickBattleShip(int index, int team);
const char* quickBattleSystemName();
// The i-th (0..5) number of the chosen system in file order; 0 for another i.
float quickBattleSystemValue(int i);

// Sets one slot (index 1..4 of team 1 or 2; null empties it) or the system; out of range is
// ignored. Names are cut to 31 characters.
void quickBattleSetShip(int index, int team, const char* name);
void quickBattleSetSystem(const char* name, const float values[kQuickBattleValues]);
// Every slot and the system emptied.
void quickBattleClear();
