/*
 * Draws pseudo-random numbers from the top state of a small seed stack, which randomPushSeed and
 * randomPopSeed grow and shrink around a repeatable run.
 */
#include "game/base/random.h"

#include <cstdio>

namespace {

constexpr int kSlots = 16;

uint32_t g_state[kSlots] = {1};
int g_index = 0;

}  // namespace

void randomSetSeed(uint32_t seed)
{
    g_state[g_index] = seed;
}

int randomNext()
{
    g_state[g_index] = g_state[g_index] * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so higher ones are returned; state 1 gives
    // 16838 first.
    return static_cast<int>((g_state[g_index] >> 16) & 0x7FFF);
}

float randomFloat(float limit)
{
    return static_cast<float>(randomNext()) * limit * (1.0f / 32768.0f);
}

void randomPushSeed(uint32_t seed)
{
    if (g_index == kSlots - 1) {
        std::printf("Warning:  Seed stack overflow.\n");
        return;
    }
    ++g_index;
    g_state[g_index] = seed;
}

uint32_t randomPopSeed()
{
    if (g_index == 0) {
        std::printf("Warning:  Seed stack underflow.\n");
        return 0;
    }
    // Returns the popped state as the draws left it, so the run can be resumed later.
    return g_state[g_index--];
}

uint32_t randomGetSeed()
{
    return g_state[g_index];
}

void randomReset()
{
    for (uint32_t& s : g_state) {
        s = 0;
    }
    g_state[0] = 1;
    g_index = 0;
}
