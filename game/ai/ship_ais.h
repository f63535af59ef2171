// The AI as the ship module drives it: start-up with the ship catalogue, the per-frame think and
// motion entries of the ship pass, and shut-down, which saves learned memory and reports leaks.
#pragma once

struct Ship;

// Registers the AI's ship delete callback and starts the AI's random sequence.
void InitShipAIs();
// Saves learned memory, frees the AI's shared state and reports what was left alive.
void ShutdownShipAIs();
// Leaving space, once every ship and its agent is gone: the learned memories are written and
// forgotten, the cached attack points, torpedo agents and squadrons freed, and the AI's generator
// put back as start-up leaves it, so the next game starts as the program's first one does (and
// reads what was learned from the files, as a new start of the program would).
void ShipAIsLeaveSpace();
int shipAIsStarted();
// One AI tick of the ship: 1 when its agent thought. The player's gunner follows the fire mode.
int UpdateShipAI(Ship* ship);
// The ship's motion for the frame (through its agent, made when missing).
void UpdateShipAIMotion(Ship* ship);
