/*
 * Links the player's functions to keys and runs them. The link is held twice, as KeymapItem::key
 * and KeymapKey::item, each an index into the other table with -1 for none, so a change has to
 * update both sides. keymapSetFunctions must come first, because keymapReadFunctions resolves
 * names against its table; keymapRead then applies saved assignments to those items, and
 * keymapDispatch runs whatever is bound. The switches for game keys and fire are only stored here,
 * and keymapDispatch does not consult them.
 */
#include "game/base/keymap.h"

#include "game/base/misc.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"
#include "zwk/text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLineLength = 1024;
constexpr int kGrowBy = 16;
// Written as the first line by keymapWrite. keymapRead skips that line without comparing it.
constexpr const char* kHeader = "***   Created by QV - do not modify!!!";

// Borrowed from the caller of keymapSetFunctions and not copied, so the table has to outlive its
// use here.
const KeyIdentifier* g_identifiers = nullptr;
int g_identifier_count = 0;
KeymapItemFn g_verbal_order = nullptr;
int g_game_keys = 1;
int g_fire_enabled = 1;

const KeyIdentifier* identifier_at(int index)
{
    return index >= 0 && index < g_identifier_count ? &g_identifiers[index] : nullptr;
}

// Built once at program start with the codes of the US layout; entries are addressed by index.
KeymapKey g_keys[kKeymapKeys] = {
    {"A", 65, 30, -1},      {"B", 66, 48, -1},      {"C", 67, 46, -1},      {"D", 68, 32, -1},
    {"E", 69, 18, -1},      {"F", 70, 33, -1},      {"G", 71, 34, -1},      {"H", 72, 35, -1},
    {"I", 73, 23, -1},      {"J", 74, 36, -1},      {"K", 75, 37, -1},      {"L", 76, 38, -1},
    {"M", 77, 50, -1},      {"N", 78, 49, -1},      {"O", 79, 24, -1},      {"P", 80, 25, -1},
    {"Q", 81, 16, -1},      {"R", 82, 19, -1},      {"S", 83, 31, -1},      {"T", 84, 20, -1},
    {"U", 85, 22, -1},      {"V", 86, 47, -1},      {"W", 87, 17, -1},      {"X", 88, 45, -1},
    {"Y", 89, 21, -1},      {"Z", 90, 44, -1},      {"TAB", 9, 15, -1},     {"LSHIFT", 0, 42, -1},
    {"LCTRL", 0, 29, -1},   {"LALT", 0, 56, -1},    {"`", 96, 41, -1},      {"_", 95, 12, -1},
    {"=", 61, 13, -1},      {"\\", 92, 43, -1},     {"|", 124, 43, -1},     {"[", 91, 26, -1},
    {"{", 123, 26, -1},     {"]", 93, 27, -1},      {"}", 125, 27, -1},     {";", 59, 39, -1},
    {":", 58, 39, -1},      {"'", 39, 40, -1},      {"\"", 34, 40, -1},     {",", 44, 51, -1},
    {"<", 60, 51, -1},      {">", 62, 52, -1},      {"?", 63, 53, -1},      {"BACK", 0, 14, -1},
    {"ENTER", 10, 28, -1},  {"SPACE", 32, 57, -1},  {"RSHIFT", 0, 54, -1},  {"RCTRL", 0, 157, -1},
    {"RALT", 0, 184, -1},   {"INS", 0, 210, -1},    {"DEL", 0, 211, -1},    {"HOME", 0, 199, -1},
    {"END", 0, 207, -1},    {"PGUP", 0, 201, -1},   {"PGDN", 0, 209, -1},   {"UP", 0, 200, -1},
    {"DOWN", 0, 208, -1},   {"LEFT", 0, 203, -1},   {"RIGHT", 0, 205, -1},  {"F1", 315, 59, -1},
    {"F2", 316, 60, -1},    {"F3", 317, 61, -1},    {"F4", 318, 62, -1},    {"F5", 319, 63, -1},
    {"F6", 320, 64, -1},    {"F7", 321, 65, -1},    {"F8", 322, 66, -1},    {"JOY1", 529, 256, -1},
    {"JOY2", 530, 257, -1}, {"JOY3", 531, 258, -1}, {"JOY4", 532, 259, -1}, {"HATU", 533, 260, -1},
    {"HATR", 534, 261, -1}, {"HATD", 535, 262, -1}, {"HATL", 536, 263, -1},
};

KeymapItem** g_items = nullptr;
int g_count = 0;
int g_capacity = 0;

// Clears both sides of the link, so that no item still names a key whose entry has been emptied.
void clear_assignments()
{
    for (KeymapKey& key : g_keys) {
        key.item = -1;
    }
    for (int i = 0; i < g_count; ++i) {
        g_items[i]->key = -1;
    }
}

void free_items()
{
    for (int i = 0; i < g_count; ++i) {
        std::free(g_items[i]->name);
        std::free(g_items[i]);
    }
    std::free(g_items);
    g_items = nullptr;
    g_count = 0;
    g_capacity = 0;
}

// Takes ownership of the item only on success. When realloc fails the old array is still valid and
// stays in place, and the caller has to free the item.
bool append(KeymapItem* item)
{
    if (g_count == g_capacity) {
        void* bigger = std::realloc(g_items, sizeof(KeymapItem*) * static_cast<size_t>(g_capacity + kGrowBy));
        if (bigger == nullptr) {
            return false;
        }
        g_items = static_cast<KeymapItem**>(bigger);
        g_capacity += kGrowBy;
    }
    g_items[g_count++] = item;
    return true;
}

void trim(char* text)
{
    size_t n = std::strlen(text);
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) {
        text[--n] = 0;
    }
    size_t start = 0;
    while (text[start] != 0 && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    // Moves the remaining text to the front together with its terminating zero. For "  ab " the
    // end is cut at 4 and start is 2, so 3 bytes move. A blank text has n and start at 0 and just
    // moves its zero.
    std::memmove(text, text + start, n - start + 1);
}

// Ignores case and returns the first match, so of two identifiers with the same name the later one
// cannot be reached by name.
int identifier_index(const char* name)
{
    for (int i = 0; i < g_identifier_count; ++i) {
        if (textSameNoCase(identifier_at(i)->name, name)) {
            return i;
        }
    }
    return -1;
}

bool key_down(int scan)
{
    // Scan numbers from 256 up belong to the joystick entries of g_keys, such as JOY1 at 256 and
    // HATU at 260, and are not asked of the keyboard.
    if (scan >= 256) {
        return miscLineHeld(scan) != 0;
    }
    return keyboard_key_state(scan) != kKeyUp;
}

// Parses one line of "keyfuncs.dat" into a new item, or reports why it has none.
KeymapItem* parse_line(char* line, const char* path, unsigned number)
{
    // Cuts the line at the first # wherever it stands, even inside the quoted name.
    char* hash = std::strchr(line, '#');
    if (hash != nullptr) {
        *hash = 0;
    }
    trim(line);
    const size_t specLength = std::strcspn(line, " \t\r\n");
    char* tokens[5] = {};
    int count = 0;
    char* name = nullptr;
    // A line reads like: Function "Name" 10 20 80 12 VB3. The word before the first blank is the
    // specifier, and the text between the quotes is the name. Checking two characters past the
    // specifier keeps name from pointing beyond the end of the line. Without a closing quote no
    // tokens are collected, and the line fails the count test below.
    if (specLength > 0 && line[specLength] != 0 && line[specLength + 1] != 0) {
        line[specLength] = 0;
        name = line + specLength + 2;  // one separator and the opening quote
        char* close = std::strchr(name, '"');
        char* rest = nullptr;
        if (close != nullptr) {
            *close = 0;
            rest = close + 1;
        }
        while (rest != nullptr && count < 5) {
            rest += std::strspn(rest, " \t");
            if (*rest == 0) {
                break;
            }
            // The tokens point into the line buffer, and a zero written over the blank after each
            // one ends it. Anything after the fifth token is ignored.
            tokens[count++] = rest;
            rest += std::strcspn(rest, " \t");
            if (*rest != 0) {
                *rest++ = 0;
            }
        }
    }
    if (name == nullptr || count < 2) {
        debug_print("Syntax error in %s, line %u.", path, number);
        return nullptr;
    }
    int type = 0;
    if (std::strcmp(line, "Comment") == 0) {
        type = kKeymapComment;
    } else if (std::strcmp(line, "Function") == 0) {
        type = kKeymapFunction;
    } else {
        debug_print("Invalid specifier in %s, line %u.", path, number);
        return nullptr;
    }
    // A comment item stops here with its two numbers and no function, so keymapDispatch passes
    // over it.
    KeymapItem item{nullptr, std::atoi(tokens[0]), std::atoi(tokens[1]), 0, 0, -1, static_cast<uint32_t>(type), nullptr,
                    -1};
    if (type == kKeymapFunction) {
        if (count < 5) {
            debug_print("Syntax error in %s, line %u.", path, number);
            return nullptr;
        }
        item.width = std::atoi(tokens[2]);
        item.height = std::atoi(tokens[3]);
        const char* function = tokens[4];
        // VB followed by a digit is a verbal order: "VB12" stores g_verbal_order with argument 12.
        // Other words, even ones starting with VB, are looked up as identifiers.
        if ((function[0] == 'V' || function[0] == 'v') && (function[1] == 'B' || function[1] == 'b') &&
            std::isdigit(static_cast<unsigned char>(function[2]))) {
            item.function = g_verbal_order;
            item.argument = std::atoi(function + 2);
        } else {
            const int index = identifier_index(function);
            if (index < 0) {
                debug_print("Error determining function in %s, line %u.", path, number);
                return nullptr;
            }
            // Identifier items share one function and differ in the index they carry, which
            // keymapCallIdentifier resolves when the key is used.
            item.function = keymapCallIdentifier;
            item.argument = index;
            // keymapDispatch and keymapBindKey test this bit in the item as kKeymapHeld, so the
            // two constants have to share it.
            item.type |= identifier_at(index)->flags & kKeyIdentifierHeld;
        }
    }
    KeymapItem* made = static_cast<KeymapItem*>(std::malloc(sizeof(KeymapItem)));
    if (made == nullptr) {
        return nullptr;
    }
    *made = item;
    // The name still lies in the caller's line buffer, which the next line overwrites, so the item
    // needs its own copy.
    made->name = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    if (made->name == nullptr) {
        std::free(made);
        return nullptr;
    }
    std::strcpy(made->name, name);
    return made;
}

}  // namespace

// Replaces all items with those of the file and returns their number, or -1. The file is opened
// before anything is freed, so a failed open leaves the old items and assignments in use. Rejected
// lines take no index: if the second of three lines is bad, the third becomes item 1. Saved
// assignments refer to these indices, so reordering the file changes what they mean.
int keymapReadFunctions(const char* path)
{
    DbFile* file = path != nullptr ? trackedDbOpen(path, "r", __FILE__, __LINE__) : nullptr;
    if (file == nullptr) {
        debug_print("Unable to open %s.", path != nullptr ? path : "(null)");
        return -1;
    }
    // The assignments name items by index, so they go with the old items.
    for (KeymapKey& key : g_keys) {
        key.item = -1;
    }
    free_items();
    char line[kLineLength];
    unsigned number = 0;
    while (db_fgets(line, sizeof line, file) != nullptr) {
        ++number;
        KeymapItem* item = parse_line(line, path, number);
        if (item != nullptr && !append(item)) {
            debug_print("keymapReadFunctions: out of memory at line %u of %s", number, path);
            std::free(item->name);
            std::free(item);
        }
    }
    trackedDbClose(file);
    return g_count;
}

// Needs the items to be loaded already, since pairs are checked against g_count. A failed open
// returns -1 and keeps the current assignments; otherwise they are cleared first, and items the
// file does not mention end up without a key.
int keymapRead(const char* path)
{
    DbFile* file = path != nullptr ? trackedDbOpen(path, "r", __FILE__, __LINE__) : nullptr;
    if (file == nullptr) {
        debug_print("Unable to open %s for reading.", path != nullptr ? path : "(null)");
        return -1;
    }
    clear_assignments();
    char line[kLineLength];
    bool header = true;
    while (db_fgets(line, sizeof line, file) != nullptr) {
        if (header) {
            header = false;
            continue;
        }
        int item = -1;
        int entry = -1;
        if (std::sscanf(line, "%d %d", &item, &entry) != 2) {
            continue;
        }
        // Items saved without a key carry -1 and are dropped here, as are pairs outside the
        // present tables. The remaining pairs are applied directly, without the checks of
        // keymapBindKey.
        if (item < 0 || item >= g_count || entry < 0 || entry >= kKeymapKeys) {
            continue;
        }
        g_items[item]->key = entry;
        g_keys[entry].item = item;
    }
    trackedDbClose(file);
    return 0;
}

int keymapWrite(const char* path)
{
    DbFile* file = path != nullptr ? trackedDbOpen(path, "w", __FILE__, __LINE__) : nullptr;
    if (file == nullptr) {
        debug_print("Unable to open %s for writing.", path != nullptr ? path : "(null)");
        return -1;
    }
    db_fprintf(file, "%s\n", kHeader);
    for (int i = 0; i < g_count; ++i) {
        // Both numbers are table positions: the item's place in g_items and its key's place in
        // g_keys. Inserting or moving entries of g_keys would therefore change the meaning of
        // files already saved.
        db_fprintf(file, "%d\t%d\n", i, g_items[i]->key);
    }
    trackedDbClose(file);
    return 0;
}

int keymapFindKey(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < kKeymapKeys; ++i) {
        if (textSameNoCase(g_keys[i].name, name)) {
            debug_print("Key %d found.", i);
            return i;
        }
    }
    return -1;
}

// Here key is an index into g_keys and entry an index into g_items. Returns 1 when bound and 0
// when refused, in which case nothing has changed. Binding takes the key away from its former
// item: if item 2 moves from key 5 to key 7, which item 4 had, key 5 becomes free and item 4 is
// left without a key.
int keymapBindKey(int key, int entry)
{
    if (key < 0 || key >= kKeymapKeys || entry < 0 || entry >= g_count) {
        return 0;
    }
    KeymapItem* item = g_items[entry];
    // Items that are not held are triggered by character code, and keys such as LSHIFT have code
    // 0, so that binding could never fire. Held items go by scan number and may use such keys.
    if (g_keys[key].keyCode == 0 && (item->type & kKeymapHeld) == 0) {
        debug_print("DANGERPLACE - Can't assign a non-ascii key to an ascii function.");
        return 0;
    }
    // The old key is released only if it still points back at this item. This has to come before
    // the new assignment, or binding an item to the key it already has would erase it.
    if (item->key >= 0 && item->key < kKeymapKeys && g_keys[item->key].item == entry) {
        g_keys[item->key].item = -1;
    }
    g_keys[key].item = entry;
    item->key = key;
    // Drops claims on the key by other items, which keeps each key with one owner on the item side
    // too.
    for (int i = 0; i < g_count; ++i) {
        if (i != entry && g_items[i]->key == key) {
            g_items[i]->key = -1;
        }
    }
    return 1;
}

// Returns the index of the first item bound to the named identifier, or -1 when the name is
// unknown or no item uses it.
int keymapFindItem(const char* identifier)
{
    const int index = identifier != nullptr ? identifier_index(identifier) : -1;
    if (index < 0) {
        return -1;
    }
    debug_print("Func index %d found.", index);
    for (int i = 0; i < g_count; ++i) {
        // Verbal-order items carry order codes as arguments; only identifier items count.
        if (g_items[i]->function == keymapCallIdentifier && g_items[i]->argument == index) {
            debug_print("Func %d found.", i);
            return i;
        }
    }
    return -1;
}

// Has the signature of an item function, so identifier items can store it. The index is looked up
// in the current table at call time, and one outside it does nothing.
void keymapCallIdentifier(int index)
{
    const KeyIdentifier* identifier = identifier_at(index);
    if (identifier != nullptr) {
        identifier->function();
    }
}

void keyListAvailableFunctions()
{
    for (int i = 0; i < g_identifier_count; ++i) {
        debug_print("Available key function:  %s.", identifier_at(i)->name);
    }
}

// Gives the live table of kKeymapKeys entries, not a copy; a change to an item index through it
// needs the matching change in the item.
KeymapKey* keymapKeys()
{
    return g_keys;
}

int keymapItemCount()
{
    return g_count;
}

// The item remains owned here, and the pointer is valid only until keymapReadFunctions or
// keymapShutdown frees the items.
KeymapItem* keymapGetItem(int index)
{
    return index >= 0 && index < g_count ? g_items[index] : nullptr;
}

// Goes through the whole key table on each call. Held items ignore the code and run whenever their
// key is down, so they repeat as often as this is called; the others run only when the code
// matches their key.
void keymapDispatch(int code)
{
    // The table stores letters as capitals, so "a" (97) becomes 65. Codes outside 0 to 255, such
    // as 315 for F1, must not go to toupper and are compared as they are.
    const int upper = code >= 0 && code <= 255 ? std::toupper(code) : code;
    for (const KeymapKey& key : g_keys) {
        if (key.item < 0 || key.item >= g_count) {
            continue;
        }
        const KeymapItem* item = g_items[key.item];
        if (item->function == nullptr) {
            continue;
        }
        if ((item->type & kKeymapHeld) != 0) {
            if (key_down(key.scan)) {
                item->function(item->argument);
            }
        } else if (key.keyCode != 0 && upper == key.keyCode) {
            item->function(item->argument);
        }
    }
}

// Frees the items and unbinds all keys, but keeps the identifier table and verbal-order function,
// so keymapReadFunctions can load items again.
void keymapShutdown()
{
    for (KeymapKey& key : g_keys) {
        key.item = -1;
    }
    free_items();
}

// A null table counts as empty whatever count says. Items already read keep the verbal-order
// function they were given, while identifier items use the new table by index.
void keymapSetFunctions(const KeyIdentifier* identifiers, int count, KeymapItemFn verbal_order)
{
    g_identifiers = identifiers;
    g_identifier_count = identifiers != nullptr ? count : 0;
    g_verbal_order = verbal_order;
}

// The argument works against the name: nonzero turns the game keys off and 0 turns them on. The
// keyboard itself keeps running, unlike with keyEnableInput.
void keyEnableGameKeys(int suspend)
{
    if (suspend != 0) {
        g_game_keys = 0;
    } else {
        g_game_keys = 1;
        // A key held across the pause acts as held from here on (a fire key held as the
        // flight opens fires).
        keyboard_flush_keep_held();
    }
}

void keyEnableInput(int enable)
{
    if (enable != 0) {
        // The keyboard is resumed before the flush, and the game keys come back on with it, even
        // if keyEnableGameKeys had turned them off.
        keyboard_resume();
        keyboard_flush_keep_held();
        g_game_keys = 1;
    } else {
        keyboard_suspend();
        g_game_keys = 0;
    }
}

int keyGameKeysEnabled()
{
    return g_game_keys;
}

void keySetFireEnabled(int enabled)
{
    g_fire_enabled = enabled;
}

int keyFireEnabled()
{
    return g_fire_enabled;
}

// Restores only the two flags; a keyboard suspended by keyEnableInput has to be resumed there.
void keySwitchesReset()
{
    g_game_keys = 1;
    g_fire_enabled = 1;
}
