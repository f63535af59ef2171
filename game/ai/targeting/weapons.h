// Weapon classes, firing arcs and banks: the fire-mask vocabulary and the small queries on a
// ship's banks and mounts that the targeting, firing and power AI build on. No state; reads the
// ship record, its banks and mounts and the resource tree.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;
struct WeaponBank;
struct WeaponMount;

// Fire-mask bits: weapon classes (bank index = class index) and firing arcs.
constexpr uint32_t kWeaponPrimary = 0x1;
constexpr uint32_t kWeaponSecondary = 0x2;
constexpr uint32_t kWeaponHeavy = 0x4;
constexpr uint32_t kWeaponHeavy2 = 0x8;
constexpr uint32_t kWeaponSpecial = 0x10;
constexpr uint32_t kWeaponClasses = 0x1F;
constexpr uint32_t kArcFore = 0x20;
constexpr uint32_t kArcAft = 0x40;
constexpr uint32_t kArcPort = 0x80;
constexpr uint32_t kArcStarboard = 0x100;

// Bank kind bits of a bank's flag word.
constexpr uint32_t kBankBeam = 0x80;
constexpr uint32_t kBankProjectile = 0x100;
constexpr uint32_t kBankTractor = 0x200;
constexpr uint32_t kBankGDDS = 0x400;
constexpr uint32_t kBankTurbulence = 0x10000;
constexpr uint32_t kBankPulses = 0x20000;
constexpr uint32_t kBankCage = 0x40000;
// Special-bank kinds that are not aimed at an enemy like a gun.
constexpr uint32_t kBankNotAimed = kBankTractor | kBankGDDS | kBankTurbulence | kBankPulses | kBankCage;
// A weapon system in use: a running GDDS, a locked tractor (bit 0x4 of the resource's high word).
constexpr uint64_t kWeaponEngaged = 0x4ull << 32;

// The bank of the mask's first class bit (0..4), or -1 without one.
int WeaponClassIndex(uint32_t mask);
int IsSingleWeaponClass(uint32_t mask);

// Arcs and facings (0 fore, 1 aft, 2 port, 3 starboard). x is starboard, z forward.
int IsWeaponInArc(const WeaponMount* mount, int arc);
int IsClassMountInArc(const Ship* ship, int mountIndex, uint32_t mask);
int IsPrimaryMountInArc(const Ship* ship, int mountIndex, uint32_t mask);
int IsSpecialMountInArc(const Ship* ship, int mountIndex, uint32_t mask);
int IsMountInBank(const WeaponMount* mount, int bankIndex);
// 1 when the mount's weapon system lies in one of the mask's arcs (none without arc bits).
int IsMountInArcs(const WeaponMount* mount, uint32_t mask);
// Every class bit names the mount's bank (two class bits match nothing) and an arc holds it.
int MountMatchesMask(const WeaponMount* mount, uint32_t mask);
// The facing of ship in which other lies, by the open rule; fore for a missing or dead other.
int GetFacingOf(const Ship* ship, const Ship* other);
// The open rule: diagonals go to one sector each, the zero vector to starboard.
uint32_t ArcBitOfDirection(const float* direction);
// The closed rule on a direction in the axes of part: diagonals lie in both neighbouring arcs.
int IsDirectionInArc(const double* direction, const Object3D* part, int arc);

// Model geometry, in doubles. A null part means the ship model's own axes.
void ShipPointToWorld(const Ship* ship, const double* point, double* out);
void ModelPointToWorld(const double* point, const Object3D* part, const Ship* ship, double* out);
// A world vector in the ship's own axes (the row vector times the model's orientation).
void WorldToShipAxes(const Ship* ship, const double* world, double* out);
void PartDirectionToWorld(const double* direction, const Object3D* part, double* out);
void ModelDirectionToWorld(const double* direction, const Object3D* part, const Ship* ship, double* out);
void GetMountWorldPose(const Ship* ship, const WeaponMount* mount, double* position, double* direction);
int IsPartOfShipModel(const Object3D* part, const Ship* ship);

// Readiness. seconds: the wait, -1 when the weapon cannot fire by waiting (off, destroyed,
// cloaked, engaged). 1 when the weapon can fire now.
int GetWeaponReadiness(const Resource* resource, double* seconds);
int IsMountReady(const WeaponMount* mount);
// Seconds until a mount of the bank in the mask's arcs can fire: 0 when one is ready, 1000 when
// none is charging.
double GetTimeToReady(const Ship* ship, uint32_t mask);
double GetPrimaryTimeToReady(const Ship* ship, uint32_t mask);
double GetSpecialTimeToReady(const Ship* ship, uint32_t mask);
// The first ready mount of the bank in the mask's arcs; index -1 without one.
int FindReadyMount(const Ship* ship, uint32_t mask, int* index);
int FindPrimaryReadyMount(const Ship* ship, uint32_t mask, int* index);
int FindSpecialReadyMount(const Ship* ship, uint32_t mask, int* index);
// The ready mount of every class of the mask, in its arcs, whose cone holds the world point,
// nearest to it (the earlier on ties); null without one.
WeaponMount* FindNearestBearingMount(const Ship* ship, uint32_t mask, const double* point);

// The first mount of the mask's class (primary first, then the middle classes, then special), in
// bank order, in the mask's arcs and ready, whose cone holds the position of the ship's target
// ship; 0 (index -1, mount null) without one or without a target.
int FindBearingMount(const Ship* ship, uint32_t mask, int* index, WeaponMount** mount);
// The world position of the ship's target ship; 0 without one.
int GetTargetPosition(const Ship* ship, double* out);
// 1 when other may be chosen as an enemy: alive, not the ship or the observer, not kept out of
// searches, hidden or marked, in the ship's system, seen at least at the minimum sensor level
// (written to level once the earlier tests pass) and held hostile by the ship's agent.
int IsEnemyCandidate(Ship* ship, Ship* other, double* level);
// Unit vectors within the angle (radians) of each other.
int IsWithinAngle(const double* a, const double* b, double limit);
// Within the angle, and a ray from origin along direction meets the ship's own model.
int IsVisibleWithinAngle(const double* origin, const double* axis, double limit, const double* direction,
                         const Ship* ship);

// World units; 0 with a debug line when the mask names no class. Tractor ranges are capped.
int GetWeaponRange(const Ship* ship, uint32_t mask, double* range);
// 0 beam, 1 projectile, 2 other.
int GetMountBehaviour(const WeaponMount* mount);
int GetMountShotSpeeds(const WeaponMount* mount, double* start, double* top, double* acceleration);
WeaponBank* GetMountBank(const WeaponMount* mount);
// The special weapon value of the weapon resource of special mount 0; 0 without special systems.
int GetSpecialWeaponValue(const Ship* ship);

// 1 when the cosine between the mount's world firing direction and the direction to the world
// point is strictly above the mount's arc cosine; the cosine is written when asked for.
int CanMountHitPoint(const Ship* ship, const double* point, const WeaponMount* mount, double* cosine);
// The same test for a mount whose world position and firing direction are known.
int IsPointInMountCone(const double* position, const double* direction, double arcCos, const double* point,
                       double* cosine);
int CanMountHitPoint(const Ship* ship, const double* point, const WeaponMount* mount);
int CanMountHitPoint(const Ship* ship, float x, float y, float z, const WeaponMount* mount);
