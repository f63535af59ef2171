// The ship pass: once per unpaused frame, team jamming, the ship updates in list order, the only
// place ships are freed, and the crew report queue.
#include "game/shell/clock.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"

namespace {

int g_inPass = 0;

}  // namespace

int shipInPass()
{
    return g_inPass;
}

void shipUpdateAll()
{
    g_inPass = 1;
    teamClearJamming();
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship->jamming != nullptr) {
            teamAddJamming(ship->jamming);
        }
    }
    // The per-ship update is not built yet; the walk frees the ships whose deletion is pending,
    // taking each next link before a ship may go.
    for (Ship* ship = shipNext(nullptr); ship != nullptr;) {
        Ship* next = shipNext(ship);
        if ((ship->flags & kShipDeletePending) != 0) {
            shipFree(ship);
        }
        ship = next;
    }
    g_inPass = 0;
    shipReportQueueServe(timeGetMs());
}
