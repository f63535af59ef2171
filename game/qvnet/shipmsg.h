// Ship identity, creation and state messages of a network game: created (17), cloak (21), death
// seed (40), flag bits (41), new network id (46), name (55), alert level (60) and team (64), with
// their senders. The top byte of a ship's network id names the machine that owns it; only the
// owner announces a ship (17) or gives it a new id (46), and a receiver takes those from the
// owner alone. Every receiver checks the body before it acts: a bad one is dropped with a debug
// line naming the message type and the field.
#pragma once

#include <cstdint>

class NetPacket;
struct Ship;

constexpr uint8_t kNetMsgShipCreated = 17;
constexpr uint8_t kNetMsgCloak = 21;
constexpr uint8_t kNetMsgDeathSeed = 40;
constexpr uint8_t kNetMsgShipFlags = 41;
constexpr uint8_t kNetMsgNewNetId = 46;
constexpr uint8_t kNetMsgShipName = 55;
constexpr uint8_t kNetMsgAlertLevel = 60;
constexpr uint8_t kNetMsgTeam = 64;

void netWriteShipCreated(NetPacket& message, const Ship* ship);
void netWriteShipFlags(NetPacket& message, const Ship* ship, bool set, uint32_t mask1, uint32_t mask2);
// Message 46: from now on the ship is known by newId (sent by the ship's new owner).
void netSendNewNetId(uint32_t oldId, uint32_t newId);
// The ship becomes this machine's: a new id of this machine, its attached ships set up, message
// 46 (old id, new id) to all, its motion sent and its motion-sync record rebuilt. The new id.
uint32_t netTakeOverShip(Ship* ship);
void netSetShipTeam(Ship* ship, int team);
bool netCollisionDampingEnabled();
void netSetCollisionDamping(bool flag);

// The receivers; senderId is the player the message came from (-1 unknown). 1 when applied.
int netReceiveShipCreated(NetPacket& message, int senderId);
int netReceiveCloak(NetPacket& message);
int netReceiveDeathSeed(NetPacket& message);
int netReceiveShipFlags(NetPacket& message);
int netReceiveNewNetId(NetPacket& message, int senderId);
int netReceiveShipName(NetPacket& message);
int netReceiveAlertLevel(NetPacket& message);
int netReceiveTeam(NetPacket& message);
