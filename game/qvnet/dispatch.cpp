#include "game/qvnet/dispatch.h"

#include "game/qvnet/motionmsg.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/shipmsg.h"
#include "game/qvnet/sysrep.h"
#include "zwk/debug.h"

namespace {

// The messages whose replication is not carried yet (combat, boarding and movement, slot ships):
// each is taken off the wire whole and left alone, so it never reaches the wrong receiver.
int notCarried(NetPacket& message)
{
    debug_print("netDispatchGameMessage: message %u is not replicated here\n", message.Type());
    return 0;
}

int slotText(NetPacket& message)
{
    SlotTextBody body{};
    if (!netReadSlotText(message, body)) {
        return 0;
    }
    SetSlotText(body.slot, body.index, body.text, true);
    return 1;
}

}  // namespace

bool netDispatchGameMessage(NetPacket& message, int senderId)
{
    switch (message.Type()) {
    case 17:
        netReceiveShipCreated(message, senderId);
        return true;
    case kNetMsgShipMotion:
        netReceiveShipMotion(message);
        return true;
    case kNetMsgCloak:
        netReceiveCloak(message);
        return true;
    case kNetMsgWatchRequest:
        netReceiveWatchRequest(message);
        return true;
    case kNetMsgWatchedSystems:
        netReceiveWatchedSystems(message);
        return true;
    case kNetMsgShipShaking:
        netReceiveShipShaking(message);
        return true;
    case kNetMsgTractor:
        netReceiveTractor(message);
        return true;
    case kNetMsgSystemState:
        netReceiveSystemState(message);
        return true;
    case kNetMsgDeathSeed:
        netReceiveDeathSeed(message);
        return true;
    case kNetMsgShipFlags:
        netReceiveShipFlags(message);
        return true;
    case kNetMsgNewNetId:
        netReceiveNewNetId(message, senderId);
        return true;
    case kNetMsgShipName:
        netReceiveShipName(message);
        return true;
    case kNetMsgAlertLevel:
        netReceiveAlertLevel(message);
        return true;
    case kNetMsgSlotText:
        slotText(message);
        return true;
    case kNetMsgTeam:
        netReceiveTeam(message);
        return true;
    case kNetMsgPeopleGroup:
        netReceivePeopleGroup(message);
        return true;
    // Read and ignored by design: the warp phase, collisions and type 39.
    case 24:
    case 29:
    case 39:
        return true;
    case 25:
    case 26:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 42:
    case 43:
    case 44:
    case 45:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 56:
    case 58:
    case 59:
        notCarried(message);
        return true;
    default:
        debug_print("netDispatchGameMessage: no receiver for message %u\n", message.Type());
        return false;
    }
}
