/*
 * Plays a compressed sound out of a file image in memory. Opening checks the optional lead-in and
 * starts the decoder; each read decodes, lays what is left of the lead-in over the output and
 * advances the position. There is no seek index: going forwards decodes and drops bytes, going
 * backwards restarts the decoder first. All state sits in one heap record whose address is the
 * handle, so a handle must not be used after its close.
 */
#include "game/sound/memstream.h"

#include <cstdlib>
#include <cstring>

#include "game/sound/acm.h"
#include "zwk/bytes.h"
#include "zwk/debug.h"

namespace {

struct MemoryStream {
    const uint8_t* image;
    int32_t imageSize;
    bool owned;       // image is freed with the stream
    int32_t start;    // the compressed data's offset in the image
    int32_t readPos;  // the decoder's read position in the image
    const uint8_t* lead;
    int32_t leadLength;
    int32_t leadPos;
    AcmStream* decoder;
    int32_t position;  // decoded bytes delivered
    int32_t length;    // decoded length in bytes
};

// The decoder's read callback. It copies at most what is left of the image and gives 0 at the end,
// so reads stay inside the buffer.
int32_t readImage(void* source, void* buffer, int32_t count)
{
    auto* s = static_cast<MemoryStream*>(source);
    const int32_t left = s->imageSize - s->readPos;
    const int32_t n = count < left ? count : left;
    if (n <= 0) {
        return 0;
    }
    std::memcpy(buffer, s->image + s->readPos, static_cast<size_t>(n));
    s->readPos += n;
    return n;
}

// Starts decoding at the first compressed byte, both for a new stream and for a rewind. The
// cursors are reset before acmOpen because it receives the stream to read from. A sample counts as
// two bytes: 1000 samples make a length of 2000.
bool openDecoder(MemoryStream* s)
{
    s->readPos = s->start;
    s->leadPos = 0;
    s->position = 0;
    int channels = 0;
    int rate = 0;
    int32_t samples = 0;
    s->decoder = acmOpen(readImage, s, &channels, &rate, &samples);
    s->length = samples * 2;
    return s->decoder != nullptr;
}

// The sound's handle is the stream record's address.
MemoryStream* streamOf(SoundHandle handle)
{
    return handle != -1 ? reinterpret_cast<MemoryStream*>(handle) : nullptr;
}

// Decodes and drops bytes in pieces of the given size; stops early at the end of the data.
void discard(MemoryStream* s, int32_t bytes, int32_t piece)
{
    uint8_t scratch[4096];
    while (bytes > 0) {
        const int32_t n = bytes < piece ? bytes : piece;
        // Going through memStreamRead keeps the position and the lead-in cursor in step with the
        // decoder.
        const int32_t got = memStreamRead(reinterpret_cast<SoundHandle>(s), scratch, n);
        if (got <= 0) {
            return;
        }
        bytes -= got;
    }
}

// The failing paths of memStreamOpen come here too, so an owned image is already gone when the
// caller gets -1.
void release(const uint8_t* image, bool owned)
{
    if (owned) {
        std::free(const_cast<uint8_t*>(image));
    }
}

}  // namespace

SoundHandle memStreamOpen(const uint8_t* image, int32_t size, bool owned, const char mark[4], const char* who,
                          const char* name)
{
    if (image == nullptr || size < 0) {
        release(image, owned);
        return -1;
    }
    int32_t start = 0;
    int32_t leadLength = 0;
    if (size >= 4 && std::memcmp(image, mark, 4) == 0) {
        // The block's length must lie inside the file before anything is made of it.
        if (size < 8) {
            debug_print("%s: %s ends inside its lead-in header\n", who, name);
            release(image, owned);
            return -1;
        }
        const uint32_t length = bytes_be32(image + 4);
        // size is at least 8 here, so the subtraction can't wrap. In a 500-byte file a lead-in of
        // 492 passes and 493 fails; one of 100 puts the compressed data at offset 108.
        if (length > uint32_t(size - 8)) {
            debug_print("%s: lead-in of %u bytes is longer than %s\n", who, length, name);
            release(image, owned);
            return -1;
        }
        leadLength = static_cast<int32_t>(length);
        start = 8 + leadLength;
    }
    auto* s = static_cast<MemoryStream*>(std::calloc(1, sizeof(MemoryStream)));
    if (s == nullptr) {
        release(image, owned);
        return -1;
    }
    s->image = image;
    s->imageSize = size;
    s->owned = owned;
    s->start = start;
    s->lead = leadLength > 0 ? image + 8 : nullptr;
    s->leadLength = leadLength;
    if (!openDecoder(s)) {
        debug_print("%s: couldn't decode %s\n", who, name);
        release(image, owned);
        std::free(s);
        return -1;
    }
    return reinterpret_cast<SoundHandle>(s);
}

int memStreamClose(SoundHandle handle)
{
    MemoryStream* s = streamOf(handle);
    if (s == nullptr) {
        return -1;
    }
    if (s->decoder != nullptr) {
        acmClose(s->decoder);
    }
    // The image goes after the decoder, which reads from it.
    release(s->image, s->owned);
    std::free(s);
    return 0;
}

int32_t memStreamRead(SoundHandle handle, void* buffer, int32_t count)
{
    MemoryStream* s = streamOf(handle);
    if (s == nullptr || s->decoder == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    const int32_t got = acmRead(s->decoder, buffer, count);
    // The ready samples of the lead-in replace the first bytes decoded.
    if (s->leadPos < s->leadLength && got > 0) {
        // With a lead-in of 100 bytes, a first read of 64 is replaced whole and a second one in
        // its first 36 bytes.
        const int32_t left = s->leadLength - s->leadPos;
        const int32_t n = got < left ? got : left;
        std::memcpy(buffer, s->lead + s->leadPos, static_cast<size_t>(n));
        s->leadPos += n;
    }
    s->position += got;
    return got;
}

int32_t memStreamSeek(SoundHandle handle, int32_t offset, int origin)
{
    MemoryStream* s = streamOf(handle);
    if (s == nullptr) {
        return 0;
    }
    // Origins count as in fseek: 1 from the current position, 2 from the decoded end, any other
    // value from the start.
    int32_t target = offset;
    if (origin == 1) {
        target = s->position + offset;
    } else if (origin == 2) {
        target = s->length + offset;
    }
    if (target > s->position) {
        discard(s, target - s->position, 1024);
        return s->position;
    }
    // Backwards: decode again from the start.
    if (s->decoder != nullptr) {
        acmClose(s->decoder);
    }
    s->decoder = nullptr;
    // A failed restart leaves the decoder null: reads then give 0, and memStreamClose still works.
    if (!openDecoder(s)) {
        debug_print("memStreamSeek: couldn't restart the stream\n");
        return 0;
    }
    // A target below 0 drops nothing, so the position stays at 0.
    discard(s, target, 4096);
    return s->position;
}

int32_t memStreamTell(SoundHandle handle)
{
    const MemoryStream* s = streamOf(handle);
    return s != nullptr ? s->position : 0;
}

int32_t memStreamLength(SoundHandle handle)
{
    const MemoryStream* s = streamOf(handle);
    return s != nullptr ? s->length : 0;
}
