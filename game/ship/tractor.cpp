#include "game/ship/tractor.h"

void tractorUpdateAll() {}
