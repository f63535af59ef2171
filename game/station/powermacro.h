// Power macros: a ship's eight recorded power distributions (".pmc"). No macro files are read
// yet, so applying one checks its arguments and changes nothing.
#pragma once

struct Ship;

// Applies power macro n (0..7) of the ship; another n or a null ship is reported and ignored.
void loadPowerMacro(Ship* ship, int n);
// The name of power macro n (the first line of its file, 79 characters at most) into a buffer of
// kMacroNameSize bytes; empty when the macro has none (no macro file is read yet).
constexpr int kMacroNameSize = 80;
void powerMacroName(char* buffer, Ship* ship, int n);
