// The ship record and the global ship list, as far as the shell reaches them.
#pragma once

struct Ship;

// The player's ship, or null when there is none.
Ship* shipGetPlayer();
// The first ship of the global list for null, else the next one; null after the last.
Ship* shipNext(Ship* ship);
// Per-frame update of every ship in the list.
void shipUpdateAll();
