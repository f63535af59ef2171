// The scan readouts' distance services: the squared surface-to-surface distance between a ship
// and a ship or space object, and the range bits the weapons and the HUD read from it.
#pragma once

#include <cstdint>

struct Ship;

// What the second argument of scanSurfaceDistanceSq is: a ship (its model) or a space object.
constexpr int kScanShipModel = 32;
constexpr int kScanObject = 128;

// Range bits: 32 beyond 50000; else 16 (+8 inside 25000); +4 inside 12500, +2 inside 20000,
// +1 inside 2500; plus each weapon bank's bit (0x100 << bank) inside its range.
constexpr uint32_t kRangeFar = 32;
constexpr uint32_t kRangeMid = 16;
constexpr uint32_t kRangeNear = 8;

// Squared distance between the surfaces (centre distance less both radii, never below 0);
// 0 when either side has no model.
float scanSurfaceDistanceSq(const Ship* from, const void* to, int kind);
uint32_t scanRangeBits(const Ship* ship, float distanceSq);

// Target kinds of the readouts: a ship, or a celestial body (planet, moon, sun, asteroid).
constexpr int kScanKindShip = 32;

// What the viewer's sensors make of the target's name at the sensor level: its name from level
// 1.5, its class name from 0.5, else a vague word from the "oxb_" strings (also when the sensors
// are down or the level is 0 or below); bodies give their name. Empty without viewer or target.
// The text is not the caller's.
const char* scanTargetName(const Ship* viewer, const void* target, int kind, float level);
// The healthy, wounded and critical of the ship's crew and of its Security system's team; the
// dead are not counted. 0 for no ship.
int scanCrewCount(const Ship* ship);
