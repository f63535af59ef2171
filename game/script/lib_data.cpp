// The scripts' data services: encyclopedia libraries of their own, arrays of pooled strings,
// string tables and number parsing, appending to and reading lines of text files, saving,
// loading and editing the exported variables, the random generator's seed and draws, a seconds
// timer, asking the player for a text, a number or a ship, waiting for input, and debug lines.
#include "game/script/lib_game.h"

#include "game/script/export.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/base/datafile.h"
#include "game/base/random.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/ship/ship_catalog.h"
#include "game/station/encyclopedia.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/input.h"
#include "zwk/win.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

namespace {

// Gives scripts their access to data kept outside the interpreter: libraries, arrays, text files,
// exported variables, random numbers, the clock and the player's answers. dataFunctionsHandler
// finds the op_ handler for a function code; the handler pops and checks its arguments, calls the
// service and pushes any result. Handlers that wait on the player or move save data mark their
// program busy first and must clear the mark on the way out. The timer's start is the only
// variable held here; the libraries and arrays live in their own modules until dataFunctionsReset
// drops them.
constexpr int kReadLine = 255;
// The most characters asked of the player; buffers handed to ask_text need one more for the
// closing null.
constexpr int kInputMax = 24;
constexpr int kExportEditMax = 32;
constexpr int kExportListFont = 100;

// One start time serves all programs, so a timerstart in one moves the timer of the others. Until
// the first timerstart it is 0, and timerelapsed then gives the whole clock value.
std::time_t g_timer_start = 0;

const char* string_or_null(ScriptProgram* p, const ScriptArg& arg)
{
    // Never an error: a value of another class gives null, and the caller decides what that means.
    return scriptArgIsString(arg) ? interpretArgString(p, arg) : nullptr;
}

// --- Libraries -------------------------------------------------------------------------------

void op_createlib(ScriptProgram* p)
{
    const char* name = libPopString(p, "Invalid type given to createlib");
    if (libraryCreate(name) == 0) {
        interpretError("Error creating library %s\n", name);
    }
}

void op_deletelib(ScriptProgram* p)
{
    libraryUnload(libPopString(p, "Invalid type given to deletelib"));
}

void op_addlibentry(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const char* name = libNeedString(p, a[0], "Invalid name given to addlibentry");
    const char* topic = libNeedString(p, a[1], "Invalid topic given to addlibentry");
    const char* text = libNeedString(p, a[2], "Invalid text given to addlibentry");
    // The type is read from the raw value without a check of its class. It decides whether the
    // data argument is looked at: with 0, a[3] may be anything and null is passed on.
    const int32_t type = static_cast<int32_t>(a[4].value);
    const char* data = type != 0 ? libNeedString(p, a[3], "Invalid data given to addlibentry") : nullptr;
    // A result of 0 means the entry was not added, which ends the program with the topic and
    // library named.
    if (libraryAddEntry(name, topic, text, data, type) == 0) {
        interpretError("Error adding topic %s to library %s", topic, name);
    }
}

void op_deletelibentry(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = libNeedString(p, a[0], "Invalid name given to deletelibentry");
    const char* topic = libNeedString(p, a[1], "Invalid topic given to deletelibentry");
    libraryDeleteEntry(name, topic);
}

// --- Arrays ----------------------------------------------------------------------------------

// A string value's text, or null for an int (an empty element); any other class is the error.
const char* element_value(ScriptProgram* p, const ScriptArg& arg, const char* message)
{
    if (scriptArgIsString(arg)) {
        return interpretArgString(p, arg);
    }
    if (!scriptArgIsInt(arg)) {
        interpretError("%s", message);
    }
    return nullptr;
}

void op_arraynew(ScriptProgram* p)
{
    interpretReturnInt(p, arrayNew());
}

void op_arrayadd(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t array = libNeedInt(a[0], "Invalid arg 1 passed to arrayadd.");
    const char* text = element_value(p, a[1], "Invalid arg 2 passed to arrayadd.");
    // An int as the second argument arrives here as null, so a script adds an empty element by
    // passing, for example, 0.
    interpretReturnInt(p, arrayAdd(array, text));
}

void op_arraysetelement(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t array = libNeedInt(a[0], "Invalid arg1 passed to arraysetelement.");
    const int32_t index = libNeedInt(a[1], "Invalid arg2 passed to arraysetelement.");
    const char* text = element_value(p, a[2], "Invalid arg3 passed to arrayadd.");
    arraySetElement(array, index, text);
}

void op_arrayquery(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t array = libNeedInt(a[0], "Invalid arg1 passed to arrayquery.");
    const int32_t index = libNeedInt(a[1], "Invalid arg2 passed to arrayquery.");
    interpretReturnString(p, arrayQuery(array, index));
}

void op_arraygetnumelements(ScriptProgram* p)
{
    interpretReturnInt(p, arrayGetNumElements(libPopInt(p, "Invalid arg1 passed to arraygetnumelements.")));
}

void op_arrayclear(ScriptProgram* p)
{
    const int32_t array = libPopInt(p, "Invalid arg1 passed to arrayclear.");
    // A negative count is taken as a handle with no array behind it, and the call does nothing. An
    // array with 0 elements still passes.
    if (arrayGetNumElements(array) >= 0) {
        arrayClear(array);
    }
}

void op_arrayfree(ScriptProgram* p)
{
    const int32_t array = libPopInt(p, "Invalid arg1 passed to arrayfree.");
    // The same test as in arrayclear, so freeing a handle whose count is negative is skipped
    // without an error.
    if (arrayGetNumElements(array) >= 0) {
        arrayFree(array);
    }
}

void op_arrayfreeall(ScriptProgram*)
{
    // Takes no handle: the whole table goes, so handles that scripts still hold no longer stand
    // for their arrays.
    arrayFreeTable();
}

// --- Strings and numbers ---------------------------------------------------------------------

void op_stringsGet(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t entry = libNeedInt(a[1], "Invalid arg 2 to stringsGet.  Must be an integer.");
    const char* table = libNeedString(p, a[0], "Invalid arg 1 to stringsGet.  Must be a string.");
    interpretReturnString(p, stringsGet(table, entry));
}

// The C library's decimal conversion held to the int range (a long run of digits saturates).
int32_t decimal_value(const char* text)
{
    // Reading stops at the first character that is no digit: "12abc" gives 12 and "abc" gives 0.
    // Where long has 64 bits, 3000000000 fits it, so the limits below bring it down to 2147483647
    // instead of letting the cast change its sign.
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value));
}

void op_atoi(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // Not a string: 0, so the caller finds the value it expects on its stack.
    const char* text = string_or_null(p, a[0]);
    interpretReturnInt(p, text != nullptr ? decimal_value(text) : 0);
}

// --- Text files ------------------------------------------------------------------------------

DbFile* open_script_file(const char* name, const char* mode)
{
    // The name check comes before the open, so a refused name never touches the disk. Callers get
    // null for a refused name and for a failed open alike.
    if (name == nullptr || !interpretScriptFileNameAllowed(name)) {
        return nullptr;
    }
    return trackedDbOpen(name, mode, __FILE__, __LINE__);
}

void op_filewrite(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = libNeedString(p, a[0], "Invalid arg 1 to filewrite.");
    // The class is checked before the file is opened, because append mode would create a missing
    // file even for a call that then ends in an error.
    if (!scriptArgIsString(a[1]) && !scriptArgIsInt(a[1])) {
        interpretError("Invalid arg2 to filewrite.");
    }
    DbFile* file = open_script_file(name, "at");
    // A file that can't be opened is passed over; the script gets no result and no error.
    if (file == nullptr) {
        return;
    }
    if (scriptArgIsString(a[1])) {
        const char* text = interpretArgString(p, a[1]);
        // The text is an argument and not the format, so percent signs in it are written as they
        // are. No line end is added; the script's text must bring its own.
        db_fprintf(file, "%s", text != nullptr ? text : "");
    } else {
        db_fprintf(file, "%d", scriptArgInt(a[1]));
    }
    trackedDbClose(file);
}

bool read_text_line(DbFile* file, char* line)
{
    if (db_fgets(line, kReadLine, file) == nullptr) {
        // A failed read clears the buffer, so callers see an empty line and not the one left from
        // the read before.
        line[0] = '\0';
        return false;
    }
    return true;
}

void cut_line_end(char* line)
{
    // Cuts at the first carriage return or line feed, so both kinds of line ending go. With
    // neither present the index is the closing null and nothing changes.
    line[std::strcspn(line, "\r\n")] = '\0';
}

void op_readlnfile(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // An int is allowed as the second argument and means no key: the first line of the file is the
    // answer.
    if (!scriptArgIsString(a[1]) && !scriptArgIsInt(a[1])) {
        interpretError("Error invalid arg2 passed to readlnfile");
    }
    const char* name = libNeedString(p, a[0], "Error invalid arg1 passed to readlnfile");
    const char* key = string_or_null(p, a[1]);
    char line[kReadLine] = "";
    DbFile* file = open_script_file(name, "rt");
    if (file == nullptr) {
        // A file that can't be opened answers the int 0, while a file without the wanted text
        // answers a null string.
        interpretReturnInt(p, 0);
        return;
    }
    // Read before the key is looked at: without a key this line is the result, with one it is the
    // first line to compare.
    read_text_line(file, line);
    if (key != nullptr) {
        // The line after the key's line; no line matching the key is no text, loose or packed.
        bool found = false;
        do {
            cut_line_end(line);
            // Case is ignored and the whole line must match. With the lines "[a]", "1", "[b]", "2"
            // and the key "[B]", the answer is "2". The line end has to be cut first or no line
            // would match.
            if (strcasecmp(line, key) == 0) {
                // When the key stands on the last line this read fails and clears the buffer, so
                // the answer is a null string.
                read_text_line(file, line);
                found = true;
                break;
            }
        } while (read_text_line(file, line));
        if (!found) {
            // Without this, the answer would depend on what the buffer holds after the search.
            line[0] = '\0';
        }
    }
    trackedDbClose(file);
    cut_line_end(line);
    // An empty line is answered as null too, so a script can't tell a blank line from a missing
    // one.
    interpretReturnString(p, line[0] != '\0' ? line : nullptr);
}

// --- Exported variables ----------------------------------------------------------------------

const char* save_name(int32_t slot)
{
    char name[32];
    // Two digits at least: slot 3 gives saveg03.sav and slot 100 gives saveg100.sav. The longest
    // int still fits the 32 bytes.
    std::snprintf(name, sizeof name, "saveg%02d.sav", slot);
    return mainResolvePath(name);
}

void op_saveexports(ScriptProgram* p)
{
    const int32_t slot = libPopInt(p, "Invalid arg1 passed saveexports.");
    interpretSetBusy(p, true);
    exportSaveSlot(slot);
    interpretSetBusy(p, false);
}

void op_loadexports(ScriptProgram* p)
{
    const int32_t slot = libPopInt(p, "Invalid arg1 passed loadexports.");
    const char* path = save_name(slot);
    interpretSetBusy(p, true);
    // An empty path is not opened. That case and a missing file load nothing and report nothing,
    // and the busy mark is cleared below on both ways.
    DbFile* file = path[0] != '\0' ? trackedDbOpen(path, "rb", __FILE__, __LINE__) : nullptr;
    if (file != nullptr) {
        exportLoadVariables(file);
        trackedDbClose(file);
    }
    interpretSetBusy(p, false);
}

}  // namespace

// "name:TYPE:value" as the export list shows it: sets the variable; a text missing a part, or a
// type word other than INT, FLOAT and STR, sets nothing.
void exportSetFromListText(const char* text)
{
    // "speed:INT:12" splits at its first two colons into the name "speed", the type "INT" and the
    // value "12".
    const char* first = std::strchr(text, ':');
    const char* second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
    if (first == nullptr || second == nullptr) {
        return;
    }
    const std::string name(text, first);
    const std::string type(first + 1, second);
    const char* valueStart = second + 1;
    // The value ends at a third colon when there is one; the rest of the text is ignored.
    const char* third = std::strchr(valueStart, ':');
    const std::string value = third != nullptr ? std::string(valueStart, third) : std::string(valueStart);
    if (type == "INT") {
        exportSetValue(name.c_str(), kTagInt, static_cast<uint32_t>(decimal_value(value.c_str())), nullptr);
    } else if (type == "FLOAT") {
        const float f = std::strtof(value.c_str(), nullptr);
        uint32_t bits = 0;
        // exportSetValue takes a number as its raw 32 bits, so the float's bits are copied, not
        // converted: 1.0 is passed as 0x3F800000.
        std::memcpy(&bits, &f, sizeof bits);
        exportSetValue(name.c_str(), kTagFloat, bits, nullptr);
    } else if (type == "STR") {
        // The quotes around the text go; a value too short to hold both is the empty text.
        const std::string inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        exportSetValue(name.c_str(), kTagString, 0, inner.c_str());
    }
}

namespace {

void op_doediexports(ScriptProgram* p)
{
    int count = 0;
    // The list belongs to this function and must go back through exportFreeList with the same
    // count.
    char** list = exportListVariables(&count);
    const int saved = font_get_current();
    font_select(kExportListFont);
    interpretSetBusy(p, true);
    const int chosen = win_select_from_list_at("ExportedVars Name:Tag:Val", list, count, nullptr, 0, 0, 0);
    // Any answer outside the list, such as a cancelled choice, skips the edit but not the clean-up
    // below.
    if (chosen >= 0 && chosen < count) {
        char text[kExportEditMax + 1];
        // The edit works on a copy cut to 32 characters, so the list entry stays whole and can
        // serve as the box's prompt.
        std::snprintf(text, sizeof text, "%s", list[chosen]);
        if (win_input_box(text, kExportEditMax, list[chosen], 10, 10) == 0) {
            exportSetFromListText(text);
        }
    }
    interpretSetBusy(p, false);
    // The list is drawn in a font of its own, so the font found on entry is put back before the
    // script goes on.
    font_select(saved);
    // Freed last, because the input box above still reads list[chosen].
    exportFreeList(list, count);
}

// --- Random numbers --------------------------------------------------------------------------

// The C library's unsigned conversion in base 36 as a 32-bit unsigned long does it: leading
// blanks and a sign, the largest value on overflow; stop is where the number ended (the start
// when there was none).
uint32_t base36_value(const std::string& text, size_t at, size_t* stop)
{
    size_t i = at;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    bool digits = false;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        // Letters count the same in either case: z is 35 and "10" is 36. The value 36 marks a
        // character that is no digit and ends the number.
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'z' ? c - 'a' + 10 : 36);
        if (digit >= 36) {
            break;
        }
        digits = true;
        value = value * 36 + static_cast<uint64_t>(digit);
        // Held at the 32-bit limit, so the next multiplication by 36 still fits 64 bits. The loop
        // goes on after an overflow to step over the remaining digits, so that stop lands behind
        // the whole number.
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    // Blanks or a sign without a digit after them are given back by setting stop to the start;
    // text_seed then counts them as plain characters.
    if (!digits) {
        *stop = at;
        return 0;
    }
    *stop = i;
    // Tested before the sign, so a number that is too large gives the largest value even with a
    // minus.
    if (overflow) {
        return UINT32_MAX;
    }
    // A minus wraps around in 32 bits: "-2" gives 4294967294.
    return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
}

// A text's seed: its base-36 numbers weighted by their place, plus the codes of the characters
// between them. The one sum that would read as -1 is made again from the two halves.
uint32_t text_seed(const std::string& text)
{
    // Sums wrap in 32 bits. For "ab c1": "ab" is 371 with weight 1, the blank adds 32 and raises
    // the weight to 2, and "c1" is 433 counted twice, so the seed is 371 + 32 + 866 = 1269.
    uint32_t sum = 0;
    uint32_t weight = 1;
    size_t at = 0;
    do {
        size_t stop = at;
        sum += weight * base36_value(text, at, &stop);
        at = stop;
        if (at < text.size()) {
            ++weight;
            // Taken as a signed char whatever the platform's plain char is, so the same text gives
            // the same seed: the byte 0xE9 adds -23.
            sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[at])));
            // Stepping over the character moves the loop on even when no number was found at this
            // place.
            ++at;
        }
    } while (at < text.size());
    if (sum != UINT32_MAX) {
        return sum;
    }
    const size_t half = text.size() / 2;
    const double h1 = text_seed(text.substr(0, half));
    const double h2 = text_seed(text.substr(half));
    return static_cast<uint32_t>(std::sqrt(h2 * 1000.0) + std::sqrt(h1 * 100.0));
}

void op_srand(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (scriptArgIsInt(a[0])) {
        // An int is the seed itself, bit for bit; only texts go through text_seed.
        randomSetSeed(a[0].value);
        return;
    }
    const char* text = string_or_null(p, a[0]);
    if (!scriptArgIsString(a[0])) {
        interpretError("Invalid arg type given to srand");
    }
    // A string whose text can't be found is treated as the empty text, whose seed is 0.
    randomSetSeed(text_seed(text != nullptr ? text : ""));
}

void op_random(ScriptProgram* p)
{
    const uint32_t n = static_cast<uint32_t>(libPopInt(p, "Invalid arg given to op_random."));
    // The remainder below would divide by 0, so this relies on interpretError not returning.
    if (n == 0) {
        interpretError("op_random:  this isn't a valid choice (%d).", 0);
    }
    // Gives 1 to n, both included: a draw of 17 with n 6 gives 17 % 6 + 1 = 6. The draw is made
    // unsigned first so that the remainder can't be negative.
    interpretReturnInt(p, static_cast<int32_t>(static_cast<uint32_t>(randomNext()) % n + 1));
}

// --- Timer, input, debug ---------------------------------------------------------------------

void op_timerstart(ScriptProgram*)
{
    g_timer_start = std::time(nullptr);
}

void op_timerelapsed(ScriptProgram* p)
{
    // Whole seconds, because std::time counts no finer. Reading does not restart the timer.
    interpretReturnInt(p, static_cast<int32_t>(std::time(nullptr) - g_timer_start));
}

// The text the player typed in the box, or null when the box was cancelled.
const char* ask_text(ScriptProgram* p, const char* prompt, char* buffer)
{
    // Cleared first, so the box opens empty and not with whatever the caller's buffer held.
    buffer[0] = '\0';
    interpretSetBusy(p, true);
    const int result = win_input_box(buffer, kInputMax, prompt, 10, 10);
    interpretSetBusy(p, false);
    // The answer points into the caller's buffer, so it is good only as long as that buffer is.
    return result == 0 ? buffer : nullptr;
}

void op_iogetstr(ScriptProgram* p)
{
    const char* prompt = libPopString(p, "Invalid arg 1 given to iogetstr");
    char buffer[kInputMax + 1];
    interpretReturnString(p, ask_text(p, prompt, buffer));
}

void op_iogetint(ScriptProgram* p)
{
    const char* prompt = libPopString(p, "Invalid arg 1 given to iogetint");
    char buffer[kInputMax + 1];
    const char* text = ask_text(p, prompt, buffer);
    // A cancelled box gives 0, as do a typed 0 and a text that does not start with a number.
    interpretReturnInt(p, text != nullptr ? decimal_value(text) : 0);
}

void op_iogetfilelistship(ScriptProgram* p)
{
    const int count = shipCatalogGetCount();
    const char* const* names = shipCatalogGetNames();
    interpretSetBusy(p, true);
    const int chosen = win_select_from_list_at("Ships Available", names, count, nullptr, 10, 250, 0);
    interpretSetBusy(p, false);
    // The range test guards the index: a cancelled choice or an empty catalog answers a null
    // string.
    interpretReturnString(p, chosen >= 0 && chosen < count ? names[chosen] : nullptr);
}

void op_waitforinput(ScriptProgram* p)
{
    interpretSetBusy(p, true);
    // Polls until an event comes, and the handler does not return before then. The event's value
    // is not passed to the script.
    while (input_next_event() == -1) {
    }
    interpretSetBusy(p, false);
}

void op_debug(ScriptProgram* p)
{
    debugLog(4, "SCRIPT DEBUG: %s\n", libPopString(p, "Non string passed to debug (use a sentence!)."));
}

// Codes stand in groups by subject and not in ascending order, so a lookup must not count on
// sorting. A new function needs its entry here before scripts can call it.
constexpr ShipLibEntry kDataFunctions[] = {
    {0x80A1, op_createlib},          {0x80A2, op_deletelib},          {0x80A4, op_addlibentry},
    {0x80A5, op_deletelibentry},     {0x8177, op_arraynew},           {0x8173, op_arrayadd},
    {0x8174, op_arraysetelement},    {0x8178, op_arrayquery},         {0x817A, op_arraygetnumelements},
    {0x8175, op_arrayclear},         {0x8179, op_arrayfree},          {0x8176, op_arrayfreeall},
    {0x816A, op_stringsGet},         {0x814F, op_atoi},               {0x8103, op_filewrite},
    {0x814D, op_readlnfile},         {0x8147, op_saveexports},        {0x8148, op_loadexports},
    {0x814A, op_doediexports},       {0x80FC, op_srand},              {0x80FD, op_random},
    {0x8101, op_timerstart},         {0x8102, op_timerelapsed},       {0x80F9, op_iogetstr},
    {0x80FA, op_iogetint},           {0x80F8, op_iogetfilelistship},  {0x8185, op_waitforinput},
    {0x80E4, op_debug},
};

}  // namespace

ScriptOpHandler dataFunctionsHandler(uint16_t code)
{
    return libFindHandler(kDataFunctions, code);
}

void dataFunctionsReset()
{
    // Drops the libraries and arrays that scripts left behind. The timer's start and the random
    // generator's seed are not touched and carry over.
    libraryFreeAll();
    arrayFreeTable();
}
