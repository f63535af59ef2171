#include "game/sound/moviespr.h"

#include <memory>
#include <string>
#include <vector>

// Until the movie player is built a sprite only keeps its state: nothing to step or draw.

namespace {

// The sprites opened so far, kept until shut-down: without the player they only hold their state.
struct Sprites {
    std::vector<std::unique_ptr<MovieSprite>> all;
};
Sprites g_sprites;

}  // namespace

struct MovieSprite {
    std::string movie;
    std::string alpha;
    int x, y, priority, frameRate, window;
    MovieSpriteDoneFn done;
    void* data;
    bool paused;
    bool finished;
};

MovieSprite* movieSpriteOpen(const char* movieFile, const char* alphaFile, int x, int y, int priority, int frameRate,
                             int window)
{
    if (movieFile == nullptr || alphaFile == nullptr) {
        return nullptr;
    }
    g_sprites.all.push_back(std::make_unique<MovieSprite>(MovieSprite{
        movieFile, alphaFile, x, y, priority, frameRate < 0 ? 10 : frameRate, window, nullptr, nullptr, false, false}));
    return g_sprites.all.back().get();
}

int movieSpriteChain(MovieSprite* sprite, const char* movieFile, const char* alphaFile)
{
    if (sprite == nullptr || movieFile == nullptr || alphaFile == nullptr) {
        return 0;
    }
    sprite->movie = movieFile;
    sprite->alpha = alphaFile;
    sprite->paused = false;
    sprite->finished = false;
    return 1;
}

void movieSpriteSetDoneCallback(MovieSprite* sprite, MovieSpriteDoneFn function, void* data)
{
    if (sprite != nullptr) {
        sprite->done = function;
        sprite->data = data;
    }
}

void movieSpritePause(MovieSprite* sprite)
{
    if (sprite != nullptr) {
        sprite->paused = true;
        sprite->finished = false;
    }
}

const char* movieSpriteMovie(const MovieSprite* sprite)
{
    return sprite != nullptr ? sprite->movie.c_str() : nullptr;
}

int movieSpriteIsPaused(const MovieSprite* sprite)
{
    return sprite != nullptr && sprite->paused ? 1 : 0;
}

void movieSpritesFree()
{
    g_sprites.all.clear();
}

void movieSpritesStep() {}

void movieSpritesResetTiming() {}

void movieSpritesDraw(const Rect32*) {}

int movieIsPlaying()
{
    return 0;
}
