/*
 * Keeps a ship's target, lock and subtarget consistent with one another, and holds the list of
 * ships and objects it can hail. The choosing operations walk the ship and object lists through
 * shared candidate tests, then hand the result to shipSetTarget, which writes the target fields,
 * measures the range, settles the subtarget and notifies the network. Because shipSetTarget zeroes
 * the lock time, callers stamp the time after it, not before. The comm functions work on a
 * separate heap block hung off the ship, created by the first successful add and released by
 * commListFree.
 */
#include "game/ship/ship_target.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/plans/perception.h"
#include "game/qvnet/session.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/base/clock.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/radar.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "game/space/location.h"
#include "game/station/hud.h"
#include "game/station/scan.h"
#include "zwk/debug.h"

// Owned by the ship through commList. It is allocated zeroed, so a new list is empty with nothing
// chosen; entries is a separate block that grows by one entry per add.
struct ShipCommList {
    ShipCommEntry* entries;
    int32_t count;
    void* selection;  // the chosen entry's ship or object; null while none is chosen
    // Set when an entry is added or through shipMarkCommListChanged, and reset when
    // shipTakeCommListChange reads it.
    int32_t modified;
};

namespace {

// Starting bound for a squared distance, so a ship 2^26 (67,108,864) units away or farther is not
// picked as nearest.
constexpr double kFarAway = 4503599627370496.0;  // 2^52
constexpr uint32_t kTargetDamageMode = 0x2;

void markTargetPanel(Ship* ship)
{
    if (ship == shipGetPlayer()) {
        shipClearRegion(shipFindInterfaceRegion(ship, kTargetDamageMode));
    }
}

// The three fields change together: kind 0 means no subtarget, whatever the other two held before.
void clearSubtarget(Ship* ship)
{
    ship->subtarget = nullptr;
    ship->subtargetKind = 0;
    ship->subtargetPart = 0;
}

void discardSaved(Ship* ship)
{
    ship->savedTargetKind = 0;
    ship->savedTarget = nullptr;
}

// lockedTarget and targetTime are not touched here; the stepping operations settle lockedTarget
// themselves afterwards.
void clearTarget(Ship* ship)
{
    ship->target = nullptr;
    ship->targetShip = nullptr;
    ship->targetKind = 0;
    ship->targetLocked = 0;
    ship->targetRangeBits = 0;
    ship->targetDistanceSq = 0.0f;
}

bool inCurrentSystem(const Ship* s)
{
    return spaceIsCurrentSystem(s->quadrant, s->sector, s->system) != 0;
}

// The choosing operations' candidate test; the viewer is the player's ship.
bool isCandidate(Ship* player, Ship* s)
{
    // shipTargetCycle passes its own ship as the viewer, which need not be the player's;
    // shipTargetFilter then accepts everything and only the other tests narrow the choice.
    return s != player && strcasecmp(s->name, "external camera") != 0 && inCurrentSystem(s) &&
           shipCanSee(player, s) != 0 && shipTargetFilter(player, s) != 0;
}

bool isObjectCandidate(WorldObject* o)
{
    // Objects are judged by type, system and flags alone: neither the scanners nor the targeting
    // mode has a say.
    const int type = objmgrGetType(o);
    return type != 0 && type != 5 && spaceIsCurrentSystem(o->quadrant, o->sector, o->system) != 0 &&
           (o->flags & 0xCu) == 0;
}

bool isAnyShipCandidate(Ship* player, Ship* s)
{
    return s != shipGetCameraShip() && isCandidate(player, s);
}

// The first ship candidate from `from` (inclusive) walking forward or back.
Ship* firstShip(Ship* player, Ship* from, bool forward, bool any)
{
    // The walk stops at the end of the list without wrapping, and a null start gives null at once.
    // Callers that want to wrap call again from the head.
    for (Ship* s = from; s != nullptr; s = forward ? shipNext(s) : shipPrev(s)) {
        if (any ? isAnyShipCandidate(player, s) : isCandidate(player, s)) {
            return s;
        }
    }
    return nullptr;
}

// Unlike firstShip, the walk starts beyond the object given, so the current target can be passed
// as it is; null starts at the end of the list that suits the direction.
WorldObject* firstObject(WorldObject* after, bool forward)
{
    for (WorldObject* o = forward ? objmgrNext(after) : objmgrPrev(after); o != nullptr;
         o = forward ? objmgrNext(o) : objmgrPrev(o)) {
        if (isObjectCandidate(o)) {
            return o;
        }
    }
    return nullptr;
}

int partCount(const WorldObject* o)
{
    // Counts the direct children of the model only, not their descendants; an object without a
    // model has 0 parts.
    int n = 0;
    for (const Object3D* c = o->model != nullptr ? o->model->firstChild : nullptr; c != nullptr; c = c->nextSibling) {
        ++n;
    }
    return n;
}

void stampLock(Ship* ship)
{
    ship->targetTime = timeGetSystemSeconds();
}

// Next and previous: auto-targeting leaves the new target unlocked, otherwise it is locked.
void settleLock(Ship* ship)
{
    // Runs after shipSetTarget, since it reads the kind and ship just stored. With an object
    // target or none, no ship may remain as the locked one.
    if (ship->targetKind != kTargetShip) {
        ship->lockedTarget = nullptr;
        return;
    }
    if (hudGetAutoTargeting() != 0) {
        ship->targetLocked = 0;
        ship->lockedTarget = nullptr;
    } else {
        ship->targetLocked = 1;
        stampLock(ship);
        ship->lockedTarget = ship->targetShip;
    }
}

// Acts for the player's ship only. It searches from the neighbour of the current target to the end
// of the list, then once more from the head, so the search can come back round to the current
// target when that is the only candidate.
void targetStep(Ship* ship, bool forward)
{
    Ship* player = shipGetPlayer();
    if (ship == nullptr || ship != player) {
        return;
    }
    // firstShip includes its starting ship, so the search begins at the neighbour. At the end of
    // the list that neighbour is null, and the second search below does the wrapping.
    Ship* start = ship->targetKind == kTargetShip && ship->targetShip != nullptr
                      ? (forward ? ship->targetShip->next : ship->targetShip->prev)
                      : (forward ? shipNext(nullptr) : shipPrev(nullptr));
    Ship* found = firstShip(player, start, forward, false);
    if (found == nullptr) {
        found = firstShip(player, forward ? shipNext(nullptr) : shipPrev(nullptr), forward, false);
    }
    if (found != nullptr) {
        shipSetTarget(ship, found, kTargetShip);
        stampLock(ship);
    } else {
        shipSetTarget(ship, nullptr, 0);
    }
    settleLock(ship);
}

// Walks ships and objects as one ring: the rest of the current list, then the other list, then the
// current list from its start. With ships A, B and objects X, Y, going forward gives A, B, X, Y
// and then A again.
void targetStepAny(Ship* ship, bool forward)
{
    Ship* player = shipGetPlayer();
    if (ship == nullptr || ship != player) {
        return;
    }
    Ship* head = forward ? shipNext(nullptr) : shipPrev(nullptr);
    void* found = nullptr;
    int kind = 0;
    // Both helpers do nothing once something is found, so the order of the calls below is the
    // order of preference.
    auto tryShip = [&](Ship* from) {
        if (found == nullptr) {
            if (Ship* s = firstShip(player, from, forward, true)) {
                found = s;
                kind = kTargetShip;
            }
        }
    };
    auto tryObject = [&](WorldObject* after) {
        if (found == nullptr) {
            if (WorldObject* o = firstObject(after, forward)) {
                found = o;
                kind = kTargetObject;
            }
        }
    };
    if (ship->targetKind == kTargetObject && ship->target != nullptr) {
        tryObject(static_cast<WorldObject*>(ship->target));
        tryShip(head);
        tryObject(nullptr);
    } else {
        Ship* current = ship->targetKind == kTargetShip ? ship->targetShip : nullptr;
        tryShip(current != nullptr ? (forward ? current->next : current->prev) : head);
        tryObject(nullptr);
        tryShip(head);
    }
    // Finding nothing clears the target. settleLock is not called here, so a new target arrives
    // unlocked, while landing on the same one keeps its lock.
    shipSetTarget(ship, found, found != nullptr ? kind : 0);
}

// The out pointer is written in either case and is null when the system is absent.
bool hasSystemNamed(Ship* target, const char* name, Resource** out)
{
    *out = shipFindSystem(target, name);
    return *out != nullptr;
}

ShipCommList* commListOf(Ship* ship, bool make)
{
    // Null comes back either when there is no list and none was asked for, or when the allocation
    // failed, so callers check it in both cases.
    if (ship->commList == nullptr && make) {
        ship->commList = static_cast<ShipCommList*>(std::calloc(1, sizeof(ShipCommList)));
    }
    return ship->commList;
}

bool hasComm(Ship* ship)
{
    if (ship->comm == nullptr && shipFindResource(ship, "Comm") == nullptr) {
        debug_print("Ship %s doesn't have communications\n", ship->name);
        return false;
    }
    return true;
}

}  // namespace

void* shipGetTarget(const Ship* ship)
{
    return ship != nullptr ? ship->target : nullptr;
}

void shipSetTarget(Ship* ship, void* object, int kind)
{
    if (ship == nullptr) {
        return;
    }
    // Done before the checks below, so even a call that clears the target or is turned away for
    // its kind forgets the saved target.
    discardSaved(ship);
    if (object == nullptr || kind == 0) {
        // Nothing to clear: returning here avoids a needless network notice and panel update.
        if (ship->target == nullptr && ship->targetKind == 0) {
            return;
        }
        clearTarget(ship);
        clearSubtarget(ship);
        shipTargetNotify(ship);
        markTargetPanel(ship);
        return;
    }
    if (kind != kTargetShip && kind != kTargetObject) {
        return;
    }
    // Must be worked out before the fields are overwritten below, or the old and new targets would
    // always look the same.
    const bool same = ship->target == object && ship->targetKind == kind;
    if (!same) {
        clearSubtarget(ship);
        ship->targetLocked = 0;
    }
    ship->targetKind = kind;
    // Zeroed even for the same target, which is why callers that want a time stamp it after this
    // call.
    ship->targetTime = 0.0;
    ship->target = object;
    ship->targetManual = 0;
    if (kind == kTargetShip) {
        auto* t = static_cast<Ship*>(object);
        ship->targetShip = t;
        // The range bits are derived from the distance, so the distance has to be stored first.
        ship->targetDistanceSq = scanSurfaceDistanceSq(ship, t, kScanShipModel);
        ship->targetRangeBits = scanRangeBits(ship, ship->targetDistanceSq);
        // Choosing a ship drops the subtarget even when it is the same ship as before.
        clearSubtarget(ship);
        shipRadarResetSectionStates(t);
        markTargetPanel(ship);
        shipTargetNotify(ship);
        return;
    }
    ship->targetShip = nullptr;
    ship->targetDistanceSq = scanSurfaceDistanceSq(ship, object, kScanObject);
    ship->targetRangeBits = scanRangeBits(ship, ship->targetDistanceSq);
    // Relies on target and targetKind being stored already. A new object had its subtarget cleared
    // above and so starts at part 0; choosing the same object again moves on one part, for example
    // from 1 to 2 of 4.
    shipNextSubtarget(ship);
    shipTargetNotify(ship);
}

void shipTargetNotify(Ship* ship)
{
    if (ship == nullptr || netIsMultiplayer() == 0 || netIsRemoteShip(ship) != 0) {
        return;
    }
    netSetWatch(ship, ship->targetKind == kTargetShip ? ship->targetShip : nullptr);
}

void shipLockTarget(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->targetKind == kTargetShip && ship->targetShip != nullptr) {
        ship->targetLocked = 1;
        stampLock(ship);
        ship->lockedTarget = ship->targetShip;
    } else {
        // Only ships can be locked, so asking for a lock on an object or on nothing drops the
        // remembered ship.
        ship->lockedTarget = nullptr;
    }
}

void shipUnlockTarget(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->targetKind == kTargetShip) {
        ship->targetLocked = 0;
    }
    ship->lockedTarget = nullptr;
}

int shipCanSee(Ship* viewer, Ship* candidate)
{
    if (viewer == nullptr || candidate == nullptr || (viewer->flags & kShipDestroyed) != 0 ||
        (candidate->flags & kShipDestroyed) != 0) {
        return 0;
    }
    const Resource* scanners = viewer->scanners;
    // An efficiency of exactly 0.25 still counts as working.
    if (scanners == nullptr || (scanners->flags & kResDestroyed) != 0 || (scanners->flags & kResOnline) == 0 ||
        scanners->efficiency < 0.25f) {
        return 0;
    }
    // Celestial ships skip the CanSeeShip test, but the scanner checks above still apply to them.
    return (candidate->flags2 & kShip2Celestial) != 0 || CanSeeShip(viewer, candidate) != 0 ? 1 : 0;
}

int shipTargetFilter(Ship* chooser, Ship* candidate)
{
    if (chooser == nullptr || candidate == nullptr || chooser != shipGetPlayer()) {
        return 1;
    }
    // Celestial ships are kept out of the three team modes whatever their team; they pass in mode
    // 4, in the default mode, or in mode 3 if they carry the arrival flag.
    const bool celestial = (candidate->flags2 & kShip2Celestial) != 0;
    switch (chooser->targetingMode) {
    case 1:
        return !celestial && teamGetRelationship(chooser->team, candidate->team) == 2 ? 1 : 0;
    case 2:
        return !celestial && teamGetRelationship(chooser->team, candidate->team) == 0 ? 1 : 0;
    case 3:
        return (candidate->flags2 & kShip2WarpArrival) != 0 ? 1 : 0;
    case 4:
        return celestial ? 1 : 0;
    case 5:
        return !celestial && teamGetRelationship(chooser->team, candidate->team) == 1 ? 1 : 0;
    default:
        return 1;
    }
}

// Mode 3 is never produced by the cycle; starting from it leads to 1.
int shipNextTargetingMode(int mode)
{
    switch (mode) {
    case 1:
        return 2;
    case 2:
        return 5;
    case 5:
        return 4;
    case 4:
        return 0;
    default:
        return 1;
    }
}

// Hostility is not tested here. The nearest ship that passes isCandidate wins, so only targeting
// mode 1 confines the choice to hostile ships.
void shipTargetNearestEnemy(Ship* ship)
{
    Ship* player = shipGetPlayer();
    if (ship == nullptr || ship != player) {
        return;
    }
    Ship* best = nullptr;
    double bestD2 = kFarAway;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        // The distance is taken between model positions, so both ships need a model.
        if (!isCandidate(player, s) || s->model == nullptr || player->model == nullptr) {
            continue;
        }
        const double dx = static_cast<double>(s->model->position.x) - player->model->position.x;
        const double dy = static_cast<double>(s->model->position.y) - player->model->position.y;
        const double dz = static_cast<double>(s->model->position.z) - player->model->position.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        // Squared distances order the same way as distances, so no root is needed. The strict
        // comparison means that on a tie the ship earlier in the list stays chosen.
        if (d2 < bestD2) {
            bestD2 = d2;
            best = s;
        }
    }
    if (best != nullptr) {
        shipSetTarget(ship, best, kTargetShip);
        stampLock(ship);
    } else {
        shipSetTarget(ship, nullptr, 0);
    }
}

void shipTargetNext(Ship* ship)
{
    targetStep(ship, true);
}

void shipTargetPrev(Ship* ship)
{
    targetStep(ship, false);
}

void shipTargetCycle(Ship* ship, int direction)
{
    if (ship == nullptr) {
        return;
    }
    // A direction of 0 counts as forward.
    const bool forward = direction >= 0;
    Ship* head = forward ? shipNext(nullptr) : shipPrev(nullptr);
    void* found = nullptr;
    int kind = 0;
    if (ship->targetKind == kTargetShip && ship->targetShip != nullptr) {
        Ship* current = ship->targetShip;
        Ship* s = firstShip(ship, forward ? current->next : current->prev, forward, false);
        if (s == nullptr) {
            s = firstShip(ship, head, forward, false);
        }
        // Wrapping can lead back to the current ship. Returning then, instead of setting it again,
        // keeps its subtarget, which shipSetTarget would clear.
        if (s == nullptr || s == current) {
            return;
        }
        found = s;
        kind = kTargetShip;
    } else {
        // A null start, used when there is no target, begins at the head of the object list. Once
        // this branch has moved on to a ship, later calls take the branch above and stay among
        // ships.
        auto* after = ship->targetKind == kTargetObject ? static_cast<WorldObject*>(ship->target) : nullptr;
        if (WorldObject* o = firstObject(after, forward)) {
            found = o;
            kind = kTargetObject;
        } else if (Ship* s = firstShip(ship, head, forward, false)) {
            found = s;
            kind = kTargetShip;
        } else if (WorldObject* first = firstObject(nullptr, forward)) {
            found = first;
            kind = kTargetObject;
        }
    }
    if (found != nullptr) {
        shipSetTarget(ship, found, kind);
    }
}

float shipSensorDisplayRange(const Ship* ship)
{
    // -1 stands for a missing ship and shares the default with range 2.
    switch (ship != nullptr ? ship->scanRange : -1) {
    case 0:
        return 7500.0f;
    case 1:
        return 20000.0f;
    case 3:
        return 500000.0f;
    case 4:
        return 5e7f;
    default:
        return 100000.0f;
    }
}

void shipTargetNextAny(Ship* ship)
{
    targetStepAny(ship, true);
}

void shipTargetPrevAny(Ship* ship)
{
    targetStepAny(ship, false);
}

int shipGetSubtarget(const Ship* ship, Resource** system, int* part)
{
    // Without a ship the outputs are left unwritten, so the caller should test for a return of 0
    // before using them.
    if (ship == nullptr) {
        return 0;
    }
    if (system != nullptr) {
        *system = static_cast<Resource*>(ship->subtarget);
    }
    if (part != nullptr) {
        *part = ship->subtargetPart;
    }
    return ship->subtargetKind;
}

void shipSetSubtarget(Ship* ship, void* value, int kind)
{
    if (ship == nullptr) {
        return;
    }
    // This and the dropping of the saved subtarget happen before any check, so they take effect
    // even when the request is refused below.
    markTargetPanel(ship);
    ship->savedSubtargetKind = 0;
    ship->savedSubtarget = nullptr;
    // For a part the pointer argument carries a plain number and must not be dereferenced; only
    // kind 1 treats it as a Resource.
    const auto part = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
    if (kind == kTargetShip && ship->subtargetKind == kind && ship->subtarget == value) {
        return;
    }
    if (kind == kSubtargetPart && ship->subtargetKind == kind && ship->subtargetPart == part) {
        return;
    }
    if (ship->target != nullptr && (kind == kTargetShip || kind == kSubtargetPart)) {
        if (kind == kTargetShip) {
            const auto* system = static_cast<const Resource*>(value);
            // A system must belong to the ship now targeted. Otherwise the request is refused and
            // the earlier subtarget stays, rather than being cleared.
            if (system == nullptr || ship->targetShip == nullptr || system->ship != ship->targetShip) {
                return;
            }
            ship->subtarget = value;
            ship->subtargetPart = 0;
        } else {
            ship->subtarget = nullptr;
            ship->subtargetPart = part;
        }
        ship->subtargetKind = kind;
        return;
    }
    // Reached with no target or with a kind other than 1 and 3, so passing kind 0 is the way to
    // clear the subtarget.
    clearSubtarget(ship);
}

// Object parts go round without a gap, while a ship's systems follow the catalog's order and pass
// through a state with no subtarget after the last one. If only entries 1 and 3 are present,
// repeated calls give 1, 3, none, 1.
void shipNextSubtarget(Ship* ship)
{
    if (ship == nullptr || ship->target == nullptr) {
        return;
    }
    if (ship->targetKind == kTargetObject) {
        const int n = partCount(static_cast<WorldObject*>(ship->target));
        if (n == 0) {
            return;
        }
        // With 3 parts the numbers run 0, 1, 2, 0. The early return above also protects this
        // remainder from a division by zero.
        const int next = ship->subtargetKind == kSubtargetPart ? (ship->subtargetPart + 1) % n : 0;
        ship->subtargetKind = kSubtargetPart;
        ship->subtargetPart = next;
        ship->subtarget = nullptr;
        return;
    }
    Ship* target = ship->targetShip;
    if (target == nullptr) {
        return;
    }
    const int* kinds = nullptr;
    int count = 0;
    // kinds and names run in parallel, count entries long; only entries of kind 1 name a system to
    // look up.
    const char* const* names = shipCatalogGetSubtargetOrder(&kinds, &count);
    int from = 0;
    if (ship->subtargetKind == kTargetShip) {
        // Finds where the current subtarget stands in the order, so the search can resume just
        // after it.
        int at = -1;
        for (int i = 0; i < count && at < 0; ++i) {
            Resource* r = nullptr;
            if (kinds[i] == 1 && hasSystemNamed(target, names[i], &r) && r == ship->subtarget) {
                at = i;
            }
        }
        if (at >= 0) {
            from = at + 1;
        } else {
            // The current system is not in the order, so it is dropped and the search starts from
            // the first entry.
            clearSubtarget(ship);
        }
    }
    for (int i = from; i < count; ++i) {
        Resource* r = nullptr;
        if (kinds[i] == 1 && hasSystemNamed(target, names[i], &r)) {
            ship->subtarget = r;
            ship->subtargetKind = kTargetShip;
            ship->subtargetPart = 0;
            return;
        }
    }
    // Past the last present entry the subtarget goes; with none before either, nothing changes.
    if (from > 0) {
        clearSubtarget(ship);
    }
}

void addCommEntry(Ship* ship, void* target, int kind)
{
    if (ship == nullptr || !hasComm(ship)) {
        return;
    }
    ShipCommList* list = commListOf(ship, true);
    if (list == nullptr) {
        return;
    }
    // The same object may appear once per kind; adding it again changes nothing and does not mark
    // the list as changed.
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->entries[i].kind == kind && list->entries[i].object == target) {
            return;
        }
    }
    // Checked before the array grows, so a bad kind leaves the entries as they were.
    if (kind != 1 && kind != 2) {
        debug_print("Invalid comm target given\n");
        return;
    }
    auto* grown =
        static_cast<ShipCommEntry*>(std::realloc(list->entries, sizeof(ShipCommEntry) * (list->count + 1)));
    // When realloc fails the old array is still valid and still held in entries, so the pointer is
    // replaced only after this check.
    if (grown == nullptr) {
        return;
    }
    list->entries = grown;
    ShipCommEntry& e = list->entries[list->count++];
    // The memory realloc adds is uninitialised. Objects fill in only a name below, so className
    // and flags rely on this reset.
    e = ShipCommEntry{};
    e.kind = kind;
    e.object = target;
    list->modified = 1;
    if (kind == 1) {
        const auto* s = static_cast<const Ship*>(target);
        e.name = s->name;
        e.className = s->className;
        e.flags = s->flags;
        debug_print("Adding %s ship to comm list\n", s->name);
    } else {
        const auto* o = static_cast<const WorldObject*>(target);
        e.name = o->name;
        debug_print("Adding %s object to comm list\n", o->name);
    }
}

void commListRemove(Ship* ship, void* target, int kind)
{
    // The Comm system is not required here, so entries can still be taken out after the ship has
    // lost it.
    ShipCommList* list = ship != nullptr ? ship->commList : nullptr;
    if (list == nullptr) {
        return;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->entries[i].kind == kind && list->entries[i].object == target) {
            // Closes the gap and keeps the order: removing index 1 of 4 moves the last 2 entries
            // down by one.
            std::memmove(&list->entries[i], &list->entries[i + 1], sizeof(ShipCommEntry) * (list->count - i - 1));
            --list->count;
            // The chosen entry goes with its ship or object: the choice must not outlive it.
            if (list->selection == target) {
                list->selection = nullptr;
            }
            break;
        }
    }
    // Only the array is released; the list itself stays, and the null pointer lets the next add
    // allocate afresh through realloc.
    if (list->count == 0) {
        std::free(list->entries);
        list->entries = nullptr;
        list->selection = nullptr;
    }
}

bool shipTakeCommListChange(Ship* ship)
{
    ShipCommList* list = ship != nullptr ? ship->commList : nullptr;
    const bool changed = list != nullptr && list->modified != 0;
    if (list != nullptr) {
        list->modified = 0;
    }
    return changed;
}

// Does nothing while the ship has no list; marking does not create one.
void shipMarkCommListChanged(Ship* ship)
{
    if (ship != nullptr && ship->commList != nullptr) {
        ship->commList->modified = 1;
    }
}

void commListFree(Ship* ship)
{
    if (ship != nullptr && ship->commList != nullptr) {
        std::free(ship->commList->entries);
        std::free(ship->commList);
        // Nulling the pointer makes a second call harmless.
        ship->commList = nullptr;
    }
}

int shipGetCommList(Ship* ship, ShipCommEntry* entries, int max)
{
    // The same test as hasComm but without its message. -1 means no communications, while 0 means
    // an empty or not yet created list.
    if (ship == nullptr || (ship->comm == nullptr && shipFindResource(ship, "Comm") == nullptr)) {
        return -1;
    }
    const ShipCommList* list = ship->commList;
    // Copies no more than max entries and returns the number copied, not the list's length: 5
    // entries with a max of 3 give 3.
    const int n = list == nullptr ? 0 : (list->count < max ? list->count : max);
    for (int i = 0; i < n; ++i) {
        entries[i] = list->entries[i];
    }
    return n;
}

void shipSetCommSelection(Ship* ship, void* object)
{
    if (ship == nullptr || !hasComm(ship)) {
        return;
    }
    ShipCommList* list = ship->commList;
    if (list == nullptr) {
        return;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        // Matches by pointer alone, whatever the kind. An object that is not in the list leaves
        // the earlier choice standing.
        if (list->entries[i].object == object) {
            list->selection = object;
            return;
        }
    }
}

uint32_t shipGetCommSelectionHandle(const Ship* ship)
{
    const ShipCommList* list = ship != nullptr ? ship->commList : nullptr;
    // 0 stands for no choice, including when there is no ship or no list.
    return list != nullptr && list->selection != nullptr ? interpretGetHandle(list->selection) : 0;
}

void shipClearCommSelection(Ship* ship)
{
    if (ship != nullptr && ship->commList != nullptr) {
        ship->commList->selection = nullptr;
    }
}

Resource* shipFacingShield(Ship* viewer, Ship* toward)
{
    if (viewer == nullptr || toward == nullptr) {
        return nullptr;
    }
    // A ship without a model stands at the origin, unturned.
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    const Vec3& a = viewer->model != nullptr ? viewer->model->position : zero;
    const Vec3& b = toward->model != nullptr ? toward->model->position : zero;
    // Points from toward to viewer, which is the direction the facing shield has to look.
    const Vec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    Vec3 local = d;
    if (toward->model != nullptr) {
        // For a rotation the transpose is the inverse, so this turns the world direction into
        // toward's own axes.
        matTransformTransposed(local, toward->model->orientation, d);
    }
    const float ax = std::fabs(local.x);
    const float ay = std::fabs(local.y);
    const float az = std::fabs(local.z);
    // Facings: fore, aft, starboard, port, top, bottom.
    if (ax >= ay && ax >= az) {
        return toward->shieldFacings[local.x >= 0.0f ? 2 : 3];
    }
    if (ay >= az) {
        return toward->shieldFacings[local.y >= 0.0f ? 4 : 5];
    }
    return toward->shieldFacings[local.z >= 0.0f ? 0 : 1];
}
