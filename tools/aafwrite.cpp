// Writes an anti-aliased game font ("font%d.aaf" layout) from the built-in 5 x 7 glyph set drawn
// at twice its size (or at SCALE times, 1 to 4), with softened edges: coverage 7 inside, lower
// levels beside the strokes. At SCALE 1 (the HUD's small face) the glyph keeps to its five
// columns, without the softened column after it, so that a panel's longest label and its figure
// fit the panel's 72-pixel line.
// Usage: aafwrite OUT.aaf [SCALE]
#include "tools/aafwrite.h"
#include "tools/glyphs5x7.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 7;
int g_scale = 2;

aaf::Glyph make_glyph(const uint8_t* columns)
{
    aaf::Glyph g;
    g.width = 5 * g_scale + (g_scale > 1 ? 1 : 0);
    g.height = kRows * g_scale;
    g.levels.assign(static_cast<size_t>(g.width * g.height), 0);
    const auto on = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= 5 * g_scale || y >= g.height) {
            return false;
        }
        return (columns[x / g_scale] & (1 << (y / g_scale))) != 0;
    };
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            int level = 0;
            if (on(x, y)) {
                level = 7;
            } else {
                const int near = on(x - 1, y) + on(x + 1, y) + on(x, y - 1) + on(x, y + 1);
                level = near == 0
                            ? (on(x - 1, y - 1) + on(x + 1, y + 1) + on(x - 1, y + 1) + on(x + 1, y - 1) > 0 ? 1 : 0)
                            : 1 + near;
            }
            g.levels[static_cast<size_t>(y * g.width + x)] = static_cast<uint8_t>(level);
        }
    }
    return g;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: aafwrite OUT.aaf [SCALE]\n");
        return 2;
    }
    if (argc == 3) {
        g_scale = std::atoi(argv[2]);
        if (g_scale < 1 || g_scale > 4) {
            std::fprintf(stderr, "aafwrite: the scale is 1 to 4\n");
            return 2;
        }
    }
    aaf::Font font;
    font.ascent = kRows * g_scale;
    font.descent = g_scale;
    font.spacing = 1;
    font.spaceWidth = 3 * g_scale;
    for (int c = 33; c <= 126; ++c) {
        font.glyphs[c] = make_glyph(kGlyphs[c - 32]);
    }
    if (!aaf::write_file(argv[1], aaf::encode(font))) {
        std::fprintf(stderr, "aafwrite: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
