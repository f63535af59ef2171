// The network game's script functions, the script callbacks that cross machines (message 53) and
// the procedures scripts register for network events (a player disconnects, joins late, switches
// ship, takes a ship over). The interpreter's library registration calls netInitScriptOps. A
// handler keeps its program: when the interpreter frees the program, its handlers go with it.
#pragma once

#include <cstdint>

class NetPacket;
struct ScriptProgram;

// The callback id that sends to every player.
constexpr int kNetCallbackAllPlayers = 65535;

void netInitScriptOps();
// Puts a callback on the pending list, after every entry due no later than it.
void netQueueCallback(int id, int sender, uint32_t sentTime, uint32_t dueTime, const char* text);
// Runs the callbacks due by netGetTime(), oldest due first (network update).
void netRunDueCallbacks();
// Game end: the handler table and the pending callbacks go.
void netDropScriptCallbacks();
// Lobby reset: the four event handlers as well.
void netResetScriptCallbacks();
// Event handlers: each runs the registered procedure, when there is one, with these integers.
void netCallDisconnectHandler(int a, int b);
void netCallLateJoinHandler(int id);
void netCallSwitchShipHandler(int oldSlot, int oldShipId, int newSlot, int newShipId);
void netCallTakeOverHandler(int homeShipId, int targetShipId);
// Message 53 as the session received it from senderId.
void netScriptCallbackReceive(NetPacket& message, int senderId);
// Message 53 for a callback.
void netWriteScriptCallback(NetPacket& message, int id, int sender, uint32_t sentTime, uint32_t dueTime,
                            const char* text);

// Tests and tools.
int netPendingCallbackCount();
int netCallbackHandlerCount();
// The interpreter frees a program: its handlers and event procedures go.
void netScriptProgramFreed(ScriptProgram* program);
