// libFuzzer target: arbitrary bytes as the lines of a ship definition, each applied to one new
// ship by the definition-line reader and the end-of-file pass, then the ship freed. Short,
// malformed or over-long lines must give errors, never a crash or a read past a line.
// Links the game's ship module (the resource tree, people groups, the ship record).
#include "game/ship/ship.h"
#include "game/ship/ship_def.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ship* ship = shipNew();
    shipDefinitionBegin();
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size) {
        const void* nl = std::memchr(text + start, '\n', size - start);
        const size_t end = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - text) : size;
        // The file reader hands over at most 255 characters a line.
        std::string line(text + start, end - start < 255 ? end - start : 255);
        shipReadDefinitionLine(ship, line.c_str());
        start = end + 1;
    }
    shipDefinitionEnd(ship);
    // Fighters named by the lines are ships of the list too.
    shipFreeAll();
    shipReleaseFreed();
    return 0;
}
