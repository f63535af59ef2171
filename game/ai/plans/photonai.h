// Guided-torpedo agents: one per guided torpedo in flight. The steering plan is not built yet, so
// no agent is ever made: a guided shot flies straight like any other.
#pragma once

struct Ship;
struct Shot;
struct WeaponMount;
class RPhotonAI;

// Makes the agent of a new "Seeking" shot homing on target (nothing for a null shot or target).
void CreatePhotonAI(Shot* shot, Ship* target, WeaponMount* mount);
// One frame of the shot's guidance: 0 for a null shot, else 1.
int UpdatePhotonAI(Shot* shot);
// Deletes the shot's agent when it has one.
void DeleteShotPhotonAI(Shot* shot);
// The ship the agent homes on (null for none).
Ship* PhotonAITarget(const RPhotonAI* agent);

// Deletes every torpedo agent aimed at the ship.
void photonAIForgetShip(Ship* ship);
void photonAIFreeAll();
