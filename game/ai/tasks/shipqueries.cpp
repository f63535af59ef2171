#include "game/ai/tasks/shipqueries.h"

#include "game/ship/ship.h"

namespace {

bool SameTriple(const int* a, const int* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

int IsSameLocationTriples(const int* quadrantA, const int* sectorA, const int* systemA, const int* quadrantB,
                          const int* sectorB, const int* systemB)
{
    return SameTriple(quadrantA, quadrantB) && SameTriple(sectorA, sectorB) && SameTriple(systemA, systemB) ? 1 : 0;
}

int IsSameLocation(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return IsSameLocationTriples(a->quadrant, a->sector, a->system, b->quadrant, b->sector, b->system);
}
