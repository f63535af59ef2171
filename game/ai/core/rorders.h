// Orders to ship agents. Agent orders take the agent and answer 1 when carried out, 0 when
// refused or without an agent. The lifetime entries of the ship pass are in game/ai/ship_ais.h.
#pragma once

class RShipAI;

// The gunner's fire mode (the agent's gunnerMode): any enemy, the target only, or none.
int OrderGunnerFireAtAnyEnemy(RShipAI* agent);
int OrderGunnerFireAtMyTargetOnly(RShipAI* agent);
int OrderGunnerCeaseFire(RShipAI* agent);
