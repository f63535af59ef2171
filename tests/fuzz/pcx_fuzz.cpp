// libFuzzer target: arbitrary bytes as a PCX picture for the 8-bit reader.
// Built with clang from: engine/*.cpp game/scene/pcx.cpp zwk/color.cpp zwk/debug.cpp zwk/memory.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "game/scene/pcx.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_pos = 0;

EngineFileHandle memOpen(const char*, int) {
    g_pos = 0;
    return 1;
}
void memClose(EngineFileHandle) {}
int32_t memRead(EngineFileHandle, void* buffer, int32_t count) {
    const size_t left = g_pos < g_size ? g_size - g_pos : 0;
    const size_t n = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    if (n > 0) {
        std::memcpy(buffer, g_data + g_pos, n);
    }
    g_pos += n;
    return static_cast<int32_t>(n);
}
int32_t memSeek(EngineFileHandle, int32_t offset, int origin) {
    const int64_t base = origin == kEngineSeekEnd ? static_cast<int64_t>(g_size)
                         : origin == kEngineSeekCur ? static_cast<int64_t>(g_pos) : 0;
    if (base + offset < 0) {
        return -1;
    }
    g_pos = static_cast<size_t>(base + offset);
    return 0;
}
int32_t memWrite(EngineFileHandle, const void*, int32_t) { return 0; }
int32_t memTell(EngineFileHandle) { return static_cast<int32_t>(g_pos); }

}  // namespace

// The fuzz build links the colour module without the screen it uploads palettes to.
void screen_upload_palette(const unsigned char*) {}
void screen_upload_palette_entry(int, int, int, int) {}
void screen_upload_palette_range(const unsigned char*, int, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engineSetFileCallbacks(memOpen, memClose, memRead, memSeek, memWrite, memTell);
    g_data = data;
    g_size = size;
    int w = 0;
    int h = 0;
    uint8_t palette[768];
    uint8_t* pixels = pcxRead("fuzz.pcx", &w, &h, palette);
    if (pixels != nullptr) {
        volatile uint8_t last = pixels[static_cast<size_t>(w) * static_cast<size_t>(h) - 1];
        (void)last;
        std::free(pixels);
    }
    return 0;
}
