/*
 * Keeps a client's estimate of the host's clock and answers clock requests on the host.
 * SendClockRequest notes when it asked, netClockReply hands the answer to OnReply, and Update
 * turns local time into serverTime, which netGetTime returns. They all share the one g_sync; on
 * the host, and on a client before its first accepted reply, netGetTime gives the local clock.
 */
#include "game/qvnet/netclock.h"

#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "host/host_time.h"
#include "zwk/debug.h"

namespace {

NetTimeSync g_sync = [] {
    NetTimeSync s;
    s.Reset(0);
    return s;
}();

}  // namespace

void NetTimeSync::Reset(uint32_t now)
{
    *this = NetTimeSync{};
    // The sample is dated a full slew period back, so Update takes the whole offset at once
    // instead of blending.
    sampleTime = now - static_cast<uint32_t>(kNetClockSlewMs);
}

void NetTimeSync::MarkSent(uint32_t now)
{
    sentAt = now;
    countdown = kNetClockRequestMs;
    requestPending = 1;
}

void NetTimeSync::Update(uint32_t now)
{
    const int32_t d = static_cast<int32_t>(now - sampleTime);
    int32_t off = baseOffset + offsetDelta;
    if (d < kNetClockSlewMs) {
        // Only the elapsed share of the correction counts: offsetDelta 400 at d 25000 gives 400 *
        // 25000 / 100000 = 100. The 64-bit product keeps a large delta from overflowing.
        off = baseOffset + static_cast<int32_t>(static_cast<int64_t>(offsetDelta) * d / kNetClockSlewMs);
    }
    currentOffset = off;
    const uint32_t target = static_cast<uint32_t>(off) + now;
    const int32_t a = static_cast<int32_t>(target - serverTime);
    lastAdvance = a;
    // When the estimate falls behind serverTime, serverTime stands still until the target passes
    // it, and the countdown stands with it.
    if (a > 0) {
        serverTime = target;
        if (synced != 0) {
            countdown -= a;
        }
    }
}

void NetTimeSync::OnReply(uint32_t hostTime, uint32_t now)
{
    requestPending = 0;
    const uint32_t rt = now - sentAt;
    // Ages the best by about 1/256 plus 1 ms: 512 becomes 515, so a reply after 515 ms still
    // counts and one after 516 does not.
    bestRoundTrip = bestRoundTrip + (bestRoundTrip >> 8) + 1;
    if (rt > bestRoundTrip) {
        return;
    }
    bestRoundTrip = rt;
    // The midpoint of the round trip, in unsigned arithmetic so that it holds at any clock value.
    const uint32_t midpoint = sentAt + rt / 2;
    const int32_t s = static_cast<int32_t>(hostTime - midpoint);
    lastSample = s;
    if (synced != 0) {
        sampleTime = now;
        // The blend starts from the offset in use now, so the clock does not jump.
        baseOffset = currentOffset;
        offsetDelta = s - currentOffset;
        return;
    }
    baseOffset = s;
    offsetDelta = 0;
    Update(now);
    lastAdvance = 0;
    synced = 1;
}

NetTimeSync& netTimeSync()
{
    return g_sync;
}

void SendClockRequest()
{
    NetSession& s = netSession();
    if (s.isHost || !g_sync.RequestDue()) {
        return;
    }
    if (s.hostConnection != nullptr) {
        NetPacket request;
        request.Begin(kNetMsgClockRequest).Finish();
        s.hostConnection->Send(request);
    }
    g_sync.MarkSent(host_time_ms());
}

void netClockStep()
{
    NetSession& s = netSession();
    // Nothing happens here before the first accepted reply, so the first request needs a direct
    // call of SendClockRequest.
    if (s.isHost || g_sync.synced == 0) {
        return;
    }
    g_sync.Update(host_time_ms());
    SendClockRequest();
    if (s.readyToSend) {
        s.readyToSend = false;
        NetPacket ready;
        ready.Begin(kNetMsgReady).Finish();
        sendToHost(ready);
    }
}

void netClockReset()
{
    g_sync.Reset(host_time_ms());
}

void netClockRequest(PacketSockStream* stream)
{
    if (!netSession().isHost || stream == nullptr) {
        return;
    }
    NetPacket reply;
    reply.Begin(kNetMsgClockReply).WriteInt(host_time_ms()).Finish();
    stream->Send(reply);
}

void netClockReply(NetPacket& message)
{
    uint32_t hostTime = 0;
    message.ReadInt(hostTime);
    if (!message.Whole()) {
        debug_print("netClockReply: message 15 dropped: host time\n");
        return;
    }
    if (netSession().isHost || g_sync.requestPending == 0) {
        debug_print("netClockReply: message 15 dropped: not asked\n");
        return;
    }
    g_sync.OnReply(hostTime, host_time_ms());
}

uint32_t netGetTime()
{
    if (!netSession().isHost && g_sync.synced != 0) {
        return g_sync.serverTime;
    }
    return host_time_ms();
}

double netGetTimeSeconds()
{
    return netGetTime() * 0.001;
}

double netSecondsSince(uint32_t time)
{
    // The difference wraps with the clock.
    return static_cast<int32_t>(netGetTime() - time) * 0.001;
}
