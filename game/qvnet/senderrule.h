// Who may send each message type. One table names, for every type, the machines whose message of
// that type is acted on; the lobby's stream handler, the host's player handler, the game-message
// tail and the dispatcher all ask it before they act, so a peer can neither speak for another
// player, slot or ship nor send what only the host sends. A refused message is dropped with one
// debug line per sender and type.
#pragma once

#include <cstdint>

class NetPacket;
class PacketSockStream;

// Sender ids besides the players 0..14 (0 is the host): this machine itself (nothing is
// checked: tests, tools and the replay of local messages), and a connection that has not joined.
constexpr int kNetSenderLocal = -1;
constexpr int kNetSenderStranger = -2;

enum class NetSenderRule : uint8_t {
    kNobody,       // taken from no peer
    kAnyone,       // any connection, joined or not: keepalive, join, leave, clock request
    kJoined,       // any player of the session
    kLobby,        // to the host from a joined player; to a client from the host
    kHost,         // only the host
    kShipOwner,    // the owner of the ship whose network id leads the body
    kOwnerOrHost,  // that owner, or the host
    kToOwner,      // a request to the owner: the sender's own ship or one this machine owns
    kOwnSlot,      // the slot number leading the body is the sender's own; the host any slot
    kSlotShip,     // 50: the host; a player only with its own ship, for a slot not holding another's
    kTakeOver,     // 46: the new id is the sender's, and nobody flies the ship taken over
    kSwitch,       // 59: both network ids are the sender's own (or none)
    kLossReport,   // 19: a player about another player; the host about any pair
    kPeerHello,    // 10: a client's accepted stream; the connect phase's handler checks the rest
};

NetSenderRule netSenderRule(uint8_t type);

// True when the message may be acted on as coming from senderId (a player, kNetSenderLocal or
// kNetSenderStranger). A refusal is logged once per sender and type.
bool netSenderMay(const NetPacket& message, int senderId);

// The sender id of a lobby-phase stream: on a client the host connection is the host (0) and an
// accepted peer stream the player its hello named; on the host a joined connection is its player;
// any other connection is a stranger.
int netStreamSender(const PacketSockStream* stream);
