#include "game/qvnet/session.h"

#include "game/ship/ship.h"
#include "host/host_time.h"

#include <cstdio>

namespace {

NetCommandLine g_requests{};
// This machine's player id while a session stands on this machine alone (tests and tools); -1
// while there is none.
int g_localPlayer = -1;

}  // namespace

int netIsMultiplayer()
{
    return g_localPlayer >= 0 ? 1 : 0;
}

void netStartLocalSession(int playerId)
{
    g_localPlayer = playerId < 0 ? 0 : playerId;
    // Ships made from now on are this player's.
    shipSetNetIdPrefix(static_cast<uint32_t>(g_localPlayer) << 24);
}

void netEndLocalSession()
{
    g_localPlayer = -1;
    shipSetNetIdPrefix(0);
}

int netIsRemoteShip(const Ship* ship)
{
    // The owner is the network id's top byte; a ship without an id was made here.
    if (g_localPlayer < 0 || ship == nullptr || ship->netId == 0) {
        return 0;
    }
    return static_cast<int>(ship->netId >> 24) != g_localPlayer ? 1 : 0;
}

int netProcessQueue()
{
    return 0;
}

void netSendCloak(const Ship*, int) {}

void netSendShipSeed(const Ship*, int) {}

void netSendShipName(const Ship*, const char*) {}

void netShipFlagsChanged(const Ship*, int, uint32_t, uint32_t) {}

void netSendDamage(const Ship*, int, float, int, const Ship*, int, int) {}

void netSendToAll(const NetPacket&)
{
    // The session's peer links are not here yet: no other machine to send to.
}

void netSendWeaponFired(const Resource*, const Ship*, const WeaponMount*, const Ship*) {}
void netSendBlastDamage(const Ship*, const float*, float, float, const Ship*, int, int) {}
void netSendAlertLevel(const Ship*, int) {}

int netBasesRepair()
{
    // The session settings are not here yet: bases repair at the normal rate.
    return 0;
}

void netSendResourceDestroyed(const Resource*, int) {}
void netSetWatch(const Ship*, const Ship*) {}
void netSendGalaxyLocation(const Ship*, const int*, const int*, const int*) {}
void netSendWarpOrder(const Ship*, const int*, const int*, const int*) {}
void netSendWarpOrderTo(const Ship*, const float*) {}
void netSendWarpToShip(const Ship*, const Ship*) {}
void netPlayerShipChanged(const Ship*, const Ship*) {}

void shipChangeOnPlayerShipDied(Ship* ship)
{
    if (netIsMultiplayer() == 0 || ship == nullptr || netIsRemoteShip(ship) != 0) {
        return;
    }
    // Only the network side of the transfer: the ship stays the player's until the observer
    // takes over. The ship change prompt comes with the lobby's slots.
    netPlayerShipChanged(ship, nullptr);
}
void netSendShieldDrain(const Resource*, float) {}
void netSendShieldCollapse(const Resource*) {}
void netSendShieldGlow(const Ship*, int, int, float) {}
void netSendShieldHit(const Resource*, int, float, int, const float*, const float*, int, const Ship*, int, int) {}
void statsNetHook(int, const Ship*, const Ship*, double) {}

void netSendExplosion(Ship*, Object3D*, int, const float*, const int*, const int*, const int*, float, int, int, int)
{
    // No session: there are no other players to tell.
}

uint32_t netGetTime()
{
    return host_time_ms();
}

void CommandLineJoinGame(const char* host)
{
    g_requests.join = true;
    std::snprintf(g_requests.join_host, sizeof g_requests.join_host, "%s", host);
}

void CommandLineHostGame()
{
    g_requests.host = true;
}

void CommandLineSetPlayerName(const char* name)
{
    // Player names hold at most 24 characters.
    std::snprintf(g_requests.player_name, sizeof g_requests.player_name, "%s", name);
}

int IsPlayerNameFromCommandLine()
{
    return g_requests.player_name[0] != '\0' ? 1 : 0;
}

const NetCommandLine& netCommandLineRequests()
{
    return g_requests;
}

void netResetCommandLine()
{
    g_requests = NetCommandLine{};
}

int netGetPlayerId()
{
    return g_localPlayer >= 0 ? g_localPlayer : 0;
}

void netInitShipMotion(Ship*) {}

void netInitChildShips(Ship*) {}

void netSendShipCreated(Ship*) {}
