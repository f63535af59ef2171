/*
 * Stores and reads how much each ship system is worth as a target. SetDefaultTargetValues goes
 * through a fixed table and hands each system to SetTargetValueTree, which writes the value over
 * the whole subtree; the other two functions read the values back.
 */
#include "game/ai/targeting/targetvalues.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

// Recursion ends at null or childless systems, so the tree must not contain a cycle.
void SetTargetValueTree(Resource* resource, float value)
{
    if (resource == nullptr) {
        return;
    }
    resource->targetingValue = value;
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        SetTargetValueTree(resource->subresources[i], value);
    }
}

float GetTargetValue(const Resource* resource)
{
    return resource != nullptr ? resource->targetingValue : 0.0f;
}

// Adds direct children only: three children worth 2 give 6, whatever lies below them.
float SumChildTargetValues(const Resource* resource)
{
    float sum = 0.0f;
    for (int32_t i = 0; resource != nullptr && i < resource->numResources && resource->subresources != nullptr; ++i) {
        sum += GetTargetValue(resource->subresources[i]);
    }
    return sum;
}

void SetDefaultTargetValues(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // In this order: later assignments win where subtrees overlap.
    const struct {
        Resource* resource;
        float value;
    } table[] = {
        {ship->weaponBanks[0], 2.0f},  {ship->weaponBanks[1], 2.0f}, {ship->weaponBanks[2], 2.0f},
        {ship->weaponBanks[3], 2.0f},  {ship->impulse, 2.0f},        {ship->auxiliary, 2.0f},
        {ship->warp, 2.0f},            {ship->sensors, 1.0f},        {ship->communications, 0.2f},
        {ship->lifeSupport, 0.2f},     {ship->hull, 2.0f},           {ship->transporter, 2.0f},
        {ship->tractorBeam, 1.5f},     {ship->probe, 2.0f},          {ship->cloak, 2.0f},
        {ship->security, 0.2f},        {ship->damageControl, 1.0f},  {ship->medical, 1.0f},
        {ship->weaponBanks[4], 2.0f},  {ship->shuttle, 0.0f},        {ship->workbees, 2.0f},
        {ship->shields, 1.0f},         {ship->bridge, 0.1f},         {ship->planetTargets, 3.0f},
    };
    // Null slots are skipped by SetTargetValueTree. If sensors (1.0) lay under hull (2.0), they
    // would end at 2.0, because the hull row comes later.
    for (const auto& row : table) {
        SetTargetValueTree(row.resource, row.value);
    }
}
