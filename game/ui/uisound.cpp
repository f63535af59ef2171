#include "game/ui/uisound.h"

void uiPlayClickSound() {}
