// Special weapon objects (mines, probes, decoys) as the shell frees them. None is ever launched yet.
#pragma once

void specialObjectsFree();

struct Ship;
// Frees the special weapon objects the ship launched; none is launched yet.
void shipFreeSpecialObjects(Ship* ship);
