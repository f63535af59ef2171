// Writes a small demo FLIC animation: a palette of blue-to-white steps, a first frame with a
// diagonal pattern (byte run), then frames in which a bright bar sweeps across (word delta).
// With "vitals" after the sizes it writes the sick bay's patient monitor instead, in the game's
// own palette (a station's animations show through the palette of the screen they play on): a
// heartbeat trace swept across a graticule beside the pulse and oxygen read-outs.
// Usage: flicwrite OUT.flc [WIDTH HEIGHT FRAMES MS_PER_FRAME [vitals]]
#include "tools/flicwrite.h"
#include "tools/game_palette.h"
#include "tools/glyphs5x7.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The game palette's colour cube entry of levels 0..5 a channel.
uint8_t cube(int r, int g, int b)
{
    return static_cast<uint8_t>(r * 36 + g * 6 + b);
}

struct Canvas {
    std::vector<uint8_t>& pixels;
    int width;
    int height;

    void put(int x, int y, uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<size_t>(y * width + x)] = c;
        }
    }
    void box(int x, int y, int w, int h, uint8_t c)
    {
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                put(x + i, y + j, c);
            }
        }
    }
    void text(int x, int y, uint8_t c, const char* s)
    {
        for (; *s != '\0'; ++s, x += 6) {
            const int g = static_cast<unsigned char>(*s) - 32;
            for (int col = 0; g >= 0 && g < 95 && col < 5; ++col) {
                for (int row = 0; row < 7; ++row) {
                    if ((kGlyphs[g][col] >> row) & 1) {
                        put(x + col, y + row, c);
                    }
                }
            }
        }
    }
};

// The heartbeat's height above the base line at pixel x of the trace: a beat every 32 pixels.
int beat(int x)
{
    static constexpr int kShape[12] = {0, 1, 2, 1, 0, -2, 13, -6, 0, 0, 2, 3};
    const int k = x % 32;
    return k < 12 ? kShape[k] : k < 16 ? 3 - (k - 12) : 0;
}

// Frame f of the patient monitor: the trace's spot sweeps the trace area once in `count` frames.
std::vector<uint8_t> vitals_frame(int width, int height, int f, int count)
{
    std::vector<uint8_t> image(static_cast<size_t>(width * height), cube(0, 0, 0));
    Canvas c{image, width, height};
    const int panel = width >= 120 ? 46 : 0;  // the read-outs on the right
    const int trace = width - panel;
    c.box(0, 0, trace, height, cube(0, 1, 0));
    for (int x = 0; x < trace; x += 10) {
        for (int y = 0; y < height; y += 2) {
            c.put(x, y, cube(0, 2, 0));
        }
    }
    for (int y = 4; y < height; y += 10) {
        for (int x = 0; x < trace; x += 2) {
            c.put(x, y, cube(0, 2, 0));
        }
    }
    const int base = height * 2 / 3;
    const int head = count > 0 ? f * trace / count : 0;
    int previous = base;
    for (int x = 0; x < trace; ++x) {
        const int y = base - beat(x + (x <= head ? 0 : 17));
        const int age = x <= head ? head - x : head + trace - x;
        const uint8_t colour = age < 4 ? cube(4, 5, 4) : age < 30 ? cube(1, 5, 1) : cube(0, 3, 0);
        if (x > 0 && x != head + 1) {
            for (int yy = std::min(previous, y); yy <= std::max(previous, y); ++yy) {
                c.put(x, yy, colour);
            }
        }
        c.put(x, y, colour);
        previous = y;
    }
    c.box(head, base - beat(head) - 1, 2, 3, cube(5, 5, 5));
    // A gap ahead of the spot, as the screen is wiped before the trace is drawn again.
    c.box(head + 2, 0, 3, height, cube(0, 1, 0));
    if (panel > 0) {
        const int x = trace + 2;
        c.box(trace, 0, panel, height, cube(0, 0, 0));
        c.box(trace, 0, 1, height, cube(1, 2, 1));
        char text[16];
        const int rate = 72 + (f * 7 / std::max(count, 1)) % 3;
        c.text(x + 2, 3, cube(1, 5, 1), "HR");
        std::snprintf(text, sizeof text, "%d", rate);
        c.text(x + 20, 3, cube(4, 5, 4), text);
        c.text(x + 2, 15, cube(1, 4, 5), "O2");
        c.text(x + 20, 15, cube(3, 5, 5), "98");
        // The beat lamp lights with each beat under the spot.
        const bool lit = beat(head) > 4;
        c.box(x + 2, 29, 6, 6, lit ? cube(5, 1, 0) : cube(2, 0, 0));
        c.text(x + 11, 28, cube(5, 4, 1), "BAY");
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool vitals = argc == 7 && std::strcmp(argv[6], "vitals") == 0;
    if (argc != 2 && argc != 6 && !vitals) {
        std::fprintf(stderr, "usage: flicwrite OUT.flc [WIDTH HEIGHT FRAMES MS_PER_FRAME [vitals]]\n");
        return 2;
    }
    const int width = argc >= 6 ? std::atoi(argv[2]) : 64;
    const int height = argc >= 6 ? std::atoi(argv[3]) : 48;
    const int count = argc >= 6 ? std::atoi(argv[4]) : 16;
    const int ms = argc >= 6 ? std::atoi(argv[5]) : 70;
    if (width < 1 || width > 2048 || height < 1 || height > 2048 || count < 1 || count > 4000 || ms < 0) {
        std::fprintf(stderr, "flicwrite: size, frame count or speed out of range\n");
        return 2;
    }
    std::vector<uint8_t> palette;
    if (vitals) {
        palette = tools::game_palette();
    }
    for (int i = 0; !vitals && i < 256; ++i) {
        palette.push_back(static_cast<uint8_t>(i / 2));
        palette.push_back(static_cast<uint8_t>(i / 2));
        palette.push_back(static_cast<uint8_t>(128 + i / 2));
    }
    std::vector<flic::Frame> frames;
    std::vector<uint8_t> previous(static_cast<size_t>(width * height));
    for (int f = 0; f < count; ++f) {
        std::vector<uint8_t> image(static_cast<size_t>(width * height));
        const int bar = f * width / count;
        if (vitals) {
            image = vitals_frame(width, height, f, count);
        }
        for (int y = 0; !vitals && y < height; ++y) {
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
