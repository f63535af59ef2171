#include "game/station/station.h"

#include "game/ship/ship.h"

namespace {

int g_cheat_menu_shown = 0;

struct Session {
    Ship* watched = nullptr;
    int lost = 0;
    int screen_up = 0;
    int leave = 0;
};
Session g_session;

}  // namespace

int stationScreenIsUp()
{
    return g_session.screen_up;
}

void stationSessionOpen(Ship* ship)
{
    g_session.lost = 0;
    g_session.watched = ship;
    g_session.screen_up = 1;
}

void stationSessionClose()
{
    g_session.screen_up = 0;
    g_session.watched = nullptr;
}

Ship* stationWatchedShip()
{
    return g_session.watched;
}

void stationRequestLeave()
{
    g_session.leave = 1;
}

int stationTakeLeaveRequest()
{
    const int leave = g_session.leave;
    g_session.leave = 0;
    return leave;
}

int stationShipLost()
{
    // Death is read from the ship itself, so no ship code has to report it.
    if (g_session.watched != nullptr && shipIsAlive(g_session.watched) == 0) {
        g_session.lost |= kStationShipDied;
    }
    return g_session.lost;
}

void stationClearShipLost()
{
    g_session.lost = 0;
}

void stationShipDeleted(Ship* ship)
{
    if (ship != nullptr && ship == g_session.watched) {
        g_session.lost |= kStationShipDeleted;
    }
}

int cheatMenuIsShown()
{
    return g_cheat_menu_shown;
}

void cheatMenuShow(int shown)
{
    g_cheat_menu_shown = shown != 0 ? 1 : 0;
}

void stationEnterHelm(Ship*) {}
