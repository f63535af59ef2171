// The damage model as the ship loader reaches it: the damage parameters of a resource (how much of
// its damage moves to its parent and to its children, and its share of repairs). Records read from
// ship definitions are owned here until the module's shut-down. Damage itself is not dealt yet.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;

struct DamageParameters {
    int32_t flags;  // bit 0: read from a file
    float toParent;
    float toChildren;
    float repairShare;
};

// "DamageParameters": resource ":" three fractions gives that resource of the ship its own record.
// A resource that is not found or a line short of its fractions is reported and dropped.
void damageParamsReadShip(Ship* ship, const char* line);
// Gives every resource of the trees still on the shared default its named default; none are
// read yet, so the defaults stay.
void damageParamsResolve(Resource** resources, int count);
// Frees the records read from ship definitions (after the ships are freed).
void damageParamsFreeAll();
