#include "tools/showcase/sprite.h"

#include "game/base/config.h"
#include "game/sound/mousemgr.h"
#include "game/sound/moviespr.h"

#include <cstdio>

namespace {

constexpr const char* kMovie = "movies\\monitor.mve";
constexpr const char* kAlpha = "movies\\monitor.mra";
constexpr const char* kPointer = "default.mdf";
constexpr int kX = 560;
constexpr int kY = 16;
constexpr int kPointerFrames = 8;

MovieSprite* g_sprite = nullptr;
int g_earlier = 0;  // frames of the runs before the current one
int g_ticks = 0;

// At the end of the movie it starts again in the same sprite.
int again(void*)
{
    g_earlier += movieSpriteFrames(g_sprite);
    if (movieSpriteChain(g_sprite, kMovie, kAlpha) == 0) {
        g_sprite = nullptr;  // freed by the failed chain
        return 1;
    }
    return 1;
}

}  // namespace

void showcaseSpriteStart(int viewSlot)
{
    gameSettings |= 0x100;  // the movie-sprite option
    g_sprite = movieSpriteOpen(kMovie, kAlpha, kX, kY, 0, -1, viewSlot);
    if (g_sprite == nullptr) {
        std::fprintf(stderr, "showcase: the monitor sprite is not in the data\n");
        return;
    }
    movieSpriteSetDoneCallback(g_sprite, again, nullptr);
    mouseShow();
    mouseSetFrame(kPointer, 0);
}

void showcaseSpriteTick()
{
    // Half a turn of the pointer every second or so, the short way round.
    ++g_ticks;
    if (g_ticks % 30 == 0) {
        mouseSetFrame(kPointer, (g_ticks / 30) * (kPointerFrames / 2) % kPointerFrames);
    }
}

void showcaseSpriteStop(bool report)
{
    if (report) {
        std::printf("movie sprite: frames %d\n", g_earlier + (g_sprite != nullptr ? movieSpriteFrames(g_sprite) : 0));
    }
    g_sprite = nullptr;  // the game's shut-down frees the sprites
    g_earlier = 0;
    g_ticks = 0;
}
