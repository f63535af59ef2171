// The interface library's registration, its conversation-control functions, script key bindings
// with the input filter that hands keys to scripts, named events, and the two string and file
// functions. Each handler pops its arguments last first; a failed check ends the program by a long
// jump, so no handler keeps an object with a destructor alive across one.
#include "game/script/interpret_ui.h"

#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/interpret_args.h"
#include "game/script/interpret_library.h"
#include "game/script/interpret_sounds.h"
#include "game/script/lib_args.h"
#include "game/script/lib_mission.h"
#include "game/script/opcodes.h"
#include "game/base/nevs.h"
#include "game/base/tracked.h"
#include "game/ui/winmgr.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

#include <cstdlib>
#include <cstring>

namespace {

// A null program means the key is unbound. A program with procedure 0 is still a binding: the key
// is taken but nothing is called.
struct KeyBinding {
    ScriptProgram* program = nullptr;
    int32_t procedure = 0;
};

constexpr int kKeyCount = 256;

KeyBinding g_keys[kKeyCount];
// Set through key -1. While it has a program, it takes every code before g_keys is looked at.
KeyBinding g_catch_all;
// Written by start_dialog but handed over only in op_sayEnd, so the position chosen at the start
// must survive until the dialog has been built.
int32_t g_start_position = 0;
int g_message_timeout = 0;

// A string argument or none.
const char* text_or_none(ScriptProgram* p, const ScriptArg& a)
{
    return interpretArgOptionalString(p, a);
}

// ---- Conversations ----

void op_sayQuit(ScriptProgram*)
{
    if (dialogQuit() != 0) {
        interpretError("Error quitting option.");
    }
}

// A depth of 0 or more means that a dialog level is open; a negative depth means none is.
int dialog_wait(ScriptProgram*)
{
    return dialogGetDepth() >= 0 ? 1 : 0;
}

void op_sayEnd(ScriptProgram* p)
{
    // An option procedure may call this inside a running dialog of the same program: keep it busy.
    const bool was_busy = interpretIsBusy(p);
    interpretSetBusy(p, true);
    const int result = dialogEnd(g_start_position);
    interpretSetBusy(p, was_busy);
    // For this result the program is made to wait: interpretDialogWait is installed and the flag
    // that marks a wait routine is set with it.
    if (result == -2) {
        p->wait_routine = interpretDialogWait;
        p->flags |= kProgWaitRoutine;
    }
}

void start_dialog(ScriptProgram* p, int32_t position)
{
    // Stored before dialogStart so that the matching sayEnd finds it; sayStart passes 0, which
    // also clears a position left by an earlier sayStartAt.
    g_start_position = position;
    if (dialogStart(p) != 0) {
        interpretError("Error starting dialog.");
    }
}

void op_sayStart(ScriptProgram* p)
{
    start_dialog(p, 0);
}

void op_sayStartAt(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    start_dialog(p, static_cast<int32_t>(a[0].value));
}

void op_sayTitle(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    dialogSetTitle(text_or_none(p, a[0]));
}

void op_sayGoto(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* name = text_or_none(p, a[0]);
    if (dialogGoto(name) != 0) {
        // A missing name is replaced by an empty string because a null pointer must not be
        // formatted with %s.
        interpretError("Error during goto, couldn't find reply target %s\n", name != nullptr ? name : "");
    }
}

void op_sayReply(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // Without an open level there is nothing to add the reply to.
    if (dialogAddReply(text_or_none(p, a[0]), text_or_none(p, a[1])) != 0) {
        interpretError("Error setting option.");
    }
}

void op_sayOption(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* text = text_or_none(p, a[0]);
    int failed = 0;
    // The type of the second argument selects what the option does: a string names a reply to go
    // to, an integer is a procedure of the program.
    if (scriptArgIsString(a[1])) {
        failed = dialogAddOptionGoto(text, interpretArgString(p, a[1]));
    } else if (scriptArgIsInt(a[1])) {
        failed = dialogAddOptionProc(text, scriptArgInt(a[1]));
    } else {
        interpretError("Invalid arg 2 to sayOption");
    }
    if (failed != 0) {
        interpretError("Error setting option.");
    }
}

void op_sayMessage(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The old busy state is saved and put back instead of being cleared, because the program may
    // already be busy when it asks for the message.
    const bool was_busy = interpretIsBusy(p);
    interpretSetBusy(p, true);
    dialogShowMessage(text_or_none(p, a[0]), text_or_none(p, a[1]), g_message_timeout);
    interpretSetBusy(p, was_busy);
}

// x, y, w, h and a picture (a string through the path hook, or int 0 for none).
void window_args(ScriptProgram* p, const char* message, void (*set)(int, int, int, int, const char*))
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const char* picture = nullptr;
    // The picture must be a permitted file name or the integer 0. Anything else raises the
    // caller's message, which speaks of argument 5 alone; the four numbers are converted loosely
    // and never rejected.
    if (scriptArgIsString(a[4])) {
        picture = libNeedFileName(p, a[4], message);
    } else if (!(scriptArgIsInt(a[4]) && scriptArgInt(a[4]) == 0)) {
        interpretError("%s", message);
    }
    const char* path = picture != nullptr ? interpretResolvePath(picture) : nullptr;
    set(libLooseInt(a[0]), libLooseInt(a[1]), libLooseInt(a[2]), libLooseInt(a[3]), path);
}

void op_sayreplywindow(ScriptProgram* p)
{
    window_args(p, "Invalid arg 5 given to sayreplywindow", dialogSetReplyWindow);
}

void op_sayoptionwindow(ScriptProgram* p)
{
    window_args(p, "Invalid arg 5 given to sayoptionwindow", dialogSetOptionWindow);
}

void op_sayborder(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // Both arguments are only checked for their type; dialogSetBorder is given neither.
    libNeedInt(a[1], "Invalid arg 2 given to sayborder");
    libNeedInt(a[0], "Invalid arg 1 given to sayborder");
    dialogSetBorder();
}

// Two integers, then four pictures; the fourth may be -1, which sets the flag.
void scroll_args(ScriptProgram* p, const char* name, bool fourth_checked,
                 void (*set)(int, int, const char*, const char*, const char*, const char*, int))
{
    ScriptArg a[6];
    interpretPopArgs(p, a, 6);
    const char* pictures[4] = {};
    int flag = 0;
    // Pictures sit in a[2] to a[5], and checking runs from the last to the first, so with several
    // bad ones the highest-numbered is reported.
    for (int i = 3; i >= 0; --i) {
        const ScriptArg& arg = a[2 + i];
        // A string whose file name is not permitted fails this test and falls through to the error
        // branches, since the integer tests reject it as well.
        if (scriptArgIsString(arg) && interpretScriptFileNameAllowed(interpretArgString(p, arg))) {
            pictures[i] = interpretResolvePath(interpretArgString(p, arg));
        } else if (scriptArgIsInt(arg) && scriptArgInt(arg) == 0) {
            pictures[i] = nullptr;
        } else if (i == 3 && scriptArgIsInt(arg) && scriptArgInt(arg) == -1) {
            // The picture stays null here, so the setter tells -1 apart from 0 by the flag alone.
            flag = 1;
        } else if (i < 3 || fourth_checked) {
            // fourth_checked affects only the wording for a bad fourth picture; either branch
            // raises an error.
            interpretError("Invalid arg %d given to %s", i + 1, name);
        } else {
            interpretError("Invalid arg 4 to %s", name);
        }
    }
    // The path hook's results rotate: copy each before the next is resolved.
    set(libLooseInt(a[0]), libLooseInt(a[1]), pictures[0], pictures[1], pictures[2], pictures[3], flag);
}

void op_sayscrollup(ScriptProgram* p)
{
    scroll_args(p, "sayscrollup", true, dialogSetScrollUp);
}

void op_sayscrolldown(ScriptProgram* p)
{
    scroll_args(p, "sayscrolldown", false, dialogSetScrollDown);
}

void op_saysetspacing(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    dialogSetSpacing(libNeedInt(a[0], "Invalid arg 1 given to saysetspacing"));
}

void dialog_colour(ScriptProgram* p, const char* message, void (*set)(float, float, float))
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // With false as the last argument, libNeedColour takes a float or the integer 0; the integer 1
    // is refused. Blue is checked first and red last, while the setter gets them in red, green,
    // blue order.
    const float b = libNeedColour(a[2], message, false);
    const float g = libNeedColour(a[1], message, false);
    const float r = libNeedColour(a[0], message, false);
    set(r, g, b);
}

void op_sayoptioncolor(ScriptProgram* p)
{
    dialog_colour(p, "Invalid type given to sayoptioncolor", dialogSetOptionColor);
}

void op_sayreplycolor(ScriptProgram* p)
{
    dialog_colour(p, "Invalid type given to sayreplycolor", dialogSetReplyColor);
}

void op_sayRestart(ScriptProgram*)
{
    if (dialogRestart() != 0) {
        interpretError("Error restarting option");
    }
}

void op_sayGetPosition(ScriptProgram* p)
{
    interpretReturnInt(p, dialogGetPosition());
}

void op_sayreplyflags(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    dialogSetReplyFlags(libNeedInt(a[0], "Invalid arg 1 given to sayreplyflags"));
}

void op_sayoptionflags(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    dialogSetOptionFlags(libNeedInt(a[0], "Invalid arg 1 given to sayoptionflags"));
}

void op_sayMsgTimeout(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // Kept for later sayMessage calls of any program, until another script changes it or
    // interpretResetUI sets it back to 0.
    g_message_timeout = libNeedInt(a[0], "sayMsgTimeout:  invalid var type passed.");
}

void op_SetOneOptPause(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int flag = libNeedInt(a[0], "SetOneOptPause: invalid arg passed (non-integer).");
    const bool set = (dialogGetFlags() & kDialogOneOptPause) != 0;
    // A non-zero flag clears the bit, 0 sets it; only a change toggles.
    if ((flag != 0) == set) {
        // Flag 1 with the bit set, or flag 0 with the bit clear, gets here and flips it. In the
        // other two cases the bit already has the wanted state, and a toggle would undo it.
        dialogToggleFlags(kDialogOneOptPause);
    }
}

// ---- Keys and named events ----

int key_arg(const ScriptArg& a, const char* message)
{
    const int key = libNeedInt(a, message);
    // This keeps the index within g_keys: 0 to 255 are its entries, and -1 is let through for the
    // callers, which must map it to g_catch_all before indexing.
    if (key < -1 || key > 255) {
        interpretError("Key out of range");
    }
    return key;
}

void op_addkey(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t proc = libNeedInt(a[1], "Invalid arg 2 given to addkey");
    const int key = key_arg(a[0], "Invalid arg 1 given to addkey");
    // There is one binding per key, so a new one replaces whatever was there, even if another
    // program made it.
    KeyBinding& b = key == -1 ? g_catch_all : g_keys[key];
    b.program = p;
    b.procedure = proc;
}

void op_deletekey(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The binding is removed whichever program made it.
    const int key = key_arg(a[0], "Invalid arg 1 given to deletekey");
    (key == -1 ? g_catch_all : g_keys[key]) = KeyBinding{};
}

void named_event(ScriptProgram* p, const char* message, int persistent)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = libNeedString(p, a[0], message);
    // The procedure is taken from the raw value without a type check; only the name is checked.
    // The last argument is what separates addnamedevent (0) from addnamedhandler (1).
    nevs_addevent(name, p, static_cast<int32_t>(a[1].value), persistent);
}

void op_addnamedevent(ScriptProgram* p)
{
    named_event(p, "Invalid type given to addnamedevent", 0);
}

void op_addnamedhandler(ScriptProgram* p)
{
    named_event(p, "Invalid type given to addnamedhandler", 1);
}

void op_clearnamed(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    nevs_clearevent(libNeedString(p, a[0], "Invalid type given to clearnamed"));
}

void op_signalnamed(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    nevs_signal(libNeedString(p, a[0], "Invalid type given to signalnamed"));
}

// ---- Strings and files ----

const char* g_chosen_file = nullptr;

// A negative index means that no entry was picked. The stored pointer points into the caller's
// list and must not be used after that list is freed.
void file_chosen(const char* const* items, int index)
{
    g_chosen_file = index >= 0 ? items[index] : nullptr;
}

void op_selectfilelist(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* pattern = libNeedFileName(p, a[1], "Error, invalid arg 2 given to selectfilelist");
    const char* title = libNeedString(p, a[0], "Error, invalid arg 1 given to selectfilelist");
    int count = 0;
    char** files = fileListFiles(interpretResolvePath(pattern), &count);
    // No match is not an error: the script gets the integer 0, the same answer as when nothing is
    // chosen from the list.
    if (files == nullptr || count == 0) {
        fileFreeFileList(files);
        interpretReturnInt(p, 0);
        return;
    }
    // The program is marked busy while the list is on screen, and the mark is dropped as soon as
    // the selection returns.
    interpretSetBusy(p, true);
    g_chosen_file = nullptr;
    // Centres the title on x 310: a title 100 wide gives 310 - 50 = 260.
    const int x = 310 - font_text_width(title) / 2;
    const int colour = color_index_of_rgb555(0x7FFF) | 0x10000;
    const int chosen = win_select_from_list(title, files, count, file_chosen, x, 200, colour, 0);
    interpretSetBusy(p, false);
    // The chosen name lies in files, so it has to be returned to the script before the list is
    // freed below.
    if (chosen >= 0 && chosen < count) {
        interpretReturnString(p, files[chosen]);
    } else {
        interpretReturnInt(p, 0);
    }
    fileFreeFileList(files);
}

void op_tokenize(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // Only the low byte is used as the separator, so 300 acts as 44, a comma.
    const int separator = libNeedInt(a[2], "Error, invalid arg 3 to tokenize.") & 0xFF;
    const char* key = nullptr;
    // The integer 0 leaves key null, which asks interpretTokenize for the first token; a string
    // asks for the token after that key.
    if (scriptArgIsInt(a[1])) {
        if (scriptArgInt(a[1]) != 0) {
            interpretError("Error, invalid arg 2 to tokenize. (only accept 0 for int value)");
        }
    } else if (scriptArgIsString(a[1])) {
        key = interpretArgString(p, a[1]);
    } else {
        interpretError("Error, invalid arg 2 to tokenize. (string)");
    }
    const char* text = libNeedString(p, a[0], "Error, invalid arg 1 to tokenize.");
    // Holds 511 characters and the terminator; a longer token is cut off, not refused.
    char token[512];
    if (interpretTokenize(text, key, static_cast<char>(separator), token, sizeof token) != 0) {
        interpretReturnString(p, token);
    } else {
        interpretReturnInt(p, 0);
    }
}

struct Entry {
    uint16_t code;
    ScriptOpHandler handler;
};

// The codes 0x8098 to 0x809D are left out here because interfaceHandler passes whatever it does
// not find on to interpretSoundHandler.
constexpr Entry kInterfaceFunctions[] = {
    {0x804C, op_sayQuit},         {0x804D, op_sayEnd},          {0x804E, op_sayStart},
    {0x804F, op_sayStartAt},      {0x8050, op_sayTitle},        {0x8051, op_sayGoto},
    {0x8052, op_sayReply},        {0x8053, op_sayOption},       {0x8054, op_sayMessage},
    {0x8055, op_sayreplywindow},  {0x8056, op_sayoptionwindow}, {0x8057, op_sayborder},
    {0x8058, op_sayscrollup},     {0x8059, op_sayscrolldown},   {0x805A, op_saysetspacing},
    {0x805B, op_sayoptioncolor},  {0x805C, op_sayreplycolor},   {0x805D, op_sayRestart},
    {0x805E, op_sayGetPosition},  {0x805F, op_sayreplyflags},   {0x8060, op_sayoptionflags},
    {0x8061, op_sayMsgTimeout},   {0x8092, op_addnamedevent},   {0x8093, op_addnamedhandler},
    {0x8094, op_clearnamed},      {0x8095, op_signalnamed},     {0x8096, op_addkey},
    {0x8097, op_deletekey},       {0x809E, op_SetOneOptPause},  {0x809F, op_selectfilelist},
    {0x80A0, op_tokenize},
};

// Per-key bindings and the catch-all forget a freed program.
void forget_keys(ScriptProgram* program)
{
    for (KeyBinding& b : g_keys) {
        if (b.program == program) {
            // Clearing the program is enough to unbind the key: the filter tests it before it
            // looks at the procedure, and addkey writes both fields.
            b.program = nullptr;
        }
    }
    if (g_catch_all.program == program) {
        g_catch_all = KeyBinding{};
    }
}

// Fits dialogScoreToMission to the hook's signature; the first two values are dropped.
void score_to_mission(const char*, int, int score)
{
    dialogScoreToMission(score);
}

}  // namespace

ScriptOpHandler interfaceHandler(uint16_t code)
{
    for (const Entry& e : kInterfaceFunctions) {
        if (e.code == code) {
            return e.handler;
        }
    }
    return interpretSoundHandler(code);
}

void interpretInitUI()
{
    interpretSetKeysEnabled(1);
    windowAddInputFilter(interpretKeyFilter);
    interpretRegisterLibraryOps(kScriptFirstLibraryOp, kScriptFirstGameOp - 1);
    nevs_initonce();
    interpretInitGame();
    dialogSetScoreHook(score_to_mission);
    // Removing the hook before adding it keeps a repeated call from registering forget_keys twice.
    interpretRemoveCleanupHook(forget_keys);
    interpretAddCleanupHook(forget_keys);
    dialogInit();
}

int interpretKeyFilter(int code)
{
    // Returning 0 leaves the code to the rest of the input handling. The range test also protects
    // the index into g_keys, which has 256 entries.
    if (interpretKeysEnabled() == 0 || code < 0 || code > 255) {
        return 0;
    }
    // The catch-all takes the code even when its procedure is 0, so a program can use it to
    // swallow all keys, and the single-key bindings are not consulted.
    if (g_catch_all.program != nullptr) {
        if (g_catch_all.procedure != 0) {
            interpretInterruptCall(g_catch_all.program, g_catch_all.procedure);
        }
        return 1;
    }
    const KeyBinding& b = g_keys[code];
    if (b.program == nullptr) {
        return 0;
    }
    if (b.procedure != 0) {
        interpretInterruptCall(b.program, b.procedure);
    }
    return 1;
}



int interpretGetMessageTimeout()
{
    return g_message_timeout;
}

int interpretDialogWait(ScriptProgram* program)
{
    // Stopping the run ends the program's turn for now. Once no dialog level is open this returns
    // 0 and leaves the run alone.
    if (dialog_wait(program) != 0) {
        interpretStopRun(program);
        return 1;
    }
    return 0;
}

void dialogScoreToMission(int score)
{
    missionAddScore(score);
}

// Finds key as a whole token and copies the token after it. With separator ':' and key "hp", the
// text "maxhp:9:hp:5" gives "5": the first match follows an 'x' and is skipped, the second stands
// between separators.
int interpretTokenize(const char* text, const char* key, char separator, char* out, size_t size)
{
    if (text == nullptr || out == nullptr || size == 0) {
        return 0;
    }
    const auto copy_token = [&](const char* from) {
        size_t n = 0;
        // The n + 1 test keeps one byte for the terminator, so a size of 4 gives at most three
        // characters.
        while (from[n] != '\0' && from[n] != separator && n + 1 < size) {
            out[n] = from[n];
            ++n;
        }
        // An empty token still counts as found: the text ":a" with separator ':' and no key gives
        // an empty string and 1.
        out[n] = '\0';
        return 1;
    };
    if (key == nullptr) {
        return copy_token(text);
    }
    const size_t length = std::strlen(key);
    // strstr finds an empty key at every position, so it is refused before the search.
    if (length == 0) {
        return 0;
    }
    // After a rejected match the search resumes one character further on, which also finds
    // overlapping matches. Stepping by one is valid because the key is not empty, so at is never
    // on the terminator.
    for (const char* at = std::strstr(text, key); at != nullptr; at = std::strstr(at + 1, key)) {
        // The test for the start of the text comes first, so at[-1] is never read before the text.
        const bool starts = at == text || at[-1] == separator;
        const char end = at[length];
        if (!starts || (end != separator && end != '\0')) {
            continue;
        }
        const char* next = std::strchr(at + length, separator);
        // In "a:hp" the key "hp" is the last token and no ':' follows it, so there is no value to
        // return.
        if (next == nullptr) {
            return 0;
        }
        return copy_token(next + 1);
    }
    return 0;
}

void interpretRunNamedEvents()
{
    // The table is made on first use; after that this is a pointer test.
    nevs_initonce();
    nevs_update();
}

void interpretResetUI()
{
    dialogShutdown();
    interpretGameReset();
    interpretFreeSounds();
    nevs_free();
    // This drops forget_keys as well, so the bindings are cleared by hand below. The input filter
    // is not removed, but with every binding empty it returns 0 for each code.
    interpretClearCleanupHooks();
    for (KeyBinding& b : g_keys) {
        b = KeyBinding{};
    }
    g_catch_all = KeyBinding{};
    g_start_position = 0;
    g_message_timeout = 0;
}
