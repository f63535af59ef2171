// What the script folder calls outside the folders a script fuzz target links: the ship and
// object modules its handle table reaches, the network library's registration and the function
// libraries. Neither target makes a ship or an object, so none of these is ever reached with one,
// and the interpreter registers no library function, so scripts reach nothing outside the folders.
#pragma once

#include "game/script/interpret.h"
#include "game/ship/ship_callbacks.h"

struct WorldObject;

void shipMarkDeleted(Ship*) {}
void objmgrFreeObject(WorldObject*) {}
void netInitScriptOps() {}
ScriptOpHandler screenHandler(uint16_t)
{
    return nullptr;
}
ScriptOpHandler missionHandler(uint16_t)
{
    return nullptr;
}
ScriptOpHandler shipLibraryHandler(uint16_t)
{
    return nullptr;
}
void missionResetScore() {}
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
