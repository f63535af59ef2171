// The order API: the look-up and query helpers the interpreters use with the orders, and the one
// sequence every plan-giving order runs. Orders answer 1 when carried out and 0 when refused.
#pragma once

#include <cstdint>

struct Ship;
struct WorldObject;
class RShipAI;
class RPlan;

// Ship list look-ups. Names compare without regard to case; numbers count from 1.
Ship* FindShipByName(const char* name);
Ship* FindShipByNumber(int n);
// A decimal number picks by number, "t" the given ship's target ship (when it has one), anything
// else picks by name.
Ship* FindShipByWord(Ship* ship, const char* word);
WorldObject* FindObjectByName(const char* name);
WorldObject* FindObjectByNumber(int n);
// In place, so names with spaces can be written as one word.
void UnderscoresToSpaces(char* text);
int ShipIsEnemyOf(Ship* a, Ship* b);
// The nearest hostile ship of the same star system, leaving out the camera ship and invulnerable
// ships; none when no ship qualifies.
Ship* FindNearestEnemy(Ship* ship);
// 1e30 when either ship is missing.
double DistanceBetweenShipsChecked(const Ship* a, const Ship* b);
int IsUnderGunnerOrHelmsmanPlan(const Ship* ship);

// How one plan-giving order treats the agent; each order is one of these plus its plan.
struct PlanOrder {
    enum Stance : uint8_t { kStanceKeep, kStanceAttack, kStancePeaceful };
    enum TargetCall : uint8_t { kTargetNone, kTargetSet, kTargetQuiet };
    const char* line = nullptr;      // debug line, "%s" the ordering ship then the other ship
    bool lineWhenAccepted = false;   // written only once the refusals pass
    bool needsShip = false;          // refused without the other ship
    bool refuseSelf = false;         // refused when the other ship is the ordering ship
    Stance stance = kStanceKeep;
    TargetCall target = kTargetNone;
    bool enemyToKill = false;        // the other ship becomes the agent's enemy to kill
    bool gunsOnly = false;           // AI works the weapons, the helm stays with the player or script
};

// A row aimed at another ship that is refused when that ship is the ordering ship; the stance and
// target are left alone.
inline PlanOrder RefusingSelf(const char* line)
{
    PlanOrder order;
    order.line = line;
    order.refuseSelf = true;
    return order;
}

// The builder of the many plans made from the agent and the other ship alone.
template <class Plan>
RPlan* BuildWithShip(RShipAI* agent, Ship* other, const void*)
{
    return new Plan(agent, other);
}

// Steps 7 and 8 alone, for orders with refusals and lines of their own: hands the plan over and
// lets the AI fly the ship. 1.
int GivePlan(RShipAI* agent, RPlan* plan);

// The plan is built only once the order is accepted, so a refused order allocates nothing.
using PlanBuilder = RPlan* (*)(RShipAI* agent, Ship* other, const void* arguments);
int RunPlanOrder(const PlanOrder& order, RShipAI* agent, Ship* other, PlanBuilder build,
                 const void* arguments = nullptr);
