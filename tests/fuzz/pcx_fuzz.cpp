// libFuzzer target: arbitrary bytes as a PCX picture for the 8-bit reader.
// Fuzz layers: host zwk engine game/base game/scene
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "tests/fuzz/engine_links.h"
#include "tests/fuzz/engine_memory_file.h"
#include "game/base/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
