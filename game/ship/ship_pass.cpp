// The ship pass: once per unpaused frame, team jamming, the ship updates (a towed ship right after
// its tower, the death observer last), the only place ships are freed, the tractor beams, and
// the crew report queue.
#include <cstddef>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/base/clock.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_update.h"
#include "game/ship/team.h"
#include "game/ship/tractor.h"
#include "game/space/warp.h"

namespace {

int g_inPass = 0;

bool delete_pending(const Ship* ship)
{
    return (ship->flags & kShipDeletePending) != 0;
}

// Fetching ahead. With many ships the pass's working set is far larger than the caches, and a
// ship's data lies behind chains of pointers (record, then system trees and model).
// While one ship is updated, the ships after it are fetched a link of those chains at a time,
// each stage reading only what an earlier ship's turn asked for, so the fetches overlap the work
// instead of stalling it. Only hints: nothing is read that the update would not read.
// The helpers are inlined by force: GCC takes a function that only prefetches for one without
// effects and drops its calls whole.
[[gnu::always_inline]] inline void prefetch_lines(const void* at, size_t bytes, bool forWrite)
{
    const char* p = static_cast<const char*>(at);
    for (size_t i = 0; i < bytes; i += 64) {
        if (forWrite) {
            __builtin_prefetch(p + i, 1);
        } else {
            __builtin_prefetch(p + i);
        }
    }
}

// The record.
[[gnu::always_inline]] inline void prefetch_record(const Ship* ship)
{
    prefetch_lines(ship, sizeof(Ship), false);
}

// What the record points at (the record at hand).
[[gnu::always_inline]] inline void prefetch_owned(const Ship* ship)
{
    if (ship->resources != nullptr && ship->resourceCount > 0) {
        prefetch_lines(ship->resources, sizeof(Resource*) * static_cast<size_t>(ship->resourceCount), false);
    }
    if (ship->model != nullptr) {
        prefetch_lines(ship->model, sizeof(Object3D), false);
    }
    if (ship->ai != nullptr) {
        prefetch_lines(ship->ai, sizeof(RShipAI), false);
    }
}

// One step of the ship's system trees.
void prefetch_systems(const Ship* ship, int stage)
{
    if (ship->resources != nullptr) {
        resourcePrefetchStage(ship->resources, ship->resourceCount, stage);
    }
}

// Before a ship's update, the stages for it and the ships after it: the record five ships ahead,
// what it points at four ahead, then the system trees a step per ship, the last for the ship
// itself.
void prefetch_ahead(const Ship* ship)
{
    constexpr int kAhead = 5;
    const Ship* ahead[kAhead + 1] = {ship};
    for (int i = 1; i <= kAhead && ahead[i - 1] != nullptr; ++i) {
        ahead[i] = ahead[i - 1]->next;
    }
    if (ahead[5] != nullptr) {
        prefetch_record(ahead[5]);
    }
    if (ahead[4] != nullptr) {
        prefetch_owned(ahead[4]);
    }
    for (int stage = 0; stage < 4; ++stage) {
        if (const Ship* s = ahead[3 - stage]; s != nullptr) {
            prefetch_systems(s, stage);
        }
    }
    // The AI's first reads, the record fetched above.
    for (int stage = 0; stage < 2; ++stage) {
        if (const Ship* s = ahead[2 - stage]; s != nullptr && s->ai != nullptr) {
            s->ai->PrefetchThink(stage);
        }
    }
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
        prefetch_ahead(ship);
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
    warpUpdateFlashes();
    tractorUpdateAll();
    shipReportQueueServe(timeGetMs());
}
