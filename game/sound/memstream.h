// Memory streams: a streamed sound over a whole compressed file held in memory, decoded while it
// plays. A lead-in block (a four-byte mark, a big-endian length, then that many bytes of ready
// samples) overlays the first bytes decoded. The shell's streamed sounds and the effect
// catalogue's memory streams differ only in their mark and in where the file comes from.
#pragma once

#include <cstdint>

#include "game/sound/sound.h"

// Opens a stream over image (size bytes). owned: the stream frees image with std::free when it
// closes (or when this call fails); otherwise the image outlives the stream (a cached file).
// who names the caller in debug lines. A handle for the sound layer's file callbacks, or -1.
SoundHandle memStreamOpen(const uint8_t* image, int32_t size, bool owned, const char mark[4], const char* who,
                          const char* name);
// The sound layer's remaining file callbacks over such a handle.
int memStreamClose(SoundHandle handle);
int32_t memStreamRead(SoundHandle handle, void* buffer, int32_t count);
int32_t memStreamSeek(SoundHandle handle, int32_t offset, int origin);
int32_t memStreamTell(SoundHandle handle);
int32_t memStreamLength(SoundHandle handle);
