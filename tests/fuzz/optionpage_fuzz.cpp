// libFuzzer target: arbitrary bytes as an option page file. Every item kept must be of a known
// kind with its own label, and every item bound to a row must carry that row's functions.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/ui/optionpage.h"
#include "game/ui/options.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("fuzz.oef", data, size)) {
        return 0;
    }
    optionPageParse("fuzz.oef");
    int count = 0;
    const OptionItem* items = optionPageItems(&count);
    for (int i = 0; i < count; ++i) {
        const OptionItem& item = items[i];
        if (item.kind < kItemButton || item.kind > kItemMovieSoundTest || item.label == nullptr ||
            item.label[0] == '\0' || std::strlen(item.label) > 1023) {
            std::abort();
        }
        const bool bound = item.kind != kItemComment && item.kind != kItemGfx && item.kind != kItemAnim;
        if (bound && (item.get == nullptr || item.set == nullptr)) {
            std::abort();
        }
    }
    return 0;
}
