// FLIC animations: an open ".flc" file decoded on time into an 8-bit frame image with its palette
// and 16-bit colour table, optionally held whole in memory, each finished frame copied to the
// caller's buffer. The front end, stations and ship displays step their animations once a frame;
// start-up allocates the shared chunk buffer (`flicBufferAlloc`) and shut-down frees it.
#pragma once

#include <cstdint>

struct DbFile;

constexpr int kFlicHeaderSize = 128;
constexpr int kFlicFrameHeaderSize = 16;
constexpr uint32_t kFlicLoop = 0x1;
constexpr uint32_t kFlicTransparent = 0x2;

// Results of `flicNextFrame`.
constexpr int kFlicShown = 0;
constexpr int kFlicNoAnimation = -2;
constexpr int kFlicReadError = -4;
constexpr int kFlicEnded = -5;
constexpr int kFlicNotYet = -6;
constexpr int kFlicPaused = -7;

struct FlicImage {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
};

using FlicEndFn = void (*)(int frameNumber, uint32_t flags);

struct FlicAnimation {
    DbFile* file;  // null once the file is held in memory
    FlicImage image;
    uint8_t* preload;
    uint32_t preloadPos;
    uint32_t preloadSize;
    uint16_t frameCount;
    uint16_t currentFrame;
    uint32_t lastTime;
    uint32_t msPerFrame;
    uint32_t firstFrame;
    uint32_t secondFrame;
    uint32_t fileSize;
    uint8_t palette[256][3];  // 0..63
    uint16_t colours[256];
    uint32_t flags;
    FlicEndFn endCallback;
};

int flicBufferAlloc();
void flicBufferFree();

FlicAnimation* flicLoad(const char* name);
int flicNextFrame(FlicAnimation* animation, uint8_t* destination, int destinationPitch);
int flicPreload(FlicAnimation* animation, uint32_t maxSize);
int flicPreloadAll(FlicAnimation* animation);
int flicClose(FlicAnimation* animation);
const FlicImage* flicGetImage(const FlicAnimation* animation);
const uint16_t* flicGetColourTable(const FlicAnimation* animation);
void flicSetFlags(FlicAnimation* animation, uint32_t bits);
void flicClearFlags(FlicAnimation* animation, uint32_t bits);
uint32_t flicTestFlags(const FlicAnimation* animation, uint32_t bits);
void flicSetEndCallback(FlicAnimation* animation, FlicEndFn function);
void flicSetAllPaused(int on);
void flicFirstFrameOnlyOn();
void flicFirstFrameOnlyOff();
// Both switches off; for a fresh start.
void flicResetSwitches();

// Applies the chunks of one frame (the bytes after its 16-byte header) to the animation's image,
// palette and colour table. Every write stays inside the image and every read inside the data;
// a chunk that does not fit is reported and ends the frame. 0, or -1 when a chunk was cut short.
int flicApplyChunks(FlicAnimation* animation, const uint8_t* data, uint32_t size, int chunkCount);
