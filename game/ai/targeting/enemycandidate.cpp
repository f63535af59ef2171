// The enemy-candidate filter, kept apart from the weapon queries because it needs the agents and
// the perception code.
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ship/ship.h"

// Flag, status and location tests run before the sensor level is asked for, and hostility is
// judged last. A ship without an agent has no candidates at all.
int IsEnemyCandidate(Ship* ship, Ship* other, double* level)
{
    constexpr uint32_t kOutOfSearches = 0x400000 | 0x4000000;
    constexpr uint32_t kHiddenOrMarked = 0x8000 | 0x2;
    if (ship == nullptr || other == nullptr || other == ship || other == shipGetObserver() ||
        shipIsAlive(other) == 0 || (other->flags & kOutOfSearches) != 0 || (other->flags2 & kHiddenOrMarked) != 0 ||
        IsSameLocation(ship, other) == 0) {
        return 0;
    }
    const double seen = GetSensorLevel(ship, other, 0);
    if (seen < ResourceTuning().MinimumSensorLevelForSeeingShips) {
        return 0;
    }
    // Written before the hostility test, so the caller's value can change even when the result is
    // 0; it belongs to a candidate only when 1 is returned.
    if (level != nullptr) {
        *level = seen;
    }
    const RShipAI* agent = GetShipAI(ship);
    return agent != nullptr && agent->IsHostile(other) != 0 ? 1 : 0;
}
