// The multiplayer lobby: eleven full-screen pages in "network window" while the main menu's
// multiplayer row is active, the lobby state they share (names, address, flags, the working and
// agreed game settings), its answers to the network session (join answer, lost connection,
// advertised games, chat, settings) and its operations on the player slots.
#pragma once

#include <cstdint>

#include "game/qvnet/netaddress.h"

class GameSettings;
class NetPacket;
class PacketSockStream;

// Pages and state. Page ids: 0 name and protocol, 1 game list, 2 game name, 3 set-up, 4
// connecting, 5 password, 6 host address, 7 game starting, 8 campaign choice, 9 quick-match
// settings, 10 ship purchase.
void lobbyOpen();
// The multiplayer row's frame: the current page's frame with the input code, or the code as it
// came when no page is shown.
int lobbyFrame(int code);
void lobbyClose();
// Leaves the current page and enters another; -1 drops the host and closes the window.
void lobbySetScreen(int page);
// The current page (-1 when the lobby is closed).
int lobbyCurrentPage();
bool lobbyLocalLock();
void lobbySetLocalLock(bool on);
// The wrong-password retries of the join now running.
int lobbyRetryCount();
// Forgets every page, flag, name, the game list, the chat and both settings (tests and tools).
void lobbyResetState();
// The lobby's names: the player's (24 characters, "Default" once a page needs one and none was
// set), the game's and the host address typed or given on the command line.
const char* lobbyPlayerName();
const char* lobbyGameName();
const char* lobbyDefaultGameName();
bool lobbyDefaultGameNameSet();
const char* lobbyHostAddress();
// Lobby state written by the command line and the options file.
void lobbySetPlayerName(const char* name);
void lobbySetDefaultGameName(const char* name);
void lobbySetHostAddress(const char* text);
bool lobbyNewGameFlag();
int lobbyConfigSlot();

// Answers to the network session.
// The host's answer to a join: true when the connection to the host stays open.
bool lobbyJoinAnswer(bool passwordOk, bool slotFree, bool open);
// The message box "Connection Failed" with the text; dismissing it goes on as the join pages say.
void lobbyConnectionFailed(const char* text);
// The text of the last failure shown, "" when none.
const char* lobbyLastFailure();
// The game list: advertisements add and renew entries (at most 64), expiry drops those unseen for
// 10 s, a game no longer accepting players leaves at once.
void lobbyGameAdvertised(const char* gameName, const NetAddress& host, bool passwordRequired, bool open);
void lobbyClearGames();
void lobbyExpireGames();
int lobbyGameCount();
const char* lobbyGameEntryName(int index);
void lobbySelectGame(int index);
// The selected entry's host address; false when nothing is selected.
bool lobbySelectedGameAddress(NetAddress* out);

// The set-up page's chat: the 100-line history, lines queued while the host chooses.
void lobbyHandleChat(const char* from, const char* text);
void lobbyAddChatLine(const char* text);
void lobbySendChat(const char* text);
void lobbyResetChat();
// Line i of the history (0 oldest of 100), and the last chat line added, "" when none.
const char* lobbyChatLine(int index);
const char* lobbyLastChatLine();
// Description panel line j (0..7) as last written.
const char* lobbyDescriptionLine(int line);
void lobbyWriteDescription();
void lobbyRefreshSlotRow(int slot);
// Page 10's answer to a slot record or to new settings (-1).
void lobbyPurchaseSlotUpdate(int slot);

// The two game settings records; the agreed one travels as message 30.
GameSettings& lobbyWorkingSettings();
GameSettings& lobbyAgreedSettings();
void lobbySendSettings(PacketSockStream* peer);
void lobbyBroadcastSettings();
void lobbyReceiveSettings(NetPacket& message);
void lobbyResetSettings();
void lobbyNewGameReset();
void lobbyLeaveGame();
int lobbyLoadCampaignShips();
int lobbyLoadQuickMatchShips();
// The script function addShipToScenario: 1 when the ship is in the ship catalogue.
int lobbyAddScenarioShip(int race, const char* shipName, int cost);
// The agreed start script ("" when none).
const char* lobbyGetStartScript();
// The game speed slider: speed from a position in low..high and back, and the text shown.
double lobbySpeedFromSlider(int position, int low, int high);
int lobbySliderFromSpeed(double speed, int low, int high);
void lobbyShowSpeed(double speed, char* out, int size);
// Names shown for the settings' values ("" outside their range).
const char* lobbyDifficultyName(int value);
const char* lobbyVictoryName(int value);
const char* lobbyGameTypeName(int value);

// Slot operations.
void lobbyWriteSlotRecord(int slot, NetPacket& message);
void lobbyBroadcastSlot(int slot);
void lobbySendAllSlots(PacketSockStream* connection);
void lobbySendOwnSlot(int slot);
// slot -1 takes the first open slot; race, ship, team and escort -1 keep the slot's values. The
// slot taken, or -1 (no open slot, or an index outside -1..14).
int lobbyTakeSlot(const char* name, int slot, bool locked, int state, const NetAddress& address, int race, int ship,
                  int team, int escort, bool hostRouted);
void lobbyApplyPlayerSettings(int slot, bool locked, int race, int ship, int team, int escort);
void lobbyClearSlot(int slot);
// The script function's form: no broadcast, no redraw.
void lobbyReleaseSlot(int slot);
void lobbyUnlockAll();
int lobbyFirstOpenSlot();
const char* lobbySlotShipName(int slot);
void lobbyRechooseShips();
// Whether every slot's ship choice still holds under new settings: the same ship lists, and each
// slot in use on a ship of its race's list within the point value.
bool lobbyShipChoicesStand(const GameSettings& before, const GameSettings& after);
// Every slot in use takes the first affordable ship of the new lists, its configuration made anew.
void lobbyChooseShipsAnew();
void lobbyEscortRecheck();
// The lowest team no slot in use has (a new computer slot's team).
int lobbyNewComputerTeam();
// The host's state button on slot 1..14.
void lobbyCycleSlotState(int slot);
// The host's Start: true when the game was started.
bool lobbyCanStart();
// The row of a slot changed (the set-up page redraws it when shown); a count for tools and tests.
void lobbyRedrawSlot(int slot);
uint32_t lobbySlotRedraws();
