// Peer connections and the game start: the network game phase, the host's Start, the connect
// phase in which every client opens a stream to every other (hellos 10, reports 11, the result
// 12, host routing 62), its deadline, the hand-over of the connections to the game, and the
// admission of a player who joins a running game (54).
#pragma once

#include <cstdint>

#include "game/qvnet/netaddress.h"

class NetPacket;
class PacketSockStream;

// 0 none, 1 set-up page, 2 connecting peers, 3 waiting for ready, 4 running.
int netGetGamePhase();
void netSetGamePhase(int phase);
bool netGamePhaseAbove2();
bool netGamePhaseConnecting();
bool netJoinedLate();

// The host gives up waiting for reports after this long, a client after twice as long.
constexpr uint32_t kNetConnectDeadlineMs = 30000;

struct PeerEntry {
    int16_t playerId = -1;
    NetAddress address;
    uint8_t connected = 0;
    uint8_t status[15] = {};  // host: the entry's reports on each peer, 0 none, 1 connected, 2 failed
};

// The table of expected peer connections (tests and tools read it).
int peerEntryCount();
const PeerEntry* peerEntry(int index);
int peerEntryIndex(int playerId);
uint32_t peerDeadline();

void HostStartGame();
void OnStartConnecting();
void StartConnecting();
void CheckConnectDeadline();
void LateJoin(PacketSockStream* stream, int id);
void PlayerJoined(int id, bool notify);
void SendLocalShipsTo(int id);
void MakeHostRouted(int id);
void OnHostRouted(int id);
void OnPeerResult(int sender, int peer, bool ok);
void OnConnectPhaseResult(bool success, bool late);
void ConnectPhaseSucceeded();
void ConnectPhaseFailed();
// Messages 9, 10, 11, 12, 54 and 62 of the lobby phase and the game; true when handled.
bool peerconnHandleMessage(PacketSockStream* stream, NetPacket& message);
// Every human slot's connection is taken into the game's group with its in-game handlers; the
// host then counts the players to be ready, a client asks the host's time.
void TakeConnectionsIntoGame();
void TakeConnectionsIntoGameLate();
// Forgets the table and the phase's state (session start and end).
void peerconnReset();
// Tools: this machine makes no peer connection and takes none (the host relays for it).
void peerconnRefusePeers(bool refuse);
