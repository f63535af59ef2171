// The ping table of a network game: the round trip to every other human player, measured while
// the overlay ("Toggle ping display") is on, each player pinged again 5000 ms after its answer.
// Requests (66) carry the sender's clock and replies (67) echo it. Main thread only.
#pragma once

#include <cstdint>

class NetPacket;

constexpr uint32_t kPingIntervalMs = 5000;

struct PingEntry {
    uint8_t pinged;
    uint32_t sentTime;
    uint8_t answered;
    uint32_t answerTime;
    uint8_t hasResult;
    uint32_t roundTrip;  // ms
};

void pingSend(int player);
void pingAnswer(int player, uint32_t time);
void pingReceiveReply(int player, uint32_t time);
// Network update: pings every other human player that is due (only while shown).
void pingUpdate();
void pingToggle();
void pingSetShown(bool flag);
bool pingIsShown();
void pingDraw();
void pingAll();
void pingPlayer(int player);
void pingMaybe(int player);
bool pingIsDue(int player);
bool pingIsOtherPlayer(int player);
void pingPrintResponse(int player);
void pingDrawHeader(int row);
// The entry of a player id 0..14 (null otherwise).
const PingEntry* pingEntry(int player);
// Tests and tools: the clock in ms the table reads (null: the system's).
void pingSetClock(uint32_t (*clock)());

// The session's side: update, table resets and the received requests and replies.
void netPingUpdate();
void netPingReset();
void netPingResetPlayer(int id);
void netPingReceive(NetPacket& message, int senderId);
