// The conversation engine: the stack of open dialog levels, their replies and options, and the
// modal run of a level (dialogEnd) with the reply and option windows and the choice loop. The
// media, message windows and the crew-line queue are in dialog_media.cpp.
#include "game/script/dialog.h"

#include "game/qvnet/session.h"
#include "game/script/dialog_internal.h"
#include "game/script/interpret.h"
#include "game/base/config.h"
#include "game/base/eventq.h"
#include "game/base/history.h"
#include "game/base/frame.h"
#include "game/base/strings.h"
#include "game/base/driver.h"
#include "game/sound/mousemgr.h"
#include "game/sound/sound.h"
#include "game/sound/voice.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs scripted conversations as a stack of levels, each holding replies with their options. A
// script opens a level with dialogStart, adds replies and then the options of each, and calls
// dialogEnd, which blocks until the conversation finishes. That loop alternates execute_reply,
// which presents the reply at the level's next index and returns an option index, with run_option,
// which moves next or calls a script procedure. The stack, the pending media name and the scroll
// position live in g_run, while g_settings holds the look that later calls pick up. Procedures may
// re-enter these functions, so depth is checked again after each one.
constexpr int kGoto = 2;
constexpr int kProc = 1;
constexpr int kSpace = 32;
constexpr int kEscape = 27;
// Index of the text wrap_option puts at the end of an option cut to two lines; three dots are used
// when the lookup gives null.
constexpr int kMarkerString = 416;

// One answer. With kind kGoto the target names the next reply, with kProc the proc is called in
// the level's program. The has_ flags keep a null string apart from an empty one. y and height are
// written by draw_options and read back by option_under_pointer, so they hold only for the latest
// drawing.
struct Option {
    std::string text;
    bool has_text = false;
    char media[dialog::kMediaNameChars + 1] = "empty";
    std::string target;
    bool has_target = false;
    int32_t proc = 0;
    int kind = 0;
    int y = 0;
    int height = 0;
    int score = 0;
    int font = 0;
    int flags = 0;
};

// What the other side says, plus its answers. first is the option at the top of the window;
// choose_option stores it back, so a reply that comes up again opens at the same scroll position.
struct Reply {
    std::string title, name, text;
    bool has_title = false, has_name = false, has_text = false;
    char media[dialog::kMediaNameChars + 1] = "empty";
    std::vector<Option> options;
    int first = 0;
    int font = 0;
    int flags = 0;
};

// One conversation. last is the reply that new options are attached to and next the one to
// present, both -1 until set. target_depth is 1 at rest and higher while an option's procedure
// runs, which makes dialogEnd refuse this level.
struct Level {
    ScriptProgram* program = nullptr;
    std::vector<Reply> replies;
    int last = -1;
    int next = -1;
    int target_depth = 1;
};

// The levels sit in a fixed array, so a Level pointer stays valid while a procedure opens further
// levels. depth is the index of the innermost open level, -1 for none. pending carries the chosen
// option's media name over to the next execute_reply.
struct Run {
    Level levels[kDialogLevels];
    int depth = -1;
    int current_reply = 0;
    int current_first = 0;
    char pending[dialog::kMediaNameChars + 1] = "";
    bool transition_shown = false;  // the first movie flag of executeReply
    bool movie_shown = false;       // the second
    DialogScoreHook score_hook = nullptr;
    int paused = 0;
    bool we_paused = false;
};

Run g_run;
int g_option_window = -1;
// Leaving space shuts the engine down; the next conversation or mission brings it back up.
bool g_engine_up = false;
// Its picture and title strings are heap copies owned here and changed through replace, so
// overwriting the whole struct needs them freed or moved out first.
dialog::Settings g_settings;

// Null and empty names both become "empty", the name for no media. Longer names are cut at
// kMediaNameChars, which leaves room for the terminator in the caller's buffer.
void copy_media(char* out, const char* name)
{
    const char* source = (name != nullptr && name[0] != '\0') ? name : "empty";
    const size_t length = strnlen(source, dialog::kMediaNameChars);
    std::memcpy(out, source, length);
    out[length] = '\0';
}

Level* top()
{
    return g_run.depth >= 0 ? &g_run.levels[g_run.depth] : nullptr;
}

void close_level()
{
    Level* level = top();
    if (level == nullptr) {
        return;
    }
    // Taken before the level is wiped, so dialogGetPosition can still report the last reply after
    // the conversation has closed.
    g_run.current_reply = level->next;
    *level = Level{};
    --g_run.depth;
}

// Index of the first match, or -1. A null name matches the first reply that was added without a
// name, not one whose name is an empty string.
int find_reply(const Level& level, const char* name)
{
    for (size_t i = 0; i < level.replies.size(); ++i) {
        const Reply& r = level.replies[i];
        if (name == nullptr ? !r.has_name : (r.has_name && interpretSameNameIgnoringCase(r.name.c_str(), name))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Attaches the option to the reply added last, so a reply must come first; without a level or a
// reply it returns 1. The window font and option flags in force now are stored with the option,
// and later changes do not affect it.
int add_option(const char* text, const char* target, int32_t proc, int kind, int score, const char* media)
{
    Level* level = top();
    if (level == nullptr || level->last < 0) {
        return 1;
    }
    Option o;
    o.has_text = text != nullptr;
    o.text = text != nullptr ? text : "";
    o.kind = kind;
    o.has_target = target != nullptr;
    o.target = target != nullptr ? target : "";
    o.proc = proc;
    o.score = score;
    copy_media(o.media, media);
    o.font = windowGetFont() & 0xFFFF;
    o.flags = g_settings.option_flags & 0xFFFF;
    level->replies[static_cast<size_t>(level->last)].options.push_back(std::move(o));
    return 0;
}

// Frees the old string before copying the new one, so text must not point at the string the slot
// already holds. A null text leaves the slot null.
void replace(char** slot, const char* text)
{
    mem_free(*slot);
    *slot = text != nullptr ? mem_strdup(text) : nullptr;
}

int rgb555(float r, float g, float b)
{
    // Components are expected between 0 and 1, as the mask wraps larger values instead of limiting
    // them. For example 1.0 gives 31 and 0.5 gives 15, so the colour (1, 0.5, 0) packs to 31744 +
    // 480 = 32224.
    const auto c = [](float v) { return static_cast<int>(v * 31.0f) & 31; };
    return (c(r) << 10) | (c(g) << 5) | c(b);
}

// ---- The option window ----

struct OptionWindow {
    int id = -1;
    int popup = -1;
    int x = 0, y = 0, width = 0, height = 0;
    int fit = 0;
    int highlighted = -1;
};

// The option's shown lines: one or two, the second ending in the marker when the text is longer.
std::vector<std::string> wrap_option(const Option& o, int width, int* total_lines)
{
    std::vector<std::string> shown;
    int count = 0;
    // Wrapping and measuring use the current font, so callers select the option's font first.
    // option_height and draw_option must also pass the same inner width, or the reserved height
    // and the drawn lines would disagree.
    char** lines = textWrapLines(o.has_text ? o.text.c_str() : "", width, 0, &count);
    *total_lines = count;
    for (int i = 0; i < count && i < 2; ++i) {
        shown.emplace_back(lines[i]);
    }
    if (count >= 3) {
        const char* marker = stringsGet("oxb_", kMarkerString);
        const std::string tail = std::string(" ") + (marker != nullptr ? marker : "...");
        std::string second = shown[1];
        const int tail_width = font_text_width(tail.c_str());
        // A second line narrower or shorter than the tail has no room to be trimmed, so the marker
        // replaces it, without its leading blank.
        if (font_text_width(second.c_str()) < tail_width || second.size() < tail.size()) {
            second = tail.substr(1);
        } else {
            const int keep = width - tail_width;
            while (!second.empty() && font_text_width(second.c_str()) > keep) {
                second.pop_back();
            }
            // Going back to the last blank avoids a half word before the marker: "go to the sta"
            // becomes "go to the" and then gets the blank and the marker.
            const size_t blank = second.rfind(' ');
            if (blank != std::string::npos) {
                second.resize(blank);
            }
            second += tail;
        }
        shown[1] = second;
    }
    textFreeLines(lines, count);
    return shown;
}

// Height of one or two text lines in the option's own font: no lines count as 1 and five lines as
// 2. The previous font is put back.
int option_height(const Option& o, int width)
{
    const int saved = font_get_current();
    font_select(o.font);
    int lines = 0;
    wrap_option(o, width, &lines);
    const int h = (lines < 2 ? (lines < 1 ? 1 : lines) : 2) * font_height();
    font_select(saved);
    return h;
}

void draw_option(const OptionWindow& w, const Option& o, int colour)
{
    const int saved = font_get_current();
    font_select(o.font);
    int lines = 0;
    const std::vector<std::string> shown = wrap_option(o, w.width - 2 * g_settings.margin_x, &lines);
    for (size_t i = 0; i < shown.size(); ++i) {
        win_print_text(w.id, shown[i].c_str(), 0, g_settings.margin_x, o.y + static_cast<int>(i) * font_height(),
                       colour | o.flags | kTextClip | kTextNoClear);
    }
    font_select(saved);
}

int normal_colour()
{
    return windowGetTextColorIndex();
}

int highlight_colour()
{
    return windowGetHighlightColorIndex();
}

// Draws the options from first on; the number that fit.
int draw_options(OptionWindow& w, Reply& r, int first)
{
    const int colour = g_settings.option_colour_set ? color_index_of_rgb555(static_cast<uint32_t>(g_settings.option_colour))
                                                    : color_index_of_rgb555((8u << 10) | (8u << 5) | 8u);
    dialog::paintBox(w.id, w.width, w.height, colour, g_settings.option_picture);
    int y = g_settings.margin_y;
    int printed = 0;
    const int inner = w.width - 2 * g_settings.margin_x;
    for (size_t i = static_cast<size_t>(first < 0 ? 0 : first); i < r.options.size(); ++i) {
        Option& o = r.options[i];
        o.y = y;
        o.height = option_height(o, inner);
        // The second test keeps the drawn options an unbroken run from first. Without it a short
        // option could be drawn after a taller one that did not fit, and the returned count would
        // no longer say where the list stops.
        if (o.y + o.height <= w.height - g_settings.margin_y && printed == static_cast<int>(i) - first) {
            draw_option(w, o, normal_colour());
            ++printed;
        }
        y += o.height + g_settings.spacing;
    }
    return printed;
}

// Index of the option under the mouse, -1 inside the window but on no option or when the window
// has no rectangle, and -2 outside it. Positions come from the last draw_options call, so first
// must be the value used there.
int option_under_pointer(const OptionWindow& w, const Reply& r, int first)
{
    Rect32 rect{};
    if (win_get_rect(w.id, &rect) != 0) {
        return -1;
    }
    int mx = 0;
    int my = 0;
    mouse_get_position(&mx, &my);
    if (mx < rect.left || mx > rect.right || my < rect.top || my > rect.bottom) {
        return -2;
    }
    const int wy = my - rect.top;
    for (size_t i = static_cast<size_t>(first < 0 ? 0 : first); i < r.options.size(); ++i) {
        const Option& o = r.options[i];
        // Same bottom limit as in draw_options, so an option that was not drawn cannot be hit.
        if (o.y + o.height > w.height - g_settings.margin_y) {
            break;
        }
        if (wy >= o.y && wy < o.y + o.height) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void close_popup(OptionWindow& w)
{
    if (w.popup >= 0) {
        win_destroy_window(w.popup);
        w.popup = -1;
    }
}

// Shows the full text above the option window, and only for options of three or more lines, the
// ones wrap_option cuts short. Shorter options leave w.popup at -1.
void open_popup(OptionWindow& w, const Option& o)
{
    const int saved = font_get_current();
    font_select(o.font);
    const int inner = w.width - 2 * g_settings.margin_x;
    int count = 0;
    char** lines = textWrapLines(o.text.c_str(), inner, 0, &count);
    if (count >= 3) {
        const int height = count * font_height() + 2 * g_settings.margin_y;
        // The popup's bottom edge meets the option window's top. With four lines of 12 pixels and
        // margins of 14 the height is 76, so a window at y 280 gets its popup at 204; a taller one
        // is held at the screen's top edge.
        int y = w.y - height;
        if (y < 0) {
            y = 0;
        }
        w.popup = dialog::createBox(w.x, y, w.width, height, 0, g_settings.reply_picture);
        for (int i = 0; i < count && w.popup >= 0; ++i) {
            win_print_text(w.popup, lines[i], 0, g_settings.margin_x, g_settings.margin_y + i * font_height(),
                           highlight_colour() | o.flags | kTextClip | kTextNoClear);
        }
        if (w.popup >= 0) {
            win_show_window(w.popup);
            win_draw_window(w.popup);
        }
    }
    textFreeLines(lines, count);
    font_select(saved);
}

bool key_ends_wait(int code)
{
    return code == kSpace || code == kEscape;
}

// Waits until the stop request, Space or Esc, or the media item is done.
void wait_media(int click_skips)
{
    dialog::Media& m = dialog::media();
    for (;;) {
        // Quitting the game ends every modal wait.
        if (m.stop != 0 || mainQuitRequested() != 0) {
            return;
        }
        const int code = windowGetInput();
        dialog::trackMouse();
        if (key_ends_wait(code)) {
            return;
        }
        if (dialogMediaDone(click_skips) != 0) {
            return;
        }
    }
}

// Ends a movie or voice that is still running after wait_media returned early. Other kinds need
// nothing here.
void stop_media()
{
    dialog::Media& m = dialog::media();
    if (m.kind == kMediaMovie) {
        dialogStopMovie();
    } else if (m.kind == kMediaVoice) {
        dialog::freeVoice();
    }
}

// Presents the level's next reply and returns the option index, or -1 for a reply without options,
// a stop request or a quit. A single option needs no window: it is taken once the reply's media is
// over. With two or more the player picks from a window that is opened after the reply has been
// heard.
int choose_option(int first)
{
    Level* level = top();
    dialog::Media& m = dialog::media();
    Reply& r = level->replies[static_cast<size_t>(level->next)];
    const int n = static_cast<int>(r.options.size());
    dialog::destroyTextWindow();
    // The -1 for a reply without options is also the return value below, and it ends the loop in
    // dialogEnd.
    g_run.current_first = n > 0 ? first : -1;

    if (!g_run.transition_shown) {
        const int kind = dialogPlayMedia(r.media);
        // The text window stands in for a picture: it opens for a reply without media, or with
        // voice unless text for voice is turned off. A movie as the reply's media, or one just
        // played as a transition, keeps it closed.
        if ((kind == kMediaNone || (kind == kMediaVoice && (g_settings.flags & kDialogNoTextForVoice) == 0)) &&
            !g_run.movie_shown) {
            m.text_window = dialog::openTextWindow(r.has_title ? r.title.c_str() : nullptr,
                                                   r.has_text ? r.text.c_str() : nullptr, 50, 1, r.flags);
            mouseShow();
        }
    }

    if (n <= 1) {
        // The transition movie already played for this reply and was waited for, so there is
        // nothing left to wait on.
        if (g_run.transition_shown) {
            return g_run.current_first;
        }
        wait_media(1);
        if ((g_settings.flags & kDialogNoMovies) != 0) {
            input_flush();
        }
        stop_media();
        dialogFinishMedia();
        m.stop = 0;
        if (n == 1) {
            r.first = g_run.current_first;
        }
        return g_run.current_first;
    }

    wait_media(0);
    stop_media();

    OptionWindow w;
    const int screen_w = windowScreenWidth();
    const int screen_h = windowScreenHeight();
    // Settings of 0 mean a default scaled from a 640 by 480 layout. A 640 wide screen gives 300
    // and a 1024 wide one 480. The same rule holds for x and y below, so an x of 0 centres the
    // window instead of putting it at the left edge.
    w.width = g_settings.option_w != 0 ? g_settings.option_w : screen_w * 300 / 640;
    const int inner = w.width - 2 * g_settings.margin_x;
    if (g_settings.option_h != 0) {
        w.height = g_settings.option_h;
    } else {
        w.height = 2 * g_settings.margin_y + (n - 1) * g_settings.spacing;
        for (const Option& o : r.options) {
            w.height += option_height(o, inner);
        }
    }
    if (w.height > screen_h) {
        w.height = screen_h;
    }
    w.x = g_settings.option_x != 0 ? g_settings.option_x : (screen_w - w.width) / 2;
    w.y = g_settings.option_y != 0 ? g_settings.option_y : screen_h * 320 / 480;
    // Slides the window up when it would run off the bottom. On a 480 line screen the default y is
    // 320, so a height of 200 would end at 520 and y becomes 280. The height was limited to the
    // screen above, so y cannot go negative here.
    if (w.y + w.height > screen_h) {
        w.y = screen_h - w.height;
    }
    const int colour = g_settings.option_colour_set ? color_index_of_rgb555(static_cast<uint32_t>(g_settings.option_colour))
                                                    : color_index_of_rgb555((8u << 10) | (8u << 5) | 8u);
    w.id = dialog::createBox(w.x, w.y, w.width, w.height, colour, g_settings.option_picture);
    int choice = -1;
    if (w.id >= 0) {
        // One button covers the whole window, so a click only says that the window was hit; the
        // option comes from option_under_pointer. Clicks on a margin or a gap are ignored.
        win_create_button(w.id, 0, 0, w.width, w.height, -1, -1, -1, kDialogClickCode, 0, nullptr, nullptr, nullptr);
        w.fit = draw_options(w, r, g_run.current_first);
        win_show_window(w.id);
        win_draw_window(w.id);
        mouseShow();
        g_option_window = w.id;
        for (;;) {
            // Space and Esc do not leave this loop; besides a pick, only a stop request or
            // quitting the game does.
            if (m.stop != 0 || mainQuitRequested() != 0) {
                choice = -1;
                break;
            }
            const int code = windowGetInput();
            const int under = option_under_pointer(w, r, g_run.current_first);
            // Both negative results count as leaving the option, so its normal colour returns and
            // its popup closes before another option is lit.
            if (under != w.highlighted && w.highlighted >= 0) {
                draw_option(w, r.options[static_cast<size_t>(w.highlighted)], normal_colour());
                close_popup(w);
                win_draw_window(w.id);
                w.highlighted = -1;
            }
            if (under >= 0 && under != w.highlighted) {
                const Option& o = r.options[static_cast<size_t>(under)];
                // Hovering speaks the option when its media is a voice. Media of another kind
                // waits for the pick and goes through pending.
                if (dialogProbeMedia(o.media, 1) == kMediaVoice) {
                    dialogPlayMedia(o.media);
                }
                draw_option(w, o, highlight_colour() | windowGetTextFlags());
                open_popup(w, o);
                w.highlighted = under;
                win_draw_window(w.id);
            }
            if (code == kDialogClickCode && under >= 0) {
                choice = under;
                break;
            }
            if (code == kDialogScrollUpCode || code == kDialogScrollDownCode) {
                if (code == kDialogScrollUpCode && g_run.current_first > 0) {
                    // Scrolling stops when the last option is in view. With five options and three
                    // fitting, first may go from 0 to 1 (1 + 3 is 4) and to 2 (2 + 3 is 5), but
                    // not to 3, as 6 is more than 5.
                    --g_run.current_first;
                } else if (code == kDialogScrollDownCode && g_run.current_first + 1 + w.fit <= n) {
                    ++g_run.current_first;
                }
                // The options have moved and are redrawn in the normal colour, so the old index no
                // longer marks a lit one. The next pass lights whatever is now under the pointer.
                w.highlighted = -1;
                close_popup(w);
                w.fit = draw_options(w, r, g_run.current_first);
                win_draw_window(w.id);
            }
        }
    }
    dialogFinishMedia();
    close_popup(w);
    if (w.id >= 0) {
        win_destroy_window(w.id);
    }
    g_option_window = -1;
    // Reset once the reply is over; a request left standing would make the next wait_media return
    // at once.
    m.stop = 0;
    r.first = g_run.current_first;
    if (m.kind == kMediaMovie) {
        dialogStopMovie();
    }
    dialog::freeVoice();
    // Hands the picked option's media to the next execute_reply, which tries it as a transition
    // movie. copy_media turns an empty name into "empty", and the test below turns that back into
    // an empty string, the sign for nothing pending.
    copy_media(g_run.pending, choice >= 0 ? r.options[static_cast<size_t>(choice)].media : "");
    if (choice < 0 || std::strcmp(g_run.pending, "empty") == 0) {
        g_run.pending[0] = '\0';
    }
    input_flush();
    return choice;
}

// Plays a movie named by the pending option media (when it is one) and waits for its end.
bool play_transition(const char* name)
{
    if (name[0] == '\0' || dialogProbeMedia(name, 4) != kMediaMovie) {
        return false;
    }
    dialogPlayMedia(name);
    wait_media(1);
    input_flush();
    dialogStopMovie();
    dialogFinishMedia();
    return true;
}

// Tries a movie made for this pair of option and reply. On success pending is used up and
// transition_shown stops choose_option from playing the reply's own media again.
bool try_transition_for(const Reply& r)
{
    // The reply's media followed by the pending name from its sixth character on.
    const size_t from = std::strlen(g_run.pending) > 5 ? 5 : std::strlen(g_run.pending);
    // With reply media "gate1" and pending "door_open" the first five characters are dropped and
    // the name is "gate1open". A pending name of five characters or fewer adds nothing, leaving
    // the reply's own media name.
    const std::string name = std::string(r.media) + (g_run.pending + from);
    if (play_transition(name.c_str())) {
        g_run.transition_shown = true;
        g_run.pending[0] = '\0';
        return true;
    }
    return false;
}

// Plays what leads up to the next reply, then presents it and returns choose_option's result, or
// -1 when next is not a valid index. The movie for the option and reply pair is tried first, and
// the option's own movie only if that did not play.
int execute_reply()
{
    Level* level = top();
    g_run.transition_shown = false;
    g_run.movie_shown = false;
    int a = level->next;
    if ((g_settings.flags & kDialogNoMovies) == 0) {
        if (g_run.pending[0] != '\0' && a >= 0 && a < static_cast<int>(level->replies.size())) {
            try_transition_for(level->replies[static_cast<size_t>(a)]);
        }
        if (g_run.pending[0] != '\0') {
            if (play_transition(g_run.pending)) {
                g_run.movie_shown = true;
            }
            g_run.pending[0] = '\0';
        }
        while (a >= 0 && a < static_cast<int>(level->replies.size())) {
            const Reply& r = level->replies[static_cast<size_t>(a)];
            if (g_run.pending[0] != '\0') {
                try_transition_for(r);
            }
            // A reply without media whose one option is a goto is a mere link, so it is passed
            // over and its target is looked at instead. A target that is not found gives -1 and
            // ends the conversation. With movies turned off this block is skipped and such replies
            // are presented like the others.
            if (r.options.size() != 1 || dialogProbeMedia(r.media, 0) != kMediaNone || r.options[0].kind != kGoto) {
                break;
            }
            // The movie belonged to the link; the reply it leads to must still play its own media.
            g_run.transition_shown = false;
            const Option& o = r.options[0];
            a = find_reply(*level, o.has_target ? o.target.c_str() : nullptr);
        }
        // The chain passed over replies that are never shown: the one it reached is shown.
        if (a >= 0) {
            level->next = a;
        }
    }
    if (a < 0 || a >= static_cast<int>(level->replies.size())) {
        return -1;
    }
    const Reply& r = level->replies[static_cast<size_t>(a)];
    const int saved = windowGetFont();
    windowSetFont(r.font);
    const int result = choose_option(r.first);
    windowSetFont(saved);
    return result;
}

// Returns 0 when the conversation goes on with level->next and 1 when it ends, which includes a
// bad index and a goto whose target is not found. The score hook hears of a valid pick before it
// is acted on.
int run_option(int index)
{
    Level* level = top();
    if (level == nullptr || level->next < 0) {
        return 1;
    }
    const Reply& r = level->replies[static_cast<size_t>(level->next)];
    if (index < 0 || index >= static_cast<int>(r.options.size())) {
        return 1;
    }
    // A copy, because the procedure may add replies to this level, which can move the vectors and
    // leave a reference dangling.
    const Option o = r.options[static_cast<size_t>(index)];
    if (g_run.score_hook != nullptr) {
        g_run.score_hook(r.has_name ? r.name.c_str() : nullptr, index, o.score);
    }
    if (o.kind == kProc) {
        const int before = level->next;
        const int depth = g_run.depth;
        // Marks the level as busy, so dialogEnd refuses to run it a second time from inside the
        // procedure.
        ++level->target_depth;
        interpretInterruptCallNow(level->program, o.proc);
        // The procedure may have closed this level (its program freed, a quit).
        if (g_run.depth < depth) {
            return 1;
        }
        --level->target_depth;
        // A procedure continues the conversation by changing next, for example with dialogGoto. If
        // next is the same as before, even because the same reply was chosen again, the
        // conversation ends.
        return level->next != before ? 0 : 1;
    }
    if (o.kind == kGoto) {
        if (!o.has_target) {
            return 1;
        }
        const int next = find_reply(*level, o.target.c_str());
        if (next < 0) {
            return 1;
        }
        level->next = next;
        return 0;
    }
    return 1;
}

void deferred_end(void* data)
{
    dialogEnd(*static_cast<int32_t*>(data));
}

// The returns of dialogEnd that follow its mouseHide call come through here, so a pointer that was
// hidden on entry stays hidden.
void show_pointer_unless(bool hidden)
{
    if (!hidden) {
        mouseShow();
    }
}

}  // namespace

namespace dialog {

Settings& settings()
{
    return g_settings;
}

}  // namespace dialog

// Opens a level inside the current one and starts the engine if needed. Returns 1 when the stack
// is full. The slot is wiped and the reported position starts again at reply 0, option 0.
int dialogStart(ScriptProgram* program)
{
    dialogEnsureStarted();
    if (g_run.depth >= kDialogLevels - 1) {
        return 1;
    }
    ++g_run.depth;
    Level& level = g_run.levels[g_run.depth];
    level = Level{};
    level.program = program;
    g_run.current_reply = 0;
    g_run.current_first = 0;
    return 0;
}

// The title stays in force: each reply added later copies it until it is set again.
void dialogSetTitle(const char* title)
{
    replace(&g_settings.title, title);
}

int dialogAddReplyMedia(const char* name, const char* text, const char* media)
{
    Level* level = top();
    if (level == nullptr) {
        return 1;
    }
    Reply r;
    r.has_title = g_settings.title != nullptr;
    r.title = g_settings.title != nullptr ? g_settings.title : "";
    r.has_name = name != nullptr;
    r.name = name != nullptr ? name : "";
    r.has_text = text != nullptr;
    r.text = text != nullptr ? text : "";
    copy_media(r.media, media);
    r.font = windowGetFont() & 0xFFFF;
    r.flags = g_settings.reply_flags & 0xFFFF;
    level->replies.push_back(std::move(r));
    level->last = static_cast<int>(level->replies.size()) - 1;
    // A reply without a name is the opening one, and a later one without a name takes its place.
    // If none is added and dialogGoto is not used, next stays -1 and dialogEnd ends without
    // showing a reply, unless it is given a position.
    if (name == nullptr) {
        level->next = level->last;
    }
    return 0;
}

int dialogAddReply(const char* name, const char* text)
{
    return dialogAddReplyMedia(name, text, nullptr);
}

int dialogAddOptionGoto(const char* text, const char* target)
{
    return add_option(text, target, 0, kGoto, 0, nullptr);
}

int dialogAddOptionProc(const char* text, int32_t procedure)
{
    return add_option(text, nullptr, procedure, kProc, 0, nullptr);
}

int dialogAddScoredOptionGoto(const char* text, const char* target, int score)
{
    return add_option(text, target, 0, kGoto, score, nullptr);
}

int dialogAddScoredOptionProc(const char* text, int32_t procedure, int score)
{
    return add_option(text, nullptr, procedure, kProc, score, nullptr);
}

int dialogAddOptionGotoMedia(const char* text, const char* target, const char* media)
{
    return add_option(text, target, 0, kGoto, 0, media);
}

int dialogAddOptionProcMedia(const char* text, int32_t procedure, const char* media)
{
    return add_option(text, nullptr, procedure, kProc, 0, media);
}

int dialogAddScoredOptionGotoMedia(const char* text, const char* target, int score, const char* media)
{
    return add_option(text, target, 0, kGoto, score, media);
}

int dialogAddScoredOptionProcMedia(const char* text, int32_t procedure, int score, const char* media)
{
    return add_option(text, nullptr, procedure, kProc, score, media);
}

// Sets the reply to present next; called from an option's procedure, this is what keeps the
// conversation going. A null name means the first reply added. An unknown name returns 1 and
// leaves next alone.
int dialogGoto(const char* name)
{
    Level* level = top();
    if (level == nullptr) {
        return 1;
    }
    if (name == nullptr) {
        level->next = 0;
        return 0;
    }
    const int found = find_reply(*level, name);
    if (found < 0) {
        return 1;
    }
    level->next = found;
    return 0;
}

int dialogRestart()
{
    Level* level = top();
    if (level == nullptr) {
        return 1;
    }
    level->next = 0;
    return 0;
}

int dialogQuit()
{
    dialog::freeVoice();
    // While dialogEnd is running, the level must outlast the loop that is using it, so this only
    // asks the wait to stop and dialogEnd closes the level. Otherwise the level is closed at once.
    if (dialog::media().nesting > 0) {
        dialog::media().stop = 1;
        return 0;
    }
    close_level();
    return 0;
}

// Runs the innermost level to its end and closes it. position is -1 for the normal start, or a
// value from dialogGetPosition to resume at. Returns -2 when the run was put off until the station
// is left, and -1 in all other cases.
int dialogEnd(int32_t position)
{
    dialog::Media& m = dialog::media();
    Level* level = top();
    if (level == nullptr) {
        return -1;
    }
    if (m.active == 0) {
        close_level();
        return -1;
    }
    const bool hidden = mouse_is_hidden() != 0;
    mouseHide();
    m.movie = 0;
    // The count is 2 while an option's procedure runs, so that procedure cannot run its own level
    // again. A level it opens with dialogStart has its own count of 1 and may be run from there.
    if (level->target_depth != 1) {
        interpretPrintf("Error, can't call sayEnd inside of option target procedure");
        show_pointer_unless(hidden);
        return -1;
    }
    if (position != -1) {
        // The reply is in the upper 16 bits and the option in the lower: 131073 is 2 x 65536 + 1,
        // reply 2 with option 1 at the top. A negative position other than -1 gives a reply of
        // 32768 or more, which the range test turns away in a script of ordinary size.
        const int r = static_cast<int>(static_cast<uint32_t>(position) >> 16);
        const int o = position & 0xFFFF;
        if (r >= static_cast<int>(level->replies.size()) ||
            (!level->replies[static_cast<size_t>(r)].options.empty() &&
             o >= static_cast<int>(level->replies[static_cast<size_t>(r)].options.size()))) {
            close_level();
            show_pointer_unless(hidden);
            return -1;
        }
        level->next = r;
        level->replies[static_cast<size_t>(r)].first = o;
    }
    // The conversation cannot run over the station screen, so leaving is requested and dialogEnd
    // is queued to run again with the same position. The level stays open for that call. The
    // position goes on the heap because the parameter is gone once this returns.
    if (stationScreenIsUp() != 0) {
        stationRequestLeave();
        auto* data = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
        if (data != nullptr) {
            *data = position;
            eventQueueAdd(deferred_end, data, 50, __FILE__, __LINE__);
        }
        show_pointer_unless(hidden);
        return -2;
    }

    // Remembered so that the game is resumed below only if it was paused here; a pause made by
    // someone else outlives the conversation. Multiplayer games are not paused.
    const bool was_paused = mainIsPaused() != 0;
    if (netIsMultiplayer() == 0 && !was_paused) {
        mainPauseGame(1);
    }
    m.screen = 0;
    win_set_dialog_refresh(1);
    dialog::freeVoice();
    soundPauseAll();
    // From here until the matching decrement, dialogQuit and dialogForgetProgram signal a stop for
    // the running wait.
    ++m.nesting;
    const int run_depth = g_run.depth;

    int result = -1;
    // A change of depth means the level was closed or another was left open by a procedure, and
    // then the level this loop was started for is no longer the one on top.
    while (g_run.depth == run_depth) {
        const int index = execute_reply();
        if (index == -1) {
            result = -1;
            break;
        }
        if (g_run.depth != run_depth || run_option(index) != 0) {
            break;
        }
    }

    --m.nesting;
    dialog::giveScreenBack();
    if (netIsMultiplayer() == 0 && !was_paused) {
        mainPauseGame(0);
    }
    soundResumeAll();
    win_set_dialog_refresh(0);
    // A procedure or a freed program may have closed the level already; closing again would take
    // away the level outside it.
    if (g_run.depth == run_depth) {
        close_level();
    }
    m.movie = 0;
    show_pointer_unless(hidden);
    return result;
}

void dialogSetReplyWindow(int x, int y, int w, int h, const char* picture)
{
    g_settings.reply_x = x;
    g_settings.reply_y = y;
    g_settings.reply_w = w;
    g_settings.reply_h = h;
    replace(&g_settings.reply_picture, picture);
}

void dialogSetOptionWindow(int x, int y, int w, int h, const char* picture)
{
    g_settings.option_x = x;
    g_settings.option_y = y;
    g_settings.option_w = w;
    g_settings.option_h = h;
    replace(&g_settings.option_picture, picture);
}

const char* dialogGetReplyPicture()
{
    return g_settings.reply_picture;
}

const char* dialogGetOptionPicture()
{
    return g_settings.option_picture;
}

void dialogSetBorder()
{
    // Both margins count twice when the inner size is worked out: an option window 300 wide leaves
    // 300 - 48 = 252 pixels for text.
    g_settings.margin_x = 24;
    g_settings.margin_y = 14;
}

void dialogSetSpacing(int pixels)
{
    g_settings.spacing = pixels;
}

void dialogSetReplyColor(float r, float g, float b)
{
    g_settings.reply_colour = rgb555(r, g, b);
    g_settings.reply_colour_set = true;
}

void dialogSetOptionColor(float r, float g, float b)
{
    g_settings.option_colour = rgb555(r, g, b);
    g_settings.option_colour_set = true;
}

void dialogSetReplyFlags(int flags)
{
    g_settings.reply_flags = flags;
}

void dialogSetOptionFlags(int flags)
{
    g_settings.option_flags = flags;
}

// which is 0 for the up button and 1 for the down button. The flag is stored third, after a and b.
// Pictures are copied, and a null one clears its slot.
static void set_scroll(int which, int a, int b, const char* p1, const char* p2, const char* p3, const char* p4,
                       int flag)
{
    g_settings.scroll_values[which][0] = a;
    g_settings.scroll_values[which][1] = b;
    g_settings.scroll_values[which][2] = flag;
    const char* pictures[4] = {p1, p2, p3, p4};
    for (int i = 0; i < 4; ++i) {
        replace(&g_settings.scroll_pictures[which][i], pictures[i]);
    }
}

void dialogSetScrollUp(int a, int b, const char* p1, const char* p2, const char* p3, const char* p4, int flag)
{
    set_scroll(0, a, b, p1, p2, p3, p4, flag);
}

void dialogSetScrollDown(int a, int b, const char* p1, const char* p2, const char* p3, const char* p4, int flag)
{
    set_scroll(1, a, b, p1, p2, p3, p4, flag);
}

// Clears the mask only when all of its bits are set, and otherwise sets them all. With mask 6 and
// flags 2 the first call gives 6 and the second 0.
void dialogToggleFlags(int mask)
{
    if ((g_settings.flags & mask) == mask) {
        g_settings.flags &= ~mask;
    } else {
        g_settings.flags |= mask;
    }
}

int dialogGetFlags()
{
    return g_settings.flags;
}

void dialogSetScoreHook(DialogScoreHook hook)
{
    g_run.score_hook = hook;
}

// The arguments say what to show, while the flags say what to suppress, hence the inversion: 0
// sets the bit, another value clears it, and -1 leaves it as it was.
void dialogApplyOptions(int subtitle, int speech)
{
    const auto set = [](int bit, bool on) {
        g_settings.flags = on ? (g_settings.flags | bit) : (g_settings.flags & ~bit);
    };
    if (subtitle != -1) {
        set(kDialogNoTextForVoice, subtitle == 0);
    }
    if (speech != -1) {
        set(kDialogNoVoice, speech == 0);
    }
}

// Packs reply and top option the way dialogEnd unpacks them: reply 2 and option 1 give 131073. A
// reply of -1 with an option of -1 gives -1, which dialogEnd takes as no position. current_reply
// is updated when a level closes, so during a run it is not the reply on screen.
int32_t dialogGetPosition()
{
    return static_cast<int32_t>(static_cast<uint32_t>(g_run.current_reply) * 65536u +
                                static_cast<uint32_t>(g_run.current_first & 0xFFFF));
}

int dialogGetDepth()
{
    return g_run.depth;
}

int dialogOptionWindow()
{
    return g_option_window;
}

// Number of dialogEnd runs in progress, above 1 when a procedure runs a conversation inside
// another. Levels that are open but not running do not count.
int dialogRunning()
{
    return dialog::media().nesting;
}

void dialogEnsureStarted()
{
    if (!g_engine_up) {
        dialogInit();
    }
}

void dialogInit()
{
    g_engine_up = true;
    dialog::Media& m = dialog::media();
    m.active = 1;
    historyInit(3, 100, 0);
    m.line_text = 1;
    // The options file's switches, where it set them: 0 turns text or voice off.
    const MainConfig& config = mainConfig();
    dialogApplyOptions(config.subtitle, config.speech);
    voiceInit();
    // Removed before it is added, so a repeated init does not leave the hook registered twice.
    interpretRemoveCleanupHook(dialogForgetProgram);
    interpretAddCleanupHook(dialogForgetProgram);
}

// Closes the open levels and returns the settings to their defaults. Flags set by scripts go too;
// the next dialogInit applies the text and voice switches from the configuration again.
void dialogShutdown()
{
    g_engine_up = false;
    while (g_run.depth >= 0) {
        close_level();
    }
    replace(&g_settings.reply_picture, nullptr);
    replace(&g_settings.option_picture, nullptr);
    replace(&g_settings.title, nullptr);
    for (auto& row : g_settings.scroll_pictures) {
        for (char*& p : row) {
            replace(&p, nullptr);
        }
    }
    // Must come after the strings are freed above, as it overwrites the pointers to them.
    g_settings = dialog::Settings{};
    historyShutdown();
    voiceShutdown();
    interpretRemoveCleanupHook(dialogForgetProgram);
    dialog::mediaShutdown();
    g_run.pending[0] = '\0';
    g_run.current_reply = 0;
    g_run.current_first = 0;
}

// Shuts the engine down but keeps the two window pictures and the margins. The pictures are moved
// out first, since dialogShutdown would free them, and ownership returns to g_settings afterwards.
void dialogLeaveSpace()
{
    char* reply = std::exchange(g_settings.reply_picture, nullptr);
    char* option = std::exchange(g_settings.option_picture, nullptr);
    const int margin_x = g_settings.margin_x;
    const int margin_y = g_settings.margin_y;
    dialogShutdown();
    g_settings.reply_picture = reply;
    g_settings.option_picture = option;
    g_settings.margin_x = margin_x;
    g_settings.margin_y = margin_y;
}

// Cleanup hook for a script program that is going away: drops its callback and closes its levels,
// so that run_option cannot call a procedure in a freed program.
void dialogForgetProgram(ScriptProgram* program)
{
    dialog::Media& m = dialog::media();
    if (m.callback_program == program) {
        m.callback_program = nullptr;
        m.callback_proc = 0;
    }
    // A level keeps the program to run its procedures: close it, and every level opened inside it.
    int lowest = -1;
    for (int i = g_run.depth; i >= 0; --i) {
        if (g_run.levels[i].program == program) {
            lowest = i;
        }
    }
    if (lowest < 0) {
        return;
    }
    // Levels opened inside the program's lowest one close as well, whoever owns them. With levels
    // A, B, A and program A ending, lowest is 0 and the three are closed.
    while (g_run.depth >= lowest) {
        close_level();
    }
    // A dialogEnd loop may still be waiting on one of the closed levels; the stop request ends its
    // wait, and the loop then sees that the depth has changed.
    if (m.nesting > 0) {
        m.stop = 1;
    }
}

void dialogSetPaused(int paused)
{
    g_run.paused = paused;
}

int dialogIsPaused()
{
    return g_run.paused;
}

void dialogCloseCurrent()
{
    close_level();
}
