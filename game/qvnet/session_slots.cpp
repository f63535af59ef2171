// The session's table of the 15 player slots and its accessors.
#include <cstring>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/slot.h"
#include "game/ship/ship.h"

namespace {

// Each slot owns its name and texts as separate heap arrays. They are released with delete[], so a
// pointer stored here has to come from new[], as duplicate makes it.
PlayerSlot g_slots[kNetSlots];
// Set by InitSlotTable and left set by FreeSlotTable, so ResetAllSlots clears the addresses itself
// only on its first run.
bool g_zeroed = false;

char* duplicate(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// Nulls each pointer after freeing it, so the init, reset and free paths can run over the same
// slot repeatedly.
void freeSlotStrings(PlayerSlot& slot)
{
    delete[] slot.name;
    slot.name = nullptr;
    for (char*& text : slot.texts) {
        delete[] text;
        text = nullptr;
    }
}

}  // namespace

// Frees the old string before copying the new one, so text must not point into *owned. A null text
// leaves *owned null.
void ReplaceString(char** owned, const char* text)
{
    if (owned == nullptr) {
        return;
    }
    delete[] *owned;
    *owned = text != nullptr ? duplicate(text) : nullptr;
}

PlayerSlot* netSlot(int i)
{
    return SlotValid(i) ? &g_slots[i] : nullptr;
}

bool SlotValid(int i)
{
    return i >= 0 && i < kNetSlots;
}

const char* SlotName(int i)
{
    // An unset name and a bad index both give "", so the result can be compared without a null
    // test. The pointer holds until the name is replaced or the slot reset.
    return SlotValid(i) && g_slots[i].name != nullptr ? g_slots[i].name : "";
}

void SetSlotName(int i, const char* name)
{
    if (SlotValid(i)) {
        ReplaceString(&g_slots[i].name, name != nullptr && name[0] != '\0' ? name : nullptr);
    }
}

bool SlotLocked(int i)
{
    return SlotValid(i) && g_slots[i].locked != 0;
}

int SlotState(int i)
{
    // A bad index reads as closed, which lets SlotIsHuman and SlotIsPlaying go without a range
    // check of their own.
    return SlotValid(i) ? static_cast<int>(g_slots[i].state) : static_cast<int>(kSlotClosed);
}

void SetSlotState(int i, int state)
{
    if (SlotValid(i)) {
        g_slots[i].state = static_cast<int16_t>(state);
    }
}

int SlotRace(int i)
{
    return SlotValid(i) ? g_slots[i].race : 0;
}

int SlotShip(int i)
{
    return SlotValid(i) ? g_slots[i].ship : 0;
}

int SlotTeam(int i)
{
    // The fallback is -1 because 0 is a real team: ResetSlot gives it to slot 0.
    return SlotValid(i) ? g_slots[i].team : -1;
}

void SetSlotTeam(int i, int team)
{
    if (SlotValid(i)) {
        g_slots[i].team = static_cast<int16_t>(team);
    }
}

int SlotEscortedSlot(int i)
{
    return SlotValid(i) ? g_slots[i].escortedSlot : -1;
}

NetAddress SlotAddress(int i)
{
    return SlotValid(i) ? g_slots[i].address : NetAddress{};
}

uint32_t SlotShipNetId(int i)
{
    return SlotValid(i) ? g_slots[i].shipNetId : 0;
}

void SetSlotShipNetId(int i, uint32_t id)
{
    if (SlotValid(i)) {
        g_slots[i].shipNetId = id;
    }
}

bool SlotShipFlag(int i)
{
    return SlotValid(i) && g_slots[i].shipFlag != 0;
}

void SetSlotShipFlag(int i, bool flag)
{
    if (SlotValid(i)) {
        g_slots[i].shipFlag = flag ? 1 : 0;
    }
}

bool SlotHostRouted(int i)
{
    return SlotValid(i) && g_slots[i].hostRouted != 0;
}

ShipConfiguration* SlotConfiguration(int i)
{
    // Points into the table itself, so writing through it changes the slot at once, while
    // SetSlotConfiguration copies a whole configuration in.
    return SlotValid(i) ? &g_slots[i].shipConfig : nullptr;
}

void SetSlotConfiguration(int i, const ShipConfiguration& configuration)
{
    if (SlotValid(i)) {
        g_slots[i].shipConfig.assign(configuration);
    }
}

bool SlotIsHuman(int i)
{
    return SlotState(i) == kSlotHuman;
}

bool SlotIsPlaying(int i)
{
    const int state = SlotState(i);
    return state == kSlotComputer || state == kSlotHuman;
}

bool SlotIsHostRouted(int i)
{
    return SlotIsHuman(i) && SlotHostRouted(i);
}

bool SlotsOnSameTeam(int a, int b)
{
    // Both indexes are tested first. Comparing SlotTeam results instead would make two bad indexes
    // team mates, since both give -1.
    return SlotValid(a) && SlotValid(b) && g_slots[a].team == g_slots[b].team;
}

bool NoOpenSlot()
{
    for (const PlayerSlot& slot : g_slots) {
        if (slot.state == kSlotOpen) {
            return false;
        }
    }
    return true;
}

int SlotOfShip(const Ship* ship)
{
    if (ship == nullptr) {
        return -1;
    }
    for (int i = 0; i < kNetSlots; ++i) {
        if (g_slots[i].shipNetId == ship->netId) {
            return i;
        }
    }
    return -1;
}

void ResetSlot(int i)
{
    if (!SlotValid(i)) {
        return;
    }
    PlayerSlot& slot = g_slots[i];
    freeSlotStrings(slot);
    slot.locked = 0;
    slot.state = kSlotOpen;
    // Each slot starts on a team of its own, slot 3 on team 3, so no two slots are allied after
    // ResetAllSlots unless the calls below change it.
    slot.team = static_cast<int16_t>(i);
    slot.race = 0;
    slot.ship = 0;
    slot.escortedSlot = -1;
    slot.shipNetId = 0;
    slot.shipFlag = 0;
    slot.hostRouted = 0;
    // Runs after the plain fields are set, so both calls start from an open slot with race 0, ship
    // 0 and no escort.
    SlotResetConfiguration(i);
    SlotChooseRaceAndShip(i, -1);
}

void ResetAllSlots()
{
    if (!g_zeroed) {
        InitSlotTable();
    }
    for (int i = 0; i < kNetSlots; ++i) {
        ResetSlot(i);
    }
}

void InitSlotTable()
{
    for (PlayerSlot& slot : g_slots) {
        freeSlotStrings(slot);
        slot.address.Clear();
        slot.shipConfig = ShipConfiguration{};
    }
    g_zeroed = true;
}

void FreeSlotTable()
{
    for (PlayerSlot& slot : g_slots) {
        freeSlotStrings(slot);
    }
}

void SetSlotText(int slot, int index, const char* text, bool quiet)
{
    if (!SlotValid(slot) || index < 0 || index >= kNetSlotTexts) {
        return;
    }
    char*& stored = g_slots[slot].texts[index];
    const char* given = text != nullptr ? text : "";
    // A null entry counts as empty. Setting "" on an unset text therefore stores nothing and sends
    // nothing, and repeating a text causes no traffic.
    if (std::strcmp(stored != nullptr ? stored : "", given) == 0) {
        return;
    }
    ReplaceString(&stored, given);
    if (!quiet) {
        NetPacket message;
        // The order slot, index, text is the one netReadSlotText reads; change both together.
        message.Begin(kNetMsgSlotText)
            .WriteShort(static_cast<uint16_t>(slot))
            .WriteShort(static_cast<uint16_t>(index))
            .WriteString(given)
            .Finish();
        sendToAllPlayers(message);
    }
}

const char* SlotText(int slot, int index)
{
    if (!SlotValid(slot) || index < 0 || index >= kNetSlotTexts || g_slots[slot].texts[index] == nullptr) {
        return "";
    }
    return g_slots[slot].texts[index];
}
