#include "game/station/station.h"

// No station screen exists to be shown yet.
int stationScreenIsUp()
{
    return 0;
}

namespace {

int g_cheat_menu_shown = 0;

}  // namespace

int cheatMenuIsShown()
{
    return g_cheat_menu_shown;
}

void cheatMenuShow(int shown)
{
    g_cheat_menu_shown = shown != 0 ? 1 : 0;
}

void stationEnterHelm(Ship*) {}
