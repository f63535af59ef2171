// libFuzzer target: arbitrary bytes as a LightWave object, loaded and freed through the engine.
// Fuzz layers: host zwk engine game/scene
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "tests/fuzz/engine_links.h"
#include "tests/fuzz/engine_memory_file.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/texture.h"

namespace {

// Every texture exists, so that the mapping code sees fuzzed surfaces too.
uint16_t* anyTexture(const char*, const char*, int* w, int* h, int, int* kind)
{
    *w = 8;
    *h = 8;
    if (kind != nullptr) {
        *kind = 0;
    }
    return static_cast<uint16_t*>(std::calloc(64, 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
