// The showcase's star map (--starmap): the demo system's map at the system level in a window over
// the view, the warship's node and a course toward the next system drawn on it, turning slowly.
#pragma once

struct Ship;

void showcaseStarmapStart(Ship* warship);
// Once per showcase tick: the map drawn for this frame.
void showcaseStarmapTick(Ship* warship);
// Prints "starmap: icons I orbits O" from the last frame drawn, then closes the map.
void showcaseStarmapStop(bool report);
