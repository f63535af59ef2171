// libFuzzer target: arbitrary bytes as a star-system database file, scanned as the catalogue does
// and read body by body. Damage must end the read with a debug line, never a crash or a read past
// the file. The debug output, colour lookup, path resolvers, tracked files and object definitions are the plain
// ones below, which take the place of the shell's, the interpreter's and the object manager's.
// Fuzz layers: zwk game/space
#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "zwk/color.h"
#include "game/space/galaxy.h"
#include "game/space/system_file.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>

int debugPrintf(const char*, ...)
{
    return 1;
}

void randomSetSeed(uint32_t) {}

int randomNext()
{
    return 0;
}

uint8_t color_index_of_rgb555(uint32_t)
{
    return 0;
}

const char* interpretResolvePath(const char* name)
{
    return name;
}

DbFile* trackedDbOpen(const char* name, const char* mode, const char*, int)
{
    return db_fopen(name, mode);
}

int trackedDbClose(DbFile* file)
{
    return db_fclose(file);
}

const char* objmgrFindDefinition(const char* displayName)
{
    return displayName != nullptr && displayName[0] == 'p' ? "pl10" : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("fuzz.sys", data, size)) {
        return 0;
    }
    DbFile* file = db_fopen("fuzz.sys", "rb");
    if (file != nullptr) {
        SystemCatalogEntry entry{};
        spaceScanSystemFile(file, "fuzz.sys", &entry);
        db_fclose(file);
    }
    SystemBody* bodies = nullptr;
    int count = 0;
    spaceReadSystemFile("fuzz.sys", &bodies, &count);
    for (int i = 0; i < count; ++i) {
        if (bodies[i].parent < -1 || bodies[i].parent >= count) {
            __builtin_trap();
        }
    }
    spaceFreeBodyList(bodies, count);
    return 0;
}
