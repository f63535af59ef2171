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
// Appends every ship's charge state and the timed-event queue to "ships.dmp".
void shipDumpCharges();
