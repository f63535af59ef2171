/*
 * Plays small movies with an alpha channel as sprites inside managed windows. Opening loads the
 * movie and its alpha file whole into memory and lists the sprite by priority; the update turns
 * elapsed time into due frames, decodes them and blends the newest over a saved copy of the
 * window's pixels. The draw call puts the frame into a given screen rectangle, and the refresh
 * shows what that draw did not cover, so they work in the order update, draw, refresh. The global
 * list sets the drawing order and also tells whether a sprite pointer is still alive.
 */
#include "game/sound/moviespr.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/config.h"
#include "game/base/frame.h"
#include "game/base/tracked.h"
#include "engine/blit.h"
#include "game/ui/window.h"
#include "host/host_d3d.h"
#include "mve/mve_player.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/screen.h"
#include "zwk/screen_dd.h"
#include "zwk/win.h"

namespace {

constexpr int kMaxSprites = 16;
constexpr int kFinished = 1;
constexpr int kPaused = 2;
constexpr uint32_t kMovieSpriteOption = 0x100;
// 16,777,216 bytes, the largest alpha record buffer a file header may ask for.
constexpr uint32_t kMaxAlphaFrame = 1u << 24;
constexpr int kMaxSpriteSide = 2048;

}  // namespace

// One open sprite. The sprite list owns it and freeSprite deletes it; its address goes to the
// movie stream as the read context, so it must not move while the stream is open.
struct MovieSprite {
    int window = -1;  // managed window slot
    int slot = -1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int priority = 0;
    int rate = 10;
    // Milliseconds not yet spent on frames; advance takes whole frames out of it and leaves the
    // remainder.
    int accumulator = 100;
    // Bits kFinished and kPaused; with either one set the update does not step the movie.
    int state = 0;
    // Set once the background copy has been taken; from then on the window is restored from that
    // copy and not captured again.
    bool captured = false;
    bool needsRefresh = false;
    std::string movieName;
    std::vector<uint8_t> movie;
    size_t moviePos = 0;
    std::vector<uint8_t> alpha;
    size_t alphaPos = 0;
    // The alpha runs of the current frame. Its size is fixed by the file header, and alphaLength
    // says how much of it is in use.
    std::vector<uint8_t> alphaFrame;
    size_t alphaLength = 0;
    std::vector<uint8_t> background;
    std::vector<uint8_t> packed;  // the frame's rows without their padding, for the render device
    MovieStream* stream = nullptr;
    // Handed out by the stream at each step, so it is cleared when chaining closes that stream.
    HostSurface* surface = nullptr;
    bool locked = false;
    // Non-null only while the surface is locked; the drawing code takes null as no frame to show.
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int frameRows = 0;
    Rect32 clip{};  // the part drawn into the 3D frame, in sprite coordinates (empty: none)
    MovieSpriteDoneFn done = nullptr;
    void* data = nullptr;
    int frames = 0;
};

namespace {

// Drawing walks this list forwards, so a higher priority ends up on top.
std::vector<MovieSprite*> g_sprites;  // by ascending priority
bool g_slots[kMaxSprites] = {};

bool optionOn()
{
    return (gameSettings & kMovieSpriteOption) != 0;
}

// Reads a file in 16 KB pieces until a read gives nothing, so its size need not be known. An empty
// file succeeds with an empty buffer; a null name or a failed open returns false and leaves the
// old contents.
bool loadWhole(const char* name, std::vector<uint8_t>* out)
{
    DbFile* f = name != nullptr ? trackedDbOpen(name, "rb", __FILE__, __LINE__) : nullptr;
    if (f == nullptr) {
        return false;
    }
    out->clear();
    uint8_t piece[16384];
    size_t got = 0;
    while ((got = db_fread(piece, 1, sizeof piece, f)) > 0) {
        out->insert(out->end(), piece, piece + got);
    }
    trackedDbClose(f);
    return true;
}

// The stream's read callback, fed from the movie bytes in memory. Near the end it copies what is
// left and returns 0: with 10 bytes left and 16 asked for, 10 are copied and the read counts as
// failed.
int readMovie(void* context, void* buffer, uint32_t count)
{
    auto* s = static_cast<MovieSprite*>(context);
    const size_t left = s->movie.size() - s->moviePos;
    const size_t n = std::min<size_t>(left, count);
    std::memcpy(buffer, s->movie.data() + s->moviePos, n);
    s->moviePos += n;
    return n == count ? 1 : 0;
}

void unlock(MovieSprite* s)
{
    if (s->locked) {
        host_surface_unlock(s->surface);
        s->locked = false;
        s->pixels = nullptr;
    }
}

// Keeps the surface locked between frames, so that later redraws can use the pixels without
// decoding again. When the lock fails, pixels stays null and nothing is drawn.
void lock(MovieSprite* s)
{
    HostSurfaceDesc d{};
    if (s->surface != nullptr && host_surface_lock(s->surface, &d) == kHostOk) {
        s->locked = true;
        s->pixels = static_cast<const uint8_t*>(d.pixels);
        s->pitch = d.pitch;
        s->frameRows = d.height;
    }
}

// Also cleans up a sprite that failed halfway through opening, hence the slot check. The surface
// is unlocked before its stream closes. The window's pixels are not restored here; callers that
// need that do it first.
void freeSprite(MovieSprite* s)
{
    unlock(s);
    CloseMovieStream(s->stream);
    g_sprites.erase(std::remove(g_sprites.begin(), g_sprites.end(), s), g_sprites.end());
    if (s->slot >= 0) {
        g_slots[s->slot] = false;
    }
    delete s;
}

// Compares addresses only and never reads the sprite, so it may be asked about one that has
// already been freed.
bool listed(const MovieSprite* s)
{
    return std::find(g_sprites.begin(), g_sprites.end(), s) != g_sprites.end();
}

// The sprite's area in the window's buffer, clipped to the window: false when nothing is left.
struct Area {
    uint8_t* buffer;
    int pitch;
    int x0;
    int y0;
    int x1;  // exclusive, sprite coordinates
    int y1;
};

bool windowArea(const MovieSprite* s, Area* a)
{
    const int id = windowGetId(s->window);
    uint8_t* buffer = win_get_buffer(id);
    const int w = win_get_width(id);
    const int h = win_get_height(id);
    if (buffer == nullptr) {
        return false;
    }
    a->buffer = buffer;
    a->pitch = w;
    // For a sprite at x -5, 20 wide, in a window 100 wide, x0 is 5 and x1 is min(20, 105) = 20, so
    // its first five columns are skipped.
    a->x0 = std::max(0, -s->x);
    a->y0 = std::max(0, -s->y);
    a->x1 = std::min(s->width, w - s->x);
    a->y1 = std::min(s->height, h - s->y);
    return a->x0 < a->x1 && a->y0 < a->y1;
}

void captureBackground(MovieSprite* s)
{
    Area a{};
    if (!windowArea(s, &a)) {
        return;
    }
    for (int y = a.y0; y < a.y1; ++y) {
        // The background copy has rows of the sprite's width and the window's buffer has rows of
        // the window's width; both hold one byte per pixel.
        std::memcpy(s->background.data() + static_cast<size_t>(y) * s->width + a.x0,
                    a.buffer + static_cast<ptrdiff_t>(s->y + y) * a.pitch + s->x + a.x0, static_cast<size_t>(a.x1 - a.x0));
    }
}

void restoreBackground(MovieSprite* s)
{
    Area a{};
    if (!windowArea(s, &a)) {
        return;
    }
    for (int y = a.y0; y < a.y1; ++y) {
        std::memcpy(a.buffer + static_cast<ptrdiff_t>(s->y + y) * a.pitch + s->x + a.x0,
                    s->background.data() + static_cast<size_t>(y) * s->width + a.x0, static_cast<size_t>(a.x1 - a.x0));
    }
}

// Mixes two palette entries, with a from 0 (all back) to 255 (all front), and returns the palette
// index for the mixed colour.
uint8_t blend(uint8_t back, uint8_t front, int a)
{
    const uint8_t* pal = color_get_palette();
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const int v = (pal[back * 3 + c] * (255 - a) + pal[front * 3 + c] * a) / 255;
        // Components are cut to 63 and halved to fit 5 bits. Back 0, front 63 and a 128 give 8064
        // / 255 = 31, stored as 15.
        rgb = rgb << 5 | static_cast<uint32_t>(std::min(v, 63) >> 1);
    }
    return color_index_of_rgb555(rgb);
}

// The frame over the saved background into the window, by the alpha runs.
void composite(MovieSprite* s)
{
    Area a{};
    if (s->pixels == nullptr || !windowArea(s, &a)) {
        return;
    }
    // The picture pointer stands for the sprite's top left corner, which can lie outside the
    // buffer when x or y is negative; the clip bounds keep the writes inside. Rows are limited to
    // those the surface has.
    movieSpriteComposite(s->alphaFrame.data(), s->alphaLength, s->pixels, s->pitch, s->width,
                         std::min(s->height, s->frameRows), a.buffer + static_cast<ptrdiff_t>(s->y) * a.pitch + s->x,
                         a.pitch, a.x0, a.y0, a.x1, a.y1);
}

// The next frame and its alpha record; false at the end of the movie.
bool nextFrame(MovieSprite* s)
{
    unlock(s);
    HostSurface* surface = nullptr;
    int rowBytes = 0;
    int rows = 0;
    const int r = StepMovieStream(s->stream, &surface, &rowBytes, &rows);
    if (r != kMovieOk) {
        lock(s);  // the last frame stays
        s->state |= kFinished;
        return false;
    }
    s->surface = surface;
    ++s->frames;
    s->alphaLength = 0;
    // Each alpha record is a 4-byte big-endian length and its runs. One is taken for each decoded
    // frame, skipped frames included, to keep alpha and picture in step. When the records run out,
    // the length stays 0 and the frame draws nothing.
    if (s->alpha.size() - s->alphaPos >= 4) {
        const uint8_t* p = s->alpha.data() + s->alphaPos;
        const size_t length = static_cast<size_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        s->alphaPos += 4;
        // The copy is limited by the bytes left in the file and by the buffer, while the read
        // position moves on by the record's own length.
        const size_t n = std::min({length, s->alpha.size() - s->alphaPos, s->alphaFrame.size()});
        if (n > 0) {  // a header may name records of 0 bytes, with no buffer
            std::memcpy(s->alphaFrame.data(), s->alpha.data() + s->alphaPos, n);
        }
        s->alphaLength = n;
        s->alphaPos += std::min(length, s->alpha.size() - s->alphaPos);
    }
    lock(s);
    return true;
}

void drawFrame(MovieSprite* s)
{
    // The old frame must be wiped first, or blended pixels would be mixed again with the previous
    // frame. The first frame has nothing to wipe and saves the background instead.
    if (s->captured) {
        restoreBackground(s);
    } else {
        captureBackground(s);
        s->captured = true;
    }
    composite(s);
    // An empty clip makes the refresh show the whole sprite, unless a later draw under the 3D view
    // sets the part it covered.
    s->clip = Rect32{0, 0, -1, -1};
    s->needsRefresh = true;
}

void advance(MovieSprite* s)
{
    s->accumulator += static_cast<int>(mainGetFrameMs());
    // At rate 10 with 250 ms gathered, 2 frames are due, 200 ms are taken off and 50 stay for the
    // next update. A rate of 0 gives 0 due and returns before the division below.
    const int due = s->rate * s->accumulator / 1000;
    if (due <= 0) {
        return;
    }
    s->accumulator -= due * 1000 / s->rate;
    bool ended = false;
    // Late frames are decoded but not drawn; only the last due one reaches the window.
    for (int i = 0; i < due && !ended; ++i) {
        ended = !nextFrame(s);
    }
    if (ended) {
        s->needsRefresh = true;
        return;
    }
    drawFrame(s);
}

// Reads the alpha header into the sprite: false (reported) when it is not an alpha file.
bool readAlphaHeader(MovieSprite* s, const char* name, int* width, int* height)
{
    if (s->alpha.size() < 16 || std::memcmp(s->alpha.data(), "MRA0", 4) != 0) {
        debugPrintf("Invalid alpha channel file %s\n", name);
        return false;
    }
    const uint8_t* p = s->alpha.data();
    // Header numbers are big-endian: the record buffer size at byte 8, the width at 12 and the
    // height at 14. Width bytes 1 and 64 give 320.
    const uint32_t size = static_cast<uint32_t>(p[8]) << 24 | p[9] << 16 | p[10] << 8 | p[11];
    *width = p[12] << 8 | p[13];
    *height = p[14] << 8 | p[15];
    if (*width == 0 || *height == 0 || *width > kMaxSpriteSide || *height > kMaxSpriteSide) {
        // The sprite's background and frame copies are width x height bytes each.
        debugPrintf("Invalid alpha channel file %s\n", name);
        return false;
    }
    if (size > kMaxAlphaFrame) {
        debugPrintf("Couldn't allocate memory for alpha channel, size %d\n", static_cast<int>(size));
        return false;
    }
    s->alphaFrame.assign(size, 0);
    // The first frame's record follows the 16-byte header.
    s->alphaPos = 16;
    return true;
}

// Milliseconds per frame, rounded down: 66 at rate 15. A rate of 0 or less gives 100.
int frameTime(const MovieSprite* s)
{
    return s->rate > 0 ? 1000 / s->rate : 100;
}

}  // namespace

// Walks the runs row by row and writes only inside x0..x1 and y0..y1, ends exclusive. Kind 0
// leaves the picture alone, kind 2 blends with one alpha value per pixel, and other kinds copy the
// frame. It stops when no further run can be read, leaving the remaining rows untouched.
void movieSpriteComposite(const uint8_t* runs, size_t length, const uint8_t* frame, int framePitch, int width,
                          int rows, uint8_t* picture, int picturePitch, int x0, int y0, int x1, int y1)
{
    const uint8_t* r = runs;
    const uint8_t* const end = r + length;
    for (int y = 0; y < rows; ++y) {
        int x = 0;
        while (x < width) {
            AlphaRun run{};
            if (!alphaRunNext(r, end, &run)) {
                return;
            }
            if (run.length == 0) {
                break;  // a run of nothing: the row is not coded
            }
            // A run is cut at the row's end and does not carry over: at x 6 in a row of 10, a run
            // of 8 covers 4 pixels.
            const int n = static_cast<int>(std::min<uint32_t>(run.length, static_cast<uint32_t>(width - x)));
            // Runs of clipped rows are still read, since the next row's runs can be found only by
            // passing them.
            if (run.kind != 0 && y >= y0 && y < y1) {
                const uint8_t* src = frame + static_cast<ptrdiff_t>(y) * framePitch;
                uint8_t* dst = picture + static_cast<ptrdiff_t>(y) * picturePitch;
                for (int i = std::max(x, x0); i < std::min(x + n, x1); ++i) {
                    dst[i] = run.kind == 2 ? blend(dst[i], src[i], run.alpha[i - x]) : src[i];
                }
            }
            x += n;
        }
    }
}

// Hands the screen's DirectDraw object to the movie player.
void movieSpritesInit()
{
    SetMovieDirectDraw(screen_get_direct_draw());
}

void movieSpritesShutdown()
{
    // freeSprite takes the sprite off the list, which is what ends this loop. Done callbacks are
    // not called and backgrounds are not put back.
    while (!g_sprites.empty()) {
        freeSprite(g_sprites.back());
    }
}

// Returns null on failure, with everything taken so far released. No frame is decoded yet: the
// sprite shows nothing until an update finds one due. A frame rate of -1 means 10.
MovieSprite* movieSpriteOpen(const char* movieFile, const char* alphaFile, int x, int y, int priority, int frameRate,
                             int window)
{
    auto* s = new MovieSprite;
    s->priority = priority;
    // Goes in before sprites of equal priority, so among equals the newest is drawn first and lies
    // underneath.
    auto at = std::find_if(g_sprites.begin(), g_sprites.end(),
                           [&](const MovieSprite* o) { return o->priority >= priority; });
    g_sprites.insert(at, s);
    if (!loadWhole(movieFile, &s->movie)) {
        debugPrintf("Couldn't open movie file %s\n", movieFile != nullptr ? movieFile : "");
        freeSprite(s);
        return nullptr;
    }
    if (!loadWhole(alphaFile, &s->alpha)) {
        debugPrintf("Couldn't open alpha channel %s\n", alphaFile != nullptr ? alphaFile : "");
        freeSprite(s);
        return nullptr;
    }
    for (int i = 0; i < kMaxSprites && s->slot < 0; ++i) {
        if (!g_slots[i]) {
            g_slots[i] = true;
            s->slot = i;
        }
    }
    if (s->slot < 0) {
        debugPrintf("Couldn't allocate handle for movie sprite\n");
        freeSprite(s);
        return nullptr;
    }
    s->movieName = movieFile;
    s->stream = OpenMovieStream(readMovie, s, nullptr);
    if (s->stream == nullptr) {
        debugPrintf("Couldn't open movie stream\n");
        freeSprite(s);
        return nullptr;
    }
    if (!readAlphaHeader(s, alphaFile, &s->width, &s->height)) {
        freeSprite(s);
        return nullptr;
    }
    s->background.assign(static_cast<size_t>(s->width) * s->height, 0);
    s->packed.assign(s->background.size(), 0);
    s->x = x;
    s->y = y;
    s->window = window;
    s->clip = Rect32{0, 0, s->width - 1, s->height - 1};
    s->accumulator = 100;
    s->rate = frameRate == -1 ? 10 : frameRate;
    return s;
}

// Puts another movie into an open sprite, keeping its place, priority, rate and saved background.
// A return of 0 means the sprite was not listed or has now been freed, so the caller must drop the
// pointer.
int movieSpriteChain(MovieSprite* sprite, const char* movieFile, const char* alphaFile)
{
    if (sprite == nullptr || !listed(sprite)) {
        return 0;
    }
    if (!loadWhole(movieFile, &sprite->movie) || !loadWhole(alphaFile, &sprite->alpha)) {
        debugPrintf("Couldn't open movie file %s\n", movieFile != nullptr ? movieFile : "");
        freeSprite(sprite);
        return 0;
    }
    unlock(sprite);
    CloseMovieStream(sprite->stream);
    // If the new movie's first step fails, nextFrame locks this pointer again; null keeps it off
    // the closed stream's surface.
    sprite->surface = nullptr;
    sprite->moviePos = 0;
    sprite->stream = OpenMovieStream(readMovie, sprite, nullptr);
    int width = 0;
    int height = 0;
    if (sprite->stream == nullptr || !readAlphaHeader(sprite, alphaFile, &width, &height)) {
        freeSprite(sprite);
        return 0;
    }
    // The background and packed buffers were sized for the first movie, so another size cannot be
    // drawn with them.
    if (width != sprite->width || height != sprite->height) {
        debugPrintf("Chained movie not same size!!!!\n");
        if (sprite->captured) {
            restoreBackground(sprite);
        }
        freeSprite(sprite);
        return 0;
    }
    sprite->movieName = movieFile;
    sprite->state &= ~(kFinished | kPaused);
    sprite->accumulator = frameTime(sprite);
    // Shows the first frame now, so there is no gap between the two movies.
    if (nextFrame(sprite)) {
        drawFrame(sprite);
    }
    return 1;
}

void movieSpriteSetDoneCallback(MovieSprite* sprite, MovieSpriteDoneFn function, void* data)
{
    if (sprite != nullptr) {
        sprite->done = function;
        sprite->data = data;
    }
}

// Clears the finished bit too, so a sprite paused from its done callback is not reported as
// finished again. Only chaining a movie clears the pause.
void movieSpritePause(MovieSprite* sprite)
{
    if (sprite != nullptr) {
        sprite->state = (sprite->state | kPaused) & ~kFinished;
    }
}

void movieSpriteClose(MovieSprite* sprite)
{
    if (sprite == nullptr || !listed(sprite)) {
        return;
    }
    // The sprite is still listed during this refresh, which is how its area gets back on the
    // screen without it.
    if (sprite->captured) {
        restoreBackground(sprite);
        sprite->clip = Rect32{0, 0, -1, -1};
        sprite->needsRefresh = true;
        movieSpritesRefresh();
    }
    freeSprite(sprite);
}

void movieSpritesUpdate()
{
    if (!optionOn()) {
        return;
    }
    // Works on a copy because a done callback may open, chain or close sprites and so change the
    // list; the listed checks skip those freed meanwhile.
    const std::vector<MovieSprite*> all = g_sprites;
    for (MovieSprite* s : all) {
        if (!listed(s)) {
            continue;
        }
        if ((s->state & kFinished) != 0) {
            // Nonzero keeps the sprite. If the callback chained a movie, that movie may advance in
            // this same pass; if it changed nothing, it is called again at the next update.
            const int keep = s->done != nullptr ? s->done(s->data) : 0;
            if (!listed(s)) {
                continue;
            }
            if (keep == 0) {
                movieSpriteClose(s);
                continue;
            }
        }
        if ((s->state & (kFinished | kPaused)) == 0) {
            advance(s);
        }
    }
}

namespace {

// Under the 3D view of the 16-bit screen: the frame with its alpha runs into the rendered page,
// within the sprite's part of the rectangle (sprite coordinates, inclusive).
void drawOnDevice(MovieSprite* s, int x0, int y0, const Rect32& part)
{
    const uint8_t* image = s->pixels;
    const int rows = std::min(s->height, s->frameRows);
    // The blit takes rows of exactly the sprite's width, so a wider pitch is packed first.
    if (s->pitch != s->width) {
        for (int y = 0; y < rows; ++y) {
            std::memcpy(s->packed.data() + static_cast<size_t>(y) * s->width,
                        s->pixels + static_cast<ptrdiff_t>(y) * s->pitch, static_cast<size_t>(s->width));
        }
        image = s->packed.data();
    }
    // Remembered so that the refresh leaves this part out and does not cover the 3D picture.
    s->clip = part;
    alphaRleBlit16Clipped(image, s->width, x0, y0, s->alphaFrame.data(), s->alphaLength, part.left, part.top,
                          part.right, std::min<int>(part.bottom, rows - 1));
}

}  // namespace

// The rectangle is in screen coordinates with inclusive edges. Sprites without a drawn frame, or
// outside the rectangle, are skipped.
void movieSpritesDraw(const Rect32* rect)
{
    if (!optionOn() || rect == nullptr) {
        return;
    }
    const bool device = screen_get_bits() == 16;
    for (MovieSprite* s : g_sprites) {
        if (!s->captured || s->pixels == nullptr) {
            continue;
        }
        Rect32 r{};
        if (win_get_rect(windowGetId(s->window), &r) != 0) {
            continue;
        }
        const int x0 = r.left + s->x;
        const int y0 = r.top + s->y;
        const int left = std::max<int>(rect->left, x0);
        const int top = std::max<int>(rect->top, y0);
        const int right = std::min<int>(rect->right, x0 + s->width - 1);
        const int bottom = std::min<int>(rect->bottom, y0 + s->height - 1);
        if (left > right || top > bottom) {
            continue;
        }
        if (device) {
            drawOnDevice(s, x0, y0, Rect32{left - x0, top - y0, right - x0, bottom - y0});
            continue;
        }
        // Drawn again into the window's picture, which the refresh then shows whole.
        restoreBackground(s);
        composite(s);
        s->clip = Rect32{0, 0, -1, -1};
        s->needsRefresh = true;
    }
}

void movieSpritesRefresh()
{
    for (MovieSprite* s : g_sprites) {
        if (!s->needsRefresh) {
            continue;
        }
        s->needsRefresh = false;
        Rect32 r{};
        if (win_get_rect(windowGetId(s->window), &r) != 0) {
            continue;
        }
        const int x0 = r.left + s->x;
        const int y0 = r.top + s->y;
        const Rect32& c = s->clip;
        // The four strips around the clip: above, left, right and below. For a 100 by 80 sprite at
        // 0,0 with clip 10,20..59,49 they are 0,0..99,19, then 0,20..9,49, then 60,20..99,49 and
        // 0,50..99,79. A clip over the whole sprite leaves them all empty.
        const Rect32 strips[4] = {
            {x0, y0, x0 + s->width - 1, y0 + c.top - 1},
            {x0, y0 + c.top, x0 + c.left - 1, y0 + c.bottom},
            {x0 + c.right + 1, y0 + c.top, x0 + s->width - 1, y0 + c.bottom},
            {x0, y0 + c.bottom + 1, x0 + s->width - 1, y0 + s->height - 1},
        };
        const bool noClip = c.right < c.left || c.bottom < c.top;
        if (noClip) {
            const Rect32 whole{x0, y0, x0 + s->width - 1, y0 + s->height - 1};
            win_refresh_screen_rect(&whole);
            continue;
        }
        for (const Rect32& strip : strips) {
            if (strip.left <= strip.right && strip.top <= strip.bottom) {
                win_refresh_screen_rect(&strip);
            }
        }
    }
}

void movieSpritesHide()
{
    // Top sprite first: its saved background may hold pixels of sprites below it, which their own
    // restores then remove. The captured mark stays, so the next frame is drawn over the same
    // saved background.
    for (auto it = g_sprites.rbegin(); it != g_sprites.rend(); ++it) {
        if ((*it)->captured) {
            restoreBackground(*it);
        }
    }
}

// Drops time gathered during a pause in updating, so that sprites do not skip ahead to catch up.
void movieSpritesResetTiming()
{
    for (MovieSprite* s : g_sprites) {
        s->accumulator = frameTime(s);
    }
}

// The text belongs to the sprite: chaining may change it and closing frees it.
const char* movieSpriteMovie(const MovieSprite* sprite)
{
    return sprite != nullptr ? sprite->movieName.c_str() : nullptr;
}

int movieSpriteIsPaused(const MovieSprite* sprite)
{
    return sprite != nullptr && (sprite->state & kPaused) != 0 ? 1 : 0;
}

// Counts decoded frames, including those skipped as late, and goes on counting across chained
// movies.
int movieSpriteFrames(const MovieSprite* sprite)
{
    return sprite != nullptr ? sprite->frames : 0;
}

int movieSpriteCount()
{
    return static_cast<int>(g_sprites.size());
}
