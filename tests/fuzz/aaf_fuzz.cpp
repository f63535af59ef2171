// libFuzzer target: the ".aaf" font reader on arbitrary bytes; every glyph it keeps must lie
// inside the glyph data it copied.
// Fuzz layers: zwk game/base game/shell
#include "game/base/fontmgr.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The magic and a full header are given, so that the runs explore the glyph table.
    std::vector<uint8_t> file{'A', 'A', 'F', 'F'};
    file.insert(file.end(), data, data + size);
    if (file.size() < size_t(kAafHeaderSize)) {
        file.resize(size_t(kAafHeaderSize), 0);
    }
    GameFont font;
    if (fontParseAaf(file.data(), file.size(), &font, "fuzz") != 0) {
        return 0;
    }
    for (const AafGlyph& g : font.glyphs) {
        const uint64_t end = uint64_t(g.offset) + uint64_t(g.width) * g.height;
        if (g.width != 0 && g.height != 0 && end > font.dataSize) {
            __builtin_trap();
        }
        if (g.width != 0 && g.height != 0) {
            volatile uint8_t sink = font.data[end - 1];
            (void)sink;
        }
    }
    fontFreeFont(&font);
    return 0;
}
