/*
 * Plays three full-screen shows, each in a loop of its own that polls windowGetInput. creditsRun
 * loads captions and names into the global g_credits, and creditsFrameOverlay, called for each
 * movie frame or directly over black, advances the frame count there and sets done when the names
 * have run out. creditsSlideshow keeps its state in a local Slideshow and TextRun, mixing each new
 * picture into a work buffer and redrawing the text over it. closingSlidesRun shows numbered
 * pictures until one is missing. The first two read their text through creditsReadLines, and
 * whatever a show pauses or hides it must restore on its way out.
 */
#include "game/ui/credits.h"

#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/clock.h"
#include "game/base/flic.h"
#include "game/base/fontmgr.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/driver.h"
#include "game/sound/mousemgr.h"
#include "game/sound/movie.h"
#include "game/sound/moviespr.h"
#include "game/sound/music.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/winmgr.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/input.h"
#include "zwk/memory.h"
#include "zwk/win.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kCaptionFont = 106;
constexpr int kListFont = 104;
// Height of the slideshow's scratch band. draw_part needs the font height plus 2, so fonts up to
// 24 rows fit.
constexpr int kBandRows = 26;

// list_top is the first name still on screen, and list_start is the frame after which the names
// begin to rise. frame counts overlay calls, not movie frames, so it runs on when the movie starts
// again.
struct Credits {
    CreditsCaption* first = nullptr;
    CreditsCaption* current = nullptr;
    int frame = 0;
    char** list = nullptr;
    int list_count = 0;
    int list_top = 0;
    int list_start = 0;
    int done = 0;
};

Credits g_credits;
int g_closing_running = 0;

// Strips both characters of a CR LF ending, so a blank line becomes empty and ends the readers
// below.
void strip_line_end(char* line)
{
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
        line[--n] = '\0';
    }
}

int caption_colour()
{
    return color_index_of_rgb555((30u << 10) | (18u << 5) | 7u);
}

// Draws a text into an 8-bit frame at (x, y), cut to the frame: nothing outside it is touched.
void draw_clipped(uint8_t* pixels, int width, int height, const char* text, int x, int y, float alpha)
{
    // Text that would cross the bottom edge is dropped whole, while text too wide is cut: at x 20
    // in a 640 frame, 620 pixels remain.
    if (x < 0 || y < 0 || x >= width || y + font_height() > height || alpha <= 0.0f) {
        return;
    }
    fontDrawTextBlend8(pixels + static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x), text,
                       width - x, width, caption_colour(), alpha > 1.0f ? 1.0f : alpha);
}

// Clearing the pointer and count matters as much as freeing, because the overlay may still be
// called afterwards.
void free_list()
{
    creditsFreeLines(g_credits.list, g_credits.list_count);
    g_credits.list = nullptr;
    g_credits.list_count = 0;
}

}  // namespace

// Appends at the end, so captions keep their file order, which creditsFrameOverlay relies on. The
// text is copied with mem_strdup and must go back through mem_free, while the node itself uses
// malloc and free.
void creditsAddCaption(const char* text, int start, int end, int x, int y)
{
    auto* c = static_cast<CreditsCaption*>(std::malloc(sizeof(CreditsCaption)));
    if (c == nullptr) {
        return;
    }
    *c = CreditsCaption{mem_strdup(text), start, end, x, y, nullptr};
    CreditsCaption** tail = &g_credits.first;
    // Walks the links rather than the nodes, so an empty list needs no special case: tail then
    // points at g_credits.first.
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = c;
    if (g_credits.current == nullptr) {
        g_credits.current = g_credits.first;
    }
}

int creditsReadCaptions(const char* file)
{
    DbFile* f = db_fopen(file, "rt");
    if (f == nullptr) {
        return 0;
    }
    int count = 0;
    char line[257];
    while (db_fgets(line, sizeof line, f) != nullptr) {
        strip_line_end(line);
        if (line[0] == '\0') {
            break;
        }
        int start = 0;
        int end = 0;
        int x = 0;
        int y = 0;
        const char* text = nullptr;
        if (creditsParseCaption(line, &start, &end, &x, &y, &text) != 0) {
            // text points into line, which the next read overwrites; the copy made by
            // creditsAddCaption is what lasts.
            creditsAddCaption(text, start, end, x, y);
            // Only parsed captions are counted. A line starting with # is passed over silently,
            // and any other that does not parse is logged.
            ++count;
        } else if (line[0] != '#') {
            debug_print("creditsReadCaptions: skipped the line \"%s\"\n", line);
        }
    }
    db_fclose(f);
    return count;
}

void creditsFreeCaptions()
{
    for (CreditsCaption* c = g_credits.first; c != nullptr;) {
        // The link is read before its node is freed.
        CreditsCaption* next = c->next;
        mem_free(c->text);
        std::free(c);
        c = next;
    }
    g_credits.first = nullptr;
    g_credits.current = nullptr;
}

const CreditsCaption* creditsFirstCaption()
{
    return g_credits.first;
}

int creditsReadLines(const char* file, char*** lines)
{
    *lines = nullptr;
    DbFile* f = db_fopen(file, "rt");
    if (f == nullptr) {
        return 0;
    }
    std::vector<char*> read;
    char line[513];
    while (db_fgets(line, sizeof line, f) != nullptr) {
        strip_line_end(line);
        if (line[0] == '\0') {
            break;
        }
        read.push_back(mem_strdup(line));
    }
    db_fclose(f);
    // A file with no lines gives the same result as one that cannot be opened, 0 and a null array,
    // so callers need one test only.
    if (read.empty()) {
        return 0;
    }
    auto** out = static_cast<char**>(std::malloc(read.size() * sizeof(char*)));
    if (out == nullptr) {
        // Without the array nobody could reach the copies, so they are freed here.
        for (char* l : read) {
            mem_free(l);
        }
        return 0;
    }
    std::memcpy(out, read.data(), read.size() * sizeof(char*));
    *lines = out;
    return static_cast<int>(read.size());
}

// Takes a null array with any count, which lets cleanup code call it for lists that were never
// read.
void creditsFreeLines(char** lines, int count)
{
    for (int i = 0; i < count && lines != nullptr; ++i) {
        mem_free(lines[i]);
    }
    std::free(lines);
}

void creditsFrameOverlay(uint8_t* pixels, int width, int height)
{
    Credits& c = g_credits;
    // Done once per run, as creditsRun resets the count to 0 before the first frame.
    if (c.frame == 0) {
        // The captions' colour is looked up in the movie's own palette.
        uint8_t skip[256] = {};
        skip[0] = 1;
        skip[255] = 1;
        color_build_table_from_palette(color_get_palette(), skip);
    }
    ++c.frame;
    // Captions must be in time order, since expired ones are dropped only from the front and the
    // drawing loop stops at the first that has not begun. With start 10 and end 60, a caption is
    // reached in frames 11 to 60.
    while (c.current != nullptr && c.current->end < c.frame) {
        c.current = c.current->next;
    }
    const int saved = font_get_current();
    font_select(kCaptionFont);
    for (const CreditsCaption* cap = c.current; cap != nullptr && cap->start < c.frame; cap = cap->next) {
        draw_clipped(pixels, width, height, cap->text, cap->x, cap->y, creditsCaptionOpacity(*cap, c.frame));
    }
    if (c.list_start != -1 && c.list_start < c.frame) {
        font_select(kListFont);
        // Tested before the lines are drawn, so done is set one frame after the last name has
        // passed the top, or at once for an empty list.
        if (c.list_top >= c.list_count) {
            c.done = 1;
        }
        for (int i = c.list_top; i < c.list_count; ++i) {
            // Names are 12 pixels apart and rise one pixel per frame. With height 480 and
            // list_start 100, frame 101 puts name 0 at 419 and name 1 at 431; name 0 falls below
            // 10 at frame 511 and list_top becomes 1.
            const int y = 12 * i - 60 - c.frame + c.list_start + height;
            if (y < 10) {
                c.list_top = i + 1;
                continue;
            }
            // Names still below the frame also come here, and draw_clipped drops them.
            draw_clipped(pixels, width, height, c.list[i], 20, y, creditsListOpacity(y, height));
        }
    }
    font_select(saved);
}

// The palette push and both pauses happen even when no window can be made, so movieScreenClose has
// to be called in either case.
MovieScreen movieScreenOpen()
{
    color_push_palette();
    flicSetAllPaused(1);
    interpretPause(0);
    // Braced initialisers run left to right, so the current window is remembered before the new
    // one is created.
    MovieScreen screen{windowGetCurrent(), windowCreate("movie window", 0, 0, 640, 480, 0, 20), false};
    if (screen.slot >= 0) {
        windowSelectIndex(screen.slot);
        windowShow();
        windowDraw();
        // Recorded in activated so that closing switches the dialog off only if it was switched on
        // here.
        if (dialogIsActive() == 0) {
            dialogSetActive(1);
            screen.activated = true;
        }
        mouseHide();
    }
    return screen;
}

void movieScreenClose(const MovieScreen& screen)
{
    if (screen.slot >= 0) {
        // The movie is told to stop and stepped while its window still exists; the callback and
        // the window go after that.
        movieRequestAbort();
        movieStep();
        movieSetFrameCallback(nullptr);
        input_flush();
        mouseShow();
        if (screen.activated) {
            dialogSetActive(0);
        }
        color_restore_palette();
        windowDelete("movie window");
    }
    windowSelectIndex(screen.remembered);
    windowShow();
    windowDraw();
    // The animations resume only if this option flag is set, not simply because they were paused
    // on opening.
    if (optionsFlagIsSet(0x4000) != 0) {
        flicSetAllPaused(0);
    }
    interpretPause(1);
    color_pop_palette();
    color_set_palette(color_get_table_palette());
}

void creditsRun()
{
    mainPauseGame(1);
    dialogSetLineText(0);
    const MovieScreen screen = movieScreenOpen();
    if (screen.slot >= 0) {
        dialogSetMediaWindow("movie window");
        g_credits = Credits{};
        creditsReadCaptions("gfx\\credits\\main.txt");
        // The names wait for the latest caption end, whatever the order in the file; without
        // captions the start stays 0.
        for (const CreditsCaption* cap = g_credits.first; cap != nullptr; cap = cap->next) {
            if (cap->end > g_credits.list_start) {
                g_credits.list_start = cap->end;
            }
        }
        g_credits.list_count = creditsReadLines("gfx\\credits\\qv.txt", &g_credits.list);

        movieSetFlags(4);
        movieSetFrameCallback(creditsFrameOverlay);
        const int id = windowGetId(screen.slot);
        const bool movie = movieStartInWindow(id, "movies\\credits.mve") == 0;
        musicSetSongIndex(25);
        // Without a movie the captions and the list run over black, a frame per input request.
        std::vector<uint8_t> frame(movie ? 0 : static_cast<size_t>(640 * 480));
        for (;;) {
            const int code = windowGetInput();
            if (code == kEscape || code == kSpace || g_credits.done != 0 || mainQuitRequested() != 0) {
                break;
            }
            if (movie) {
                // The movie loops until the names are through. g_credits is left alone here, so
                // captions and names carry on instead of starting over.
                if (movieIsPlaying() == 0) {
                    movieRequestAbort();
                    movieStep();
                    movieSetFlags(20);
                    movieStartInWindow(id, "movies\\credits.mve");
                }
            } else {
                std::fill(frame.begin(), frame.end(), 0);
                creditsFrameOverlay(frame.data(), 640, 480);
                windowCopyBuffer(frame.data(), 640, 480, 640);
                windowDraw();
            }
        }
        musicSetSongIndex(26);
        // The overlay stays registered until movieScreenClose, which steps the movie once more. It
        // copes because both calls leave null pointers and a count of 0, which it takes as nothing
        // to draw.
        creditsFreeCaptions();
        free_list();
        dialogSetMediaWindow(nullptr);
    }
    movieScreenClose(screen);
    mainPauseGame(0);
}

// ---- Slideshow ----

namespace {

// Owns everything it points to. palette_pushed is set only when the push returned 0, so a failed
// push is never popped.
struct Slideshow {
    int window = -1;
    uint8_t* band = nullptr;
    char** pictures = nullptr;
    int picture_count = 0;
    char** lines = nullptr;
    int line_count = 0;
    bool palette_pushed = false;
};

// style changes from line to line within a frame, while first_style keeps the style reached at
// line first. Commands on lines that have scrolled away thus still apply to those after them.
// first_y is the top of line first.
struct TextRun {
    CreditsTextStyle style;
    CreditsTextStyle first_style;
    int first = 0;
    int first_y = 0;
    int speed = 30;
    uint32_t last_step = 0;
};

// Can be called at any stage of setting up, since members not yet filled are skipped, and the
// reset makes a second call do nothing.
void free_slideshow(Slideshow& s)
{
    creditsFreeLines(s.pictures, s.picture_count);
    creditsFreeLines(s.lines, s.line_count);
    std::free(s.band);
    if (s.window >= 0) {
        win_destroy_window(s.window);
    }
    if (s.palette_pushed) {
        color_pop_palette();
    }
    s = Slideshow{};
}

// Draws one part into the window through the scratch band; -1 above the top, 1 below the bottom.
int draw_part(Slideshow& s, const CreditsPart& part, int y, int colour)
{
    char text[512];
    // A part is a length within a longer line, not a terminated string, so it is copied and cut at
    // 511 characters.
    const int n = part.length < 511 ? part.length : 511;
    std::memcpy(text, part.text, static_cast<size_t>(n));
    text[n] = '\0';
    const int w = font_text_width(text) + 2;
    const int h = font_height() + 2;
    const int win_w = win_get_width(s.window);
    const int win_h = win_get_height(s.window);
    if (y + h <= 0) {
        return -1;
    }
    if (y >= win_h) {
        return 1;
    }
    // Text larger than the band is left out, as drawing it would run past the buffer. The 0
    // returned still lets the line scroll like the others.
    if (h > kBandRows || w > win_w) {
        return 0;
    }
    std::memset(s.band, 0, static_cast<size_t>(win_w) * kBandRows);
    font_draw_text(s.band, text, w, win_w, colour);
    int x = part.x;
    // In a box 640 wide, text 200 wide moves right by 220 when centred and by 440 when
    // right-aligned.
    if (part.justify == 1) {
        x += (part.width - w) / 2;
    } else if (part.justify == 2) {
        x += part.width - w;
    }
    if (x < 0) {
        x = 0;
    }
    // Clips at both edges. With h 20, y -5 skips 5 band rows and draws 15 at the window's top; y
    // 470 in a 480 window draws the upper 10.
    const int skip = y < 0 ? -y : 0;
    const int rows = (y + h > win_h ? win_h - y : h) - skip;
    if (rows > 0) {
        windowBlitClipped(s.window, s.band + static_cast<size_t>(skip) * win_w, w, rows, win_w, x, y + skip, true);
    }
    return 0;
}

// One frame of the slideshow text: 1 when every line has scrolled off.
int draw_text(Slideshow& s, TextRun& t, uint32_t now)
{
    t.style = t.first_style;
    int y = t.first_y;
    const int win_w = win_get_width(s.window);
    for (int i = t.first; i < s.line_count; ++i) {
        const char* text = creditsApplyCommands(s.lines[i], &t.style, now);
        // Saved each frame, so when this line scrolls off the next one starts from the style it
        // left.
        if (i == t.first) {
            t.first_style = t.style;
        }
        font_select(t.style.font);
        const int line_h = font_height() + 2;
        CreditsPart parts[8];
        const int count = creditsSplitColumns(text, static_cast<int>(std::strlen(text)), 0, win_w, t.style.justify,
                                              parts, 8);
        const int colour = color_index_of_rgb555(static_cast<uint32_t>((t.style.red << 10) | (t.style.green << 5) |
                                                                       t.style.blue)) |
                           0x2010000;
        int where = 0;
        for (int k = 0; k < count; ++k) {
            where = draw_part(s, parts[k], y, colour);
        }
        // Moving first on and adding the line's height together leaves the remaining lines where
        // they are.
        if (where == -1 && i == t.first) {
            t.first = i + 1;
            t.first_y += line_h;
        } else if (where == 1) {
            break;
        }
        y += line_h;
    }
    if (t.style.holdEnd == 0 && t.first_style.holdEnd == 0) {
        // last_step advances only by the time the whole pixels used, so fractions are not lost. At
        // speed 30, 50 ms give 1 pixel and use 33 ms, leaving 17 for the next call; 20 ms give
        // none and leave last_step as it was.
        const int pixels = static_cast<int>(static_cast<int64_t>(t.speed) * (now - t.last_step) / 1000);
        t.first_y -= pixels;
        t.last_step += static_cast<uint32_t>(pixels * 1000 / t.speed);
    }
    return t.first >= s.line_count ? 1 : 0;
}

// A hold time of 0 means no hold, so this is true only once a hold has been set and its time
// reached.
bool holding_over(const TextRun& t, uint32_t now)
{
    const uint32_t hold = t.style.holdEnd != 0 ? t.style.holdEnd : t.first_style.holdEnd;
    return hold != 0 && now >= hold;
}

}  // namespace

void creditsSlideshow(int holdMs, const char* folder, const char* textFile, const char* pictureList, int song)
{
    Slideshow s;
    s.palette_pushed = color_push_palette() == 0;
    s.window = win_create_window(0, 0, 640, 480, color_index_of_rgb555(0), 20);
    if (s.window < 0) {
        free_slideshow(s);
        return;
    }
    s.band = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(win_get_width(s.window)) * kBandRows, 1));
    char path[300];
    std::snprintf(path, sizeof path, "%s\\%s", folder, pictureList);
    s.picture_count = creditsReadLines(path, &s.pictures);
    if (s.picture_count == 0 || s.band == nullptr) {
        debug_print("Couldn't find file %s\n", path);
        free_slideshow(s);
        return;
    }
    // Swaps each entry with one drawn at random, possibly itself, so the pictures do not follow
    // the file's order.
    for (int i = 0; i < s.picture_count; ++i) {
        const int j = randomNext() % s.picture_count;
        char* swap = s.pictures[i];
        s.pictures[i] = s.pictures[j];
        s.pictures[j] = swap;
    }
    TextRun t;
    // The first line starts with only its top row on the window's last row and rises from there.
    t.first_y = win_get_height(s.window) - 1;
    t.last_step = timeGetMs();
    std::snprintf(path, sizeof path, "%s\\%s", folder, textFile);
    s.line_count = creditsReadLines(path, &s.lines);
    if (s.line_count == 0) {
        debug_print("Couldn't find file %s\n", path);
        free_slideshow(s);
        return;
    }
    uint32_t next_song = timeGetMs() + 90000;
    const int w = win_get_width(s.window);
    const int h = win_get_height(s.window);
    std::vector<uint8_t> work(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // The failing returns above come before the pauses and the hidden mouse, so they need only
    // free_slideshow; from here on everything is undone after the loop.
    const int saved_font = font_get_current();
    mainPauseGame(1);
    mouseHide();
    flicSetAllPaused(1);
    interpretPause(0);
    debug_print("Music play returned %d\n", 0);
    musicSetSongIndex(song);
    // Picks the group of four songs that the rotation below stays in, 1 to 4 or 5 to 8.
    const int base = song >= 5 ? 5 : 1;
    bool ended = false;
    int shown = 0;
    for (int index = 0; !ended; index = (index + 1) % s.picture_count) {
        std::snprintf(path, sizeof path, "%s\\%s", folder, s.pictures[index]);
        int pw = 0;
        int ph = 0;
        uint8_t* picture = imageLoad(path, &pw, &ph);
        if (picture == nullptr) {
            debug_print("Couldn't find file %s\n", path);
            if (shown == 0 || s.picture_count == 1) {
                break;
            }
            // A picture after the first that does not load is passed over.
            continue;
        }
        // The colour table is built from the first picture alone, and the window stays hidden
        // until there is one to show.
        if (shown == 0) {
            color_build_table_from_palette(imageGetLastPalette(), nullptr);
            win_show_window(s.window);
            win_draw_window(s.window);
        }
        ++shown;
        std::vector<uint8_t> fitted(work.size());
        scaleBuffer(fitted.data(), w, h, picture, pw, ph);
        imageFree(picture);
        const uint32_t size = static_cast<uint32_t>(work.size());
        uint32_t position = 0;
        for (uint32_t copied = 0; copied < size && !ended;) {
            for (int k = 0; k < 3000 && copied < size; ++k, ++copied) {
                work[position] = fitted[position];
                // Scatters the dissolve over the picture. For 640 by 480 the size is 307200, which
                // shares no factor with 296323, so each pixel is copied exactly once; another
                // window size would need checking for this. At 3000 pixels a frame it takes 103
                // frames.
                position = static_cast<uint32_t>((static_cast<uint64_t>(position) + 296323u) % size);
            }
            // work holds pictures without text, so copying it wipes the last frame's text before
            // draw_text adds the new.
            std::memcpy(win_get_buffer(s.window), work.data(), work.size());
            ended = draw_text(s, t, timeGetMs()) != 0 || windowGetInput() == kEscape || mainQuitRequested() != 0;
            win_draw_window(s.window);
        }
        const uint32_t shown_at = timeGetMs();
        if (holding_over(t, shown_at)) {
            break;
        }
        // Checked only between pictures, so a change can come later than the 90 or 30 seconds set.
        if (shown_at > next_song) {
            next_song = shown_at + 30000;
            const int now_song = musicGetSongIndex();
            // With base 1 the songs go 1, 3, 2, 4 and then repeat 3, 2, 4; with base 5 they go 5,
            // 7, 6, 8 and so on.
            const int next = now_song == base ? base + 2 : (now_song == base + 3 ? base + 2 : (now_song == base + 1 ? base + 3 : base + 1));
            musicSetSongIndex(next);
        }
        // A hold in the text ends this wait early. Pictures then keep dissolving under the still
        // text until the test above finds the hold over.
        while (!ended && t.style.holdEnd == 0 && timeGetMs() - shown_at < static_cast<uint32_t>(holdMs)) {
            std::memcpy(win_get_buffer(s.window), work.data(), work.size());
            ended = draw_text(s, t, timeGetMs()) != 0 || windowGetInput() == kEscape || mainQuitRequested() != 0;
            win_draw_window(s.window);
        }
    }
    musicStop();
    font_select(saved_font);
    free_slideshow(s);
    mainPauseGame(0);
    interpretPause(1);
    if (optionsFlagIsSet(0x4000) != 0) {
        flicSetAllPaused(0);
    }
    color_set_palette(color_get_table_palette());
    mouseShow();
}

// ---- Closing slides ----

void closingSlidesRun()
{
    const int slot = windowCreate("demo window", 0, 0, 640, 480, 0, 20);
    if (slot < 0) {
        return;
    }
    windowSelectIndex(slot);
    mouseHide();
    // Set only while the loop runs, for code reached through windowGetInput that asks
    // closingSlidesIsRunning.
    g_closing_running = 1;
    int number = 1;
    double last_shown = 0.0;
    // The first slide and the one after a space come at once. The wall clock counts from the
    // start of the process, so "30 seconds after time 0" would hold them back in a short session.
    bool due = true;
    for (;;) {
        // The slide comes before the input: without slides no input is taken, so no frame (and
        // no script) runs during a shut-down that has nothing to show.
        const double now = timeGetSystemSeconds();
        if (due || now - last_shown > 30.0) {
            due = false;
            char name[32];
            // Numbers are padded to two digits, from frame01 upwards. The first that does not load
            // ends the show, so a gap hides the slides after it.
            std::snprintf(name, sizeof name, "dframes\\frame%02d.gfx", number);
            int w = 0;
            int h = 0;
            uint8_t* picture = imageLoad(name, &w, &h);
            if (picture == nullptr) {
                break;
            }
            windowCopyBuffer(picture, w, h, w);
            color_restore_palette();
            color_build_table_from_palette(imageGetLastPalette(), nullptr);
            imageFree(picture);
            windowShow();
            windowDraw();
            last_shown = now;
            ++number;
        }
        const int code = windowGetInput();
        if (code == kEscape) {
            break;
        }
        if (code == kSpace) {
            due = true;
        }
    }
    g_closing_running = 0;
    color_restore_palette();
    mouseShow();
    windowDelete("demo window");
}

int closingSlidesIsRunning()
{
    return g_closing_running;
}
