// Explosions: the kinds read from "explos.xcg" with their frame sequences, the list of running
// explosions (started locally or for the other players), those that follow a moving object,
// their short-lived lights and sounds. Started by weapons and damage, updated by the per-frame
// routine, drawn by the render frame after the world objects.
#pragma once

#include <cstdint>

struct Object3D;
struct SpriteAnim;

// Option-page settings: explosions get lights; the fraction of each kind's sequences chosen.
extern int ExplosionLighting;
extern double ExplosionCountScale;

constexpr int kExplosionKinds = 3;  // 0 "fire1", 1 "fire2", 2 "phaser"

void fireLoadExplosions();
void fireClose();
// Starts an explosion at a world point. attachObject (may be null) is followed while it plays;
// kind is 0..2 or -1; soundId -1 for none; a given sequence is played instead of one of the
// kind's. The result is that of firePlaySound.
intptr_t fireAddExplosion(Object3D* ownerModel, Object3D* attachObject, int netValue, const float* position,
                          const int* quadrant, const int* sector, const int* system, float scale, int withLight,
                          int kind, int soundId, SpriteAnim* sequence);
void fireDrawExplosions();
void fireUpdateExplosions();
void fireClearExplosions();
// Before a ship's model is freed: its explosions stay where they are, in world coordinates.
void fireReleaseObject(Object3D* model);
SpriteAnim* fireFindExplosion(const char* name);
void fireSetActive(Object3D* object, int on);
intptr_t firePlaySound(const float* position, const int* quadrant, const int* sector, const int* system, int soundId);
void fireLoadSounds();
void fireReleaseSounds();
void fireEnterSpace();

int32_t forceFeedbackInit();
void forceFeedbackShutdown();
void forceFeedbackExplosion(double magnitude, double direction);
void forceFeedbackHit(double magnitude, double direction);

// Inspection, for tests and the debug views.
int fireKindCount(int kind);
SpriteAnim* fireKindSequence(int kind, int index);
uint8_t fireKindColour(int kind, int index);
int fireExplosionCount();
struct Light;
// The light of the n-th running explosion (newest first), or null.
Light* fireExplosionLight(int n);
SpriteAnim* fireExplosionSprite(int n);
