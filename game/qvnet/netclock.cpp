#include "game/qvnet/netclock.h"

#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "host/host_time.h"

void netClockStep()
{
    NetSession& s = netSession();
    if (s.isHost || !s.readyToSend) {
        return;
    }
    s.readyToSend = false;
    NetPacket ready;
    ready.Begin(kNetMsgReady).Finish();
    sendToHost(ready);
}

void netClockReset() {}

void netClockRequest(PacketSockStream* stream)
{
    if (!netSession().isHost || stream == nullptr) {
        return;
    }
    NetPacket reply;
    reply.Begin(kNetMsgClockReply).WriteInt(host_time_ms()).Finish();
    stream->Send(reply);
}

void netClockReply(NetPacket&) {}
