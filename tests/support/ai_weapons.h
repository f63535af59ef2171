// Ship systems and weapon banks made in code for the AI targeting and power tests: systems with
// simple linear response functions, and banks whose mounts sit at the ship's centre, grouped in
// arc group systems, on and charged. Everything hangs off the ship, which frees it.
#pragma once

#include <cstdint>

struct Generator;
struct Resource;
struct Ship;
struct WeaponBank;

namespace aiweapons {

// Function `which` rises linearly from olow at plow to ohigh at phigh; crew, damage and legendary
// factors leave it alone.
void SetFunction(Resource* r, int which, float plow, float olow, float phigh, float ohigh);
// A system on, operational and at full efficiency: top-level, or below parent. Output function
// 1 -> 1 .. 2 -> 2 unless set otherwise.
Resource* AddSystem(Ship* ship, const char* name, Resource* parent = nullptr);
// Generator slot g with the maximum output, driving nothing (condition 1).
Generator* AddGenerator(Ship* ship, int g, float output);
// Bank b (0..4) with count mounts in arc group arc (0 fore, 1 aft, 2 port, 3 starboard), each
// firing outward through that arc with the half-angle; unlimited ammunition.
WeaponBank& AddBank(Ship* ship, int b, int count, uint32_t kind, float range, int arc = 0, float halfAngle = 0.5236f);
// The bank's weapons: max charge m at any power and charge rate c (full charge in m / c seconds).
void SetCharging(WeaponBank& bank, float maxCharge, float chargeRate);

}  // namespace aiweapons
