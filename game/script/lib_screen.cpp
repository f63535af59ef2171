// The scripts' screen functions: named windows, pictures and the palette fade, text, movies,
// polygon regions, buttons and the pointer. Each handler pops its arguments last first and ends
// the program with its own message when one has the wrong type. No handler may keep an object
// with a destructor alive across a check: a failed check leaves by a long jump.
#include "game/script/lib_screen.h"

#include "engine/dirty.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/lib_args.h"
#include "game/shell/bmp.h"
#include "game/shell/view.h"
#include "game/sound/mousemgr.h"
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

constexpr int kMovieNameSize = 100;
// A value on the data stack: the 32-bit part and the tag.
constexpr uint32_t kStackValueBytes = 6;

const uint8_t kBlack[768] = {};
int g_faded_in = 0;
char g_movie_name[kMovieNameSize];
char g_movie_rect_name[kMovieNameSize];

const char* resolved(const char* name)
{
    return interpretResolvePath(name);
}

// A colour component: a float, or the integers 0 and (where allowed) 1.
float colour_component(ScriptProgram* p, const char* message, bool one_allowed)
{
    const LibValue v = libPop(p);
    if (libIsFloat(v)) {
        return libFloat(v);
    }
    if (libIsInt(v) && (libInt(v) == 0 || (one_allowed && libInt(v) == 1))) {
        return static_cast<float>(libInt(v));
    }
    interpretError("%s", message);
    return 0.0f;
}

// A value the table gives no type check: an int as it is, a float truncated.
int32_t loose_int(ScriptProgram* p)
{
    const LibValue v = libPop(p);
    return libIsFloat(v) ? static_cast<int32_t>(libFloat(v)) : libInt(v);
}

// ---- Windows ----

void op_createwin(ScriptProgram* p)
{
    const uint32_t h = static_cast<uint32_t>(loose_int(p));
    const uint32_t w = static_cast<uint32_t>(loose_int(p));
    const uint32_t y = static_cast<uint32_t>(loose_int(p));
    const uint32_t x = static_cast<uint32_t>(loose_int(p));
    const char* name = libText(p, libPop(p));
    if (windowCreate(name, libScriptX(x), libScriptY(y), libScriptX(w), libScriptY(h), color_index_of_rgb555(0), 0) ==
        -1) {
        interpretError("Couldn't create window.");
    }
}

void op_deletewin(ScriptProgram* p)
{
    const char* name = libText(p, libPop(p));
    if (name == nullptr || windowDelete(name) == 0) {
        interpretError("Error deleting window %s\n", name != nullptr ? name : "");
        return;
    }
    p->current_window = windowPopSelect();
}

int print_to_window(const char* text)
{
    return windowPrint(text);
}

void op_select(ScriptProgram* p)
{
    const char* name = libPopString(p, "Invalid type given to select");
    const int slot = windowPushSelect(name);
    if (slot < 0) {
        interpretError("Error selecing window %s\n", name);
        return;
    }
    p->current_window = slot;
    interpretSetOutputHook(print_to_window);
}

void resize(ScriptProgram* p, bool scaled)
{
    const uint32_t h = static_cast<uint32_t>(loose_int(p));
    const uint32_t w = static_cast<uint32_t>(loose_int(p));
    const uint32_t y = static_cast<uint32_t>(loose_int(p));
    const uint32_t x = static_cast<uint32_t>(loose_int(p));
    const char* name = libText(p, libPop(p));
    const int rc = scaled ? windowMoveResizeScaled(name, libScriptX(x), libScriptY(y), libScriptX(w), libScriptY(h))
                          : windowMoveResize(name, libScriptX(x), libScriptY(y), libScriptX(w), libScriptY(h));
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
    libSelectProgramWindow(p);
    windowDraw();
}

// ---- Pictures and palette ----

void op_fillwin(ScriptProgram* p)
{
    const float b = colour_component(p, "Invalid blue value given to fillwin", true);
    const float g = colour_component(p, "Invalid green value given to fillwin", true);
    const float r = colour_component(p, "Invalid red value given to fillwin", true);
    libSelectProgramWindow(p);
    windowFill(r, g, b);
}

void op_fillrect(ScriptProgram* p)
{
    const float b = colour_component(p, "Invalid blue value given to fillrect", true);
    const float g = colour_component(p, "Invalid green value given to fillrect", true);
    const float r = colour_component(p, "Invalid red value given to fillrect", true);
    const int h = libPopInt(p, "Invalid arg 4 given to fillrect");
    const int w = libPopInt(p, "Invalid arg 3 given to fillrect");
    const int y = libPopInt(p, "Invalid arg 2 given to fillrect");
    const int x = libPopInt(p, "Invalid arg 1 given to fillrect");
    libSelectProgramWindow(p);
    windowFillRect(x, y, w, h, r, g, b);
}

void op_fillwin3x3(ScriptProgram* p)
{
    const char* file = libPopFileName(p, "Invalid type given to fillwin3x3");
    libSelectProgramWindow(p);
    const char* path = resolved(file);
    int w = 0;
    int h = 0;
    uint8_t* picture = imageLoadRemapped(path, &w, &h);
    if (picture == nullptr) {
        interpretError("cannot load 3x3 file '%s'", path);
        return;
    }
    uint8_t* buffer = windowGetBuffer();
    if (buffer != nullptr) {
        bufferFill3x3(picture, w, h, buffer, windowGetWidth(), windowGetHeight());
    }
    imageFree(picture);
}

void op_display(ScriptProgram* p)
{
    const char* file = libPopFileName(p, "Invalid type given to display");
    libSelectProgramWindow(p);
    windowDisplay(resolved(file));
}

void op_displayat(ScriptProgram* p)
{
    const int h = loose_int(p);
    const int w = loose_int(p);
    const int y = loose_int(p);
    const int x = loose_int(p);
    const char* file = libText(p, libPop(p));
    if (file != nullptr && interpretScriptFileNameAllowed(file)) {
        windowBlitFile(resolved(file), x, y, w, h);
    }
}

void op_displayraw(ScriptProgram* p)
{
    const char* file = libPopFileName(p, "Invalid type given to displayraw");
    libSelectProgramWindow(p);
    windowDisplayRaw(resolved(file));
}

void op_loadpalettetable(ScriptProgram* p)
{
    const char* file = libPopFileName(p, "Invalid type given to loadpalettetable");
    if (color_load_table(file) != 0) {
        interpretError("%s", color_get_error());
    }
}

void op_fadein(ScriptProgram* p)
{
    const int ms = libPopInt(p, "Invalid type given to fadein\n");
    p->flags |= kProgWaitCallee;
    interpretFadeFromBlack(ms);
    p->flags &= static_cast<uint16_t>(~kProgWaitCallee);
    g_faded_in = 1;
}

void op_fadeout(ScriptProgram* p)
{
    const int ms = libPopInt(p, "Invalid type given to fadeout");
    p->flags |= kProgWaitCallee;
    const int hidden = mouse_is_hidden();
    mouseHide();
    interpretFadeToBlack(ms);
    if (hidden == 0) {
        mouseShow();
    }
    p->flags &= static_cast<uint16_t>(~kProgWaitCallee);
    g_faded_in = 0;
}

// ---- Text ----

void op_gotoxy(ScriptProgram* p)
{
    const LibValue y = libPop(p);
    const LibValue x = libPop(p);
    if (!libIsInt(x) || !libIsInt(y)) {
        interpretError("Invalid operand given to gotoxy");
        return;
    }
    libSelectProgramWindow(p);
    windowGotoXY(libInt(x), libInt(y));
}

// The text of a printed value: a string as it is, a float "%.5f", an int "%d".
const char* value_text(ScriptProgram* p, const LibValue& v, char* buffer, int size)
{
    if (libIsString(v)) {
        const char* text = libText(p, v);
        return text != nullptr ? text : "";
    }
    if (libIsFloat(v)) {
        std::snprintf(buffer, size, "%.5f", static_cast<double>(libFloat(v)));
    } else {
        std::snprintf(buffer, size, "%d", libInt(v));
    }
    return buffer;
}

void op_print(ScriptProgram* p)
{
    const LibValue v = libPop(p);
    libSelectProgramWindow(p);
    char buffer[32];
    const char* text = value_text(p, v, buffer, sizeof buffer);
    ScriptOutputHook hook = interpretGetOutputHook();
    if (hook != nullptr) {
        hook(text);
    }
}

void op_format(ScriptProgram* p)
{
    const int align = libPopInt(p, "Invalid arg 6 given to format\n");
    const int h = libPopInt(p, "Invalid arg 5 given to format\n");
    const int w = libPopInt(p, "Invalid arg 4 given to format\n");
    const int y = libPopInt(p, "Invalid arg 3 given to format\n");
    const int x = libPopInt(p, "Invalid arg 2 given to format\n");
    const char* text = libPopString(p, "Invalid arg 1 given to format\n");
    if (windowPrintRect(text, x, y, w, h, align) == 0) {
        interpretError("Error formatting message\n");
    }
}

void op_printrect(ScriptProgram* p)
{
    const LibValue align = libPop(p);
    if (!libIsInt(align) || libInt(align) < 0 || libInt(align) > 2) {
        interpretError("Invalid arg 3 given to printrect, expecting int");
        return;
    }
    const int width = libPopInt(p, "Invalid arg 2 given to printrect, expecting int");
    const LibValue v = libPop(p);
    libSelectProgramWindow(p);
    const ManagedWindow* window = windowGetRecord(windowGetCurrent());
    if (window == nullptr) {
        interpretError("Error in printrect");
        return;
    }
    char buffer[32];
    const char* text = value_text(p, v, buffer, sizeof buffer);
    windowPrintWrapped(text, static_cast<int>(width * window->xScale), libInt(align));
}

void op_setfont(ScriptProgram* p)
{
    const int font = libPopInt(p, "Invalid arg 1 given to setfont");
    if (windowSetFont(font) == 0) {
        interpretError("Error setting font");
    }
}

void op_setflags(ScriptProgram* p)
{
    const int flags = libPopInt(p, "Invalid arg 1 given to setflags");
    if (windowSetTextFlags(flags) == 0) {
        interpretError("Error setting text flags");
    }
}

void op_settextcolor(ScriptProgram* p)
{
    const float b = colour_component(p, "Invalid type given to settextcolor", false);
    const float g = colour_component(p, "Invalid type given to settextcolor", false);
    const float r = colour_component(p, "Invalid type given to settextcolor", false);
    if (windowSetTextColor(r, g, b) == 0) {
        interpretError("Error setting text color");
    }
}

void op_sethighlightcolor(ScriptProgram* p)
{
    const float b = colour_component(p, "Invalid type given to sethighlightcolor", false);
    const float g = colour_component(p, "Invalid type given to sethighlightcolor", false);
    const float r = colour_component(p, "Invalid type given to sethighlightcolor", false);
    if (windowSetHighlightColor(r, g, b) == 0) {
        interpretError("Error setting text highlight color");
    }
}

// ---- Movies ----

void op_stopmovie(ScriptProgram* p)
{
    windowStopMovie();
    p->flags |= kProgRunStop;
}

// Copies the name into the buffer with ".mve" added when it has no dot; false when it does not
// fit.
bool movie_name(const char* file, char* buffer)
{
    const bool dotted = std::strchr(file, '.') != nullptr;
    const int n = std::snprintf(buffer, kMovieNameSize, dotted ? "%s" : "%s.mve", file);
    return n >= 0 && n < kMovieNameSize;
}

void op_playmovie(ScriptProgram* p)
{
    const char* file = libPopFileName(p, "Invalid arg given to playmovie");
    libSelectProgramWindow(p);
    if (!movie_name(file, g_movie_name)) {
        interpretError("Error playing movie");
        return;
    }
    p->wait_routine = interpretMovieWait;
    p->flags |= kProgWaitRoutine;
    if (windowPlayMovie(resolved(g_movie_name)) == 0) {
        interpretError("Error playing movie");
    }
}

void op_setmovieflags(ScriptProgram* p)
{
    const LibValue v = libPop(p);
    if (windowSetMovieFlags(libInt(v)) == 0) {
        interpretError("Error setting movie flags\n");
    }
}

void op_playmovierect(ScriptProgram* p)
{
    const int h = loose_int(p);
    const int w = loose_int(p);
    const int y = loose_int(p);
    const int x = loose_int(p);
    const char* file = libPopFileName(p, "Invalid arg given to playmovie");
    libSelectProgramWindow(p);
    if (!movie_name(file, g_movie_rect_name)) {
        interpretError("Error playing movie");
        return;
    }
    p->wait_routine = interpretMovieWait;
    p->flags |= kProgWaitRoutine;
    if (windowPlayMovieRect(resolved(g_movie_rect_name), x, y, w, h) == 0) {
        interpretError("Error playing movie");
    }
}

// ---- Regions ----

int32_t g_points[kScriptStackSize / kStackValueBytes][2];

void op_region(ScriptProgram* p)
{
    const LibValue count = libPop(p);
    // The count is checked against what the stack holds before a point is taken.
    if (!libIsInt(count) || libInt(count) < 0 ||
        static_cast<uint32_t>(libInt(count)) > p->data_top / kStackValueBytes + 1) {
        interpretError("Invalid number of elements given to region");
        return;
    }
    const int n = libInt(count);
    if (n < 2) {
        interpretError("addregion call without enough points!");
        return;
    }
    const int k = n / 2;
    for (int i = 0; i < k; ++i) {
        g_points[i][1] = libScriptY(static_cast<uint32_t>(libPopInt(p, "Invalid y value given to region")));
        g_points[i][0] = libScriptX(static_cast<uint32_t>(libPopInt(p, "Invalid x value given to region")));
    }
    if (n % 2 == 0) {
        interpretError("Unnamed regions not allowed\n");
        return;
    }
    const char* name = libPopString(p, "Invalid name given to region");
    libSelectProgramWindow(p);
    if (windowRegionExists(name) != 0) {
        windowRegionDelete(name);
    }
    windowRegionStart(k);
    for (int i = 0; i < k; ++i) {
        windowRegionAddPoint(g_points[i][0], g_points[i][1], 1);
    }
    windowRegionSetName(name);
    windowRegionEnd();
}

void op_addregionflag(ScriptProgram* p)
{
    const int flags = libPopInt(p, "Invalid arg 2 given to addregionflag");
    const char* name = libPopString(p, "Invalid arg 1 given to addregionflag");
    if (windowRegionSetFlags(name, flags) == 0) {
        interpretError("Error setting flag on region %s", name);
    }
}

void op_addregionproc(ScriptProgram* p)
{
    const int release = libPopInt(p, "Invalid procedure 4 name given to addregionproc");
    const int press = libPopInt(p, "Invalid procedure 3 name given to addregionproc");
    const int leave = libPopInt(p, "Invalid procedure 2 name given to addregionproc");
    const int enter = libPopInt(p, "Invalid procedure 1 name given to addregionproc");
    const char* name = libPopString(p, "Invalid name given to addregionproc");
    libSelectProgramWindow(p);
    if (windowRegionSetProcs(name, p, enter, leave, press, release) == 0) {
        interpretError("Error setting procedures to region %s\n", name);
    }
}

void op_addregionrightproc(ScriptProgram* p)
{
    const int release = libPopInt(p, "Invalid procedure 2 name given to addregionrightproc");
    const int press = libPopInt(p, "Invalid procedure 1 name given to addregionrightproc");
    const char* name = libPopString(p, "Invalid name given to addregionrightproc");
    libSelectProgramWindow(p);
    if (windowRegionSetRightProcs(name, p, press, release) == 0) {
        interpretError("Error setting right button procedures to region %s\n", name);
    }
}

void op_deleteregion(ScriptProgram* p)
{
    const LibValue v = libPop(p);
    libSelectProgramWindow(p);
    if (libIsString(v)) {
        windowRegionDelete(libText(p, v));
    } else if (libIsInt(v) && libInt(v) == -1) {
        windowRegionDelete(nullptr);
    } else {
        interpretError("Invalid type given to deleteregion");
    }
}

void op_runregionproc(ScriptProgram* p)
{
    const int event = loose_int(p);
    const char* name = libText(p, libPop(p));
    if (name != nullptr) {
        windowRegionRunProc(name, event);
    }
}

void op_checkregion(ScriptProgram* p)
{
    const char* name = libPopString(p, "Invalid arg 1 given to checkregion();\n");
    interpretPushInt(p, windowRegionExists(name) != 0 ? 1 : 0);
}

// ---- Buttons ----

void op_addbutton(ScriptProgram* p)
{
    const int h = libPopInt(p, "Invalid height given to addbutton");
    const int w = libPopInt(p, "Invalid width given to addbutton");
    const int y = libPopInt(p, "Invalid y given to addbutton");
    const int x = libPopInt(p, "Invalid x given to addbutton");
    const char* name = libPopString(p, "Invalid name given to addbutton");
    libSelectProgramWindow(p);
    windowButtonDelete(name);
    windowButtonAdd(name, libScriptX(static_cast<uint32_t>(x)), libScriptY(static_cast<uint32_t>(y)),
                    libScriptX(static_cast<uint32_t>(w)), libScriptY(static_cast<uint32_t>(h)), 0);
}

void op_addbuttontext(ScriptProgram* p)
{
    const char* text = libPopString(p, "Invalid text string given to addbuttontext");
    const char* name = libPopString(p, "Invalid name given to addbuttontext");
    libSelectProgramWindow(p);
    if (windowButtonAddText(name, text) == 0) {
        interpretError("Error setting text to button %s\n", name);
    }
}

void op_addbuttonflag(ScriptProgram* p)
{
    const int flags = libPopInt(p, "Invalid arg 2 given to addbuttonflag");
    const char* name = libPopString(p, "Invalid arg 1 given to addbuttonflag");
    if (windowButtonSetFlags(name, flags) == 0) {
        interpretError("Error setting flag on button %s", name);
    }
}

// A face: a picture file name, or int 0 for none.
const char* face_file(ScriptProgram* p)
{
    const LibValue v = libPop(p);
    if (libIsInt(v) && libInt(v) == 0) {
        return nullptr;
    }
    const char* file = libText(p, v);
    if (file == nullptr || !interpretScriptFileNameAllowed(file)) {
        interpretError("Invalid filename given to addbuttongfx");
        return nullptr;
    }
    return file;
}

void op_addbuttongfx(ScriptProgram* p)
{
    char hover[260] = "";
    char down[260] = "";
    char up[260] = "";
    // Each resolved name goes into a buffer of its own: the path hook's result is shared.
    const char* h = face_file(p);
    if (h != nullptr) {
        std::snprintf(hover, sizeof hover, "%s", resolved(h));
    }
    const char* d = face_file(p);
    if (d != nullptr) {
        std::snprintf(down, sizeof down, "%s", resolved(d));
    }
    const char* u = face_file(p);
    if (u != nullptr) {
        std::snprintf(up, sizeof up, "%s", resolved(u));
    }
    const char* name = libPopString(p, "Invalid name given to addbuttongfx");
    libSelectProgramWindow(p);
    if (windowButtonSetGfx(name, d != nullptr ? down : nullptr, u != nullptr ? up : nullptr,
                           h != nullptr ? hover : nullptr) == 0) {
        interpretError("Error setting graphics to button %s\n", name);
    }
}

void op_addbuttonproc(ScriptProgram* p)
{
    const int release = libPopInt(p, "Invalid procedure 4 name given to addbuttonproc");
    const int press = libPopInt(p, "Invalid procedure 3 name given to addbuttonproc");
    const int leave = libPopInt(p, "Invalid procedure 2 name given to addbuttonproc");
    const int enter = libPopInt(p, "Invalid procedure 1 name given to addbuttonproc");
    const char* name = libPopString(p, "Invalid name given to addbuttonproc");
    libSelectProgramWindow(p);
    if (windowButtonSetProcs(name, p, enter, leave, press, release) == 0) {
        interpretError("Error setting procedures to button %s\n", name);
    }
}

void op_addbuttonrightproc(ScriptProgram* p)
{
    const int release = libPopInt(p, "Invalid procedure 2 name given to addbuttonrightproc");
    const int press = libPopInt(p, "Invalid procedure 1 name given to addbuttonrightproc");
    const char* name = libPopString(p, "Invalid name given to addbuttonrightproc");
    libSelectProgramWindow(p);
    if (windowButtonSetRightProcs(name, p, press, release) == 0) {
        interpretError("Error setting right button procedures to button %s\n", name);
    }
}

void op_deletebutton(ScriptProgram* p)
{
    const LibValue v = libPop(p);
    libSelectProgramWindow(p);
    if (libIsString(v)) {
        if (windowButtonDelete(libText(p, v)) == 0) {
            interpretError("Error deleting button");
        }
    } else if (libIsInt(v) && libInt(v) == -1) {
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
    const int y = libPopInt(p, "Invalid arg 3 given to mouseshape");
    const int x = libPopInt(p, "Invalid arg 2 given to mouseshape");
    const char* file = libPopFileName(p, "Invalid filename given to mouseshape");
    if (mouseSetPointerPicture(file, x, y) == 0) {
        interpretError("Error loading mouse shape.");
    }
}

void op_refreshmouse(ScriptProgram* p)
{
    const int proc = libPopInt(p, "Invalid arg 1 given to refreshmouse");
    if (windowRegionsRefresh() == 0 && proc != 0) {
        interpretInterruptCall(p, proc);
    }
}

void op_setglobalmousefunc(ScriptProgram*)
{
    interpretError("setglobalmousefunc not defined");
}

struct Entry {
    uint16_t code;
    ScriptOpHandler handler;
};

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
    if (mainGet3DView() != nullptr) {
        viewportInvalidate();
    }
}

}  // namespace

void interpretRegisterScreenFunctions()
{
    for (const Entry& e : kScreenFunctions) {
        interpretAddOpcode(e.code, e.handler);
    }
}

int interpretMovieWait(ScriptProgram*)
{
    // Conversation levels are not built yet, so only the movie keeps the program waiting.
    return movieIsPlaying() != 0 ? 1 : 0;
}

void interpretFadePalette(const uint8_t* source, const uint8_t* target, float time)
{
    const int d = static_cast<int>(time);
    if (d > 0) {
        uint8_t from[768];
        uint8_t to[768];
        std::memcpy(from, source, sizeof from);
        std::memcpy(to, target, sizeof to);
        uint8_t palette[768];
        // The wall tick: a clock that only moves with game frames would never end this loop.
        uint32_t last = host_tick_count();
        int t = 0;
        int step = 0;
        while (t < d) {
            if (step != 0) {
                for (int i = 0; i < 768; ++i) {
                    palette[i] = static_cast<uint8_t>(from[i] - (from[i] - to[i]) * t / d);
                }
                color_set_palette(palette);
                t += step;
                mark_view_dirty();
            }
            const uint32_t now = host_tick_count();
            step = static_cast<int>(now - last);
            last = now;
            if (step == 0) {
                host_sleep_ms(1);
            }
        }
        color_set_palette(to);
    } else {
        color_set_palette(target);
    }
    mark_view_dirty();
}

void interpretFadePaletteFlag(const uint8_t* source, const uint8_t* target, float time, int)
{
    interpretFadePalette(source, target, time);
}

void interpretFadeToBlack(int ms)
{
    uint8_t current[768];
    std::memcpy(current, color_get_palette(), sizeof current);
    interpretFadePalette(current, kBlack, static_cast<float>(ms));
}

void interpretFadeFromBlack(int ms)
{
    uint8_t target[768];
    std::memcpy(target, color_get_table_palette(), sizeof target);
    color_set_palette(kBlack);
    interpretFadePalette(kBlack, target, static_cast<float>(ms));
}

int interpretIsFadedIn()
{
    return g_faded_in;
}
