/*
 * Creates, hands out and deletes the agent held in a ship's agent pointer, and keeps the ship's AI
 * flag bits and one difficulty level shared by all ships. Making and deleting an agent both clear
 * the on and flying bits, so after GetShipAI makes one, IsAIFlyingShip answers 0 until
 * SetShipAIFlags sets the flying bit.
 */
#include "game/ai/core/rshipai.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

int g_difficulty = 0;

}  // namespace

RShipAI* GetShipAI(Ship* ship)
{
    if (ship->ai == nullptr) {
        ship->ai = new RShipAI(ship);
        ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    }
    return ship->ai;
}

void DeleteShipAI(Ship* ship)
{
    if (shipIsAlive(ship) == 0 || ship->ai == nullptr) {
        return;
    }
    delete ship->ai;
    ship->ai = nullptr;
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    // No condition programs are compiled yet; the pointers only ever hold none.
    ship->fleeWhen = nullptr;
    ship->attackWhen = nullptr;
}

void SetShipAIFlags(Ship* ship, uint32_t bits)
{
    if (ship != nullptr) {
        ship->aiFlags |= bits;
    }
}

void ClearShipAIFlags(Ship* ship, uint32_t bits)
{
    if (ship != nullptr) {
        ship->aiFlags &= ~bits;
    }
}

int IsAIFlyingShip(const Ship* ship)
{
    return ship != nullptr && ship != shipGetPlayer() && (ship->aiFlags & kShipAIFlies) != 0 ? 1 : 0;
}

int GetAIDifficulty()
{
    return g_difficulty;
}

int GetMaxAIDifficulty()
{
    return 2;
}

void SetAIDifficulty(int level)
{
    // Clamped before the comparison, so asking for 7 while the level is 2 changes and re-prepares
    // nothing.
    level = level < 0 ? 0 : (level > 2 ? 2 : level);
    if (level != g_difficulty) {
        g_difficulty = level;
        resourceReprepareAll();
    }
}
