// libFuzzer target: arbitrary bytes as a LightWave object, loaded and freed through the engine.
// Built with clang from: engine/*.cpp game/scene/pcx.cpp zwk/color.cpp zwk/debug.cpp zwk/memory.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/texture.h"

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

// Every texture exists, so that the mapping code sees fuzzed surfaces too.
uint16_t* anyTexture(const char*, const char*, int* w, int* h, int, int* kind) {
    *w = 8;
    *h = 8;
    if (kind != nullptr) {
        *kind = 0;
    }
    return static_cast<uint16_t*>(std::calloc(64, 2));
}

}  // namespace

// The fuzz build links the colour module without the screen it uploads palettes to.
void screen_upload_palette(const unsigned char*) {}
void screen_upload_palette_entry(int, int, int, int) {}
void screen_upload_palette_range(const unsigned char*, int, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        mathInitTables();
        engineSetFileCallbacks(memOpen, memClose, memRead, memSeek, memWrite, memTell);
        engineSetAlphaImageLoader(anyTexture);
        lightInit();
        textureInit();
        ready = true;
    }
    g_data = data;
    g_size = size;
    Object3D* node = objLoadModel("fuzz.lwo", 0, 0, 0);
    objFree(node);
    return 0;
}
