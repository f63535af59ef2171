// Movie sprites: movies played as sprites over the 3D view. None can be started yet (the movie
// player is not built), so the list stays empty.
#pragma once

#include "zwk/draw.h"

void movieSpritesFree();
void movieSpritesStep();
// Gives every sprite one frame time on its accumulator, so that none jumps ahead after a pause.
void movieSpritesResetTiming();
// Draws the sprites inside a screen rectangle.
void movieSpritesDraw(const Rect32* rect);
int movieIsPlaying();
