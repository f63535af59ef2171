#include "game/ai/core/shipai.h"

#include "game/space/warp.h"

void ShipAIOrder(Ship*, const char*, int, const void*) {}

void shipAICommandText(const char*) {}

void WarpToStoredDestination(Ship* ship)
{
    // In-system and inter-system warp are flown by the warp processes; until they exist the
    // warp module takes the ship there at once.
    warpEngage(ship);
}
