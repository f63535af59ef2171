// The lobby's flow: the page table, the network window, the state the pages share, the join
// answer and the connection-failure box, and the game list kept from advertisements.
#include "game/qvnet/lobby.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/base/driver.h"
#include "game/qvnet/lobby_internal.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/quoll.h"
#include "game/qvnet/sceninfo.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/settings.h"
#include "game/script/interpret.h"
#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "zwk/debug.h"

namespace {

LobbyState g_state;
char g_failure[80] = "";

// ---- The game list ----

struct GameEntry {
    char* name = nullptr;  // owned
    NetAddress host;
    bool password = false;
    uint32_t seen = 0;
};

GameEntry g_games[kLobbyGamesMax];
char* g_gameNames[kLobbyGamesMax];
int g_gameCount = 0;
int g_selectedGame = -1;

void removeGame(int index)
{
    std::free(g_games[index].name);
    for (int i = index; i + 1 < g_gameCount; ++i) {
        g_games[i] = g_games[i + 1];
        g_gameNames[i] = g_gameNames[i + 1];
    }
    --g_gameCount;
    g_games[g_gameCount] = GameEntry{};
    g_gameNames[g_gameCount] = nullptr;
    if (g_selectedGame >= g_gameCount) {
        g_selectedGame = -1;
    }
    if (g_state.page == 1) {
        controlContainer().MarkForRedraw();
    }
}

bool expired(uint32_t seen, uint32_t now)
{
    if (seen <= now) {
        return seen + 10000u < now;
    }
    // The clock wrapped since the entry was seen.
    return now > 10000u;
}

// ---- Pages ----

struct LobbyPage {
    void (*enter)();
    int (*frame)(int code);
    void (*leave)();
};

const LobbyPage kPages[kLobbyPages] = {
    {lobbyPage0Enter, lobbyControlsFrame, lobbyControlsLeave},
    {lobbyPage1Enter, lobbyControlsFrame, lobbyControlsLeave},
    {lobbyPage2Enter, lobbyControlsFrame, lobbyControlsLeave},
    {lobbyPage3Enter, lobbyPage3Frame, lobbyControlsLeave},
    {lobbyPage4Enter, lobbyPage4Frame, [] {
         lobbyControlsLeave();
         g_state.joinByAddress = false;
     }},
    {lobbyPage5Enter, lobbyControlsFrame, lobbyControlsLeave},
    {lobbyPage6Enter, lobbyControlsFrame, lobbyControlsLeave},
    {lobbyPage7Enter, lobbyControlsFrame, lobbyControlsLeave},
    {lobbyPage8Enter, lobbyControlsFrame, lobbyPage8Leave},
    {lobbyPage9Enter, lobbyControlsFrame, lobbyPage9Leave},
    {lobbyPage10Enter, lobbyControlsFrame, lobbyPage10Leave},
};

void closeWindow()
{
    if (g_state.page >= 0) {
        kPages[g_state.page].leave();
    }
    g_state.page = -1;
    if (g_state.windowOpen) {
        windowDelete("network window");
        g_state.windowOpen = false;
        if (g_state.rememberedWindow >= 0) {
            windowSelectIndex(g_state.rememberedWindow);
            windowShow();
        }
        mainMenuReturnToTitle();
        windowDraw();
    }
    g_state.rememberedWindow = -1;
}

// The button that goes back on each page (its Back, Leave or Cancel), -1 where there is none: the
// connecting page has no button but Escape gives the attempt up (below); the game-starting page
// waits for the network.
constexpr int kEscapeCode = 27;
constexpr int kBackButtons[kLobbyPages] = {2, 3, 1, 4, -1, 1, 1, -1, 1, 1, 1};
// The button Enter clicks on the pages where a name, a password or an address is typed: TCP/IP
// on the player-name page, Ok on the others; -1 where Enter has no such meaning (the set-up
// page's Enter sends the chat line).
constexpr int kEnterCode = 13;
constexpr int kEnterButtons[kLobbyPages] = {1, -1, 0, -1, -1, 0, 0, -1, -1, -1, -1};

void failureDismissed()
{
    if (netStartedFromCommandLine()) {
        lobbyQuitProgram();
        return;
    }
    // A join by address goes back to the address, to be mended or typed anew.
    lobbySetScreen(g_state.joinByAddress ? 6 : 1);
}

// Escape on the connecting page: the attempt (and any connection made for it) is dropped and the
// player goes where a refused join would have taken them.
void giveUpJoining()
{
    debug_print("Connecting: given up\n");
    DropHostConnection();
    netSession().joinPending = false;
    g_state.connectInProgress = false;
    failureDismissed();
}

// Escape, once the page has had the key: over the message box it closes the box (as its click
// does), in help mode it ends help mode, otherwise it clicks the page's back button, so it leaves
// the lobby from the first page and the game from the set-up page.
void escapeKey(int page)
{
    ControlContainer& c = controlContainer();
    if (c.MessageBoxOpen()) {
        c.CloseMessageBox();
        return;
    }
    if (c.HelpMode()) {
        c.SetHelpMode(0);
        return;
    }
    if (page == 4) {
        giveUpJoining();
        return;
    }
    if (const ScreenButton* back = c.FindButton(kBackButtons[page])) {
        back->Click();
    }
}

// Enter, once the page has had the key: over the message box it closes the box, otherwise it
// clicks the page's Ok.
void enterKey(int page)
{
    ControlContainer& c = controlContainer();
    if (c.MessageBoxOpen()) {
        c.CloseMessageBox();
        return;
    }
    if (c.HelpMode() || kEnterButtons[page] < 0) {
        return;
    }
    if (const ScreenButton* ok = c.FindButton(kEnterButtons[page])) {
        ok->Click();
    }
}

}  // namespace

LobbyState& lobbyState()
{
    return g_state;
}

void lobbyCopy(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

int lobbyControlsFrame(int code)
{
    ControlContainer& c = controlContainer();
    c.Draw();
    return c.HandleInput(code);
}

void lobbyControlsLeave()
{
    ControlContainer& c = controlContainer();
    c.continuation = nullptr;
    c.Clear();
}

void lobbyShowError(const char* text)
{
    controlContainer().ShowMessageBox("Error", text, nullptr);
}

// ---- Flow ----

void lobbyOpen()
{
    if (!IsStarted()) {
        windowDraw();
        return;
    }
    g_state.page = 0;
    g_state.rememberedWindow = windowGetCurrent();
    const int slot = windowCreate("network window", 0, 0, kLobbyWidth, kLobbyHeight, 0, 0x14);
    if (slot >= 0) {
        windowSelectIndex(slot);
        windowShow();
        g_state.windowOpen = true;
    }
    mainPauseGame(1);
    mainPauseGame(0);
    // The catalogue and the settings come first: a command-line start passes page 0 on to the
    // game list, the game's creation and the scenario choice before this returns.
    scenarioCatalog().Reload();
    lobbyResetSettings();
    if (g_state.defaultGameNameSet) {
        lobbyCopy(g_state.gameName, sizeof g_state.gameName, g_state.defaultGameName);
    }
    kPages[0].enter();
    interpretStartProgram("netinit.int");
}

int lobbyFrame(int code)
{
    if (g_state.page < 0 || g_state.page >= kLobbyPages) {
        return code;
    }
    const int page = g_state.page;
    const int result = kPages[page].frame(code);
    if (code == kEscapeCode && g_state.page == page) {
        escapeKey(page);
    }
    if (code == kEnterCode && g_state.page == page) {
        enterKey(page);
    }
    return result;
}

void lobbyClose()
{
    closeWindow();
}

void lobbySetScreen(int page)
{
    if (page == -1) {
        DropHostConnection();
        closeWindow();
        return;
    }
    if (page < 0 || page >= kLobbyPages) {
        return;
    }
    if (g_state.page >= 0) {
        kPages[g_state.page].leave();
    }
    g_state.page = page;
    kPages[page].enter();
}

int lobbyCurrentPage()
{
    return g_state.page;
}

bool lobbyLocalLock()
{
    return g_state.localLock;
}

void lobbySetLocalLock(bool on)
{
    g_state.localLock = on;
}

int lobbyRetryCount()
{
    return g_state.retries;
}

const char* lobbyPlayerName()
{
    return g_state.playerName;
}

const char* lobbyGameName()
{
    return g_state.gameName;
}

const char* lobbyDefaultGameName()
{
    return g_state.defaultGameName;
}

bool lobbyDefaultGameNameSet()
{
    return g_state.defaultGameNameSet;
}

const char* lobbyHostAddress()
{
    return g_state.hostAddress;
}

void lobbySetPlayerName(const char* name)
{
    g_state.playerNameSet = true;
    lobbyCopy(g_state.playerName, sizeof g_state.playerName, name);
}

void lobbySetDefaultGameName(const char* name)
{
    g_state.defaultGameNameSet = true;
    lobbyCopy(g_state.gameName, sizeof g_state.gameName, name);
    lobbyCopy(g_state.defaultGameName, sizeof g_state.defaultGameName, g_state.gameName);
}

void lobbySetHostAddress(const char* text)
{
    // Longer addresses are cut to the field.
    g_state.hostAddressSet = true;
    lobbyCopy(g_state.hostAddress, sizeof g_state.hostAddress, text);
}

bool lobbyNewGameFlag()
{
    return g_state.newGame;
}

int lobbyConfigSlot()
{
    return g_state.configSlot;
}

void lobbyResetState()
{
    if (g_state.page >= 0) {
        kPages[g_state.page].leave();
    }
    if (g_state.windowOpen) {
        windowDelete("network window");
    }
    g_state = LobbyState{};
    g_failure[0] = '\0';
    lobbyClearGames();
    lobbyResetChat();
    lobbyWorkingSettings().destroy();
    lobbyWorkingSettings().reset();
    lobbyAgreedSettings().destroy();
    lobbyAgreedSettings().reset();
}

// ---- Join answer and failures ----

bool lobbyJoinAnswer(bool passwordOk, bool slotFree, bool open)
{
    if (passwordOk && slotFree && open) {
        g_state.settingsHeard = false;
        SetHost(false);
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
    // A command-line joiner is asked for the password as well: no switch carries one.
    if (!passwordOk && g_state.retries < 2) {
        ++g_state.retries;
        // The first refusal is of the join made before any password was asked for.
        g_state.passwordRefused = g_state.joinPassword[0] != '\0';
        lobbySetScreen(5);
        return true;
    }
    DropHostConnection();
    CleanupGame();
    lobbyConnectionFailed(reason);
    return false;
}

void lobbyConnectionFailed(const char* text)
{
    lobbyCopy(g_failure, sizeof g_failure, text);
    debug_print("Connection Failed: %s\n", g_failure);
    if (g_state.page < 0) {
        return;
    }
    controlContainer().ShowMessageBox("Connection Failed", g_failure, failureDismissed);
}

const char* lobbyLastFailure()
{
    return g_failure;
}

// ---- The game list ----

void lobbyGameAdvertised(const char* gameName, const NetAddress& host, bool passwordRequired, bool open)
{
    const char* name = gameName != nullptr ? gameName : "";
    if (!open) {
        for (int i = g_gameCount - 1; i >= 0; --i) {
            if (g_games[i].host.Equals(host) && std::strcmp(g_games[i].name, name) == 0) {
                removeGame(i);
            }
        }
        return;
    }
    for (int i = 0; i < g_gameCount; ++i) {
        if (g_games[i].host.Equals(host) && std::strcmp(g_games[i].name, name) == 0) {
            g_games[i].seen = sockNow;
            g_games[i].password = passwordRequired;
            return;
        }
    }
    if (g_gameCount >= kLobbyGamesMax) {
        debug_print("lobbyGameAdvertised: \"%.40s\" dropped: the game list is full\n", name);
        return;
    }
    GameEntry& e = g_games[g_gameCount];
    e.name = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    std::strcpy(e.name, name);
    e.host = host;
    e.password = passwordRequired;
    e.seen = sockNow;
    g_gameNames[g_gameCount] = e.name;
    ++g_gameCount;
    if (g_state.page == 1) {
        controlContainer().MarkForRedraw();
    }
}

void lobbyClearGames()
{
    while (g_gameCount > 0) {
        removeGame(g_gameCount - 1);
    }
    g_selectedGame = -1;
}

void lobbyExpireGames()
{
    for (int i = g_gameCount - 1; i >= 0; --i) {
        if (expired(g_games[i].seen, sockNow)) {
            removeGame(i);
        }
    }
}

int lobbyGameCount()
{
    return g_gameCount;
}

const char* lobbyGameEntryName(int index)
{
    return index >= 0 && index < g_gameCount ? g_games[index].name : "";
}

void lobbySelectGame(int index)
{
    g_selectedGame = index;
}

bool lobbySelectedGameAddress(NetAddress* out)
{
    if (g_selectedGame < 0 || g_selectedGame >= g_gameCount) {
        return false;
    }
    *out = g_games[g_selectedGame].host;
    return true;
}

char*** lobbyGameNamesRef()
{
    static char** names = g_gameNames;
    return &names;
}

int* lobbyGameCountRef()
{
    return &g_gameCount;
}
