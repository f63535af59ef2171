// libFuzzer target: the beam-texture list's line reader on arbitrary lines; every token it gives
// must lie inside its own buffer and be terminated there.
// Fuzz layers: game/ship
#include "game/ship/phaser.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(const PhaserTextureLine& line, const char* token)
{
    if (token == nullptr) {
        __builtin_trap();
    }
    if (token < line.buffer || token >= line.buffer + sizeof line.buffer ||
        std::memchr(token, '\0', static_cast<size_t>(line.buffer + sizeof line.buffer - token)) == nullptr) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PhaserTextureLine line;
    if (phaserParseTextureLine(text.c_str(), &line) == 0) {
        return 0;
    }
    check(line, line.name);
    if (line.pairs < 0 || line.pairs > 3) {
        __builtin_trap();
    }
    for (int i = 0; i < line.pairs; ++i) {
        check(line, line.colour[i]);
        check(line, line.alpha[i]);
    }
    return 0;
}
