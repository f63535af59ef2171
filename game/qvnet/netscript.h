// The network game's script functions. Registered so far: addShipToScenario (the lobby's ship
// lists). The network missions are not scriptable yet: no callback is ever due and no handler is
// installed. The game library calls the registration from its own.
#pragma once

class NetPacket;

void netInitScriptOps();
void netRunDueCallbacks();
void netDropScriptCallbacks();
void netCallDisconnectHandler(int a, int b);
// A player joined the running game.
void netCallLateJoinHandler(int id);
void netScriptCallbackReceive(NetPacket& message, int senderId);
