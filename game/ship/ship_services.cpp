// Identity, index search, location and flag services of ships, with the warp-arrival marks.
#include "game/ship/ship_services.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/object.h"
#include "game/qvnet/boardmsg.h"
#include "game/qvnet/session.h"
#include "game/scene/fire.h"
#include "game/base/eventq.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/space/location.h"
#include "game/space/warp.h"
#include "game/station/scan.h"
#include "zwk/debug.h"

namespace {

// Newest first; each mark clears the ship's arrival bit when its event fires.
struct WarpMark {
    Ship* ship;
    // Kept so that the timer can be cancelled; it is null when no event was queued.
    TimedEvent* event;
    WarpMark* next;
};
// The head is the latest arrival, which shipGetLastWarpArrival relies on, so new marks must go in
// at the front.
WarpMark* g_marks = nullptr;
constexpr uint32_t kWarpArrivalMs = 30000;

// Null gives null, which lets the setters clear a field. The copy comes from malloc, so it must be
// released with free.
char* copyText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, text, n);
    }
    return copy;
}

// The queue owns (and frees) the event's data: a block holding the mark, which is ours.
void warpMarkExpired(void* data)
{
    WarpMark* mark = *static_cast<WarpMark**>(data);
    // Walking the links rather than the marks lets the head be unlinked like any other. The mark
    // has to leave the list before it is freed below, or g_marks would keep a dangling pointer.
    for (WarpMark** link = &g_marks; *link != nullptr; link = &(*link)->next) {
        if (*link == mark) {
            *link = mark->next;
            break;
        }
    }
    // A ship already flagged as destroyed keeps its arrival bit; only the mark goes.
    if ((mark->ship->flags & kShipDestroyed) == 0) {
        mark->ship->flags2 &= ~kShip2WarpArrival;
    }
    std::free(mark);
}

// Byte-wise match of an index against a pattern of equal length ('?' matches anything).
bool indexMatches(const char* index, const char* pattern)
{
    // Equal lengths let the loop stop at the pattern's end without running past the index. Pattern
    // "A?3" matches "AB3" but not "AB33", and case matters here, unlike in shipFindByIndex.
    if (index == nullptr || std::strlen(index) != std::strlen(pattern)) {
        return false;
    }
    for (size_t i = 0; pattern[i] != '\0'; ++i) {
        if (pattern[i] != '?' && pattern[i] != index[i]) {
            return false;
        }
    }
    return true;
}

// Indexes compare as signed bytes.
int compareIndex(const char* a, const char* b)
{
    for (size_t i = 0;; ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        // Reaching 0 in both texts means they are equal. For plain ASCII a shorter text sorts
        // before a longer one that begins with it, while bytes above 127 are negative and sort
        // even before the end of a text.
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

// The matching candidate with the smallest index above `after` (or any, for null); among equal
// indexes the last one met. Listed ships first, then freed records.
Ship* searchIndex(const char* pattern, const char* after)
{
    // With ships "A1", "A3" and "A2", pattern "A?" and after "A1", the result is "A2" whatever the
    // list order. Each call scans both lists in full, and the result may be a freed record, so
    // callers must not take it for a listed ship.
    Ship* best = nullptr;
    auto consider = [&](Ship* s) {
        if (!indexMatches(s->index, pattern)) {
            return;
        }
        // Strictly above, so a walk moves on past every ship that shares the previous index
        // instead of returning it again.
        if (after != nullptr && compareIndex(s->index, after) <= 0) {
            return;
        }
        if (best == nullptr || compareIndex(s->index, best->index) <= 0) {
            best = s;
        }
    };
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        consider(s);
    }
    for (Ship* s = shipFreedList(); s != nullptr; s = s->next) {
        consider(s);
    }
    return best;
}

void applyFlags(Ship* ship, int set, uint32_t flags, uint32_t flags2)
{
    if (set != 0) {
        ship->flags |= flags;
        ship->flags2 |= flags2;
    } else {
        ship->flags &= ~flags;
        ship->flags2 &= ~flags2;
    }
    // Fires on the model follow visibility: hiding the ship turns them off and showing it turns
    // them on. Other flag changes leave them alone.
    if ((flags & kShipHidden) != 0 && ship->model != nullptr) {
        fireSetActive(ship->model, set != 0 ? 0 : 1);
    }
}

}  // namespace

Resource* shipFindSystem(Ship* ship, const char* name)
{
    if (ship == nullptr || name == nullptr) {
        return nullptr;
    }
    // The ship's own top-level systems are tried first, ignoring case, so they win over whatever
    // shipFindResource would return for the same name.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        if (ship->resources[i] != nullptr && strcasecmp(ship->resources[i]->name, name) == 0) {
            return ship->resources[i];
        }
    }
    return shipFindResource(ship, name);
}

int shipIsInList(const Ship* ship)
{
    // Only addresses are compared and the argument is never dereferenced, so a pointer that may be
    // stale can be tested here. Null gives 0.
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == ship) {
            return 1;
        }
    }
    return 0;
}

void shipMakeCameraShip(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    shipMoveToFront(ship);
    shipSetCameraShip(ship);
}

void shipSetIndex(Ship* ship, const char* index)
{
    if (ship == nullptr) {
        return;
    }
    // The ship owns its copy, so the caller keeps its own text. A pointer obtained earlier from
    // shipGetIndex is no longer valid after this.
    std::free(ship->index);
    ship->index = copyText(index);
}

const char* shipGetIndex(const Ship* ship)
{
    return ship != nullptr ? ship->index : nullptr;
}

// Takes the first listed ship with this index, ignoring case; '?' has no special meaning here and
// freed records are not searched.
Ship* shipFindByIndex(const char* index)
{
    if (index == nullptr) {
        return nullptr;
    }
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s->index != nullptr && strcasecmp(s->index, index) == 0) {
            return s;
        }
    }
    return nullptr;
}

// Returns 3 for a listed ship, 2 for a listed hulk, 1 when only a freed record carries the index,
// and 0 when none does or the index is null. Listed ships are asked first, so a live ship hides a
// freed one with the same index.
int shipGetIndexStatus(const char* index)
{
    if (const Ship* s = shipFindByIndex(index)) {
        return (s->flags2 & kShip2Hulk) != 0 ? 2 : 3;
    }
    for (Ship* s = shipFreedList(); s != nullptr && index != nullptr; s = s->next) {
        if (s->index != nullptr && strcasecmp(s->index, index) == 0) {
            return 1;
        }
    }
    return 0;
}

Ship* shipFindFirst(const char* pattern)
{
    return pattern != nullptr ? searchIndex(pattern, nullptr) : nullptr;
}

// Continues from the previous ship's index, not its place in the list, so ships may be added or
// reordered between calls. Null ends the walk; passing that null back in starts again from the
// smallest match.
Ship* shipFindNext(Ship* previous, const char* pattern)
{
    if (pattern == nullptr) {
        return nullptr;
    }
    if (previous == nullptr || previous->index == nullptr) {
        debug_print("Warning - shipFindNext called with NULL index on %s, invoking shipFindFirst instead.\n",
                    previous != nullptr ? previous->name : "(null)");
        return shipFindFirst(pattern);
    }
    // Matching needs equal lengths, so such a ship cannot have come from this pattern and its
    // index is no place to continue from.
    if (std::strlen(previous->index) != std::strlen(pattern)) {
        debug_print("Warning - shipFindNext called with %s, whose index \"%s\" has a different number of characters "
                    "than the pattern \"%s\".\n",
                    previous->name, previous->index, pattern);
        debug_print("Calling shipFindFirst instead.\n");
        return shipFindFirst(pattern);
    }
    return searchIndex(pattern, previous->index);
}

const char* shipGetClass(const Ship* ship)
{
    return ship != nullptr ? ship->className : nullptr;
}

void shipSetCargo(Ship* ship, const char* cargo)
{
    if (ship == nullptr) {
        return;
    }
    // Same ownership as the index: the old text is freed, the new one copied, and null leaves the
    // ship without cargo.
    std::free(ship->cargo);
    ship->cargo = copyText(cargo);
}

const char* shipGetCargo(const Ship* ship)
{
    return ship != nullptr ? ship->cargo : nullptr;
}

// A null ship and one with no race letter both read as 't', so the caller never gets 0.
char shipGetRaceLetter(const Ship* ship)
{
    return ship != nullptr && ship->race != 0 ? ship->race : 't';
}

int shipGetAlertLevel(const Ship* ship)
{
    return ship != nullptr ? ship->alertLevel : 0;
}

// The triple is 0 for quadrant, 1 for sector and 2 for system. Values stored by shipSetLocation
// are never negative, so for those -1 can only mean a bad argument.
int shipGetLocationComponent(const Ship* ship, int triple, int axis)
{
    if (ship == nullptr || axis < 0 || axis > 2) {
        return -1;
    }
    switch (triple) {
    case 0:
        return ship->quadrant[axis];
    case 1:
        return ship->sector[axis];
    case 2:
        return ship->system[axis];
    default:
        return -1;
    }
}

void shipSetHudNameColour(Ship* ship, int colour)
{
    if (ship != nullptr) {
        ship->hudNameColour[0] = colour;
    }
}

void shipSetHudNameColour2(Ship* ship, int colour)
{
    if (ship != nullptr) {
        ship->hudNameColour[1] = colour;
    }
}

float shipGetHullClass(const Ship* ship)
{
    return ship != nullptr ? ship->hullClass : 0.0f;
}

float shipGetMass(const Ship* ship)
{
    return ship != nullptr ? ship->mass : 0.0f;
}

float shipGetMaxGunneryAngle(const Ship* ship)
{
    return ship != nullptr ? ship->maxGunneryAngle : 0.0f;
}

float shipGetMinGunneryAngle(const Ship* ship)
{
    return ship != nullptr ? ship->minGunneryAngle : 0.0f;
}

// Radians. The current pitch is not touched here; shipUpdateGunneryView applies the limit the next
// time it steers the view.
void shipSetMaxGunneryAngle(Ship* ship, float angle)
{
    if (ship != nullptr) {
        ship->maxGunneryAngle = angle;
    }
}

void shipSetMinGunneryAngle(Ship* ship, float angle)
{
    if (ship != nullptr) {
        ship->minGunneryAngle = angle;
    }
}

// Stores the location and loads what is there. For the player's ship that system is loaded through
// spaceLoadSystem and the camera ship is taken along, while any other ship only has the bodies at
// its location loaded.
void shipSetLocation(Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    (void)quadrant;
    if (ship == nullptr) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        ship->quadrant[i] = 0;
        // The masks wrap rather than clamp, keeping sectors in 0 to 3 and systems in 0 to 31:
        // sector 5 becomes 1, system 33 becomes 1 and system -1 becomes 31. The quadrant is always
        // stored as 0.
        ship->sector[i] = sector[i] & 3;
        ship->system[i] = system[i] & 31;
    }
    if (ship == shipGetPlayer()) {
        spaceLoadSystem(ship->quadrant, ship->sector, ship->system);
        if (Ship* camera = shipGetCameraShip()) {
            std::memcpy(camera->quadrant, ship->quadrant, sizeof ship->quadrant);
            std::memcpy(camera->sector, ship->sector, sizeof ship->sector);
            std::memcpy(camera->system, ship->system, sizeof ship->system);
        }
    } else {
        spaceLoadBodiesAt(ship->quadrant, ship->sector, ship->system);
    }
}

void shipSetGalaxyPosition(Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    shipSetLocation(ship, quadrant, sector, system);
    // Only a ship that is not remote is announced. The values sent are the stored ones, after
    // wrapping, so the other side gets what this side uses.
    if (ship != nullptr && netIsMultiplayer() != 0 && netIsRemoteShip(ship) == 0) {
        netSendGalaxyLocation(ship, ship->quadrant, ship->sector, ship->system);
    }
}

namespace {

// One axis of a galactic coordinate from its quadrant, sector and system values.
double galacticAxis(int quadrant, int sector, int system)
{
    // Quadrant 0, sector 2 and system 17 give 217. Systems stay below 32 and sectors below 4, so
    // the parts never run into each other.
    return quadrant * 10000.0 + sector * 100.0 + system;
}

}  // namespace

// The ship must not be null; shipGetWarpDistance checks that before calling.
void shipGalacticCoordinate(const Ship* ship, double out[3])
{
    for (int i = 0; i < 3; ++i) {
        out[i] = galacticAxis(ship->quadrant[i], ship->sector[i], ship->system[i]);
    }
}

// A straight line in galactic units: axis differences of 300, 400 and 0 give 500. A return of 0
// means no ship, no destination, or already there.
double shipGetWarpDistance(const Ship* ship)
{
    const int* destination = ship != nullptr ? warpGetDestination(ship) : nullptr;
    if (destination == nullptr) {
        return 0.0;
    }
    double from[3];
    shipGalacticCoordinate(ship, from);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        // The destination holds nine values: three quadrant, then three sector, then three system.
        const double to = galacticAxis(destination[i], destination[3 + i], destination[6 + i]);
        sum += (to - from[i]) * (to - from[i]);
    }
    return std::sqrt(sum);
}

void shipStopMotion(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // The model and the ship each hold motion of their own, so both are cleared; a ship without a
    // model still gets the second part.
    if (ship->model != nullptr) {
        objStopMotion(ship->model);
        objSetWorldVelocity(ship->model, 0.0f, 0.0f, 0.0f);
    }
    for (int i = 0; i < 3; ++i) {
        ship->velocity[i] = 0.0f;
        ship->localMotion[i] = 0.0f;
        ship->motion[0][i] = 0.0f;
        ship->motion[1][i] = 0.0f;
    }
}

double shipSurfaceDistance(Ship* a, Ship* b)
{
    // Terrain height adds nothing while bodies have no terrain.
    return std::sqrt(static_cast<double>(scanSurfaceDistanceSq(a, b, kScanShipModel)));
}

// Reads the column of the orientation matrix for the given axis as a direction and returns one of
// its angles in radians. The convention is that of the gunnery view: a direction along +z gives 0
// for both angles, +x gives a bearing of a quarter turn, and a positive y gives a negative
// elevation.
double shipGetAxisAngle(const Ship* ship, int axis, int elevation)
{
    if (ship == nullptr || ship->model == nullptr || axis < 0 || axis > 2) {
        return 0.0;
    }
    const Mat3& m = ship->model->orientation;
    const double x = m.m[0][axis];
    const double y = m.m[1][axis];
    const double z = m.m[2][axis];
    if (elevation != 0) {
        return -std::atan2(y, std::sqrt(z * z + x * x));
    }
    return M_PI / 2.0 - std::atan2(z, x);
}

// The common path for flag changes: the ship is altered first, then the network layer is told,
// even when the bits already had that value. Setting flags elsewhere skips that notice and the
// switching of fires.
void shipSetFlags(Ship* ship, int set, uint32_t flags, uint32_t flags2)
{
    if (ship != nullptr) {
        applyFlags(ship, set, flags, flags2);
        netShipFlagsChanged(ship, set, flags, flags2);
    }
}

void shipSetHidden(Ship* ship, int on)
{
    shipSetFlags(ship, on, kShipHidden, 0);
}

void shipSetIdentified(Ship* ship, int on)
{
    shipSetFlags(ship, on, kShipIdentified, 0);
    Ship* player = shipGetPlayer();
    // The null check on the ship matters: a player without a target also has a null targetShip,
    // and the two would otherwise compare equal.
    if (ship != nullptr && player != nullptr && player->targetShip == ship) {
        shipClearRegion(shipFindInterfaceRegion(player, 0x2));
    }
}

void shipSetCaptured(Ship* ship, int on)
{
    shipSetFlags(ship, on, kShipCaptured, 0);
}

void shipSetNoResourceDamage(Ship* ship, int on)
{
    shipSetFlags(ship, on, kShipNoResourceDamage, 0);
}

void shipMarkProbeLaunch(Ship* ship)
{
    shipSetFlags(ship, 1, kShipProbeLaunchPending, 0);
}

int shipMakeUncapturable(Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    // The earlier state is returned, so a caller can tell whether its call made the difference.
    // The bit is set directly, without the network notice of shipSetFlags.
    const int was = (ship->flags2 & kShip2Unboardable) != 0 ? 1 : 0;
    ship->flags2 |= kShip2Unboardable;
    return was;
}

void shipSetSilent(Ship* ship, int on)
{
    shipSetFlags(ship, on, 0, kShip2Silent);
}

int shipIsCelestial(const Ship* ship)
{
    return ship != nullptr && (ship->flags2 & kShip2Celestial) != 0 ? 1 : 0;
}

void shipMarkWarpArrival(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Zeroed memory leaves the event null until one is queued. If this allocation fails, the ship
    // gets no bit and nothing is sent.
    auto* mark = static_cast<WarpMark*>(std::calloc(1, sizeof(WarpMark)));
    if (mark == nullptr) {
        return;
    }
    ship->flags2 |= kShip2WarpArrival;
    mark->ship = ship;
    // Marks are not merged: a ship that arrives twice within 30 seconds has two, each with its own
    // timer.
    mark->next = g_marks;
    g_marks = mark;
    netSendWarpArrival(ship);
    // The queue frees the data it is given, while warpMarkExpired frees the mark. Handing over the
    // mark itself would free it twice, so a small block carries the pointer.
    auto* holder = static_cast<WarpMark**>(std::malloc(sizeof(WarpMark*)));
    if (holder != nullptr) {
        *holder = mark;
        mark->event = eventQueueAdd(warpMarkExpired, holder, kWarpArrivalMs, __FILE__, __LINE__);
    }
}

// The newest arrival whose mark has not yet expired, or null when there is none.
Ship* shipGetLastWarpArrival()
{
    return g_marks != nullptr ? g_marks->ship : nullptr;
}

void shipClearWarpArrivals()
{
    while (g_marks != nullptr) {
        // Read before the mark is freed, since the link goes with it.
        WarpMark* next = g_marks->next;
        // A queue emptied meanwhile has freed the event already.
        if (g_marks->event != nullptr && eventQueueContains(g_marks->event) != 0) {
            // A pending event has to go before its mark does, or it would later fire with a
            // pointer to freed memory. The arrival bits on the ships are not touched here.
            eventQueueRemove(g_marks->event);
        }
        std::free(g_marks);
        g_marks = next;
    }
}
