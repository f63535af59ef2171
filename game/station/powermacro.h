// Power macros: a ship's eight recorded power distributions (".pmc"). No macro files are read
// yet, so applying one checks its arguments and changes nothing.
#pragma once

struct Ship;

// Applies power macro n (0..7) of the ship; another n or a null ship is reported and ignored.
void loadPowerMacro(Ship* ship, int n);
