// Fuzzes the reader of the crew and marines defaults of a ship definition file: arbitrary bytes
// as its lines; long lines, missing parts and odd numbers are read as far as they go and never
// past the text.
// Fuzz layers: zwk game/qvnet
#include <cstddef>
#include <cstdint>

#include "game/qvnet/shipcfg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) {
        return 0;
    }
    ShipDefaults defaults;
    shipcfgParseLines(reinterpret_cast<const char*>(data), static_cast<int>(size), defaults);
    ShipConfiguration c;
    c.crew = static_cast<int16_t>(defaults.crew);
    c.marines = static_cast<int16_t>(defaults.marines);
    (void)c.groupPoints(0);
    (void)c.groupPoints(1);
    return 0;
}
