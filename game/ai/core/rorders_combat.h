// Combat orders: attacks, gunnery and the helmsman. The gunner fire-mode orders are declared in
// rorders.h. Agent orders answer 1 when carried out, 0 when refused or without an agent.
#pragma once

struct Ship;
struct RVector;
class RShipAI;

// Without a ship: attack enemies, the target cleared.
int OrderAttack(RShipAI* agent, Ship* other);
int OrderAttackEngineering(RShipAI* agent, Ship* other);
int OrderAttackImpulse(RShipAI* agent, Ship* other);
int OrderAttackWarp(RShipAI* agent, Ship* other);
int OrderFollowAndShoot(RShipAI* agent, Ship* other);
// Guns only: the helm stays with the player or the script.
int OrderShootAt(RShipAI* agent, Ship* other);
// arc is one of 0x20, 0x40, 0x80, 0x100; any other is refused.
int OrderAllButArcGunner(RShipAI* agent, int arc);
int OrderTailGunner(RShipAI* agent);
int OrderGunnerWithoutHelmsman(RShipAI* agent);
int OrderHelmsmanEvasiveManeuvers(RShipAI* agent);
// Refused unless the ship's target is a ship.
int OrderHelmsmanFollowTarget(RShipAI* agent);
int OrderHelmsmanMaintainCourse(RShipAI* agent);

// Ship entries: the ship's agent (made when missing) given the order.
int GunnerFireAtMyTargetOnly(Ship* ship);
int GunnerFireAtAnyEnemy(Ship* ship);
int GunnerCeaseFire(Ship* ship);
// The gunner order of the mode: 0 target only, 1 any enemy, 2 cease fire; any other is refused.
int OrderGunnerMode(Ship* ship, int mode);
int GunnerWithoutHelmsman(Ship* ship);
int HelmsmanEvasiveManeuvers(Ship* ship);
int HelmsmanFollowTarget(Ship* ship);
int HelmsmanMaintainCourse(Ship* ship);

int OrderDefendShip(RShipAI* agent, Ship* other);
// Defends a belt or an atmosphere of the ship's system named so; the ship breaks off at least 1000
// beyond where it starts attacking. An unsupported body keeps the plan but switches the AI on.
int OrderDefendTerrain(RShipAI* agent, const char* name, double start, double breakOff, const RVector& point);
