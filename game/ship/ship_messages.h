// The message records a ship's death and its disablement are announced with: three texts each,
// held in the string pool while the ship lives. Scripts replace them; the ship's freeing
// releases them.
#pragma once

struct Ship;

enum : int { kShipDeathRecord = 0, kShipDisabledRecord = 1 };

// Replaces the record's three texts (a null text leaves that place empty), releasing the old.
void shipSetDeathMsg(Ship* ship, const char* first, const char* second, const char* third);
void shipSetDisabledMsg(Ship* ship, const char* first, const char* second, const char* third);
// Text i (0..2) of a record, or null.
const char* shipGetMessageText(const Ship* ship, int record, int i);
void shipFreeMessageRecords(Ship* ship);
