#include "game/qvnet/netscript.h"

#include "game/qvnet/lobby.h"
#include "game/script/interpret.h"
#include "game/script/interpret_args.h"

namespace {

// addShipToScenario (race, ship name[, cost]): without a cost the ship costs 100.
void addShip(ScriptProgram* program, int count)
{
    ScriptArg a[3];
    interpretPopArgs(program, a, count);
    const int race = scriptArgIsNumber(a[0]) ? static_cast<int>(interpretArgNumber(a[0], "addShipToScenario")) : -1;
    const char* name = interpretArgString(program, a[1]);
    int cost = 100;
    if (count == 3) {
        cost = static_cast<int>(interpretArgNumber(a[2], "addShipToScenario"));
    }
    interpretReturnInt(program, lobbyAddScenarioShip(race, name, cost));
}

void op_addShipToScenario(ScriptProgram* program)
{
    addShip(program, 2);
}

void op_addShipToScenarioCost(ScriptProgram* program)
{
    addShip(program, 3);
}

}  // namespace

void netInitScriptOps()
{
    interpretAddOpcode(0x81C8, op_addShipToScenario);
    interpretAddOpcode(0x81FF, op_addShipToScenarioCost);
}

void netRunDueCallbacks() {}

void netDropScriptCallbacks() {}

void netCallDisconnectHandler(int, int) {}

void netCallLateJoinHandler(int) {}

void netScriptCallbackReceive(NetPacket&, int) {}
