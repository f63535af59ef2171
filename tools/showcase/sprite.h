// The showcase's movie sprite (--sprite): the demo's monitor sprite over the 3D view, started again
// at each end, under the animated pointer.
#pragma once

// viewSlot is the managed window of the 3D view.
void showcaseSpriteStart(int viewSlot);
// Once per showcase tick: the pointer turns on.
void showcaseSpriteTick();
// Prints "movie sprite: frames F" (the frames shown over every run) when asked.
void showcaseSpriteStop(bool report);
