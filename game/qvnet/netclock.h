// The network clock of a game. The host's millisecond clock is the game's clock; a client asks
// the host for its time (message 14, answered by 15) every 20000 ms and keeps an estimate that
// follows the host smoothly over 100000 ms after each accepted reply and never runs backwards.
// The reply with the best round trip so far wins; the best is aged on every reply so that a
// slower line is accepted again after a while.
#pragma once

#include <cstdint>

class NetPacket;
class PacketSockStream;

struct NetTimeSync {
    uint8_t synced = 0;
    uint8_t requestPending = 0;
    uint32_t sentAt = 0;
    int32_t countdown = 0;
    uint32_t bestRoundTrip = 1000000000u;
    int32_t lastSample = 0;
    int32_t baseOffset = 0;
    int32_t offsetDelta = 0;
    uint32_t sampleTime = 0;
    uint32_t serverTime = 0;
    int32_t currentOffset = 0;
    int32_t lastAdvance = 0;

    // now: the local clock (host_time_ms) in each.
    void Reset(uint32_t now);
    bool RequestDue() const { return requestPending == 0 && countdown <= 0; }
    void MarkSent(uint32_t now);
    void Update(uint32_t now);
    void OnReply(uint32_t hostTime, uint32_t now);
};

constexpr int32_t kNetClockRequestMs = 20000;
constexpr int32_t kNetClockSlewMs = 100000;

NetTimeSync& netTimeSync();

// The session update's clock step: on a synchronised client the estimate moves, a due request
// goes out, and a pending ready message (20) follows.
void netClockStep();
// Forgets the estimate (program start and the end of every game).
void netClockReset();
// A request to the host when one is due.
void SendClockRequest();
// Message 14 (host: answered on the same connection) and 15 (client).
void netClockRequest(PacketSockStream* stream);
void netClockReply(NetPacket& message);
