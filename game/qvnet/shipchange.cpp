/*
 * Offers the local player the free ships of the team and keeps the record of which slot flies
 * which ship in step between machines. The prompt stores no list: drawing, counting and key
 * handling each walk the slots again with isCandidate, so they agree as long as they use the same
 * slot order. A change of ship goes through netPlayerShipChanged, which releases the old ship's
 * slot, takes over and claims the new ship, and then announces the switch. The receivers at the
 * end apply the matching messages from other machines.
 */
#include "game/qvnet/shipchange.h"

#include <cctype>
#include <cstdio>

#include "game/base/fontmgr.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"
#include "zwk/font.h"

namespace {

constexpr int kPromptFont = 8;
constexpr uint32_t kPromptColour = 0x1F1F;
constexpr int kPromptX = 180;
constexpr int kPromptY = 180;

bool g_shown = false;
int g_prompts = 0;
int g_switches = 0;

int drop(const NetPacket& message, const char* field)
{
    netDropMessage("netDispatchGameMessage", message, field);
    return 0;
}

// A slot qualifies when it is on the local player's team, its ship flag is off, and its id is set
// and still finds a ship. Callers rely on that last test when they use the ship found without
// checking it.
bool isCandidate(int slot)
{
    if (!SlotsOnSameTeam(slot, LocalPlayerId()) || SlotShipFlag(slot) || SlotShipNetId(slot) == 0) {
        return false;
    }
    return shipFindByNetId(SlotShipNetId(slot)) != nullptr;
}

// The candidate a key character stands for: '0'..'9' for 0..9, then letters from 10; -1 none.
int candidateOfKey(int code)
{
    if (code >= '0' && code <= '9') {
        return code - '0';
    }
    // isalpha is defined just for unsigned char values and EOF, hence the range test before it.
    // Case does not matter: 'c' and 'C' both give 12.
    if (code >= 0 && code < 256 && std::isalpha(code) != 0) {
        return std::tolower(code) - 'a' + 10;
    }
    return -1;
}

// The first slot whose ship is this one (by its present id); -1 none.
int slotFlying(const Ship* ship)
{
    for (int i = 0; i < kNetSlots && ship != nullptr; ++i) {
        // Id 0 marks a slot without a ship, so a ship with id 0 must not match those slots.
        if (SlotShipNetId(i) == ship->netId && ship->netId != 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

bool shipPromptIsShown()
{
    return g_shown;
}

void setShipPromptShown(bool flag)
{
    g_shown = flag;
}

void netShowShipChangePrompt()
{
    // Counted before the flag is set, so a repeated call while the prompt is up adds nothing.
    g_prompts += g_shown ? 0 : 1;
    g_shown = true;
    debug_print("netShowShipChangePrompt: the player may take another ship\n");
}

int netShipChangePromptCount()
{
    return g_prompts;
}

int shipPromptCandidateCount()
{
    int n = 0;
    for (int j = 0; j < kNetSlots; ++j) {
        n += isCandidate(j) ? 1 : 0;
    }
    return n;
}

int shipPromptCandidateSlot(int n)
{
    for (int j = 0; j < kNetSlots && n >= 0; ++j) {
        // n goes down at candidates alone, since isCandidate is tested first. With candidates in
        // slots 1, 4 and 6, n = 1 passes slot 1 and returns 4.
        if (isCandidate(j) && n-- == 0) {
            return j;
        }
    }
    return -1;
}

// The inverse of candidateOfKey: 9 gives '9', 10 gives 'a'. The two must change together.
char shipPromptKeyChar(int n)
{
    return static_cast<char>(n < 10 ? '0' + n : 'a' + (n - 10));
}

// Leaves g_shown alone; the caller acts on the result.
int shipPromptKey(int code)
{
    // 27 is the Escape character.
    if (code == 27) {
        return 0;
    }
    // Refused before the candidate lookup, so these codes are left to the caller's other key
    // handling.
    if ((code >= 319 && code <= 322) || (code >= 344 && code <= 348) || code == -1 || code == -2) {
        return -1;
    }
    const int n = candidateOfKey(code);
    const int slot = n >= 0 ? shipPromptCandidateSlot(n) : -1;
    // A key that stands for no candidate is still swallowed, and the prompt stays up.
    if (slot < 0) {
        return 1;
    }
    shipTransferPlayer(nullptr, shipFindByNetId(SlotShipNetId(slot)));
    return 0;
}

void shipPromptDraw()
{
    if (!g_shown) {
        return;
    }
    if (shipPromptCandidateCount() == 0) {
        g_shown = false;
        return;
    }
    const int previous = font_get_current();
    font_select(kPromptFont);
    // The rows are as tall as the game font the blended text is drawn in.
    const int height = fontHeight();
    char line[96];
    // Counts candidates, not slots, so the character printed is the one shipPromptKey maps back to
    // this slot.
    int row = 0;
    for (int j = 0; j < kNetSlots; ++j) {
        if (!isCandidate(j)) {
            continue;
        }
        const Ship* ship = shipFindByNetId(SlotShipNetId(j));
        std::snprintf(line, sizeof line, "%c: %d  %s", shipPromptKeyChar(row), j, ship->name);
        fontDrawStringBlended(line, kPromptX, kPromptY + row * height, kPromptColour, 1.0f);
        ++row;
    }
    fontDrawStringBlended("Change Ship or ESC to cancel", kPromptX, kPromptY - height, kPromptColour, 1.0f);
    font_select(previous);
}

// netReceiveSlotShip reads slot, id and flag in this order.
void netWriteSlotShip(NetPacket& message, int slot)
{
    message.Begin(kNetMsgSlotShip).WriteShort(static_cast<uint16_t>(slot)).WriteInt(SlotShipNetId(slot));
    message.WriteBool(SlotShipFlag(slot)).Finish();
}

void sendSlotShip(int slot)
{
    if (!SlotValid(slot)) {
        return;
    }
    NetPacket message;
    netWriteSlotShip(message, slot);
    sendToAllPlayers(message);
}

int releaseSlotShip(const Ship* ship)
{
    const int slot = slotFlying(ship);
    if (slot >= 0) {
        // Both fields change before the message is built, because netWriteSlotShip reads them back
        // from the slot table.
        SetSlotShipNetId(slot, 0);
        SetSlotShipFlag(slot, false);
        sendSlotShip(slot);
    }
    return slot;
}

int claimSlotShip(const Ship* ship)
{
    const int slot = slotFlying(ship);
    if (slot >= 0) {
        SetSlotShipNetId(slot, ship->netId);
        SetSlotShipFlag(slot, true);
        sendSlotShip(slot);
    }
    return slot;
}

// Either ship may be null; its slot then goes out as -1 and its id as 0. The cast to 16 bits sends
// -1 as 0xFFFF, which the receiver's int16_t turns back into -1.
void netPlayerShipChanged(const Ship* oldShip, const Ship* newShip)
{
    int oldSlot = -1;
    uint32_t oldId = 0;
    if (oldShip != nullptr) {
        oldId = oldShip->netId;
        oldSlot = releaseSlotShip(oldShip);
    }
    int newSlot = -1;
    uint32_t newId = 0;
    if (newShip != nullptr) {
        // Looked up before the takeover, because slotFlying matches by id and the takeover changes
        // the id.
        newSlot = slotFlying(newShip);
        if (netIsRemoteShip(newShip) != 0) {
            // Taking over a ship owned elsewhere makes it this machine's under a new id; the
            // slot found before keeps the former id and stays free.
            newId = netTakeOverShip(const_cast<Ship*>(newShip));
        }
        claimSlotShip(newShip);
    }
    NetPacket message;
    message.Begin(kNetMsgShipSwitch).WriteShort(static_cast<uint16_t>(oldSlot)).WriteInt(oldId);
    message.WriteShort(static_cast<uint16_t>(newSlot)).WriteInt(newId).Finish();
    sendToAllPlayers(message);
}

void shipChangeOnPlayerShipDied(Ship* ship)
{
    // The death of a ship owned elsewhere is ignored here.
    if (netIsMultiplayer() == 0 || ship == nullptr || netIsRemoteShip(ship) != 0) {
        return;
    }
    shipTransferPlayer(ship, nullptr);
    // Compared after the transfer, so the prompt opens if the dead ship is still the player's ship
    // at that point.
    if (ship == shipGetPlayer()) {
        netShowShipChangePrompt();
    }
}

int netReceiveSlotShip(NetPacket& message)
{
    int16_t slot = 0;
    uint32_t id = 0;
    bool flag = false;
    message.ReadShort(slot).ReadInt(id).ReadBool(flag);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    // Must precede the setters, since the slot number comes straight from the message.
    if (!SlotValid(slot)) {
        return drop(message, "slot");
    }
    SetSlotShipNetId(slot, id);
    SetSlotShipFlag(slot, flag);
    return 1;
}

int netReceiveShipSwitch(NetPacket& message)
{
    int16_t oldSlot = 0;
    uint32_t oldId = 0;
    int16_t newSlot = 0;
    uint32_t newId = 0;
    message.ReadShort(oldSlot).ReadInt(oldId).ReadShort(newSlot).ReadInt(newId);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    ++g_switches;
    // The slots are passed on unchecked against the table, as -1 is a regular value here for no
    // slot.
    netCallSwitchShipHandler(oldSlot, static_cast<int>(oldId), newSlot, static_cast<int>(newId));
    return 1;
}

int netShipSwitchCount()
{
    return g_switches;
}
