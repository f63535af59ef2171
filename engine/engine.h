// Engine glue: the engine's imports from the game (its files, message output, clock, random
// numbers and image loaders), gathered in one table that start-up fills once through the setters
// below, before engineInit; big-endian readers and writers over the file imports; and the
// engine-wide start-up, shut-down and status texts.
#pragma once

#include <cstdint>
#include <vector>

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
using EngineSecondsFn = double (*)();
using EngineRandomFn = int (*)();
// Loaders return blocks from the C heap (std::free releases them) or null.
using EngineImageLoaderFn = uint8_t* (*)(const char* name, int* outWidth, int* outHeight);
// 16-bit texels; outKind (may be null) receives the texel kind of the image.
using EngineAlphaImageLoaderFn = uint16_t* (*)(const char* colourName, const char* alphaName, int* outWidth,
                                               int* outHeight, int alphaFlag, int* outKind);
using EngineImageKindFn = int (*)();

// The game's one clock, as the engine reads it: now, at the start of the frame, and the length
// of the frame.
struct EngineClock {
    // The clock now in ticks, `ticksPerSecond` a second (the game: milliseconds, 1000). Node
    // stamps, sprite steps and the break times of damage areas. Empty: calendar seconds, 1.
    EngineTimeFn time;
    int32_t ticksPerSecond = 1;
    // The clock at the start of the frame being drawn, in seconds: light pulses, texture
    // animation, fading damage areas. Empty: the clock now.
    EngineSecondsFn frameTime;
    // The length of the frame being simulated, `frameTicksPerSecond` ticks a second (the game:
    // milliseconds, 1000): motion steps and fading nodes. Empty: a motion step is one second and
    // fading nodes stand still.
    EngineTimeFn frameLength;
    uint32_t frameTicksPerSecond = 1;
    // Wall-clock seconds that run on while the game is paused: the cloak shimmer's waves. Empty:
    // the host's milliseconds.
    EngineSecondsFn systemSeconds;
};

// Everything the engine takes from the game. Every slot may be empty; the comment says what an
// empty slot means. Installed once at start-up and never removed while the engine runs.
struct EngineImports {
    // Files. Open takes kEngineFile* mode flags and returns 0 on failure; read and write return
    // the bytes moved. Empty: every call through returns 0 (so models cannot be read).
    EngineFileOpenFn fileOpen;
    EngineFileCloseFn fileClose;
    EngineFileReadFn fileRead;
    EngineFileSeekFn fileSeek;
    EngineFileWriteFn fileWrite;
    EngineFileTellFn fileTell;
    // One formatted line of engine diagnostics. Empty: the line is dropped.
    EngineMessageFn message;
    EngineClock clock;
    // The game's random numbers, 0..32767 a call. Empty: the engine's own generator of the same
    // kind, seeded with 0.
    EngineRandomFn random;
    // Image loaders (blocks from the C heap, or null): an 8-bit image remapped to the game
    // palette, an 8-bit image as stored, and 16-bit texels with alpha (textures). Empty: null.
    EngineImageLoaderFn remapImageLoader;
    EngineImageLoaderFn imageLoader;
    EngineAlphaImageLoaderFn alphaImageLoader;
    // The texel kind of the loaders' last image (sprites made from it). Empty: 0.
    EngineImageKindFn imageKind;
};

// The installed imports; the setters below are the only writers.
const EngineImports& engineImports();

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
void spriteSetImageKindSource(EngineImageKindFn fn);
void engineSetMessageCallback(EngineMessageFn fn);
void engineSetFileCallbacks(EngineFileOpenFn open, EngineFileCloseFn close, EngineFileReadFn read,
                            EngineFileSeekFn seek, EngineFileWriteFn write, EngineFileTellFn tell);
// The clock now and its rate; the frame's start; the frame's length and its rate (a rate of 0
// counts as 1).
void engineSetTimeCallback(EngineTimeFn fn);
void engineSetTicksPerSecond(int32_t ticks);
void engineSetFrameTimeCallback(EngineSecondsFn fn);
void engineSetMotionClock(EngineTimeFn frameLength, uint32_t unitsPerSecond);
void engineSetRandomCallback(EngineRandomFn fn);
// Empties every slot (back to the defaults); for tests and a fresh start.
void engineResetCallbacks();
// Wall-clock seconds, running on while the game is paused (the cloak shimmer's waves).
void engineSetSystemClock(EngineSecondsFn fn);

EngineFileHandle engineFileOpen(const char* name, int modeFlags);
void engineFileClose(EngineFileHandle handle);
int32_t engineFileRead(EngineFileHandle handle, void* buffer, int32_t count);
int32_t engineFileSeek(EngineFileHandle handle, int32_t offset, int origin);
int32_t engineFileWrite(EngineFileHandle handle, const void* buffer, int32_t count);
int32_t engineFileTell(EngineFileHandle handle);
// The whole file through the callbacks (an empty file gives no bytes); false when it does not
// open or its length cannot be told.
bool engineFileReadAll(const char* name, std::vector<uint8_t>& out);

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
// The clock now and at the start of the frame, in seconds.
double engineGetSeconds();
double engineGetFrameTime();
// Wall-clock seconds, running on while the game is paused; without a callback the host's
// milliseconds.
double engineGetSystemSeconds();

uint8_t* engineLoadRemapImage(const char* name, int* outWidth, int* outHeight);
uint8_t* engineLoadImage(const char* name, int* outWidth, int* outHeight);
uint16_t* engineLoadAlphaImage(const char* colourName, const char* alphaName, int* outWidth, int* outHeight,
                               int alphaFlag, int* outKind);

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

// Game-palette index of an 8-bit-per-channel colour through the colour module's RGB555 table:
// entry (r / 8) * 1024 + (g / 8) * 32 + b / 8.
uint8_t engineColourIndex(int red, int green, int blue);

// The game's random numbers (0..32767 per call), or the engine's own.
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
