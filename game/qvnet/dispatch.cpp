#include "game/qvnet/dispatch.h"

#include "game/qvnet/boardmsg.h"
#include "game/qvnet/combatmsg.h"
#include "game/qvnet/motionmsg.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/shipchange.h"
#include "game/qvnet/shipmsg.h"
#include "game/qvnet/sysrep.h"
#include "zwk/debug.h"

#include <bitset>

namespace {

// A ship's state (its motion, systems, people, flags and location, its fire, shield flashes and
// death) is sent only by the machine that owns it. These messages begin with that ship's network
// id, whose top byte is its owner's player id.
bool ownerOnly(uint8_t type)
{
    switch (type) {
    case kNetMsgShipMotion:
    case kNetMsgCloak:
    case kNetMsgWatchedSystems:
    case kNetMsgShipShaking:
    case kNetMsgSystemState:
    case kNetMsgWeaponFire:
    case kNetMsgShieldFlash:
    case kNetMsgDeathSeed:
    case kNetMsgShipFlags:
    case kNetMsgGalaxyLocation:
    case kNetMsgSystemDestroyed:
    case kNetMsgSystemRepaired:
    case kNetMsgPeopleGroup:
        return true;
    default:
        return false;
    }
}

// Requests that only a ship's owner applies; another machine applies the owner's copy alone.
bool ownerRequest(uint8_t type)
{
    return type == kNetMsgAreaDamage || type == kNetMsgShieldDrain;
}

// The network id at the start of the body (0 when the body is shorter).
uint32_t leadingShipId(const NetPacket& message)
{
    if (message.BodyLength() < 4) {
        return 0;
    }
    const uint8_t* b = message.Data() + kNetHeaderSize;
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           static_cast<uint32_t>(b[3]);
}

// Refusals already logged, by sender and type: a peer repeating one is logged once.
std::bitset<kNetSlots * 256> g_refusalLogged;

// False, logged once per sender and type, for a message that changes a ship its sender does not
// own.
bool senderMayChange(const NetPacket& message, int senderId)
{
    const uint8_t type = message.Type();
    if (senderId < 0 || !(ownerOnly(type) || ownerRequest(type))) {
        return true;
    }
    const uint32_t id = leadingShipId(message);
    const int owner = static_cast<int>(id >> 24);
    if (id == 0 || owner == senderId) {
        return true;
    }
    if (ownerRequest(type) && owner == LocalPlayerId()) {
        return true;
    }
    if (netRefusalIsNew(senderId, type)) {
        debug_print("netDispatchGameMessage: message %u from player %d refused: ship %08x is not its own\n", type,
                    senderId, id);
    }
    return false;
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

bool netRefusalIsNew(int senderId, uint8_t type)
{
    const size_t bit = static_cast<size_t>(senderId < 0 ? 0 : senderId % kNetSlots) * 256 + type;
    const bool fresh = !g_refusalLogged.test(bit);
    g_refusalLogged.set(bit);
    return fresh;
}

void netForgetRefusals()
{
    g_refusalLogged.reset();
}

bool netDispatchGameMessage(NetPacket& message, int senderId)
{
    if (!senderMayChange(message, senderId)) {
        return true;
    }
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
    case kNetMsgCollision:
        netReceiveCollision(message);
        return true;
    case kNetMsgWeaponFire:
        netReceiveWeaponFire(message);
        return true;
    case kNetMsgShieldFlash:
        netReceiveShieldFlash(message);
        return true;
    case kNetMsgExplosion:
        netReceiveExplosion(message);
        return true;
    case kNetMsgAreaDamage:
        netReceiveAreaDamage(message);
        return true;
    case kNetMsgShieldHit:
        netReceiveShieldHit(message);
        return true;
    case kNetMsgShieldDrain:
        netReceiveShieldDrain(message);
        return true;
    case kNetMsgBlastDamage:
        netReceiveBlastDamage(message);
        return true;
    case kNetMsgSystemDestroyed:
        netReceiveSystemDestroyed(message);
        return true;
    case kNetMsgSystemRepaired:
        netReceiveSystemRepaired(message);
        return true;
    case kNetMsgDamageStatistic:
        netReceiveDamageStatistic(message);
        return true;
    // Read and ignored by design.
    case kNetMsgIgnored:
        return true;
    case kNetMsgWarpPhase:
        netReceiveWarpPhase(message);
        return true;
    case kNetMsgBoardingParty:
        netReceiveBoardingParty(message);
        return true;
    case kNetMsgPeopleReturned:
        netReceivePeopleReturned(message);
        return true;
    case kNetMsgGalaxyLocation:
        netReceiveGalaxyLocation(message);
        return true;
    case kNetMsgWarpOrder:
        netReceiveWarpOrder(message);
        return true;
    case kNetMsgWarpToShip:
        netReceiveWarpToShip(message);
        return true;
    case kNetMsgWarpArrival:
        netReceiveWarpArrival(message);
        return true;
    case kNetMsgSabotageDone:
        netReceiveSabotageDone(message);
        return true;
    case kNetMsgPartyDamage:
        netReceivePartyDamage(message);
        return true;
    case kNetMsgEscortLink:
        netReceiveEscortLink(message);
        return true;
    case kNetMsgShipCaptured:
        netReceiveShipCaptured(message);
        return true;
    case kNetMsgSlotShip:
        netReceiveSlotShip(message);
        return true;
    case kNetMsgShipSwitch:
        netReceiveShipSwitch(message);
        return true;
    default:
        if (netRefusalIsNew(senderId, message.Type())) {
            debug_print("netDispatchGameMessage: no receiver for message %u\n", message.Type());
        }
        return false;
    }
}
