// The sound layer: every sound of the game is a Sound here, a buffer of the sound device filled
// from a file whole (memory sounds) or through a ring of blocks refilled once a frame (streams).
// Owns the sound list, the device, the last error and the volume fades, which run on a timer
// thread; one recursive lock (soundLock) serialises the main thread with that thread.
// Unless stated, operations return an error code (0 success) that is also kept as the last error.
#pragma once

#include "game/base/soundio.h"

#include <cstdint>

struct HostDirectSound;
struct HostSoundBuffer;
struct HostWaveFormat;

enum SoundError : int {
    SOUND_OK = 0,
    SOUND_DETECTION_FAILURE = 8,  // the sound device could not be opened
    SOUND_NO_DEVICE = 20,
    SOUND_NOT_INITIALIZED = 21,
    SOUND_NO_SOUND = 22,
    SOUND_FUNC_NOT_SUPPORTED = 23,
    SOUND_NO_BUFFERS_AVAILABLE = 24,
    SOUND_FILE_NOT_FOUND = 25,
    SOUND_ALREADY_PLAYING = 26,
    SOUND_NOT_PLAYING = 27,
    SOUND_ALREADY_PAUSED = 28,
    SOUND_NOT_PAUSED = 29,
    SOUND_INVALID_HANDLE = 30,
    SOUND_NO_MEMORY = 31,
    SOUND_ERROR = 32,
};

// Type flags, fixed at allocation except where loading changes them.
constexpr uint32_t SOUND_TYPE_MEMORY = 0x1;
constexpr uint32_t SOUND_TYPE_STREAMED = 0x2;
constexpr uint32_t SOUND_TYPE_FREE_WHEN_DONE = 0x4;
constexpr uint32_t SOUND_TYPE_LOOPING = 0x10;
constexpr uint32_t SOUND_TYPE_ENDS_AT_SHORT_READ = 0x20;
constexpr uint32_t SOUND_TYPE_3D = 0x80;

// Mode flags.
constexpr uint32_t SOUND_MODE_VOLUME = 0x2;
constexpr uint32_t SOUND_MODE_PAN = 0x4;
constexpr uint32_t SOUND_MODE_16BIT = 0x8;
constexpr uint32_t SOUND_MODE_LOOPING = 0x20;
constexpr uint32_t SOUND_MODE_FREQUENCY = 0x40;
constexpr uint32_t SOUND_MODE_DRAINED = 0x80;
constexpr uint32_t SOUND_MODE_FINITE = 0x100;
constexpr uint32_t SOUND_MODE_EXHAUSTED = 0x200;
constexpr uint32_t SOUND_MODE_NO_FALLOFF = 0x800;
constexpr uint32_t SOUND_MODE_NO_FALLOFF_UPDATE = 0x1000;

// Status flags.
constexpr uint32_t SOUND_STATUS_DONE = 0x1;
constexpr uint32_t SOUND_STATUS_PLAYING = 0x2;
constexpr uint32_t SOUND_STATUS_FADING = 0x4;
constexpr uint32_t SOUND_STATUS_PAUSED = 0x8;
constexpr uint32_t SOUND_STATUS_FADE_REMOVED = 0x40;

// End callback reasons: finished (or freed while playing), and a looping stream's wrap.
constexpr int SOUND_END_FINISHED = 1;
constexpr int SOUND_END_LOOPED = 0x400;

using SoundNameMapper = const char* (*)(const char* name);
using SoundEndCallback = void (*)(intptr_t value, int reason);
using SoundDeleteCallback = void (*)(intptr_t value);

struct Sound {
    SoundFileIO io;
    SoundHandle handle;       // -1 while no file is open
    uint8_t* readBlock;       // one block, for streams
    HostSoundBuffer* buffer;  // null until data is set
    uint32_t descFlags;       // capability flags of the buffer
    uint32_t bufferBytes;
    HostWaveFormat* format;
    uint32_t mode;
    uint32_t status;
    uint32_t type;
    uint32_t pausePosition;
    int32_t volume;           // 0..32767
    float effectVolumeScale;  // kept for the effect layer
    int32_t effectValue;
    int32_t loopCount;  // -1 endless, 0 none, n passes left
    int32_t loopStart;
    int32_t loopEnd;  // -1 none
    float minDistance;
    float maxDistance;
    float maxDistanceSquared;
    int32_t minRefill;  // fewest free blocks worth a refill
    int32_t dataBytes;
    int32_t bytesPlayed;  // streams: kept modulo the data bytes
    int32_t refillCap;    // bytes
    int32_t nextBlock;
    uint32_t lastCursor;
    int32_t blockCount;
    int32_t blockSize;
    float effectReal1;
    float effectReal2;
    SoundEndCallback endCallback;
    intptr_t endValue;
    SoundDeleteCallback deleteCallback;
    intptr_t deleteValue;
    Sound* next;
    Sound* prev;
};

// Opens the device; 0, 8 when it cannot be opened, 32 when it refuses the window.
int soundInit(int blockCount, int blockSize, int rate);
int soundClose();
int soundIsOpen();
int soundGetRate();
// The device object, shared with the movie player; null while closed.
HostDirectSound* soundGetDirectSound();
void soundSetNameMapper(SoundNameMapper mapper);
SoundNameMapper soundGetNameMapper();

// A new sound at the head of the list, or null (21 when not initialised, 31 without memory).
Sound* soundAllocate(uint32_t typeFlags, uint32_t modeFlags);
int soundDelete(Sound* sound);
Sound* soundDuplicate(Sound* sound);
int soundSetReadBuffers(Sound* sound, int blockCount, int blockSize);
// 3 makes the sound stereo; before the load.
int soundSetChannels(Sound* sound, int channels);
int soundSetFileIO(Sound* sound, SoundOpenFn open, SoundCloseFn close, SoundReadFn read, SoundWriteFn write,
                   SoundSeekFn seek, SoundTellFn tell, SoundLengthFn length);
SoundFileIO soundGetDefaultFileIO();
int soundSetEndCallback(Sound* sound, SoundEndCallback callback, intptr_t value);
int soundSetDeleteCallback(Sound* sound, SoundDeleteCallback callback, intptr_t value);

int soundLoad(Sound* sound, const char* name);
int soundSetData(Sound* sound, const void* data, int32_t bytes);
// fadeMs above 0 fades in from silence to volume; volume -1 keeps the sound's volume.
int soundPlay(Sound* sound, int fadeMs, int volume);
int soundStop(Sound* sound, int fadeMs);
int soundPause(Sound* sound);
int soundResume(Sound* sound);
int soundRewind(Sound* sound);
int soundContinue(Sound* sound);
int soundContinueAll();
int soundSetVolume(Sound* sound, int volume);
// pan 0..65535, 32768 centre.
int soundSetPan(Sound* sound, int pan);
// Playback rate in Hz for a sound made with SOUND_MODE_FREQUENCY; 0 goes back to its own rate.
int soundSetFrequency(Sound* sound, int hz);
// The playback rate in Hz; 0 without a buffer.
int soundGetFrequency(Sound* sound);
int soundSetLooping(Sound* sound, int count);
int soundPauseAll();
int soundResumeAll();

int soundIsPlaying(Sound* sound);
int soundIsDone(Sound* sound);
int soundIsFading(Sound* sound);
int soundIsPaused(Sound* sound);
uint32_t soundGetModeFlags(Sound* sound, uint32_t mask);
uint32_t soundGetTypeFlags(Sound* sound, uint32_t mask);
// The text of a code; -1 the last error's, anything outside 0..32 that of 32.
const char* soundErrorText(int code);
int soundGetLastError();

// Volume law: 0..32767 to hundredths of a decibel through the 1024-entry table, which stays all 0
// (full loudness) until the effect catalogue fills it.
int32_t soundVolumeToAttenuation(int volume);
void soundFillVolumeTable();
void soundClearVolumeTable();
// The movie volume: -1000 x log2(32767 / v), clamped to -10000..0.
int32_t soundVolumeToDecibels(int volume);

// Moves the volume toward target over about 1.6 x ms; at silence it stops (or with pauseFlag
// pauses) the sound, freeing a free-when-finished one. 0, 21, 22, 31 or 32.
int soundFade(Sound* sound, int ms, int target, int pauseFlag);
// One pass over the fades; the timer calls it every 40 ms.
void soundFadeTick();
// The fade timer's id, 0 while none runs.
uint32_t soundFadeTimer();

// The layer's recursive lock, for callers that touch data the end and delete callbacks share
// with the fade thread. Never wait for the fade thread while holding it.
void soundLock();
void soundUnlock();
