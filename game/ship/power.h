// Power distribution: once a frame every ship's generators serve the requests of its systems,
// sorted into 129 priority buckets (lower numbers first, a short bucket cut in proportion), and
// each system's charge grows with the power it got. The ship update runs shipPowerPass.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;

constexpr int kPowerBuckets = 129;
constexpr int kPowerBucketEntries = 128;

// One request: amount of power for the resource's current power (target).
struct PowerRequest {
    float amount;
    float* target;
    Resource* resource;
};

// Rebuilt for one ship at a time; holds nothing between passes.
struct PowerBucketTable {
    PowerRequest entries[kPowerBuckets][kPowerBucketEntries];
    int32_t counts[kPowerBuckets];
};

// Focus, requests, serving, the state pass of every resource, focus restored.
void shipPowerPass(Ship* ship);
// Adds the requests of the resource and its subtree (a node before its subresources); a full
// bucket drops the entry with an error line.
void OrganizePowerRequestsViaBucketsAux(Ship* ship, Resource* resource, PowerBucketTable* table);
// Serves the buckets from the three generators in order; leaves the rest as spare generation.
void shipServePowerRequests(Ship* ship, PowerBucketTable* table);
// The power the resource would ask for this frame (before the split at powerLow); 0 for none.
float resourceGetRequestedPower(const Resource* resource);
// Output, charge rate and maximum charge from the current power, then the charge grows by the
// frame's seconds (after any charge delay runs out).
void resourceUpdateCharge(Resource* resource);
// The HUD's power gauges of the ship.
void shipFillPowerGauges(Ship* ship);

// The glow levels of the ship's model, one per resource group of the light module (the groups the
// power gauges number too): 1 power generation, 2 warp, 3 impulse, 4 to 6 the fore weapon groups
// of banks 4, 1 and 2, 7 sensors, 8 to 10 their aft groups. A group's level is its system's output
// over the most its output function gives (0 to 1), and 0 while the system is off or destroyed;
// power generation is the generators' output over their maximum. A group whose system the ship
// lacks, and every other slot, is 1: such parts glow as modelled.
constexpr int kShipLightGroups = 16;
void shipLightLevels(const Ship* ship, float levels[kShipLightGroups]);
// Appends every ship's charge state and the timed-event queue to "ships.dmp".
void shipDumpCharges();
