// The helm's warp services that the helm station and the verbal warp orders share: starting a
// warp into another star system, and the helmsman's report that terrain near the ship troubles
// the warp engine.
#pragma once

#include <cstdint>

struct QVSystem;
struct Ship;

// Orders the ship's AI to warp into the system at the location: to the record's default warp
// body, else to its default warp point, else (no record, or neither set) to the body the AI
// picks.
void helmWarpToSystem(Ship* ship, const QVSystem* record, const int quadrant[3], const int sector[3],
                      const int system[3]);
// When a terrain effect near the ship strikes its Warp system now (checked without damage), the
// helm's crew report "helm05" is queued delayMs of frame clock later. 1 when it struck.
int helmWarnOfTerrain(Ship* ship, uint32_t delayMs);
