/*
 * Reads session and lobby messages into plain records and checks the fields that have a limited
 * range. A reader takes the fields in wire order, picks the name of the first bad one or null, and
 * passes it to finish, which adds the length check, writes the debug line and gives the answer.
 * Fields land in the caller's record as they are read, so after false the record may hold partial
 * or out-of-range values and must not be used.
 */
#include "game/qvnet/sessionmsg.h"

#include "game/qvnet/netpacket.h"
#include "zwk/debug.h"

namespace {

constexpr int kSlots = 15;
constexpr int kRaces = 7;

bool inRange(int v, int low, int high)
{
    return v >= low && v <= high;
}

// The common fields of messages 6 and 8: race, ship within its race's list, team, escort.
const char* badPlayFields(int race, int ship, int team, int escort, const int shipCounts[kRaces])
{
    // Race has to be tested first because it indexes shipCounts: a race of 7 would read past the
    // end of the array.
    if (!inRange(race, 0, kRaces - 1)) {
        return "race";
    }
    const int count = shipCounts[race];
    // With 5 ships the indexes 0 to 4 pass. With none, count - 1 would be -1 and refuse
    // everything, so the upper bound is held at 0.
    if (!inRange(ship, 0, count > 0 ? count - 1 : 0)) {
        return "ship";
    }
    if (!inRange(team, 0, kSlots - 1)) {
        return "team";
    }
    // -1 is allowed here, unlike for team, because it is the value ResetSlot stores for a slot
    // without an escort.
    if (!inRange(escort, -1, kSlots - 1)) {
        return "escort";
    }
    return nullptr;
}

// A field already found bad takes precedence over the length, so a body cut short may be logged
// under a field's name. It is refused either way.
bool finish(const char* reader, const NetPacket& message, const char* field)
{
    if (field == nullptr && message.Malformed()) {
        field = "length";
    }
    if (field != nullptr) {
        netDropMessage(reader, message, field);
        return false;
    }
    return true;
}

}  // namespace

// Only writes the line; the message is dropped by the caller acting on the reader's false.
void netDropMessage(const char* reader, const NetPacket& message, const char* field)
{
    debug_print("%s: message %u dropped: bad %s\n", reader, message.Type(), field);
}

bool netReadJoinRequest(NetPacket& message, JoinRequestBody& body)
{
    message.ReadString(body.name).ReadString(body.password);
    return finish("netReadJoinRequest", message, nullptr);
}

bool netReadJoinReply(NetPacket& message, JoinReplyBody& body)
{
    message.ReadString(body.gameName)
        .ReadBool(body.passwordOk)
        .ReadBool(body.slotFree)
        .ReadBool(body.open)
        .ReadShort(body.offeredId);
    // An id of -1 passes beside 0 to 14, so the caller must test for it before using the id as a
    // slot.
    const char* field = inRange(body.offeredId, -1, kSlots - 1) ? nullptr : "offered id";
    return finish("netReadJoinReply", message, field);
}

bool netReadSlotSettings(NetPacket& message, SlotSettingsBody& body, const int shipCounts[7])
{
    message.ReadBool(body.locked).ReadShort(body.race).ReadShort(body.ship).ReadShort(body.team).ReadShort(body.escort);
    const char* field = badPlayFields(body.race, body.ship, body.team, body.escort, shipCounts);
    // The configuration is read only once race and ship have passed. If it fails, this reader
    // returns without a debug line of its own.
    if (field == nullptr && !shipcfgReadChecked(message, body.config, message.Type())) {
        return false;
    }
    return finish("netReadSlotSettings", message, field);
}

bool netReadSlotRecord(NetPacket& message, SlotRecordBody& body, const int shipCounts[7])
{
    message.ReadShort(body.slot)
        .ReadString(body.name)
        .ReadBool(body.locked)
        .ReadShort(body.state)
        .ReadAddress(body.address)
        .ReadShort(body.race)
        .ReadShort(body.ship)
        .ReadShort(body.team)
        .ReadShort(body.escort)
        .ReadBool(body.hostRouted);
    const char* field = nullptr;
    if (!inRange(body.slot, 0, kSlots - 1)) {
        field = "slot";
    } else if (!inRange(body.state, 0, 3)) {
        field = "state";
    } else {
        field = badPlayFields(body.race, body.ship, body.team, body.escort, shipCounts);
    }
    if (field != nullptr) {
        // Stops before the configuration and texts, which stay unread in the message.
        return finish("netReadSlotRecord", message, field);
    }
    if (!shipcfgReadChecked(message, body.config, message.Type())) {
        return false;
    }
    // The texts come last on the wire in index order, so the length is checked after them.
    for (auto& text : body.texts) {
        message.ReadString(text);
    }
    return finish("netReadSlotRecord", message, nullptr);
}

bool netReadSlotText(NetPacket& message, SlotTextBody& body)
{
    message.ReadShort(body.slot).ReadShort(body.index).ReadString(body.text);
    const char* field = nullptr;
    if (!inRange(body.slot, 0, kSlots - 1)) {
        field = "slot";
    } else if (!inRange(body.index, 0, 31)) {
        field = "text index";
    }
    return finish("netReadSlotText", message, field);
}

bool netReadAdvert(NetPacket& message, AdvertBody& body)
{
    message.ReadString(body.gameName).ReadBool(body.passwordRequired).ReadBool(body.open);
    return finish("netReadAdvert", message, nullptr);
}

bool netReadPlayerId(NetPacket& message, int16_t& id, const char* field)
{
    message.ReadShort(id);
    // The caller's field is only the label for the debug line, used when the id is outside 0 to
    // 14.
    return finish("netReadPlayerId", message, inRange(id, 0, kSlots - 1) ? nullptr : field);
}

bool netReadPlayerPair(NetPacket& message, int16_t& a, int16_t& b)
{
    message.ReadShort(a).ReadShort(b);
    const char* field = !inRange(a, 0, kSlots - 1) ? "player a" : (!inRange(b, 0, kSlots - 1) ? "player b" : nullptr);
    return finish("netReadPlayerPair", message, field);
}

bool netReadEmbedded(NetPacket& message, NetPacket& embedded)
{
    // Only the outer message is checked here; the embedded one still needs the reader for its own
    // type.
    message.ReadMessage(embedded);
    return finish("netReadEmbedded", message, nullptr);
}
