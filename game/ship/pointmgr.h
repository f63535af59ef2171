// The point manager's effect list (beam and plasma effects between two objects) and its lists of puffs and
// emitters, as the engine's effects and the space set-up reach them. No effects exist until the weapons that make them
// are built: the list is empty and forgetting an object finds nothing to detach.
#pragma once

#include <cstdint>

struct Object3D;

struct PointEffect {
    Object3D* source;
    Object3D* target;
    uint32_t state;  // bit 0: active
    PointEffect* next;
};

// The first effect record, null when there is none.
PointEffect* pointmgrEffects();
// Detaches every record attached to the object (its children and following siblings) and removes
// the effects whose source or target is one of them.
void pointmgrForgetObject(Object3D* object);
// Empty the lists (space set-up) and free them (leaving space).
void pointmgrReset();
void pointmgrFreeAll();
