// Binding sets on disk (".kbf"): a header line, then "type index function" for every entry of
// the binding set (type 1), the direct map (type 3) and the shift map (type 2).
#include "game/shell/key.h"

#include "game/base/datafile.h"
#include "game/shell/key_internal.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The leading '#' is what makes keyReadKbf skip this line as a comment, so it must stay if the
// text changes. The skipped header still counts as a line read.
constexpr const char* kHeader = "# Solmarch Vornhall Key Bindings (do not modify)";
constexpr const char* kCustomFile = "custom.kbf";
constexpr const char* kDefaultFile = "default.kbf";

// File list types differ from the kinds: type 2 is the shift map, type 3 the direct map.
constexpr int kTypeSet = 1;
// The type number picks the list on reading, so swapping these two numbers would load existing
// files with the direct and shift maps exchanged.
constexpr int kTypeShift = 2;
constexpr int kTypeDirect = 3;

}  // namespace

// Overlays the file's entries on the caller's lists; entries the file does not mention keep their
// value. The result is 0 when the file cannot be opened or has no lines, and in both cases nothing
// was installed, so a caller can go on to another file with the same lists.
int keyReadKbf(const char* path, int** set, int** direct, int** shift)
{
    DbFile* file = path != nullptr ? db_fopen(path, "r") : nullptr;
    if (file == nullptr) {
        debug_print("Warning unable to open key bindings file %s for read.", path != nullptr ? path : "(null)");
        return 0;
    }
    int lines = 0;
    char line[80];
    while (db_fgets(line, sizeof(line), file) != nullptr) {
        ++lines;
        if (line[0] == '#') {
            continue;
        }
        int type = 0;
        int index = 0;
        int function = 0;
        if (std::sscanf(line, "%d %d %d", &type, &index, &function) != 3) {
            debug_print("Malformed KBF line: %s", line);
            continue;
        }
        int* list = nullptr;
        int size = kScanCodes;
        int kind = 0;
        switch (type) {
        case kTypeSet:
            list = *set;
            size = kGameKeyCodes;
            kind = kKeyKindAscii;
            break;
        case kTypeShift:
            list = *shift;
            kind = kKeyKindShift;
            break;
        case kTypeDirect:
            list = *direct;
            kind = kKeyKindDirect;
            break;
        default:
            debug_print("Warn:illegal mask (%i).", type);
            continue;
        }
        // Checked before the list is indexed. The limit depends on the type: "1 536 5" is
        // accepted, "3 264 5" is refused because scan codes end at 263. A function of -1 means
        // unbound and is valid.
        if (index < 0 || index >= size || function < -1 || function >= kKeyFunctions) {
            debug_print("keyReadKbf: entry out of range: %s", line);
            continue;
        }
        if (list == nullptr) {
            continue;
        }
        keyInstallBinding(list, index, function);
        // Only a real function gets a kind. For a function bound in several lists, the last such
        // line in the file makes the last call.
        if (function != -1) {
            key_set_kind(function, kind);
        }
    }
    db_fclose(file);
    return lines > 0 ? 1 : 0;
}

// Writes every slot, unbound ones as -1: 537 + 264 + 264 = 1065 entries after the header. A null
// list is written as all -1.
int keyWriteKbf(const char* path, const int* set, const int* direct, const int* shift)
{
    DbFile* file = path != nullptr ? db_fopen(path, "w") : nullptr;
    if (file == nullptr) {
        debug_print("Error: unable to open key bindings file %s for write.", path != nullptr ? path : "(null)");
        return 0;
    }
    db_fprintf(file, "%s\n", kHeader);
    for (int code = 0; code < kGameKeyCodes; ++code) {
        db_fprintf(file, "%d %d %d\n", kTypeSet, code, set != nullptr ? set[code] : -1);
    }
    for (int scan = 0; scan < kScanCodes; ++scan) {
        db_fprintf(file, "%d %d %d\n", kTypeDirect, scan, direct != nullptr ? direct[scan] : -1);
    }
    for (int scan = 0; scan < kScanCodes; ++scan) {
        db_fprintf(file, "%d %d %d\n", kTypeShift, scan, shift != nullptr ? shift[scan] : -1);
    }
    db_fclose(file);
    return 1;
}

void keyLoadBindings()
{
    key_clear_stack_and_maps();
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    bool defaults = false;
    const char* custom = mainResolvePath(kCustomFile);
    // The second read runs only if the first returned 0, so a custom file replaces the default one
    // and the two are not merged.
    if (keyReadKbf(custom, &set, &direct, &shift) == 0 &&
        keyReadKbf(mainResolvePath(kDefaultFile), &set, &direct, &shift) == 0) {
        debug_print("Warning: default key bindings file not found...creating.");
        keyInstallDefaults(&set, &direct, &shift);
        defaults = true;
    }
    key_take_maps(direct, shift);
    keyPushSet(set);
    // Only the built-in bindings are saved here, which gives the next start a default file to
    // read.
    if (defaults) {
        keyWriteKbf(mainResolvePath(kDefaultFile), set, direct, shift);
    }
    keyEnableGameKeys(0);
}
