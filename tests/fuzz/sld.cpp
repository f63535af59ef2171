// libFuzzer target: arbitrary bytes as a shield bubble's companion list file ("sld"), read for a
// mesh whose point count is the file's own (so the lists are reached) and a polygon count taken
// from the input. Every list the reader gives must lie inside its one allocation and hold only
// indices the mesh has; a damaged file gives no lists, never a crash or an overrun.
// Fuzz layers: zwk game/ship
#include "game/ship/shield.h"
#include "game/ship/shield_lists.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || !fuzzfile::put("bubble.sld", data, size)) {
        return 0;
    }
    const int32_t points = (data[0] << 8) | data[1];
    const int32_t polygons = data[size - 1];
    ShieldPointList* listA = nullptr;
    ShieldPointList* listB = nullptr;
    void* block = shieldReadCompanion("bubble.sld", points, polygons, &listA, &listB);
    if (block == nullptr) {
        if (listA != nullptr || listB != nullptr) {
            __builtin_trap();
        }
        return 0;
    }
    int64_t values = 0;
    for (int32_t i = 0; i < points; ++i) {
        const ShieldPointList* lists[2] = {&listA[i], &listB[i]};
        const int32_t limits[2] = {polygons, points};
        for (int k = 0; k < 2; ++k) {
            for (int32_t v = 0; v < lists[k]->count; ++v) {
                if (lists[k]->values[v] >= limits[k]) {
                    __builtin_trap();
                }
            }
            values += lists[k]->count;
        }
    }
    // Every value came from two bytes of the file.
    if (values * 2 > static_cast<int64_t>(size)) {
        __builtin_trap();
    }
    std::free(block);
    return 0;
}
