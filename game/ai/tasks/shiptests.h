// Small tests on ships shared by the AI processes and the motion model.
#pragma once

struct Ship;

// 1 for the player's ship, a ship the AI flies, or one whose motion a network peer
// synchronises (its agent, made when missing, holds a motion record).
int IsShipSteered(Ship* ship);
