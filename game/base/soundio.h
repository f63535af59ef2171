// The sound layer's default file callbacks: the seven functions through which it opens and reads
// its sound files. They start as the plain file functions; the audio-file module
// registers its set once at start-up. Every new sound copies the table.
#pragma once

#include <cstdint>

// An open file of the callbacks: a small number or a record's address; -1 when none is open.
using SoundHandle = intptr_t;

using SoundOpenFn = SoundHandle (*)(const char* name, int modeFlags);
using SoundCloseFn = int (*)(SoundHandle handle);
using SoundReadFn = int32_t (*)(SoundHandle handle, void* buffer, int32_t count);
using SoundWriteFn = int32_t (*)(SoundHandle handle, const void* buffer, int32_t count);
// origin 0 start, 1 current, 2 end; the new position.
using SoundSeekFn = int32_t (*)(SoundHandle handle, int32_t offset, int origin);
using SoundTellFn = int32_t (*)(SoundHandle handle);
// Total bytes of sound data.
using SoundLengthFn = int32_t (*)(SoundHandle handle);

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
int soundSetDefaultFileIO(SoundOpenFn open, SoundCloseFn close, SoundReadFn read, SoundWriteFn write, SoundSeekFn seek,
                          SoundTellFn tell, SoundLengthFn length);
const SoundFileIO& soundDefaultFileIO();
// The handle the layer last opened through the table, -1 when none.
SoundHandle soundOpenFileMarker();
// Back to the plain file functions.
void soundFileIOReset();
