// What the fight's tactic plans share: the plan base holding the agent's target, the perceived
// distance to it, the random time limits, the cells of a manoeuvre's steering, and the closing
// coast (one more steering step toward the last command, then success).
#pragma once

#include <cstdint>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshiplearning.h"

class RShipAI;
struct RRSVar;
struct Resource;
struct Ship;

// A tactic against one target, learned from as a ship learning plan: plan-name strings are the
// keys of the agent's learning memory.
class TacticPlan : public ShipLearningPlan {
public:
    TacticPlan(const char* name, int32_t type, RIA* agent, Ship* target);

    Ship* const target;

protected:
    RShipAI* ShipAgent() const;
    // The agent's ship; null without one.
    Ship* OwnShip() const;
    // From the own position to the target's perceived position.
    double PerceivedDistance() const;
    // Choose while Impulse is usable and the target lies within both radii + reach; else veto.
    int RetreatStatus(double reach) const;
};

// base + spread x a fresh random draw.
double RandomSeconds(double base, double spread);
// 1 when the ship's Impulse is in good repair (usable to manoeuvre).
int ImpulseUsable(const Ship* ship);
// The resource's power low and power high (0 for none).
double PowerLowOf(const Resource* resource);
double PowerHighOf(const Resource* resource);

// The steering cells of a manoeuvre: target, commanded position, facing, up (made only when asked
// for: a cell no process holds would never go back to the pool), flags (3), weapon mask (511) and
// a time limit.
struct TacticCells {
    RRSVar* target;
    RRSVar* position;
    RRSVar* facing;
    RRSVar* up;
    RRSVar* flags;
    RRSVar* mask;
    RRSVar* time;
    TacticCells(Ship* ship, double seconds, bool withUp);
};
// RDisabling over RUpdateShipCoords (target, position, facing, flags) and RSucceed.
RProcess* FinalCoast(const TacticCells& cells);
