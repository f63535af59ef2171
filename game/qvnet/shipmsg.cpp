/*
 * Sends and applies the ship events of a network game: creation, cloaking, death, flags, name,
 * alert level, team and change of owner. The top byte of a ship's network id names the machine
 * that owns it, and ownership tests rest on that. Senders return early outside multiplayer, and
 * each writer's field order must match its receiver. Receivers read the whole body first, then
 * check length and ranges, and change the ship last, so a refused message leaves the game as it
 * was. They return 1 when applied and 0 when dropped or when the ship is unknown here.
 */
#include "game/qvnet/shipmsg.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/qvnet/motionsync.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/shipchange.h"
#include "game/qvnet/sysrep.h"
#include "game/scene/fire.h"
#include "game/ship/cloak.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_player.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_update.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

constexpr uint32_t kShipInvulnerable = 0x400000u;
// Masked out both when flags are written and when they are received, so this bit of flags2 stays
// local to each machine.
constexpr uint32_t kFlags2NotSent = 0x4000u;

bool g_collisionDamping = true;

// The false becomes 0 in the receivers, which return int, and so reads as not applied.
bool drop(const NetPacket& message, const char* field)
{
    netDropMessage("netDispatchGameMessage", message, field);
    return false;
}

bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A new id counts only from the machine it names, and only when no ship has it already.
bool ownIdOf(uint32_t id, int senderId)
{
    // Id 0x03000012 is accepted from sender 3 alone, since 0x03000012 >> 24 is 3. The lookup keeps
    // ids unique; otherwise a later message could reach the wrong ship.
    return id != 0 && senderId >= 0 && static_cast<int>(id >> 24) == senderId && shipFindByNetId(id) == nullptr;
}

void send(NetPacket& message)
{
    message.Finish();
    sendToAllPlayers(message);
}

}  // namespace

// ---- Ownership and the clock's neighbours ----

int netIsRemoteShip(const Ship* ship)
{
    // Outside multiplayer no ship counts as remote.
    if (ship == nullptr || netIsMultiplayer() == 0) {
        return 0;
    }
    // Id 0 carries the host's prefix: such a ship is the host's.
    return static_cast<int>(ship->netId >> 24) != netGetPlayerId() ? 1 : 0;
}

bool netCollisionDampingEnabled()
{
    return g_collisionDamping;
}

void netSetCollisionDamping(bool flag)
{
    g_collisionDamping = flag;
}

// ---- Senders ----

void netWriteShipCreated(NetPacket& message, const Ship* ship)
{
    // The display name goes first: the receiver finds the ship file by it and then gives the ship
    // the second name.
    message.Begin(kNetMsgShipCreated).WriteString(ship->displayName).WriteString(ship->name).WriteInt(ship->netId);
    // A ship without a model sends the origin, because the receiver reads three floats here in
    // either case.
    const float zero[3] = {};
    netWriteVector(message, ship->model != nullptr ? &ship->model->position.x : zero);
    // Nine numbers in all, three each for quadrant, sector and system; the receiver splits its
    // array at 0, 3 and 6.
    for (const int32_t* t : {ship->quadrant, ship->sector, ship->system}) {
        for (int k = 0; k < 3; ++k) {
            message.WriteInt(static_cast<uint32_t>(t[k]));
        }
    }
    for (int i = 0; i < ship->resourceCount; ++i) {
        const Resource* r = ship->resources[i];
        // A nameless system has to be left out, as an empty name ends the list for the receiver.
        if (r != nullptr && (r->flags & kResDestroyed) != 0 && r->name[0] != '\0') {
            message.WriteString(r->name);
        }
    }
    message.WriteString("");
    message.Finish();
}

void netSendShipCreated(Ship* ship)
{
    if (netIsMultiplayer() == 0 || ship == nullptr) {
        return;
    }
    static NetPacket message;
    netWriteShipCreated(message, ship);
    sendToAllPlayers(message);
}

void netInitShipMotion(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    GetShipAI(ship)->ResetMotionSync();
}

// Gives the fighters ids derived from the parent's, so machines that agree on the parent's id
// agree on the children without a message. It has to run again after each change of the parent's
// id, as the callers here do.
void netInitChildShips(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (int i = 0; i < ship->fighterCount; ++i) {
        Ship* child = ship->fighters[i];
        if (child == nullptr) {
            continue;
        }
        // Bits 16 to 23 hold the fighter's index plus one and the rest comes from the parent:
        // under 0x02000005 the second fighter becomes 0x02020005. An empty place keeps its number,
        // so the ids of later fighters do not shift. The owner byte is kept, so the fighters
        // belong to the parent's machine.
        child->netId = (static_cast<uint32_t>(i + 1) << 16) | (ship->netId & 0xFF00FFFFu);
        child->team = ship->team;
        shipSetLocation(child, ship->quadrant, ship->sector, ship->system);
        netInitShipMotion(child);
    }
}

void netSendCloak(const Ship* ship, int state)
{
    if (netIsMultiplayer() == 0 || ship == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgCloak);
    netWriteShip(message, ship);
    message.WriteBool(state != 0);
    send(message);
    // The cloak's own system state follows the cloak message.
    if (ship->cloak != nullptr) {
        netSendSystemState(ship->cloak);
    }
}

// The flag picks the receiver's path: false runs shipExplode, true makes the ship a hulk and blows
// it up at once.
void netSendShipSeed(const Ship* ship, int flag)
{
    if (netIsMultiplayer() == 0 || ship == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgDeathSeed);
    netWriteShip(message, ship);
    message.WriteInt(ship->explosionSeed).WriteBool(flag != 0);
    send(message);
}

void netWriteShipFlags(NetPacket& message, const Ship* ship, bool set, uint32_t mask1, uint32_t mask2)
{
    message.Begin(kNetMsgShipFlags);
    netWriteShip(message, ship);
    // mask2 goes out before mask1, against the parameter order; netReceiveShipFlags reads them the
    // same way.
    message.WriteBool(set).WriteInt(mask2 & ~kFlags2NotSent).WriteInt(mask1);
    message.Finish();
}

void netShipFlagsChanged(const Ship* ship, int set, uint32_t mask1, uint32_t mask2)
{
    // Only the owner announces flag changes; a change made to a local copy of a remote ship is not
    // sent.
    if (netIsMultiplayer() == 0 || ship == nullptr || netIsRemoteShip(ship) != 0) {
        return;
    }
    NetPacket message;
    netWriteShipFlags(message, ship, set != 0, mask1, mask2);
    sendToAllPlayers(message);
}

void netSendShipName(const Ship* ship, const char* name)
{
    if (netIsMultiplayer() == 0 || ship == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgShipName);
    netWriteShip(message, ship);
    message.WriteString(name != nullptr ? name : "");
    send(message);
}

void netSendAlertLevel(const Ship* ship, int level)
{
    if (netIsMultiplayer() == 0 || ship == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgAlertLevel);
    netWriteShip(message, ship);
    message.WriteInt(static_cast<uint32_t>(level));
    send(message);
}

void netSetShipTeam(Ship* ship, int team)
{
    if (ship == nullptr) {
        return;
    }
    // Set before the multiplayer test, so the team also changes in a single-player game.
    ship->team = team;
    if (netIsMultiplayer() == 0) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgTeam);
    netWriteShip(message, ship);
    message.WriteInt(static_cast<uint32_t>(team));
    send(message);
}

void netSendNewNetId(uint32_t oldId, uint32_t newId)
{
    if (netIsMultiplayer() == 0) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgNewNetId).WriteInt(oldId).WriteInt(newId);
    send(message);
}

// The ship must not be null. The order matters: the children are renumbered from the new id, and
// the id change is announced before the motion is sent, so that peers can know the ship by its new
// id when the motion arrives.
uint32_t netTakeOverShip(Ship* ship)
{
    const uint32_t oldId = ship->netId;
    const uint32_t newId = shipNewNetId();
    ship->netId = newId;
    netInitChildShips(ship);
    netSendNewNetId(oldId, newId);
    netSendShipMotion(ship);
    netInitShipMotion(ship);
    return newId;
}

// ---- Receivers ----

int netReceiveShipCreated(NetPacket& message, int senderId)
{
    char display[kNetStringMax + 1];
    char name[kNetStringMax + 1];
    uint32_t id = 0;
    float position[3];
    int32_t location[9];
    message.ReadString(display).ReadString(name).ReadInt(id);
    netReadVector(message, position);
    for (int32_t& v : location) {
        message.ReadInt(v);
    }
    // The destroyed systems, up to the empty name (or the end of the body).
    char destroyed[32][32];
    int destroyedCount = 0;
    char system[kNetStringMax + 1];
    while (message.Remaining() > 0) {
        message.ReadString(system);
        // A malformed read also ends the loop; the length test below then refuses the message.
        if (system[0] == '\0' || message.Malformed()) {
            break;
        }
        // Names beyond the 32nd are read but not kept, so the body is still consumed to its end.
        if (destroyedCount < 32) {
            // Names are cut at 31 characters, which leaves room for the terminator.
            const size_t length = strnlen(system, sizeof destroyed[0] - 1);
            std::memcpy(destroyed[destroyedCount], system, length);
            destroyed[destroyedCount][length] = '\0';
            ++destroyedCount;
        }
    }
    if (!message.Whole()) {
        return drop(message, "length");
    }
    // Not a number or infinity would otherwise go into the new ship's position.
    if (!finite3(position)) {
        return drop(message, "position");
    }
    for (int k = 0; k < 9; ++k) {
        // The first six values, quadrant and sector, may be 0..3; the three of the system 0..31.
        const int top = k < 6 ? 3 : 31;
        if (location[k] < 0 || location[k] > top) {
            return drop(message, "location");
        }
    }
    // Checked before the ship is loaded, so a refused id leaves no ship behind.
    if (!ownIdOf(id, senderId)) {
        return drop(message, "network id");
    }
    const char* file = shipCatalogFileForName(display);
    if (file == nullptr) {
        return 0;
    }
    Ship* ship = loadShipSystems(file, position[0], position[1], position[2]);
    if (ship == nullptr) {
        return 0;
    }
    for (int i = 0; i < destroyedCount; ++i) {
        Resource* r = shipFindResource(ship, destroyed[i]);
        // A name this machine's ship does not have is passed over.
        if (r != nullptr) {
            resourceDestroy(r, 0);
        }
    }
    shipSetName(ship, name);
    // The id and the location must be in place before netInitChildShips, which copies the location
    // and derives the ids from this one.
    ship->netId = id;
    shipSetLocation(ship, location, location + 3, location + 6);
    netInitChildShips(ship);
    // The message carries the place only: the owner's first motion state (sent as soon as the
    // owner's ship faces or moves otherwise) sets this copy at its facing at once.
    if (MotionSyncRecord* record = GetShipAI(ship)->ResetMotionSync()) {
        record->placeAtFirstState = true;
    }
    return 1;
}

int netReceiveCloak(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    bool on = false;
    message.ReadBool(on);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (ship == nullptr) {
        return 0;
    }
    if (on) {
        // A ship already cloaked or on its way there is not started again, so a repeated message
        // changes nothing; the other direction works alike.
        if ((ship->flags & (kShipCloaked | kShipCloaking)) == 0) {
            shipStartCloak(ship);
        }
    } else if ((ship->flags & (kShipDecloaking | kShipVisible)) == 0) {
        shipStartDecloak(ship);
    }
    return 1;
}

int netReceiveDeathSeed(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    uint32_t seed = 0;
    bool hulk = false;
    message.ReadInt(seed).ReadBool(hulk);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (ship == nullptr) {
        return 0;
    }
    // Stored before either path below, so the explosion finds the sender's seed.
    ship->explosionSeed = seed;
    if (!hulk) {
        shipExplode(ship);
        return 1;
    }
    // The owner sends the flag as it blows the ship up (a hulk's final explosion, or hit points
    // run out). The copy here may be a hulk already, made by its own death sequence, whose
    // explosion waited for this seed: without blowing it up the copy would stay a hulk for good.
    shipHulkify(ship, -1.0f);
    // shipHulkify may already have marked the ship for deletion, in which case it is not blown up
    // as well. The seed is written again so that the sender's value holds whatever happened to the
    // field in between.
    if ((ship->flags & kShipDeletePending) == 0) {
        ship->explosionSeed = seed;
        shipBlowUp(ship);
    }
    return 1;
}

int netReceiveShipFlags(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    bool set = false;
    uint32_t mask2 = 0;
    uint32_t mask1 = 0;
    message.ReadBool(set).ReadInt(mask2).ReadInt(mask1);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (ship == nullptr) {
        return 0;
    }
    mask2 &= ~kFlags2NotSent;
    // The freed-record mark is the ship list's own: a ship marked so by a peer would never be
    // freed, and freeing every ship would then never end.
    mask1 &= ~static_cast<uint32_t>(kShipDestroyed);
    // The masks name the bits to change and the others stay: with flags 0x5 and mask1 0x4,
    // clearing leaves 0x1.
    if (set) {
        ship->flags |= mask1;
        ship->flags2 |= mask2;
    } else {
        ship->flags &= ~mask1;
        ship->flags2 &= ~mask2;
    }
    // Runs when the message names this bit, and passes on the bit's state after the change above.
    if ((mask1 & kShipInvulnerable) != 0 && ship->model != nullptr) {
        fireSetActive(ship->model, (ship->flags & kShipInvulnerable) != 0 ? 1 : 0);
    }
    return 1;
}

int netReceiveNewNetId(NetPacket& message, int senderId)
{
    uint32_t oldId = 0;
    uint32_t newId = 0;
    message.ReadInt(oldId).ReadInt(newId);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    // Id 0 is not looked up, since it does not single out one ship.
    Ship* ship = oldId != 0 ? shipFindByNetId(oldId) : nullptr;
    if (ship == nullptr) {
        return 0;
    }
    // The new id must carry the sender's own number, so a machine can take a ship over for itself
    // but not for another.
    if (!ownIdOf(newId, senderId)) {
        return drop(message, "new network id");
    }
    // The local player has lost the ship to the sender. This is handled while the ship still has
    // its former id, the one the slot table matches against.
    if (ship == shipGetPlayer()) {
        shipPlayerDied(ship, 0);
        netShowShipChangePrompt();
    }
    ship->netId = newId;
    // The fighters follow to the new owner, with the same ids that netTakeOverShip gave them on
    // the sender's side.
    netInitChildShips(ship);
    return 1;
}

int netReceiveShipName(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    char name[kNetStringMax + 1];
    message.ReadString(name);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (ship == nullptr) {
        return 0;
    }
    shipSetName(ship, name);
    return 1;
}

int netReceiveAlertLevel(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    int32_t level = 0;
    message.ReadInt(level);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    // Tested before the ship, so a bad level is reported even when the ship is not known here.
    if (level < 0 || level > 2) {
        return drop(message, "level");
    }
    if (ship == nullptr) {
        return 0;
    }
    shipSetAlertLevel(ship, level, 0);
    return 1;
}

int netReceiveTeam(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    int32_t team = 0;
    message.ReadInt(team);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (team < 0 || team >= kTeams) {
        return drop(message, "team");
    }
    if (ship == nullptr) {
        return 0;
    }
    // Assigned directly, because netSetShipTeam would send the change out again.
    ship->team = team;
    return 1;
}
