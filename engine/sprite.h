// Animated sprites: flat camera-facing pictures at 3D points, stepped through their frames by the
// engine clock and drawn into the current viewport (8-bit software), as Direct3D quads or into
// the locked 16-bit back buffer. Owns the process-wide draw context, the draw mode, the dither
// switch and the tint. Used by explosions, icons, image sequences, puffs and the deferred queue.
#pragma once

#include <cstdint>

struct SpriteAnim;
struct Vec3;
struct SpriteDrawContext;

// Called instead of frame stepping (flag kSpriteCallback); nonzero ends the animation.
using SpriteFrameFn = int (*)(SpriteAnim* sprite, void* data);
using SpriteRendererFn = void (*)(const SpriteDrawContext* context, uint8_t* buffer, int32_t pitch);
// The translucent queue's entry for a sprite met while the scene is collected.
using SpriteQueueFn = void (*)(SpriteAnim* sprite, float depthBias, float scale);

// Sprite flags.
constexpr uint32_t kSpriteLoop = 0x1;
constexpr uint32_t kSpriteNoDepth = 0x4;  // device quads: no depth test or write; tinted glow
constexpr uint32_t kSpriteCallback = 0x80;
constexpr uint32_t kSpriteFixedSize = 0x2000;
constexpr uint32_t kSpriteAdvanceOnDraw = 0x4000;
constexpr uint32_t kSpriteGlow = 0x8000;

struct SpriteFrame {
    void* image;  // 8-bit pixels or 16-bit texels, rows of width texels
    int32_t width;
    int32_t height;
    float scale;         // world units per pixel
    uint32_t id;         // texture id; low byte free for a colour index
    int32_t kind;        // texture kind of the image
    int32_t texelBytes;  // 1: palette indices (or glow levels); 2: 16-bit texels of `kind`
};

struct SpriteAnim {
    SpriteFrame* frames;
    int32_t intensity;
    int32_t frameRate;
    int32_t lastTime;  // -1: never stepped
    int32_t frameCount;
    int32_t currentFrame;  // equals frameCount once a non-looping animation has ended
    int32_t capacity;
    SpriteFrameFn callback;
    void* callbackData;
    SpriteRendererFn renderer;
    uint32_t flags;
    float position[3];
    uint8_t* colourTable;  // remap table of the colour (16 levels x 256), referenced
    int32_t colourIndex;
};

struct SpriteDrawContext {
    const SpriteAnim* sprite;
    const void* image;
    int32_t intensity;
    int32_t frameWidth;
    int32_t frameHeight;
    int32_t texelBytes;
    int32_t u, v, du, dv;                              // 16.16
    int32_t left, top, width, height;                  // clipped
    int32_t fullLeft, fullTop, fullWidth, fullHeight;  // unclipped
    int32_t depth;                                     // 16.16, bias applied
    const uint8_t* colourTable;
    int32_t colourIndex;
    uint32_t frameId;
    int32_t frameKind;
    float camera[3];
    int32_t centreX, centreY;
};

int spriteInit();
void spriteExit();

// position: three floats. capacity > 0 allocates that many frames up front.
SpriteAnim* spriteNew(uint32_t flags, SpriteFrameFn callback, void* data, const float* position, int32_t capacity);
SpriteAnim* spriteClone(const SpriteAnim* source, const float* position);
// The sprite takes the image (C heap; spriteFree releases it). The kind is the last image kind.
void spriteAddFrame(SpriteAnim* sprite, uint8_t* pixels, int32_t width, int32_t height, float scale);
void spriteAddFrame(SpriteAnim* sprite, uint16_t* texels, int32_t width, int32_t height, float scale);
void spriteFree(SpriteAnim* sprite);
void spriteFreeShallow(SpriteAnim* sprite);

void spriteSetPosition(SpriteAnim* sprite, const float* position);
void spriteSetFrameRate(SpriteAnim* sprite, int32_t framesPerSecond);
void spriteSetFrame(SpriteAnim* sprite, int32_t index);
void spriteSetIntensity(SpriteAnim* sprite, int32_t intensity);
void spriteSetColorTable(SpriteAnim* sprite, int32_t colourIndex);
void spriteSetDepthScaled(SpriteAnim* sprite, int on);
int32_t spriteGetFrameCount(const SpriteAnim* sprite);
void* spriteGetFrameImage(const SpriteAnim* sprite);
int32_t spriteGetFrameWidth(const SpriteAnim* sprite);
int32_t spriteGetFrameHeight(const SpriteAnim* sprite);
void spriteSetRenderer(SpriteAnim* sprite, SpriteRendererFn renderer);
int spriteSetDither(int on);
void spriteSetTint(int32_t red, int32_t green, int32_t blue);
void spriteGetTint(int32_t* red, int32_t* green, int32_t* blue);

// 1 when the animation has ended (the owner frees the sprite), else 0.
int spriteAdvance(SpriteAnim* sprite);

// 1 when the sprite is on screen (queued or drawn), else 0. The depth bias counts in the
// picture's depth units (32767 - 4194176 / z for a camera-space z), not in world units.
int spriteDraw(SpriteAnim* sprite, float depthBias, float scale);
// A world point in the camera space of the current view, as sprites are placed; false without a
// camera.
bool spriteCameraSpace(const Vec3& world, Vec3* out);
// The depth bias that draws a sprite standing at camera-space z as if it stood `ahead` nearer
// (at most the whole depth range).
float spriteDepthBiasAhead(float z, float ahead);
int spriteDrawUnscaled(SpriteAnim* sprite, float depthBias);
void spriteQueueMode();
void spriteDrawMode();
int spriteIsQueueMode();
// Installed by the owner of the translucent queue; queue mode draws at once without one.
void spriteSetQueueFunction(SpriteQueueFn fn);
// The frame kind of every added frame comes from the engine's image-kind import (engine.h).

void spriteGetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void spriteGetScreenCentre(int32_t* x, int32_t* y);
int32_t spriteGetScreenDepth();
void spriteGetCameraPosition(float* out);
const SpriteDrawContext* spriteGetDrawContext();
int spriteClipRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height, int32_t viewWidth, int32_t viewHeight);

void spriteRenderPlain(const SpriteDrawContext* context, uint8_t* buffer, int32_t pitch);
void spriteRenderGlow(const SpriteDrawContext* context, uint8_t* buffer, int32_t pitch);
void spriteEndFrameHook();
