// Writes a colour table file ("color.pal" layout) for a generated palette: a 6 x 6 x 6 colour cube,
// a grey ramp and a blue ramp, with the nearest-colour table and, marked, the intensity and mix
// tables. Usage: palwrite OUT.pal [--plain]   (--plain leaves the stored tables out)
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/game_palette.h"
#include "zwk/color.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--plain") != 0)) {
        std::fprintf(stderr, "usage: palwrite OUT.pal [--plain]\n");
        return 2;
    }
    std::vector<uint8_t> palette = tools::game_palette();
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
