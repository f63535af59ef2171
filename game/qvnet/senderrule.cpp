#include "game/qvnet/senderrule.h"

#include <cstdio>

#include "game/qvnet/dispatch.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

using R = NetSenderRule;

// The rule of every message type, by type number; types not named here are taken from nobody.
struct Row {
    uint8_t type;
    R rule;
};

constexpr Row kRows[] = {
    {1, R::kAnyone},        // keepalive
    {2, R::kHost},          // game advertisement
    {3, R::kAnyone},        // join request
    {4, R::kHost},          // join reply
    {5, R::kLobby},         // lobby chat: shown under the sender's slot name
    {6, R::kHost},          // slot record
    {7, R::kAnyone},        // leave
    {8, R::kLobby},         // slot settings: applied to the sender's own slot
    {9, R::kHost},          // start connecting
    {10, R::kPeerHello},    // peer hello
    {11, R::kLobby},        // peer result: counted for the sender
    {12, R::kHost},         // connect result
    {13, R::kJoined},       // chat: shown under the sender's slot name
    {14, R::kAnyone},       // clock request
    {15, R::kHost},         // clock reply
    {16, R::kHost},         // relayed message
    {17, R::kJoined},       // ship created: its id must be the sender's (checked by the receiver)
    {18, R::kShipOwner},    // motion
    {19, R::kLossReport},   // connection lost
    {20, R::kLobby},        // ready
    {21, R::kShipOwner},    // cloak
    {22, R::kJoined},       // watch request
    {23, R::kShipOwner},    // watched systems
    {24, R::kJoined},       // warp phase
    {25, R::kJoined},       // boarding party
    {26, R::kJoined},       // people returned
    {27, R::kShipOwner},    // shaking
    {28, R::kJoined},       // tractor
    {29, R::kJoined},       // collision
    {30, R::kHost},         // game settings
    {31, R::kShipOwner},    // system state
    {32, R::kShipOwner},    // weapon fire
    {33, R::kShipOwner},    // shield flash
    {34, R::kJoined},       // explosion
    {35, R::kToOwner},      // area damage
    {36, R::kJoined},       // shield hit
    {37, R::kToOwner},      // shield drain
    {38, R::kJoined},       // blast damage
    {39, R::kJoined},       // read and ignored
    {40, R::kShipOwner},    // death seed
    {41, R::kShipOwner},    // ship flags
    {42, R::kShipOwner},    // galaxy location
    {43, R::kJoined},       // warp order
    {44, R::kJoined},       // warp to ship
    {45, R::kJoined},       // warp arrival
    {46, R::kTakeOver},     // new network id
    {47, R::kShipOwner},    // system destroyed
    {48, R::kShipOwner},    // system repaired
    {49, R::kJoined},       // damage statistic
    {50, R::kSlotShip},     // slot ship
    {51, R::kJoined},       // sabotage done
    {52, R::kJoined},       // party damage
    {53, R::kJoined},       // script callback
    {54, R::kHost},         // player joined
    {55, R::kOwnerOrHost},  // ship name
    {56, R::kJoined},       // escort link
    {57, R::kHost},         // unlock all
    {58, R::kJoined},       // ship captured
    {59, R::kSwitch},       // ship switch
    {60, R::kOwnerOrHost},  // alert level
    {61, R::kLobby},        // route request
    {62, R::kHost},         // host-routed mark
    {63, R::kOwnSlot},      // slot text
    {64, R::kOwnerOrHost},  // team
    {65, R::kShipOwner},    // people group
    {66, R::kJoined},       // ping request
    {67, R::kJoined},       // ping reply
};

struct Table {
    R rules[256];
    constexpr Table() : rules{}
    {
        for (const Row& row : kRows) {
            rules[row.type] = row.rule;
        }
    }
};
constexpr Table kTable;

// Big-endian fields at a body offset (0 when the body is shorter).
uint32_t bodyInt(const NetPacket& message, int offset)
{
    if (message.BodyLength() < offset + 4) {
        return 0;
    }
    const uint8_t* b = message.Data() + kNetHeaderSize + offset;
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           static_cast<uint32_t>(b[3]);
}

int bodyShort(const NetPacket& message, int offset)
{
    if (message.BodyLength() < offset + 2) {
        return -1;
    }
    const uint8_t* b = message.Data() + kNetHeaderSize + offset;
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] << 8 | b[1]));
}

int ownerOf(uint32_t id)
{
    return static_cast<int>(id >> 24);
}

// No network id, or one of the sender's.
bool noneOrOwn(uint32_t id, int sender)
{
    return id == 0 || ownerOf(id) == sender;
}

// Player 0 is the host: a message from player 0 comes from the host unless this machine is it.
bool fromHost(int sender)
{
    return sender == 0 && (!IsHost() || LocalPlayerId() != 0);
}

// A player flies the ship: this machine's player, or a slot's ship that its player has claimed.
bool flown(uint32_t id)
{
    const Ship* ship = shipFindByNetId(id);
    if (ship != nullptr && ship == shipGetPlayer()) {
        return true;
    }
    for (int i = 0; i < kNetSlots; ++i) {
        if (SlotShipNetId(i) == id && SlotShipFlag(i)) {
            return true;
        }
    }
    return false;
}

// The body is too short for the fields a rule reads: the message's own reader drops it (with its
// "bad length" line), so the rule lets it through.
bool cut(const NetPacket& message, int need)
{
    return message.BodyLength() < need;
}

bool allowed(R rule, const NetPacket& message, int sender)
{
    switch (rule) {
    case R::kNobody:
        return false;
    case R::kAnyone:
    case R::kPeerHello:
        return true;
    case R::kJoined:
        return sender >= 0;
    case R::kLobby:
        return IsHost() ? sender > 0 : sender == 0;
    case R::kHost:
        return fromHost(sender);
    case R::kShipOwner:
        return sender >= 0 && noneOrOwn(bodyInt(message, 0), sender);
    case R::kOwnerOrHost:
        return fromHost(sender) || (sender >= 0 && noneOrOwn(bodyInt(message, 0), sender));
    case R::kToOwner: {
        const uint32_t id = bodyInt(message, 0);
        return sender >= 0 && (noneOrOwn(id, sender) || ownerOf(id) == LocalPlayerId());
    }
    case R::kOwnSlot:
        return fromHost(sender) || (sender >= 0 && (cut(message, 2) || bodyShort(message, 0) == sender));
    case R::kSlotShip: {
        if (fromHost(sender) || (sender >= 0 && cut(message, 7))) {
            return true;
        }
        const uint32_t held = SlotShipNetId(bodyShort(message, 0));
        const uint32_t id = bodyInt(message, 2);
        return sender >= 0 && noneOrOwn(id, sender) && (noneOrOwn(held, sender) || held == id);
    }
    case R::kTakeOver: {
        if (cut(message, 8)) {
            return sender >= 0;
        }
        const uint32_t old = bodyInt(message, 0);
        const uint32_t id = bodyInt(message, 4);
        return sender >= 0 && id != 0 && ownerOf(id) == sender && (ownerOf(old) == sender || !flown(old));
    }
    case R::kSwitch:
        return sender >= 0 && (cut(message, 12) || noneOrOwn(bodyInt(message, 2), sender)) && noneOrOwn(bodyInt(message, 2), sender) && noneOrOwn(bodyInt(message, 8), sender);
    case R::kLossReport: {
        if (fromHost(sender)) {
            return true;
        }
        // A player tells the host which other player it lost; the host is the line it tells it on.
        const int peer = bodyShort(message, 0);
        return IsHost() && sender > 0 && (cut(message, 2) || peer > 0) && peer < kNetSlots && peer != sender;
    }
    }
    return false;
}

// What the debug line of a refusal says.
const char* reason(R rule, const NetPacket& message)
{
    static char text[48];
    switch (rule) {
    case R::kShipOwner:
    case R::kOwnerOrHost:
    case R::kToOwner:
        std::snprintf(text, sizeof text, "ship %08x is not its own", bodyInt(message, 0));
        return text;
    case R::kOwnSlot:
    case R::kSlotShip:
        return "the slot or ship is not its own";
    case R::kTakeOver:
        return "the ship is not its to take";
    case R::kSwitch:
        return "the ships are not its own";
    case R::kLossReport:
        return "bad peer";
    case R::kHost:
    case R::kLobby:
        return "only the host sends it";
    default:
        return "no such message from a player";
    }
}

}  // namespace

NetSenderRule netSenderRule(uint8_t type)
{
    return kTable.rules[type];
}

bool netSenderMay(const NetPacket& message, int senderId)
{
    if (senderId == kNetSenderLocal) {
        return true;
    }
    const uint8_t type = message.Type();
    if (allowed(kTable.rules[type], message, senderId)) {
        return true;
    }
    if (netRefusalIsNew(senderId, type)) {
        if (senderId == kNetSenderStranger) {
            debug_print("netSenderMay: message %u from a connection that has not joined refused\n", type);
        } else {
            debug_print("netSenderMay: message %u from player %d refused: %s\n", type, senderId,
                        reason(kTable.rules[type], message));
        }
    }
    return false;
}

int netStreamSender(const PacketSockStream* stream)
{
    const NetSession& s = netSession();
    if (stream == nullptr) {
        return kNetSenderStranger;
    }
    if (!s.isHost) {
        if (stream == s.hostConnection) {
            return 0;
        }
        return stream->PlayerId() > 0 ? stream->PlayerId() : kNetSenderStranger;
    }
    if (s.AuthSocketGroup != nullptr && s.AuthSocketGroup->Contains(stream)) {
        return stream->PlayerId() >= 0 ? stream->PlayerId() : kNetSenderStranger;
    }
    return kNetSenderStranger;
}
