// Boarding, galaxy movement, warp and escort messages of a network game. A boarding party crosses
// to the machine owning its target (25), which fights the rounds and reports back to the machine
// owning the home ship what the party sabotaged (51), suffered (52) and took (58); marines beamed
// home go back with 26. The home machine keeps its own record of the party in its copy of the
// target so that the reports find it. Locations, warp orders, warp arrivals and escort links of a
// locally owned ship go to whoever must act on them. Receivers drop a bad body with a debug line
// naming type and field.
#pragma once

#include <cstdint>

class NetPacket;
struct BoardingParty;
struct Ship;

constexpr uint8_t kNetMsgWarpPhase = 24;
constexpr uint8_t kNetMsgBoardingParty = 25;
constexpr uint8_t kNetMsgPeopleReturned = 26;
constexpr uint8_t kNetMsgGalaxyLocation = 42;
constexpr uint8_t kNetMsgWarpOrder = 43;
constexpr uint8_t kNetMsgWarpToShip = 44;
constexpr uint8_t kNetMsgWarpArrival = 45;
constexpr uint8_t kNetMsgSabotageDone = 51;
constexpr uint8_t kNetMsgPartyDamage = 52;
constexpr uint8_t kNetMsgEscortLink = 56;
constexpr uint8_t kNetMsgShipCaptured = 58;

// The delay before a received party's first round, in ms.
constexpr uint32_t kNetBoardingStartMs = 5000;

// Phase 0: the ship turns to a clear direction before a warp; 1: inter-system cruise begins.
void netSendWarpPhase(const Ship* ship, int phase);
// Sends up to count of the home ship's healthy marines to the target's owner and records the
// party here; the number sent (0: nothing sent).
int netSendBoardingParty(Ship* homeShip, Ship* targetShip, int count);
// The target's party of the home ship (made first in its list, with the names or the default
// targets, when there is none) gains count healthy marines; start schedules its first round.
BoardingParty* netRecordBoardingParty(Ship* homeShip, Ship* targetShip, int count, const char* const* targets, int n,
                                      bool start);
// Takes up to count people out of the party, category by category, and sends them to the home
// ship's owner; the number taken.
int netReturnPeople(BoardingParty* party, int count);
void netSendSabotageDone(const Ship* targetShip, const BoardingParty* party, int index);
void netSendPartyDamage(const Ship* targetShip, const BoardingParty* party, float damage);
void netSendShipCaptured(const Ship* targetShip, const BoardingParty* party);
void netSendWarpArrival(const Ship* ship);
void netSendEscortAttach(const Ship* leader, const Ship* escort);
void netSendEscortDetach(const Ship* ship);

// Receivers; 1 when applied, 0 when dropped or naming nothing here.
int netReceiveWarpPhase(NetPacket& message);
int netReceiveBoardingParty(NetPacket& message);
int netReceivePeopleReturned(NetPacket& message);
int netReceiveGalaxyLocation(NetPacket& message);
int netReceiveWarpOrder(NetPacket& message);
int netReceiveWarpToShip(NetPacket& message);
int netReceiveWarpArrival(NetPacket& message);
int netReceiveSabotageDone(NetPacket& message);
int netReceivePartyDamage(NetPacket& message);
int netReceiveEscortLink(NetPacket& message);
int netReceiveShipCaptured(NetPacket& message);
