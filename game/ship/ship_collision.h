// Ship collisions, once per unpaused frame after the weapon collision passes: ships that touch
// take hull damage in proportion to the change of their velocity, a ship touching a celestial body
// is destroyed, type-19 space objects bruise the ships they touch, and the player hears a warning
// while another ship is on a collision course. Owns the predicted collider, the collider of the
// last collision damage and the player's warning and collision sounds.
#pragma once

struct Object3D;
struct Ship;
struct Sound;
struct Vec3;
struct WorldObject;

// Class bits of shipCollisionTest.
enum : int { kCollideCelestial = 1, kCollidePlayer = 2, kCollideShelled = 4 };
// Above this squared relative speed an impact is hard (effect 74), else soft (75).
constexpr int kHardImpactSpeedSq = 160000;
constexpr int kHardImpactEffect = 74;
constexpr int kSoftImpactEffect = 75;
constexpr int kCollisionObjectType = 19;

// The pass the shell's frame runs.
void shipCollisionPass();
// 1 when the two ships touched (damage, sounds and tractor releases done), else 0.
int shipCollisionDamage(Ship* a, Ship* b);
// 1 when the two touch: spheres for everyone, the polygons of the unshelled player's ship too.
int shipCollisionTest(const Object3D* modelA, const Vec3& positionA, float sphereA, int classA,
                      const Object3D* modelB, float sphereB, const Vec3& positionB, int classB);
// The ship's collision sphere (its shell's radius, a body's radius, else 0.8 of its radius) and
// class bits (the player is the player's ship at the time of the call).
float shipCollisionSphere(const Ship* ship);
int shipCollisionClass(const Ship* ship);
// The effect of an impact between two ships with models: hard (74) when the square of their
// relative world speed, truncated, is above 160000, else soft (75).
int shipImpactEffect(const Ship* a, const Ship* b);
// Plays an impact effect (74 hard, else soft) for the ship: the player's ship restarts its own
// held copy unless it plays already; any other ship plays it as a sound that follows the ship.
void shipImpactSound(Ship* ship, int effect);
// Hull damage from touching the object; always 0.
int shipObjectCollision(Ship* ship, WorldObject* object);
// 1 (and a becomes the predicted collider) when a and the player's ship p will touch within ten
// half-steps of their velocities.
int shipPredictCollision(Ship* a, Ship* p);
Ship* shipGetPredictedCollider();
// The ship that dealt the last collision damage (the Hull's damage callback may ask).
Ship* shipGetLastCollider();
// The warning sound: started when it exists, is not playing and sound is on; stopped for a player.
void shipCollisionWarningOn();
void shipCollisionWarningOff(Ship* player);
// The player's sounds this module plays (null: none). Not owned.
void shipSetCollisionSounds(Sound* warning, Sound* hard, Sound* soft);
// B's race effect while B is within its sound's reach of the listener A; 0 when B makes no sound.
int shipFlybySound(Ship* listener, Ship* b);
// Forgets the predicted and last colliders (a ship freed, tests).
void shipCollisionForget(const Ship* ship);
