/*
 * Replicates the state of ship systems between the machines of a network game: the fields of the
 * system trees, reports on a watched ship, tractor holds and people groups. Each Resource keeps in
 * netSent what was last written for it; the writers compare with that and update it as they write,
 * so later passes skip what they find equal. netBroadcastShipState drives the sending for the
 * ships of this machine. The receivers read the same layout and answer 0 for a body they refuse.
 * The watch and tractor lists hold network ids, not ship pointers, and their flush functions drop
 * entries whose ships are gone.
 */
#include "game/qvnet/sysrep.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "zwk/debug.h"

namespace {

constexpr int kFieldCount = 11;
// The flags take 64 bits and the two priorities share 16, so these two ids have their own branch
// wherever fields are compared, written or read; the other nine are floats.
constexpr int kFieldFlags = 2;
constexpr int kFieldPriorities = 5;
// The most a block can take: the path, 254, every field and 253; 255 closes the message.
constexpr int kBlockFieldsMax = 1 + 9 * 5 + 9 + 3 + 1;
// The writer does not descend below this depth, and the reader refuses a longer path, so both
// sides must use the same limit.
constexpr int kPathMax = 64;

// The list holds at most one pair for a watcher. On the watcher's machine the pair records what
// was requested; on the machine that owns the watched ship it says whom to serve.
struct WatchPair {
    uint32_t watcher;
    uint32_t watched;
};

// The beam is only compared by address, in systemWithObject, to find the name it travels by.
struct TractorLink {
    uint32_t ship;
    uint32_t held;
    const Object3D* beam;
};

std::vector<WatchPair> g_watch;
// The owner's hash of each people group it last broadcast, by ship id and group.
std::unordered_map<uint64_t, uint64_t> g_peopleSent;
std::vector<TractorLink> g_tractor;
// Where the round of netBroadcastShipState stands: the ship, and the index of the system handled
// last. An index of -1 means that the ship's first system comes next.
uint32_t g_cursorShip = 0;
int g_cursorIndex = -1;

// Maps a field id to its member. The ids 2 and 5 give null, so callers must handle flags and
// priorities before they dereference the result.
float* floatField(Resource* r, int id)
{
    switch (id) {
    case 0:
        return &r->efficiency;
    case 1:
        return &r->interference;
    case 3:
        return &r->output;
    case 4:
        return &r->charge;
    case 6:
        return &r->desiredOutput;
    case 7:
        return &r->currentPower;
    case 8:
        return &r->maxCharge;
    case 9:
        return &r->dcProportion;
    case 10:
        return &r->damageModifier;
    default:
        return nullptr;
    }
}

// The low byte holds powerLowPriority and the high byte abovePowerLowPriority: 2 and 3 pack to
// 770, and readFields takes 770 apart into 770 & 0xFF = 2 and 770 >> 8 = 3. Values above 255 lose
// their upper bits.
int32_t packedPriorities(const Resource* r)
{
    return ((r->abovePowerLowPriority & 0xFF) << 8) | (r->powerLowPriority & 0xFF);
}

bool fieldChanged(Resource* r, int id)
{
    if (id == kFieldFlags) {
        return r->flags != r->netSent.flags;
    }
    if (id == kFieldPriorities) {
        return packedPriorities(r) != r->netSent.priorities;
    }
    // A NaN never equals its last-sent value.
    return !(*floatField(r, id) == r->netSent.value[id]);
}

bool anyChanged(Resource* r)
{
    for (int id = 0; id < kFieldCount; ++id) {
        if (fieldChanged(r, id)) {
            return true;
        }
    }
    return false;
}

// Writing a field also records it as sent, whatever then becomes of the message, so a message
// built here has to be sent.
void writeField(NetPacket& message, Resource* r, int id)
{
    message.WriteByte(static_cast<uint8_t>(id));
    if (id == kFieldFlags) {
        // The upper half of the flags goes first; readFields joins the halves in the same order.
        message.WriteInt(static_cast<uint32_t>(r->flags >> 32)).WriteInt(static_cast<uint32_t>(r->flags));
        r->netSent.flags = r->flags;
    } else if (id == kFieldPriorities) {
        message.WriteShort(static_cast<uint16_t>(packedPriorities(r)));
        r->netSent.priorities = packedPriorities(r);
    } else {
        message.WriteFloat(*floatField(r, id));
        r->netSent.value[id] = *floatField(r, id);
    }
}

// Returns false so that callers can log and leave in one statement; in the receivers that return
// int it becomes 0.
bool refuse(const NetPacket& message, const char* field)
{
    netDropMessage("netDispatchGameMessage", message, field);
    return false;
}

// Field entries up to 253 into r (read and dropped when r is null). False, with a debug line,
// for an unknown id, a value that is not finite or a body that ends first.
bool readFields(NetPacket& message, Resource* r)
{
    for (;;) {
        // A field list has to end with kNetFieldsEnd, so running out of bytes here means that the
        // body was cut short.
        if (message.Remaining() <= 0) {
            return refuse(message, "length");
        }
        uint8_t id = 0;
        message.ReadByte(id);
        if (id == kNetFieldsEnd) {
            return true;
        }
        if (id >= kFieldCount) {
            return refuse(message, "field id");
        }
        if (id == kFieldFlags) {
            uint32_t second = 0;
            uint32_t first = 0;
            message.ReadInt(second).ReadInt(first);
            if (message.Malformed()) {
                return refuse(message, "length");
            }
            // A null r still consumes the bytes, which keeps the reader in step with the blocks
            // that follow for a system unknown here.
            if (r != nullptr) {
                r->flags = static_cast<uint64_t>(second) << 32 | first;
            }
        } else if (id == kFieldPriorities) {
            uint16_t packed = 0;
            message.ReadShort(packed);
            if (message.Malformed()) {
                return refuse(message, "length");
            }
            if (r != nullptr) {
                r->powerLowPriority = packed & 0xFF;
                r->abovePowerLowPriority = packed >> 8;
            }
        } else {
            float v = 0.0f;
            message.ReadFloat(v);
            if (message.Malformed()) {
                return refuse(message, "length");
            }
            if (!std::isfinite(v)) {
                return refuse(message, "field value");
            }
            if (r != nullptr) {
                *floatField(r, id) = v;
            }
        }
    }
}

// Resets the record of a system and of everything below it; empty child places are skipped.
void resetTree(Resource* r)
{
    resourceResetNetSent(r);
    for (int i = 0; i < r->numResources; ++i) {
        if (r->subresources[i] != nullptr) {
            resetTree(r->subresources[i]);
        }
    }
}

// The current values become the last sent.
void markSent(Resource* r)
{
    for (int id = 0; id < kFieldCount; ++id) {
        if (id == kFieldFlags) {
            r->netSent.flags = r->flags;
        } else if (id == kFieldPriorities) {
            r->netSent.priorities = packedPriorities(r);
        } else {
            r->netSent.value[id] = *floatField(r, id);
        }
    }
}

// Walks a system tree and packs the changed systems into as many messages as they need. Each block
// is the path of child indexes from the top system, the start mark, the changed fields and the end
// mark.
struct SystemWriter {
    const Resource* top;
    NetEmitFn emit;
    void* context;
    NetPacket message;
    uint8_t path[kPathMax];
    int depth = 0;
    int blocks = 0;
    int inMessage = 0;

    // Every message repeats the ship id and the name of the top system, so the receiver can apply
    // each one without the others.
    void begin()
    {
        message.Begin(kNetMsgSystemState).WriteInt(top->ship != nullptr ? top->ship->netId : 0u).WriteString(top->name);
        inMessage = 0;
    }
    void close()
    {
        // A message that holds no block is not emitted, so a tree without changes costs no
        // traffic.
        if (inMessage > 0) {
            message.WriteByte(kNetMessageEnd).Finish();
            emit(message, context);
        }
    }
    void block(Resource* r)
    {
        // A message that could not hold another whole block goes now; the rest follows in the next.
        if (message.WireSize() + depth + kBlockFieldsMax + 1 > kNetPacketMax) {
            close();
            begin();
        }
        // The path is written in full from the top system, as the receiver goes back there after
        // each block.
        for (int i = 0; i < depth; ++i) {
            message.WriteByte(path[i]);
        }
        message.WriteByte(kNetFieldsStart);
        netWriteChangedFields(message, r);
        ++blocks;
        ++inMessage;
    }
    void visit(Resource* r)
    {
        for (int i = 0; i < r->numResources && i < 256; ++i) {
            Resource* child = r->subresources[i];
            if (child == nullptr || depth >= kPathMax) {
                continue;
            }
            path[depth++] = static_cast<uint8_t>(i);
            if (anyChanged(child)) {
                block(child);
            }
            // Descends even when the child itself has not changed, since a system below it may
            // have.
            visit(child);
            --depth;
        }
    }
};

void sendToAllEmit(const NetPacket& message, void*)
{
    sendToAllPlayers(message);
}

bool inGame()
{
    return netIsMultiplayer() != 0;
}

// The top byte of a network id is the owning player: 0x03000012 belongs to player 3.
int ownerOf(uint32_t netId)
{
    return static_cast<int>(netId >> 24);
}

WatchPair* watchOf(uint32_t watcher)
{
    for (WatchPair& p : g_watch) {
        if (p.watcher == watcher) {
            return &p;
        }
    }
    return nullptr;
}

void removeWatch(uint32_t watcher)
{
    for (size_t i = 0; i < g_watch.size(); ++i) {
        if (g_watch[i].watcher == watcher) {
            g_watch.erase(g_watch.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void sendWatchRequest(bool add, uint32_t watcher, uint32_t watched)
{
    NetPacket message;
    message.Begin(kNetMsgWatchRequest).WriteBool(add).WriteInt(watcher).WriteInt(watched).Finish();
    sendToPlayer(ownerOf(watched), message);
}

// Does nothing unless this machine owns the watched ship. The pairs that netSetWatch records for
// its own requests therefore pass through here without effect.
void serveWatch(const WatchPair& pair)
{
    Ship* watched = shipFindByNetId(pair.watched);
    if (watched == nullptr || netIsRemoteShip(watched) != 0) {
        return;
    }
    static NetPacket message;
    if (netWriteWatchedSystems(message, watched)) {
        sendToPlayer(ownerOf(pair.watcher), message);
    }
}

// The system whose model object the beam is: the beam travels by that system's name.
const Resource* systemWithObject(const Resource* r, const Object3D* object)
{
    if (r == nullptr || object == nullptr) {
        return nullptr;
    }
    if (r->anim == object) {
        return r;
    }
    for (int i = 0; i < r->numResources; ++i) {
        if (const Resource* found = systemWithObject(r->subresources[i], object)) {
            return found;
        }
    }
    return nullptr;
}

// Gives an empty name when there is no beam or when none of the ship's systems has it as its model
// object; the receiver then keeps the tractor object it has.
const char* beamName(const Ship* ship, const Object3D* beam)
{
    for (int i = 0; beam != nullptr && i < ship->resourceCount; ++i) {
        if (const Resource* r = systemWithObject(ship->resources[i], beam)) {
            return r->name;
        }
    }
    return "";
}

void writeTractor(NetPacket& message, const Ship* ship, const Ship* held, int state, const Object3D* beam)
{
    message.Begin(kNetMsgTractor);
    netWriteShip(message, ship);
    netWriteShip(message, held);
    message.WriteFloat(ship->tractorDistance).WriteInt(static_cast<uint32_t>(state));
    message.WriteString(beamName(ship, beam));
    message.WriteFloat(ship->tractorBeam != nullptr ? ship->tractorBeam->output : 0.0f);
    message.Finish();
}

// Group 0 is crew and group 1 is crew2; the second is reported only when the first exists.
PeopleGroup* groupOf(const Ship* ship, int group)
{
    if (group == 0) {
        return ship->crew;
    }
    return group == 1 && ship->crew != nullptr ? ship->crew2 : nullptr;
}

Ship* nextLocalNetworked(Ship* after)
{
    return shipNextLocalWithNetId(after);
}

}  // namespace

void netWriteChangedFields(NetPacket& message, Resource* resource)
{
    for (int id = 0; id < kFieldCount; ++id) {
        if (fieldChanged(resource, id)) {
            writeField(message, resource, id);
        }
    }
    message.WriteByte(kNetFieldsEnd);
}

// Returns the number of systems written, 0 when nothing has changed. The root goes first with an
// empty path, then the tree below it.
int netWriteSystemState(const Resource* top, NetEmitFn emit, void* context)
{
    if (top == nullptr) {
        return 0;
    }
    // The last-sent values are bookkeeping of the replication, not state of the system.
    auto* root = const_cast<Resource*>(top);
    // One writer serves all calls, so emit must not start another call of this function before it
    // returns.
    static SystemWriter w{nullptr, nullptr, nullptr, {}, {}, 0, 0, 0};
    w.top = top;
    w.emit = emit;
    w.context = context;
    w.depth = 0;
    w.blocks = 0;
    w.begin();
    if (anyChanged(root)) {
        w.block(root);
    }
    w.visit(root);
    w.close();
    return w.blocks;
}

int netSendSystemState(const Resource* resource)
{
    if (!inGame()) {
        return 0;
    }
    return netWriteSystemState(resource, sendToAllEmit, nullptr);
}

// Returns 1 only when the ship and the named system are known here; otherwise the body is still
// read to its end and its values are dropped.
int netReceiveSystemState(NetPacket& message)
{
    uint32_t id = 0;
    char name[kNetStringMax + 1];
    message.ReadInt(id).ReadString(name);
    if (message.Malformed()) {
        return refuse(message, "length");
    }
    Ship* ship = id != 0 ? shipFindByNetId(id) : nullptr;
    Resource* named = ship != nullptr ? shipFindResource(ship, name) : nullptr;
    Resource* current = named;
    int depth = 0;
    while (message.Remaining() > 0) {
        uint8_t b = 0;
        message.ReadByte(b);
        if (b == kNetMessageEnd) {
            return named != nullptr ? 1 : 0;
        }
        // The path ends here and the fields belong to the system it reached. With the bytes 2, 0,
        // 254 that is child 0 of child 2 of the named system; 254 without a path means the named
        // system itself.
        if (b == kNetFieldsStart) {
            if (!readFields(message, current)) {
                return 0;
            }
            current = named;
            depth = 0;
            continue;
        }
        if (b == kNetFieldsEnd || ++depth > kPathMax) {
            return refuse(message, "path");
        }
        // A step to a child that does not exist here makes current null, and it stays null until
        // the next block starts again from the named system.
        current = current != nullptr && b < current->numResources ? current->subresources[b] : nullptr;
    }
    return refuse(message, "length");
}

bool netWriteWatchedSystems(NetPacket& message, Ship* watched)
{
    message.Begin(kNetMsgWatchedSystems).WriteInt(watched->netId);
    int included = 0;
    // Stops below kNetFieldsEnd because the receiver refuses larger indexes and takes 255 as the
    // end of the message. Just the top systems of the ship are covered, not the trees below them.
    for (int i = 0; i < watched->resourceCount && i < kNetFieldsEnd; ++i) {
        Resource* r = watched->resources[i];
        if (r == nullptr || !(fieldChanged(r, 0) || fieldChanged(r, 1) || fieldChanged(r, kFieldFlags))) {
            continue;
        }
        message.WriteByte(static_cast<uint8_t>(i));
        for (int id : {0, kFieldFlags, 4}) {
            if (fieldChanged(r, id)) {
                writeField(message, r, id);
            }
        }
        message.WriteByte(kNetFieldsEnd);
        ++included;
    }
    message.WriteByte(kNetMessageEnd).Finish();
    // False means that no system was included, and serveWatch then sends nothing.
    return included > 0;
}

int netReceiveWatchedSystems(NetPacket& message)
{
    uint32_t id = 0;
    message.ReadInt(id);
    if (message.Malformed()) {
        return refuse(message, "length");
    }
    Ship* ship = id != 0 ? shipFindByNetId(id) : nullptr;
    while (message.Remaining() > 0) {
        uint8_t index = 0;
        message.ReadByte(index);
        if (index == kNetMessageEnd) {
            return ship != nullptr ? 1 : 0;
        }
        // The bound of the ship's own list can be tested only when the ship is known; for an
        // unknown ship the entries are read and dropped.
        if (index >= kNetFieldsEnd || (ship != nullptr && index >= ship->resourceCount)) {
            return refuse(message, "system index");
        }
        if (!readFields(message, ship != nullptr ? ship->resources[index] : nullptr)) {
            return 0;
        }
    }
    return refuse(message, "length");
}

// Runs on the machine that owns the watched ship. A new request by the same watcher replaces its
// pair, and the first report goes out at once, without waiting for the next flush.
int netReceiveWatchRequest(NetPacket& message)
{
    bool add = false;
    uint32_t watcher = 0;
    uint32_t watched = 0;
    message.ReadBool(add).ReadInt(watcher).ReadInt(watched);
    if (!message.Whole()) {
        return refuse(message, "length");
    }
    if (watcher == 0) {
        return refuse(message, "watcher");
    }
    // A removal does not look at the watched id, so it also works when that ship no longer exists.
    if (!add) {
        removeWatch(watcher);
        return 1;
    }
    Ship* ship = watched != 0 ? shipFindByNetId(watched) : nullptr;
    if (ship == nullptr || netIsRemoteShip(ship) != 0) {
        return refuse(message, "watched");
    }
    WatchPair* pair = watchOf(watcher);
    if (pair == nullptr) {
        g_watch.push_back({watcher, watched});
        pair = &g_watch.back();
    }
    pair->watched = watched;
    serveWatch(*pair);
    return 1;
}

void netSetWatch(const Ship* watcher, const Ship* watched)
{
    if (!inGame() || watcher == nullptr || watcher->netId == 0) {
        return;
    }
    WatchPair* pair = watchOf(watcher->netId);
    // The old request is withdrawn at the owner of the previously watched ship, which may be a
    // different machine from the owner of the new one. Asking again for the same ship sends
    // nothing.
    if (pair != nullptr) {
        if (watched != nullptr && pair->watched == watched->netId) {
            return;
        }
        sendWatchRequest(false, watcher->netId, pair->watched);
        removeWatch(watcher->netId);
    }
    // A ship of this machine needs no request, since its state is already here. A null watched
    // ends the watch.
    if (watched != nullptr && watched->netId != 0 && netIsRemoteShip(watched) != 0) {
        sendWatchRequest(true, watcher->netId, watched->netId);
        g_watch.push_back({watcher->netId, watched->netId});
    }
}

// Each pair is copied before use, as erasing moves the entries behind it. After an erase the index
// stays where it is, because the next pair has moved into that place.
void netFlushWatchList()
{
    for (size_t i = 0; i < g_watch.size();) {
        const WatchPair pair = g_watch[i];
        if (shipFindByNetId(pair.watcher) == nullptr || shipFindByNetId(pair.watched) == nullptr) {
            g_watch.erase(g_watch.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        serveWatch(pair);
        ++i;
    }
}

void netClearWatchList()
{
    // Forgetting the hashes along with the pairs makes the next broadcast compare the people
    // groups with an empty record, so they are sent anew.
    g_watch.clear();
    g_peopleSent.clear();
}

int netWatchPairCount()
{
    return static_cast<int>(g_watch.size());
}

void netSendTractor(Ship* ship, Ship* tractored, int state, const Object3D* beam)
{
    if (!inGame() || ship == nullptr) {
        return;
    }
    // The state of the beam system goes out ahead of the tractor message that refers to it.
    if (ship->tractorBeam != nullptr) {
        netSendSystemState(ship->tractorBeam);
    }
    NetPacket message;
    writeTractor(message, ship, tractored, state, beam);
    sendToAllPlayers(message);
    // At most one link is kept for a ship, so a new hold overwrites the old one.
    TractorLink* link = nullptr;
    for (TractorLink& l : g_tractor) {
        if (l.ship == ship->netId) {
            link = &l;
        }
    }
    // The hold has ended, so its link leaves the list and netFlushTractorList stops repeating it.
    // The last link fills the gap, as the order of the list does not matter.
    if (tractored == nullptr || state == -1) {
        if (link != nullptr) {
            *link = g_tractor.back();
            g_tractor.pop_back();
        }
        return;
    }
    if (link == nullptr) {
        g_tractor.push_back({ship->netId, tractored->netId, beam});
    } else {
        *link = {ship->netId, tractored->netId, beam};
    }
}

void netFlushTractorList()
{
    for (size_t i = 0; i < g_tractor.size();) {
        const TractorLink link = g_tractor[i];
        Ship* ship = shipFindByNetId(link.ship);
        Ship* held = shipFindByNetId(link.held);
        if (ship == nullptr || held == nullptr) {
            g_tractor.erase(g_tractor.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (netIsRemoteShip(ship) == 0) {
            NetPacket message;
            // State -2 refreshes an existing hold: the receiver takes over the beam object,
            // distance and output but neither creates nor releases a beam.
            writeTractor(message, ship, held, -2, link.beam);
            sendToAllPlayers(message);
        }
        ++i;
    }
}

void netClearTractorList()
{
    g_tractor.clear();
}

int netTractorLinkCount()
{
    return static_cast<int>(g_tractor.size());
}

// Checks every value before the ship is touched. States from 0 up attach the held ship, -1
// releases and -2 only refreshes.
int netReceiveTractor(NetPacket& message)
{
    uint32_t shipId = 0;
    uint32_t heldId = 0;
    float hold = 0.0f;
    int32_t state = 0;
    char beamName[kNetStringMax + 1];
    float output = 0.0f;
    message.ReadInt(shipId).ReadInt(heldId).ReadFloat(hold).ReadInt(state).ReadString(beamName).ReadFloat(output);
    if (!message.Whole()) {
        return refuse(message, "length");
    }
    if (state < -2) {
        return refuse(message, "state");
    }
    if (!std::isfinite(hold) || hold < 0.0f) {
        return refuse(message, "hold distance");
    }
    if (!std::isfinite(output)) {
        return refuse(message, "output");
    }
    Ship* ship = shipId != 0 ? shipFindByNetId(shipId) : nullptr;
    if (ship == nullptr) {
        return 0;
    }
    Resource* beamSystem = beamName[0] != '\0' ? shipFindResource(ship, beamName) : nullptr;
    // The beam was sent by the name of its system, because object addresses mean nothing on
    // another machine; here the name leads back to the local object.
    if (beamSystem != nullptr && beamSystem->anim != nullptr) {
        ship->tractorObject = beamSystem->anim;
    }
    ship->tractorDistance = hold;
    if (ship->tractorBeam != nullptr) {
        ship->tractorBeam->output = output;
    }
    Ship* held = heldId != 0 ? shipFindByNetId(heldId) : nullptr;
    if (state == -2 || held == nullptr) {
        return 1;
    }
    if (state >= 0) {
        // A repeated attach for the ship already held does not create the beam again.
        if (ship->tractorTarget != held) {
            tractorBeamCreate(ship, held, nullptr);
        }
    } else if (ship->tractorTarget != nullptr) {
        tractorRelease(ship);
    }
    return 1;
}

// Folds the four counts and the two factors into 64 bits, rotating right by two after each step,
// so the same numbers in a different order normally give a different hash. The result is only
// compared on this machine and is not sent.
uint64_t netPeopleHash(const PeopleGroup& group)
{
    uint64_t h = 0x0C1D2E3Full << 32 | 0x4B5A6978ull;
    auto step = [&h](uint64_t v) {
        h ^= v;
        h = h >> 2 | h << 62;
    };
    for (int c : group.counts) {
        step(static_cast<uint64_t>(static_cast<int64_t>(c)));
    }
    for (float f : {group.experience, group.strength}) {
        uint32_t bits = 0;
        // Hashes the bit pattern and not the value, so 0.0 and -0.0 count as different.
        std::memcpy(&bits, &f, sizeof bits);
        step(bits);
    }
    return h;
}

// A missing group is written as zeros, which keeps the message the same size as for a real one.
void netWritePeopleGroup(NetPacket& message, const Ship* ship, int group)
{
    const PeopleGroup* g = groupOf(ship, group);
    message.Begin(kNetMsgPeopleGroup).WriteInt(ship->netId).WriteInt(static_cast<uint32_t>(group));
    for (int k = 0; k < 4; ++k) {
        message.WriteInt(static_cast<uint32_t>(g != nullptr ? g->counts[k] : 0));
    }
    message.WriteFloat(g != nullptr ? g->experience : 0.0f).WriteFloat(g != nullptr ? g->strength : 0.0f);
    message.Finish();
}

// The numbers are read into local arrays and checked first, so a refused message leaves the group
// as it was.
int netReceivePeopleGroup(NetPacket& message)
{
    uint32_t id = 0;
    int32_t group = 0;
    int32_t counts[4];
    float factors[2];
    message.ReadInt(id).ReadInt(group);
    for (int32_t& c : counts) {
        message.ReadInt(c);
    }
    message.ReadFloat(factors[0]).ReadFloat(factors[1]);
    if (!message.Whole()) {
        return refuse(message, "length");
    }
    if (group != 0 && group != 1) {
        return refuse(message, "group");
    }
    for (int32_t c : counts) {
        if (c < 0) {
            return refuse(message, "count");
        }
    }
    if (!std::isfinite(factors[0]) || !std::isfinite(factors[1])) {
        return refuse(message, "factor");
    }
    Ship* ship = id != 0 ? shipFindByNetId(id) : nullptr;
    PeopleGroup* g = ship != nullptr ? groupOf(ship, group) : nullptr;
    if (g == nullptr) {
        return 0;
    }
    std::memcpy(g->counts, counts, sizeof g->counts);
    g->experience = factors[0];
    g->strength = factors[1];
    return 1;
}

// One pass has three parts: people groups whose hash has changed, then hull and shields of every
// ship of this machine, then one step of a round over all systems. The round sends at most one
// changed top system with its tree in each pass, which spreads the traffic.
void netBroadcastShipState()
{
    if (!inGame()) {
        return;
    }
    static NetPacket message;
    for (Ship* ship = nextLocalNetworked(nullptr); ship != nullptr; ship = nextLocalNetworked(ship)) {
        for (int group = 0; group < 2; ++group) {
            PeopleGroup* g = groupOf(ship, group);
            if (g == nullptr) {
                continue;
            }
            const uint64_t h = netPeopleHash(*g);
            // The key puts the group into the lowest bit: id 0x01000002 with group 1 gives
            // 0x02000005. A key not seen before starts with hash 0, so a new group differs from it
            // and is sent.
            uint64_t& sent = g_peopleSent[static_cast<uint64_t>(ship->netId) << 1 | static_cast<uint64_t>(group)];
            if (h != sent) {
                sent = h;
                netWritePeopleGroup(message, ship, group);
                sendToAllPlayers(message);
            }
        }
    }
    // The hull and the shields are what the other players see of a fight, and the round below
    // comes back to a system of one ship only after every other system of every ship this machine
    // owns: seconds in a fight. Each pass sends them whenever they changed.
    for (Ship* ship = nextLocalNetworked(nullptr); ship != nullptr; ship = nextLocalNetworked(ship)) {
        if (ship->hull != nullptr) {
            netSendSystemState(ship->hull);
        }
        if (ship->shields != nullptr) {
            netSendSystemState(ship->shields);
        }
    }
    Ship* ship = g_cursorShip != 0 ? shipFindByNetId(g_cursorShip) : nullptr;
    // The ship of the cursor may have gone or changed owner since the last pass; the round then
    // starts again at the first local ship, or rests when there is none.
    if (ship == nullptr || netIsRemoteShip(ship) != 0) {
        ship = nextLocalNetworked(nullptr);
        g_cursorIndex = -1;
        if (ship == nullptr) {
            g_cursorShip = 0;
            return;
        }
    }
    g_cursorShip = ship->netId;
    // Unchanged and empty places return 0 and are passed over in the same pass. If system 0 is
    // unchanged and system 1 is sent, the pass ends there and the next one begins at system 2.
    for (++g_cursorIndex; g_cursorIndex < ship->resourceCount; ++g_cursorIndex) {
        if (netSendSystemState(ship->resources[g_cursorIndex]) > 0) {
            return;
        }
    }
    // Nothing more to send on this ship, so the next pass starts with the following one, or with
    // the first again after the last.
    Ship* next = nextLocalNetworked(ship);
    if (next == nullptr) {
        next = nextLocalNetworked(nullptr);
    }
    g_cursorShip = next != nullptr ? next->netId : 0;
    g_cursorIndex = -1;
}

// The current values of the top systems count as sent, while the records of all systems below them
// are reset.
void netResetShipSystemsSent(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (int i = 0; i < ship->resourceCount; ++i) {
        Resource* top = ship->resources[i];
        if (top == nullptr) {
            continue;
        }
        markSent(top);
        for (int k = 0; k < top->numResources; ++k) {
            if (top->subresources[k] != nullptr) {
                resetTree(top->subresources[k]);
            }
        }
    }
}

// Unlike netResetShipSystemsSent, this resets the top systems as well, and does so for every local
// ship with a network id.
void netResetAllSystemsSent()
{
    for (Ship* ship = nextLocalNetworked(nullptr); ship != nullptr; ship = nextLocalNetworked(ship)) {
        for (int i = 0; i < ship->resourceCount; ++i) {
            if (ship->resources[i] != nullptr) {
                resetTree(ship->resources[i]);
            }
        }
    }
}
