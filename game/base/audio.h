// Sound files for the sound layer: seven file callbacks over the file database that make
// compressed audio look like a plain byte stream (seeking by decoding). Owns the handle table;
// installed once at start-up after the sound layer starts.
#pragma once

#include "game/base/soundio.h"

#include <cstdint>

// Rewrites the name in place (at most 255 characters); non-zero when the file is compressed.
using AudioResolver = int (*)(char* name);

int AudioInit(AudioResolver resolver);
void AudioShutdown();
// A handle from 1 up, or -1.
SoundHandle AudioOpen(const char* name, int modeFlags);
int AudioClose(SoundHandle handle);
int32_t AudioRead(SoundHandle handle, void* buffer, int32_t count);
int32_t AudioWrite(SoundHandle handle, const void* buffer, int32_t count);
int32_t AudioSeek(SoundHandle handle, int32_t offset, int origin);
int32_t AudioTell(SoundHandle handle);
int32_t AudioLength(SoundHandle handle);
// Swaps the extension for "raw"; never compressed.
int audioDefaultResolver(char* name);
