// The lobby's state and its answers to the network session. The pages that show them (game
// list, password page, set-up page, purchase page) come later: until then the page is a number,
// failures and chat are kept as their last line and told to the debug output, and the game list
// keeps nothing.
#include "game/qvnet/lobby.h"

#include <cstdio>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/settings.h"
#include "zwk/debug.h"

namespace {

int g_page = -1;
bool g_localLock = false;
int g_retries = 0;
char g_failure[80] = "";
char g_chatLine[300] = "";
GameSettings g_working;
GameSettings g_agreed;

}  // namespace

void lobbyOpen()
{
    if (!IsStarted()) {
        return;
    }
    g_page = 0;
}

void lobbyClose()
{
    g_page = -1;
}

void lobbySetScreen(int page)
{
    if (page == -1) {
        DropHostConnection();
    }
    g_page = page;
}

int lobbyCurrentPage()
{
    return g_page;
}

bool lobbyLocalLock()
{
    return g_localLock;
}

void lobbySetLocalLock(bool on)
{
    g_localLock = on;
}

int lobbyRetryCount()
{
    return g_retries;
}

void lobbyResetState()
{
    g_page = -1;
    g_localLock = false;
    g_retries = 0;
    g_failure[0] = '\0';
    g_chatLine[0] = '\0';
    g_working.destroy();
    g_working.reset();
    g_agreed.destroy();
    g_agreed.reset();
}

bool lobbyJoinAnswer(bool passwordOk, bool slotFree, bool open)
{
    if (passwordOk && slotFree && open) {
        netSetGamePhase(1);
        lobbySetScreen(3);
        return true;
    }
    const char* reason = "Incorrect password";
    if (!slotFree) {
        reason = "Game full";
    }
    if (!open) {
        reason = "Game closed";
    }
    if (!passwordOk && !netStartedFromCommandLine() && g_retries < 2) {
        ++g_retries;
        lobbySetScreen(5);
        return true;
    }
    CleanupGame();
    lobbyConnectionFailed(reason);
    return false;
}

void lobbyConnectionFailed(const char* text)
{
    std::snprintf(g_failure, sizeof g_failure, "%s", text != nullptr ? text : "");
    debug_print("Connection Failed: %s\n", g_failure);
}

const char* lobbyLastFailure()
{
    return g_failure;
}

void lobbyGameAdvertised(const char*, const NetAddress&, bool, bool) {}

void lobbyClearGames() {}

void lobbyExpireGames() {}

void lobbyHandleChat(const char* from, const char* text)
{
    if (IsHost()) {
        NetPacket message;
        message.Begin(kNetMsgLobbyChat).WriteString(from).WriteString(text).Finish();
        sendToJoined(message);
    }
    char line[300];
    std::snprintf(line, sizeof line, "%s: %s", from, text);
    lobbyAddChatLine(line);
}

void lobbyAddChatLine(const char* text)
{
    std::snprintf(g_chatLine, sizeof g_chatLine, "%s", text != nullptr ? text : "");
    debug_print("lobby chat: %s\n", g_chatLine);
}

const char* lobbyLastChatLine()
{
    return g_chatLine;
}

void lobbyPurchaseSlotUpdate() {}

GameSettings& lobbyWorkingSettings()
{
    return g_working;
}

GameSettings& lobbyAgreedSettings()
{
    return g_agreed;
}

void lobbySendSettings(PacketSockStream* peer)
{
    if (peer == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgGameSettings);
    g_agreed.write(message);
    peer->Send(message.Finish());
}

void lobbyBroadcastSettings()
{
    if (!IsHost()) {
        return;
    }
    g_agreed.assign(g_working);
    NetPacket message;
    message.Begin(kNetMsgGameSettings);
    g_agreed.write(message);
    sendToJoined(message.Finish());
    lobbyRechooseShips();
}

void lobbyReceiveSettings(NetPacket& message)
{
    if (IsHost()) {
        debug_print("lobbyReceiveSettings: message %u dropped: bad direction\n", message.Type());
        return;
    }
    if (gameSettingsReadChecked(message, g_agreed)) {
        g_working.assign(g_agreed);
    }
}
