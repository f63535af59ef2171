// Names for code addresses, for the debug memory report: the platform's own dynamic-symbol
// lookup stands in for a linker map.
#pragma once

#include <cstdint>

// Writes a name for the code address into name (at most size bytes, terminated): the function
// from the dynamic symbol table, else from the module file's own symbol table (static functions
// too; nothing when the file is stripped), else the module's file name and the offset into it
// ("tests_game+0x1a2b"). 1 when a name was found, 0 when the address lies in no loaded module.
int host_symbol_name(uintptr_t address, char* name, int size);
