#include "game/ship/breakdwn.h"

#include "game/shell/clock.h"
#include "game/shell/eventq.h"
#include "game/ship/ship.h"

#include <cmath>
#include <cstdlib>

namespace {

// The breach: the event's data holds the ship, and the ship forgets the event (the queue frees
// it after this call). Freeing the ship first removes the event.
void breach(void* data)
{
    Ship* ship = *static_cast<Ship**>(data);
    ship->breakdownEvent = nullptr;
    shipDestroy(ship);
}

}  // namespace

void shipBreakDown(Ship* ship, int keepWarp, float seconds)
{
    if (ship == nullptr || (ship->flags2 & kShip2BrokenDown) != 0) {
        return;
    }
    (void)keepWarp;
    shipDecloak(ship, 0);
    // A countdown that is not a number, or negative, runs out at once.
    const float wait = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    timeSetMissionDeadline(wait);
    auto* data = static_cast<Ship**>(std::malloc(sizeof(Ship*)));
    if (data != nullptr) {
        *data = ship;
        ship->breakdownEvent =
            eventQueueAdd(breach, data, static_cast<uint32_t>(std::lround(wait * 1000.0f)), __FILE__, __LINE__);
    }
    ship->flags2 |= kShip2BrokenDown;
}

void shipEjectWarpCore(Ship*, float) {}

void shipBreakdownRoll(Ship* ship)
{
    if (ship != nullptr) {
        // What a breakdown breaks comes with the repair work; the roll spends the risk.
        ship->breakdownRisk = 0.0f;
    }
}

void shipAddBreakdownRisk(Ship* ship, double p)
{
    const double r = ship->breakdownRisk;
    ship->breakdownRisk = static_cast<float>(r + p - r * p);
}
