/*
 * Plays movie files through the MVE player, one at a time, into a window's buffer or directly onto
 * the screen. The flags are set first, a start call opens the file and hooks up one of two show
 * functions, and movieStep then has to be called repeatedly: it advances the player, which calls
 * back with each frame, and draws the subtitles due. Show functions can't end the movie
 * themselves; they raise a bit in the shared state that the next step acts on. movieEnd saves the
 * last frame, releases everything and clears the flags, so each movie needs them set again.
 */
#include "game/sound/movie.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/tracked.h"
#include "game/sound/sound.h"
#include "host/host_d3d.h"
#include "mve/mve_player.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/draw.h"
#include "zwk/font.h"
#include "zwk/screen.h"
#include "zwk/screen_dd.h"
#include "zwk/win.h"

namespace {

// Bits of MovieState::settings. The first two are raised during playback and end the movie at the
// next movieStep; the others are chosen through movieSetFlags.
constexpr int kBlitFailed = 0x01;
constexpr int kStopRequested = 0x02;
constexpr int kDirect = 0x04;
constexpr int kCentred = 0x08;
constexpr int kSubtitles = 0x10;
constexpr int kPaletteFrozen = 0x20;

// x, y, width, height.
struct Box {
    int x;
    int y;
    int w;
    int h;
};

struct Subtitle {
    int frame;
    std::string text;
};

// Window, file, subtitles and settings belong to one movie and are reset by movieEnd. Callbacks,
// font, sound and volume carry over to the next one.
struct MovieState {
    int settings = 0;
    bool scaled = false;
    bool playing = false;
    int window = -1;
    Box target{};  // inside the window
    // Started with movieStartInBox, where a scaled frame may be narrower than the target.
    bool box = false;
    DbFile* file = nullptr;
    std::vector<Subtitle> subtitles;
    size_t nextSubtitle = 0;
    // The last frame shown.
    HostSurface* surface = nullptr;
    int rowBytes = 0;
    int rows = 0;
    // In screen coordinates after directShow, in the frame's own after bufferedShow.
    Box shownArea{};
    int updatedX = 0;
    int updatedY = 0;
    // The copy of the last frame.
    std::vector<uint8_t> last;
    int lastRowBytes = 0;
    int lastRows = 0;
    Box lastArea{};
    int font = -1;
    int bandHeight = 0;
    MovieDirectBlitFn directBlit = nullptr;
    MovieFrameFn frameCallback = nullptr;
    std::vector<uint8_t> overlay;  // the copy the frame callback draws on
    MovieNameMapFn mapper = nullptr;
    int sound = 1;
    int volume = 32767;
};
MovieState g_movie;

void* movieAlloc(uint32_t size)
{
    return std::malloc(size);
}

void movieFree(void* block)
{
    std::free(block);
}

// The player's read callback: 1 only when the full count arrived, so a short read counts as a
// failure.
int readFile(void* context, void* buffer, uint32_t count)
{
    return db_fread(buffer, 1, count, static_cast<DbFile*>(context)) == count ? 1 : 0;
}

void applyPalette(const uint8_t* palette, int first, int count)
{
    if (count == 0 || (g_movie.settings & kPaletteFrozen) != 0) {
        return;
    }
    // The player's table starts at colour 0, hence the offset of three bytes a colour. The last
    // index is inclusive: first 10 and count 5 set 10 to 14.
    color_set_palette_range(palette + first * 3, first, first + count - 1);
}

int neverAbort()
{
    return 0;
}

// Nearest-neighbour copy of a rows x rowBytes frame into a w x h rectangle.
void scaleInto(const uint8_t* src, int srcPitch, int srcW, int srcH, uint8_t* dst, int dstPitch, int w, int h)
{
    // One byte is one pixel, so a row's bytes are also its width. Rows and columns are picked by
    // integer division: 240 rows into 480 show each source row twice.
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y * srcH / h) * srcPitch;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        if (w == srcW) {
            std::memcpy(d, s, static_cast<size_t>(w));
        } else {
            for (int x = 0; x < w; ++x) {
                d[x] = s[x * srcW / w];
            }
        }
    }
}

// Each row stretched 3 to 4: a b c gives a b c c.
void stretchInto(const uint8_t* src, int srcPitch, int srcW, int rows, uint8_t* dst, int dstPitch)
{
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        // Writes srcW + srcW / 3 bytes a row, 426 for 320; bufferedShow checks that the target has
        // room for them.
        int o = 0;
        for (int x = 0; x < srcW; ++x) {
            d[o++] = s[x];
            if (x % 3 == 2) {
                d[o++] = s[x];
            }
        }
    }
}

// Turns the target from window to screen coordinates. Right and bottom are inclusive: a window at
// 100 with a target at 10, 320 wide, refreshes columns 110 to 429.
void refreshTarget()
{
    Rect32 r{};
    if (win_get_rect(g_movie.window, &r) != 0) {
        return;
    }
    const Box& t = g_movie.target;
    const Rect32 area{r.left + t.x, r.top + t.y, r.left + t.x + t.w - 1, r.top + t.y + t.h - 1};
    win_refresh_screen_rect(&area);
}

// The locked frame as the output reads it: with a frame callback, the copy it drew on.
const uint8_t* framePixels(const HostSurfaceDesc& d)
{
    const auto* pixels = static_cast<const uint8_t*>(d.pixels);
    if (g_movie.frameCallback == nullptr || d.pitch <= 0 || d.height <= 0) {
        return pixels;
    }
    // The callback draws on a copy, so the player's surface stays as decoded, and the frame saved
    // by movieEnd doesn't show those drawings. The copy only grows, and its contents last until
    // the next frame.
    const size_t size = static_cast<size_t>(d.pitch) * static_cast<size_t>(d.height);
    if (g_movie.overlay.size() < size) {
        g_movie.overlay.resize(size);
    }
    std::memcpy(g_movie.overlay.data(), pixels, size);
    g_movie.frameCallback(g_movie.overlay.data(), d.pitch, d.height);
    return g_movie.overlay.data();
}

// The show function for window playback: it copies or stretches the locked frame into the window's
// buffer and refreshes that part of the screen.
int bufferedShow(HostSurface* surface, int rowBytes, int rows, int ux, int uy, int uw, int uh, int, int)
{
    if (g_movie.window < 0) {
        return -1;
    }
    // Kept for movieEnd, which copies the last frame from this surface, and for the placing of the
    // subtitles.
    g_movie.surface = surface;
    g_movie.rowBytes = rowBytes;
    g_movie.rows = rows;
    g_movie.updatedX = ux;
    g_movie.updatedY = uy;
    g_movie.shownArea = {ux, uy, uw, uh};
    HostSurfaceDesc d{};
    const int locked = host_surface_lock(surface, &d);
    if (locked != kHostOk) {
        return locked;
    }
    uint8_t* buffer = win_get_buffer(g_movie.window);
    const int pitch = win_get_width(g_movie.window);
    const int winH = win_get_height(g_movie.window);
    const Box& t = g_movie.target;
    const uint8_t* src = framePixels(d);
    // The copies below don't clip, so the whole target has to lie inside the window. Otherwise
    // nothing is written and the movie ends at the next step.
    bool ok = buffer != nullptr && t.x >= 0 && t.y >= 0 && t.x + t.w <= pitch && t.y + t.h <= winH;
    if (ok) {
        uint8_t* dst = buffer + static_cast<ptrdiff_t>(t.y) * pitch + t.x;
        if (!g_movie.scaled) {
            scaleInto(src, d.pitch, rowBytes, rows, dst, pitch, t.w, t.h);
        } else {
            // Four thirds rounded up: a 320-pixel row needs 427 in a box, while a window target
            // must be exactly 426 wide. Only the width is stretched; rows beyond the target's
            // height are left out.
            const int wide = (rowBytes * 4 + 2) / 3;
            ok = g_movie.box ? t.w >= wide : t.w == rowBytes * 4 / 3;
            if (ok) {
                stretchInto(src, d.pitch, rowBytes, std::min(rows, t.h), dst, pitch);
            }
        }
    }
    if (ok) {
        refreshTarget();
    } else {
        // Only noted here, so that the surface is still unlocked below and the player isn't
        // stopped from inside its own callback.
        g_movie.settings |= kBlitFailed;
    }
    return host_surface_unlock(surface);
}

// The default direct blit: the frame's area (clipped to the frame) onto the screen, through the
// screen's blit of the current mode (8-bit pixels as they are, or through the colour table).
int defaultBlit(const uint8_t* pixels, int pitch, int surfaceRows, int x, int y, int width, int rows, int sx,
                int sy)
{
    // With a pitch of 320, an area at x 300 that is 40 wide is cut to 20. An area wholly outside
    // the frame draws nothing and counts as success.
    const int w = std::min(width, pitch - x);
    const int h = std::min(rows, surfaceRows - y);
    if (w <= 0 || h <= 0) {
        return 0;
    }
    ScreenBlitFn blit = screen_blit != nullptr ? screen_blit : screen_show_rect;
    return blit(pixels, pitch, surfaceRows, x, y, w, h, sx, sy);
}

// The show function for direct playback: it works out the frame's place on the screen and passes
// the pixels to the installed blit or to defaultBlit.
int directShow(HostSurface* surface, int rowBytes, int rows, int ux, int uy, int uw, int uh, int, int)
{
    Rect32 r{};
    if (g_movie.window < 0 || win_get_rect(g_movie.window, &r) != 0) {
        return -1;
    }
    g_movie.surface = surface;
    g_movie.rowBytes = rowBytes;
    g_movie.rows = rows;
    g_movie.updatedX = ux;
    g_movie.updatedY = uy;
    const int frameW = g_movie.scaled ? rowBytes * 4 / 3 : uw;
    const int frameH = uh;
    int left = r.left + g_movie.target.x;
    int top = r.top + g_movie.target.y;
    if ((g_movie.settings & kCentred) != 0) {
        // The window's edges are inclusive, hence the first + 1; the second rounds the half up. A
        // frame 320 wide in a window from 0 to 639 gets (640 - 320 + 1) / 2 = 160.
        left = r.left + (r.right - r.left + 1 - frameW + 1) / 2;
        top = r.top + (r.bottom - r.top + 1 - frameH + 1) / 2;
    }
    g_movie.shownArea = {left, top, frameW, frameH};
    HostSurfaceDesc d{};
    const int locked = host_surface_lock(surface, &d);
    if (locked != kHostOk) {
        return locked;
    }
    const uint8_t* px = framePixels(d);
    if (g_movie.directBlit != nullptr) {
        g_movie.directBlit(px, d.pitch, d.height, ux, uy, rowBytes, rows, left, top);
    } else {
        defaultBlit(px, d.pitch, d.height, ux, uy, rowBytes, rows, left, top);
    }
    return host_surface_unlock(surface);
}

// Reads the subtitle file that the name mapper gives for the movie's name. Entries are kept in
// file order, and showSubtitles only moves forwards, so the file has to list its frames in rising
// order.
void loadSubtitles(const char* file)
{
    g_movie.subtitles.clear();
    g_movie.nextSubtitle = 0;
    const char* name = g_movie.mapper != nullptr ? g_movie.mapper(file) : file;
    debugPrintf("Opening subtitle file %s\n", name);
    DbFile* f = trackedDbOpen(name, "r", __FILE__, __LINE__);
    if (f == nullptr) {
        debugPrintf("Couldn't open subtitle file %s\n", name);
        // Without a file the movie still plays, just without subtitles.
        g_movie.settings &= ~kSubtitles;
        return;
    }
    char line[260];
    while (db_fgets(line, sizeof line, f) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
        const char* colon = std::strchr(line, ':');
        if (colon == nullptr) {
            debugPrintf("subtitle: couldn't parse %s\n", line);
            continue;
        }
        // "120:Hello" becomes frame 120 with the text "Hello"; atoi stops at the colon. Later
        // colons belong to the text.
        g_movie.subtitles.push_back({std::atoi(line), colon + 1});
    }
    trackedDbClose(f);
    debugPrintf("Read %d subtitles\n", static_cast<int>(g_movie.subtitles.size()));
    // The band fits the subtitles' own font.
    const int saved = font_get_current();
    if (g_movie.font >= 0) {
        font_select(g_movie.font);
    }
    // Two pixels above and two below the text, which showSubtitles draws at top + 2.
    g_movie.bandHeight = font_height() + 4;
    font_select(saved);
}

// Draws the entries whose frame number has been reached, in a black band below the picture. A text
// stays up until the next entry is due.
void showSubtitles()
{
    if ((g_movie.settings & kSubtitles) == 0 || g_movie.nextSubtitle >= g_movie.subtitles.size()) {
        return;
    }
    int shown = 0;
    GetMovieFrameCounts(&shown, nullptr);
    Rect32 r{};
    if (win_get_rect(g_movie.window, &r) != 0) {
        return;
    }
    const Box& a = g_movie.shownArea;
    const int screenH = 480;
    // Centres the band between the picture's lower edge and row 480. A picture at y 90, 300 high,
    // with a band of 20 gives 390 + (480 - 300 - 90 - 20) / 2 = 425.
    int top = a.y + a.h + (screenH - a.h - a.y - g_movie.bandHeight) / 2;
    if ((g_movie.settings & kDirect) != 0) {
        top -= r.top;  // the band is drawn in the window
    }
    const int winW = win_get_width(g_movie.window);
    const int winH = win_get_height(g_movie.window);
    const int height = std::min(g_movie.bandHeight, winH - top);
    // With no room in the window the entries are not used up, and the next step tries again.
    if (top < 0 || height <= 0) {
        return;
    }
    const int colour = color_index_of_rgb555(31 << 10 | 31 << 5 | 31) | 0x2000000;
    // When frames were skipped, several entries may be due at once. Each wipes the band before
    // drawing, so the last one remains.
    while (g_movie.nextSubtitle < g_movie.subtitles.size() && shown >= g_movie.subtitles[g_movie.nextSubtitle].frame) {
        const int saved = font_get_current();
        win_fill_rect(g_movie.window, 0, top, winW, height, 0);
        if (g_movie.font >= 0) {
            font_select(g_movie.font);
        }
        const std::string& text = g_movie.subtitles[g_movie.nextSubtitle].text;
        // Text wider than the window starts at its left edge instead of at a negative position.
        const int x = std::max(0, (winW - font_text_width(text.c_str())) / 2);
        win_print_text(g_movie.window, text.c_str(), winW - x, x, top + 2, colour);
        const Rect32 band{r.left, r.top + top, r.left + winW - 1, r.top + top + height - 1};
        win_refresh_screen_rect(&band);
        ++g_movie.nextSubtitle;
        font_select(saved);
    }
}

// Common part of both start calls: 0 when the movie runs, 1 when one is already playing or the
// file is missing.
int start(int window, const char* file, const Box& target, bool box)
{
    if (g_movie.playing) {
        return 1;
    }
    // Cleared before the file is tried, so the former movie's last frame is lost even when this
    // start fails.
    g_movie.last.clear();
    g_movie.file = trackedDbOpen(file, "rb", __FILE__, __LINE__);
    if (g_movie.file == nullptr) {
        debugPrintf("Couldn't find movie file %s\n", file);
        return 1;
    }
    g_movie.playing = true;
    g_movie.window = window;
    g_movie.settings &= ~kBlitFailed;
    g_movie.surface = nullptr;
    g_movie.target = target;
    g_movie.box = box;
    // Has to follow the setting of the flags, which loadSubtitles may change when there is no
    // subtitle file.
    if ((g_movie.settings & kSubtitles) != 0) {
        loadSubtitles(file);
    }
    SetMovieDirectDraw(screen_get_direct_draw());
    SetMovieAbortFunction(neverAbort);
    if ((g_movie.settings & kDirect) != 0) {
        Rect32 r{};
        win_get_rect(window, &r);
        SetMovieShowFrameFunction(directShow);
        debugPrintf("Direct ");
        // In direct mode the player is given the screen position. In buffered mode it gets 0, 0,
        // because bufferedShow adds the target's place itself.
        PrepMovie(g_movie.file, r.left + target.x, r.top + target.y, 0);
    } else {
        SetMovieShowFrameFunction(bufferedShow);
        debugPrintf("Buffered ");
        PrepMovie(g_movie.file, 0, 0, 0);
    }
    debugPrintf("Playing at (%d, %d)   %s\n", target.x, target.y, g_movie.scaled ? "scaled" : "not scaled");
    return 0;
}

}  // namespace

void movieInit(int sound)
{
    SetMovieMemoryFunctions(movieAlloc, movieFree);
    // Sound is on only when asked for and when the sound layer has a DirectSound object to share.
    g_movie.sound = sound != 0 && soundGetDirectSound() != nullptr ? 1 : 0;
    SetMovieSoundObject(g_movie.sound != 0 ? soundGetDirectSound() : nullptr);
    SetMovieDirectDraw(screen_get_direct_draw());
    SetMoviePaletteFunction(applyPalette);
    SetMovieScreen(640, 480, 480, 0, 0, 0, 0, 0, 1);
    SetMovieReadFunction(readFile);
    SetMovieVolume(soundVolumeToDecibels(g_movie.volume));
}

void movieShutdown()
{
    // Comes first because ending a running movie fills the last-frame copy, which is then dropped
    // below.
    movieEnd(1);
    FreeMovieMemory();
    g_movie.last.clear();
    g_movie.last.shrink_to_fit();
    g_movie.frameCallback = nullptr;
    g_movie.overlay.clear();
    g_movie.overlay.shrink_to_fit();
}

void movieEnableSound(int on)
{
    g_movie.sound = on != 0 ? 1 : 0;
    SetMovieSoundObject(on != 0 ? soundGetDirectSound() : nullptr);
}

int movieSoundEnabled()
{
    return g_movie.sound;
}

// Call it before the start, which picks the show function and loads the subtitles by these bits. 1
// is scaled, 2 direct at the target, 4 direct and centred (it wins over 2), 8 subtitles, 0x10
// leaves the palette alone.
int movieSetFlags(int flags)
{
    // The stop and failure bits are left out of the mask, so a pending end survives a change of
    // flags.
    g_movie.settings &= ~(kDirect | kCentred | kSubtitles | kPaletteFrozen);
    if ((flags & 4) != 0) {
        g_movie.settings |= kDirect | kCentred;
    } else if ((flags & 2) != 0) {
        g_movie.settings |= kDirect;
    }
    g_movie.scaled = (flags & 1) != 0;
    // Only direct playback sets the player's scale mode; in a window, stretchInto does the
    // widening.
    if ((g_movie.settings & kDirect) != 0) {
        SetMovieScaleMode(g_movie.scaled ? 3 : 4);
    }
    if ((flags & 8) != 0) {
        g_movie.settings |= kSubtitles;
    }
    if ((flags & 0x10) != 0) {
        g_movie.settings |= kPaletteFrozen;
    }
    return 0;
}

void movieSetSubtitleFont(int font)
{
    g_movie.font = font;
}

int movieGetSubtitleFont()
{
    return g_movie.font;
}

void movieSetNameMapper(MovieNameMapFn mapper)
{
    g_movie.mapper = mapper;
}

void movieSetFrameCallback(MovieFrameFn callback)
{
    g_movie.frameCallback = callback;
}

void movieSetDirectBlit(MovieDirectBlitFn blit)
{
    g_movie.directBlit = blit;
}

int movieStartInWindow(int window, const char* file)
{
    if (g_movie.playing || file == nullptr) {
        return 1;
    }
    // Without a box, scaled playback demands an exact fit: a 320-pixel frame needs a window 426
    // wide.
    return start(window, file, Box{0, 0, win_get_width(window), win_get_height(window)}, false);
}

int movieStartInBox(int window, const char* file, int x, int y, int width, int height)
{
    if (g_movie.playing || file == nullptr) {
        return 1;
    }
    return start(window, file, Box{x, y, width, height}, true);
}

// Advances the movie once. A stop request or a failed blit is handled before the player runs
// again, so a failure during one step ends the movie in the next.
void movieStep()
{
    if (!g_movie.playing) {
        return;
    }
    if ((g_movie.settings & kStopRequested) != 0) {
        debugPrintf("Movie aborted\n");
        movieEnd(1);
        return;
    }
    if ((g_movie.settings & kBlitFailed) != 0) {
        debugPrintf("Movie error\n");
        movieEnd(1);
        return;
    }
    if (StepMovie() == kMovieEnd) {
        movieEnd(1);
        // movieEnd has reset the window and the subtitles, so there is nothing left to draw on.
        return;
    }
    showSubtitles();
}

// Only leaves a mark for the next movieStep. With no movie playing it is ignored, so an old
// request can't stop the next one.
void movieRequestAbort()
{
    if (g_movie.playing) {
        g_movie.settings |= kStopRequested;
    }
}

// Ends the movie and releases what start took; a second call does nothing. With stopPlayer 0
// StopMovie is skipped, but the player's memory is freed all the same.
void movieEnd(int stopPlayer)
{
    if (!g_movie.playing) {
        return;
    }
    int shown = 0;
    int dropped = 0;
    GetMovieFrameCounts(&shown, &dropped);
    debugPrintf("Frames %d, dropped %d\n", shown, dropped);
    g_movie.last.clear();
    // The last frame is copied before the player stops and frees its memory, while the surface can
    // still be locked.
    if (g_movie.surface != nullptr) {
        HostSurfaceDesc d{};
        if (host_surface_lock(g_movie.surface, &d) == kHostOk) {
            // From the updated area's corner, clipped to the frame.
            const int x = std::clamp(g_movie.updatedX, 0, g_movie.rowBytes);
            const int y = std::clamp(g_movie.updatedY, 0, g_movie.rows);
            // A 320 x 200 frame last updated at 16, 8 leaves 304 x 192 pixels. They are stored
            // without the surface's pitch, so the saved row length equals the width.
            const int w = g_movie.rowBytes - x;
            const int h = g_movie.rows - y;
            g_movie.last.resize(static_cast<size_t>(w) * h);
            for (int r = 0; r < h; ++r) {
                std::memcpy(g_movie.last.data() + static_cast<size_t>(r) * w,
                            static_cast<const uint8_t*>(d.pixels) + static_cast<ptrdiff_t>(y + r) * d.pitch + x,
                            static_cast<size_t>(w));
            }
            g_movie.lastRowBytes = w;
            g_movie.lastRows = h;
            g_movie.lastArea = g_movie.shownArea;
            host_surface_unlock(g_movie.surface);
        } else {
            debugPrintf("Couldn't lock movie surface\n");
        }
    }
    if (stopPlayer != 0) {
        StopMovie();
    }
    FreeMovieMemory();
    // The file closes after the player, which reads from it through readFile.
    trackedDbClose(g_movie.file);
    g_movie.file = nullptr;
    g_movie.subtitles.clear();
    g_movie.surface = nullptr;
    // Both show functions refuse a negative window, so a late frame callback draws nothing.
    g_movie.window = -1;
    g_movie.playing = false;
    g_movie.box = false;
    g_movie.scaled = false;
    g_movie.settings = 0;
}

int movieIsPlaying()
{
    return g_movie.playing ? 1 : 0;
}

// The volume is kept even while sound is off, when the player isn't told; movieInit hands the
// stored value over.
void movieSetVolume(int volume)
{
    g_movie.volume = volume;
    if (g_movie.sound != 0) {
        SetMovieVolume(soundVolumeToDecibels(volume));
    }
}

int movieGetVolume()
{
    return g_movie.volume;
}

int movieGetLastFrame(const uint8_t** pixels, int* rowBytes, int* rows, int* left, int* top, int* width,
                      int* height)
{
    // Empty during playback, since start clears the copy and movieEnd fills it. On 0 the outputs
    // are left untouched; otherwise the pixels still belong to the module and last until the next
    // start, movie end or shutdown.
    if (g_movie.last.empty()) {
        return 0;
    }
    *pixels = g_movie.last.data();
    *rowBytes = g_movie.lastRowBytes;
    *rows = g_movie.lastRows;
    *left = g_movie.lastArea.x;
    *top = g_movie.lastArea.y;
    *width = g_movie.lastArea.w;
    *height = g_movie.lastArea.h;
    return 1;
}
