#include "game/qvnet/netscript.h"

void netInitScriptOps() {}

void netRunDueCallbacks() {}

void netDropScriptCallbacks() {}

void netCallDisconnectHandler(int, int) {}

void netCallLateJoinHandler(int) {}

void netScriptCallbackReceive(NetPacket&, int) {}
