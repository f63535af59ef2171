#include "game/script/interpret_sounds.h"

void interpretFreeSounds() {}
