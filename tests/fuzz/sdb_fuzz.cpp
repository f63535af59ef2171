// libFuzzer target: arbitrary bytes as a language string table, opened and read entry by entry
// (including the numbers just outside the table). Damage must give errors, never a crash or a
// read outside the file or the text buffers.
// The name resolver, tracked files and keyboard layout are the plain ones of plain_files.h.
// Fuzz layers: zwk game/base game/shell
#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "tests/fuzz/loose_file.h"
#include "tests/fuzz/plain_files.h"
#include "zwk/kb.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("fuzzen.SDB", data, size)) {
        return 0;
    }

    stringsInit();
    if (stringsOpen("fuzz") == 1) {
        // The first entries, the ones around them and the numbers just outside any table.
        for (int entry = -1; entry < 70; ++entry) {
            const char* text = stringsGet("fuzz", entry);
            if (text != nullptr && std::strlen(text) >= 1024) {
                __builtin_trap();
            }
        }
        stringsGet("fuzz", 0x7fffffff);
    }
    stringsClose();
    return 0;
}
