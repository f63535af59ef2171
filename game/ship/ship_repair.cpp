#include "game/ship/ship_repair.h"

#include "game/ship/resource.h"

float shipRepairWeightSum(Resource* const* list, int count)
{
    float sum = 0.0f;
    for (int i = count - 1; i >= 0; --i) {
        sum += list[i] != nullptr ? list[i]->dcProportion : 0.0f;
    }
    return sum;
}

void shipRepairTree(Resource*, float, float, float) {}

void shipRepairList(Resource* const* list, int count, float capacity, float dt, float scale)
{
    for (int i = 0; i < count; ++i) {
        shipRepairTree(list[i], capacity, dt, scale);
    }
}

void shipUpdateGunneryView(Ship*, float) {}
