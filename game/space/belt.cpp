#include "game/space/belt.h"

// No star system, no belts.

void beltUpdateAll() {}

void beltDrawRocks() {}
