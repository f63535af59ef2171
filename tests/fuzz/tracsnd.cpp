// libFuzzer target: arbitrary bytes as the tractor sound-set file ("tracsnd.dat"). Every line must
// give at most one set and every id a set holds must be one the name lookup can give. The name
// lookup is the stand-in below: the length of the name, -1 for "-".
// Fuzz layers: zwk game/ship
#include "game/ship/ship.h"
#include "game/ship/tractor.h"

#include <cstdint>
#include <cstring>
#include <string>

int sfxIdFromName(const char* name)
{
    return std::strcmp(name, "-") == 0 ? -1 : static_cast<int>(std::strlen(name));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tractorClearSoundSets();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (const char c : text) {
        lines += c == '\n' || c == '\0' ? 1 : 0;
    }
    const int sets = tractorParseSoundSets(text.c_str(), static_cast<int>(size));
    if (sets < 0 || sets > lines) {
        __builtin_trap();
    }
    static Ship ship;
    for (int key = 1; key <= 1023; key += 61) {
        ship.tractorSoundSet = key;
        if (const int* ids = tractorFindSoundSet(&ship, nullptr)) {
            for (int i = 0; i < 4; ++i) {
                if (ids[i] < -1 || ids[i] > 1023) {
                    __builtin_trap();
                }
            }
        }
    }
    return 0;
}
