// A stand-in compressed-audio decoder for tests of the sound files: a 4-byte little-endian sample
// count, then the 16-bit mono samples as stored. Install it with
// acmSetDecoder({fakeacm::open, fakeacm::read, fakeacm::close}).
#pragma once

#include <cstdint>

#include "game/sound/acm.h"

namespace fakeacm {

struct Stream {
    AcmReadCallback read;
    void* source;
    int32_t left;
};

// How many streams were opened; tests reset it.
inline int opens = 0;

inline AcmStream* open(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples)
{
    uint8_t header[4];
    if (read(source, header, 4) != 4) {
        return nullptr;
    }
    ++opens;
    const int32_t n = header[0] | (header[1] << 8) | (header[2] << 16) | (header[3] << 24);
    *channels = 1;
    *rate = 22050;
    *samples = n;
    return reinterpret_cast<AcmStream*>(new Stream{read, source, n * 2});
}

inline int32_t read(AcmStream* stream, void* buffer, int32_t bytes)
{
    auto* s = reinterpret_cast<Stream*>(stream);
    const int32_t want = bytes < s->left ? bytes : s->left;
    const int32_t got = s->read(s->source, buffer, want);
    s->left -= got;
    return got;
}

inline void close(AcmStream* stream)
{
    delete reinterpret_cast<Stream*>(stream);
}

}  // namespace fakeacm
