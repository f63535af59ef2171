#include "game/sound/moviespr.h"

// No movie sprite exists until the movie player can start one: nothing to free, step or draw.

void movieSpritesFree() {}

void movieSpritesStep() {}

void movieSpritesResetTiming() {}

void movieSpritesDraw(const Rect32*) {}

int movieIsPlaying()
{
    return 0;
}
