// Compiled with the engine's include folder by the layers_enforced test, which passes only when the
// build refuses this upward include.
#include "game/ship/ship.h"
