// Attack points of a ship type: points on a sphere around the ship with, for each, the ship's own
// mounts that face it (in their cone, or close to it), the nearest spot under its Hull and the
// target entries seen from there. Computed once per type; the per-type lists own them.
#pragma once

#include "game/ai/targeting/targetinfo.h"

#include <cstdint>
#include <vector>

struct Ship;

// Bank groups of the mount lists: phasers (bank 0), photon groups 0..2 (banks 1..3), special.
enum : int { kAttackPhasers = 0, kAttackPhotons0 = 1, kAttackSpecial = 4, kAttackGroups = 5 };

class AttackInfo {
public:
    AttackInfo() = default;
    ~AttackInfo();
    AttackInfo(const AttackInfo&) = delete;
    AttackInfo& operator=(const AttackInfo&) = delete;

    double position[3] = {0.0, 0.0, 0.0};  // in the ship model's axes
    int32_t nearestPath[4] = {-1, -1, -1, -1};
    int32_t nearestLocation = -1;
    int32_t nearestPolygon = -1;
    RTargetInfo* entries = nullptr;  // owned, newest first
    // Mount indices per bank group: cone holds the point, and misses it by under 0.11 pi.
    std::vector<int32_t> inArc[kAttackGroups];
    std::vector<int32_t> close[kAttackGroups];
    AttackInfo* next = nullptr;

    // Fills the mount lists for the current position. A list that finds no mount keeps what it
    // held; any number of mounts fits.
    void ComputeMountLists(const Ship* ship);
    // 1 when every index the point holds lies inside the ship's records.
    int IsValidFor(const Ship* ship) const;
    // ln(1 + 0.5 x in-arc count x close count) x the bank's weight.
    double MountListValue(const Ship* ship, int group) const;
    void Print(const Ship* ship) const;
    void FreeEntries();
};
