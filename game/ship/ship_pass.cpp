// The ship pass: once per unpaused frame, team jamming, the ship updates (a towed ship right after
// its tower, the death observer last), the only place ships are freed, the tractor beams, and
// the crew report queue.
#include "game/shell/clock.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_update.h"
#include "game/ship/team.h"
#include "game/ship/tractor.h"

namespace {

int g_inPass = 0;

bool delete_pending(const Ship* ship)
{
    return (ship->flags & kShipDeletePending) != 0;
}

}  // namespace

int shipInPass()
{
    return g_inPass;
}

void shipUpdateAll()
{
    g_inPass = 1;
    shipBodiesChanged();
    teamClearJamming();
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship->jamming != nullptr) {
            teamAddJamming(ship->jamming);
        }
    }
    Ship* const observer = shipGetObserver();
    // Each next link is taken before a ship may be freed.
    for (Ship* ship = shipNext(nullptr); ship != nullptr;) {
        Ship* next = shipNext(ship);
        if (ship == observer) {
            ship = next;
            continue;
        }
        // A held ship is updated right after its tower instead of in its own place.
        if (ship->tractoredBy == nullptr) {
            updateShip(ship);
        }
        if (delete_pending(ship)) {
            shipFree(ship);
            ship = next;
            continue;
        }
        if (Ship* towed = ship->tractorTarget; towed != nullptr) {
            updateShip(towed);
            if (delete_pending(towed)) {
                shipFree(towed);
                // The towed ship may have been the next one.
                next = shipNext(ship);
            }
        }
        ship = next;
    }
    if (observer != nullptr) {
        updateShip(observer);
        if (delete_pending(observer)) {
            shipFree(observer);
        }
    }
    g_inPass = 0;
    tractorUpdateAll();
    shipReportQueueServe(timeGetMs());
}
