// Engine glue: the callbacks through which the game lends the 3D engine its files, image loaders,
// clock and message output (installed once at start-up, before engineInit), big-endian readers
// and writers over the file callbacks, and the engine-wide start-up, shut-down and status texts.
#pragma once

#include <cstdint>

// File handles are whatever the game's open returns; 0 (and -1) mean failure.
using EngineFileHandle = intptr_t;
using EngineFileOpenFn = EngineFileHandle (*)(const char* name, int modeFlags);
using EngineFileCloseFn = void (*)(EngineFileHandle handle);
using EngineFileReadFn = int32_t (*)(EngineFileHandle handle, void* buffer, int32_t count);
using EngineFileSeekFn = int32_t (*)(EngineFileHandle handle, int32_t offset, int origin);
using EngineFileWriteFn = int32_t (*)(EngineFileHandle handle, const void* buffer, int32_t count);
using EngineFileTellFn = int32_t (*)(EngineFileHandle handle);
using EngineMessageFn = void (*)(const char* text);
using EngineTimeFn = uint32_t (*)();
// Loaders return blocks from the C heap (std::free releases them) or null.
using EngineImageLoaderFn = uint8_t* (*)(const char* name, int* outWidth, int* outHeight);
// 16-bit texels; outKind (may be null) receives the texel kind of the image.
using EngineAlphaImageLoaderFn = uint16_t* (*)(const char* colourName, const char* alphaName,
                                               int* outWidth, int* outHeight, int alphaFlag,
                                               int* outKind);

// Mode flags of the open callback.
constexpr int kEngineFileWrite = 1;
constexpr int kEngineFileReadWrite = 2;
// Seek origins, as the C library numbers them.
constexpr int kEngineSeekSet = 0;
constexpr int kEngineSeekCur = 1;
constexpr int kEngineSeekEnd = 2;

void engineSetRemapImageLoader(EngineImageLoaderFn fn);
void engineSetImageLoader(EngineImageLoaderFn fn);
void engineSetAlphaImageLoader(EngineAlphaImageLoaderFn fn);
void engineSetMessageCallback(EngineMessageFn fn);
void engineSetFileCallbacks(EngineFileOpenFn open, EngineFileCloseFn close, EngineFileReadFn read,
                            EngineFileSeekFn seek, EngineFileWriteFn write, EngineFileTellFn tell);
void engineSetTimeCallback(EngineTimeFn fn);
void engineSetTicksPerSecond(int32_t ticks);
// Wall-clock seconds, running on while the game is paused (the cloak shimmer's waves); without a
// callback the engine counts the host's milliseconds.
using EngineSecondsFn = double (*)();
void engineSetSystemClock(EngineSecondsFn fn);

EngineFileHandle engineFileOpen(const char* name, int modeFlags);
void engineFileClose(EngineFileHandle handle);
int32_t engineFileRead(EngineFileHandle handle, void* buffer, int32_t count);
int32_t engineFileSeek(EngineFileHandle handle, int32_t offset, int origin);
int32_t engineFileWrite(EngineFileHandle handle, const void* buffer, int32_t count);
int32_t engineFileTell(EngineFileHandle handle);

uint8_t engineReadByte(EngineFileHandle handle);
uint16_t engineReadBE16(EngineFileHandle handle);
uint32_t engineReadBE32(EngineFileHandle handle);
float engineReadBEFloat(EngineFileHandle handle);
void engineWriteByte(EngineFileHandle handle, uint8_t value);
void engineWriteBE16(EngineFileHandle handle, uint16_t value);
void engineWriteBE32(EngineFileHandle handle, uint32_t value);
void engineWriteBEFloat(EngineFileHandle handle, float value);

void engineMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t engineGetTime();
int32_t engineGetTicksPerSecond();
double engineGetSystemSeconds();

uint8_t* engineLoadRemapImage(const char* name, int* outWidth, int* outHeight);
uint8_t* engineLoadImage(const char* name, int* outWidth, int* outHeight);
uint16_t* engineLoadAlphaImage(const char* colourName, const char* alphaName, int* outWidth,
                               int* outHeight, int alphaFlag, int* outKind);

// Failure bits of engineInit.
constexpr int kEngineFailColour = 0x01;
constexpr int kEngineFailLight = 0x02;
constexpr int kEngineFailTexture = 0x04;
constexpr int kEngineFailPoly = 0x08;
constexpr int kEngineFailObject = 0x10;
constexpr int kEngineFailSprite = 0x20;

int engineInit();
void engineExit();
const char* engineErrorText(int mask);

// Forgets every callback (back to the defaults); for tests and a fresh start.
void engineResetCallbacks();

// Game-palette index of an 8-bit-per-channel colour through the colour module's RGB555 table:
// entry (r / 8) * 1024 + (g / 8) * 32 + b / 8.
uint8_t engineColourIndex(int red, int green, int blue);

// The game's random numbers (0..32767 per call); without one the engine draws from its own
// generator of the same kind, seeded with 0.
using EngineRandomFn = int (*)();
void engineSetRandomCallback(EngineRandomFn fn);
int engineRandom();
// engineRandom() scaled into [0, limit).
float engineRandomFloat(float limit);

// Per-frame entry points of the game's render frames, each on the current viewport: the clear
// at the start of a 3D frame, the mask image erased before and drawn after the scene, and the
// changed cells handed to the viewport's present callback.
void enginePresent();
void engineClearBackground();
void engineDrawBackground();
void engineFlushViewport();
// The end of the scene's 3D pass: the translucent and overlay polygons are drawn and their
// queues emptied (the render frame calls it after the world is drawn).
void engineRenderScene();
