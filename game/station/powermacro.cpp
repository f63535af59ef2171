/*
 * Records and replays ship settings as small text files, a name line followed by one entry per
 * line. Loading runs through macroApply, which opens the user copy or else the shipped one and
 * hands each entry to a callback. Saving runs through macroSave, which writes a temporary file and
 * renames it over the user copy. Power macros supply their own entry reader and writer; another
 * macro kind can pass a different extension and callbacks. The tractor slider scale is one value
 * for the whole program and is not stored in macros.
 */
#include "game/station/powermacro.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/station/engineering.h"
#include "game/station/hud_readings.h"
#include "zwk/db.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_tractorSliderScale = 8;

// Reads the number at the start of text and ignores what follows it, so "12x" gives 12. Values
// beyond a million either way are refused, which also catches strtol's clamped overflow; out is
// then left alone.
bool whole_int(const char* text, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || v < -1000000 || v > 1000000) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

// Refuses infinities, NaN and sizes above 3.0e38, which keeps the cast below within float's range.
bool finite_float(const char* text, float* out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v) || std::fabs(v) > 3.0e38) {
        return false;
    }
    *out = static_cast<float>(v);
    return true;
}

// Applies one "name:kind:output:priority" line. The numbers are parsed before the resource is
// looked up, so a malformed line changes nothing.
void apply_entry(Ship* ship, char* line)
{
    line[std::strcspn(line, "\r\n")] = '\0';
    // macroSplit cuts the line up with null bytes, so a copy is kept for the error message.
    char original[kMacroNameSize];
    std::snprintf(original, sizeof original, "%s", line);
    char* f[4];
    int kind = 0;
    int priority = 0;
    float desired = 0.0f;
    if (!macroSplit(line, f, 4) || !whole_int(f[1], &kind) || !finite_float(f[2], &desired) ||
        !whole_int(f[3], &priority)) {
        debugPrintf("Bad macro line! (%s)", original);
        return;
    }
    Resource* r = shipFindResource(ship, f[0]);
    if (r == nullptr) {
        debugPrintf("Error - Couldn't find resource %s for power macro!\n", f[0]);
        return;
    }
    // An output below the resource's powerLow switches it off: with powerLow 10, a recorded 5
    // turns it off and 10 turns it on. Kind 5 decloaks the ship before going off and, given enough
    // power, is used rather than activated, with no output set here.
    if (resourceGetPowerLow(r) > desired) {
        if (kind == 5) {
            shipDecloak(ship, 0);
        }
        resourceDeactivate(r, 0);
        resourceSetDesiredOutput(r, 0.0f);
    } else if (kind == 5) {
        resourceUse(r);
    } else {
        resourceActivate(r);
        resourceSetDesiredOutput(r, desired);
    }
    resourceSetPriorities(r, priority);
}

bool write_entry(DbFile* file, const Resource* r, int kind, float desired, int priority)
{
    return db_fprintf(file, "%s:%d:%f:%d\n", r->name, kind, static_cast<double>(desired), priority) > 0;
}

bool write_rows(DbFile* file, Ship* ship)
{
    EngRowSpec rows[kEngMaxRows];
    const int count = engineeringRowSpecs(ship, rows);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const Resource* r = rows[i].resource;
        // A kind 4 row with subresources is written as one entry for each, skipping empty slots
        // and markers, then one for the row's own resource with output 0 to carry its priority.
        if (rows[i].kind == 4 && r->numResources > 0) {
            for (int32_t s = 0; s < r->numResources && ok; ++s) {
                const Resource* sub = r->subresources[s];
                if (sub == nullptr || (sub->flags & kResMarker) != 0) {
                    continue;
                }
                // A resource that is off is recorded with output 0, which apply_entry turns back
                // into off when powerLow is above 0.
                const float d = (sub->flags & kResOn) != 0 ? resourceGetDesiredOutput(sub) : 0.0f;
                ok = write_entry(file, sub, 4, d, sub->abovePowerLowPriority);
            }
            ok = ok && write_entry(file, r, 4, 0.0f, r->abovePowerLowPriority);
        } else {
            const float d = resourceIsOn(r) != 0 ? resourceGetDesiredOutput(r) : 0.0f;
            ok = write_entry(file, r, rows[i].kind, d, r->abovePowerLowPriority);
        }
    }
    return ok;
}

}  // namespace

bool macroReadLine(char* line, DbFile* file)
{
    if (db_fgets(line, kMacroNameSize, file) == nullptr || line[0] == '\0') {
        return false;
    }
    // A line longer than the buffer: its rest is dropped, not read as a line of its own.
    if (std::strchr(line, '\n') == nullptr) {
        // With an 80-byte buffer, a 200-character line yields its first 79 characters, and the
        // loop below swallows the rest up to the line end.
        char rest[kMacroNameSize];
        while (db_fgets(rest, sizeof rest, file) != nullptr && std::strchr(rest, '\n') == nullptr) {
        }
    }
    return true;
}

// Either output buffer may be null when the caller needs just one path. For file name "abc", macro
// 3 and "pmc" the user path is built from macros/abc03.pmc.
bool macroPaths(const Ship* ship, int n, const char* ext, char* user, char* shipped, int size)
{
    if (ship == nullptr || ship->fileName[0] == '\0') {
        return false;
    }
    // The shipped copy sits in the folder that holds the ship's other files.
    const char* folder = ship->folder[0] != '\0' ? ship->folder : ship->fileName;
    char name[kMacroPathSize];
    if (user != nullptr) {
        std::snprintf(name, sizeof name, "macros/%s%02d.%s", ship->fileName, n, ext);
        std::snprintf(user, static_cast<size_t>(size), "%s", mainResolvePath(name));
    }
    if (shipped != nullptr) {
        std::snprintf(name, sizeof name, "ships/%s/macros/%s%02d.%s", folder, ship->fileName, n, ext);
        std::snprintf(shipped, static_cast<size_t>(size), "%s", mainResolvePath(name));
    }
    return true;
}

DbFile* macroOpen(const Ship* ship, int n, const char* ext, char* opened)
{
    char user[kMacroPathSize];
    char shipped[kMacroPathSize];
    if (!macroPaths(ship, n, ext, user, shipped, kMacroPathSize)) {
        return nullptr;
    }
    DbFile* file = db_fopen(user, "r");
    if (file == nullptr) {
        file = db_fopen(shipped, "r");
    }
    if (opened != nullptr) {
        std::snprintf(opened, kMacroPathSize, "%s", file != nullptr || user[0] == '\0' ? user : shipped);
    }
    return file;
}

// True means that a file opened, even if it was empty and the name stays blank.
bool macroReadName(char* buffer, const Ship* ship, int n, const char* ext)
{
    buffer[0] = '\0';
    DbFile* file = macroOpen(ship, n, ext, nullptr);
    if (file == nullptr) {
        return false;
    }
    char line[kMacroNameSize];
    if (db_fgets(line, sizeof line, file) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
        std::snprintf(buffer, kMacroNameSize, "%s", line);
    }
    db_fclose(file);
    return true;
}

bool macroSplit(char* line, char** fields, int count)
{
    line[std::strcspn(line, "\r\n")] = '\0';
    char* p = line;
    fields[0] = p;
    // The last field takes whatever remains, colons included: "a: b:c" split in two gives "a" and
    // "b:c". The fields point into line and last as long as it does.
    for (int i = 1; i < count; ++i) {
        char* colon = std::strchr(p, ':');
        if (colon == nullptr) {
            return false;
        }
        *colon = '\0';
        p = colon + 1;
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        fields[i] = p;
    }
    return true;
}

// The temporary name must match the one macroCommitWrite builds from the same path.
DbFile* macroBeginWrite(const char* user)
{
    if (user == nullptr || user[0] == '\0' || db_prepare_write(user) != 0) {
        return nullptr;
    }
    const std::string aside = std::string(user) + ".tmp";
    return db_fopen(aside.c_str(), "w");
}

int macroCommitWrite(DbFile* file, const char* user)
{
    if (file == nullptr) {
        return 0;
    }
    // The file is closed first so that its contents are written out before the rename. Callers
    // must come here only after their writes succeeded, since no earlier failure is looked for.
    db_fclose(file);
    const std::string aside = std::string(user) + ".tmp";
    return db_rename(aside.c_str(), user) == 0 ? 1 : 0;
}

int macroRewriteName(const Ship* ship, int n, const char* ext, const char* name)
{
    char user[kMacroPathSize];
    char opened[kMacroPathSize];
    if (!macroPaths(ship, n, ext, user, nullptr, kMacroPathSize)) {
        return 0;
    }
    DbFile* in = macroOpen(ship, n, ext, opened);
    if (in == nullptr) {
        return 0;
    }
    // Every byte after the first line is kept, however long the file or its lines.
    std::string rest;
    char chunk[kMacroNameSize];
    bool first = true;
    bool firstDone = false;
    while (db_fgets(chunk, sizeof chunk, in) != nullptr) {
        // A first line longer than the buffer arrives in pieces; they are skipped until one holds
        // the line end.
        if (first) {
            firstDone = std::strchr(chunk, '\n') != nullptr;
            first = !firstDone;
            continue;
        }
        rest += chunk;
    }
    // The source is closed before writing, since it may be the very user copy that the commit
    // replaces.
    db_fclose(in);
    DbFile* out = macroBeginWrite(user);
    if (out == nullptr) {
        debugPrintf("Cannot open file: %s\n", user);
        return 0;
    }
    bool ok = db_fprintf(out, "%s\n", name) > 0;
    if (!rest.empty()) {
        ok = db_fputs(rest.c_str(), out) >= 0 && ok;
    }
    if (!ok) {
        // Closing without a commit leaves the user copy untouched.
        db_fclose(out);
        debugPrintf("Cannot open file: %s\n", user);
        return 0;
    }
    return macroCommitWrite(out, user);
}

bool macroApply(Ship* ship, int n, int count, const char* ext, const char* what, MacroEntryFn apply)
{
    if (n < 0 || n >= count) {
        debugPrintf("Error - Macro number out of range! (%d)", n);
        return false;
    }
    if (ship == nullptr) {
        debugPrintf("No ship specified for %s().\n", what);
        return false;
    }
    char opened[kMacroPathSize];
    DbFile* file = macroOpen(ship, n, ext, opened);
    if (file == nullptr) {
        debugPrintf("Cannot open file: %s\n", opened);
        return false;
    }
    char line[kMacroNameSize];
    // The first read consumes the name line, so a name beginning with # is not taken for a
    // comment.
    if (macroReadLine(line, file)) {
        while (macroReadLine(line, file)) {
            if (line[0] != '#') {
                apply(ship, line);
            }
        }
    }
    db_fclose(file);
    return true;
}

int macroSave(Ship* ship, int n, int count, const char* ext, const char* what, const char* name, MacroWriteFn write)
{
    debugPrintf("Saving current settings into macro number %d\n", n);
    if (n < 0 || n >= count) {
        debugPrintf("Error - Macro number out of range! (%d)", n);
        return 0;
    }
    char user[kMacroPathSize];
    if (ship == nullptr || !macroPaths(ship, n, ext, user, nullptr, kMacroPathSize)) {
        debugPrintf("No ship specified for %s().\n", what);
        return 0;
    }
    DbFile* file = macroBeginWrite(user);
    if (file == nullptr) {
        debugPrintf("Cannot open file: %s\n", user);
        return 0;
    }
    // The line end makes even an empty name print one character, so a result of 0 or less means a
    // failed write.
    if (db_fprintf(file, "%s\n", name != nullptr ? name : "") <= 0 || !write(file, ship)) {
        db_fclose(file);
        debugPrintf("Cannot open file: %s\n", user);
        return 0;
    }
    return macroCommitWrite(file, user);
}

void loadPowerMacro(Ship* ship, int n)
{
    // The focus resource is reset only after macroApply succeeds; a refused or missing macro
    // leaves it alone.
    if (macroApply(ship, n, kPowerMacros, "pmc", "loadPowerMacro", apply_entry)) {
        shipSetFocusResource(ship, nullptr, 0);
    }
}

int savePowerMacro(Ship* ship, int n, const char* name)
{
    return macroSave(ship, n, kPowerMacros, "pmc", "savePowerMacro", name, write_rows);
}

void powerMacroName(char* buffer, Ship* ship, int n)
{
    buffer[0] = '\0';
    // macroReadName does not check the number, so the range is enforced here.
    if (n >= 0 && n < kPowerMacros) {
        macroReadName(buffer, ship, n, "pmc");
    }
}

int engTractorSliderScale()
{
    return g_tractorSliderScale;
}

void engSetTractorSliderScale(int value)
{
    g_tractorSliderScale = value;
}

void resourceSwitchForPower(Resource* resource, float value)
{
    if (resource == nullptr) {
        return;
    }
    // Agrees with apply_entry's test: a value equal to powerLow switches the resource on.
    if (value >= resourceGetPowerLow(resource)) {
        resourceActivate(resource);
    } else {
        resourceDeactivate(resource, 0);
    }
}
