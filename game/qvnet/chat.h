// The in-game chat of a network game: the line opened with Enter ("[label]: text_"), its target
// modes (0 all, 1 team, 2 enemies, 3 one player), four macros kept in "options.cfg", the
// history of the last four lines (each gone 10 s after it came), and the garbling of text from
// far or badly equipped ships. Also the host's game advertisement every 5000 ms, and the network
// overlays of the render frame.
#pragma once

#include <cstdint>

class NetPacket;
struct Ship;

constexpr int kChatInputMax = 39;
constexpr int kChatMacroMax = 255;
constexpr int kChatHistory = 4;
constexpr uint32_t kChatExpiryMs = 10000;

// The session glue: key functions, configuration and the render frame.
void netChatDraw();
void netPingDraw();
void netPickListDraw();
void netChatSendMacro(int n);
void netChatEditMacro(int n);
void netChatNextMode();
// A macro read from the configuration: the value's first letter ('T' team, 'E' enemies, other
// all) then the text.
void netChatConfigMacro(int n, const char* value);
void netChatShow(bool flag);
bool netChatIsShown();
// -1 not for the chat, 0 the line closed, 1 taken.
int netChatKey(int code);
void netTogglePingDisplay();
// The ship change prompt: -1 not for the prompt, 0 the prompt closes, 1 taken.
int netShipPromptKey(int code);
bool netShipPromptIsShown();
void netShipPromptShow(bool flag);

void chatSendAll(const char* text);
void chatSendTeam(const char* text);
void chatSendEnemies(const char* text);
void chatSendPlayer(const char* text, int playerId);
void chatSendByMode(const char* text, int mode, int playerId);
void chatSendMacro(int n);
void chatSetMacro(int n, const char* text, int mode);
int chatEditMacro(int n);
// Advances the mode; the previous input length.
int chatCycleMode();
int chatKeyInput(int code);
bool chatIsShown();
void chatShow(bool flag);
void chatClose();
void chatOpen();
void chatDraw();
// Where the history's first line is drawn for lines of that height: y 40, or, while the HUD's
// message box shows across those lines, below it (and below the verbal orders' bar of the
// player's screen when that stands in the way).
int chatHistoryTop(int lineHeight);
int chatMode();
int chatTarget();
const char* chatLabel();
const char* chatInput();
int chatInputLength();
int chatMacroEditing();
// A macro's text, mode and target (tests and tools).
const char* chatMacroText(int n);
int chatMacroMode(int n);

// name null: a line of the game itself. The time the line was added.
uint32_t chatAddLine(const char* name, const char* text);
uint32_t chatAddGarbledLine(const char* name, const char* text, float fraction);
void chatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void chatPrintfBoth(const char* format, ...) __attribute__((format(printf, 1, 2)));
void chatAddLineBoth(const char* text);
void chatFreeLines();
// History entry i (0 oldest .. 3 newest), "" when empty; the newest line.
const char* chatHistoryLine(int i);
const char* chatLastLine();
void chatReceive(NetPacket& message, int senderId);
char chatRandomChar();
bool netNotInSpace();
float chatGarbleFraction(const Ship* ship, float effectiveness);
// The fraction of text garbled over a squared surface distance for a sender's effectiveness.
float chatFractionAt(float distanceSq, float effectiveness);

// The host's game advertisement: the open flag, the 5000 ms advertisement of the update.
void netAdvertiseGame(bool open);
void netAdvertiseGameNow(bool open);
void netSetGameOpen(bool open);
void netUpdateGameOpen(bool open);
bool netGameAdvertisedOpen();
void netAdvertiseTick();
// The network layer stops: the game is no longer open and no advertisement is due.
void netResetAdvertising();
