#include "game/hud/hud.h"

namespace {

int g_magnify = 2;

}  // namespace

void hudMagnifyReset()
{
    g_magnify = 2;
}

int hudMagnifyLevel()
{
    return g_magnify;
}

// Without a layout there is nothing to switch, show or draw.
void hudSelectForRace(Ship*)
{
}

int hudSlotVisible(int)
{
    return 0;
}

int letterboxIsActive()
{
    return 0;
}

void hudMessagesDraw()
{
}

void hudDrawOverlay()
{
}

void hudClearSlots()
{
}

void hudMessagesClear(int a, int b)
{
    (void)a;
    (void)b;
}
