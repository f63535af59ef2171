// The fuzz input as a file for the engine's file callbacks: one file, read from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"

namespace {

// Serves the caller's buffer through one shared position, whatever name or handle is passed. The
// target sets the pointer and size before loading; the bytes are not copied, so they must outlive
// the load.
const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_pos = 0;

EngineFileHandle memOpen(const char*, int)
{
    g_pos = 0;
    return 1;
}
void memClose(EngineFileHandle) {}
int32_t memRead(EngineFileHandle, void* buffer, int32_t count)
{
    // A seek may land past the end; the test keeps the subtraction from wrapping and gives zero
    // bytes.
    const size_t left = g_pos < g_size ? g_size - g_pos : 0;
    const size_t n = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    if (n > 0) {
        std::memcpy(buffer, g_data + g_pos, n);
    }
    g_pos += n;
    return static_cast<int32_t>(n);
}
int32_t memSeek(EngineFileHandle, int32_t offset, int origin)
{
    const int64_t base = origin == kEngineSeekEnd   ? static_cast<int64_t>(g_size)
                         : origin == kEngineSeekCur ? static_cast<int64_t>(g_pos)
                                                    : 0;
    // With 100 bytes, -10 from the end gives 90, while -101 is refused and leaves the position
    // alone.
    if (base + offset < 0) {
        return -1;
    }
    g_pos = static_cast<size_t>(base + offset);
    return 0;
}
int32_t memWrite(EngineFileHandle, const void*, int32_t)
{
    return 0;
}
int32_t memTell(EngineFileHandle)
{
    return static_cast<int32_t>(g_pos);
}

}  // namespace
