// libFuzzer target: arbitrary bytes as a saved-exports file, merged into the export table. A
// table the loader accepted must save and load back cleanly.
// Fuzz layers: zwk game/base game/shell game/script
#include "game/script/interpret.h"
#include "game/script/export.h"
#include "tests/fuzz/loose_file.h"
#include "tests/fuzz/script_links.h"

#include <cstddef>
#include <cstdint>

uint32_t host_tick_count()
{
    return 0;
}

uint32_t netGetTime()
{
    return 0;
}

int netIsMultiplayer()
{
    return 0;
}

int windowGetInput()
{
    return -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("saveg00.sav", data, size)) {
        return 0;
    }
    exportReset();
    DbFile* file = db_fopen("saveg00.sav", "rb");
    if (file == nullptr) {
        return 0;
    }
    exportLoadVariables(file);
    db_fclose(file);

    file = db_fopen("saveg01.sav", "wb");
    if (file == nullptr) {
        return 0;
    }
    const int written = exportSaveVariables(file);
    db_fclose(file);
    exportReset();
    file = db_fopen("saveg01.sav", "rb");
    if (file == nullptr) {
        return 0;
    }
    const int read = exportLoadVariables(file);
    db_fclose(file);
    exportReset();
    if (written != 0 || read != 0) {
        __builtin_trap();  // the loader refused what the saver wrote
    }
    return 0;
}
