// The lobby's operations on the session's slot table: taking, applying, clearing, the slot
// record (6) and own-settings (8) messages, the escort bookkeeping and the start check.
#include <cstdio>

#include "game/qvnet/lobby.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/packetsock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/sceninfo.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/slot.h"

namespace {

uint32_t g_redraws = 0;

}  // namespace

void lobbyRedrawSlot(int slot)
{
    ++g_redraws;
    lobbyRefreshSlotRow(slot);
}

uint32_t lobbySlotRedraws()
{
    return g_redraws;
}

// When netSlot gives no record the message is left untouched, without even a Begin, so
// lobbyBroadcastSlot checks the slot before it writes and sends.
void lobbyWriteSlotRecord(int slot, NetPacket& message)
{
    const PlayerSlot* s = netSlot(slot);
    if (s == nullptr) {
        return;
    }
    // The order of these calls is the wire layout, so a reader must take the fields in the same
    // sequence. Negative values travel as 16-bit patterns: an escortedSlot of -1 goes out as 65535
    // and has to be read back as signed.
    message.Begin(kNetMsgSlotRecord)
        .WriteShort(static_cast<uint16_t>(slot))
        .WriteString(SlotName(slot))
        .WriteBool(s->locked != 0)
        .WriteShort(static_cast<uint16_t>(s->state))
        .WriteAddress(s->address)
        .WriteShort(static_cast<uint16_t>(s->race))
        .WriteShort(static_cast<uint16_t>(s->ship))
        .WriteShort(static_cast<uint16_t>(s->team))
        .WriteShort(static_cast<uint16_t>(s->escortedSlot))
        .WriteBool(s->hostRouted != 0);
    s->shipConfig.write(message);
    for (int t = 0; t < kNetSlotTexts; ++t) {
        message.WriteString(SlotText(slot, t));
    }
    message.Finish();
}

void lobbyBroadcastSlot(int slot)
{
    if (!SlotValid(slot)) {
        return;
    }
    NetPacket message;
    lobbyWriteSlotRecord(slot, message);
    sendToJoined(message);
}

void lobbySendAllSlots(PacketSockStream* connection)
{
    if (connection == nullptr) {
        return;
    }
    NetPacket message;
    for (int i = 0; i < kNetSlots; ++i) {
        lobbyWriteSlotRecord(i, message);
        connection->Send(message);
    }
}

// The message carries no slot number, so the receiver has to know the sender's slot by other
// means. The lock comes from lobbyLocalLock, not from the slot's locked field.
void lobbySendOwnSlot(int slot)
{
    const PlayerSlot* s = netSlot(slot);
    if (s == nullptr || netSession().hostConnection == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgSlotSettings)
        .WriteBool(lobbyLocalLock())
        .WriteShort(static_cast<uint16_t>(s->race))
        .WriteShort(static_cast<uint16_t>(s->ship))
        .WriteShort(static_cast<uint16_t>(s->team))
        .WriteShort(static_cast<uint16_t>(s->escortedSlot));
    s->shipConfig.write(message);
    sendToHost(message.Finish());
}

int lobbyFirstOpenSlot()
{
    for (int i = 0; i < kNetSlots; ++i) {
        if (SlotState(i) == kSlotOpen) {
            return i;
        }
    }
    return -1;
}

// A slot of -1 asks for the first open one; the result is the slot taken, or -1 when there is
// none. For race, ship, team and escort, -1 means keep what the slot already holds, so race -1
// with ship 3 changes the ship and not the race.
int lobbyTakeSlot(const char* name, int slot, bool locked, int state, const NetAddress& address, int race, int ship,
                  int team, int escort, bool hostRouted)
{
    const bool searched = slot == -1;
    if (searched) {
        slot = lobbyFirstOpenSlot();
    }
    PlayerSlot* s = netSlot(slot);
    if (s == nullptr) {
        return -1;
    }
    SetSlotName(slot, name);
    s->locked = locked ? 1 : 0;
    s->state = static_cast<int16_t>(state);
    s->address = address;
    if (race != -1) {
        s->race = static_cast<int16_t>(race);
    }
    if (ship != -1) {
        s->ship = static_cast<int16_t>(ship);
    }
    if (team != -1) {
        s->team = static_cast<int16_t>(team);
    }
    if (escort != -1) {
        s->escortedSlot = static_cast<int16_t>(escort);
    }
    s->hostRouted = hostRouted ? 1 : 0;
    lobbyRedrawSlot(slot);
    if (IsHost() && searched) {
        lobbyBroadcastSlot(slot);
    }
    lobbyEscortRecheck();
    return slot;
}

// Unlike in lobbyTakeSlot, -1 is no request to keep the old value: an escort of -1 is stored and
// clears the target. Settings for a slot that is not human are dropped, so a message that arrives
// after the slot was closed cannot alter it.
void lobbyApplyPlayerSettings(int slot, bool locked, int race, int ship, int team, int escort)
{
    PlayerSlot* s = netSlot(slot);
    if (s == nullptr) {
        return;
    }
    if (s->state == kSlotHuman) {
        s->locked = locked ? 1 : 0;
        s->race = static_cast<int16_t>(race);
        s->ship = static_cast<int16_t>(ship);
        s->team = static_cast<int16_t>(team);
        s->escortedSlot = static_cast<int16_t>(escort);
        lobbyBroadcastSlot(slot);
        lobbyRedrawSlot(slot);
    }
    lobbyEscortRecheck();
}

void lobbyClearSlot(int slot)
{
    if (!SlotValid(slot)) {
        return;
    }
    lobbyReleaseSlot(slot);
    if (IsHost()) {
        lobbyBroadcastSlot(slot);
    }
    lobbyRedrawSlot(slot);
}

void lobbyReleaseSlot(int slot)
{
    if (!SlotValid(slot)) {
        return;
    }
    SetSlotName(slot, nullptr);
    SetSlotState(slot, kSlotOpen);
    // Another slot may have been escorting this one, and its target has just gone.
    lobbyEscortRecheck();
}

void lobbyUnlockAll()
{
    // The local lock is kept apart from the slots and is what lobbySendOwnSlot reports, so it has
    // to be cleared as well.
    lobbySetLocalLock(false);
    for (int i = 0; i < kNetSlots; ++i) {
        if (SlotIsHuman(i)) {
            netSlot(i)->locked = 0;
            lobbyRedrawSlot(i);
        }
    }
}

const char* lobbySlotShipName(int slot)
{
    if (!SlotIsPlaying(slot)) {
        return "";
    }
    const int race = SlotRace(slot);
    const int ship = SlotShip(slot);
    if (ship < 0 || ship >= RaceShipCount(race)) {
        return "None";
    }
    return lobbyAgreedSettings().ships[race][static_cast<size_t>(ship)].name.c_str();
}

void lobbyRechooseShips()
{
    for (int i = 0; i < kNetSlots; ++i) {
        if (SlotChooseRaceAndShip(i, -1)) {
            lobbyRedrawSlot(i);
            if (IsHost()) {
                lobbyBroadcastSlot(i);
            }
        }
    }
}

// A choice is an index into its race's ship list, so it stands only while the lists are unchanged
// and the chosen ship still fits the new budget. Whole lists are compared: a ship added at the end
// counts as a change even though the old indices would still fit.
bool lobbyShipChoicesStand(const GameSettings& before, const GameSettings& after)
{
    for (int race = 0; race < kGameSettingsRaces; ++race) {
        if (before.ships[race] != after.ships[race]) {
            return false;
        }
    }
    for (int i = 0; i < kNetSlots; ++i) {
        if (!SlotIsPlaying(i)) {
            continue;
        }
        const int race = SlotRace(i);
        const int ship = SlotShip(i);
        if (race < 0 || race >= kGameSettingsRaces || ship < 0 || ship >= static_cast<int>(after.ships[race].size()) ||
            after.isOverBudget(after.ships[race][static_cast<size_t>(ship)].cost)) {
            return false;
        }
    }
    return true;
}

void lobbyChooseShipsAnew()
{
    for (int i = 0; i < kNetSlots; ++i) {
        // An index into the old lists names another ship in the new ones: every slot in use
        // counts as moved, so that its configuration is made for the ship it now has.
        if (SlotIsPlaying(i)) {
            netSlot(i)->ship = -1;
        }
    }
    lobbyRechooseShips();
}

void lobbyEscortRecheck()
{
    for (int i = 0; i < kNetSlots; ++i) {
        PlayerSlot* s = netSlot(i);
        const bool escort = SlotHasEscortTarget(i);
        if (escort && SlotEscortValid(i)) {
            continue;
        }
        // Reached with no target or with one no longer valid. Both are set to -1, but only a slot
        // that had a target goes on to SlotNextEscort for another.
        s->escortedSlot = -1;
        if (escort) {
            SlotNextEscort(i);
        }
    }
}

// Finds the lowest team number that no playing slot uses. Each hit raises the candidate and starts
// the scan again, as a slot already passed may hold the new number. With teams 1, 0 and 3 taken, 0
// is hit at the second slot, then 1 at the first, and 2 is returned.
int lobbyNewComputerTeam()
{
    int candidate = 0;
    for (int i = 0; i < kNetSlots; ++i) {
        if (SlotIsPlaying(i) && SlotTeam(i) == candidate) {
            ++candidate;
            i = -1;
        }
    }
    return candidate;
}

void lobbyCycleSlotState(int slot)
{
    if (!IsHost() || slot < 1 || slot >= kNetSlots) {
        return;
    }
    switch (SlotState(slot)) {
    case kSlotClosed:
        // The team is chosen while the slot is still closed, so that its own old team is not
        // counted as taken.
        SetSlotTeam(slot, lobbyNewComputerTeam());
        SetSlotState(slot, kSlotComputer);
        break;
    case kSlotComputer:
        SetSlotState(slot, kSlotOpen);
        break;
    case kSlotOpen:
        SetSlotState(slot, kSlotClosed);
        break;
    default:
        KickPlayer(slot);
        SetSlotName(slot, nullptr);
        SetSlotState(slot, kSlotClosed);
        break;
    }
    lobbyBroadcastSlot(slot);
    lobbyRedrawSlot(slot);
    lobbyEscortRecheck();
}

// More than a test: when nothing objects it starts the game before it returns true. Slot 0 is left
// out of the lock check, and slots that are not human need no lock.
bool lobbyCanStart()
{
    for (int i = 1; i < kNetSlots; ++i) {
        if (SlotIsHuman(i) && !SlotLocked(i)) {
            lobbyAddChatLine("Not all players have locked their settings.");
            return false;
        }
    }
    // The chosen scenario may refuse; none chosen counts as allowed.
    const GameSettings& w = lobbyWorkingSettings();
    const ScenarioData* scenario =
        scenarioCatalog().ByKind(w.kind, w.kind == kScenarioQuickMatch ? w.quickMatchIndex : w.campaignIndex);
    if (scenario != nullptr && !scenario->CanStartGame()) {
        return false;
    }
    HostStartGame();
    return true;
}
