// libFuzzer target: arbitrary bytes as the run data of a movie-sprite frame, drawn clipped.
// Fuzz layers: zwk game/ui
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/ui/window_draw.h"
#include "zwk/draw.h"

// The fuzz build links the colour module without the screen it uploads palettes to.
void screen_upload_palette(const unsigned char*) {}
void screen_upload_palette_entry(int, int, int, int) {}
void screen_upload_palette_range(const unsigned char*, int, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) {
        return 0;
    }
    // The first bytes choose the frame size and the clip; the rest are the runs.
    const int width = 1 + data[0] % 64;
    const int rows = 1 + data[1] % 32;
    const Rect32 clip = {data[2] % 80 - 8, data[3] % 40 - 4, data[4] % 80 - 8, data[5] % 40 - 4};
    static std::vector<uint8_t> frame;
    static std::vector<uint8_t> background;
    static std::vector<uint8_t> destination;
    frame.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0x55);
    background.assign(frame.size(), 0x33);
    destination.assign(frame.size(), 0);
    spriteBlendRleClipped(frame.data(), width, rows, width, background.data(), data + 6, size - 6, destination.data(),
                          width, &clip);
    spriteBlendRle(frame.data(), width, rows, width, nullptr, data + 6, size - 6, destination.data(), width);
    return 0;
}
