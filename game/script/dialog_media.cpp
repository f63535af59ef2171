// Media of conversations and messages (voice lines, movies, pictures), the reply and message
// windows, the messages shown outside conversations, the crew-line queue and the message history.
#include "game/script/dialog.h"

#include "game/script/dialog_internal.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/history.h"
#include "game/base/frame.h"
#include "game/base/misc.h"
#include "game/base/driver.h"
#include "game/sound/mousemgr.h"
#include "game/sound/movie.h"
#include "game/sound/moviespr.h"
#include "game/sound/sound.h"
#include "game/sound/voice.h"
#include "engine/viewport.h"
#include "game/ship/ship.h"
#include "game/station/gauge.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_region.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kSpace = 32;
constexpr int kEscape = 27;
// Same width and font number as the list of the history screen (515 pixels, font 100), so a line
// wrapped here fits one row there; change both together.
constexpr int kHistoryWidth = 515;
constexpr int kHistoryFont = 100;

// Travels through voicePlay as the callback value. It holds its own copy of the name because
// g_media.name may be replaced or freed while the line is still playing.
struct VoiceRecord {
    std::string name;
};

// The strings are copies, so whoever queues a line may free its own text at once.
struct CrewLine {
    std::string speaker, text, media;
    int a = 0, b = 0;
};

// Shared with the conversation half through dialog::media(). Its voice field is the slot handed to
// voicePlay, for crew lines as well as for messages, so one pointer tells whether either is
// speaking.
dialog::Media g_media;
std::deque<CrewLine> g_queue;
// Lines that ended while the game was paused, delivered once each on resume.
std::vector<VoiceRecord*> g_parked;
int g_left_was_down = 0;
// Latched by trackMouse and consumed by releasedOver, so one release answers one question only.
int g_left_released = 0;

// True for null, for a zero-length name and for the word "empty" in any letter case.
bool is_empty_name(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return true;
    }
    const char* empty = "empty";
    // Six steps for five letters: the last one compares the terminators, so "emptyroom" is not
    // taken for "empty". A shorter name differs at its own terminator, which ends the loop before
    // it can read past the end.
    for (int i = 0; i < 6; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != empty[i]) {
            return false;
        }
    }
    return true;
}

// db_file_info returns 0 for a file it finds; a name that resolves to nothing counts as absent.
bool file_exists(const std::string& name)
{
    const char* path = mainResolvePath(name.c_str());
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    DbEntry info{};
    return db_file_info(path, &info) == 0;
}

// A movie's file name: a base longer than 8 characters keeps 8 and gives the rest as extension.
std::string movie_file(const char* name)
{
    const std::string base = name;
    // For example "abcdefghijk" gives "abcdefgh.ijk", while "intro" gives "intro.mmf". Characters
    // after the eleventh are dropped.
    if (base.size() > 8) {
        return base.substr(0, 8) + "." + base.substr(8, 3);
    }
    return base + ".mmf";
}

// Names starting with d or g, in either case, are looked up without switching the data path. The
// name must not be null; a zero-length one gives false.
bool voice_in_normal_folders(const char* name)
{
    const int c = std::tolower(static_cast<unsigned char>(name[0]));
    return c == 'd' || c == 'g';
}

bool voice_exists(const char* name)
{
    if (voice_in_normal_folders(name)) {
        return file_exists(std::string(name) + ".msf");
    }
    // The alternative data path is a global switch, so it is set back before returning, whether or
    // not the file was found.
    miscSelectDataPath(1);
    const bool found = file_exists(std::string(name) + ".msf");
    miscSelectDataPath(0);
    return found;
}

void dialog_voice_done(void* value, int status);

// Gives the voice layer the line's file; 1 when it plays.
int start_voice(const char* name, Sound** slot)
{
    // While the layer is inactive nothing is started and no record is made, so no callback will
    // follow; callers that need one call it themselves.
    if (g_media.active == 0) {
        return 0;
    }
    auto* record = new VoiceRecord{name};
    const std::string file = std::string(name) + ".msf";
    if (!voice_in_normal_folders(name)) {
        miscSelectDataPath(1);
    }
    // The path must be resolved while the alternative data path is selected, and voicePlay runs
    // before the switch back for the same reason.
    const char* path = mainResolvePath(file.c_str());
    const int started = voicePlay(path != nullptr ? path : file.c_str(), slot, 6, 8, 0, dialog_voice_done, record);
    if (!voice_in_normal_folders(name)) {
        miscSelectDataPath(0);
    }
    // A line that did not start leaves its record with this function. After a start the record
    // belongs to dialog_voice_done, which passes it on to deliver.
    if (started == 0) {
        delete record;
    }
    return started;
}

// Takes ownership of the record. It is deleted only after the callback, because the callback is
// given a pointer into its name.
void deliver(VoiceRecord* record)
{
    if (!record->name.empty()) {
        dialog::callMediaCallback(record->name.c_str());
    }
    delete record;
}

// Acts only on status 1. The voice pointer is cleared first, even when paused, since
// dialogMediaDone reads a started line with a null pointer as finished. Only the script callback
// is held back by a pause, in g_parked, until dialogPumpQueue runs again.
void dialog_voice_done(void* value, int status)
{
    auto* record = static_cast<VoiceRecord*>(value);
    if (status != 1 || record == nullptr) {
        return;
    }
    g_media.voice = nullptr;
    if (mainIsPaused() != 0) {
        g_parked.push_back(record);
        return;
    }
    deliver(record);
}

void set_name(const char* name)
{
    mem_free(g_media.name);
    g_media.name = name != nullptr ? mem_strdup(name) : nullptr;
}

// Chooses by what is on screen and records the way in took, which giveScreenBack needs to undo it.
// The caller sets g_media.screen afterwards; while that is 0, giveScreenBack does nothing.
void take_screen()
{
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        if (windowExists("infobar") != 0) {
            windowDelete("infobar");
        }
        color_push_palette();
        windowPushSelect(g_media.window);
        g_media.took = dialog::kTookWindow;
    } else if (stationScreenIsUp() != 0) {
        stationSetDeviceHold(1);
        g_media.took = dialog::kTookStation;
    } else {
        dialog::takeSpaceScreen(player);
        g_media.took = dialog::kTookSpace;
    }
}

std::string history_text(const char* speaker, const char* text)
{
    return std::string(speaker != nullptr ? speaker : "") + ":  " + (text != nullptr ? text : "");
}

// Waits for the end of a message: Space, Esc, a click, the media, or the time-out.
int wait_message(int seconds, bool no_media)
{
    // Returns 1 for a stop or quit, 2 for a key, 3 for finished media or a click, 4 when there is
    // nothing to wait for and 5 for the time-out.
    const double opened = host_tick_count() / 1000.0;
    for (;;) {
        if (g_media.stop != 0 || mainQuitRequested() != 0) {
            return 1;
        }
        // A voice without a window is still worth waiting for, hence the test on the kind; without
        // it such a line would be cut off at once.
        if (g_media.text_window < 0 && g_media.movie == 0 && g_media.kind != kMediaVoice) {
            return 4;
        }
        const int code = windowGetInput();
        dialog::trackMouse();
        if (code == kSpace || code == kEscape) {
            return 2;
        }
        if (dialogMediaDone(g_media.text_window >= 0 ? 1 : 0) != 0) {
            return 3;
        }
        // The time-out applies only to messages without media. With seconds 5 and an opening at
        // 12.0 the wait ends once the clock passes 17.0; with seconds 0 there is no limit.
        if (no_media && seconds > 0 && host_tick_count() / 1000.0 - opened > seconds) {
            return 5;
        }
    }
}

}  // namespace

namespace dialog {

Media& media()
{
    return g_media;
}

// A release is a change from down to up between two calls, so both states must be sampled:
// skipping calls can lose a short click.
void trackMouse()
{
    const int down = mouse_get_buttons() & 1;
    if (g_left_was_down != 0 && down == 0) {
        g_left_released = 1;
    }
    g_left_was_down = down;
}

// A negative window leaves the release pending. With a real window the release is used up even if
// the pointer lies elsewhere, so an old click cannot close a later window. The pointer position is
// read now, not at the moment of release, and the rectangle's edges count as inside.
int releasedOver(int window)
{
    if (g_left_released == 0 || window < 0) {
        return 0;
    }
    g_left_released = 0;
    Rect32 rect{};
    if (win_get_rect(window, &rect) != 0) {
        return 0;
    }
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    return (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) ? 1 : 0;
}

// Works on the window's buffer only; the caller still has to draw the window. A picture that
// cannot be loaded falls through to the plain colour.
void paintBox(int id, int width, int height, int colour, const char* picture)
{
    if (picture != nullptr) {
        int pw = 0;
        int ph = 0;
        uint8_t* pixels = imageLoadRemapped(picture, &pw, &ph);
        if (pixels != nullptr) {
            bufferFill3x3(pixels, pw, ph, win_get_buffer(id), width, height);
            imageFree(pixels);
            return;
        }
    }
    win_fill_rect(id, 0, 0, width, height, colour);
    if (!settings().reply_colour_set) {
        win_draw_dialog_frame(id);
    }
}

// Returns the negative id unpainted when the window cannot be created, so callers must test it.
int createBox(int x, int y, int w, int h, int colour, const char* picture)
{
    const int id = win_create_window(x, y, w, h, colour, 37);
    if (id >= 0) {
        paintBox(id, w, h, colour, picture);
    }
    return id;
}

// A zero in the reply settings means "work it out here". On a 640 x 480 screen with margins of 7,
// a font height of 10, a title and four lines of text, the width is 300, the height 40 + 14 + 20 =
// 74, x is 170 and a centred y is 203.
int openTextWindow(const char* title, const char* text, int scriptY, int show, int textFlags)
{
    if (title == nullptr && text == nullptr) {
        return -1;
    }
    const Settings& s = settings();
    const int screen_w = windowScreenWidth();
    const int screen_h = windowScreenHeight();
    const int width = s.reply_w != 0 ? s.reply_w : screen_w * 300 / 640;
    const int line = font_height();
    int height = 0;
    if (s.reply_h != 0) {
        height = s.reply_h;
    } else {
        // The wrap width must equal the one given to textPrintWrapped below, or the counted height
        // will not match the printed text.
        const int lines = text != nullptr ? windowCountTextLines(text, width - 2 * s.margin_x, 0) : 0;
        height = lines * line + 2 * s.margin_y + (title != nullptr ? 2 * line : 0);
    }
    if (height > screen_h) {
        height = screen_h;
    }
    int y = 0;
    if (s.reply_y != 0) {
        y = s.reply_y;
    } else if (scriptY == -1) {
        y = height > screen_h ? 0 : (screen_h - height) / 2;
    } else {
        // Script positions are for a screen 480 high: 240 becomes 480 on a screen of 960.
        y = scriptY * screen_h / 480;
    }
    // Moves a window that would run off the bottom back up. The height was limited to the screen
    // before, so y cannot become negative here.
    if (y + height > screen_h) {
        y = screen_h - height;
    }
    const int x = s.reply_x != 0 ? s.reply_x : (screen_w - width) / 2;
    const int colour = s.reply_colour_set ? color_index_of_rgb555(static_cast<uint32_t>(s.reply_colour))
                                          : color_index_of_rgb555((8u << 10) | (8u << 5) | 8u);
    const int id = createBox(x, y, width, height, colour, s.reply_picture);
    if (id < 0) {
        return -1;
    }
    // Only the upper half of the script's flag word is used, which keeps it from disturbing the
    // colour index in the low bits.
    const int ink = windowGetTextColorIndex() | kTextTransparent | (textFlags & 0xFFFF0000);
    int top = s.margin_y;
    if (title != nullptr) {
        textPrintLine(id, title, static_cast<int>(std::strlen(title)), width - 2 * s.margin_x, height, s.margin_x, top,
                      ink, kTextAlignCentre);
        // Two line heights, one for the title and one blank, as reserved in the height above.
        top += 2 * line;
    }
    if (text != nullptr) {
        textPrintWrapped(id, text, width - 2 * s.margin_x, height - top, s.margin_x, top, ink, kTextAlignLeft, 0, 0);
    }
    if (show != 0) {
        win_show_window(id);
        win_draw_window(id);
    }
    return id;
}

// The reset to -1 makes a repeated call do nothing and tells the wait and poll functions that no
// window is left.
void destroyTextWindow()
{
    if (g_media.text_window >= 0) {
        win_destroy_window(g_media.text_window);
        g_media.text_window = -1;
    }
}

void takeSpaceScreen(Ship* player)
{
    // stationLoopEnter belongs to the station framework, so the flag is saved around it and
    // callers of stationScreenIsUp see the same answer as before.
    const int up = stationScreenUp;
    // The mission's keys stay as they were: the session is a conversation's, not a station's.
    const int keys = interpretKeysEnabled();
    stationLoopEnter(player);
    interpretSetKeysEnabled(keys);
    mainCreate3DView(0, 0, 0, 0);
    viewportSetCurrent(nullptr);
    windowRegionDelete(nullptr);
    color_push_palette();
    stationScreenUp = up;
}

void releaseSpaceScreen()
{
    // A ship lost meanwhile took its bridge and its palette with it.
    if (stationLeftForGood == 0) {
        color_pop_palette();
    }
    stationLoopRelease(stationShip);
}

// Undoes take_screen by the way recorded in took, in reverse order: the window selection goes back
// before the palette. With nothing taken it returns at once, so messages can call it whatever
// media they had.
void giveScreenBack()
{
    if (g_media.screen == 0) {
        return;
    }
    switch (g_media.took) {
    case kTookWindow:
        windowPopSelect();
        color_pop_palette();
        break;
    case kTookStation:
        windowDraw();
        stationSetDeviceHold(0);
        break;
    case kTookSpace:
        releaseSpaceScreen();
        break;
    default:
        break;
    }
    g_media.took = kTookNothing;
    if (windowExists("infobar") != 0) {
        windowDelete("infobar");
    }
    windowResetTextColor();
    g_media.screen = 0;
    mouseUpdatePointer();
}

// Calls the procedure set by dialogSetMediaCallback with the media name as its one argument.
// Without a program or a name nothing is called.
void callMediaCallback(const char* name)
{
    if (g_media.callback_program == nullptr || name == nullptr) {
        return;
    }
    ScriptCallArg arg{1, name, 0.0f, 0};
    interpretCallWithArgs(g_media.callback_program, g_media.callback_proc, &arg, 1);
}

// Cancels only when the dialog holds a voice, so a line started by someone else keeps playing.
void freeVoice()
{
    if (g_media.voice != nullptr) {
        voiceCancel();
        g_media.voice = nullptr;
    }
}

// Waiting crew lines and parked callbacks are dropped without being delivered. The window and the
// name must go before the structure is reset, since the reset overwrites the only references to
// them.
void mediaShutdown()
{
    destroyTextWindow();
    dialogClearQueue();
    for (VoiceRecord* r : g_parked) {
        delete r;
    }
    g_parked.clear();
    set_name(nullptr);
    // A conversation's option may leave space from inside the conversation: its running dialogs
    // are still on the stack and count themselves out as they return, so their count stays.
    const int nesting = g_media.nesting;
    g_media = Media{};
    g_media.nesting = nesting;
    // Differs from the structure's default of 1: after a shut-down, messages open a window instead
    // of going to the history until dialogSetLineText is called.
    g_media.line_text = 0;
}

}  // namespace dialog

// Looks for a movie first, then a voice line, then a picture, so a name with several files gives
// the first of these.
int dialogProbeMedia(const char* name, int mode)
{
    if (is_empty_name(name) || !interpretScriptFileNameAllowed(name)) {
        return kMediaNone;
    }
    // Mode 1 leaves movies out, mode 0 obeys the no-movies flag, and other modes look for movies
    // in spite of it.
    const bool movies = !(mode == 1 || (mode == 0 && (dialog::settings().flags & kDialogNoMovies) != 0));
    if (movies && file_exists(movie_file(name))) {
        return kMediaMovie;
    }
    if (voice_exists(name)) {
        return kMediaVoice;
    }
    if (file_exists(std::string(name) + ".gfx")) {
        return kMediaPicture;
    }
    return kMediaNone;
}

// Returns the kind that was found, even if it then failed to start. Callers tell a running voice
// by g_media.started and a running movie by g_media.movie.
int dialogPlayMedia(const char* name)
{
    const int kind = is_empty_name(name) ? kMediaNone : dialogProbeMedia(name, 0);
    if (kind == kMediaNone) {
        g_media.movie = 0;
        return kMediaNone;
    }
    if (kind == kMediaVoice) {
        if (g_media.voice != nullptr) {
            dialog::freeVoice();
        } else {
            // The voice layer may be speaking a line the dialog does not hold; it is cancelled
            // too, to make way for the new one.
            voiceCancel();
        }
        g_media.started = start_voice(name, &g_media.voice);
    } else if (kind == kMediaMovie) {
        mouseHide();
        // When a picture is followed by a movie the screen is already held; taking it twice would
        // push the palette twice against a single pop.
        if (g_media.screen == 0) {
            take_screen();
        }
        // A picture builds the colour table from its own palette, so the movie palette has to be
        // loaded again after one. Movie after movie skips this.
        if (g_media.screen == 0 || g_media.screen == 2) {
            color_load_table("movies.pal");
            windowSetTextColor(1.0f, 1.0f, 1.0f);
            g_media.screen = 1;
        }
        movieSetFlags((dialog::settings().flags & kDialogNoTextForVoice) != 0 ? 4 : 12);
        windowFill(0.0f, 0.0f, 0.0f);
        windowDraw();
        const int slot = windowGetCurrent();
        // movieStartInWindow returns 0 on success. After a failure movie stays 0, and
        // dialogMultimediaMessage then skips the wait.
        g_media.movie = movieStartInWindow(windowGetId(slot), movie_file(name).c_str()) == 0 ? 1 : 0;
    } else {
        dialog::freeVoice();
        int w = 0;
        int h = 0;
        const std::string file = std::string(name) + ".gfx";
        uint8_t* pixels = imageLoad(file.c_str(), &w, &h);
        if (pixels != nullptr) {
            if (g_media.screen == 0) {
                take_screen();
                windowSetTextColor(1.0f, 1.0f, 1.0f);
            }
            g_media.screen = 2;
            // The palette is that of the last image loaded, so no other image may be loaded
            // between imageLoad and this line.
            color_build_table_from_palette(imageGetLastPalette(), nullptr);
            windowBlitScaled(pixels, w, h, 0, 0, 640, 480);
            windowDraw();
            imageFree(pixels);
        }
    }
    if (kind != kMediaMovie) {
        g_media.movie = 0;
    }
    g_media.kind = kind;
    set_name(name);
    return kind;
}

// A movie ends only by itself here, and a picture counts as done at once. A voice ends when its
// pointer is cleared, or by a click on its text window when clicks count. Plain text needs a click
// on its window; if clicks do not count it is done immediately.
int dialogMediaDone(int clickSkips)
{
    const bool window = g_media.text_window >= 0;
    switch (g_media.kind) {
    case kMediaMovie:
        return movieIsPlaying() == 0 ? 1 : 0;
    case kMediaVoice:
        if (g_media.started != 0 && g_media.voice == nullptr) {
            return 1;
        }
        if (clickSkips != 0 && (dialog::settings().flags & kDialogNoTextForVoice) == 0 && window &&
            dialog::releasedOver(g_media.text_window) != 0) {
            return 1;
        }
        return 0;
    case kMediaPicture:
        return 1;
    default:
        if (clickSkips != 0 && window) {
            return dialog::releasedOver(g_media.text_window);
        }
        return clickSkips != 0 ? 0 : 1;
    }
}

void dialogFinishMedia()
{
    const char* name = g_media.name;
    switch (g_media.kind) {
    case kMediaMovie:
    case kMediaPicture:
        // The callback comes before set_name, which frees the string that name points to.
        dialog::callMediaCallback(name);
        set_name(nullptr);
        g_media.kind = kMediaNone;
        break;
    case kMediaVoice:
        if ((dialog::settings().flags & kDialogNoTextForVoice) == 0 && g_media.text_window >= 0) {
            dialog::destroyTextWindow();
            dialog::callMediaCallback(name);
        }
        // A line that is still speaking keeps its kind, so dialogMediaDone goes on watching it.
        g_media.kind = g_media.voice != nullptr ? kMediaVoice : kMediaNone;
        break;
    default:
        dialog::destroyTextWindow();
        dialog::callMediaCallback(name);
        break;
    }
}

// Does nothing when no movie was started or is playing. It leaves g_media.movie as it is.
void dialogStopMovie()
{
    if (g_media.movie == 0 && movieIsPlaying() == 0) {
        return;
    }
    movieRequestAbort();
    movieStep();
    // The stopped movie's last picture stays where it played, whatever is drawn over it later.
    const uint8_t* pixels = nullptr;
    int rowBytes = 0;
    int rows = 0;
    Rect32 area{};
    int width = 0;
    int height = 0;
    if (movieGetLastFrame(&pixels, &rowBytes, &rows, &area.left, &area.top, &width, &height) != 0 &&
        windowGetCurrent() >= 0 && width > 0 && height > 0) {
        windowBlitScaled(pixels, rowBytes, rows, area.left, area.top, width, height);
        // The rectangle's right and bottom edges are inclusive: left 100 and width 320 give right
        // 419.
        area.right = area.left + width - 1;
        area.bottom = area.top + height - 1;
        win_draw_window_rect(windowGetCurrentId(), &area);
    }
}

int dialogShowMessage(const char* speaker, const char* text, int seconds)
{
    win_set_dialog_refresh(1);
    g_media.text_window = dialog::openTextWindow(speaker, text, -1, 1, dialog::settings().reply_flags);
    const int how = wait_message(seconds, true);
    // Drops what is left of the key or click that closed the message, so that it does not act on
    // the game as well.
    if (how == 2 || how == 3) {
        input_flush();
    }
    dialog::destroyTextWindow();
    win_set_dialog_refresh(0);
    return 0;
}

// Either writes the text to the history and starts the media without waiting, or opens a window or
// movie and blocks until it ends. The history way is taken only when line text is on, the history
// is allowed and at least one line was added.
int dialogMultimediaMessage(const char* speaker, const char* text, const char* media, int seconds)
{
    if (g_media.active == 0) {
        // The script still gets its callback while the layer is inactive, so one that continues
        // from there is not left waiting.
        if (media != nullptr) {
            dialog::callMediaCallback(media);
        }
        return 0;
    }
    const bool hidden = mouse_is_hidden() != 0;
    win_set_dialog_refresh(1);
    const std::string history = history_text(speaker, text);
    g_media.screen = 0;
    bool done = false;
    if (g_media.line_text != 0 && (dialog::settings().flags & kDialogNoHistory) == 0) {
        if (dialogAddHistoryText(history.c_str()) > 0) {
            const int kind = dialogPlayMedia(media);
            // A started voice reports its own end through dialog_voice_done. For anything else the
            // callback is made now.
            if (!(kind == kMediaVoice && g_media.started != 0)) {
                dialog::callMediaCallback(media);
            }
            done = true;
        }
    }
    if (!done) {
        const int kind = dialogPlayMedia(media);
        const bool no_window = kind == kMediaMovie || kind == kMediaPicture ||
                               (kind == kMediaVoice && (dialog::settings().flags & kDialogNoTextForVoice) != 0);
        if (!no_window) {
            g_media.text_window = dialog::openTextWindow(speaker, text, -1, 1, dialog::settings().reply_flags);
        }
        if (g_media.text_window >= 0 || g_media.movie != 0) {
            wait_message(seconds, kind == kMediaNone);
            if ((dialog::settings().flags & kDialogNoMovies) != 0) {
                input_flush();
            }
            // Stopping comes before dialogFinishMedia, which would otherwise find the voice still
            // set and keep the kind as voice.
            if (g_media.kind == kMediaMovie) {
                dialogStopMovie();
            } else if (g_media.kind == kMediaVoice) {
                dialog::freeVoice();
            }
            dialogFinishMedia();
        }
    }
    dialog::giveScreenBack();
    win_set_dialog_refresh(0);
    set_name(nullptr);
    // Playing a movie hides the pointer, so the state found on entry is put back.
    if (hidden) {
        mouseHide();
    } else {
        mouseShow();
    }
    g_media.movie = 0;
    return 0;
}

// The non-blocking form of a message: begin it, call dialogPollMessage with each input code until
// it returns non-zero, then call dialogEndMessage. None of the three gives the screen back;
// giveScreenBack does that.
int dialogBeginMessage(const char* speaker, const char* text, const char* media)
{
    const int kind = dialogPlayMedia(media);
    if (kind == kMediaNone || (kind == kMediaVoice && (dialog::settings().flags & kDialogNoTextForVoice) == 0)) {
        g_media.text_window = dialog::openTextWindow(speaker, text, -1, 1, dialog::settings().reply_flags);
    }
    return kind;
}

// Uses the codes of wait_message, with 0 for "still open", but has no time-out and no quit test. A
// voice line without a window returns 4 at once.
int dialogPollMessage(int code)
{
    dialog::trackMouse();
    if (g_media.text_window < 0 && g_media.movie == 0) {
        return 4;
    }
    if (g_media.stop != 0) {
        return 1;
    }
    if (code == kSpace || code == kEscape) {
        return 2;
    }
    return dialogMediaDone(g_media.text_window >= 0 ? 1 : 0) != 0 ? 3 : 0;
}

// Pass non-zero when the player cut the message short, so that a running movie or voice is stopped
// before the clean-up.
void dialogEndMessage(int stopFirst)
{
    if (stopFirst != 0) {
        if (g_media.kind == kMediaMovie) {
            dialogStopMovie();
        } else if (g_media.kind == kMediaVoice) {
            dialog::freeVoice();
        }
    }
    dialogFinishMedia();
}

int dialogVoicePlaying()
{
    return g_media.voice != nullptr ? 1 : 0;
}

int dialogGetTextWindow()
{
    return g_media.text_window;
}

// A null media name becomes "empty", which dialogPumpQueue takes as a line with text only. Unlike
// dialogQueueLine this queues even while the layer is inactive.
void dialogQueueMessage(const char* speaker, const char* text, const char* media, int a, int b)
{
    g_queue.push_back(CrewLine{speaker != nullptr ? speaker : "", text != nullptr ? text : "",
                               media != nullptr ? media : "empty", a, b});
}

void dialogQueueLine(const char* speaker, const char* text, const char* media)
{
    if (g_media.active == 0) {
        if (media != nullptr) {
            dialog::callMediaCallback(media);
        }
        return;
    }
    dialogQueueMessage(speaker, text, media, 0, 0);
}

void dialogClearQueue()
{
    g_queue.clear();
}

int dialogQueueLength()
{
    return static_cast<int>(g_queue.size());
}

// Starts at most one line per call, and none during a conversation or a pause. The next line waits
// until dialog_voice_done has cleared the voice of the one before.
void dialogPumpQueue()
{
    if (g_media.nesting != 0 || mainIsPaused() != 0) {
        return;
    }
    if (!g_parked.empty()) {
        std::vector<VoiceRecord*> parked;
        // The list is emptied before delivery because a callback runs script code, which may reach
        // mediaShutdown; that deletes whatever is still in g_parked, and these records are deleted
        // by deliver.
        parked.swap(g_parked);
        for (VoiceRecord* r : parked) {
            deliver(r);
        }
    }
    if (g_queue.empty() || voiceEndTime() == 0 || g_media.voice != nullptr) {
        return;
    }
    // A copy, since pop_front destroys the element.
    const CrewLine line = g_queue.front();
    g_queue.pop_front();
    if (!is_empty_name(line.media.c_str()) && g_media.active != 0 &&
        interpretScriptFileNameAllowed(line.media.c_str())) {
        g_media.started = start_voice(line.media.c_str(), &g_media.voice);
    }
    // The text is written even when the line has no voice or its name was refused.
    if (g_media.line_text != 0 && g_media.active != 0) {
        dialogAddHistoryText(history_text(line.speaker.c_str(), line.text.c_str()).c_str());
    }
}

void dialogSetActive(int on)
{
    if (on != 0) {
        dialogEnsureStarted();
    }
    // Set after dialogEnsureStarted, so the requested state stands whatever the start does to the
    // shared state.
    g_media.active = on != 0 ? 1 : 0;
    voiceSetEnabled(g_media.active);
    if (on == 0) {
        dialogClearQueue();
    }
}

int dialogIsActive()
{
    return g_media.active;
}

// -1 switches the whole layer off and empties the queue. Any other value switches it on: 0 without
// line text, 1 with it.
void dialogSetLineText(int value)
{
    g_media.line_text = value;
    dialogSetActive(value == -1 ? 0 : 1);
}

int dialogGetLineText()
{
    return g_media.line_text;
}

void dialogSetMediaWindow(const char* name)
{
    const char* source = name != nullptr ? name : "fullscreen";
    // strncpy writes no terminator when the name fills its limit, so names are cut to 31
    // characters and the last byte is set by hand.
    std::strncpy(g_media.window, source, sizeof g_media.window - 1);
    g_media.window[sizeof g_media.window - 1] = '\0';
}

void dialogSetMediaCallback(ScriptProgram* program, int32_t procedure)
{
    // Only the pointer is kept, so the program must stay alive until another one, or null, is set
    // here.
    g_media.callback_program = program;
    g_media.callback_proc = procedure;
}

// Each wrapped line becomes its own history entry. The count matters to dialogMultimediaMessage,
// which opens a window when it is 0.
int dialogAddHistoryText(const char* text)
{
    if ((dialog::settings().flags & kDialogNoHistory) != 0 || text == nullptr) {
        return 0;
    }
    const int saved = font_get_current();
    // Wrapping measures with the current font, so the history font is selected for it and the
    // caller's font put back afterwards.
    font_select(kHistoryFont);
    int count = 0;
    char** lines = textWrapLines(text, kHistoryWidth, 0, &count);
    font_select(saved);
    for (int i = 0; i < count; ++i) {
        historyAdd(lines[i]);
    }
    textFreeLines(lines, count);
    if (count > 0) {
        historyShowLines(count);
    }
    return count;
}

void dialogRemoveInfobar()
{
    windowDelete("infobar");
}

void dialogEmptyHook() {}

// Adds the text as a single entry, without the wrapping and the historyShowLines call of
// dialogAddHistoryText.
void subtitleShow(const char* text)
{
    if ((dialog::settings().flags & kDialogNoHistory) != 0) {
        return;
    }
    historyAdd(text);
}
