#include "game/ai/plans/fighters.h"

#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Set while the fighter is stowed in its carrier.
constexpr uint32_t kFighterAboard = 0x400000;

Ship* FighterOf(Ship* carrier, int fighter)
{
    if (carrier == nullptr || carrier->fighters == nullptr || fighter < 0 || fighter >= carrier->fighterCount) {
        return nullptr;
    }
    return carrier->fighters[fighter];
}

}  // namespace

void launchFighter(Ship* carrier, int fighter, int code, Ship* target)
{
    Ship* ship = FighterOf(carrier, fighter);
    if (ship == nullptr) {
        return;
    }
    if (code < 0 || code > 4) {
        debug_print("Invalid order %d given to launchFighter\n", code);
        return;
    }
    if (IsShipIgnoredByAI(ship) != 0 || (ship->flags & kFighterAboard) == 0) {
        return;
    }
    RShipAI* agent = GetShipAI(ship);
    agent->flags &= ~RShipAI::kAttackStance;
    agent->AddPlan(new FighterLaunchPlan(agent, carrier, code, target, fighter));
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
}

void retrieveFighter(Ship* carrier, int fighter)
{
    Ship* ship = FighterOf(carrier, fighter);
    if (ship == nullptr || IsShipIgnoredByAI(ship) != 0 || (ship->flags & kFighterAboard) != 0) {
        return;
    }
    RShipAI* agent = GetShipAI(ship);
    agent->AddPlan(new FighterRetrievalPlan(agent, carrier, fighter));
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    debug_print("Fighter %d (%x) received orders to return to %s\n", fighter, ship->netId, carrier->name);
}
