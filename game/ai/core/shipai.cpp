#include "game/ai/core/shipai.h"

void ShipAIOrder(Ship*, const char*, int, const void*) {}

void shipAICommandText(const char*) {}
