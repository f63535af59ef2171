// The star-system module as the shell sets space up and leaves it. No star system is ever
// loaded yet: there are no bodies, puffs or space dust to free.
#pragma once

// First step of leaving space: frees the current system's puff objects and resets its bodies.
void spaceLeaveSystem();
void spaceDustFree();
void puffFreeCurrent();
void puffFreeModels();
void puffFreeAll();
