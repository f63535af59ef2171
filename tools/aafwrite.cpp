// Writes an anti-aliased game font ("font%d.aaf" layout) from the built-in 5 x 7 glyph set drawn
// at twice its size (or at SCALE times, 1 to 4), with softened edges: coverage 7 inside, lower
// levels beside the strokes. At SCALE 1 (the HUD's small face) the glyph keeps to its five
// columns, without the softened column after it, so that a panel's longest label and its figure
// fit the panel's 72-pixel line. With "narrow" (SCALE 2 or more) the glyph is as tall but its
// five columns are SCALE, SCALE / 2, SCALE, SCALE / 2 and SCALE pixels wide, without the softened
// column: the menus' 131-pixel buttons take their longest captions ("GAME SETTINGS") in it.
// Usage: aafwrite OUT.aaf [SCALE] [narrow]
#include "tools/aafwrite.h"
#include "tools/glyphs5x7.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRows = 7;
int g_scale = 2;
bool g_narrow = false;

// The glyph column drawn at pixel x of the glyph, -1 past its last column.
int source_column(int x)
{
    if (!g_narrow) {
        return x < 5 * g_scale ? x / g_scale : -1;
    }
    const int widths[5] = {g_scale, g_scale / 2, g_scale, g_scale / 2, g_scale};
    for (int c = 0; c < 5; ++c) {
        if (x < widths[c]) {
            return c;
        }
        x -= widths[c];
    }
    return -1;
}

aaf::Glyph make_glyph(const uint8_t* columns)
{
    aaf::Glyph g;
    int drawn = 0;
    while (source_column(drawn) >= 0) {
        ++drawn;
    }
    g.width = drawn + (g_scale > 1 && !g_narrow ? 1 : 0);
    g.height = kRows * g_scale;
    g.levels.assign(static_cast<size_t>(g.width * g.height), 0);
    const auto on = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= drawn || y >= g.height) {
            return false;
        }
        return (columns[source_column(x)] & (1 << (y / g_scale))) != 0;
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
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: aafwrite OUT.aaf [SCALE] [narrow]\n");
        return 2;
    }
    int next = 2;
    if (next < argc && std::strcmp(argv[next], "narrow") != 0) {
        g_scale = std::atoi(argv[next++]);
        if (g_scale < 1 || g_scale > 4) {
            std::fprintf(stderr, "aafwrite: the scale is 1 to 4\n");
            return 2;
        }
    }
    if (next < argc) {
        if (std::strcmp(argv[next++], "narrow") != 0 || g_scale < 2 || next != argc) {
            std::fprintf(stderr, "usage: aafwrite OUT.aaf [SCALE] [narrow], a narrow face of scale 2 or more\n");
            return 2;
        }
        g_narrow = true;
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
