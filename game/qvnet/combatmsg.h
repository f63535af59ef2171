// Combat messages of a network game: weapons, shields and damage run on the machine that owns the
// ship. A hit on a ship owned elsewhere goes to its owner; what the owner's ships do that others
// must see (fire, shield flashes, explosions, destroyed and repaired systems) goes to everyone.
// Receivers run from netDispatchGameMessage; a body that is cut, oversized or carries an index or
// value that would corrupt a ship is dropped with a debug line naming type and field.
#pragma once

#include <cstdint>

class NetPacket;
struct Object3D;
struct Resource;
struct Ship;
struct WeaponMount;

constexpr uint8_t kNetMsgCollision = 29;
constexpr uint8_t kNetMsgWeaponFire = 32;
constexpr uint8_t kNetMsgShieldFlash = 33;
constexpr uint8_t kNetMsgExplosion = 34;
constexpr uint8_t kNetMsgAreaDamage = 35;
constexpr uint8_t kNetMsgShieldHit = 36;
constexpr uint8_t kNetMsgShieldDrain = 37;
constexpr uint8_t kNetMsgBlastDamage = 38;
constexpr uint8_t kNetMsgIgnored = 39;
constexpr uint8_t kNetMsgSystemDestroyed = 47;
constexpr uint8_t kNetMsgSystemRepaired = 48;
constexpr uint8_t kNetMsgDamageStatistic = 49;

// The deepest node of a ship's model that an explosion message can name.
constexpr int kNetModelPathMax = 32;
// The drain amount that tells every machine a shield facing collapsed.
constexpr double kNetShieldCollapseAmount = 1000000000.0;

// Writers (tests and tools): the finished message as the sender sends it.
void netWriteWeaponFire(NetPacket& message, const Ship* ship, const WeaponMount* mount, const Ship* target);
void netWriteAreaDamage(NetPacket& message, const Ship* ship, float damage, int area, int fallbackArea,
                        const Ship* attacker, int byte1, int byte2);
void netWriteExplosionPath(NetPacket& message, const Object3D* root, const Object3D* node);
// The node the path names below root; null when the path leads nowhere.
Object3D* netWalkModelPath(Object3D* root, const int32_t* path, int levels);

// Receivers; 1 when applied, 0 when dropped or naming nothing here.
int netReceiveCollision(NetPacket& message);
int netReceiveWeaponFire(NetPacket& message);
int netReceiveShieldFlash(NetPacket& message);
int netReceiveExplosion(NetPacket& message);
int netReceiveAreaDamage(NetPacket& message);
int netReceiveShieldHit(NetPacket& message);
int netReceiveShieldDrain(NetPacket& message);
int netReceiveBlastDamage(NetPacket& message);
int netReceiveSystemDestroyed(NetPacket& message);
int netReceiveSystemRepaired(NetPacket& message);
int netReceiveDamageStatistic(NetPacket& message);
// Received weapon fires that fired this machine's copy of the mount (tests and tools).
int netWeaponFiresReceived();
// True while a received statistic is applied: the statistics hook stays quiet.
bool netApplyingStatistic();
