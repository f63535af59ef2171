// Movie sprites: small movies (".msp" frames through the movie player's stream interface, ".mra"
// run-coded alpha a frame) drawn over a window's picture with per-pixel transparency, such as the
// bridge screens' monitors. Up to 16 sprites in a list by priority; each advances by the game's
// frame time at its own rate while the movie-sprite option (settings bit 0x100) is on. The shell
// starts the module and calls its per-frame entries; the ship module opens and chains sprites.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zwk/draw.h"

struct MovieSprite;
// Called when the sprite's movie ended; nonzero keeps the sprite, 0 restores its background and
// frees it.
using MovieSpriteDoneFn = int (*)(void* data);

void movieSpritesInit();
void movieSpritesShutdown();
// A sprite at (x, y) of a managed window (a slot), or null (reported on the debug output). A
// frame rate of -1 takes 10 a second.
MovieSprite* movieSpriteOpen(const char* movieFile, const char* alphaFile, int x, int y, int priority, int frameRate,
                             int window);
// Another movie and alpha pair of the same size for the sprite, restarted: 1, or 0 when it was
// refused (a pair of another size is refused with "Chained movie not same size!!!!" and the
// sprite freed).
int movieSpriteChain(MovieSprite* sprite, const char* movieFile, const char* alphaFile);
void movieSpriteSetDoneCallback(MovieSprite* sprite, MovieSpriteDoneFn function, void* data);
// Sets paused and clears finished.
void movieSpritePause(MovieSprite* sprite);
// Puts back the picture under the sprite, when it was drawn, and frees it; nothing for none.
void movieSpriteClose(MovieSprite* sprite);
// Per frame: finished sprites to their callbacks, the others advanced.
void movieSpritesUpdate();
// While rendering: the parts of sprites inside the screen rectangle drawn again.
void movieSpritesDraw(const Rect32* rect);
// After rendering: the updated sprite areas copied to the screen.
void movieSpritesRefresh();
// Restores the background under every shown sprite, last to first.
void movieSpritesHide();
// Gives every sprite one frame time on its accumulator, so that none jumps ahead after a pause.
void movieSpritesResetTiming();

// One frame (width pixels a row, framePitch bytes apart, rows of them) over a picture whose top-left
// holds the frame's pixel (0, 0), by one alpha record of length bytes: only columns x0..x1-1 and
// rows y0..y1-1 of the frame are written. A run stops at its row's end; where the record ends the
// drawing ends.
void movieSpriteComposite(const uint8_t* runs, size_t length, const uint8_t* frame, int framePitch, int width,
                          int rows, uint8_t* picture, int picturePitch, int x0, int y0, int x1, int y1);

// The sprite's movie file, whether it is paused, and the frames it has shown (0 for none).
const char* movieSpriteMovie(const MovieSprite* sprite);
int movieSpriteIsPaused(const MovieSprite* sprite);
int movieSpriteFrames(const MovieSprite* sprite);
int movieSpriteCount();
