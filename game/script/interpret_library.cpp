#include "game/script/interpret_library.h"

#include "game/qvnet/netscript.h"
#include "game/script/handles.h"
#include "game/script/interpret_ui.h"
#include "game/script/lib_game.h"
#include "game/script/lib_mission.h"
#include "game/script/lib_screen.h"
#include "game/script/lib_ships.h"
#include "game/script/opcodes.h"
#include "game/ship/ship_callbacks.h"
#include "game/station/encyclopedia.h"

ScriptOpHandler interpretLibraryHandler(uint16_t code)
{
    // Each family's lookup in turn, the first that knows the code wins.
    if (ScriptOpHandler h = screenHandler(code)) {
        return h;
    }
    if (ScriptOpHandler h = missionHandler(code)) {
        return h;
    }
    if (ScriptOpHandler h = shipLibraryHandler(code)) {
        return h;
    }
    if (ScriptOpHandler h = interfaceHandler(code)) {
        return h;
    }
    return gameFamilyHandler(code);
}

void interpretRegisterLibraryOps(uint16_t first, uint16_t last)
{
    for (uint32_t code = first; code <= last; ++code) {
        const ScriptOpInfo* op = scriptOpInfo(static_cast<uint16_t>(code));
        if (op == nullptr || op->code != code) {
            continue;
        }
        if (ScriptOpHandler handler = interpretLibraryHandler(op->code)) {
            interpretAddOpcode(op->code, handler);
        }
    }
}

void interpretInitGame()
{
    missionResetScore();
    interpretRegisterLibraryOps(kScriptFirstGameOp, 0x81B9);
    // The network functions sit among the game's codes and register themselves.
    netInitScriptOps();
    interpretRegisterLibraryOps(0x81BA, kScriptLastOp);
    libraryResetAll();
    // Ahead of the ship module's own delete callback, so a script's delete handler still sees
    // the ship's handle. Taken out first so a second start-up (tests) does not fill the tables.
    shipRemoveDiedCallback(ShipDeathCallBack);
    shipRemoveDamageCallback(ShipDamageCallBack);
    shipRemoveDisableCallback(ShipDisableCallBack);
    shipRemoveDeleteCallback(ShipDeleteCallBack);
    shipRemoveBoardedCallback(ShipBoardedCallBack);
    shipAddDiedCallback(ShipDeathCallBack);
    shipAddDamageCallback(ShipDamageCallBack);
    shipAddDisableCallback(ShipDisableCallBack);
    shipAddDeleteCallback(ShipDeleteCallBack);
    shipAddBoardedCallback(ShipBoardedCallBack);
    interpretHandlesInit();
}

void interpretGameReset()
{
    warpSystemListClear();
    dataFunctionsReset();
}
