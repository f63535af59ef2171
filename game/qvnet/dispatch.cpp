/*
 * Hands each game message to the one receiver for its type, after checking that its sender may
 * send it. The result tells the caller whether the type belongs here, not whether the message took
 * effect: a message refused by the sender check or dropped by its receiver still gives true. Types
 * the session handles, and those outside 17..65, skip the sender check and come out as false. A
 * table with one bit per sender and type keeps a repeated refusal from being logged again until it
 * is cleared.
 */
#include "game/qvnet/dispatch.h"

#include "game/qvnet/boardmsg.h"
#include "game/qvnet/combatmsg.h"
#include "game/qvnet/motionmsg.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/senderrule.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/shipchange.h"
#include "game/qvnet/shipmsg.h"
#include "game/qvnet/sysrep.h"
#include "zwk/debug.h"

#include <bitset>

namespace {

// Refusals already logged, by sender (the players, then one entry for every connection that has
// not joined) and type: a peer repeating one is logged once.
std::bitset<(kNetSlots + 1) * 256> g_refusalLogged;

// Gives 0 and changes no slot when the body can't be read. The dispatcher ignores the result, so a
// bad body still counts as handled.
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
    // Each sender has a row of 256 bits, one per type: sender 2 with type 40 uses bit 2 * 256 + 40
    // = 552. Negative ids share the extra last row. The remainder keeps a large id inside the
    // table, at the price of sharing a row with a lower one.
    const size_t bit = static_cast<size_t>(senderId < 0 ? kNetSlots : senderId % kNetSlots) * 256 + type;
    // Read before the bit is set below; the other way round, no refusal would ever be new.
    const bool fresh = !g_refusalLogged.test(bit);
    g_refusalLogged.set(bit);
    return fresh;
}

void netForgetRefusals()
{
    // Clears the rows of all senders at once, not those of a single player.
    g_refusalLogged.reset();
}

namespace {

// The types of 17..65 that the session handles itself: the dispatcher has no receiver for them.
bool sessionsOwn(uint8_t type)
{
    switch (type) {
    case kNetMsgConnectionLost:
    case kNetMsgReady:
    case kNetMsgGameSettings:
    case kNetMsgScriptCallback:
    case kNetMsgPlayerJoined:
    case kNetMsgUnlockAll:
    case kNetMsgRouteRequest:
    case kNetMsgHostRouted:
        return true;
    default:
        // Types 16 and 66 give true here, while 29 gives false and goes on to the sender check.
        return type < 17 || type > 65;
    }
}

}  // namespace

bool netDispatchGameMessage(NetPacket& message, int senderId)
{
    // The session's types are tested first so that they reach the default case and return false; a
    // refusal here returns true and would hide them from the caller.
    if (!sessionsOwn(message.Type()) && !netSenderMay(message, senderId)) {
        return true;
    }
    switch (message.Type()) {
    case 17:
        // Only this receiver and the one for kNetMsgNewNetId are also given the sender; the others
        // get the message alone.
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
        // The receiver's 0 for a dropped message is not passed on, here or in the other cases.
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
        // Without its own case this type would be logged as having no receiver and return false.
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
        // Only the log line is limited to the first time; the false below is returned for every
        // such message.
        if (netRefusalIsNew(senderId, message.Type())) {
            debug_print("netDispatchGameMessage: no receiver for message %u\n", message.Type());
        }
        return false;
    }
}
