// Cloak shimmer. Ships that cloak or decloak queue their screen rectangle while they are drawn; at
// the end of the 3D pass each queued rectangle of the screen is copied into the texture of a flat
// grid model that is bent into running waves and drawn over the ship, on the current viewport.
// Owns the pixel conversion table, the grid model and the queue of at most 32 effects. The cloak
// system's behaviour is the ship's (game/ship/cloak.h).
#pragma once

#include <cstdint>

struct Object3D;

constexpr int kCloakMaxEffects = 32;

struct CloakEffect {
    int32_t left, top, right, bottom;
    int32_t depth;   // 16.16 minimum depth of the ship's last drawing
    float strength;  // 1 - the ship model's visibility
};

// Game start-up and end.
void cloakInitTables();
void cloakShutdown();
// Entering and leaving space: the grid model "objects\cloakobj.lwo".
void cloakLoadObject();
void cloakFreeObject();
Object3D* cloakGetObject();

// Queues a shimmer; the 33rd of a frame is dropped with a debug line.
void cloakAddEffect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t depth, float visibility);
int cloakEffectCount();
const CloakEffect* cloakGetEffect(int index);
// Draws and empties the queue; called at the end of the 3D pass.
void cloakRenderEffects();

// The grid bent for one effect: the camera-space rectangle spans (x0..x1, y0..y1) and the wave
// phase is in table angles. Exposed for the effect pass and its tests.
void cloakBendGrid(Object3D* grid, float x0, float x1, float y0, float y1, int32_t phase, float strength);
// Wave phase (table angle, one turn per second) at a wall-clock time in seconds.
int32_t cloakWavePhase(double seconds);
// The texture level a rectangle of the given size is copied into, for a texture of the given size
// with levels 0..levelCount-1.
int cloakChooseLevel(int rectWidth, int rectHeight, int textureWidth, int textureHeight, int levelCount);
// The screen pixel converted to texture format 0.
uint16_t cloakConvertPixel(uint16_t screenPixel);
