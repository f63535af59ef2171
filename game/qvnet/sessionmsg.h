// The bodies of the session and lobby messages as they come off the wire, read into checked
// records before anything reaches the slot table: they come from another machine. A reader
// answers false, with a debug line naming the message type and the field, for a body cut short
// or a field outside its range; the message is then dropped.
#pragma once

#include <cstdint>

#include "game/qvnet/netaddress.h"
#include "game/qvnet/shipcfg.h"

class NetPacket;

// Names and passwords: 24 characters; longer ones are cut.
constexpr int kNetNameBuffer = 25;
constexpr int kNetTextBuffer = 256;

struct JoinRequestBody {
    char name[kNetNameBuffer];
    char password[kNetNameBuffer];
};

struct JoinReplyBody {
    char gameName[kNetNameBuffer];
    bool passwordOk;
    bool slotFree;
    bool open;
    int16_t offeredId;  // -1..14
};

struct SlotSettingsBody {
    bool locked;
    int16_t race;
    int16_t ship;
    int16_t team;
    int16_t escort;
    ShipConfiguration config;
};

struct SlotRecordBody {
    int16_t slot;
    char name[kNetNameBuffer];
    bool locked;
    int16_t state;
    NetAddress address;
    int16_t race;
    int16_t ship;
    int16_t team;
    int16_t escort;
    bool hostRouted;
    ShipConfiguration config;
    char texts[32][kNetTextBuffer];
};

struct SlotTextBody {
    int16_t slot;
    int16_t index;
    char text[kNetTextBuffer];
};

struct AdvertBody {
    char gameName[kNetNameBuffer];
    bool passwordRequired;
    bool open;
};

// shipCounts: the ships of each of the 7 races in this machine's agreed lists; a ship index
// must lie inside its race's list (only 0 when the list is empty).
bool netReadJoinRequest(NetPacket& message, JoinRequestBody& body);
bool netReadJoinReply(NetPacket& message, JoinReplyBody& body);
bool netReadSlotSettings(NetPacket& message, SlotSettingsBody& body, const int shipCounts[7]);
bool netReadSlotRecord(NetPacket& message, SlotRecordBody& body, const int shipCounts[7]);
bool netReadSlotText(NetPacket& message, SlotTextBody& body);
bool netReadAdvert(NetPacket& message, AdvertBody& body);
// A player id (0..14) as the first field of messages 16, 19 (client to host), 54, 61 and 62.
bool netReadPlayerId(NetPacket& message, int16_t& id, const char* field);
// Message 19 from the host: two player ids.
bool netReadPlayerPair(NetPacket& message, int16_t& a, int16_t& b);
// The embedded message of 16 and 61.
bool netReadEmbedded(NetPacket& message, NetPacket& embedded);
// The debug line of a dropped message.
void netDropMessage(const char* reader, const NetPacket& message, const char* field);
