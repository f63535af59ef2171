// libFuzzer target: the FLIC chunk decoder on arbitrary frame data for an image of a size taken
// from the input; every write must stay inside the image (the sanitizer checks the bounds).
// Fuzz layers: zwk game/base game/shell
#include "game/base/flic.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const int width = 1 + data[0] % 40;
    const int height = 1 + data[1] % 30;
    const int chunks = data[2] % 5;
    data += 3;
    size -= 3;
    // The image lives in a block of exactly its size, so any stray write is caught.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    FlicAnimation animation{};
    animation.image = FlicImage{pixels.data(), width, height, width};
    flicApplyChunks(&animation, data, uint32_t(size), chunks);
    return 0;
}
