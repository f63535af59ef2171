// Script handles: the table through which scripts name game objects (kind 2: world objects).
// Entries are appended as objects appear and cleared as they go.
#pragma once

#include <cstdint>

int interpretAddHandle(void* object, int kind);
void interpretRemoveHandle(void* object, int kind);
// The 32-bit handle scripts see for a ship (index | 0xC0000000); 0 when it has none.
uint32_t interpretGetShipHandle(const void* ship);
// Entries in use.
int interpretHandleCount();
void interpretHandlesReset();

// The three per-ship AI event slots: 0 the plan is done, 1 terrain entered, 2 terrain left.
struct Ship;
struct ScriptProgram;
struct ScriptCallbackPair {
    ScriptProgram* program;
    int32_t procedure;
};
// Event names "SetAIPlanDoneCallback", "TerrainEnteredCallback", "TerrainExitedCallback" (any
// case); with no ship the default slot is set. 0 for an unknown name.
int interpretSetShipAICallback(Ship* ship, const char* event, ScriptProgram* program, int32_t procedure);
// Clears every AI event pair of the ship (none: the defaults) that names the program.
void interpretClearShipCallbacks(Ship* ship, ScriptProgram* program);
// The ship's pair, else the default one; 1 when found.
int interpretGetShipCallback(const Ship* ship, int index, ScriptCallbackPair* out);
