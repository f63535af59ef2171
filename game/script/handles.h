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
// The ship a script handle names (bits 31 and 30 set), or null for any other handle or a ship
// that is gone.
struct Ship;
Ship* interpretLookupShip(uint32_t handle);
