// The AI as the ship module drives it: start-up with the ship catalogue, the per-frame think and
// motion entries of the ship pass, and shut-down, which saves learned memory and reports leaks.
#pragma once

struct Ship;

// Registers the AI's ship delete callback and starts the AI's random sequence.
void InitShipAIs();
// Saves learned memory, frees the AI's shared state and reports what was left alive.
void ShutdownShipAIs();
int shipAIsStarted();
// One AI tick of the ship: 1 when its agent thought. The player's gunner follows the fire mode.
int UpdateShipAI(Ship* ship);
// The ship's motion for the frame (through its agent, made when missing).
void UpdateShipAIMotion(Ship* ship);
