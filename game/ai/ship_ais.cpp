#include "game/ai/ship_ais.h"

namespace {
bool g_started = false;
}

void InitShipAIs()
{
    g_started = true;
}

void ShutdownShipAIs()
{
    g_started = false;
}

int shipAIsStarted()
{
    return g_started ? 1 : 0;
}
