// The network session object and its slot table: the advertisement and listening sockets, the
// client's connection to the host and the five groups of connections, this machine's role and
// player id, the 15 player slots, and the send operations by which every network module
// addresses the host, one player, a team or all players. One global object; main thread only.
#pragma once

#include <cstdint>

#include "game/qvnet/netaddress.h"
#include "game/qvnet/quoll.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipcfg.h"

class NetPacket;
class PacketSockDGRAM;
class PacketSockListenStream;
class PacketSockStream;
class PacketSockGroupStream;
struct Ship;

constexpr uint16_t kNetAdvertPort = 6002;
constexpr uint16_t kNetStreamPort = 6003;
// The ports the session uses: the two above, unless a harness sharing the computer with other
// programs moved them (before netStartup, or VH_NET_PORT naming the advertisement port at
// netStartup; they hold until moved again). The stream port is always the one after the
// advertisement port: a joiner finds the host's from the advertisement's.
uint16_t netAdvertPort();
uint16_t netStreamPort();
void netSetPorts(uint16_t advert);
constexpr int kNetSlots = 15;
constexpr int kNetSlotTexts = 32;
// Names and passwords hold this many characters.
constexpr int kNetNameMax = 24;

// Session message types (the game messages are the dispatcher's).
constexpr uint8_t kNetMsgAdvertise = 2;
constexpr uint8_t kNetMsgJoin = 3;
constexpr uint8_t kNetMsgJoinReply = 4;
constexpr uint8_t kNetMsgLobbyChat = 5;
constexpr uint8_t kNetMsgSlotRecord = 6;
constexpr uint8_t kNetMsgLeave = 7;
constexpr uint8_t kNetMsgSlotSettings = 8;
constexpr uint8_t kNetMsgStartConnecting = 9;
constexpr uint8_t kNetMsgPeerHello = 10;
constexpr uint8_t kNetMsgPeerResult = 11;
constexpr uint8_t kNetMsgConnectResult = 12;
constexpr uint8_t kNetMsgChat = 13;
constexpr uint8_t kNetMsgClockRequest = 14;
constexpr uint8_t kNetMsgClockReply = 15;
constexpr uint8_t kNetMsgRelayed = 16;
constexpr uint8_t kNetMsgConnectionLost = 19;
constexpr uint8_t kNetMsgReady = 20;
constexpr uint8_t kNetMsgScriptCallback = 53;
constexpr uint8_t kNetMsgPlayerJoined = 54;
constexpr uint8_t kNetMsgUnlockAll = 57;
constexpr uint8_t kNetMsgRouteRequest = 61;
constexpr uint8_t kNetMsgHostRouted = 62;
constexpr uint8_t kNetMsgSlotText = 63;
constexpr uint8_t kNetMsgPingRequest = 66;
constexpr uint8_t kNetMsgPingReply = 67;

enum SlotState : int16_t {
    kSlotClosed = 0,
    kSlotOpen = 1,
    kSlotComputer = 2,
    kSlotHuman = 3,
};

struct PlayerSlot {
    char* name = nullptr;  // owned; null reads as ""
    uint8_t locked = 0;
    int16_t state = kSlotOpen;
    int16_t race = 0;
    int16_t ship = 0;
    int16_t team = 0;
    int16_t escortedSlot = -1;
    NetAddress address;
    uint32_t shipNetId = 0;
    uint8_t shipFlag = 0;
    uint8_t hostRouted = 0;
    ShipConfiguration shipConfig;
    char* texts[kNetSlotTexts] = {};  // owned; null when unset
};

class NetSession : public SockManager {
public:
    PacketSockDGRAM* advertSocket = nullptr;
    PacketSockListenStream* listener = nullptr;
    bool isHost = false;
    bool joinPending = false;
    bool readyToSend = false;
    int32_t family = kSockFamilyTCP;
    int16_t localPlayerId = 0;
    bool inGame = false;
    PacketSockStream* hostConnection = nullptr;
    PacketSockGroupStream* AuthSocketGroup = nullptr;
    PacketSockGroupStream* AcceptedSocketGroup = nullptr;
    PacketSockGroupStream* PendingXConnectSocketGroup = nullptr;
    PacketSockGroupStream* XConnectedSocketGroup = nullptr;
    PacketSockGroupStream* PlayerSocketGroup = nullptr;
};

NetSession& netSession();
// The session's five stream groups, made once (netStartup makes them; a harness driving the
// handlers without sockets may make them alone).
void netMakeSocketGroups();

bool SetupPorts();
// 1 TCP/IP, 2 IPX (not on this system: the change fails and the family becomes 0).
bool netSetFamily(int32_t family);

// Roles and ids.
void SetHost(bool flag);
bool IsHost();
int LocalPlayerId();
void SetLocalPlayerId(int id);
int32_t Family();
bool IsStarted();
void netSetInGame(bool flag);
// The program was started for a network game from the command line: no advertisement socket.
bool netStartedFromCommandLine();

// Sending (finished messages only).
void sendToHost(const NetPacket& message);
void sendToPlayer(int id, const NetPacket& message);
void sendToAllPlayers(const NetPacket& message);
void sendToTeam(const NetPacket& message);
void sendToEnemies(const NetPacket& message);
void sendToJoined(const NetPacket& message);
void sendToConnections(const NetPacket& message);
void relayToConnections(int senderId, const NetPacket& message);
void relayToHostRouted(const NetPacket& message);
void netAdvertise(const char* gameName, bool passwordRequired, bool open);
void netAddAccepted(PacketSockStream* stream);
void netAddAuthorised(PacketSockStream* stream);
void KickPlayer(int id);

// The game's name and password (24 characters each, set by the lobby).
void netSetGameName(const char* name);
const char* netGameName();
void netSetGamePassword(const char* password);
const char* netGamePassword();

// The slot table. Slot numbers outside 0..14 read as an empty closed slot and are not written.
PlayerSlot* netSlot(int i);
const char* SlotName(int i);
void SetSlotName(int i, const char* name);
bool SlotLocked(int i);
int SlotState(int i);
void SetSlotState(int i, int state);
int SlotRace(int i);
int SlotShip(int i);
int SlotTeam(int i);
void SetSlotTeam(int i, int team);
int SlotEscortedSlot(int i);
NetAddress SlotAddress(int i);
uint32_t SlotShipNetId(int i);
void SetSlotShipNetId(int i, uint32_t id);
bool SlotShipFlag(int i);
void SetSlotShipFlag(int i, bool flag);
bool SlotHostRouted(int i);
ShipConfiguration* SlotConfiguration(int i);
void SetSlotConfiguration(int i, const ShipConfiguration& configuration);
bool SlotIsHuman(int i);
bool SlotIsPlaying(int i);
bool SlotIsHostRouted(int i);
bool SlotsOnSameTeam(int a, int b);
bool SlotValid(int i);
bool NoOpenSlot();
int SlotOfShip(const Ship* ship);
void ResetSlot(int i);
void ResetAllSlots();
void InitSlotTable();
void FreeSlotTable();
// Stores a copy (nothing when equal byte for byte); unless quiet, tells every player (63).
void SetSlotText(int slot, int index, const char* text, bool quiet);
const char* SlotText(int slot, int index);
// Frees *owned and stores a copy of text (nothing for null).
void ReplaceString(char** owned, const char* text);

// The characters the chat line and the lobby's text inputs accept.
bool textInputCharAllowed(int c);
