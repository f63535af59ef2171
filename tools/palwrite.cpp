// Writes a colour table file ("color.pal" layout) for a generated palette: a 6 x 6 x 6 colour cube,
// a grey ramp and a blue ramp, with the nearest-colour table and, marked, the intensity and mix
// tables. Usage: palwrite OUT.pal [--plain]   (--plain leaves the stored tables out)
#include <cstdio>
#include <cstring>
#include <vector>

#include "zwk/color.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--plain") != 0)) {
        std::fprintf(stderr, "usage: palwrite OUT.pal [--plain]\n");
        return 2;
    }
    std::vector<uint8_t> palette(768);
    int n = 0;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b, ++n) {
                palette[n * 3] = static_cast<uint8_t>(r * 51);
                palette[n * 3 + 1] = static_cast<uint8_t>(g * 51);
                palette[n * 3 + 2] = static_cast<uint8_t>(b * 51);
            }
        }
    }
    for (int i = 0; n < 240; ++i, ++n) {
        const int v = 8 + i * 10;
        palette[n * 3] = palette[n * 3 + 1] = palette[n * 3 + 2] = static_cast<uint8_t>(v);
    }
    for (int i = 0; n < 256; ++i, ++n) {
        palette[n * 3] = static_cast<uint8_t>(i * 4);
        palette[n * 3 + 1] = static_cast<uint8_t>(i * 8);
        palette[n * 3 + 2] = static_cast<uint8_t>(96 + i * 10);
    }
    if (color_build_table_from_palette(palette.data(), nullptr) != 0) {
        std::fprintf(stderr, "palwrite: out of memory\n");
        return 1;
    }
    std::vector<uint8_t> out(color_get_table_palette(), color_get_table_palette() + 768);
    out.insert(out.end(), color_rgb555_table(), color_rgb555_table() + 32768);
    if (argc == 2) {
        const uint8_t mark[4] = {0x43, 0x57, 0x45, 0x4E};
        out.insert(out.end(), mark, mark + 4);
        out.insert(out.end(), color_intensity_table(), color_intensity_table() + 65536);
        out.insert(out.end(), color_mix_add_table(), color_mix_add_table() + 65536);
        out.insert(out.end(), color_mix_mul_table(), color_mix_mul_table() + 65536);
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
        std::fprintf(stderr, "palwrite: cannot write %s\n", argv[1]);
        if (f != nullptr) {
            std::fclose(f);
        }
        return 1;
    }
    std::fclose(f);
    return 0;
}
