// Registration of the script function libraries. Every library opcode is an entry of the
// catalogue (opcodes.h); a family module answers for the opcodes it has built with a lookup
// `ScriptOpHandler <family>Handler(uint16_t code)` (null for codes it does not know), added to
// interpretLibraryHandler. Registration walks the catalogue and installs each entry that has a
// handler, so a family only writes handlers and its lookup.
#pragma once

#include <cstdint>

#include "game/script/interpret.h"

// The handler of a library opcode from the families built so far; null when none has it.
ScriptOpHandler interpretLibraryHandler(uint16_t code);

// Installs, in code order, each catalogue entry from first to last that has a handler.
void interpretRegisterLibraryOps(uint16_t first, uint16_t last);

// Registers the game library (0x80A1-0x81B9, the network functions, then 0x81BA-0x824F) and
// hooks the ship event callbacks. Called once by the interpreter's start-up.
void interpretInitGame();

// Frees what the game library's functions hold for scripts (libraries and script arrays);
// called by the interface library's reset.
void interpretGameReset();
