#include "game/ai/core/shipai.h"

void ShipAIOrder(Ship*, const char*, int, int) {}

void shipAICommandText(const char*) {}

void WarpToStoredDestination(Ship*) {}
