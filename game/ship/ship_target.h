// Targets: a ship's target (a ship, kind 1, or a space object, kind 2) with its lock state and
// range, its subtarget (a system of the target ship, kind 1, or a part number of the object,
// kind 3), the player's choosing operations filtered by the targeting mode and the scanners, the
// comm list of hailable ships and objects, and the shield facing that looks toward another ship.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;

enum : int { kTargetShip = 1, kTargetObject = 2, kSubtargetPart = 3 };

// The target (a Ship or WorldObject, by ship->targetKind), or null.
void* shipGetTarget(const Ship* ship);
// Kind 1 a ship, 2 a space object; null or kind 0 clears; other kinds do nothing. The same
// target of the same kind keeps its lock.
void shipSetTarget(Ship* ship, void* object, int kind);
// In a network game a locally owned ship tells the other machines its target ship (none for an
// object target or no target).
void shipTargetNotify(Ship* ship);
void shipLockTarget(Ship* ship);
void shipUnlockTarget(Ship* ship);
// The player's choices (other ships are left alone): the nearest candidate, the next or
// previous ship in list order, and the forms that also walk the space objects.
void shipTargetNext(Ship* ship);
void shipTargetPrev(Ship* ship);
void shipTargetNextAny(Ship* ship);
void shipTargetPrevAny(Ship* ship);
// The science screens' stepping (direction 1 forward, -1 back): from a space object or no target
// the next object, else the first acceptable ship, else the first object; from a ship the next
// ship the scanners see and the filter accepts (the target stays when there is none).
void shipTargetCycle(Ship* ship, int direction);
// The sensor displays' reach by the ship's scan range: 7500, 20000, 500000, 5e7 for ranges 0, 1,
// 3, 4, else (and without a ship) 100000.
float shipSensorDisplayRange(const Ship* ship);
// 1 when the viewer's scanners (not destroyed, online, efficiency >= 0.25) show the candidate.
int shipCanSee(Ship* viewer, Ship* candidate);
// The player's targeting mode: 0 any, 1 hostile, 2 friendly, 3 arrived by warp, 4 celestial,
// 5 neutral; other choosers accept everything.
int shipTargetFilter(Ship* chooser, Ship* candidate);
// The next targeting mode of the cycle 1 -> 2 -> 5 -> 4 -> 0 -> 1 (anything else -> 1).
int shipNextTargetingMode(int mode);
// The subtarget kind (0 none, 1 system, 3 part); the system, or the part number through part.
int shipGetSubtarget(const Ship* ship, Resource** system, int* part);
// Kind 1: value is a Resource of the target ship; kind 3: value is the part number (as intptr).
void shipSetSubtarget(Ship* ship, void* value, int kind);
void shipNextSubtarget(Ship* ship);

// The comm list of the ship's Comm system: kind 1 ships, 2 objects.
void addCommEntry(Ship* ship, void* target, int kind);
void commListRemove(Ship* ship, void* target, int kind);
// Whether the ship's comm list changed since the last call (which clears the mark); marking it
// changed makes the next call say so.
bool shipTakeCommListChange(Ship* ship);
void shipMarkCommListChanged(Ship* ship);
// Frees the ship's comm list (the ship is being freed).
void commListFree(Ship* ship);

// The shield facing of `toward` that faces `viewer`, or null.
Resource* shipFacingShield(Ship* viewer, Ship* toward);

// The per-frame upkeep of the target: the player's sensor drop-outs while shields are suppressed,
// then the checks of the target and the saved target (ship_controls.cpp).
void shipTargetUpkeep(Ship* ship);
