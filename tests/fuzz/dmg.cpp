// libFuzzer target: arbitrary bytes as a ship's damage-area file (".dmg"), read as the ship loader
// reads it. Damage must end the reading with a debug line, never a crash or an overrun; whatever
// was read must hold area numbers within the file's own area count and bounded part sizes.
// Fuzz layers: zwk game/ship
#include "game/ship/ship_damage_file.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("ship.dmg", data, size)) {
        return 0;
    }
    DamageFileContents contents;
    const int result = shipReadDamageFile("ship.dmg", &contents);
    if (result != 0 && result != -1) {
        __builtin_trap();
    }
    const size_t areas = contents.areas.size();
    if (areas > 65535) {
        __builtin_trap();
    }
    for (const DamageFileContents::Part& part : contents.parts) {
        if (part.index < 0 || part.polygonAreas.size() > 65535) {
            __builtin_trap();
        }
        for (const int area : part.polygonAreas) {
            if (area < 0 || static_cast<size_t>(area) > areas) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
