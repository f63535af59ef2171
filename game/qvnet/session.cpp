#include "game/qvnet/session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/qvnet/chat.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/motionsync.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/ping.h"
#include "game/qvnet/sysrep.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/sceninfo.h"
#include "game/qvnet/settings.h"
#include "game/base/clock.h"
#include "game/base/config.h"
#include "game/base/driver.h"
#include "game/base/frame.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ui/mainmenu.h"
#include "host/host_time.h"
#include "zwk/debug.h"

namespace {

NetCommandLine g_requests{};
void (*g_quitHandler)() = nullptr;
NetSession g_session;
char g_gameName[kNetNameMax + 1] = "";
char g_gamePassword[kNetNameMax + 1] = "";
// The stream port is always the next one: joiners find the host's stream by it.
uint16_t g_advertPort = kNetAdvertPort;
// The update's timers (sockNow stamps): games list, ship pairs, tractor pairs, ship state.
uint32_t g_t1 = 0;
uint32_t g_t2 = 0;
uint32_t g_t3 = 0;
uint32_t g_t4 = 0;

constexpr uint32_t kListTimerMs = 2000;
constexpr uint32_t kShipStateTimerMs = 300;

// A timer of the update: span ms of the network clock have passed since its stamp, which then
// moves to now. The difference is unsigned, so the wrap of the clock does no harm.
bool due(uint32_t& stamp, uint32_t span)
{
    if (sockNow - stamp < span) {
        return false;
    }
    stamp = sockNow;
    return true;
}

void setIdPrefix(int id)
{
    // Ships made from now on carry the player in their id's top byte.
    shipSetNetIdPrefix(static_cast<uint32_t>(id) << 24);
}

// A command-line joiner goes straight to its host's address and has no use for the game list;
// every host, from the menus or the command line, advertises its game on the advertisement port.
bool usesAdvertisements()
{
    return !g_requests.join || g_requests.host;
}

void acceptCallback(PacketSockStream* stream)
{
    netAddAccepted(stream);
    netCheckStrangers();
}

}  // namespace

void netMakeSocketGroups()
{
    NetSession& s = g_session;
    if (s.AuthSocketGroup == nullptr) {
        s.AuthSocketGroup = new PacketSockGroupStream(&s);
        s.AcceptedSocketGroup = new PacketSockGroupStream(&s);
        s.PendingXConnectSocketGroup = new PacketSockGroupStream(&s);
        s.XConnectedSocketGroup = new PacketSockGroupStream(&s);
        s.PlayerSocketGroup = new PacketSockGroupStream(&s);
    }
}

NetSession& netSession()
{
    return g_session;
}

uint16_t netAdvertPort()
{
    return g_advertPort;
}

uint16_t netStreamPort()
{
    return static_cast<uint16_t>(g_advertPort + 1);
}

void netSetPorts(uint16_t advert)
{
    g_advertPort = advert;
}

// ---- Start and stop ----

bool netStartup()
{
    NetSession& s = g_session;
    if (sockStartup(&s) != 0) {
        return false;
    }
    netForgetRefusals();
    netMakeSocketGroups();
    InitSlotTable();
    // Copies run side by side on one computer (tests) may be given ports of their own.
    if (const char* port = std::getenv("VH_NET_PORT"); port != nullptr) {
        const long advert = std::strtol(port, nullptr, 10);
        if (advert > 0 && advert < 65535) {
            netSetPorts(static_cast<uint16_t>(advert));
        }
    }
    // The chat macros of the configuration (written back as the setter does).
    const MainConfig& config = mainConfig();
    for (int n = 0; n < 4; ++n) {
        if (config.haveChat[n] != 0) {
            chatSetMacro(n, config.chatText[n], config.chatTeam[n]);
        }
    }
    return SetupPorts();
}

int netShutdown()
{
    NetSession& s = g_session;
    protocolReset();
    peerconnReset();
    netClockReset();
    netResetAdvertising();
    sockShutdown(&s);
    s.advertSocket = nullptr;
    s.listener = nullptr;
    s.hostConnection = nullptr;
    s.AuthSocketGroup = nullptr;
    s.AcceptedSocketGroup = nullptr;
    s.PendingXConnectSocketGroup = nullptr;
    s.XConnectedSocketGroup = nullptr;
    s.PlayerSocketGroup = nullptr;
    s.readyToSend = false;
    s.isHost = false;
    s.joinPending = false;
    s.inGame = false;
    s.localPlayerId = 0;
    s.family = kSockFamilyTCP;
    setIdPrefix(0);
    FreeSlotTable();
    // The scenarios' info scripts go while the interpreter still stands: at the program's exit it
    // is gone before the catalogue's own destructor would run.
    scenarioCatalog().Clear();
    g_t1 = g_t2 = g_t3 = g_t4 = 0;
    return 0;
}

bool SetupPorts()
{
    NetSession& s = g_session;
    if (!s.started) {
        return false;
    }
    delete s.advertSocket;
    s.advertSocket = nullptr;
    if (usesAdvertisements()) {
        s.advertSocket = new PacketSockDGRAM(&s, s.family);
        if (s.advertSocket->Open(g_advertPort) != kSockOk) {
            delete s.advertSocket;
            s.advertSocket = nullptr;
            return false;
        }
        s.advertSocket->SetDatagramHandler(AdvertisementReceiver);
    }
    delete s.listener;
    s.listener = new PacketSockListenStream(&s, s.family);
    NetAddress here;
    here.SetIPv4(sockLocalAddress(), netStreamPort());
    if (s.family == kSockFamilyTCP && s.listener->Listen(here) == kSockOk) {
        if (s.hostConnection != nullptr) {
            s.hostConnection->Kill("Potential Protocol Change (SetupPorts)");
            s.hostConnection = nullptr;
        }
        s.listener->SetInputHandler(SessionStreamHandler);
        s.listener->SetAcceptCallback(acceptCallback);
        s.readyToSend = false;
        return true;
    }
    delete s.advertSocket;
    s.advertSocket = nullptr;
    delete s.listener;
    s.listener = nullptr;
    return false;
}

bool netSetFamily(int32_t family)
{
    NetSession& s = g_session;
    if (family == s.family) {
        return true;
    }
    s.family = family;
    if (!SetupPorts()) {
        s.family = 0;
        return false;
    }
    lobbyClearGames();
    return true;
}

void netUpdate()
{
    NetSession& s = g_session;
    if (!s.started) {
        return;
    }
    sockUpdate(&s);
    netCheckStrangers();
    netClockStep();
    netPingUpdate();
    if (due(g_t1, kListTimerMs)) {
        lobbyExpireGames();
    }
    if (due(g_t2, kListTimerMs)) {
        netFlushWatchList();
    }
    if (due(g_t3, kListTimerMs)) {
        netFlushTractorList();
    }
    if (due(g_t4, kShipStateTimerMs)) {
        netBroadcastShipState();
    }
    netAdvertiseTick();
    netRunDueCallbacks();
    CheckConnectDeadline();
}

// ---- Roles and ids ----

void SetHost(bool flag)
{
    g_session.isHost = flag;
    if (flag) {
        g_session.localPlayerId = 0;
        setIdPrefix(0);
    }
}

bool IsHost()
{
    return g_session.isHost;
}

int LocalPlayerId()
{
    return g_session.localPlayerId;
}

void SetLocalPlayerId(int id)
{
    g_session.localPlayerId = static_cast<int16_t>(id);
    setIdPrefix(id);
}

int32_t Family()
{
    return g_session.family;
}

bool IsStarted()
{
    return g_session.started;
}

bool netStartedFromCommandLine()
{
    return g_requests.host || g_requests.join;
}

void netSetInGame(bool flag)
{
    NetSession& s = g_session;
    s.inGame = flag;
    chatFreeLines();
    if (flag) {
        return;
    }
    if (s.PlayerSocketGroup != nullptr) {
        s.PlayerSocketGroup->KillAll("Game Over Man");
        s.PlayerSocketGroup->Clear();
        if (s.hostConnection != nullptr) {
            s.hostConnection->Kill("Game Over Man");
            s.hostConnection = nullptr;
        }
        netClockReset();
    }
    netClearWatchList();
    netClearTractorList();
    netForgetRefusals();
    netDropScriptCallbacks();
    peerconnReset();
    netClockReset();
    netUpdateGameOpen(false);
    lobbyClearGames();
    netPingReset();
}

// ---- Sending ----

void sendToHost(const NetPacket& message)
{
    if (g_session.hostConnection != nullptr) {
        g_session.hostConnection->Send(message);
    }
}

void sendToPlayer(int id, const NetPacket& message)
{
    NetSession& s = g_session;
    if (id == -1) {
        return;
    }
    PacketSockStream* to = s.PlayerSocketGroup != nullptr ? s.PlayerSocketGroup->FindByPlayerId(id) : nullptr;
    if (to != nullptr && id != 0) {
        to->Send(message);
        return;
    }
    if (s.isHost) {
        return;
    }
    // Every message from a client to a player it has no line to goes through the host.
    NetPacket route;
    route.Begin(kNetMsgRouteRequest).WriteShort(static_cast<uint16_t>(id)).WriteMessage(message).Finish();
    sendToHost(route);
}

void sendToAllPlayers(const NetPacket& message)
{
    if (g_session.PlayerSocketGroup != nullptr) {
        g_session.PlayerSocketGroup->SendToAll(message);
    }
}

namespace {

void sendToTeamSide(const NetPacket& message, bool same)
{
    const int local = g_session.localPlayerId;
    for (int i = 0; i < kNetSlots; ++i) {
        if (i != local && SlotState(i) == kSlotHuman && SlotsOnSameTeam(i, local) == same) {
            sendToPlayer(i, message);
        }
    }
}

}  // namespace

void sendToTeam(const NetPacket& message)
{
    sendToTeamSide(message, true);
}

void sendToEnemies(const NetPacket& message)
{
    sendToTeamSide(message, false);
}

void sendToJoined(const NetPacket& message)
{
    if (g_session.AuthSocketGroup != nullptr) {
        g_session.AuthSocketGroup->SendToAll(message);
    }
}

void sendToConnections(const NetPacket& message)
{
    if (g_session.AcceptedSocketGroup != nullptr) {
        g_session.AcceptedSocketGroup->SendToAll(message);
    }
}

void relayToConnections(int senderId, const NetPacket& message)
{
    if (g_session.AcceptedSocketGroup != nullptr) {
        g_session.AcceptedSocketGroup->SendToAllExcept(senderId, message);
    }
}

void relayToHostRouted(const NetPacket& message)
{
    for (int i = 1; i < kNetSlots; ++i) {
        if (SlotHostRouted(i)) {
            sendToPlayer(i, message);
        }
    }
}

void netAdvertise(const char* gameName, bool passwordRequired, bool open)
{
    NetSession& s = g_session;
    NetPacket message;
    message.Begin(kNetMsgAdvertise).WriteString(gameName).WriteBool(passwordRequired).WriteBool(open).Finish();
    if (usesAdvertisements() && s.advertSocket != nullptr) {
        NetAddress to;
        to.SetIPv4(0xFFFFFFFFu, g_advertPort);
        s.advertSocket->Broadcast(to, message.Data(), message.WireSize());
    }
    sendToConnections(message);
}

void netAddAccepted(PacketSockStream* stream)
{
    if (g_session.AcceptedSocketGroup != nullptr) {
        g_session.AcceptedSocketGroup->Add(stream);
    }
}

void netAddAuthorised(PacketSockStream* stream)
{
    if (g_session.AuthSocketGroup != nullptr) {
        g_session.AuthSocketGroup->Add(stream);
    }
}

void KickPlayer(int id)
{
    PacketSockStream* member =
        g_session.AuthSocketGroup != nullptr ? g_session.AuthSocketGroup->FindByPlayerId(id) : nullptr;
    if (member != nullptr) {
        member->Kill("Kicking Player");
    }
}

void netSetGameName(const char* name)
{
    std::snprintf(g_gameName, sizeof g_gameName, "%s", name != nullptr ? name : "");
}

const char* netGameName()
{
    return g_gameName;
}

void netSetGamePassword(const char* password)
{
    std::snprintf(g_gamePassword, sizeof g_gamePassword, "%s", password != nullptr ? password : "");
}

const char* netGamePassword()
{
    return g_gamePassword;
}

bool textInputCharAllowed(int c)
{
    return c >= ' ' && c <= '~';
}

// ---- Game hooks ----

void netStartGame()
{
    netSetInGame(true);
    timeSetRate(lobbyAgreedSettings().gameSpeed);
    motionSyncResetTuning();
    if (g_session.isHost) {
        netUpdateGameOpen(lobbyAgreedSettings().gameType == 1);
    }
}

void netEndGame()
{
    netSetInGame(false);
    timeSetRate(1.0);
    // The program hosts nothing once its game is over: a copy that hosted one and joins the next
    // from the menu takes the new host's answer to its join.
    SetHost(false);
    // A program started for one network game from the command line ends with it.
    if (netStartedFromCommandLine()) {
        mainQuit();
    }
}

// The lobby stops the game clock while it is up, so that the time spent there is not counted. A
// clock the menu had already stopped stays stopped when the lobby closes: the menu resumes it.
// Opening the lobby pauses and resumes once to restart the frame step, so the clock is stopped
// after it (again, when the menu had stopped it).
static bool g_lobbyPausedClock = false;
// The lobby's pages cover the menu's turning column: it stands still while they are up.
static bool g_lobbyPausedColumn = false;

int netLobbyEnter()
{
    g_lobbyPausedClock = mainIsPaused() == 0;
    lobbyOpen();
    if (mainIsPaused() == 0) {
        mainPauseGame(1);
    }
    g_lobbyPausedColumn = lobbyCurrentPage() >= 0 && menuScrollActive() != 0;
    if (g_lobbyPausedColumn) {
        menuScrollPause();
    }
    return 1;
}

int netLobbyLeave()
{
    if (g_lobbyPausedClock) {
        g_lobbyPausedClock = false;
        mainPauseGame(0);
    }
    if (g_lobbyPausedColumn) {
        g_lobbyPausedColumn = false;
        menuScrollResume();
    }
    lobbyClose();
    return 1;
}

// ---- What the rest of the game asks ----

int netIsMultiplayer()
{
    return g_session.inGame ? 1 : 0;
}

void netStartLocalSession(int playerId)
{
    g_session.inGame = true;
    SetLocalPlayerId(playerId < 0 ? 0 : playerId);
    netForgetRefusals();
}

void netEndLocalSession()
{
    g_session.inGame = false;
    SetLocalPlayerId(0);
}

int netProcessQueue()
{
    return netProcessDeferred();
}


void netSendToAll(const NetPacket& message)
{
    sendToAllPlayers(message);
}


int netBasesRepair()
{
    return g_session.inGame && lobbyAgreedSettings().basesRepair ? 1 : 0;
}



void CommandLineJoinGame(const char* host)
{
    if (host == nullptr) {
        std::exit(1);
    }
    g_requests.join = true;
    std::snprintf(g_requests.join_host, sizeof g_requests.join_host, "%s", host);
    lobbySetHostAddress(g_requests.join_host);
}

void CommandLineHostGame()
{
    g_requests.host = true;
}

void CommandLineSetPlayerName(const char* name)
{
    netSetDefaultPlayerName(name);
    // Player names hold at most 24 characters.
    std::snprintf(g_requests.player_name, sizeof g_requests.player_name, "%s", name != nullptr ? name : "");
    g_requests.name_given = true;
}

int IsPlayerNameFromCommandLine()
{
    return g_requests.name_given ? 1 : 0;
}

int IsNetGameFromCommandLine()
{
    return g_requests.host || g_requests.join ? 1 : 0;
}

int IsNetGameFromCommandLine2()
{
    return IsNetGameFromCommandLine();
}

int IsHostFromCommandLine()
{
    return g_requests.host ? 1 : 0;
}

bool CommandLineWaitTimedOut()
{
    const uint32_t now = host_time_ms();
    if (g_requests.wait_start == 0) {
        g_requests.wait_start = now;
        return false;
    }
    if (now < g_requests.wait_start) {
        // The clock wrapped.
        g_requests.wait_start = now - 1;
        return false;
    }
    return now - g_requests.wait_start > 60000u;
}

void QuitGameNow()
{
    if (g_quitHandler != nullptr) {
        g_quitHandler();
        return;
    }
    std::exit(0);
}

void netSetQuitHandler(void (*handler)())
{
    g_quitHandler = handler;
}

void NetNoOp() {}

void netSetDefaultPlayerName(const char* name)
{
    if (g_requests.name_given) {
        return;
    }
    lobbySetPlayerName(name);
}

void netSetDefaultGameName(const char* name)
{
    lobbySetDefaultGameName(name);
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
    return g_session.localPlayerId;
}

// ---- Destroyed systems ----

int netWriteDestroyedSystem(Resource* resource, NetPacket* message)
{
    if (resource != nullptr && message != nullptr && (resource->flags & kResDestroyed) != 0) {
        message->WriteString(resource->name);
    }
    return 0;
}

void netReadDestroyedSystems(NetPacket& message)
{
    uint32_t id = 0;
    message.ReadInt(id);
    Ship* ship = shipFindByNetId(id);
    if (ship == nullptr) {
        return;
    }
    for (;;) {
        char name[64];
        message.ReadString(name);
        if (message.Malformed() || name[0] == '\0') {
            return;
        }
        if (Resource* system = shipFindSystem(ship, name)) {
            resourceDestroy(system, 0);
        }
    }
}
