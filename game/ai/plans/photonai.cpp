#include "game/ai/plans/photonai.h"

// Torpedoes get agents with the weapon plans; until then there is nothing to forget.
void photonAIForgetShip(Ship*) {}

void photonAIFreeAll() {}
