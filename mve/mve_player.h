// The movie player: reads ".mve" files chunk by chunk through the caller's read function, paces
// the frames on its own microsecond timer, streams the audio into a sound buffer of its own and
// decodes the video into two off-screen surfaces (current and previous frame) that it hands to
// the show-frame callback. One movie at a time (global state); the stream interface steps further
// movies without timer or audio for the movie sprites. Main thread only.
#pragma once

#include <cstdint>

struct HostDirectDraw;
struct HostDirectSound;
struct HostSurface;

using MovieAllocFn = void* (*)(uint32_t size);
using MovieFreeFn = void (*)(void* block);
// Nonzero when all `count` bytes were read.
using MovieReadFn = int (*)(void* context, void* buffer, uint32_t count);
using MovieShowFrameFn = int (*)(HostSurface* surface, int rowBytes, int rows, int updatedX, int updatedY,
                                 int updatedWidth, int updatedHeight, int x, int y);
// Entries first .. first + count - 1 of `palette` (256 x red, green, blue, each 0..63).
using MoviePaletteFn = void (*)(const uint8_t* palette, int first, int count);
// 0 go on, -1 hold, anything else stops the movie with that code.
using MovieAbortFn = int (*)();
// A segment the stream interface does not handle itself; nonzero ends the step with that result.
using MovieSegmentFn = int (*)(int opcode, int version, const uint8_t* payload, int length);

// Result codes.
constexpr int kMovieOk = 0;
constexpr int kMovieEnd = -1;
constexpr int kMovieErrIo = -2;
constexpr int kMovieErrSound = -4;
constexpr int kMovieErrVideo = -5;
constexpr int kMovieErrScreen = -6;
constexpr int kMovieErrBadFile = -8;
constexpr int kMovieErrNotPrepared = -10;
constexpr int kMovieErrNoDirectDraw = -11;
constexpr int kMovieErrSurfaceLost = -12;

void SetMovieMemoryFunctions(MovieAllocFn allocate, MovieFreeFn release);
void SetMovieReadFunction(MovieReadFn read);
void SetMovieSoundObject(HostDirectSound* sound);
// Hundredths of a decibel; applied at once to a playing movie.
void SetMovieVolume(int32_t volume);
// Screen size for centring and the fit check, the pitch and banked-buffer description of a
// linear frame buffer (not used here), and whether palette entries may be set while shown.
void SetMovieScreen(int width, int height, int pitch, int bankA, int bankB, int bankC, int bankD, int bankE,
                    int directPalette);
void SetMovieShowFrameFunction(MovieShowFrameFn show);
void SetMoviePaletteFunction(MoviePaletteFn palette);
void SetMovieDirectDraw(HostDirectDraw* dd);
void SetMovieAbortFunction(MovieAbortFn abort);
// 3: frames are shown 4/3 wider than decoded; anything else 1:1.
void SetMovieScaleMode(int mode);

// Checks the header and reads the first chunk; x, y place the frame (negative: centred).
int PrepMovie(void* context, int x, int y, int track);
// Runs the segments up to and including the next show-frame: 0, -1 at the end, or a failure.
int StepMovie();
int PlayMovieToEnd(void* context, int x, int y, int track);
void StopMovie();
void FreeMovieMemory();
void GetMovieFrameCounts(int* shown, int* dropped);
const char* MovieErrorText(int code);
// The movie palette (256 x 3 bytes) as the segments left it.
const uint8_t* GetMoviePalette();

struct MovieStream;
MovieStream* OpenMovieStream(MovieReadFn read, void* context, MovieSegmentFn other);
// 0 with the frame just finished, -1 at the end, another negative code on failure.
int StepMovieStream(MovieStream* stream, HostSurface** surface, int* rowBytes, int* rows);
void CloseMovieStream(MovieStream* stream);

// The file layout, shared with the encoder.
constexpr char kMovieSignature[20] = "Tessarand MVE File\x1A";
constexpr int kMovieHeaderSize = 26;
constexpr uint16_t kMovieVersion = 0x0100;
constexpr uint16_t kMovieCheck = 0x1133;
// The compressed-audio delta table.
const int16_t* movieAudioDeltas();
