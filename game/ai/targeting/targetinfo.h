// Target entries: a spot on a ship (a polygon of one damage location of one system) named by
// indices, so that it keeps as data and resolves on any ship of the same type. An attack point
// owns a list of them. No module state.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct ResourceModelPart;
struct Ship;

struct RTargetInfo {
    int32_t path[4] = {-1, -1, -1, -1};  // top-level index, then child indices; ends at the first negative
    double spare = -1.0;
    int32_t location = -1;  // damage location of the resource; negative: none
    int32_t polygon = 0;    // within the location's model part
    int32_t shield = -1;    // index in the ship's shield-section list; -1: none
    RTargetInfo* next = nullptr;

    void SetResource(const Ship* ship, const Resource* resource);
    void SetShield(const Ship* ship, const Resource* shield);
    // Null when the path fails.
    Resource* GetResource(const Ship* ship) const;
    ResourceModelPart* GetLocation(const Ship* ship) const;
    Object3D* GetPart(const Ship* ship) const;
    // 1 when resource is the path's top-level system or any system along it.
    int IsUnderResource(const Ship* ship, const Resource* resource) const;
    // The same for the system the shooter keeps as its subtarget; 0 without ship or subtarget.
    int IsUnderSubtarget(const Ship* ship, const Ship* shooter) const;
    // 1 when the spot no longer exists on the ship (destroyed system, hidden polygon, bad path).
    int IsGone(const Ship* ship) const;
    // 1 when every index lies inside the ship's records.
    int IsValidFor(const Ship* ship) const;
    // The polygon centre in world axes; (0, 0, 0) with a debug line when it does not resolve.
    void WorldCoords(const Ship* ship, double* out) const;
    int PointOnShip(const Ship* ship, double* out) const;
    float Efficiency(const Ship* ship) const;
    // How much attackers want to hit the entry's system; 0 when the path fails.
    float TargetingValue(const Ship* ship) const;
    // "  Target resource %s shield %s" on the debug output, or appended to logFile when given.
    void Print(const Ship* ship, const char* logFile = nullptr) const;
    // Debug colouring: the polygon's colour byte becomes the palette index nearest the 5-5-5
    // colour (each component masked to 5 bits).
    void Colour(const Ship* ship, int red, int green, int blue) const;
};

// Debug text of the attack points: the debug output, or appended to logFile when it is set.
void targetPrint(const char* logFile, const char* format, ...) __attribute__((format(printf, 2, 3)));


// The polygon's centre (or vertex mean) through the location's part to world axes; the part's
// origin when the part or its polygons are missing.
void LocationPointToWorld(const Ship* ship, const ResourceModelPart* location, int polygon, double* out);
void LocationCentroidToWorld(const Ship* ship, const ResourceModelPart* location, int polygon, double* out);
