// Script handles: the table through which scripts name game objects (kind 2: world objects).
// Entries are appended as objects appear and cleared as they go.
#pragma once

int interpretAddHandle(void* object, int kind);
void interpretRemoveHandle(void* object, int kind);
// Entries in use.
int interpretHandleCount();
void interpretHandlesReset();
