// The damage-control station as the ship code reaches it: a ship's four repair macros (".dmc").
// No macro files are read yet, so applying one changes nothing.
#pragma once

struct Ship;

// Applies damage-control macro n (0..3) of the ship; another n or a null ship is ignored.
void loadDamageMacro(Ship* ship, int n);
// The name of damage-control macro n into a buffer of kMacroNameSize bytes (powermacro.h); empty
// when the macro has none (no macro file is read yet).
void damageMacroName(char* buffer, Ship* ship, int n);
