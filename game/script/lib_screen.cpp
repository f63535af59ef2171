// The scripts' screen functions: named windows, pictures and the palette fade, text, movies,
// polygon regions, buttons and the pointer. Each handler pops its arguments last first and ends
// the program with its own message when one has the wrong type. No handler may keep an object
// with a destructor alive across a check: a failed check leaves by a long jump.
#include "game/script/lib_screen.h"

#include "engine/dirty.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/base/bmp.h"
#include "game/base/driver.h"
#include "game/sound/mousemgr.h"
#include "game/sound/movie.h"
#include "game/sound/moviespr.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_region.h"
#include "game/ui/window_text.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/mouse.h"

#include <cstdio>
#include <cstring>

namespace {

// Puts the scripts' window, picture, text, movie, region, button and pointer opcodes onto the
// window manager. screenHandler finds the handler in kScreenFunctions; the handler pops and checks
// its arguments, and many call libSelectProgramWindow before they touch a window. op_select and
// op_deletewin keep the program's current_window in step with the window manager's selection.
// start_movie leaves interpretMovieWait in the program, which holds it while the movie plays. The
// fade opcodes end in interpretFadePalette, which returns only when the fade is over, and
// g_faded_in remembers which of them finished last.
constexpr int kMovieNameSize = 100;
// A value on the data stack: the 32-bit part and the tag.
constexpr uint32_t kStackValueBytes = 6;

// The black end of both fades: the target in interpretFadeToBlack and the source in
// interpretFadeFromBlack.
const uint8_t kBlack[768] = {};
// Changed by op_fadein and op_fadeout alone, after their fade has finished. Code that calls
// interpretFadeToBlack or interpretFadeFromBlack directly leaves it as it was.
int g_faded_in = 0;
// Holds the name with its extension for op_playmovie. op_playmovierect has a buffer of its own, so
// neither overwrites the other's name.
char g_movie_name[kMovieNameSize];
char g_movie_rect_name[kMovieNameSize];

const char* resolved(const char* name)
{
    return interpretResolvePath(name);
}

// ---- Windows ----

void op_createwin(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const char* name = interpretArgString(p, a[0]);
    // Reads a coordinate loosely, without a message of its own. Values 1 and 3 then go through the
    // horizontal scale and 2 and 4 through the vertical one.
    const auto v = [&](int i) { return static_cast<uint32_t>(libLooseInt(a[i])); };
    // Only -1 is a failure here; 0 is a good result, unlike that of windowDelete below.
    if (windowCreate(name, libScriptX(v(1)), libScriptY(v(2)), libScriptX(v(3)), libScriptY(v(4)),
                     color_index_of_rgb555(0), 0) == -1) {
        interpretError("Couldn't create window.");
    }
}

void op_deletewin(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* name = interpretArgString(p, a[0]);
    // A null name counts as a failed delete. It is printed as empty text because %s must not be
    // given a null pointer.
    if (name == nullptr || windowDelete(name) == 0) {
        interpretError("Error deleting window %s\n", name != nullptr ? name : "");
        return;
    }
    // The program's window may be the one just deleted, so it takes over the selection that the
    // window manager falls back to.
    p->current_window = windowPopSelect();
}

// Has the shape of an output hook, so that op_select can install it and op_print reach windowPrint
// through it.
int print_to_window(const char* text)
{
    return windowPrint(text);
}

void op_select(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* name = libNeedString(p, a[0], "Invalid type given to select");
    // Any negative slot is a failure, and then neither the program's window nor the output hook is
    // changed.
    const int slot = windowPushSelect(name);
    if (slot < 0) {
        interpretError("Error selecing window %s\n", name);
        return;
    }
    // The window is remembered in this program, while the output hook set next is not tied to any
    // program.
    p->current_window = slot;
    interpretSetOutputHook(print_to_window);
}

// The body of resizewin and scalewin, which take the same five arguments and differ in the window
// call and the message. Both calls answer 0 for success, the reverse of windowDelete.
void resize(ScriptProgram* p, bool scaled)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const char* name = interpretArgString(p, a[0]);
    const auto v = [&](int i) { return static_cast<uint32_t>(libLooseInt(a[i])); };
    const int x = libScriptX(v(1));
    const int y = libScriptY(v(2));
    const int w = libScriptX(v(3));
    const int h = libScriptY(v(4));
    const int rc = scaled ? windowMoveResizeScaled(name, x, y, w, h) : windowMoveResize(name, x, y, w, h);
    if (rc != 0) {
        interpretError(scaled ? "Couldn't scale window." : "Couldn't resize window.");
    }
}

void op_resizewin(ScriptProgram* p)
{
    resize(p, false);
}

void op_scalewin(ScriptProgram* p)
{
    resize(p, true);
}

void op_refreshwin(ScriptProgram* p)
{
    // windowDraw is not told which window to draw, so the program's own must be selected first.
    libSelectProgramWindow(p);
    windowDraw();
}

// ---- Pictures and palette ----

void op_fillwin(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // The script gives red, green, blue; the checks run back from blue, so with several bad values
    // blue is reported. The last argument is true for the fills and false for the text colours in
    // text_colour.
    const float b = libNeedColour(a[2], "Invalid blue value given to fillwin", true);
    const float g = libNeedColour(a[1], "Invalid green value given to fillwin", true);
    const float r = libNeedColour(a[0], "Invalid red value given to fillwin", true);
    libSelectProgramWindow(p);
    windowFill(r, g, b);
}

void op_fillrect(ScriptProgram* p)
{
    ScriptArg a[7];
    interpretPopArgs(p, a, 7);
    // The rectangle sits in a[0] to a[3] and the colour in a[4] to a[6]; windowFillRect takes them
    // in that same order.
    const float b = libNeedColour(a[6], "Invalid blue value given to fillrect", true);
    const float g = libNeedColour(a[5], "Invalid green value given to fillrect", true);
    const float r = libNeedColour(a[4], "Invalid red value given to fillrect", true);
    const int h = libNeedInt(a[3], "Invalid arg 4 given to fillrect");
    const int w = libNeedInt(a[2], "Invalid arg 3 given to fillrect");
    const int y = libNeedInt(a[1], "Invalid arg 2 given to fillrect");
    const int x = libNeedInt(a[0], "Invalid arg 1 given to fillrect");
    libSelectProgramWindow(p);
    windowFillRect(x, y, w, h, r, g, b);
}

void op_fillwin3x3(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* file = libNeedFileName(p, a[0], "Invalid type given to fillwin3x3");
    libSelectProgramWindow(p);
    const char* path = resolved(file);
    int w = 0;
    int h = 0;
    // The picture belongs to this handler until imageFree below, and the loader fills in its width
    // and height. A null result leaves nothing to free.
    uint8_t* picture = imageLoadRemapped(path, &w, &h);
    if (picture == nullptr) {
        interpretError("cannot load 3x3 file '%s'", path);
        return;
    }
    uint8_t* buffer = windowGetBuffer();
    // Without a window buffer the fill is skipped, but the code runs on to imageFree, so the
    // picture is released either way.
    if (buffer != nullptr) {
        bufferFill3x3(picture, w, h, buffer, windowGetWidth(), windowGetHeight());
    }
    imageFree(picture);
}

void op_display(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* file = libNeedFileName(p, a[0], "Invalid type given to display");
    libSelectProgramWindow(p);
    windowDisplay(resolved(file));
}

void op_displayat(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const char* file = interpretArgString(p, a[0]);
    // A null or refused name draws nothing and raises no error, whereas op_display has a message
    // for it.
    if (file != nullptr && interpretScriptFileNameAllowed(file)) {
        windowBlitFile(resolved(file), libLooseInt(a[1]), libLooseInt(a[2]), libLooseInt(a[3]), libLooseInt(a[4]));
    }
}

void op_displayraw(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* file = libNeedFileName(p, a[0], "Invalid type given to displayraw");
    libSelectProgramWindow(p);
    windowDisplayRaw(resolved(file));
}

void op_loadpalettetable(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* file = libNeedFileName(p, a[0], "Invalid type given to loadpalettetable");
    // Here a nonzero result is the failure. The colour library's text is passed through "%s", so a
    // percent sign in it is not read as a format.
    if (color_load_table(file) != 0) {
        interpretError("%s", color_get_error());
    }
}

void op_fadein(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int ms = libNeedInt(a[0], "Invalid type given to fadein\n");
    // The fade does not return until its time is up. The busy flag is held for all of it and must
    // be taken back afterwards.
    interpretSetBusy(p, true);
    interpretFadeFromBlack(ms);
    interpretSetBusy(p, false);
    g_faded_in = 1;
}

void op_fadeout(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int ms = libNeedInt(a[0], "Invalid type given to fadeout");
    interpretSetBusy(p, true);
    // The pointer's state is read before mouseHide changes it, so a pointer that was hidden before
    // the fade stays hidden after it.
    const int hidden = mouse_is_hidden();
    mouseHide();
    interpretFadeToBlack(ms);
    if (hidden == 0) {
        mouseShow();
    }
    interpretSetBusy(p, false);
    g_faded_in = 0;
}

// ---- Text ----

void op_gotoxy(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    if (!scriptArgIsInt(a[0]) || !scriptArgIsInt(a[1])) {
        interpretError("Invalid operand given to gotoxy");
        return;
    }
    libSelectProgramWindow(p);
    windowGotoXY(scriptArgInt(a[0]), scriptArgInt(a[1]));
}

// The text of a printed value: a string as it is, a float "%.5f", an int "%d".
const char* value_text(ScriptProgram* p, const ScriptArg& v, char* buffer, int size)
{
    // A string comes back from where interpretArgString finds it, without touching buffer. Numbers
    // are written into buffer, so the result is good only as long as the caller's array: a float
    // 1.5 gives "1.50000". snprintf cuts a text that does not fit.
    if (scriptArgIsString(v)) {
        const char* text = interpretArgString(p, v);
        return text != nullptr ? text : "";
    }
    if (scriptArgIsFloat(v)) {
        std::snprintf(buffer, size, "%.5f", static_cast<double>(libNeedNumber(v, "")));
    } else {
        std::snprintf(buffer, size, "%d", scriptArgInt(v));
    }
    return buffer;
}

void op_print(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    libSelectProgramWindow(p);
    // Enough for any int; the digits of a very large float are cut after 31 characters. Strings do
    // not pass through it and may be longer.
    char buffer[32];
    const char* text = value_text(p, a[0], buffer, sizeof buffer);
    // The text goes to the hook set at this moment, for example print_to_window after op_select.
    // With no hook it is dropped.
    ScriptOutputHook hook = interpretGetOutputHook();
    if (hook != nullptr) {
        hook(text);
    }
}

void op_format(ScriptProgram* p)
{
    ScriptArg a[6];
    interpretPopArgs(p, a, 6);
    // All six arguments are checked before anything is printed, so a wrong one leaves the window
    // as it was.
    const int align = libNeedInt(a[5], "Invalid arg 6 given to format\n");
    const int h = libNeedInt(a[4], "Invalid arg 5 given to format\n");
    const int w = libNeedInt(a[3], "Invalid arg 4 given to format\n");
    const int y = libNeedInt(a[2], "Invalid arg 3 given to format\n");
    const int x = libNeedInt(a[1], "Invalid arg 2 given to format\n");
    const char* text = libNeedString(p, a[0], "Invalid arg 1 given to format\n");
    if (windowPrintRect(text, x, y, w, h, align) == 0) {
        interpretError("Error formatting message\n");
    }
}

void op_printrect(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // Argument 3 may be 0, 1 or 2. A 3, a -1 and a value that is no int are refused with the same
    // message.
    if (!scriptArgIsInt(a[2]) || scriptArgInt(a[2]) < 0 || scriptArgInt(a[2]) > 2) {
        interpretError("Invalid arg 3 given to printrect, expecting int");
        return;
    }
    const int width = libNeedInt(a[1], "Invalid arg 2 given to printrect, expecting int");
    libSelectProgramWindow(p);
    // The record is needed for its xScale. It is fetched after the selection, so that it is the
    // one of the program's window and not of the window selected before.
    const ManagedWindow* window = windowGetRecord(windowGetCurrent());
    if (window == nullptr) {
        interpretError("Error in printrect");
        return;
    }
    char buffer[32];
    const char* text = value_text(p, a[0], buffer, sizeof buffer);
    // The script's width is scaled to the window: with an xScale of 2, a width of 100 becomes 200.
    // Any fraction of the product is cut off.
    windowPrintWrapped(text, static_cast<int>(width * window->xScale), scriptArgInt(a[2]));
}

void op_setfont(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (windowSetFont(libNeedInt(a[0], "Invalid arg 1 given to setfont")) == 0) {
        interpretError("Error setting font");
    }
}

void op_setflags(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (windowSetTextFlags(libNeedInt(a[0], "Invalid arg 1 given to setflags")) == 0) {
        interpretError("Error setting text flags");
    }
}

void text_colour(ScriptProgram* p, bool highlight)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // One message serves all three colours, so it tells which opcode failed but not which colour.
    const char* message = highlight ? "Invalid type given to sethighlightcolor" : "Invalid type given to settextcolor";
    const float b = libNeedColour(a[2], message, false);
    const float g = libNeedColour(a[1], message, false);
    const float r = libNeedColour(a[0], message, false);
    if (highlight) {
        if (windowSetHighlightColor(r, g, b) == 0) {
            interpretError("Error setting text highlight color");
        }
    } else if (windowSetTextColor(r, g, b) == 0) {
        interpretError("Error setting text color");
    }
}

void op_settextcolor(ScriptProgram* p)
{
    text_colour(p, false);
}

void op_sethighlightcolor(ScriptProgram* p)
{
    text_colour(p, true);
}

// ---- Movies ----

void op_stopmovie(ScriptProgram* p)
{
    windowStopMovie();
    interpretStopRun(p);
}

// Copies the name into the buffer with ".mve" added when it has no dot; false when it does not
// fit.
bool movie_name(const char* file, char* buffer)
{
    // Looks for a dot anywhere in the name: "intro" becomes "intro.mve", while "intro.avi" stays
    // as it is. snprintf returns the length it wanted to write, so without a dot a name of 95
    // characters still fits and one of 96 is refused.
    const bool dotted = std::strchr(file, '.') != nullptr;
    const int n = std::snprintf(buffer, kMovieNameSize, dotted ? "%s" : "%s.mve", file);
    return n >= 0 && n < kMovieNameSize;
}

// The common part of both movie opcodes. A null box plays in the window as it is; otherwise box
// points at four values for the rectangle. The buffer must have room for kMovieNameSize
// characters, since movie_name writes up to that many.
void start_movie(ScriptProgram* p, const char* file, char* buffer, const ScriptArg* box)
{
    libSelectProgramWindow(p);
    if (!movie_name(file, buffer)) {
        interpretError("Error playing movie");
        return;
    }
    // The wait is set up only after the name has been accepted, and before the movie starts. The
    // routine and its flag go together, as the flag marks that the program has a routine to wait
    // on.
    p->wait_routine = interpretMovieWait;
    p->flags |= kProgWaitRoutine;
    const char* path = resolved(buffer);
    const int rc = box != nullptr ? windowPlayMovieRect(path, libLooseInt(box[0]), libLooseInt(box[1]),
                                                        libLooseInt(box[2]), libLooseInt(box[3]))
                                  : windowPlayMovie(path);
    if (rc == 0) {
        interpretError("Error playing movie");
    }
}

void op_playmovie(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    start_movie(p, libNeedFileName(p, a[0], "Invalid arg given to playmovie"), g_movie_name, nullptr);
}

void op_setmovieflags(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (windowSetMovieFlags(scriptArgInt(a[0])) == 0) {
        interpretError("Error setting movie flags\n");
    }
}

void op_playmovierect(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    // The four values after the name are handed on as the box, in the order the script gave them.
    start_movie(p, libNeedFileName(p, a[0], "Invalid arg given to playmovie"), g_movie_rect_name, &a[1]);
}

// ---- Regions ----

// Room for every value the data stack can hold.
ScriptArg g_region_args[kScriptStackSize / kStackValueBytes];

// Builds a named polygon from a name, its points and, on top of the stack, the count of all those
// values. A triangle has the count 7: the name lands in entry 0, the x values in 1, 3 and 5, the y
// values in 2, 4 and 6.
void op_region(ScriptProgram* p)
{
    ScriptArg count;
    interpretPopArgs(p, &count, 1);
    if (!scriptArgIsInt(count)) {
        interpretError("Invalid number of elements given to region");
        return;
    }
    const int n = scriptArgInt(count);
    // Only a first limit: a count of 2 passes here but is refused further down because it is even.
    // The smallest count that makes a region is 3, a name and one point.
    if (n < 2) {
        interpretError("addregion call without enough points!");
        return;
    }
    // A count beyond what the stack holds is refused before anything is taken or made.
    if (static_cast<uint32_t>(n) > p->data_top / kStackValueBytes) {
        // data_top counts bytes and a value takes 6, so with 30 bytes left the stack holds 5
        // values and a count of 7 ends here. This also keeps the pop within g_region_args.
        interpretError("Invalid number of elements given to region");
        return;
    }
    // The count covers the name and both coordinates of every point.
    const int k = n / 2;
    interpretPopArgs(p, g_region_args, n);
    // Points are checked in the order popped: the last point first, y before x.
    for (int i = n - 1; i >= n - 2 * k; i -= 2) {
        // For a count of 7, i runs 6, 4, 2 and leaves out entry 0, the name. For an even count
        // such as 6 it runs 5, 3, 1 and takes entry 0 as a coordinate.
        libNeedInt(g_region_args[i], "Invalid y value given to region");
        libNeedInt(g_region_args[i - 1], "Invalid x value given to region");
    }
    // An odd count leaves one value over for the name, an even one is all pairs. This comes after
    // the type checks, so a wrong coordinate is reported before a missing name.
    if (n % 2 == 0) {
        interpretError("Unnamed regions not allowed\n");
        return;
    }
    const char* name = libNeedString(p, g_region_args[0], "Invalid name given to region");
    libSelectProgramWindow(p);
    // An existing region of this name is removed before the new one is begun, so a script can
    // define a region again to replace it.
    if (windowRegionExists(name) != 0) {
        windowRegionDelete(name);
    }
    // From here to windowRegionEnd the calls build one region and keep this order. k is the number
    // of points, 3 for a count of 7.
    windowRegionStart(k);
    for (int i = n - 1; i >= 2; i -= 2) {
        // The points go in last one first, each scaled from script coordinates as the window
        // positions are.
        windowRegionAddPoint(libScriptX(static_cast<uint32_t>(scriptArgInt(g_region_args[i - 1]))),
                             libScriptY(static_cast<uint32_t>(scriptArgInt(g_region_args[i]))), 1);
    }
    windowRegionSetName(name);
    windowRegionEnd();
}

void op_addregionflag(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int flags = libNeedInt(a[1], "Invalid arg 2 given to addregionflag");
    const char* name = libNeedString(p, a[0], "Invalid arg 1 given to addregionflag");
    if (windowRegionSetFlags(name, flags) == 0) {
        interpretError("Error setting flag on region %s", name);
    }
}

// The four left-button procedures of a region or button, checked last first.
void four_procs(const ScriptArg* a, const char* function, int out[4])
{
    char message[80];
    for (int i = 3; i >= 0; --i) {
        // The number counts the procedures from 1, not the opcode's arguments: in op_addregionproc
        // a bad a[4] is reported as procedure 4.
        std::snprintf(message, sizeof message, "Invalid procedure %d name given to %s", i + 1, function);
        out[i] = libNeedInt(a[i], message);
    }
}

// The same check for the pair of right-button procedures, where only a[0] and a[1] are read.
void two_procs(const ScriptArg* a, const char* function, int out[2])
{
    char message[80];
    for (int i = 1; i >= 0; --i) {
        std::snprintf(message, sizeof message, "Invalid procedure %d name given to %s", i + 1, function);
        out[i] = libNeedInt(a[i], message);
    }
}

void op_addregionproc(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    int procs[4];
    // a[0] is the name, so the procedures begin at a[1]. They are checked before the name, which
    // keeps to the order last to first.
    four_procs(&a[1], "addregionproc", procs);
    const char* name = libNeedString(p, a[0], "Invalid name given to addregionproc");
    libSelectProgramWindow(p);
    // The program is passed along with the numbers, because they name procedures of this program.
    // A result of 0 is the failure.
    if (windowRegionSetProcs(name, p, procs[0], procs[1], procs[2], procs[3]) == 0) {
        interpretError("Error setting procedures to region %s\n", name);
    }
}

void op_addregionrightproc(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    int procs[2];
    two_procs(&a[1], "addregionrightproc", procs);
    const char* name = libNeedString(p, a[0], "Invalid name given to addregionrightproc");
    libSelectProgramWindow(p);
    if (windowRegionSetRightProcs(name, p, procs[0], procs[1]) == 0) {
        interpretError("Error setting right button procedures to region %s\n", name);
    }
}

void op_deleteregion(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    libSelectProgramWindow(p);
    if (scriptArgIsString(a[0])) {
        const char* name = interpretArgString(p, a[0]);
        // Null is what the int -1 passes below, so a string that gives no text must not be handed
        // on as null. It is skipped without an error.
        if (name != nullptr) {
            windowRegionDelete(name);
        }
    } else if (scriptArgIsInt(a[0]) && scriptArgInt(a[0]) == -1) {
        windowRegionDelete(nullptr);
    } else {
        interpretError("Invalid type given to deleteregion");
    }
}

void op_runregionproc(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = interpretArgString(p, a[0]);
    // A missing name is passed over without an error, and no procedure is run.
    if (name != nullptr) {
        windowRegionRunProc(name, libLooseInt(a[1]));
    }
}

void op_checkregion(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* name = libNeedString(p, a[0], "Invalid arg 1 given to checkregion();\n");
    // Any nonzero answer becomes 1, so the script can compare the result with 1.
    interpretReturnInt(p, windowRegionExists(name) != 0 ? 1 : 0);
}

// ---- Buttons ----

void op_addbutton(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const int h = libNeedInt(a[4], "Invalid height given to addbutton");
    const int w = libNeedInt(a[3], "Invalid width given to addbutton");
    const int y = libNeedInt(a[2], "Invalid y given to addbutton");
    const int x = libNeedInt(a[1], "Invalid x given to addbutton");
    const char* name = libNeedString(p, a[0], "Invalid name given to addbutton");
    libSelectProgramWindow(p);
    // A button of this name is removed first, so adding it again replaces it. The result is not
    // looked at, since there is often no such button yet.
    windowButtonDelete(name);
    // The size is scaled in the same way as the position, so the button keeps its proportions to
    // the script's coordinates.
    windowButtonAdd(name, libScriptX(static_cast<uint32_t>(x)), libScriptY(static_cast<uint32_t>(y)),
                    libScriptX(static_cast<uint32_t>(w)), libScriptY(static_cast<uint32_t>(h)), 0);
}

void op_addbuttontext(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* text = libNeedString(p, a[1], "Invalid text string given to addbuttontext");
    const char* name = libNeedString(p, a[0], "Invalid name given to addbuttontext");
    libSelectProgramWindow(p);
    if (windowButtonAddText(name, text) == 0) {
        interpretError("Error setting text to button %s\n", name);
    }
}

void op_addbuttonflag(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int flags = libNeedInt(a[1], "Invalid arg 2 given to addbuttonflag");
    const char* name = libNeedString(p, a[0], "Invalid arg 1 given to addbuttonflag");
    if (windowButtonSetFlags(name, flags) == 0) {
        interpretError("Error setting flag on button %s", name);
    }
}

// A face: a picture file name, resolved, or int 0 for none (null). The resolver's own result is
// handed on as it is: the picture loader resolves every name again, and only the resolver's own
// result comes back from that unchanged (a copy of it would be taken for a name and resolved
// into another folder).
const char* face_file(ScriptProgram* p, const ScriptArg& a)
{
    if (scriptArgIsInt(a) && scriptArgInt(a) == 0) {
        return nullptr;
    }
    const char* file = interpretArgString(p, a);
    // The name is tested as the script wrote it, before it is resolved into a path.
    if (file == nullptr || !interpretScriptFileNameAllowed(file)) {
        interpretError("Invalid filename given to addbuttongfx");
        return nullptr;
    }
    return resolved(file);
}

void op_addbuttongfx(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    // The faces are taken last first, like other arguments. windowButtonSetGfx wants them in
    // another order than the script gives them: a[2], then a[1], then a[3]. A null among them
    // means no picture for that face.
    const char* h = face_file(p, a[3]);
    const char* d = face_file(p, a[2]);
    const char* u = face_file(p, a[1]);
    const char* name = libNeedString(p, a[0], "Invalid name given to addbuttongfx");
    libSelectProgramWindow(p);
    if (windowButtonSetGfx(name, d, u, h) == 0) {
        interpretError("Error setting graphics to button %s\n", name);
    }
}

void op_addbuttonproc(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    int procs[4];
    // Laid out as in op_addregionproc, with the name in a[0] and the procedures from a[1] on;
    // four_procs puts the opcode's name into its messages.
    four_procs(&a[1], "addbuttonproc", procs);
    const char* name = libNeedString(p, a[0], "Invalid name given to addbuttonproc");
    libSelectProgramWindow(p);
    if (windowButtonSetProcs(name, p, procs[0], procs[1], procs[2], procs[3]) == 0) {
        interpretError("Error setting procedures to button %s\n", name);
    }
}

void op_addbuttonrightproc(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    int procs[2];
    two_procs(&a[1], "addbuttonrightproc", procs);
    const char* name = libNeedString(p, a[0], "Invalid name given to addbuttonrightproc");
    libSelectProgramWindow(p);
    if (windowButtonSetRightProcs(name, p, procs[0], procs[1]) == 0) {
        interpretError("Error setting right button procedures to button %s\n", name);
    }
}

void op_deletebutton(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    libSelectProgramWindow(p);
    if (scriptArgIsString(a[0])) {
        const char* name = interpretArgString(p, a[0]);
        // Null must not reach windowButtonDelete from here, as it is what the int -1 passes below.
        // Unlike op_deleteregion, this handler reports a missing name, and also a delete that
        // fails.
        if (name == nullptr || windowButtonDelete(name) == 0) {
            interpretError("Error deleting button");
        }
    } else if (scriptArgIsInt(a[0]) && scriptArgInt(a[0]) == -1) {
        windowButtonDelete(nullptr);
    } else {
        interpretError("Invalid type given to delete button");
    }
}

// ---- Pointer ----

void op_hidemouse(ScriptProgram*)
{
    mouseHide();
}

void op_showmouse(ScriptProgram*)
{
    mouseShow();
}

void op_mouseshape(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int y = libNeedInt(a[2], "Invalid arg 3 given to mouseshape");
    const int x = libNeedInt(a[1], "Invalid arg 2 given to mouseshape");
    const char* file = libNeedFileName(p, a[0], "Invalid filename given to mouseshape");
    if (mouseSetStaticPointer(file, x, y) == 0) {
        interpretError("Error loading mouse shape.");
    }
}

void op_refreshmouse(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int proc = libNeedInt(a[0], "Invalid arg 1 given to refreshmouse");
    // The procedure is called only when windowRegionsRefresh answers 0. Procedure 0 means that the
    // script wants no call; the refresh itself is done in either case.
    if (windowRegionsRefresh() == 0 && proc != 0) {
        interpretInterruptCall(p, proc);
    }
}

void op_setglobalmousefunc(ScriptProgram*)
{
    // Nothing is popped: the opcode is in the table, but all it does is raise this error.
    interpretError("setglobalmousefunc not defined");
}

struct Entry {
    uint16_t code;
    ScriptOpHandler handler;
};

// screenHandler goes through the whole table, so the entries need no order. A new opcode must be
// entered here to be found, and a code listed twice would reach only its first handler.
constexpr Entry kScreenFunctions[] = {
    {0x8062, op_createwin},       {0x8063, op_deletewin},         {0x8064, op_select},
    {0x8065, op_resizewin},       {0x8066, op_scalewin},          {0x8067, op_refreshwin},
    {0x8068, op_fillwin},         {0x8069, op_fillrect},          {0x806A, op_fillwin3x3},
    {0x806B, op_display},         {0x806C, op_displayat},         {0x806D, op_displayraw},
    {0x806E, op_loadpalettetable}, {0x806F, op_fadein},           {0x8070, op_fadeout},
    {0x8071, op_gotoxy},          {0x8072, op_print},             {0x8073, op_format},
    {0x8074, op_printrect},       {0x8075, op_setfont},           {0x8076, op_setflags},
    {0x8077, op_settextcolor},    {0x8078, op_sethighlightcolor}, {0x8079, op_stopmovie},
    {0x807A, op_playmovie},       {0x807B, op_setmovieflags},     {0x807C, op_playmovierect},
    {0x807F, op_region},          {0x8080, op_addregionflag},     {0x8081, op_addregionproc},
    {0x8082, op_addregionrightproc}, {0x8083, op_deleteregion},   {0x8084, op_runregionproc},
    {0x8085, op_checkregion},     {0x8086, op_addbutton},         {0x8087, op_addbuttontext},
    {0x8088, op_addbuttonflag},   {0x8089, op_addbuttongfx},      {0x808A, op_addbuttonproc},
    {0x808B, op_addbuttonrightproc}, {0x808C, op_deletebutton},   {0x808D, op_hidemouse},
    {0x808E, op_showmouse},       {0x808F, op_mouseshape},        {0x8090, op_refreshmouse},
    {0x8091, op_setglobalmousefunc},
};

void mark_view_dirty()
{
    // Without a 3D view there is nothing to draw again. The fade calls this after its palette
    // changes, so that the view is redrawn with the new colours.
    if (mainGet3DView() != nullptr) {
        viewportInvalidate();
    }
}

}  // namespace

// Searches the table from the start; null means that the code is not a screen function.
ScriptOpHandler screenHandler(uint16_t code)
{
    for (const Entry& e : kScreenFunctions) {
        if (e.code == code) {
            return e.handler;
        }
    }
    return nullptr;
}

// The wait routine that start_movie puts into a program: 1 holds the program, 0 lets it go on. The
// program itself is not looked at, so the answer is the same for each one that waits.
int interpretMovieWait(ScriptProgram*)
{
    // A conversation two levels deep holds the program as a movie does.
    return movieIsPlaying() != 0 || dialogGetDepth() >= 1 ? 1 : 0;
}

// Moves the palette from source to target and returns only when it is done. The time is cut to a
// whole number first, so 0.9 counts as 0 and the target is set at once, as it is for a negative
// time.
void interpretFadePalette(const uint8_t* source, const uint8_t* target, float time)
{
    const int d = static_cast<int>(time);
    if (d > 0) {
        uint8_t from[768];
        uint8_t to[768];
        // Both ends are copied, so that setting the palette inside the loop cannot alter them if a
        // caller passes the live one.
        std::memcpy(from, source, sizeof from);
        std::memcpy(to, target, sizeof to);
        uint8_t palette[768];
        // The wall tick: a clock that only moves with game frames would never end this loop.
        uint32_t last = host_tick_count();
        int t = 0;
        int step = 0;
        while (t < d) {
            // step is 0 on the first pass and whenever the tick has not moved, so a new palette is
            // made only when time has passed.
            if (step != 0) {
                for (int i = 0; i < 768; ++i) {
                    // A straight mix in whole numbers: from 200 to 0 with d = 100, at t = 25,
                    // gives 200 - 200 * 25 / 100 = 150. As t stays below d here, the result lies
                    // between the two ends and fits a byte.
                    palette[i] = static_cast<uint8_t>(from[i] - (from[i] - to[i]) * t / d);
                }
                color_set_palette(palette);
                // t moves on after the palette is built, so the first palette shown is still the
                // source itself.
                t += step;
                mark_view_dirty();
            }
            const uint32_t now = host_tick_count();
            // The unsigned subtraction stays right when the counter wraps: from 4294967290 to 4 it
            // gives 10.
            step = static_cast<int>(now - last);
            last = now;
            if (step == 0) {
                // Gives the processor away for a moment instead of asking again and again within
                // one tick.
                host_sleep_ms(1);
            }
        }
        // The loop ends once t has reached d, without showing that last mix, so the exact target
        // is set here. A long step may skip much of the fade, but the end is the same.
        color_set_palette(to);
    } else {
        color_set_palette(target);
    }
    mark_view_dirty();
}

// The same fade under a signature with one more int, which is ignored.
void interpretFadePaletteFlag(const uint8_t* source, const uint8_t* target, float time, int)
{
    interpretFadePalette(source, target, time);
}

void interpretFadeToBlack(int ms)
{
    uint8_t current[768];
    // Starts from the palette in use now, so a fade begun halfway through another change does not
    // jump.
    std::memcpy(current, color_get_palette(), sizeof current);
    interpretFadePalette(current, kBlack, static_cast<float>(ms));
}

void interpretFadeFromBlack(int ms)
{
    uint8_t target[768];
    // The target is the palette of the loaded colour table, because the current one may already be
    // black. It is copied before black is set, so that this call cannot change it.
    std::memcpy(target, color_get_table_palette(), sizeof target);
    color_set_palette(kBlack);
    interpretFadePalette(kBlack, target, static_cast<float>(ms));
}

int interpretIsFadedIn()
{
    // 0 until the first op_fadein has finished, and 0 again after op_fadeout.
    return g_faded_in;
}
