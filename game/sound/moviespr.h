// Movie sprites: movies played as sprites over the 3D view and the bridge screens. The player is
// not built yet: sprites keep their state and nothing is drawn.
#pragma once

#include "zwk/draw.h"

void movieSpritesFree();
void movieSpritesStep();
// Gives every sprite one frame time on its accumulator, so that none jumps ahead after a pause.
void movieSpritesResetTiming();
// Draws the sprites inside a screen rectangle.
void movieSpritesDraw(const Rect32* rect);
int movieIsPlaying();

// One movie sprite: a movie with its alpha runs drawn at a point of a window. The player that
// decodes them is not built: a sprite keeps its files, place and callback and shows nothing.
struct MovieSprite;
using MovieSpriteDoneFn = void (*)(void* data);
MovieSprite* movieSpriteOpen(const char* movieFile, const char* alphaFile, int x, int y, int priority, int frameRate,
                             int window);
// Another movie and alpha pair for the sprite, restarted; 1, or 0 for no sprite.
int movieSpriteChain(MovieSprite* sprite, const char* movieFile, const char* alphaFile);
void movieSpriteSetDoneCallback(MovieSprite* sprite, MovieSpriteDoneFn function, void* data);
// Sets paused and clears finished.
void movieSpritePause(MovieSprite* sprite);
// The sprite's movie file and whether it is paused (0 for none).
const char* movieSpriteMovie(const MovieSprite* sprite);
int movieSpriteIsPaused(const MovieSprite* sprite);
