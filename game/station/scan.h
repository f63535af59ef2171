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
