// The game's one linear congruential generator, with a stack of 16 states so a caller can run a
// repeatable sequence and then return to the main one.
#pragma once

#include <cstdint>

void randomSetSeed(uint32_t seed);
int randomNext();
float randomFloat(float limit);
void randomPushSeed(uint32_t seed);
uint32_t randomPopSeed();
uint32_t randomGetSeed();
// Slot 0 back to 1, the others to 0, index 0.
void randomReset();
