#include "game/ship/special.h"

void specialObjectsFree() {}
