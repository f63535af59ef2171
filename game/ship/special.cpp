#include "game/ship/special.h"

void specialObjectsFree() {}

void shipFreeSpecialObjects(Ship*) {}
