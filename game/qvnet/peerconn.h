// Peer connections and the game start: the network game phase, the host's Start, the connect
// phase's messages (9 to 12, 54, 62), the connect deadline and the admission of late joiners.
// The peer connections themselves are not made yet: Start goes straight to the set-up of the
// game's connections with the host.
#pragma once

#include <cstdint>

class NetPacket;
class PacketSockStream;

// 0 none, 1 set-up page, 2 connecting peers, 3 waiting for ready, 4 running.
int netGetGamePhase();
void netSetGamePhase(int phase);
bool netJoinedLate();

void HostStartGame();
void OnStartConnecting();
void CheckConnectDeadline();
void LateJoin(PacketSockStream* stream, int id);
void OnHostRouted(int id);
// Messages 9, 10, 11, 12, 54 and 62 of the lobby phase and the game; true when handled.
bool peerconnHandleMessage(PacketSockStream* stream, NetPacket& message);
// Every human slot's connection is taken into the game's group with its in-game handlers.
void TakeConnectionsIntoGame();
