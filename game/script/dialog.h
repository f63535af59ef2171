// Conversation dialogs of the scripts: a stack of four open levels, each a list of replies with
// their options, run modally by dialogEnd; the reply, option and message windows; the media of
// replies and messages (voice lines, movies, pictures); the queue of crew lines the voice layer
// pumps every frame; the message history text. The script functions that build conversations
// call in here; the game calls the messages, the queue and the switches.
#pragma once

#include <cstdint>

struct ScriptProgram;

// Called with (reply name or null, option index, option score) for every option chosen.
using DialogScoreHook = void (*)(const char* reply, int option, int score);

constexpr int kDialogLevels = 4;
// Dialog flag word.
constexpr int kDialogNoMovies = 0x1;
constexpr int kDialogNoTextForVoice = 0x2;
constexpr int kDialogNoVoice = 0x4;
constexpr int kDialogOneOptPause = 0x8;
constexpr int kDialogNoHistory = 0x10;
// Input codes of the option window: a click, and the two scroll steps.
constexpr int kDialogClickCode = 256;
constexpr int kDialogScrollUpCode = 512;
constexpr int kDialogScrollDownCode = 1024;
// Media kinds.
constexpr int kMediaNone = 0;
constexpr int kMediaVoice = 1;
constexpr int kMediaMovie = 2;
constexpr int kMediaPicture = 3;

// ---- Building (innermost level) ----
// 1 when four levels are open already, else 0.
int dialogStart(ScriptProgram* program);
void dialogSetTitle(const char* title);
// 1 (nothing added) when no level is open, else 0.
int dialogAddReply(const char* name, const char* text);
int dialogAddReplyMedia(const char* name, const char* text, const char* media);
// Each returns 1 without adding when the level has no reply yet (or none is open), else 0.
int dialogAddOptionGoto(const char* text, const char* target);
int dialogAddOptionProc(const char* text, int32_t procedure);
int dialogAddScoredOptionGoto(const char* text, const char* target, int score);
int dialogAddScoredOptionProc(const char* text, int32_t procedure, int score);
int dialogAddOptionGotoMedia(const char* text, const char* target, const char* media);
int dialogAddOptionProcMedia(const char* text, int32_t procedure, const char* media);
int dialogAddScoredOptionGotoMedia(const char* text, const char* target, int score, const char* media);
int dialogAddScoredOptionProcMedia(const char* text, int32_t procedure, int score, const char* media);
// 1 when no reply matches or no level is open.
int dialogGoto(const char* name);
int dialogRestart();
int dialogQuit();
// Runs the innermost level from a position (reply x 65536 + option, -1 the level's own next
// reply): -1 normally, -2 when deferred because a station screen was up.
int dialogEnd(int32_t position);

// ---- Settings ----
void dialogSetReplyWindow(int x, int y, int w, int h, const char* picture);
void dialogSetOptionWindow(int x, int y, int w, int h, const char* picture);
void dialogSetBorder();
// The frame pictures of the reply and option windows; null when none is set.
const char* dialogGetReplyPicture();
const char* dialogGetOptionPicture();
void dialogSetSpacing(int pixels);
void dialogSetReplyColor(float r, float g, float b);
void dialogSetOptionColor(float r, float g, float b);
void dialogSetReplyFlags(int flags);
void dialogSetOptionFlags(int flags);
void dialogSetScrollUp(int a, int b, const char* p1, const char* p2, const char* p3, const char* p4, int flag);
void dialogSetScrollDown(int a, int b, const char* p1, const char* p2, const char* p3, const char* p4, int flag);
void dialogToggleFlags(int mask);
int dialogGetFlags();
void dialogSetScoreHook(DialogScoreHook hook);
// The options file's "subtitle" and "speech" values: 0 sets the matching no-text or no-voice bit,
// any other value clears it, -1 (not in the file) leaves it.
void dialogApplyOptions(int subtitle, int speech);

// ---- Queries and life cycle ----
int32_t dialogGetPosition();
// Index of the innermost open level, -1 when none.
int dialogGetDepth();
// The platform window of the open option window, -1 when none.
int dialogOptionWindow();
// Running dialogs (nesting of dialogEnd).
int dialogRunning();
void dialogInit();
void dialogShutdown();
// Leaving space: as dialogShutdown, but the windows' frame pictures and border stay as they are
// (start-up sets them once for every mission's conversations).
void dialogLeaveSpace();
// Starts the engine again after a shut-down (leaving space shuts it down).
void dialogEnsureStarted();
void dialogForgetProgram(ScriptProgram* program);
// The shell's pause switch and its query (held lines wait while paused).
void dialogSetPaused(int paused);
int dialogIsPaused();
// Closes the innermost level, as on leaving space.
void dialogCloseCurrent();

// ---- Media, messages and the crew-line queue ----
int dialogProbeMedia(const char* name, int mode);
int dialogPlayMedia(const char* name);
int dialogMediaDone(int clickSkips);
void dialogFinishMedia();
void dialogStopMovie();
int dialogShowMessage(const char* speaker, const char* text, int seconds);
int dialogMultimediaMessage(const char* speaker, const char* text, const char* media, int seconds = 0);
int dialogBeginMessage(const char* speaker, const char* text, const char* media);
int dialogPollMessage(int code);
void dialogEndMessage(int stopFirst);
int dialogVoicePlaying();
int dialogGetTextWindow();
void dialogQueueLine(const char* speaker, const char* text, const char* media);
void dialogQueueMessage(const char* speaker, const char* text, const char* media, int a, int b);
void dialogClearQueue();
int dialogQueueLength();
// Every frame, from the voice layer.
void dialogPumpQueue();
void dialogSetActive(int on);
int dialogIsActive();
void dialogSetLineText(int value);
int dialogGetLineText();
void dialogSetMediaWindow(const char* name);
void dialogSetMediaCallback(ScriptProgram* program, int32_t procedure);
// Lines added to the message history (0 when flag 0x10 keeps it out).
int dialogAddHistoryText(const char* text);
void dialogRemoveInfobar();
void dialogEmptyHook();
// The message-history screen of the bridge.
void historyScreen();
// Writes a spoken line's subtitle to the message history.
void subtitleShow(const char* text);
