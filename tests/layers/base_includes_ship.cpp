// Compiled with the game base services' include folder by the layers_base_enforced test, which
// passes only when the build refuses this include of a higher game folder.
#include "game/base/clock.h"
#include "game/ship/ship.h"
