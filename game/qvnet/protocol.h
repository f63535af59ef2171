// The session's message handling: the handlers installed on every connection, the join
// handshake, the slot messages of the lobby, leaving, the lost-connection report, the ready count
// that starts the game, the relaying through the host, and the queue that holds game messages
// until the game world exists. Every body from the wire is read into a checked record first
// (sessionmsg.h); a bad one is dropped with a debug line and the connection stays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/qvnet/netaddress.h"

class NetPacket;
class PacketSockDGRAM;
class PacketSockStream;
class Sock;

// The host closes a connection after this many refused passwords.
constexpr int kNetMaxPasswordRefusals = 3;
// A connection that has not joined within this time is closed, and at most this many such
// connections are kept: a new one beyond it closes the one idle longest.
constexpr uint32_t kNetJoinTimeMs = 15000;
// A connection whose password was refused has this long from the refusal to send the next.
constexpr uint32_t kNetPasswordTimeMs = 300000;
constexpr int kNetStrangerLimit = 32;
// Game messages held before the space session exists, in bytes.
constexpr size_t kNetDeferredLimit = 4u << 20;

void SessionStreamHandler(PacketSockStream* stream, const NetAddress& peer, int32_t playerId, NetPacket& message);
void AdvertisementReceiver(PacketSockDGRAM* socket, const NetAddress& from, NetPacket& message);
void HostPlayerHandler(PacketSockStream* stream, const NetAddress& peer, int32_t playerId, NetPacket& message);
void ClientHostHandler(PacketSockStream* stream, const NetAddress& peer, int32_t playerId, NetPacket& message);
void PeerHandler(PacketSockStream* stream, const NetAddress& peer, int32_t playerId, NetPacket& message);

// Reap callbacks (true: delete the stream).
bool HostLostInLobby(Sock* sock);
bool PlayerLeftCallback(Sock* sock);
bool PlayerConnectionLost(Sock* sock);
bool HostConnectionLost(Sock* sock);
bool PeerConnectionLost(Sock* sock);

// Client: connects the host connection, blocking; false when it fails.
bool ConnectToHost(const NetAddress& address);
bool ConnectToHostByText(const char* text, uint16_t port);
void DropHostConnection();
void SendJoin(const char* name, const char* password);
void SendLeave();
void CleanupGame();
void ConnectionLost(int a, int b, bool detectedHere);
// The host's ready barrier: the game starts when no player is awaited.
void HostAllReady();
// The host starts waiting for every player in the game to report ready.
void netStartReadyCount();
int netNotReadyCount();
void HandleGameMessage(NetPacket& message, int senderId);
int netDeferredCount();
size_t netDeferredBytes();
// Closes the accepted connections that have not joined (nor named themselves as a peer) in time,
// and the longest idle of them while there are more than the limit. The session's update and
// every accept run it; the number closed.
int netCheckStrangers();
// Forgets the queue, the ready count and the refusal counts (session start and end).
void protocolReset();
