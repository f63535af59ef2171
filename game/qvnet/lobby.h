// The lobby as the network session sees it: its pages' answers to the session (join answer,
// lost connection, advertised games, chat, settings), its state (page, local lock, the working
// and agreed game settings), and the lobby's operations on the player slots. The pages themselves
// draw and take input elsewhere.
#pragma once

#include <cstdint>

#include "game/qvnet/netaddress.h"

class GameSettings;
class NetPacket;
class PacketSockStream;

// Pages and state.
void lobbyOpen();
void lobbyClose();
void lobbySetScreen(int page);
// The current page (-1 when the lobby is closed).
int lobbyCurrentPage();
bool lobbyLocalLock();
void lobbySetLocalLock(bool on);
// The wrong-password retries of the join now running.
int lobbyRetryCount();
void lobbyResetState();

// Answers to the network session.
// The host's answer to a join: true when the connection to the host stays open.
bool lobbyJoinAnswer(bool passwordOk, bool slotFree, bool open);
void lobbyConnectionFailed(const char* text);
// The text of the last failure shown, "" when none.
const char* lobbyLastFailure();
void lobbyGameAdvertised(const char* gameName, const NetAddress& host, bool passwordRequired, bool open);
void lobbyClearGames();
void lobbyExpireGames();
void lobbyHandleChat(const char* from, const char* text);
void lobbyAddChatLine(const char* text);
// The last chat line added, "" when none.
const char* lobbyLastChatLine();
void lobbyPurchaseSlotUpdate();

// The two game settings records; the agreed one travels as message 30.
GameSettings& lobbyWorkingSettings();
GameSettings& lobbyAgreedSettings();
void lobbySendSettings(PacketSockStream* peer);
void lobbyBroadcastSettings();
void lobbyReceiveSettings(NetPacket& message);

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
