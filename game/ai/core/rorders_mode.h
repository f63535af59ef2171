// Orders that give no plan: agent mode bits, cloak policy, the AI switch, learning, rewards,
// emergency manoeuvres, and placing or turning a ship at once. Agent orders answer 1 when done,
// 0 without an agent.
#pragma once

#include <cstddef>

struct Ship;
class RShipAI;

int SetAffectedByGravity(RShipAI* agent);
int SetUnaffectedByGravity(RShipAI* agent);
int SetAffectedByTractoring(RShipAI* agent);
int SetUnaffectedByTractoring(RShipAI* agent);
int SetCollisionAvoidanceOff(RShipAI* agent);
// Brings shot collision avoidance back on too.
int SetCollisionAvoidanceOn(RShipAI* agent);
int SetShotCollisionAvoidanceOff(RShipAI* agent);
int SetShotCollisionAvoidanceOn(RShipAI* agent);
int IgnoreCollisionsWith(RShipAI* agent, Ship* other);
int ClearIgnoreCollisionsWith(RShipAI* agent);
int SetImmovable(RShipAI* agent);
int SetMovable(RShipAI* agent);
int SetRealPhysics(RShipAI* agent);
int SetPhonyPhysics(RShipAI* agent);
int SetExclusiveTargetOn(RShipAI* agent);
int SetExclusiveTargetOff(RShipAI* agent);
// Both answer 1 also without an agent.
int SetFollowEnemyIntoInSystemWarp(RShipAI* agent);
int ClearFollowEnemyIntoInSystemWarp(RShipAI* agent);

// Cloak policy: 1 whether or not the ship has a cloak.
int OrderCloak(RShipAI* agent);
int OrderUncloak(RShipAI* agent);
int OrderStayCloaked(RShipAI* agent);
int OrderStayUncloaked(RShipAI* agent);
int OrderCloakAtWill(RShipAI* agent);

// Off keeps the plan; On resumes it.
int SetAIOn(RShipAI* agent);
int SetAIOff(RShipAI* agent);

int SetLearning(RShipAI* agent, int on);
int SetSaveAI(RShipAI* agent, int on);
int RewardShipAI(RShipAI* agent, double amount);

int OrderEmergencyStop(RShipAI* agent);
// The ship's agent (made when missing) with its stop timer set; none without a ship.
RShipAI* SetShipAIMotionTimer(Ship* ship, double seconds);
int OrderEmergencyReverse(RShipAI* agent);
void HoldCurrentSpeed(Ship* ship);
int OrderBreakdown(RShipAI* agent);

// Direct placement: no AI involved.
int TeleportShip(Ship* ship, double x, double y, double z);
void SetShipVelocity(Ship* ship, double x, double y, double z);
int PointShipAxisXAlong(Ship* ship, double x, double y, double z);
int PointShipAxisYAlong(Ship* ship, double x, double y, double z);
int PointShipAxisZAlong(Ship* ship, double x, double y, double z);
// The orientation as text: three doubles of a rotation vector, each its raw 64-bit pattern in
// hexadecimal, so the vector passes through the text exactly.
constexpr std::size_t kOrientationTextSize = 51;
// Writes nothing into a buffer smaller than kOrientationTextSize.
void SaveShipOrientation(Ship* ship, char* text, std::size_t size);
// Refuses (0, nothing written) a text whose numbers are not finite doubles.
int SetShipOrientation(RShipAI* agent, const char* text);
