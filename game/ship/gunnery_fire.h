// The fire keys' arc selection and the ship-side fire requests the targeting code makes of a
// mount. A request leaves the aim (world direction) and, where one is given, the end point in the
// mount, takes ammunition and starts using the mount's weapon system; the weapon behaviours pick
// the request up from there. No state of its own.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;

// Replaces the mask's arc bits by the one arc the gunnery view looks into (fore without the view
// attached) and fires the mask's classes in it.
void shipFireInGunneryArc(Ship* ship, uint32_t mask);
// The arc bit of a gunnery aim direction in the ship's axes: the larger of the forward and the
// across components decides.
uint32_t shipGunneryArcOf(const float* aim);

// Mount mountIndex of bank bankIndex along the world direction; endPoint (may be null) is used by
// the primary and special banks, flightMs by the middle banks. 1 when the request was made.
int shipFireWeaponByClass(Ship* ship, int mountIndex, int bankIndex, const float* direction, const float* endPoint,
                          int flightMs);
// Primary mount i along its own firing direction.
int shipFireBankMount(Ship* ship, int mountIndex);
// The mount owning the weapon system along its own firing direction, without an end point.
int weaponMountFireAt(Resource* weapon);
