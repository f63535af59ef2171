// What the script folder calls outside the folders a script fuzz target links: the ship and
// object modules its handle table reaches and the network library's registration. Neither target
// makes a ship or an object, so none of these is ever reached with one.
#pragma once

#include "game/ship/ship_callbacks.h"

struct WorldObject;

void shipMarkDeleted(Ship*) {}
void objmgrFreeObject(WorldObject*) {}
void netInitScriptOps() {}
void shipAddDiedCallback(ShipCallback) {}
void shipRemoveDiedCallback(ShipCallback) {}
void shipAddDeleteCallback(ShipCallback) {}
void shipRemoveDeleteCallback(ShipCallback) {}
void shipAddDamageCallback(ShipDamageCallback) {}
void shipRemoveDamageCallback(ShipDamageCallback) {}
void shipAddDisableCallback(ShipDisableCallback) {}
void shipRemoveDisableCallback(ShipDisableCallback) {}
void shipAddBoardedCallback(ShipBoardedCallback) {}
void shipRemoveBoardedCallback(ShipBoardedCallback) {}
