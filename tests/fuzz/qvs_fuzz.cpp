// libFuzzer target: arbitrary bytes as a text star-system file, read into a QV system and freed.
// Damage must give debug lines, never a crash, a read outside the line or a record past its limits.
// The debug output, random numbers and colour lookup are the plain ones below, which take the place of the
// shell's own.
// Fuzz layers: zwk game/space
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "zwk/color.h"
#include "game/space/galaxy.h"
#include "game/space/system_text.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("fuzz.qvs", data, size)) {
        return 0;
    }
    DbFile* file = db_fopen("fuzz.qvs", "r");
    if (file == nullptr || !spaceAllocQVSystems(2)) {
        db_fclose(file);
        return 0;
    }
    spaceClearSystemIndex();
    spaceParseSystemText(file, 1);
    db_fclose(file);
    const QVSystem* system = spaceQVSystem(1);
    if (system->bodyCount > kQVMaxBodies || system->infoCount > kQVInfoLines ||
        system->encounterCount > kQVEncounterShips) {
        __builtin_trap();
    }
    spaceFreeQVSystems();
    return 0;
}
