// Ship systems replication of a network game: the owner of a ship sends the fields of its
// systems that changed since they were last sent (message 31, a round-robin pass every 300 ms,
// or one system at once), its two people groups when their hash changes (65), the top-level
// systems of a watched ship to the machine whose ship targets it (22 asks, 23 answers) and its
// tractor links (28). Two lists of ship pairs are refreshed every 2000 ms. Receivers check every
// index, path and field: a bad one ends the message with a debug line naming type and field.
#pragma once

#include <cstdint>

class NetPacket;
struct Object3D;
struct PeopleGroup;
struct Resource;
struct Ship;

constexpr uint8_t kNetMsgWatchRequest = 22;
constexpr uint8_t kNetMsgWatchedSystems = 23;
constexpr uint8_t kNetMsgTractor = 28;
constexpr uint8_t kNetMsgSystemState = 31;
constexpr uint8_t kNetMsgPeopleGroup = 65;

constexpr uint8_t kNetFieldsEnd = 253;
constexpr uint8_t kNetFieldsStart = 254;
constexpr uint8_t kNetMessageEnd = 255;

// Builds message 31 for the system and its subtree, as many messages as the changed fields need
// (each under the message size limit), hands each to emit and returns the blocks written.
using NetEmitFn = void (*)(const NetPacket& message, void* context);
int netWriteSystemState(const Resource* top, NetEmitFn emit, void* context);
// netWriteSystemState to all players (in a network game; 0 otherwise).
int netSendSystemState(const Resource* resource);
// The field entries of every changed field and 253; each written value becomes the last sent.
void netWriteChangedFields(NetPacket& message, Resource* resource);
// The 64-bit hash of a people group's counts and factors.
uint64_t netPeopleHash(const PeopleGroup& group);
// Message 65 for the ship's group 0 (crew) or 1 (the second group).
void netWritePeopleGroup(NetPacket& message, const Ship* ship, int group);
// Message 23 for a watched ship: the changed efficiency, flags and charge of its top-level
// systems; false (nothing written) when none changed.
bool netWriteWatchedSystems(NetPacket& message, Ship* watched);

// Receivers; 1 when the message was read whole and acted on.
int netReceiveSystemState(NetPacket& message);
int netReceiveWatchedSystems(NetPacket& message);
int netReceiveWatchRequest(NetPacket& message);
int netReceivePeopleGroup(NetPacket& message);
int netReceiveTractor(NetPacket& message);

// The 300 ms pass: people groups of every local networked ship, then at most one message 31.
void netBroadcastShipState();
void netSetWatch(const Ship* watcher, const Ship* watched);
void netSendTractor(Ship* ship, Ship* tractored, int state, const Object3D* beam);
// The 2000 ms passes over the two pair lists, and their clearing.
void netFlushWatchList();
void netFlushTractorList();
void netClearWatchList();
void netClearTractorList();
int netWatchPairCount();
int netTractorLinkCount();

void netResetShipSystemsSent(Ship* ship);
void netResetAllSystemsSent();
