#include "game/space/belt.h"

#include "game/space/galaxy.h"

#include <cstddef>
#include <vector>

namespace {

struct Belt {
    Object3D* parent;
    float innerRadius;
    float outerRadius;
    float height;
    int32_t trackCount;
    int32_t flags;
    float disappear;
    GalaxyLocation location;
};

std::vector<Belt> g_belts;

}  // namespace

int beltsCreate(Object3D* parent, float innerRadius, float outerRadius, float height, int32_t trackCount, char* const*,
                const int32_t*, const double*, int32_t flags, float disappear, const GalaxyLocation& location)
{
    if (parent == nullptr) {
        return 0;
    }
    g_belts.push_back({parent, innerRadius, outerRadius, height, trackCount, flags, disappear, location});
    return 1;
}

void beltsFreeAll()
{
    g_belts.clear();
}

int beltsCount()
{
    return static_cast<int>(g_belts.size());
}

int beltsTrackCount(int n)
{
    return n >= 0 && n < beltsCount() ? g_belts[static_cast<size_t>(n)].trackCount : -1;
}

void beltUpdateAll() {}

void beltDrawRocks() {}
