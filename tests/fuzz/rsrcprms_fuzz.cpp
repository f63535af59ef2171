// libFuzzer target: arbitrary bytes as the ship defaults file, read as start-up reads it, then
// applied to a small ship. Damage must stop the reading with a debug line, never a crash or an
// overrun of a name or a line. The path resolver, tracked files and damage-parameter table are
// the plain ones below, which take the place of the shell's and the ship module's.
// Fuzz layers: zwk game/ai/targeting
#include "game/ai/targeting/resparams.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/damage_defaults.h"
#include "game/ship/resource.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>
#include <cstring>

// The ship module's damage table and response functions: accepted and left alone here.
int resourceDefineDamageParameters(const char* text)
{
    return text != nullptr && std::strlen(text) < 1024 ? 1 : 0;
}

void resourceFreeDamageParameters() {}

void resourceFunctionPrepare(Resource*, ResourceFunction*) {}

int resourceIsLeaf(const Resource* resource)
{
    return resource != nullptr && resource->numResources == 0 ? 1 : 0;
}

// The input lies loose in the fuzz folder itself.
const char* mainResolvePath(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

DbFile* trackedDbOpen(const char* name, const char* mode, const char*, int)
{
    return db_fopen(name, mode);
}

int trackedDbClose(DbFile* file)
{
    return db_fclose(file);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("rsrcprms.dft", data, size)) {
        return 0;
    }
    ReadResourceParametersFile();
    for (RDefaultResourceParameters* d = GetDefaultResourceParametersList(); d != nullptr; d = d->next) {
        if (std::memchr(d->name, '\0', sizeof d->name) == nullptr) {
            __builtin_trap();
        }
    }
    FreeDefaultResourceParameters();
    ResetResourceTuning();
    return 0;
}
