/*
 * Carries boarding, warp and escort events between the machines of a network game. The senders
 * check that there is something to tell, fill a NetPacket and hand it to all players or to the one
 * player whose number sits in the top byte of a ship's net id. The receivers take the fields in
 * the order they were written and check the length, and where needed the ranges, before they
 * change a ship or party. Parties hang in a list on the target ship, and a report finds its party
 * there by home and target ship. Sender and receiver of a type must be changed together, since the
 * body carries no field names.
 */
#include "game/qvnet/boardmsg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ai/core/rorders_warp.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/escort.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/warp.h"

namespace {

// Returns 0, the receivers' result for a dropped message, so that a failed check can log and leave
// in one statement.
int drop(const NetPacket& message, const char* field)
{
    netDropMessage("netDispatchGameMessage", message, field);
    return 0;
}

// The top byte of a net id is the number of the player to send to: 0x03000012 gives 3. The id is
// unsigned, so the shift brings in zeros and the result stays within 0..255.
int ownerOf(uint32_t netId)
{
    return static_cast<int>(netId >> 24);
}

// A running network game and a ship this machine owns.
bool ownedHere(const Ship* ship)
{
    return ship != nullptr && netIsMultiplayer() != 0 && netIsRemoteShip(ship) == 0;
}

// Writes nine ints, the quadrant first, then the sector, then the system. readShipLocation relies
// on this order to tell the ranges apart.
void writeTriples(NetPacket& message, const int* quadrant, const int* sector, const int* system)
{
    for (const int* t : {quadrant, sector, system}) {
        for (int k = 0; k < 3; ++k) {
            message.WriteInt(static_cast<uint32_t>(t[k]));
        }
    }
}

// The ship and its location triples that both location messages carry; 0 (after the debug line)
// when the message is cut short or a value is out of range: quadrant and sector values 0..3,
// system values 0..31.
int readShipLocation(NetPacket& message, Ship*& ship, int32_t location[9])
{
    // The ship and all nine values are read before anything is judged, so the length check covers
    // the complete body even when the ship is unknown here. A null ship is no error at this point;
    // the callers test for it.
    ship = netReadShip(message);
    for (int k = 0; k < 9; ++k) {
        message.ReadInt(location[k]);
    }
    if (!message.Whole()) {
        return drop(message, "length");
    }
    for (int k = 0; k < 9; ++k) {
        // Places 0..5 hold quadrant and sector, 6..8 the system: a 4 is refused at k = 5 but
        // passes at k = 6.
        const int top = k < 6 ? 3 : 31;
        if (location[k] < 0 || location[k] > top) {
            return drop(message, "location");
        }
    }
    return 1;
}

// The report messages of a party aboard a target: target ship, home ship id, then the body.
NetPacket& beginReport(NetPacket& message, uint8_t type, const Ship* target, const BoardingParty* party)
{
    message.Begin(type);
    netWriteShip(message, target);
    // An id of 0 stands for no home ship, and readReport looks nothing up for it. The packet is
    // returned so that the caller can append its own fields and finish it.
    return message.WriteInt(party->ship != nullptr ? party->ship->netId : 0u);
}

// The home ship has to be present because the report senders take the recipient from its net id.
bool reportable(const Ship* target, const BoardingParty* party)
{
    return target != nullptr && party != nullptr && party->ship != nullptr && netIsMultiplayer() != 0;
}

// Walks the links rather than the parties, so the first party in the list is unhooked in the same
// way as a later one. A party that is not in this target's list is left alone and not freed.
void removeParty(Ship* target, BoardingParty* party)
{
    auto** link = reinterpret_cast<BoardingParty**>(&target->boardingParties);
    for (; *link != nullptr; link = &(*link)->next) {
        if (*link == party) {
            *link = party->next;
            // The party is cut off from the rest of the list before it is freed; its successor
            // already hangs on the previous link.
            party->next = nullptr;
            boardingPartyFree(party);
            return;
        }
    }
}

// The target and the home ship's party aboard it for a report; null (message used up) when any
// is missing here.
BoardingParty* readReport(NetPacket& message, Ship*& target, Ship*& home)
{
    // Both ships are read whatever they turn out to be, so the caller can go on with the fields
    // behind them. Callers must finish reading and check the length before they act on a null
    // party.
    target = netReadShip(message);
    uint32_t homeId = 0;
    message.ReadInt(homeId);
    home = homeId != 0 ? shipFindByNetId(homeId) : nullptr;
    return target != nullptr && home != nullptr ? shipFindBoardingParty(home, target) : nullptr;
}

}  // namespace

// ---- Senders ----

void netSendWarpPhase(const Ship* ship, int phase)
{
    // Only the machine that owns the ship announces its phase; a copy of another player's ship
    // stays quiet.
    if (!ownedHere(ship) || !IsStarted()) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgWarpPhase);
    netWriteShip(message, ship);
    message.WriteInt(static_cast<uint32_t>(phase)).Finish();
    sendToAllPlayers(message);
}

// The marines leave the home ship for good here: the message, the deduction and the local record
// all use the same clamped count, so none are doubled or lost between them.
int netSendBoardingParty(Ship* homeShip, Ship* targetShip, int count)
{
    PeopleGroup* marines = shipGetMarines(homeShip);
    if (targetShip == nullptr || marines == nullptr) {
        return 0;
    }
    // With 10 asked for and 6 healthy, 6 go. An empty group or a request of zero or less ends
    // below before anything is written or deducted.
    count = std::min(count, PeopleGetQuantity(marines, kPeopleHealthy));
    if (count <= 0) {
        return 0;
    }
    const BoardingParty* record = shipGetMarineRecord(homeShip);
    NetPacket message;
    // netReceiveBoardingParty reads this same order: home ship, target ship, marines, number of
    // names, then the names themselves.
    message.Begin(kNetMsgBoardingParty).WriteInt(homeShip->netId).WriteInt(targetShip->netId);
    message.WriteInt(static_cast<uint32_t>(count)).WriteInt(static_cast<uint32_t>(record->targetCount));
    for (int i = 0; i < record->targetCount; ++i) {
        message.WriteString(record->targets[i]);
    }
    message.Finish();
    sendToPlayer(ownerOf(targetShip->netId), message);
    PeopleAddQuantity(marines, kPeopleHealthy, -count);
    // The record made here does not start any rounds, because the fight runs on the machine that
    // gets the message.
    netRecordBoardingParty(homeShip, targetShip, count, record->targets, record->targetCount, false);
    return count;
}

// Used on both sides of a boarding: the sender calls it with start false, the receiver with start
// true. A party already aboard keeps its sabotage targets and only grows; targets and n count for
// a new party alone.
BoardingParty* netRecordBoardingParty(Ship* homeShip, Ship* targetShip, int count, const char* const* targets, int n,
                                      bool start)
{
    if (homeShip == nullptr || targetShip == nullptr) {
        return nullptr;
    }
    BoardingParty* party = shipFindBoardingParty(homeShip, targetShip);
    if (party == nullptr) {
        party = boardingPartyNew();
        if (party == nullptr) {
            return nullptr;
        }
        party->ship = homeShip;
        // The new party goes in front of the list, so its next link must take the old head before
        // the head is replaced.
        party->next = static_cast<BoardingParty*>(targetShip->boardingParties);
        targetShip->boardingParties = party;
        if (n > 0) {
            SetSabotageTargets(party, targets, n);
        } else {
            boardingSetDefaultTargets(party);
        }
    }
    PeopleAddQuantity(party->group, kPeopleHealthy, count);
    // Reinforcements for a party whose rounds are already scheduled must not schedule them a
    // second time.
    if (start && party->combatEvent == nullptr) {
        boardingStartRounds(party, targetShip, kNetBoardingStartMs);
    }
    return party;
}

// The body is the home ship's id, then pairs of category and number, then -1. With 5 wanted, 3
// healthy and 4 in the next category, the pairs carry 3 and 2 and the loop stops. People leave the
// party as they are written.
int netReturnPeople(BoardingParty* party, int count)
{
    if (party == nullptr || party->ship == nullptr || count <= 0) {
        return 0;
    }
    NetPacket message;
    message.Begin(kNetMsgPeopleReturned).WriteInt(party->ship->netId);
    int taken = 0;
    for (int category = kPeopleHealthy; category <= kPeopleDead && taken < count; ++category) {
        // An empty category still writes its pair, with a number of 0, which the receiver accepts
        // and adds without effect.
        const int n = std::min(count - taken, PeopleGetQuantity(party->group, category));
        PeopleAddQuantity(party->group, category, -n);
        message.WriteInt(static_cast<uint32_t>(category)).WriteInt(static_cast<uint32_t>(n));
        taken += n;
    }
    // The closing -1 tells the receiver where the pairs end, since their number is not sent. If
    // nobody was taken, the finished packet is simply not sent.
    message.WriteInt(static_cast<uint32_t>(-1)).Finish();
    if (taken > 0) {
        sendToPlayer(ownerOf(party->ship->netId), message);
    }
    return taken;
}

// Goes to the home ship's owner alone, whose copy of the party still lists the target. index is a
// place in the party's target list, not an identity, so it has to fit the list the receiver holds
// at that moment.
void netSendSabotageDone(const Ship* targetShip, const BoardingParty* party, int index)
{
    if (!reportable(targetShip, party)) {
        return;
    }
    NetPacket message;
    beginReport(message, kNetMsgSabotageDone, targetShip, party).WriteInt(static_cast<uint32_t>(index)).Finish();
    sendToPlayer(ownerOf(party->ship->netId), message);
}

void netSendPartyDamage(const Ship* targetShip, const BoardingParty* party, float damage)
{
    if (!reportable(targetShip, party)) {
        return;
    }
    NetPacket message;
    beginReport(message, kNetMsgPartyDamage, targetShip, party).WriteFloat(damage).Finish();
    sendToPlayer(ownerOf(party->ship->netId), message);
}

// Carries no field beyond the two ships; the message type itself is the news.
void netSendShipCaptured(const Ship* targetShip, const BoardingParty* party)
{
    if (!reportable(targetShip, party)) {
        return;
    }
    NetPacket message;
    beginReport(message, kNetMsgShipCaptured, targetShip, party).Finish();
    sendToPlayer(ownerOf(party->ship->netId), message);
}

// The owner tells everyone where its ship is, and the other machines set their copies by it.
// Before the session has started nothing is sent.
void netSendGalaxyLocation(const Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    if (!ownedHere(ship) || !IsStarted()) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgGalaxyLocation);
    netWriteShip(message, ship);
    writeTriples(message, quadrant, sector, system);
    message.Finish();
    sendToAllPlayers(message);
}

// Unlike the location message this is a request: it goes only to the ship's owner, who carries out
// the warp, so the caller need not own the ship.
void netSendWarpOrder(const Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    if (ship == nullptr || netIsMultiplayer() == 0) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgWarpOrder);
    netWriteShip(message, ship);
    writeTriples(message, quadrant, sector, system);
    message.Finish();
    sendToPlayer(ownerOf(ship->netId), message);
}

// Splits one coordinate triple into the three levels that the message carries, then sends it as an
// ordinary warp order.
void netSendWarpOrderTo(const Ship* ship, const float coordinates[3])
{
    int quadrant[3];
    int sector[3];
    int system[3];
    warpSplitCoordinates(coordinates, quadrant, sector, system);
    netSendWarpOrder(ship, quadrant, sector, system);
}

// Asks the target's owner, not the pursuer's, because that machine knows where the target is
// bound. The pursuer is written first, and the receiver reads it as the follower.
void netSendWarpToShip(const Ship* pursuer, const Ship* target)
{
    if (pursuer == nullptr || target == nullptr || netIsMultiplayer() == 0) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgWarpToShip);
    netWriteShip(message, pursuer);
    netWriteShip(message, target);
    message.Finish();
    sendToPlayer(ownerOf(target->netId), message);
}

void netSendWarpArrival(const Ship* ship)
{
    if (!ownedHere(ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgWarpArrival);
    netWriteShip(message, ship);
    message.Finish();
    sendToAllPlayers(message);
}

// The escort's owner announces the link; the leader may belong to anyone. The leading 1 marks an
// attach, followed by leader and escort.
void netSendEscortAttach(const Ship* leader, const Ship* escort)
{
    if (!ownedHere(escort) || leader == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgEscortLink).WriteInt(1);
    netWriteShip(message, leader);
    netWriteShip(message, escort);
    message.Finish();
    sendToAllPlayers(message);
}

// The second 0 fills the leader's place, so that attach and detach bodies have the same layout and
// the ship comes last in both.
void netSendEscortDetach(const Ship* ship)
{
    if (!ownedHere(ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgEscortLink).WriteInt(0).WriteInt(0);
    netWriteShip(message, ship);
    message.Finish();
    sendToAllPlayers(message);
}

// ---- Receivers ----

int netReceiveWarpPhase(NetPacket& message)
{
    netReadShip(message);
    int32_t phase = 0;
    message.ReadInt(phase);
    return message.Whole() ? 1 : drop(message, "length");
}

// Checks the complete body before looking up either ship, so a bad message changes nothing. If one
// of the ships is unknown here, the result is 0 without a debug line.
int netReceiveBoardingParty(NetPacket& message)
{
    uint32_t homeId = 0;
    uint32_t targetId = 0;
    int32_t marines = 0;
    int32_t n = 0;
    message.ReadInt(homeId).ReadInt(targetId).ReadInt(marines).ReadInt(n);
    if (message.Malformed()) {
        return drop(message, "length");
    }
    // Every name takes at least its terminator: a count beyond the rest of the body is a lie.
    if (n < 0 || n > message.Remaining()) {
        return drop(message, "name count");
    }
    // The names are copied because name is reused for each read. The number of names was checked
    // against the bytes left, which also bounds this reservation.
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    char name[kNetStringMax + 1];
    for (int32_t i = 0; i < n; ++i) {
        message.ReadString(name);
        names.emplace_back(name);
    }
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (marines < 0) {
        return drop(message, "marines");
    }
    Ship* home = homeId != 0 ? shipFindByNetId(homeId) : nullptr;
    Ship* target = targetId != 0 ? shipFindByNetId(targetId) : nullptr;
    if (home == nullptr || target == nullptr) {
        return 0;
    }
    // The pointers are taken only once names is complete: growing that vector could move its
    // strings and leave earlier pointers dangling. They hold until this function returns.
    std::vector<const char*> list;
    for (const std::string& s : names) {
        list.push_back(s.c_str());
    }
    netRecordBoardingParty(home, target, marines, list.data(), n, true);
    return 1;
}

// Sums the pairs in add first and applies them only when the whole body has passed, so a message
// that fails halfway adds nobody.
int netReceivePeopleReturned(NetPacket& message)
{
    uint32_t homeId = 0;
    message.ReadInt(homeId);
    int32_t add[4] = {};
    for (;;) {
        int32_t category = 0;
        message.ReadInt(category);
        // Checked after each read, because a body without the closing -1 would otherwise keep the
        // loop going.
        if (message.Malformed()) {
            return drop(message, "length");
        }
        if (category == -1) {
            break;
        }
        int32_t count = 0;
        message.ReadInt(count);
        if (message.Malformed()) {
            return drop(message, "length");
        }
        if (category < 0 || category > 3) {
            return drop(message, "category");
        }
        // A category may appear more than once, so the sum is guarded too. The subtraction cannot
        // overflow, as count is known to be non-negative by then: with 2147483640 already summed,
        // 7 more fit and 8 are refused.
        if (count < 0 || add[category] > INT32_MAX - count) {
            return drop(message, "count");
        }
        add[category] += count;
    }
    if (!message.Whole()) {
        return drop(message, "length");
    }
    Ship* home = homeId != 0 ? shipFindByNetId(homeId) : nullptr;
    PeopleGroup* marines = shipGetMarines(home);
    if (marines == nullptr) {
        return drop(message, "home ship");
    }
    for (int c = 0; c < 4; ++c) {
        PeopleAddQuantity(marines, c, add[c]);
    }
    return 1;
}

int netReceiveGalaxyLocation(NetPacket& message)
{
    Ship* ship = nullptr;
    int32_t location[9];
    if (readShipLocation(message, ship, location) == 0 || ship == nullptr) {
        return 0;
    }
    // The three triples lie one after another in the array, at offsets 0, 3 and 6, as writeTriples
    // sent them.
    shipSetLocation(ship, location, location + 3, location + 6);
    return 1;
}

int netReceiveWarpOrder(NetPacket& message)
{
    Ship* ship = nullptr;
    int32_t location[9];
    if (readShipLocation(message, ship, location) == 0 || ship == nullptr) {
        return 0;
    }
    // The order matters: the factor is worked out from the warp distance, which needs the new
    // destination in place, and the warp starts only when both are set.
    warpSetDestination(ship, location, location + 3, location + 6, 0);
    warpSetFactor(ship, warpFactorForDistance(shipGetWarpDistance(ship), kWarpPursuitSeconds));
    WarpToStoredDestination(ship);
    return 1;
}

int netReceiveWarpToShip(NetPacket& message)
{
    Ship* follower = netReadShip(message);
    Ship* leader = netReadShip(message);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (follower == nullptr || leader == nullptr) {
        return 0;
    }
    // The leader is ours: where it is bound goes back to the follower's owner.
    warpPursueRemote(follower, leader);
    return 1;
}

int netReceiveWarpArrival(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (ship == nullptr) {
        return 0;
    }
    shipMarkWarpArrival(ship);
    return 1;
}

// Removes the sabotaged target from the home side's copy of the party, so that list shrinks along
// with the reports. The length is checked before the party, so a cut message is logged even when
// no party is found.
int netReceiveSabotageDone(NetPacket& message)
{
    Ship* target = nullptr;
    Ship* home = nullptr;
    BoardingParty* party = readReport(message, target, home);
    int32_t index = 0;
    message.ReadInt(index);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (party == nullptr) {
        return 0;
    }
    if (index < 0 || index >= party->targetCount) {
        return drop(message, "index");
    }
    std::free(party->targets[index]);
    // Closes the gap: with 3 targets and index 1, the last name moves to place 1 and the count
    // drops to 2. Later names shift down by one, which the index of the next report must allow
    // for. The name was freed first, as the copy overwrites its pointer.
    std::copy(party->targets + index + 1, party->targets + party->targetCount, party->targets + index);
    if (--party->targetCount == 0) {
        party->flags |= kPartyTargetsEmpty;
    }
    return 1;
}

int netReceivePartyDamage(NetPacket& message)
{
    Ship* target = nullptr;
    Ship* home = nullptr;
    BoardingParty* party = readReport(message, target, home);
    float damage = 0.0f;
    message.ReadFloat(damage);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    // An infinite or NaN damage is refused here, before it can enter the arithmetic on the party's
    // people.
    if (!std::isfinite(damage)) {
        return drop(message, "damage");
    }
    if (party == nullptr) {
        return 0;
    }
    peopleDamage(party->group, damage);
    return 1;
}

int netReceiveEscortLink(NetPacket& message)
{
    int32_t attach = 0;
    message.ReadInt(attach);
    uint32_t leaderId = 0;
    if (attach == 1) {
        message.ReadInt(leaderId);
    } else {
        // A detach body has a filler where the leader would be; it must be read, or the ship would
        // be taken from the wrong place.
        int32_t zero = 0;
        message.ReadInt(zero);
    }
    Ship* ship = netReadShip(message);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (attach != 0 && attach != 1) {
        return drop(message, "mode");
    }
    Ship* leader = leaderId != 0 ? shipFindByNetId(leaderId) : nullptr;
    if (attach == 1) {
        // A ship cannot escort itself, and both ends of the link must exist here.
        if (leader == nullptr || ship == nullptr || leader == ship) {
            return 0;
        }
        shipAttachEscort(leader, ship);
        return 1;
    }
    if (ship == nullptr) {
        return 0;
    }
    shipDetachEscort(ship, 0);
    return 1;
}

// Ends the boarding on the home side: the takeover handler gets both net ids, the target changes
// hands, and the party's record is removed last.
int netReceiveShipCaptured(NetPacket& message)
{
    Ship* target = nullptr;
    Ship* home = nullptr;
    BoardingParty* party = readReport(message, target, home);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (party == nullptr) {
        return 0;
    }
    netCallTakeOverHandler(static_cast<int>(home->netId), static_cast<int>(target->netId));
    netTakeOverShip(target);
    removeParty(target, party);
    return 1;
}
