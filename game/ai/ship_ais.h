// Start and stop of the ship AI: the agents live with their ships; this holds the run's state.
#pragma once

void InitShipAIs();
void ShutdownShipAIs();
int shipAIsStarted();

struct Ship;

// The per-frame think step of the ship's agent (for the player's ship its gunners); the agents
// think nothing yet.
void UpdateShipAI(Ship* ship);
// The per-frame motion step of the ship's agent; nothing moves a ship through its agent yet.
void UpdateShipAIMotion(Ship* ship);
// 1 when the observer's AI currently sees the ship: every live ship is seen until sensors exist.
int CanSeeShip(Ship* observer, Ship* ship);
// The sensor level at which the observer perceives the observed ship: 1 for a live ship.
double GetSensorLevel(Ship* observer, Ship* observed, int flag);
