// The sound layer's default file callbacks: the seven functions through which it opens and reads
// its sound files. The audio-file module of the shell registers its set once at start-up.
#pragma once

#include <cstdint>

using SoundOpenFn = int (*)(const char* name, int modeFlags);
using SoundCloseFn = int (*)(int handle);
using SoundReadFn = int32_t (*)(int handle, void* buffer, int32_t count);
using SoundWriteFn = int32_t (*)(int handle, const void* buffer, int32_t count);
using SoundSeekFn = int32_t (*)(int handle, int32_t offset, int origin);
using SoundTellFn = int32_t (*)(int handle);
using SoundLengthFn = int32_t (*)(int handle);

struct SoundFileIO {
    SoundOpenFn open;
    SoundCloseFn close;
    SoundReadFn read;
    SoundWriteFn write;
    SoundSeekFn seek;
    SoundTellFn tell;
    SoundLengthFn length;
};

// Replaces the non-null entries of the default table and forgets the open-file marker; 0.
int soundSetDefaultFileIO(SoundOpenFn open, SoundCloseFn close, SoundReadFn read, SoundWriteFn write,
                          SoundSeekFn seek, SoundTellFn tell, SoundLengthFn length);
const SoundFileIO& soundDefaultFileIO();
// The handle the layer last opened through the table, -1 when none.
int soundOpenFileMarker();
// Back to an empty table.
void soundFileIOReset();
