// Writes a small demo FLIC animation: a palette of blue-to-white steps, a first frame with a
// diagonal pattern (byte run), then frames in which a bright bar sweeps across (word delta).
// Usage: flicwrite OUT.flc [WIDTH HEIGHT FRAMES MS_PER_FRAME]
#include "tools/flicwrite.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: flicwrite OUT.flc [WIDTH HEIGHT FRAMES MS_PER_FRAME]\n");
        return 2;
    }
    const int width = argc == 6 ? std::atoi(argv[2]) : 64;
    const int height = argc == 6 ? std::atoi(argv[3]) : 48;
    const int count = argc == 6 ? std::atoi(argv[4]) : 16;
    const int ms = argc == 6 ? std::atoi(argv[5]) : 70;
    if (width < 1 || width > 2048 || height < 1 || height > 2048 || count < 1 || count > 4000 || ms < 0) {
        std::fprintf(stderr, "flicwrite: size, frame count or speed out of range\n");
        return 2;
    }
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(static_cast<uint8_t>(i / 2));
        palette.push_back(static_cast<uint8_t>(i / 2));
        palette.push_back(static_cast<uint8_t>(128 + i / 2));
    }
    std::vector<flic::Frame> frames;
    std::vector<uint8_t> previous(static_cast<size_t>(width * height));
    for (int f = 0; f < count; ++f) {
        std::vector<uint8_t> image(static_cast<size_t>(width * height));
        const int bar = f * width / count;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool lit = x >= bar && x < bar + width / 8 + 1;
                image[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(lit ? 255 : ((x + y) / 4) % 64);
            }
        }
        if (f == 0) {
            frames.push_back({flic::palette256(0, palette), flic::byte_run(image, width, height)});
        } else {
            frames.push_back({flic::delta(previous, image, width, height)});
        }
        previous = image;
    }
    if (!flic::write_file(argv[1], flic::encode(width, height, static_cast<uint32_t>(ms), frames))) {
        std::fprintf(stderr, "flicwrite: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
