// libFuzzer target: arbitrary bytes as a learning memory file, read into a file record. Damage
// must give errors and drop the node being read, never a crash, a leak or a write past a name
// field; whatever was read is checked to hold whole, finite nodes.
// The name resolver, tracked files and the AI's random generator are the plain ones below, so
// that only the memory module links.
// Fuzz layers: zwk game/ai/core
#include "game/ai/core/ria_memory.h"
#include "game/ai/motion/rmath.h"
#include "game/script/interpret.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

double RandomUniform(int32_t)
{
    return 0.5;
}

namespace {

int quiet(const char*)
{
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    debug_set_output(quiet);
    RMemoryDirectory* directory = RMemoryDirectory::GetOrCreate("frig");
    RMemoryFile* file = directory != nullptr ? directory->GetOrCreateFile("frigcrui") : nullptr;
    if (file == nullptr) {
        std::abort();
    }
    file->Read(data, size);
    for (const RMemoryNode* n = file->FirstNode(); n != nullptr; n = n->NextInFile()) {
        if (std::strlen(n->Name()) > RMemoryNode::kNameMax || n->RewardCount() < 0 || n->HarmCount() < 0 ||
            (n->RewardCount() > 0) != (n->RewardWeights() != nullptr) ||
            (n->HarmCount() > 0) != (n->HarmWeights() != nullptr)) {
            std::abort();
        }
        for (int32_t i = 0; i < n->RewardCount(); ++i) {
            if (!std::isfinite(n->RewardWeights()[i])) {
                std::abort();
            }
        }
        for (int32_t i = 0; i < n->HarmCount(); ++i) {
            if (!std::isfinite(n->HarmWeights()[i])) {
                std::abort();
            }
        }
    }
    RMemoryDirectory::FreeAll();
    return 0;
}
