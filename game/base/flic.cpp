/*
 * Plays animations by elapsed time. flicLoad opens the file, reads its header and allocates a
 * zeroed image; flicNextFrame works out how many frames are due, decodes each into that image and
 * copies the result to the caller. Frame bytes come through read_bytes, from the file or from a
 * preloaded copy, and pass through one chunk buffer shared by all animations before
 * flicApplyChunks draws them. Two file-level switches hold back every animation at once.
 */
#include "game/base/flic.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "host/host_time.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Only a starting size: grow_chunks enlarges the buffer when a frame needs more, and it stays that
// large until flicBufferFree.
constexpr uint32_t kChunkBufferStart = 32768;
constexpr uint32_t kMaxStepsPerCall = 4;

uint8_t* g_chunks = nullptr;
uint32_t g_chunks_size = 0;
bool g_all_paused = false;
bool g_first_frame_only = false;

bool grow_chunks(uint32_t size)
{
    if (size <= g_chunks_size && g_chunks != nullptr) {
        return true;
    }
    // On failure realloc leaves the old block alone, so g_chunks and its size must not change
    // until the result is known.
    void* bigger = std::realloc(g_chunks, size);
    if (bigger == nullptr) {
        debug_print("realloc failed, flicRead()\n");
        return false;
    }
    g_chunks = static_cast<uint8_t*>(bigger);
    g_chunks_size = size;
    return true;
}

void rewind_to_first(FlicAnimation* a)
{
    if (a->file == nullptr) {
        // The preloaded copy begins at the first frame, so offset 0 there matches firstFrame in
        // the file.
        a->preloadPos = 0;
    } else {
        db_fseek(a->file, static_cast<int32_t>(a->firstFrame), SEEK_SET);
    }
}

// Reads n bytes of the current frame from the file or the preloaded data. 0, or the error code.
int read_bytes(FlicAnimation* a, uint8_t* out, uint32_t n, const char* fileMessage, const char* memoryMessage)
{
    if (a->file == nullptr) {
        // preloadPos never passes preloadSize, so this subtraction can't wrap, whereas preloadPos
        // + n could for a huge n.
        if (n > a->preloadSize - a->preloadPos) {
            debug_print("%s", memoryMessage);
            return kFlicReadError;
        }
        std::memcpy(out, a->preload + a->preloadPos, n);
        a->preloadPos += n;
        return 0;
    }
    if (db_fread(out, 1, n, a->file) != n) {
        debug_print("%s", fileMessage);
        return kFlicReadError;
    }
    return 0;
}

// Decodes the next frame of the file into the image.
int decode_frame(FlicAnimation* a)
{
    uint8_t header[kFlicFrameHeaderSize];
    const int got =
        read_bytes(a, header, sizeof header, "Header read error, flicNextFrame()\n", "File read error, flicRead()\n");
    if (got != 0) {
        return got;
    }
    // The size counts this header too: 100 means that 84 bytes of chunks follow.
    const uint32_t size = bytes_le32(header);
    const int chunks = bytes_le16(header + 6);
    // Has to come before the subtraction, which would wrap to a huge rest for a size below 16.
    if (size < kFlicFrameHeaderSize) {
        debug_print("flicNextFrame: frame %d has a size of %u, below its header\n", a->currentFrame, size);
        return kFlicReadError;
    }
    const uint32_t rest = size - kFlicFrameHeaderSize;
    // A frame without chunks leaves the image as it was and still counts as decoded.
    if (rest == 0) {
        return 0;
    }
    // A frame cannot be larger than its file: refuse before allocating for it.
    const uint32_t total = a->file == nullptr ? a->preloadSize : a->fileSize;
    if (rest > total) {
        debug_print(a->file == nullptr ? "File read error, flicRead()\n" : "Data read error, flicNextFrame()\n");
        return kFlicReadError;
    }
    if (!grow_chunks(rest)) {
        return kFlicReadError;
    }
    const int read =
        read_bytes(a, g_chunks, rest, "Data read error, flicNextFrame()\n", "File read error, flicRead()\n");
    if (read != 0) {
        return read;
    }
    // The whole frame has been read by now, so the next read starts at the following frame even if
    // a chunk is refused.
    if (chunks > 0) {
        flicApplyChunks(a, g_chunks, rest, chunks);
    }
    return 0;
}

}  // namespace

int flicBufferAlloc()
{
    return grow_chunks(kChunkBufferStart) ? 0 : -1;
}

void flicBufferFree()
{
    std::free(g_chunks);
    // Cleared so that a later grow_chunks allocates anew instead of using the freed block.
    g_chunks = nullptr;
    g_chunks_size = 0;
}

FlicAnimation* flicLoad(const char* name)
{
    FlicAnimation* a = static_cast<FlicAnimation*>(std::calloc(1, sizeof(FlicAnimation)));
    if (a == nullptr) {
        debug_print("malloc failed, flicLoad()\n");
        return nullptr;
    }
    a->file = trackedDbOpen(mainResolvePath(name != nullptr ? name : ""), "rb", __FILE__, __LINE__);
    if (a->file == nullptr) {
        debug_print("db_fopen() failed, flicLoad(%s)\n", name != nullptr ? name : "");
        std::free(a);
        return nullptr;
    }
    uint8_t header[kFlicHeaderSize];
    if (db_fread(header, 1, sizeof header, a->file) != sizeof header) {
        debug_print("Header read failed, flicLoad()\n");
        trackedDbClose(a->file);
        std::free(a);
        return nullptr;
    }
    a->image.width = bytes_le16(header + 8);
    a->image.height = bytes_le16(header + 10);
    a->image.pitch = a->image.width;
    const size_t pixels = static_cast<size_t>(a->image.width) * static_cast<size_t>(a->image.height);
    // calloc may return null for zero bytes, which would look like a failure, so an empty image
    // gets one byte.
    a->image.pixels = static_cast<uint8_t*>(std::calloc(pixels > 0 ? pixels : 1, 1));
    if (a->image.pixels == nullptr) {
        debug_print("malloc 2 failed, flicLoad()\n");
        trackedDbClose(a->file);
        std::free(a);
        return nullptr;
    }
    a->frameCount = bytes_le16(header + 6);
    a->currentFrame = 0;
    a->msPerFrame = bytes_le32(header + 16);
    a->firstFrame = bytes_le32(header + 80);
    a->secondFrame = bytes_le32(header + 84);
    const int32_t fileSize = db_file_size(a->file);
    a->fileSize = fileSize > 0 ? static_cast<uint32_t>(fileSize) : 0;
    // Puts the last step more than one frame time back, so that the first call shows a frame at
    // once: at tick 1000 with 70 ms per frame this is 929, and 71 ms count as elapsed.
    a->lastTime = host_tick_count() - 1 - a->msPerFrame;
    a->flags = kFlicLoop;
    db_fseek(a->file, static_cast<int32_t>(a->firstFrame), SEEK_SET);
    return a;
}

int flicNextFrame(FlicAnimation* a, uint8_t* destination, int destinationPitch)
{
    if (a == nullptr) {
        return kFlicNoAnimation;
    }
    const uint32_t now = host_tick_count();
    // Unsigned, so the difference stays right when the 32-bit tick value wraps to 0.
    const uint32_t elapsed = now - a->lastTime;
    int steps = -1;
    if (a->msPerFrame == 0) {
        // A speed of 0 would divide by zero: such an animation shows one frame per call.
        steps = 1;
        a->lastTime = now;
    } else if (elapsed >= a->msPerFrame) {
        // At 70 ms per frame, 150 ms give 2 steps, and 700 ms give 10, cut to 4. As lastTime moves
        // to now, time left over is dropped, not caught up later.
        steps = static_cast<int>(std::min(elapsed / a->msPerFrame, kMaxStepsPerCall));
        a->lastTime = now;
    }
    // An animation still at frame 0 gets one step whatever the time; any other stops here.
    if (g_first_frame_only) {
        if (a->currentFrame != 0) {
            return kFlicPaused;
        }
        steps = 1;
    }
    // Tested after lastTime has moved on, so an animation that is still called during the pause
    // doesn't jump ahead when it ends.
    if (g_all_paused) {
        return kFlicPaused;
    }
    if (steps < 0) {
        return kFlicNotYet;
    }
    // Skipped frames are decoded too, because a frame may hold only the changes to the one before.
    for (int s = 0; s < steps; ++s) {
        if (a->currentFrame == a->frameCount) {
            // Taken before the callback, so a callback that changes the loop flag affects the next
            // end, not this one.
            const uint32_t flags = a->flags;
            if (a->endCallback != nullptr) {
                a->endCallback(a->currentFrame, flags);
            }
            if ((flags & kFlicLoop) == 0) {
                return kFlicEnded;
            }
            a->currentFrame = 0;
            rewind_to_first(a);
        }
        const int result = decode_frame(a);
        if (result != 0) {
            return result;
        }
        ++a->currentFrame;
    }
    // Copied once, after the last step. With a null destination the caller can still reach the
    // image through flicGetImage.
    if (destination != nullptr) {
        if ((a->flags & kFlicTransparent) != 0) {
            pixels_copy_transparent(a->image.pixels, a->image.width, a->image.height, a->image.pitch, destination,
                                    destinationPitch);
        } else {
            pixels_copy(a->image.pixels, a->image.width, a->image.height, a->image.pitch, destination,
                        destinationPitch);
        }
    }
    return kFlicShown;
}

int flicPreloadAll(FlicAnimation* a)
{
    if (a == nullptr) {
        return -1;
    }
    if (a->file == nullptr) {
        return 0;
    }
    // A 5000-byte file with its first frame at 128 needs 4872 bytes.
    const uint32_t size = a->fileSize > a->firstFrame ? a->fileSize - a->firstFrame : 0;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (data == nullptr) {
        debug_print("flicPreload: no memory for %u bytes\n", size);
        // The file position hasn't been touched yet, so the animation plays on from the file.
        return -1;
    }
    db_fseek(a->file, static_cast<int32_t>(a->firstFrame), SEEK_SET);
    if (db_fread(data, 1, size, a->file) != size) {
        debug_print("flicPreload: short read\n");
        std::free(data);
        // Carry on from the file, at the first frame.
        a->currentFrame = 0;
        db_fseek(a->file, static_cast<int32_t>(a->firstFrame), SEEK_SET);
        return -1;
    }
    std::free(a->preload);
    a->preload = data;
    a->preloadSize = size;
    a->preloadPos = 0;
    // The copy starts at the first frame, so the frame count has to start over with it.
    a->currentFrame = 0;
    trackedDbClose(a->file);
    // A null file is what switches read_bytes and rewind_to_first to the copy in memory.
    a->file = nullptr;
    return 0;
}

// The limit applies to the whole file, header included. Above it, or when the data is already in
// memory, the answer is -1 and the animation is left as it was.
int flicPreload(FlicAnimation* a, uint32_t maxSize)
{
    if (a == nullptr || a->file == nullptr) {
        return -1;
    }
    if (a->fileSize > maxSize) {
        return -1;
    }
    return flicPreloadAll(a);
}

// Pointers from flicGetImage and flicGetColourTable point into the animation and end with it.
int flicClose(FlicAnimation* a)
{
    if (a == nullptr) {
        return kFlicNoAnimation;
    }
    if (a->file != nullptr) {
        trackedDbClose(a->file);
    }
    std::free(a->preload);
    std::free(a->image.pixels);
    std::free(a);
    return 0;
}

const FlicImage* flicGetImage(const FlicAnimation* a)
{
    return a != nullptr ? &a->image : nullptr;
}

const uint16_t* flicGetColourTable(const FlicAnimation* a)
{
    return a != nullptr ? a->colours : nullptr;
}

void flicSetFlags(FlicAnimation* a, uint32_t bits)
{
    if (a != nullptr) {
        a->flags |= bits;
    }
}

void flicClearFlags(FlicAnimation* a, uint32_t bits)
{
    if (a != nullptr) {
        a->flags &= ~bits;
    }
}

uint32_t flicTestFlags(const FlicAnimation* a, uint32_t bits)
{
    return a != nullptr ? a->flags & bits : 0;
}

void flicSetEndCallback(FlicAnimation* a, FlicEndFn function)
{
    if (a != nullptr) {
        a->endCallback = function;
    }
}

void flicSetAllPaused(int on)
{
    g_all_paused = on != 0;
}

void flicFirstFrameOnlyOn()
{
    g_first_frame_only = true;
}

void flicFirstFrameOnlyOff()
{
    g_first_frame_only = false;
}

void flicResetSwitches()
{
    g_all_paused = false;
    g_first_frame_only = false;
}
