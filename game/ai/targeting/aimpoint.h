// Choosing where on a ship to shoot: the target's attack point nearest the shooter, the score of
// each of its target entries, and the world point to aim at. No state; reads the targeting values
// the ship loader sets and the per-type attack points.
#pragma once

class AttackInfo;
class RShipAI;
struct RTargetInfo;
struct Resource;
struct Ship;

// The attack point of the target's type nearest to ship, measured in the target's axes (the
// earlier one on ties); null when the type has none.
AttackInfo* FindNearestAttackPoint(const Ship* ship, Ship* target);
// The AI shooters' score of one entry: 0 for a spot that is gone; the system's targeting value,
// lowered by the shield that faces the shooter, raised for the agent's preferred system and for a
// half-damaged one.
double ScoreTargetEntry(const RShipAI* agent, Ship* target, const RTargetInfo* entry);
// Of the nearest attack point's entries, the one with the highest score (the earlier on ties);
// null without attack point or entries.
RTargetInfo* BestScoredEntry(const RShipAI* agent, Ship* target);
// The same over the entries of a given attack point (null: none).
RTargetInfo* BestScoredEntryOf(const RShipAI* agent, Ship* target, const AttackInfo* point);
// The attack point's aim point in world axes, or the target's centre without attack point.
void AttackPointAim(const AttackInfo* point, Ship* target, double* out);
// The attack point's aim point less the target's position in the target's axes; (0, 0, 0), the
// centre, without attack point.
void AttackPointOffset(const AttackInfo* point, Ship* target, double* out);
// The aim point of the nearest attack point, or the target's centre when its type has none.
void AimPointOnShip(const Ship* ship, Ship* target, double* out);
