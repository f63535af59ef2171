// Names for code addresses, for the debug memory report: the platform's own dynamic-symbol
// lookup stands in for a linker map.
#pragma once

#include <cstdint>

// Writes a name for the code address into name (at most size bytes, terminated): the symbol
// when the dynamic symbol table has one, else the module's file name and the offset into it
// ("tests_game+0x1a2b"). 1 when a name was found, 0 when the address lies in no loaded module.
int host_symbol_name(uintptr_t address, char* name, int size);
