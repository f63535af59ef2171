// The star-system module as the shell sets space up and leaves it. No star system is ever
// loaded yet: there are no bodies, puffs or space dust to free.
#pragma once

#include <cstdint>

// A body of a star system as the AI reads it: name first, then its kind (1 to 3 bodies with a
// centre, 5 an asteroid belt, 6 a nebula, 8 an atmosphere).
struct SpaceBody {
    char name[32];
    int32_t kind;
};

// A star system's record: its bodies.
struct StarSystem {
    int32_t bodyCount;
    SpaceBody* bodies;
};

// The record of the system at that location; none while no system is loaded.
StarSystem* spaceFindSystem(const int* quadrant, const int* sector, const int* system);

// First step of leaving space: frees the current system's puff objects and resets its bodies.
void spaceLeaveSystem();
void spaceDustFree();
void puffFreeCurrent();
void puffFreeModels();
void puffFreeAll();
