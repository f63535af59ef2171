/*
 * Turns combat events into network messages and applies the ones that come in. Each sender writes
 * its fields in the order in which the matching receiver reads them, so the two must change
 * together. Requests to damage a ship go to the player who owns it, while events such as weapon
 * fire, explosions and destroyed systems go to all players. Receivers read the whole message into
 * locals first, reject a bad length or value through one helper, and only then touch a ship. They
 * return 1 for a message accepted and 0 for one dropped or naming a ship or system not found here.
 */
#include "game/qvnet/combatmsg.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/sysrep.h"
#include "game/scene/fire.h"
#include "game/ship/damage.h"
#include "game/ship/damage_stats.h"
#include "game/ship/resource.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"

namespace {

// The sound of a destroyed ship's final explosion: its receivers use the ship's own graphic.
constexpr int32_t kFinalExplosionSound = 114;

// True only while netReceiveDamageStatistic calls the statistics functions, so that code reached
// from them can ask through netApplyingStatistic whether the change came from the network.
bool g_applyingStatistic = false;
// Counts only the fires that reached weaponPeerFire; dropped messages and those for unknown ships
// do not raise it.
int g_firesReceived = 0;

// Returns 0 so that a receiver can report and leave in one statement. The field text names the
// check that failed, and every drop here is reported under the dispatcher's name.
int drop(const NetPacket& message, const char* field)
{
    netDropMessage("netDispatchGameMessage", message, field);
    return 0;
}

// Rejects NaN and infinities taken from the wire before they reach positions or aim vectors, where
// they would spread through later arithmetic.
bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The common gate of the senders: a null ship or a game that is not multiplayer sends nothing, so
// callers need not test for either.
bool sendable(const Ship* ship)
{
    return ship != nullptr && netIsMultiplayer() != 0;
}

// The top byte of a ship's network id is the owning player's id: 0x03000012 belongs to player 3.
int ownerOf(const Ship* ship)
{
    return static_cast<int>(ship->netId >> 24);
}

// Finishes the message itself, so it must not be given one from netWriteWeaponFire or
// netWriteAreaDamage, which have already called Finish.
void toAll(NetPacket& message)
{
    message.Finish();
    sendToAllPlayers(message);
}

void toOwner(NetPacket& message, const Ship* ship)
{
    message.Finish();
    sendToPlayer(ownerOf(ship), message);
}

// Sends a point relative to the model because the ship may stand at a slightly different place on
// the other machine. With the model at (100, 0, 50), the point (103, 0, 48) travels as (3, 0, -2);
// a receiver that has the ship at (101, 0, 50) gets (104, 0, 48). Without a model the origin is
// zero.
void writeOffset(NetPacket& message, const Ship* ship, const float point[3])
{
    const Vec3 origin = ship->model != nullptr ? ship->model->position : Vec3{};
    const float offset[3] = {point[0] - origin.x, point[1] - origin.y, point[2] - origin.z};
    netWriteVector(message, offset);
}

// The inverse of writeOffset, using the receiver's own position of the ship.
Vec3 pointFromOffset(const Ship* ship, const float offset[3])
{
    const Vec3 origin = ship->model != nullptr ? ship->model->position : Vec3{};
    return Vec3{origin.x + offset[0], origin.y + offset[1], origin.z + offset[2]};
}

// A system named in a message: the ship's system of that name, or none.
Resource* systemOf(Ship* ship, const char* name)
{
    return ship != nullptr && name[0] != '\0' ? shipFindResource(ship, name) : nullptr;
}

// The fields of a mount that its fire routine stores, as message 32 carries them.
struct MountFields {
    uint32_t flags = 0;
    float aim[3] = {};
    float target[3] = {};
    double speed = 0.0;
    int32_t pulseDuration = 0;
};

}  // namespace

// ---- Senders ----

void netSendCollision(const Ship* ship, int value)
{
    if (!sendable(ship)) {
        return;
    }
    // The receiver checks only the length of this message and changes nothing with it.
    NetPacket message;
    message.Begin(kNetMsgCollision);
    netWriteShip(message, ship);
    message.WriteInt(static_cast<uint32_t>(value));
    toAll(message);
}

// Needs a mount whose bank lies in this ship's banks array, since both indices come from pointer
// subtraction; netSendWeaponFired checks that first. The message is already finished on return,
// ready to send.
void netWriteWeaponFire(NetPacket& message, const Ship* ship, const WeaponMount* mount, const Ship* target)
{
    const WeaponBank* bank = mount->bank;
    const int bankIndex = static_cast<int>(bank - ship->banks);
    const int mountIndex = static_cast<int>(mount - bank->mounts);
    message.Begin(kNetMsgWeaponFire);
    netWriteShip(message, ship);
    message.WriteByte(static_cast<uint8_t>(bankIndex)).WriteByte(static_cast<uint8_t>(mountIndex));
    message.WriteInt(mount->flags);
    netWriteVector(message, mount->aim);
    netWriteVector(message, mount->target);
    message.WriteRaw8(mount->speed).WriteInt(static_cast<uint32_t>(mount->pulseDuration));
    netWriteShip(message, target);
    message.Finish();
}

void netSendWeaponFired(const Resource* weapon, const Ship* ship, const WeaponMount* mount, const Ship* target)
{
    // A bank of another ship would make the bank index meaningless, hence the test of the bank's
    // ship.
    if (!sendable(ship) || mount == nullptr || mount->bank == nullptr || mount->bank->ship != ship) {
        return;
    }
    // The states of the weapon and of its parent system are sent ahead of the shot itself.
    if (weapon != nullptr) {
        netSendSystemState(weapon);
        if (weapon->parent != nullptr) {
            netSendSystemState(weapon->parent);
        }
    }
    NetPacket message;
    netWriteWeaponFire(message, ship, mount, target);
    sendToAllPlayers(message);
}

void netSendShieldGlow(const Ship* ship, int polygon, int effect, float amount)
{
    if (!sendable(ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgShieldFlash);
    netWriteShip(message, ship);
    message.WriteInt(static_cast<uint32_t>(polygon)).WriteInt(static_cast<uint32_t>(effect)).WriteFloat(amount);
    toAll(message);
}

// Names a model node by its place in the tree, since pointers mean nothing on another machine.
// Each level is a position among siblings counted from 1, so 0 is free to end the path. The third
// child of the root's second child is collected as 3, 2 and written as 2, 3, 0. A null node, the
// root itself, a node outside the root's tree or one too deep gives just the 0.
void netWriteExplosionPath(NetPacket& message, const Object3D* root, const Object3D* node)
{
    // The path is collected bottom up, then written from the root down.
    int32_t levels[kNetModelPathMax];
    int depth = 0;
    bool under = false;
    // The bound lets the loop run once more after the array is full, so that a node exactly
    // kNetModelPathMax levels down can still find the root; the test below stops it before a
    // further level is stored.
    for (const Object3D* n = node; n != nullptr && depth <= kNetModelPathMax; n = n->parent) {
        if (n == root) {
            under = true;
            break;
        }
        if (depth == kNetModelPathMax || n->parent == nullptr) {
            break;
        }
        int position = 1;
        for (const Object3D* s = n->parent->firstChild; s != nullptr && s != n; s = s->nextSibling) {
            ++position;
        }
        levels[depth++] = position;
    }
    // If the climb never met the root, the collected positions belong to no usable path and are
    // left out.
    if (under) {
        for (int k = depth - 1; k >= 0; --k) {
            message.WriteInt(static_cast<uint32_t>(levels[k]));
        }
    }
    message.WriteInt(0);
}

// Follows a path written by netWriteExplosionPath: down to the first child, then v - 1 siblings
// along. For 2, 3 it takes the second child, then that child's third. A position past the last
// sibling gives null, so even a huge number costs no more steps than there are siblings. With no
// levels the root is returned.
Object3D* netWalkModelPath(Object3D* root, const int32_t* path, int levels)
{
    Object3D* node = root;
    for (int k = 0; k < levels && node != nullptr; ++k) {
        node = node->firstChild;
        for (int32_t v = path[k]; v > 1 && node != nullptr; --v) {
            node = node->nextSibling;
        }
    }
    return node;
}

void netSendExplosion(Ship* ship, Object3D* attachObject, int netValue, const float* position, const int* quadrant,
                      const int* sector, const int* system, float scale, int withLight, int kind, int soundId)
{
    // An explosion that a received message started is on a ship owned elsewhere: not sent again.
    if (!sendable(ship) || netIsRemoteShip(ship) != 0 || position == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgExplosion);
    netWriteShip(message, ship);
    netWriteExplosionPath(message, ship->model, attachObject);
    message.WriteInt(static_cast<uint32_t>(netValue));
    netWriteVector(message, position);
    // Nine integers are always written, in the order quadrant, sector, system; a null table
    // becomes three zeros, so the receiver cannot tell it from a real table of zeros.
    for (const int* t : {quadrant, sector, system}) {
        for (int k = 0; k < 3; ++k) {
            message.WriteInt(static_cast<uint32_t>(t != nullptr ? t[k] : 0));
        }
    }
    message.WriteFloat(scale).WriteInt(static_cast<uint32_t>(withLight)).WriteInt(static_cast<uint32_t>(kind));
    message.WriteInt(static_cast<uint32_t>(soundId));
    toAll(message);
}

// Shared by netSendDamage, which asks the owner to apply damage, and by netReceiveAreaDamage,
// which passes the hit on with zero damage. The message is finished on return.
void netWriteAreaDamage(NetPacket& message, const Ship* ship, float damage, int area, int fallbackArea,
                        const Ship* attacker, int byte1, int byte2)
{
    message.Begin(kNetMsgAreaDamage);
    netWriteShip(message, ship);
    message.WriteFloat(damage).WriteShort(static_cast<uint16_t>(area)).WriteShort(static_cast<uint16_t>(fallbackArea));
    netWriteShip(message, attacker);
    message.WriteByte(static_cast<uint8_t>(byte1)).WriteByte(static_cast<uint8_t>(byte2));
    message.Finish();
}

void netSendDamage(const Ship* ship, int primary, float amount, int secondary, const Ship* attacker, int type, int mode)
{
    // Only damage to a ship owned elsewhere is sent, and only to its owner; for a local ship this
    // does nothing.
    if (!sendable(ship) || netIsRemoteShip(ship) == 0) {
        return;
    }
    NetPacket message;
    netWriteAreaDamage(message, ship, amount, primary, secondary, attacker, type, mode);
    sendToPlayer(ownerOf(ship), message);
}

void netSendShieldHit(const Resource* facing, int type, float amount, int mode, const float point[3],
                      const float direction[3], int polygon, const Ship* attacker, int weak, int silent)
{
    if (facing == nullptr || !sendable(facing->ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgShieldHit);
    netWriteShip(message, facing->ship);
    message.WriteString(facing->name).WriteFloat(amount);
    message.WriteByte(static_cast<uint8_t>(type)).WriteByte(static_cast<uint8_t>(mode));
    // The caller gives the point relative to the ship's model already.
    netWriteVector(message, point);
    netWriteVector(message, direction);
    message.WriteShort(static_cast<uint16_t>(polygon));
    netWriteShip(message, attacker);
    message.WriteBool(weak != 0).WriteBool(silent != 0);
    toOwner(message, facing->ship);
}

void netSendShieldDrain(const Resource* facing, float amount)
{
    if (facing == nullptr || !sendable(facing->ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgShieldDrain);
    netWriteShip(message, facing->ship);
    // The amount travels as a raw double because the receiver reads eight bytes for both kinds of
    // drain message.
    message.WriteString(facing->name).WriteRaw8(static_cast<double>(amount));
    toOwner(message, facing->ship);
}

// Uses the drain message with a fixed amount instead of one of its own, so netReceiveShieldDrain
// handles both alike. Unlike an ordinary drain, which goes to the owner alone, this goes to all
// players.
void netSendShieldCollapse(const Resource* facing)
{
    if (facing == nullptr || !sendable(facing->ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgShieldDrain);
    netWriteShip(message, facing->ship);
    message.WriteString(facing->name).WriteRaw8(kNetShieldCollapseAmount);
    toAll(message);
}

void netSendBlastDamage(const Ship* ship, const float point[3], float amount, float radius, const Ship* attacker,
                        int type, int flag)
{
    if (!sendable(ship) || point == nullptr) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgBlastDamage);
    netWriteShip(message, ship);
    writeOffset(message, ship, point);
    // The short and the last float are fillers that the receiver reads and does not use; they keep
    // the layout it expects.
    message.WriteFloat(amount).WriteShort(0).WriteFloat(radius).WriteFloat(0.0f);
    netWriteShip(message, attacker);
    netWriteShip(message, nullptr);  // no shield is skipped
    // The receiver reads this second ship reference only to step over it.
    netWriteShip(message, nullptr);
    message.WriteByte(static_cast<uint8_t>(type)).WriteByte(static_cast<uint8_t>(flag));
    toOwner(message, ship);
}

void netSendResourceDestroyed(const Resource* resource, int explode)
{
    if (resource == nullptr || !sendable(resource->ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgSystemDestroyed);
    netWriteShip(message, resource->ship);
    message.WriteString(resource->name).WriteBool(explode != 0);
    toAll(message);
}

void netSendSystemRepaired(const Resource* system)
{
    if (system == nullptr || !sendable(system->ship)) {
        return;
    }
    NetPacket message;
    message.Begin(kNetMsgSystemRepaired);
    netWriteShip(message, system->ship);
    message.WriteString(system->name);
    toAll(message);
}

int netWeaponFiresReceived()
{
    return g_firesReceived;
}

bool netApplyingStatistic()
{
    return g_applyingStatistic;
}

// Parameters are unnamed because none is used.
void statsNetHook(int, const Ship*, const Ship*, double)
{
    // The statistics stay each machine's own: nothing is sent (a received one is still applied).
}

// ---- Receivers ----

int netReceiveCollision(NetPacket& message)
{
    // The reads have no effect on the game; they consume the fields so that the length can be
    // checked.
    netReadShip(message);
    int32_t value = 0;
    message.ReadInt(value);
    return message.Whole() ? 1 : drop(message, "length");
}

int netReceiveWeaponFire(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    uint8_t bankIndex = 0;
    uint8_t mountIndex = 0;
    // Filled from the message first, so that a message rejected below leaves the real mount
    // unchanged.
    MountFields f;
    message.ReadByte(bankIndex).ReadByte(mountIndex).ReadInt(f.flags);
    netReadVector(message, f.aim);
    netReadVector(message, f.target);
    message.ReadRaw8(f.speed).ReadInt(f.pulseDuration);
    Ship* target = netReadShip(message);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    // Checked before the ship is looked at, because the index selects an element of its fixed
    // banks array. The mount index has to wait until the bank, and so its mount count, is known.
    if (bankIndex >= kShipWeaponBanks) {
        return drop(message, "bank");
    }
    if (!finite3(f.aim) || !finite3(f.target) || !std::isfinite(f.speed)) {
        return drop(message, "mount vector");
    }
    if (ship == nullptr) {
        return 0;  // an unknown ship's mount: the fields land in no ship
    }
    WeaponBank& bank = ship->banks[bankIndex];
    if (bank.mounts == nullptr || mountIndex >= bank.mountCount) {
        return drop(message, "mount");
    }
    WeaponMount& mount = bank.mounts[mountIndex];
    // The fields must be in the mount before weaponPeerFire, which is handed only the mount and
    // the target.
    mount.flags = f.flags;
    std::copy(f.aim, f.aim + 3, mount.aim);
    std::copy(f.target, f.target + 3, mount.target);
    mount.speed = f.speed;
    mount.pulseDuration = f.pulseDuration;
    weaponPeerFire(&mount, target);
    ++g_firesReceived;
    return 1;
}

int netReceiveShieldFlash(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    int32_t flash = 0;
    int32_t effect = 0;
    float ignored = 0.0f;
    message.ReadInt(flash).ReadInt(effect).ReadFloat(ignored);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (ship == nullptr) {
        return 0;
    }
    // The amount sent with the flash is read but not used; the glow is added with 0.
    shieldAddGlowLocal(ship, flash, effect, 0.0f);
    return 1;
}

int netReceiveExplosion(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    int32_t path[kNetModelPathMax];
    int levels = 0;
    for (;;) {
        int32_t v = 0;
        message.ReadInt(v);
        // A failed read must end the loop as well as the closing 0; the message is then refused by
        // the length check after the remaining reads.
        if (message.Malformed() || v == 0) {
            break;
        }
        // Tested before storing, so a path longer than the array is dropped instead of written
        // past its end. Exactly kNetModelPathMax levels followed by 0 are accepted.
        if (levels == kNetModelPathMax || v < 0) {
            return drop(message, "model path");
        }
        path[levels++] = v;
    }
    int32_t netValue = 0;
    float position[3];
    int32_t location[9];
    float scale = 0.0f;
    int32_t withLight = 0;
    int32_t kind = 0;
    int32_t soundId = 0;
    message.ReadInt(netValue);
    netReadVector(message, position);
    for (int32_t& v : location) {
        message.ReadInt(v);
    }
    message.ReadFloat(scale).ReadInt(withLight).ReadInt(kind).ReadInt(soundId);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (!finite3(position) || !std::isfinite(scale)) {
        return drop(message, "position");
    }
    if (ship == nullptr || ship->model == nullptr) {
        return 0;
    }
    // An empty path means no attach node and must not go to netWalkModelPath, which would return
    // the model's root for it. A path that does not fit this ship's model also gives null.
    Object3D* node = levels > 0 ? netWalkModelPath(ship->model, path, levels) : nullptr;
    // Only the final explosion takes the ship's own graphic; any other sound id passes null.
    SpriteAnim* graphic = soundId == kFinalExplosionSound ? ship->explosionType : nullptr;
    fireAddExplosion(ship->model, node, netValue, position, location, location + 3, location + 6, scale, withLight,
                     kind, soundId, graphic);
    return 1;
}

int netReceiveAreaDamage(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    float damage = 0.0f;
    int16_t area = 0;
    int16_t fallback = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    message.ReadFloat(damage).ReadShort(area).ReadShort(fallback);
    Ship* attacker = netReadShip(message);
    message.ReadByte(byte1).ReadByte(byte2);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (!std::isfinite(damage)) {
        return drop(message, "damage");
    }
    if (ship == nullptr) {
        return 0;
    }
    // Areas count from 1, while the fallback may also be 0. On a ship with 12 areas, area 5 is
    // used as it is and the fallback is not checked; area 15 with fallback 3 damages area 3, and
    // the last argument, 0, tells shipDamageArea that the fallback was taken.
    const bool valid = area > 0 && area <= ship->damageAreaCount;
    if (!valid && (fallback < 0 || fallback > ship->damageAreaCount)) {
        return drop(message, "fallback area");
    }
    shipDamageArea(ship, valid ? area : fallback, damage, attacker, byte1, byte2, valid ? 1 : 0);
    // Only the owner passes the hit on. Machines for which the ship is remote stop here, which
    // keeps the copies from being sent round again.
    if (netIsRemoteShip(ship) == 0 && netIsMultiplayer() != 0) {
        // The owner tells every machine of the hit, without its damage.
        if (ship->hull != nullptr) {
            netSendSystemState(ship->hull);
        }
        NetPacket copy;
        // Carries the area and fallback as received, not the one chosen, so that each receiver
        // makes the same choice for itself.
        netWriteAreaDamage(copy, ship, 0.0f, area, fallback, attacker, byte1, byte2);
        sendToAllPlayers(copy);
    }
    return 1;
}

int netReceiveShieldHit(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    char name[kNetStringMax + 1];
    float damage = 0.0f;
    uint8_t type = 0;
    uint8_t mode = 0;
    float offset[3];
    float direction[3];
    int16_t polygon = 0;
    bool weak = false;
    bool silent = false;
    message.ReadString(name).ReadFloat(damage).ReadByte(type).ReadByte(mode);
    netReadVector(message, offset);
    netReadVector(message, direction);
    message.ReadShort(polygon);
    Ship* attacker = netReadShip(message);
    message.ReadBool(weak).ReadBool(silent);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (!std::isfinite(damage) || !finite3(offset) || !finite3(direction)) {
        return drop(message, "hit");
    }
    Resource* facing = systemOf(ship, name);
    // A null ship gives a null facing, so the model is read only when there is a ship.
    if (facing == nullptr || ship->model == nullptr) {
        return 0;
    }
    const Vec3 point = pointFromOffset(ship, offset);
    const Vec3 along{direction[0], direction[1], direction[2]};
    // Parts are detached after the hit only if shipAttachParts returned true, so a ship for which
    // it returned false is left as it was.
    const bool attached = shipAttachParts(ship);
    shieldAbsorbHitLocal(facing, type, damage, mode, point, along, polygon, attacker, weak ? 1 : 0, silent ? 1 : 0);
    if (attached) {
        shipDetachParts(ship);
    }
    return 1;
}

int netReceiveShieldDrain(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    char name[kNetStringMax + 1];
    double amount = 0.0;
    message.ReadString(name).ReadRaw8(amount);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (!std::isfinite(amount)) {
        return drop(message, "amount");
    }
    Resource* facing = systemOf(ship, name);
    if (facing == nullptr) {
        return 0;
    }
    // Serves both the drain and the collapse message; the amount alone tells them apart.
    shieldTakeHitLocal(facing, static_cast<float>(amount));
    return 1;
}

int netReceiveBlastDamage(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    float offset[3];
    float amount = 0.0f;
    int16_t unused = 0;
    float radius = 0.0f;
    float spare = 0.0f;
    uint8_t type = 0;
    uint8_t flag = 0;
    netReadVector(message, offset);
    message.ReadFloat(amount).ReadShort(unused).ReadFloat(radius).ReadFloat(spare);
    Ship* attacker = netReadShip(message);
    // Null in messages from netSendBlastDamage, which names no ship here.
    Ship* shieldSkip = netReadShip(message);
    netReadShip(message);
    message.ReadByte(type).ReadByte(flag);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (!finite3(offset) || !std::isfinite(amount)) {
        return drop(message, "blast");
    }
    // A negative or non-finite radius is refused before it can enter the blast's distance
    // calculations.
    if (!std::isfinite(radius) || radius < 0.0f) {
        return drop(message, "radius");
    }
    if (ship == nullptr || ship->model == nullptr) {
        return 0;
    }
    const Vec3 at = pointFromOffset(ship, offset);
    const float point[3] = {at.x, at.y, at.z};
    shipBlastDamage(ship, point, amount, radius, attacker, shieldSkip, type, flag);
    return 1;
}

int netReceiveSystemDestroyed(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    char name[kNetStringMax + 1];
    bool report = false;
    message.ReadString(name).ReadBool(report);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    Resource* system = systemOf(ship, name);
    if (system == nullptr) {
        return 0;
    }
    resourceDestroy(system, report ? 1 : 0);
    return 1;
}

int netReceiveSystemRepaired(NetPacket& message)
{
    Ship* ship = netReadShip(message);
    char name[kNetStringMax + 1];
    message.ReadString(name);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    // An empty or unknown name finds nothing, and the message is then ignored without being
    // reported as a drop.
    Resource* system = systemOf(ship, name);
    if (system == nullptr) {
        return 0;
    }
    resourceRestoreLocal(system);
    return 1;
}

int netReceiveDamageStatistic(NetPacket& message)
{
    int32_t kind = 0;
    int32_t table = 0;
    uint32_t attackerId = 0;
    uint32_t targetId = 0;
    double value = 0.0;
    int32_t extra[3] = {};
    message.ReadInt(kind).ReadInt(table);
    // The raw ids are kept because a null ship alone is ambiguous: id 0 means that no ship was
    // named, while any other id with a null ship means one this machine does not know.
    Ship* attacker = netReadShip(message, &attackerId);
    Ship* target = netReadShip(message, &targetId);
    message.ReadRaw8(value).ReadInt(extra[0]).ReadInt(extra[1]).ReadInt(extra[2]);
    if (!message.Whole()) {
        return drop(message, "length");
    }
    if (kind < 0 || kind > 4) {
        return drop(message, "kind");
    }
    if (!std::isfinite(value)) {
        return drop(message, "value");
    }
    // For kind 4 the three extras are a row (0 to 2), a counter index (0 to 3) and the number to
    // add; other kinds leave them unused.
    if (kind == 4 && (extra[0] < 0 || extra[0] > 2)) {
        return drop(message, "category");
    }
    if (kind == 4 && (extra[1] < 0 || extra[1] > 3)) {
        return drop(message, "counter index");
    }
    // Skips the statistic if a named ship is unknown here, rather than count it as if there were
    // no attacker or target.
    if ((attackerId != 0 && attacker == nullptr) || (targetId != 0 && target == nullptr)) {
        return 0;
    }
    // Set before the first statistics call and cleared after the last. The switch must not return
    // early, or the flag would stay set.
    g_applyingStatistic = true;
    // Attacker and defender are set first because the calls in the switch name no ship themselves.
    statsSetAttacker(attacker, table);
    statsSetDefender(target);
    switch (kind) {
    case 0:
        statsAddDamage(value);
        break;
    case 1:
        statsMarkKilled();
        break;
    case 2:
        statsMarkSecond();
        break;
    case 3:
        statsCountDestroyed();
        break;
    default:
        // Reached only by kind 4, as the range check above has refused all others. The row is
        // chosen before the casualties are added, since statsAddCasualties is not given it.
        statsSetRow(extra[0]);
        statsAddCasualties(extra[1], extra[2]);
        break;
    }
    g_applyingStatistic = false;
    return 1;
}
