/*
 * Maps a file name to a stored path by its extension alone, without looking whether the file
 * exists. mainResolvePath passes the name to resolve, which finds the table row and builds the
 * path with '/' under the row's rule; the result then gets backslashes, a length check and a place
 * in a pool of kept strings. A second set remembers the addresses of the pooled texts, so that a
 * path already resolved is not resolved again. The two sets must be filled and emptied together.
 * Folders come from the settings on each call, so these must be read before the first name is
 * resolved.
 */
#include "game/base/datafile.h"

#include "game/base/config.h"
#include "game/base/tracked.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// Selects how resolve builds the path. Plain joins folder, base name and stored extension; the
// other rules derive a subfolder or the base name from the name itself, or choose the configured
// folder by its first letters.
enum class Rule { Plain, Voice, Mmf, Msf, Rad, Scs, Sco, Mou };

// The config column is used by the Plain and Voice rules; Mmf and Msf pick their folder in code.
// Extensions are written without the dot, which resolve adds.
struct Row {
    const char* extension;
    const char* folder;  // folder prefix, '/' separated, ending in '/'
    const char* stored;  // stored extension
    int config;          // ConfigPath of the row, or -1
    Rule rule;
};

// The search takes the first row that matches, so an extension should appear once. Scs and Sco
// have no stored extension because they yield a folder, and Msf has no folder because its rule
// writes one.
constexpr Row kTable[] = {
    {"mf2", "sounds/", "acm", kCfgVoicePath, Rule::Voice},
    {"saf", "ships/", "txt", -1, Rule::Plain},
    {"mus", "music/", "scm", -1, Rule::Plain},
    {"mdf", "pointers/", "mdf", -1, Rule::Plain},
    {"otl", "planets/", "otl", -1, Rule::Plain},
    {"icn", "gfx/icons/", "pcx", -1, Rule::Plain},
    {"sub", "movies/", "sub", -1, Rule::Plain},
    {"mfl", "scripts/", "txt", -1, Rule::Plain},
    {"bdt", "planets/", "pcx", -1, Rule::Plain},
    {"dbi", "library/", "dbi", -1, Rule::Plain},
    {"dbe", "library/", "dbe", -1, Rule::Plain},
    // The other languages' encyclopedia files (Italian shares "dbi" with the index).
    {"dbf", "library/", "dbf", -1, Rule::Plain},
    {"dbg", "library/", "dbg", -1, Rule::Plain},
    {"dbs", "library/", "dbs", -1, Rule::Plain},
    {"pal", "palettes/", "pal", -1, Rule::Plain},
    {"xcg", "gfx/explos/", "cfg", -1, Rule::Plain},
    {"xpl", "gfx/", "bmp", -1, Rule::Plain},
    {"msp", "movies/", "mve", -1, Rule::Plain},
    {"mra", "movies/", "mra", -1, Rule::Plain},
    {"mve", "movies/", "mve", kCfgMoviePath, Rule::Plain},
    {"efx", "sounds/", "acm", kCfgEffectsPath, Rule::Plain},
    {"sfx", "sounds/stereo/", "scm", kCfgEffectsPath, Rule::Plain},
    {"vod", "voice/", "acm", -1, Rule::Plain},
    {"egd", "voice/", "acm", -1, Rule::Plain},
    {"scd", "voice/", "acm", -1, Rule::Plain},
    {"mjl", "music/", "txt", kCfgMusicPath, Rule::Plain},
    {"sdf", "screens/", "sdf", -1, Rule::Plain},
    {"bmp", "textures/", "bmp", -1, Rule::Plain},
    {"pcx", "textures/", "pcx", -1, Rule::Plain},
    {"col", "gfx/", "bmp", -1, Rule::Plain},
    {"opa", "gfx/", "pcx", -1, Rule::Plain},
    {"gfx", "gfx/", "pcx", -1, Rule::Plain},
    {"qad", "systems/", "dat", -1, Rule::Plain},
    {"sys", "systems/", "sys", -1, Rule::Plain},
    {"qvs", "systems/", "qvs", -1, Rule::Plain},
    {"int", "scripts/", "int", -1, Rule::Plain},
    {"flc", "anims/", "flc", -1, Rule::Plain},
    {"net", "scripts/", "net", -1, Rule::Plain},
    {"sav", "savegame/", "sav", -1, Rule::Plain},
    {"sdb", "strings/", "sdb", -1, Rule::Plain},
    {"mmf", "movies/", "mve", -1, Rule::Mmf},
    {"msf", "", "acm", -1, Rule::Msf},
    {"rad", "ships/", "pcx", -1, Rule::Rad},
    {"scs", "ships/", "", -1, Rule::Scs},
    {"sco", "objects/", "", -1, Rule::Sco},
    {"mou", "pointers/", "pcx", -1, Rule::Mou},
};

// The is_transparent mark must be present in both the hash and the comparison, else the set cannot
// be searched with a string_view. Hashing the view works because the standard library gives a
// string and a view of the same text equal hashes.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct ViewEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// Every distinct result, kept for the run so that callers may hold on to it.
std::unordered_set<std::string, ViewHash, ViewEqual> g_results;
// Compares addresses, not text. The addresses stay good while g_results grows, since an
// unordered_set does not move its elements when it rehashes.
std::unordered_set<const char*> g_resultPointers;

// Folds only A to Z, by adding 32, so the result does not depend on the locale.
bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = char(x + 32);
        }
        if (y >= 'A' && y <= 'Z') {
            y = char(y + 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Tests the start of the whole name, so a folder in front hides the prefix. A name shorter than
// three characters fails on the length.
bool dialogueName(std::string_view name)
{
    const std::string_view head = name.substr(0, 3);
    return sameLetters(head, "dlg") || sameLetters(head, "grs") || sameLetters(head, "drs");
}

// Must run before the row's folder is appended, since it adds to the end of the text. With no
// configured folder it adds nothing, and the path stays relative to the current folder.
void withConfig(std::string& out, int config)
{
    if (config >= 0) {
        const char* folder = mainConfigPath(ConfigPath(config));
        if (folder[0] != '\0') {
            out += folder;
            out += '/';
        }
    }
}

// ships/<class>/ from the part of the name behind its last separator up to its first '_'.
bool classFolder(std::string& out, std::string_view name, const char* folder)
{
    const size_t slash = name.find_last_of("/\\");
    const std::string_view tail = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const size_t underscore = tail.find('_');
    if (underscore == std::string_view::npos) {
        return false;
    }
    out += folder;
    out += tail.substr(0, underscore);
    out += '/';
    return true;
}

// A name without a dot, or with an extension not in the table, is returned as it came. With no
// configured folder, "thud.sdf" becomes "screens/thud.sdf" and "beep.sfx" becomes
// "sounds/stereo/beep.scm".
std::string resolve(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::string(name);
    }
    const std::string_view extension = name.substr(dot + 1);
    const std::string_view base = name.substr(0, dot);
    for (const Row& row : kTable) {
        if (!sameLetters(extension, row.extension)) {
            continue;
        }
        std::string out;
        switch (row.rule) {
        case Rule::Plain:
            withConfig(out, row.config);
            out += row.folder;
            out += base;
            break;
        case Rule::Voice:
            withConfig(out, row.config);
            out += row.folder;
            // The first three characters of the name form the subfolder: "abc01.mf2" gives
            // "sounds/abc/abc01.acm".
            out += name.substr(0, 3);
            out += '/';
            out += base;
            break;
        case Rule::Mmf:
            withConfig(out, dialogueName(name) ? kCfgDefaultMoviePath : kCfgMoviePath);
            out += row.folder;
            out += base;
            break;
        case Rule::Msf:
            // With no configured folders, "dlg05.msf" gives "voice/dlg/dlg05.acm", while
            // "alarm.msf" gives "sounds/alarm.acm".
            if (dialogueName(name)) {
                withConfig(out, kCfgDefaultVoicePath);
                out += "voice/";
                out += name.substr(0, 3);
                out += '/';
            } else {
                withConfig(out, kCfgMissionDataPath);
                out += "sounds/";
            }
            out += base;
            break;
        case Rule::Rad: {
            const size_t underscore = name.find('_');
            // The class ends at the first '_', or at the dot when there is none: "ab_1.rad" gives
            // "ships/ab/damage/ab_1.pcx".
            const size_t classEnd = underscore != std::string_view::npos && underscore < dot ? underscore : dot;
            out += row.folder;
            out += name.substr(0, classEnd);
            out += "/damage/";
            out += base;
            break;
        }
        case Rule::Scs:
        case Rule::Sco:
            if (!classFolder(out, name, row.folder)) {
                return std::string(name);
            }
            // Returns before the extension is added, because the result is a folder: "ab_1.scs"
            // gives "ships/ab/".
            return out;
        case Rule::Mou:
            out += row.folder;
            out += sameLetters(name, "default.mou") ? std::string_view("farlight") : base;
            break;
        }
        out += '.';
        out += row.stored;
        return out;
    }
    return std::string(name);
}

}  // namespace

const char* mainResolvePath(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    // Without this test a result passed back in would get its folder twice, "screens\thud.sdf"
    // becoming "screens\screens\thud.sdf". Only the kept pointer is recognised; a copy of its text
    // is resolved like a new name.
    if (g_resultPointers.count(name) != 0) {
        return name;
    }
    std::string result = resolve(name);
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    // 259 characters and the terminating zero fill a buffer of 260. The refused result is pooled
    // as an empty string, so the caller still gets a valid pointer.
    if (result.size() > size_t(kResolveMax)) {
        debugPrintf("mainResolvePath: name too long (%s)\n", name);
        result.clear();
    }
    // The pool is keyed by the finished path, not by the name asked for, so different names can
    // share one entry. A changed configured folder gives a new entry and leaves earlier pointers
    // valid.
    auto found = g_results.find(std::string_view(result));
    if (found == g_results.end()) {
        found = g_results.insert(std::move(result)).first;
        g_resultPointers.insert(found->c_str());
    }
    return found->c_str();
}

// Both sets have to go: an address left behind could later belong to some other string, which
// mainResolvePath would then return unresolved.
void mainResolvePathReset()
{
    g_resultPointers.clear();
    g_results.clear();
}

// Opens the file through the C library and reads nothing from it, so the answer does not depend on
// the file database being set up.
bool mainPackedDataPresent()
{
    std::FILE* file = std::fopen("data.dat", "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}
