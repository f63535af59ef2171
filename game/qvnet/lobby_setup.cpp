// The lobby's set-up page (3): the 15 slot rows, the chat with its recipient lists, the
// description of the agreed scenario and settings, and the Settings, IP, Start or Lock Settings,
// Help and Cancel buttons.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "game/base/fontmgr.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/lobby_internal.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/quoll.h"
#include "game/qvnet/sceninfo.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/slot.h"
#include "zwk/debug.h"

namespace {

// Working buffers of the description and the chat line.
constexpr size_t kTextBuffer = 1024;
// Bounds a composed "sender: text" line; snprintf cuts what goes past 499 characters.
constexpr size_t kChatLineBuffer = 500;

// Chat history, oldest line first and newest at the highest index. Each entry is either null or a
// malloc'd string owned by this array, so replacing one means freeing it first.
char* g_chat[kLobbyChatLines];
// The list box takes the addresses of this pointer and of g_chatCount. An array name has no char**
// object to point at, hence the separate variable.
char** g_chatItems = g_chat;
int g_chatCount = kLobbyChatLines;
bool g_chatInitialised = false;
// Set while flushChatQueue runs. It feeds lines back through lobbyAddChatLine, which would
// otherwise start a second flush from inside the first and upset the order of the lines.
bool g_flushing = false;
// Chat that arrived while page 8, 9 or 10 was showing, oldest first, held until page 3 can wrap
// and display it.
std::deque<std::string> g_chatQueue;
char g_lastChat[kChatLineBuffer] = "";
// One buffer for each description row; row j is shown by text control j on page 3.
char g_description[8][kTextBuffer];

// Top of a slot's row in pixels: slot 0 is at 57, slot 2 at 95 and slot 14 at 323.
int rowY(int slot)
{
    return 57 + 19 * slot;
}

// Replaces one history entry with its own copy of text. The old string is freed before the copy is
// made, so text must not point into that same entry, and the entry must be null or come from
// malloc.
void setChatLine(int index, const char* text)
{
    std::free(g_chat[index]);
    g_chat[index] = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(g_chat[index], text);
}

// Fills the history with empty strings so that the list box has no null entry to draw. Later calls
// do nothing until lobbyResetChat clears the flag, which is how the history outlives a visit to
// another page.
void initChat()
{
    if (g_chatInitialised) {
        return;
    }
    for (int i = 0; i < kLobbyChatLines; ++i) {
        setChatLine(i, "");
    }
    g_chatQueue.clear();
    g_chatInitialised = true;
}

void flushChatQueue()
{
    g_flushing = true;
    while (!g_chatQueue.empty()) {
        // A copy, because pop_front destroys the string that front() refers to.
        const std::string text = g_chatQueue.front();
        g_chatQueue.pop_front();
        lobbyAddChatLine(text.c_str());
    }
    g_flushing = false;
}

bool isPage3()
{
    return lobbyCurrentPage() == 3;
}

// A slot button may act: unlocked, the slot in use, and the local player's own slot or, on the
// host, a computer slot.
bool mayEdit(int slot)
{
    if (lobbyLocalLock() || !SlotIsPlaying(slot)) {
        return false;
    }
    return slot == LocalPlayerId() || (IsHost() && SlotState(slot) == kSlotComputer);
}

// Passes on a changed slot. The host broadcasts whichever slot it edited, its own or a computer's;
// a client gets here only with its own slot, since mayEdit refuses it the others.
void sendSlot(int slot)
{
    if (IsHost()) {
        lobbyBroadcastSlot(slot);
    } else {
        lobbySendOwnSlot(slot);
    }
}

// Serves all the buttons of the slot rows. Ids from 900 are the state buttons, one per slot; the
// others are 500 + 10 * slot + field, so 523 is slot 2, field 3, its team button. With 15 slots
// the second range ends at 644 and cannot run into the first.
void slotClick(int id)
{
    if (id >= 900 && id < 900 + kNetSlots) {
        const int slot = id - 900;
        // Slot 0 is left out, so its state cannot be cycled from here.
        if (IsHost() && slot >= 1) {
            lobbyCycleSlotState(slot);
            lobbyRefreshSlotRow(slot);
        }
        return;
    }
    const int slot = (id - 500) / 10;
    const int field = (id - 500) % 10;
    switch (field) {
    case 1:
        if (mayEdit(slot)) {
            SlotNextRace(slot);
            sendSlot(slot);
            lobbyRefreshSlotRow(slot);
        }
        break;
    case 2:
        if (mayEdit(slot)) {
            LobbyState& s = lobbyState();
            // Both values must be set before the screen changes: subPage makes the next entry to
            // page 3 keep the slots, the lock and the typed chat, and configSlot records which
            // slot was clicked.
            s.subPage = true;
            s.configSlot = slot;
            lobbySetScreen(10);
        }
        break;
    case 3:
        if (mayEdit(slot)) {
            SlotNextTeam(slot);
            sendSlot(slot);
            lobbyRefreshSlotRow(slot);
            // Escorts depend on teams, as the escort case below shows by requiring the same team,
            // so a team change calls for another look at them.
            lobbyEscortRecheck();
        }
        break;
    case 4:
        // mayEdit is not used here because the rule is wider: a player who has not locked may
        // change the escort of a computer slot on his own team, without being the host.
        if (!lobbyLocalLock() && SlotState(slot) == kSlotComputer && SlotHasEscortTarget(slot) &&
            SlotsOnSameTeam(slot, LocalPlayerId())) {
            SlotNextEscort(slot);
            // No message carries another slot's settings from a client: only the host sends it.
            if (IsHost()) {
                lobbyBroadcastSlot(slot);
            }
            lobbyRefreshSlotRow(slot);
        }
        break;
    default:
        break;
    }
}

void showAddresses()
{
    uint32_t addresses[16];
    const int n = sockLocalAddresses(addresses, 16);
    for (int i = 0; i < n; ++i) {
        const uint32_t a = addresses[i];
        char line[64];
        // The address is printed from its highest byte to its lowest, so it is taken as a
        // host-order number.
        std::snprintf(line, sizeof line, "%s %d.%d.%d.%d", "IP Address:", static_cast<int>(a >> 24),
                      static_cast<int>((a >> 16) & 255), static_cast<int>((a >> 8) & 255), static_cast<int>(a & 255));
        lobbyAddChatLine(line);
    }
}

void buttonClick(int id)
{
    LobbyState& s = lobbyState();
    switch (id) {
    case 0:
        if (IsHost()) {
            // Marks the trip to the settings page as a detour, so that coming back does not reset
            // the slots.
            s.subPage = true;
            lobbySetScreen(lobbyAgreedSettings().kind == kScenarioQuickMatch ? 9 : 8);
        }
        break;
    case 1:
        showAddresses();
        break;
    case 2:
        if (IsHost()) {
            lobbyCanStart();
        } else if (!s.localLock) {
            // Locking goes one way on this page: no button clears localLock, and a second click
            // does nothing. It is cleared on the next entry that is not a return from a sub-page.
            s.localLock = true;
            if (PlayerSlot* own = netSlot(LocalPlayerId())) {
                // Set before the row is refreshed and the slot is sent, so that both steps come
                // after the change.
                own->locked = 1;
            }
            lobbyRefreshSlotRow(LocalPlayerId());
            lobbySendOwnSlot(LocalPlayerId());
        }
        break;
    case 3:
        controlContainer().SetHelpMode(1);
        break;
    case 4:
        lobbyLeaveGame();
        lobbySetScreen(1);
        break;
    default:
        break;
    }
}

// The longest prefix of text narrower than 180 pixels in the current font.
size_t fitting(const char* text)
{
    const size_t n = std::strlen(text);
    size_t k = 0;
    // Measures ever longer prefixes and stops at the first that reaches 180 pixels, the width of
    // the description's text controls. The result is 0 for empty text or when even the first
    // character is too wide.
    while (k < n && fontTextWidthN(text, static_cast<int>(k + 1)) < 180) {
        ++k;
    }
    return k;
}

void setLine(int line, const char* text)
{
    lobbyCopy(g_description[line], kTextBuffer, text);
}

// Spreads a campaign description over rows 3 to 5. Rows 3 and 4 take as many characters as fit,
// cutting between characters and not at spaces, and row 5 takes all that is left, whatever its
// width.
void splitDescription(const char* text)
{
    // fitting measures in the current font, so the label font is selected for the loop and the
    // caller's font is put back afterwards.
    const int saved = fontGetCurrent();
    fontSelect(kLobbyLabelFont);
    const char* rest = text;
    for (int line = 3; line <= 5; ++line) {
        if (line == 5) {
            setLine(5, rest);
            break;
        }
        const size_t k = fitting(rest);
        if (rest[k] == '\0') {
            setLine(line, rest);
            // The text is used up. The loop goes on with an empty string, so a description that
            // fits row 3 leaves rows 4 and 5 empty.
            rest = "";
            continue;
        }
        char piece[kTextBuffer];
        std::snprintf(piece, sizeof piece, "%.*s", static_cast<int>(k), rest);
        setLine(line, piece);
        rest += k;
    }
    fontSelect(saved);
}

}  // namespace

char** lobbyChatLines()
{
    return g_chat;
}

// Frees the history and forgets queued lines and the last line. Entries stay null until initChat
// runs again, which is why lobbyChatLine tests for null.
void lobbyResetChat()
{
    for (int i = 0; i < kLobbyChatLines; ++i) {
        std::free(g_chat[i]);
        g_chat[i] = nullptr;
    }
    g_chatInitialised = false;
    g_chatQueue.clear();
    g_lastChat[0] = '\0';
}

const char* lobbyChatLine(int index)
{
    return index >= 0 && index < kLobbyChatLines && g_chat[index] != nullptr ? g_chat[index] : "";
}

const char* lobbyLastChatLine()
{
    return g_lastChat;
}

// Takes a chat line to wherever the current page allows. On pages 8, 9 and 10 it is queued; on
// page 3 it is wrapped and scrolled into the history; on other pages it is only logged and kept as
// the last line. Null counts as an empty line.
void lobbyAddChatLine(const char* text)
{
    const char* line = text != nullptr ? text : "";
    const int page = lobbyCurrentPage();
    if (page == 8 || page == 9 || page == 10) {
        // Only the last history's worth of lines could be shown on the return: no more are kept.
        if (g_chatQueue.size() >= static_cast<size_t>(kLobbyChatLines)) {
            g_chatQueue.pop_front();
        }
        g_chatQueue.emplace_back(line);
        return;
    }
    lobbyCopy(g_lastChat, sizeof g_lastChat, line);
    debug_print("lobby chat: %s\n", g_lastChat);
    if (page != 3) {
        return;
    }
    // Lines still waiting are older than this one and must go into the history first.
    if (!g_flushing && !g_chatQueue.empty()) {
        flushChatQueue();
    }
    initChat();
    ControlContainer& c = controlContainer();
    char** wrapped = nullptr;
    // Wraps to list box 0, which must therefore exist already. The array and each string in it
    // belong to this function afterwards and are freed below.
    int n = c.WrapText(0, line, &wrapped);
    if (n <= 0) {
        std::free(wrapped);
        wrapped = nullptr;
        n = 0;
    }
    // When the text wraps to more rows than the history holds, only its last rows are kept.
    const int take = n < kLobbyChatLines ? n : kLobbyChatLines;
    for (int i = 0; i < take; ++i) {
        std::free(g_chat[i]);
    }
    // Moves the remaining pointers down over the freed ones. With a history of 5 and 2 new rows,
    // entries 2 to 4 move to 0 to 2, and the new rows go to 3 and 4.
    for (int i = take; i < kLobbyChatLines; ++i) {
        g_chat[i - take] = g_chat[i];
    }
    for (int i = 0; i < take; ++i) {
        // After the move this entry still holds a pointer that now lives lower down or has been
        // freed. Without the null, setChatLine would free it a second time.
        g_chat[kLobbyChatLines - take + i] = nullptr;
        setChatLine(kLobbyChatLines - take + i, wrapped[n - take + i]);
    }
    for (int i = 0; i < n; ++i) {
        std::free(wrapped[i]);
    }
    std::free(wrapped);
    c.MarkForRedraw();
}

// Shows a message if it is meant for the local player, and on the host first relays it. Text
// before the first colon is a comma-separated recipient list; without a colon the message is for
// everyone.
void lobbyHandleChat(const char* from, const char* text)
{
    const char* sender = from != nullptr ? from : "";
    const char* body = text != nullptr ? text : "";
    if (IsHost()) {
        NetPacket message;
        // Relayed whole, list included, and before any filtering: the host may not be a recipient
        // itself, and each receiver needs the list to decide.
        message.Begin(kNetMsgLobbyChat).WriteString(sender).WriteString(body).Finish();
        sendToJoined(message);
    }
    char line[kChatLineBuffer];
    const char* colon = std::strchr(body, ':');
    if (colon == nullptr) {
        std::snprintf(line, sizeof line, "%s: %s", sender, body);
        lobbyAddChatLine(line);
        return;
    }
    // An empty recipient list addresses nobody, so nothing is shown here.
    if (colon == body) {
        return;
    }
    const int me = LocalPlayerId();
    const char* name = SlotName(me);
    bool shown = false;
    const char* p = body;
    while (p < colon && !shown) {
        const char* end = p;
        while (end < colon && *end != ',') {
            ++end;
        }
        const std::string recipient(p, end);
        char* stop = nullptr;
        const long number = std::strtol(recipient.c_str(), &stop, 10);
        // The whole entry must be a number, counted from 1: "3" means slot 2, while "3x" is not
        // taken as a number.
        if (!recipient.empty() && stop != nullptr && *stop == '\0' && number == me + 1) {
            // One matching entry is enough; this ends the loop, so the line cannot be shown twice.
            shown = true;
        } else if (name[0] != '\0' && strncasecmp(name, recipient.c_str(), recipient.size()) == 0) {
            // A name matches by its beginning, ignoring case, so "bo" reaches a player called Bob.
            shown = true;
        } else if (recipient.size() == 1 &&
                   std::tolower(static_cast<unsigned char>(recipient[0])) == 'a' + SlotTeam(me)) {
            // A single letter names a team: "a" or "A" is team 0, "b" is team 1.
            shown = true;
        }
        // Steps over the comma, or lands on the colon and ends the loop.
        p = end < colon ? end + 1 : colon;
    }
    if (!shown) {
        return;
    }
    // The recipient list is dropped from the displayed line: "2,b:go" from Ann becomes "Ann: go".
    std::snprintf(line, sizeof line, "%s: %s", sender, colon + 1);
    lobbyAddChatLine(line);
}

// The host handles its own message directly, which also relays it. A client only sends to the host
// and adds nothing to its own chat here.
void lobbySendChat(const char* text)
{
    if (IsHost()) {
        lobbyHandleChat(lobbyPlayerName(), text);
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgLobbyChat).WriteString(lobbyPlayerName()).WriteString(text).Finish();
    sendToHost(message);
}

const char* lobbyDescriptionLine(int line)
{
    return line >= 0 && line < 8 ? g_description[line] : "";
}

// Rebuilds the eight description rows from the agreed settings and puts them into text controls 0
// to 7. Those controls belong to page 3, so on other pages it does nothing.
void lobbyWriteDescription()
{
    if (!isPage3()) {
        return;
    }
    const GameSettings& a = lobbyAgreedSettings();
    char text[kTextBuffer];
    // Cleared first because not every path fills every row: a campaign missing from the catalog
    // leaves rows 2 to 5 unset, and they would keep old text.
    for (auto& line : g_description) {
        line[0] = '\0';
    }
    if (a.kind == kScenarioQuickMatch) {
        const ScenarioData* q = scenarioCatalog().ByKind(kScenarioQuickMatch, a.quickMatchIndex);
        std::snprintf(text, sizeof text, "Scenario Type: %s", "Quick Match");
        setLine(0, text);
        std::snprintf(text, sizeof text, "Star System: %s", q != nullptr ? q->GetName().c_str() : "");
        setLine(1, text);
        setLine(2, q != nullptr ? q->GetDesc().c_str() : "");
        // Stands for every condition other than 1 and 2. Condition 1 with a killGoal of 10 gives
        // "10 Kills".
        char victory[64] = "Conquest";
        if (a.victoryCondition == 1) {
            std::snprintf(victory, sizeof victory, "%d Kills", a.killGoal);
        } else if (a.victoryCondition == 2) {
            std::snprintf(victory, sizeof victory, "%d Minutes", a.timeLimit);
        }
        std::snprintf(text, sizeof text, "Victory Conditions: %s", victory);
        setLine(3, text);
        std::snprintf(text, sizeof text, "Game Type: %s", lobbyGameTypeName(a.gameType));
        setLine(4, text);
        std::snprintf(text, sizeof text, "Difficulty Level: %s", lobbyDifficultyName(a.difficulty));
        setLine(5, text);
        std::snprintf(text, sizeof text, "Bases Repair: %s", a.basesRepair ? "Yes" : "No");
        setLine(6, text);
    } else {
        const ScenarioData* cmp = scenarioCatalog().ByKind(kScenarioCampaign, a.campaignIndex);
        std::snprintf(text, sizeof text, "Scenario Type: %s", "Campaign");
        setLine(0, text);
        setLine(1, "Scenario Instructions:");
        if (cmp != nullptr) {
            setLine(2, cmp->GetName().c_str());
            // Descriptions longer than the buffer are cut to it.
            char desc[kTextBuffer];
            lobbyCopy(desc, sizeof desc, cmp->GetDesc().c_str());
            splitDescription(desc);
        }
        std::snprintf(text, sizeof text, "Difficulty Level: %s", lobbyDifficultyName(a.difficulty));
        setLine(6, text);
    }
    std::snprintf(text, sizeof text, "Speed: %3.3f", a.gameSpeed);
    setLine(7, text);
    ControlContainer& c = controlContainer();
    for (int j = 0; j < 8; ++j) {
        c.SetText(j, g_description[j], 0);
    }
    c.MarkForRedraw();
}

// Brings one row's controls in line with the slot's current state. It changes no slot data and
// returns at once off page 3 or for an invalid slot, so callers need not check first.
void lobbyRefreshSlotRow(int slot)
{
    if (!isPage3() || !SlotValid(slot)) {
        return;
    }
    ControlContainer& c = controlContainer();
    const int state = SlotState(slot);
    const bool inUse = SlotIsPlaying(slot);
    const char* name = state == kSlotHuman ? SlotName(slot) : state == kSlotComputer ? "Computer" : "";
    c.SetText(500 + 10 * slot, name, SlotLocked(slot) ? kLobbyHighlightColour : kLobbyTextColour);
    c.SetButtonLabel(501 + 10 * slot, inUse ? SlotRaceName(slot) : "");
    c.SetButtonLabel(502 + 10 * slot, lobbySlotShipName(slot));
    // A one-letter string, 'A' for team 0; for a slot not in use the first character is the
    // terminator, which leaves the button blank.
    char team[2] = {inUse ? static_cast<char>('A' + SlotTeam(slot)) : '\0', '\0'};
    c.SetButtonLabel(503 + 10 * slot, team);
    const int escorted = SlotEscortedSlot(slot);
    char escort[2] = {state == kSlotComputer && escorted >= 0 ? static_cast<char>('1' + escorted) : '\0', '\0'};
    c.SetButtonLabel(504 + 10 * slot, escort);
    int y = 78;
    const char* word = "Closed";
    if (state == kSlotOpen) {
        y = 96;
        word = "Open";
    } else if (state == kSlotComputer) {
        y = 115;
        // "Boot" is offered only on the host and not for slot 0, matching the slots whose state
        // slotClick lets the host cycle.
        word = "Computer";
    } else if (state == kSlotHuman && IsHost() && slot != 0) {
        y = 153;
        word = "Boot";
    }
    c.SetButtonPicture(900 + slot, 3, y, 17, 15);
    c.SetHelp(kHelpButton, 900 + slot, word, word);
    c.MarkForRedraw();
}

// Builds the page. A fresh entry resets the slots, the typed chat and the lock; a return from a
// sub-page, marked by subPage, keeps them. Controls are created first, then filled, and only then
// is the waiting chat flushed.
void lobbyPage3Enter()
{
    LobbyState& s = lobbyState();
    ControlContainer& c = controlContainer();
    c.Load("mp/pressed1.gfx", "mp/unpress1.gfx");
    if (!s.subPage) {
        ResetAllSlots();
    }
    // Must come before the list box is added, since the box reads the history through g_chatItems.
    initChat();
    if (!s.subPage) {
        s.chatInput[0] = '\0';
        s.localLock = false;
    }
    struct Button {
        int id, x, y, w, h;
        const char* help;
    };
    const Button buttons[] = {{0, 500, 121, 76, 16, "Settings"},
                              {1, 450, 399, 59, 19, "IP"},
                              {2, 510, 339, 91, 20, IsHost() ? "Start" : "Lock Settings"},
                              {3, 600, 400, 30, 18, "Help"},
                              {4, 516, 370, 77, 18, "Cancel"}};
    for (const Button& b : buttons) {
        c.AddButton(b.id, b.x, b.y, b.w, b.h, kButtonPush, buttonClick);
        c.SetHelp(kHelpButton, b.id, b.help, b.help);
    }
    // On a client this button locks settings instead of starting the game, so it gets different
    // faces.
    if (!IsHost()) {
        c.SetButtonFaces(2, 510, 310, 510, 287);
    }
    c.AddListBox(0, 103, 366, 298, 61, &g_chatItems, &g_chatCount, kLobbyTextColour,
                 kLobbyHighlightColour, kLobbyInputFont, 1, nullptr, nullptr, 0, nullptr, 0);
    c.AttachScrollBar(0, 402, 366, 16, 61, 12, 402, 378, 16, 12);
    c.SetHelp(kHelpListBox, 0, "Chat", "Chat");
    c.AddTextInput(0, 50, 444, 298, 12, 240, s.chatInput, 1, 1, kLobbyInputFont, kLobbyTextColour);
    c.SetHelp(kHelpTextInput, 0, "Chat Input", "Chat Input");
    for (int i = 0; i < kNetSlots; ++i) {
        // The ids built here are the ones slotClick takes apart again, so the two must change
        // together.
        const int y = rowY(i);
        c.AddText(500 + 10 * i, 34, y + 5, 67, 16, kLobbyInputFont, kLobbyTextColour, "");
        c.SetHelp(kHelpText, 500 + 10 * i, "Player Name", "Player Name");
        c.AddButton(900 + i, 3, y, 17, 15, kButtonPush, slotClick);
        c.SetButtonHighlight(900 + i, 0);
        const Button row[] = {{501 + 10 * i, 103, y, 53, 19, "Race"},
                              {502 + 10 * i, 166, y, 103, 19, "ship"},
                              {503 + 10 * i, 277, y, 84, 19, "Team"},
                              {504 + 10 * i, 378, y, 41, 19, "Escorts"}};
        for (const Button& b : row) {
            c.AddButton(b.id, b.x, b.y, b.w, b.h, kButtonPush, slotClick);
            c.SetHelp(kHelpButton, b.id, b.help, b.help);
        }
    }
    for (int j = 0; j < 8; ++j) {
        c.AddText(j, 442, 150 + 16 * j, 180, 16, kLobbyInputFont, kLobbyTextColour, "");
    }
    for (int i = 0; i < kNetSlots; ++i) {
        lobbyRefreshSlotRow(i);
    }
    lobbyWriteDescription();
    // Comes after the list box is added, because adding a line wraps it to that box.
    flushChatQueue();
    // The mark has served its purpose; left set, it would make the next fresh entry skip the
    // resets.
    s.subPage = false;
    // A host with a new game goes straight on to the settings page. subPage is set again so that
    // the return counts as a detour.
    if (IsHost() && s.newGame) {
        s.subPage = true;
        lobbySetScreen(lobbyAgreedSettings().kind == kScenarioQuickMatch ? 9 : 8);
    }
}

// Handles one frame's input. Code 13, the Enter key, sends the typed line; other codes go straight
// to the controls.
int lobbyPage3Frame(int code)
{
    if (code == 13) {
        LobbyState& s = lobbyState();
        char text[sizeof s.chatInput];
        // Copied before the input is cleared, since the text control edits s.chatInput itself.
        lobbyCopy(text, sizeof text, s.chatInput);
        controlContainer().ClearTextInput(0);
        s.chatInput[0] = '\0';
        if (text[0] != '\0') {
            lobbySendChat(text);
        }
        // If the page is no longer 3 after sending, its controls are not run for this frame.
        if (lobbyCurrentPage() != 3) {
            return 0;
        }
        // The key has been used, so the controls get 0 in its place.
        return lobbyControlsFrame(0);
    }
    return lobbyControlsFrame(code);
}
