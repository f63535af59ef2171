// The lobby's joining pages: player name and protocol (0), game list (1), game name (2),
// connecting (4), password (5), host address (6) and game starting (7).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "game/base/config.h"
#include "game/qvnet/chat.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/lobby_internal.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/session.h"
#include "host/host_time.h"
#include "zwk/debug.h"

namespace {

// Builds the joining pages' controls and turns their clicks into page changes, session calls and
// join requests. Text inputs work on the buffers in LobbyState, so the click handlers read the
// typed names, passwords and address from there. From the game list one way leads through
// createGame, which makes this program the host; the other leads to the connecting page, whose
// frame function connects once, sends the join and repeats it while no answer has come. After a
// command-line start the Enter functions of pages 0, 1, 2 and 6 go on by themselves, and the
// autoPage flags turn a second automatic pass into a quit.
constexpr uint32_t kJoinResendMs = 2000;
constexpr const char* kNothingSelected = "Choose a game in the list to join.";
constexpr const char* kIpxUnavailable = "IPX/SPX is not available: only TCP/IP is offered.";

// Empty text counts as blank too, because the loop finds nothing to object to: "" and "  " give
// true, " a" gives false. The cast is needed since isspace is undefined for the negative values a
// signed char can have.
bool blankOnly(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p)) == 0) {
            return false;
        }
    }
    return true;
}

// For the player "Ann" this gives "Ann's Game". createGame builds the same text again to find out
// whether the player typed a different name.
void proposedGameName(char* out, size_t size)
{
    // A long player name is cut to the field; one that cannot be formatted leaves it empty.
    if (std::snprintf(out, size, "%s's Game", lobbyState().playerName) < 0 && size > 0) {
        out[0] = '\0';
    }
}

// The buffer has to outlive the page, which is why the callers pass LobbyState fields. The
// capacity includes the terminating zero, hence their "+ 1".
void addInput(int id, int x, int y, int w, int h, int capacity, char* buffer, bool focus)
{
    controlContainer().AddTextInput(id, x, y, w, h, capacity, buffer, focus ? 1 : 0, 0, kLobbyInputFont,
                                    kLobbyTextColour);
}

// ---- Page 0 ----

void chooseProtocol(int family)
{
    LobbyState& s = lobbyState();
    // A refused family ends the choice here: the page stays as it is and the player name is not
    // written to the options.
    if (!netSetFamily(family)) {
        // There is no IPX/SPX network on this system: the player is told, not left guessing.
        if (family == 2) {
            lobbyShowError(kIpxUnavailable);
        }
        return;
    }
    char line[64];
    std::snprintf(line, sizeof line, "defaultPlayerName = %s\n", s.playerName);
    mainWriteConfig("options.cfg", line);
    lobbySetScreen(1);
}

void page0Click(int id)
{
    LobbyState& s = lobbyState();
    if (id == 2) {
        lobbySetScreen(-1);
        return;
    }
    // Only the first character is tested, so " Ann" is refused just like an empty name.
    if (s.playerName[0] == '\0' || s.playerName[0] == ' ') {
        lobbyShowError("You must enter a name to continue.");
        return;
    }
    chooseProtocol(id == 0 ? 2 : 1);
}

// ---- Page 1 ----

void createGame(bool fromOk);

void page1Select(int index)
{
    lobbySelectGame(index);
}

void page1Click(int id)
{
    switch (id) {
    case 0:
        // A connection to a host makes this program a client, which may not open a game of its
        // own. lobbyPage1Enter repeats the test for the command-line start, which does not come
        // through this click.
        if (netSession().hostConnection != nullptr) {
            lobbyShowError("Remote clients cannot create games.");
            return;
        }
        lobbySetScreen(2);
        break;
    case 1: {
        // The address itself is not needed yet. The call only shows whether a game is selected,
        // and connectStep asks for the address again when it connects.
        NetAddress unused;
        if (!lobbySelectedGameAddress(&unused)) {
            lobbyShowError(kNothingSelected);
            return;
        }
        // The reset has to come before page 4: it clears connectInProgress, without which
        // connectStep would do nothing, and joinByAddress, so that the listed game is used instead
        // of a typed address.
        lobbyNewGameReset();
        lobbySetScreen(4);
        break;
    }
    case 2:
        if (Family() == kSockFamilyTCP) {
            lobbySetScreen(6);
        }
        break;
    case 3:
        lobbySetScreen(0);
        break;
    default:
        break;
    }
}

// ---- Page 2 ----

void page2Click(int id)
{
    LobbyState& s = lobbyState();
    if (id == 1) {
        lobbySetScreen(1);
        return;
    }
    // Tested before createGame, so a refused name leaves the session and its settings untouched.
    if (blankOnly(s.gameName)) {
        lobbyShowError("You must enter a name to continue.");
        return;
    }
    createGame(true);
}

// fromOk is true for the page's Ok button and false for the command-line start, whose name was
// proposed by the program and so does not become the player's default.
void createGame(bool fromOk)
{
    LobbyState& s = lobbyState();
    char proposed[64];
    proposedGameName(proposed, sizeof proposed);
    // Only a name that differs from the proposal becomes the default. If Ann keeps "Ann's Game",
    // the flag stays as it was and page 2 proposes a name afresh next time; if she types "Duel",
    // that name is saved and offered again.
    if (fromOk && !s.defaultGameNameSet && std::strcmp(s.gameName, proposed) != 0) {
        s.defaultGameNameSet = true;
    }
    // The password typed on the page survives the reset.
    char password[sizeof s.joinPassword];
    lobbyCopy(password, sizeof password, s.joinPassword);
    lobbyNewGameReset();
    lobbyCopy(s.joinPassword, sizeof s.joinPassword, password);
    if (s.defaultGameNameSet) {
        char line[64];
        std::snprintf(line, sizeof line, "defaultGameName = %s\n", s.gameName);
        mainWriteConfig("options.cfg", line);
    }
    lobbyCopy(s.defaultGameName, sizeof s.defaultGameName, s.gameName);
    // Set before page 3 opens. While it holds, Cancel on a choice page abandons the game, and the
    // first settings are sent without the chat line about ships chosen anew.
    s.newGame = true;
    // Has to follow lobbyNewGameReset, which ends the host role with SetHost(false).
    SetHost(true);
    netSetGameName(s.gameName);
    netSetGamePassword(s.joinPassword);
    netSetGamePhase(1);
    lobbySetScreen(3);
    // Page 3 may have moved on to the scenario choice; slot 0 is the host's either way.
    lobbyTakeSlot(s.playerName, 0, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
    if (ShipConfiguration* config = SlotConfiguration(0)) {
        config->setName(s.playerName);
    }
    lobbyRedrawSlot(0);
    // The game is opened as the last step, when its name, password and phase are set and the host
    // has been given slot 0.
    netSetGameOpen(true);
}

// ---- Pages 4, 5, 6 ----

void connectStep()
{
    LobbyState& s = lobbyState();
    // The page's frame calls this again and again, and the flag lets one attempt through. It also
    // stays set while the password page is shown, so coming back from there reuses the open
    // connection.
    if (s.connectInProgress) {
        return;
    }
    s.connectInProgress = true;
    if (s.joinByAddress) {
        if (!ConnectToHostByText(s.hostAddress, netStreamPort())) {
            // After a command-line start the host may not be up yet. Clearing the flag makes the
            // next frame try again until the wait has timed out.
            if (netStartedFromCommandLine() && !CommandLineWaitTimedOut()) {
                s.connectInProgress = false;
                return;
            }
            lobbyConnectionFailed("Could not connect to host");
            return;
        }
    } else {
        NetAddress host;
        if (!lobbySelectedGameAddress(&host) || !ConnectToHost(host)) {
            lobbyConnectionFailed("Could not connect to host");
            return;
        }
    }
    SendJoin(s.playerName, s.joinPassword);
    s.joinSentMs = host_time_ms();
}

// A host's program listens from its start but answers joins only once it hosts a game: a join
// that reached it before then went unanswered. Until the first answer comes the request goes out
// again every two seconds; after a command-line start the wait for it ends with the 60-second
// wait for the host.
void awaitJoinAnswer()
{
    LobbyState& s = lobbyState();
    NetSession& session = netSession();
    // Asking again needs an attempt under way, an answer still pending, no retry counted and a
    // live connection. If one of these is missing, the call does nothing.
    if (!s.connectInProgress || !session.joinPending || s.retries != 0 || session.hostConnection == nullptr) {
        return;
    }
    if (netStartedFromCommandLine() && CommandLineWaitTimedOut()) {
        // The connection and the pending mark go before the failure is reported, so no request is
        // left waiting for an answer.
        DropHostConnection();
        session.joinPending = false;
        lobbyConnectionFailed("Could not connect to host");
        return;
    }
    const uint32_t now = host_time_ms();
    // The unsigned difference stays right when the millisecond clock wraps: sent at 4294967000 and
    // read at 1704, it gives 2000 and the request goes out again.
    if (now - s.joinSentMs >= kJoinResendMs) {
        debug_print("Connecting: no answer to the join yet, asking again\n");
        SendJoin(s.playerName, s.joinPassword);
        s.joinSentMs = now;
    }
}

void page5Click(int id)
{
    LobbyState& s = lobbyState();
    if (id == 1) {
        s.passwordEntry[0] = '\0';
        // A command-line start has no game list to go back to: like its other ends, it quits.
        if (netStartedFromCommandLine()) {
            lobbyQuitProgram();
            return;
        }
        lobbySetScreen(1);
        return;
    }
    // Copied because joinPassword is what the later requests send, while lobbyPage5Enter empties
    // passwordEntry on each visit.
    lobbyCopy(s.joinPassword, sizeof s.joinPassword, s.passwordEntry);
    if (netSession().hostConnection == nullptr) {
        // The host closed the connection while the password was typed.
        lobbyConnectionFailed("Connection to host lost");
        return;
    }
    // The request goes over the connection that is already open. connectInProgress is still set,
    // so page 4 does not connect a second time.
    SendJoin(s.playerName, s.joinPassword);
    lobbySetScreen(4);
}

// The address is not examined here; connectStep tries it and reports a failure. Clearing
// connectInProgress starts a new attempt, and joinByAddress makes it use the typed text.
void page6Ok()
{
    LobbyState& s = lobbyState();
    s.connectInProgress = false;
    s.joinByAddress = true;
    lobbySetScreen(4);
}

void page6Click(int id)
{
    if (id == 1) {
        lobbySetScreen(0);
        return;
    }
    page6Ok();
}

}  // namespace

void lobbyQuitProgram()
{
    // The page is left first: the purchase page gives back the space it entered.
    lobbyClose();
    QuitGameNow();
}

void lobbyPage0Enter()
{
    LobbyState& s = lobbyState();
    ControlContainer& c = controlContainer();
    c.Load("mp/pressed2.gfx", "mp/unpress2.gfx");
    // "Default" is filled in once at most. Later visits keep what the player typed, even an
    // emptied field.
    if (!s.playerNameSet) {
        lobbyCopy(s.playerName, sizeof s.playerName, "Default");
        // From now on the name is what the player types.
        s.playerNameSet = true;
    }
    for (int i = 0; i < 3; ++i) {
        c.AddButton(i, 197, 198 + 24 * i, 174, 23, kButtonPush, page0Click);
    }
    addInput(0, 227, 123, 98, 16, kNetNameMax + 1, s.playerName, true);
    if (IsNetGameFromCommandLine() != 0) {
        // The first automatic pass moves on to page 1. Being here again means the start was sent
        // back, so the program ends instead of going round once more.
        if (s.autoPage0) {
            QuitGameNow();
            return;
        }
        s.autoPage0 = true;
        chooseProtocol(kSockFamilyTCP);
    }
}

void lobbyPage1Enter()
{
    LobbyState& s = lobbyState();
    ControlContainer& c = controlContainer();
    lobbySelectGame(-1);
    lobbyResetChat();
    // A password typed for an earlier game must not go out with a join to another one.
    s.joinPassword[0] = '\0';
    c.Load("mp/pressed4.gfx", "mp/unpress4.gfx");
    c.AddButton(0, 198, 198, 84, 23, kButtonPush, page1Click);
    c.AddButton(1, 282, 198, 84, 23, kButtonPush, page1Click);
    c.AddButton(2, 366, 198, 84, 23, kButtonPush, page1Click);
    c.AddButton(3, 282, 228, 84, 23, kButtonPush, page1Click);
    c.AddListBox(0, 165, 97, 300, 63, lobbyGameNamesRef(), lobbyGameCountRef(), kLobbyTextColour,
                 kLobbyHighlightColour, kLobbyInputFont, 0, page1Select, nullptr, 0, nullptr, 0);
    c.AttachScrollBar(0, 466, 97, 16, 63, 12, 466, 109, 16, 12);
    // Joining by address works over TCP only; page1Click ignores button 2 otherwise, and its faces
    // are changed to match.
    if (Family() != kSockFamilyTCP) {
        c.SetButtonFaces(2, 300, 300, 300, 330);
    }
    if (IsNetGameFromCommandLine() == 0) {
        return;
    }
    if (IsHostFromCommandLine() != 0) {
        if (s.autoPage1) {
            QuitGameNow();
            return;
        }
        s.autoPage1 = true;
        if (netSession().hostConnection != nullptr) {
            lobbyShowError("Remote clients cannot create games.");
            return;
        }
        lobbySetScreen(2);
    } else if (Family() == kSockFamilyTCP) {
        lobbySetScreen(6);
    }
}

void lobbyPage2Enter()
{
    LobbyState& s = lobbyState();
    ControlContainer& c = controlContainer();
    c.Load("mp/pressed3.gfx", "mp/unpress3.gfx");
    // Without a default name the proposal is rebuilt on each visit, so it follows a player name
    // changed on page 0.
    if (!s.defaultGameNameSet) {
        proposedGameName(s.gameName, sizeof s.gameName);
    }
    lobbyResetChat();
    s.joinPassword[0] = '\0';
    c.AddButton(0, 240, 186, 84, 22, kButtonPush, page2Click);
    c.AddButton(1, 324, 186, 84, 22, kButtonPush, page2Click);
    addInput(0, 312, 123, 98, 16, kNetNameMax + 1, s.gameName, true);
    addInput(1, 312, 148, 98, 13, kNetNameMax + 1, s.joinPassword, false);
    c.MaskTextInput(1);
    if (IsNetGameFromCommandLine() != 0) {
        if (s.autoPage2) {
            QuitGameNow();
            return;
        }
        s.autoPage2 = true;
        // The command line takes the proposed name even when the player has a default one.
        proposedGameName(s.gameName, sizeof s.gameName);
        createGame(false);
    }
}

void lobbyPage4Enter()
{
    controlContainer().Load("mp/connect.gfx", "mp/connect.gfx");
}

int lobbyPage4Frame(int code)
{
    // Both steps below can leave the page, after a failure for instance. The page is therefore
    // checked after each, and page 4's controls do not run once another page is up.
    connectStep();
    if (lobbyCurrentPage() == 4) {
        awaitJoinAnswer();
    }
    if (lobbyCurrentPage() != 4) {
        return code;
    }
    return lobbyControlsFrame(code);
}

void lobbyPage5Enter()
{
    LobbyState& s = lobbyState();
    ControlContainer& c = controlContainer();
    s.passwordEntry[0] = '\0';
    c.Load("mp/pressed8.gfx", "mp/unpress8.gfx");
    c.AddButton(0, 236, 175, 92, 21, kButtonPush, page5Click);
    c.AddButton(1, 340, 175, 92, 21, kButtonPush, page5Click);
    addInput(0, 299, 123, 116, 16, kNetNameMax + 1, s.passwordEntry, true);
    c.MaskTextInput(0);
    if (s.passwordRefused) {
        c.AddText(2, 236, 150, 196, 16, kLobbyInputFont, kLobbyTextColour, "Incorrect password");
    }
}

void lobbyPage6Enter()
{
    LobbyState& s = lobbyState();
    ControlContainer& c = controlContainer();
    c.Load("mp/pressed9.gfx", "mp/unpress9.gfx");
    // Emptied once only, so an address stays between visits. One given beforehand needs
    // hostAddressSet as well, or the command-line start below would go on with an empty text.
    if (!s.hostAddressSet) {
        s.hostAddress[0] = '\0';
        s.hostAddressSet = true;
    }
    c.AddButton(0, 236, 175, 92, 21, kButtonPush, page6Click);
    c.AddButton(1, 340, 175, 92, 21, kButtonPush, page6Click);
    addInput(0, 299, 123, 114, 10, kLobbyAddressMax + 1, s.hostAddress, true);
    if (IsNetGameFromCommandLine() != 0) {
        page6Ok();
    }
}

void lobbyPage7Enter()
{
    controlContainer().Load("mp/gamestrt.gfx", "mp/gamestrt.gfx");
}
