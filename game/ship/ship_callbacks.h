// Ship event callbacks: five tables of 32 functions that higher modules register at start-up to
// learn when a ship is freed, disabled or enabled, boarded, damaged or dies. Calls run every
// registered function in slot order; a full table is a fatal configuration error (exit code 1).
#pragma once

struct Ship;

using ShipCallback = void (*)(Ship* ship);
using ShipDisableCallback = void (*)(Ship* ship, int state);
using ShipBoardedCallback = void (*)(Ship* ship, Ship* other, unsigned event);
using ShipDamageCallback = void (*)(Ship* ship, int type, float amount, Ship* attacker);

constexpr int kShipCallbackSlots = 32;
constexpr int kShipDeleteCallbacks = kShipCallbackSlots;

void shipAddDeleteCallback(ShipCallback fn);
void shipRemoveDeleteCallback(ShipCallback fn);
void shipCallDeleteCallbacks(Ship* ship);
int shipHasDeleteCallback(ShipCallback fn);

void shipAddDisableCallback(ShipDisableCallback fn);
void shipRemoveDisableCallback(ShipDisableCallback fn);
void shipCallDisableCallbacks(Ship* ship, int state);

void shipAddBoardedCallback(ShipBoardedCallback fn);
void shipRemoveBoardedCallback(ShipBoardedCallback fn);
void shipCallBoardedCallbacks(Ship* ship, Ship* other, unsigned event);

void shipAddDamageCallback(ShipDamageCallback fn);
void shipRemoveDamageCallback(ShipDamageCallback fn);
void shipCallDamageCallbacks(Ship* ship, int type, float amount, Ship* attacker);

void shipAddDiedCallback(ShipCallback fn);
void shipRemoveDiedCallback(ShipCallback fn);
void shipCallDiedCallbacks(Ship* ship);

// Empties all five tables.
void shipClearCallbacks();
