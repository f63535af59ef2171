// Named default damage parameters: the three bleed fractions per system name that the
// resource-parameter defaults file gives ("DamageParameters" lines). The list owns its records;
// the first definition of a name wins.
#pragma once

struct RDamageParameterDefault {
    RDamageParameterDefault* next;
    char name[64];
    float damageHurtsParent;
    float parentDamageHurtsMe;
    float parentDamageControlHelpsMe;
};

// Adds a default from "name:hurtsParent:parentHurtsMe:parentDCHelpsMe" (runs of colons count as
// one, fields trimmed). 1 when added; 0 for too few fields or a duplicate name (reported).
int resourceDefineDamageParameters(const char* text);
// The default for a system name (without regard to case), or null.
const RDamageParameterDefault* resourceFindDamageParameters(const char* name);
void resourceFreeDamageParameters();
