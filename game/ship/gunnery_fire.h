// The fire keys' arc selection and the fire requests the targeting code makes of a mount, over
// the weapons' own requests (weapon.h). No state of its own.
#pragma once

#include <cstdint>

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
