// The sound driver and its sound records as the rest of the game reaches them. The driver keeps
// its start-up settings; a sound reads its data through its own stream callbacks, or through the
// layer's default file table when it has none. The mixer that plays them joins here.
#pragma once

#include <cstdint>

using SoundNameMapper = const char* (*)(const char* name);

// Starts the driver; 0 on success, else the driver's error code. A second start keeps the first.
int soundInit(int driver, int voices, int bufferBytes, int dmaBytes, int rate);
void soundClose();
int soundIsOpen();
int soundGetRate();
void soundSetNameMapper(SoundNameMapper mapper);
SoundNameMapper soundGetNameMapper();

// Stream callbacks of one sound; open returns the stream record or null.
using SoundStreamOpenFn = void* (*)(const char* name);
using SoundStreamCloseFn = void (*)(void* stream);
using SoundStreamReadFn = int32_t (*)(void* stream, void* buffer, int32_t count);
using SoundStreamWriteFn = int32_t (*)(void* stream, const void* buffer, int32_t count);
using SoundStreamSeekFn = int32_t (*)(void* stream, int32_t offset, int origin);
using SoundStreamTellFn = int32_t (*)(void* stream);
using SoundStreamLengthFn = int32_t (*)(void* stream);

struct SoundStreamIO {
    SoundStreamOpenFn open;
    SoundStreamCloseFn close;
    SoundStreamReadFn read;
    SoundStreamWriteFn write;
    SoundStreamSeekFn seek;
    SoundStreamTellFn tell;
    SoundStreamLengthFn length;
};

struct Sound {
    uint32_t flags;
    int rate;
    int channels;
    int bufferCount;
    int bufferBytes;
    SoundStreamIO io;
    void* stream;    // open stream record of io, or null
    int handle;      // open handle of the default file table, or -1
    int32_t length;  // bytes of sound data once loaded
};

// A new sound, or null when memory runs out.
Sound* soundAllocate(uint32_t flags, int rate);
// Closes its data and frees it; null is accepted.
void soundDelete(Sound* sound);
void soundSetFileIO(Sound* sound, SoundStreamOpenFn open, SoundStreamCloseFn close, SoundStreamReadFn read,
                    SoundStreamWriteFn write, SoundStreamSeekFn seek, SoundStreamTellFn tell,
                    SoundStreamLengthFn length);
void soundSetReadBuffers(Sound* sound, int count, int bytes);
void soundSetChannels(Sound* sound, int channels);
// Opens the sound's data by name; 0 on success, 1 when it cannot be opened.
int soundLoad(Sound* sound, const char* name);
// The next bytes of a loaded sound's data, as the mixer takes them; the bytes delivered.
int32_t soundRead(Sound* sound, void* buffer, int32_t count);
