// libFuzzer target: arbitrary bytes as a colon list ("savegame.sav", the mission lists). Keys and
// values come in pairs of separate strings, each at most a line of the reader's buffer, and no
// key holds a colon.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/ui/loadsave.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("fuzz.lst", data, size)) {
        return 0;
    }
    char** values = nullptr;
    char** keys = nullptr;
    int count = -1;
    const int n = colonListRead("fuzz.lst", &values, &keys, &count, 0);
    if (n != count || n < 0 || (n > 0 && (values == nullptr || keys == nullptr))) {
        std::abort();
    }
    for (int i = 0; i < n; ++i) {
        if (values[i] == nullptr || keys[i] == nullptr || std::strlen(keys[i]) + std::strlen(values[i]) > 126 ||
            std::strchr(keys[i], ':') != nullptr || values[i] == keys[i]) {
            std::abort();
        }
    }
    colonListFree(values, n);
    colonListFree(keys, n);
    return 0;
}
