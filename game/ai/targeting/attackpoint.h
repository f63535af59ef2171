// Attack points of a ship type: points on a sphere around the ship with, for each, the ship's own
// mounts that face it (in their cone, or close to it), the nearest spot under its Hull and the
// target entries seen from there. Computed once per type; the per-type lists own them.
#pragma once

#include "game/ai/targeting/targetinfo.h"

#include <cstdint>
#include <vector>

struct Resource;
struct ResourceModelPart;
struct Ship;

// Bank groups of the mount lists: phasers (bank 0), photon groups 0..2 (banks 1..3), special.
enum : int { kAttackPhasers = 0, kAttackPhotons0 = 1, kAttackSpecial = 4, kAttackGroups = 5 };

class AttackInfo {
public:
    AttackInfo() = default;
    // The point at unit(direction) x distance in the model's axes, computed for the ship.
    AttackInfo(const Ship* ship, const double* direction, double distance);
    // The point at a ready position in the model's axes, computed for the ship.
    AttackInfo(const Ship* ship, const double* at);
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

    // The nearest spot under the Hull, the mount lists and the entries, for the current position.
    void Compute(const Ship* ship);
    // 1 when a spot under the Hull is seen from the point; the nearest one becomes the nearest spot.
    int FindNearestSpot(const Ship* ship);
    // An entry for the location's spot seen from the point, with the shield section in between
    // when shields is set; nothing when no polygon of it is seen.
    void MakeTarget(const Ship* ship, Resource* resource, const ResourceModelPart* location, int index, int shields);
    // Entries for everything below resource (children first, then its own locations).
    void MakeTargetsUnder(const Ship* ship, Resource* resource, int shields);
    // Mean efficiency of the shield sections the entries name; 0 when none.
    double AverageShieldEfficiency(const Ship* ship) const;
    // The entry an attacker at this point aims at: the highest score, with a small random bonus
    // for entries worth hitting; null for an empty list.
    RTargetInfo* ChooseEntry(Ship* target) const;
    // The world point to aim at: the chosen entry's spot, else the nearest spot, else the ship's
    // centre.
    void AimPoint(Ship* target, double* out) const;
    // The aim point less the ship's position, in the ship's axes.
    void RelativeAimPoint(Ship* target, double* out) const;
    // Fills the mount lists for the current position. A list that finds no mount keeps what it
    // held; any number of mounts fits.
    void ComputeMountLists(const Ship* ship);
    // 1 when every index the point holds lies inside the ship's records.
    int IsValidFor(const Ship* ship) const;
    // ln(1 + 0.5 x in-arc count x close count) x the bank's weight.
    double MountListValue(const Ship* ship, int group) const;
    // The lists and entries on the debug output, or appended to logFile when it is given.
    void Print(const Ship* ship, const char* logFile = nullptr) const;
    // The nearest spot as a target entry without shield section, for its resource, location and
    // part queries.
    RTargetInfo NearestSpot() const;
    // The nearest spot's path becomes the resource's (its location and polygon stay).
    void SetNearestSpotResource(const Ship* ship, const Resource* resource);
    // Debug colouring of the nearest spot's polygon, as RTargetInfo::Colour.
    void ColourNearestSpot(const Ship* ship, int red, int green, int blue) const;
    void FreeEntries();
};
