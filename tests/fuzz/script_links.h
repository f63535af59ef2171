// What the script folder calls outside the folders a script fuzz target links: the ship and
// object modules its handle table reaches, the network library's registration and the function
// libraries. Neither target makes a ship or an object, so none of these is ever reached with one,
// and the interpreter registers no library function, so scripts reach nothing outside the folders.
#pragma once

#include "game/script/interpret.h"
#include "game/script/interpret_library.h"
#include "game/script/lib_game.h"
#include "game/script/opcodes.h"
#include "game/base/nevs.h"
#include "game/ship/ship_callbacks.h"

struct WorldObject;

void shipMarkDeleted(Ship*) {}
// The interface library without its conversations, sounds and keys, which reach the screen.
ScriptOpHandler interfaceHandler(uint16_t)
{
    return nullptr;
}
void interpretInitUI()
{
    interpretRegisterLibraryOps(kScriptFirstLibraryOp, kScriptFirstGameOp - 1);
    interpretInitGame();
}
void interpretRunNamedEvents()
{
    nevs_initonce();
    nevs_update();
}
void interpretResetUI()
{
    interpretGameReset();
    nevs_free();
    interpretClearCleanupHooks();
}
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
ScriptOpHandler gameFamilyHandler(uint16_t)
{
    return nullptr;
}
void warpSystemListClear() {}
void dataFunctionsReset() {}
void libraryResetAll() {}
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
