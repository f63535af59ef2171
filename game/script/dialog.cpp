#include "game/script/dialog.h"

namespace {

int g_paused = 0;

}  // namespace

void dialogSetPaused(int paused)
{
    g_paused = paused;
}

int dialogIsPaused()
{
    return g_paused;
}
