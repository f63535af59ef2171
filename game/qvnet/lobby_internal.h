// What the lobby's page modules share: the lobby state, the page table's entries and the
// helpers every page uses. Not for the rest of the game (lobby.h is).
#pragma once

#include <cstdint>

#include "game/qvnet/netsession.h"

constexpr int kLobbyPages = 11;
constexpr int kLobbyAddressMax = 255;
constexpr int kLobbyChatLines = 100;
constexpr int kLobbyGamesMax = 64;
// Colours of the page texts (palette indexes of the game palette).
constexpr int kLobbyTextColour = 179;  // pale cyan of the colour cube
constexpr int kLobbyHighlightColour = 210;  // yellow
constexpr int kLobbyInputFont = 110;

struct LobbyState {
    char playerName[kNetNameMax + 1] = "";
    bool playerNameSet = false;
    char defaultGameName[kNetNameMax + 1] = "";
    bool defaultGameNameSet = false;
    char gameName[kNetNameMax + 1] = "";
    char joinPassword[kNetNameMax + 1] = "";
    char passwordEntry[kNetNameMax + 1] = "";
    char hostAddress[kLobbyAddressMax + 1] = "";
    bool hostAddressSet = false;
    bool joinByAddress = false;
    bool connectInProgress = false;
    // When the join request last went out over the present connection (host_time_ms).
    uint32_t joinSentMs = 0;
    uint16_t retries = 0;
    // The password page is shown again because the password typed there was refused.
    bool passwordRefused = false;
    // A client has had the host's settings for the game it is in.
    bool settingsHeard = false;
    bool newGame = false;
    bool subPage = false;
    bool localLock = false;
    int configSlot = -1;
    int page = -1;
    int rememberedWindow = -1;
    bool windowOpen = false;
    // Command-line start: the automatic pages each run once.
    bool autoPage0 = false;
    bool autoPage1 = false;
    bool autoPage2 = false;
    char chatInput[240] = "";
};

LobbyState& lobbyState();

// Page operations, one module per group of pages.
void lobbyPage0Enter();
void lobbyPage1Enter();
void lobbyPage2Enter();
void lobbyPage3Enter();
void lobbyPage4Enter();
void lobbyPage5Enter();
void lobbyPage6Enter();
void lobbyPage7Enter();
void lobbyPage8Enter();
void lobbyPage9Enter();
void lobbyPage10Enter();
int lobbyPage3Frame(int code);
int lobbyPage4Frame(int code);
void lobbyPage8Leave();
void lobbyPage9Leave();
void lobbyPage10Leave();
// The common frame: the controls draw, then take the input code.
int lobbyControlsFrame(int code);
// Empties the control container without running the message box's continuation.
void lobbyControlsLeave();
// The message box "Error" with the text, nothing to run after it.
void lobbyShowError(const char* text);
// Copies at most size - 1 bytes, always terminated; null copies "".
void lobbyCopy(char* out, size_t size, const char* text);
// The set-up page's chat history is shown as these lines.
char** lobbyChatLines();
// The game list's names as the list box shows them.
char*** lobbyGameNamesRef();
int* lobbyGameCountRef();
// The purchase page's edits of its working configuration (group 0 crew, 1 marines).
class ShipConfiguration;
void lobbyPurchaseStepPeople(int group, int delta, int capacity);
void lobbyPurchaseStepExperience(int group, float delta);
ShipConfiguration& lobbyPurchaseConfiguration();
int lobbyPurchaseMaxCrew();
// Ends the program for a command-line start (exit code 0).
void lobbyQuitProgram();
