/*
 * Lists the .shp files found in the folders under ships, one entry per file, and answers lookups
 * by index, display name or file name. shipCatalogInit gathers and sorts the entries, then fills
 * parallel pointer arrays that the getters hand out. Those arrays point into the entries, so a
 * change to the entry list must be followed by rebuildViews. Init also loads the subtarget order
 * and starts the ship AIs and warp, which shipCatalogShutdown ends.
 */
#include "game/ship/ship_catalog.h"

#include "game/ai/ship_ais.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship_module.h"
#include "game/space/warp.h"
#include "zwk/db.h"
#include "zwk/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct Entry {
    std::string name;
    char folder[kShipCatalogFolderSize];
    // Base name without extension for scanned files; shipCatalogAdd stores its argument as given.
    char file[kShipCatalogFileSize];
    // Starts at 255 and returns to it in shipCatalogResetStates; shipCatalogSetNotScaled stores
    // any other value.
    int state;
};

std::vector<Entry> g_entries;
// Index i in these three arrays describes the same ship as g_entries[i].
std::vector<const char*> g_names;
std::vector<const char*> g_folders;
std::vector<const char*> g_files;
std::vector<std::string> g_suborder;
std::vector<const char*> g_suborderNames;
std::vector<int> g_suborderKinds;
bool g_started = false;
// Lets shipCatalogShutdown skip ShutdownShipAIs when init never got as far as starting them.
bool g_aiStarted = false;

// Used only when suborder.txt can't be opened; a file that opens but holds no lines gives an empty
// order instead.
constexpr const char* kDefaultSuborder[] = {"Phasers",      "Photons", "Impulse", "Warp",
                                            "Tractor Beam", "Sensors", "Cloak"};

// Sorting or growing g_entries moves the names and character arrays, so every pointer is taken
// afresh. Pointers that callers got earlier must be fetched again after this.
void rebuildViews()
{
    g_names.clear();
    g_folders.clear();
    g_files.clear();
    for (const Entry& e : g_entries) {
        g_names.push_back(e.name.c_str());
        g_folders.push_back(e.folder);
        g_files.push_back(e.file);
    }
}

void cutAt(char* text, char c)
{
    if (char* p = std::strchr(text, c)) {
        *p = '\0';
    }
}

// The display name of a definition file: its first "Name:" line (case matters), else none.
bool readDisplayName(const char* folder, const char* fileName, std::string& name)
{
    char path[320];
    std::snprintf(path, sizeof path, "ships/%s/%s", folder, fileName);
    DbFile* file = trackedDbOpen(mainResolvePath(path), "r", __FILE__, __LINE__);
    if (file == nullptr) {
        return false;
    }
    char line[81];
    bool found = false;
    while (db_fgets(line, sizeof line, file) != nullptr && line[0] != '\0') {
        if (std::strncmp(line, "Name:", 5) == 0) {
            cutAt(line, '\n');
            cutAt(line, '\r');
            // Skips the spaces after the colon: "Name:  Scout" gives "Scout". A bare "Name:" gives
            // an empty name and still counts as found.
            const char* value = line + 5;
            while (*value == ' ') {
                ++value;
            }
            name = value;
            found = true;
            break;
        }
    }
    trackedDbClose(file);
    return found;
}

void readSuborder()
{
    g_suborder.clear();
    DbFile* file = trackedDbOpen(mainResolvePath("ships/suborder.txt"), "r", __FILE__, __LINE__);
    if (file == nullptr) {
        g_suborder.assign(std::begin(kDefaultSuborder), std::end(kDefaultSuborder));
    } else {
        char line[80];
        while (db_fgets(line, sizeof line, file) != nullptr && line[0] != '\0') {
            cutAt(line, '\n');
            cutAt(line, '\r');
            // Keeps only the text before the first colon, so "Warp: 2" becomes "Warp".
            cutAt(line, ':');
            g_suborder.emplace_back(line);
        }
        trackedDbClose(file);
    }
    g_suborderNames.clear();
    // Pointers are taken once the list is complete, because adding strings could move the earlier
    // ones.
    for (const std::string& s : g_suborder) {
        g_suborderNames.push_back(s.c_str());
    }
    // Each name gets kind 1, which keeps this array as long as the name list.
    g_suborderKinds.assign(g_suborder.size(), 1);
}

bool fits(const char* text, size_t size)
{
    // Strictly less leaves room for the terminating null: a size of 16 accepts at most 15
    // characters.
    return text != nullptr && std::strlen(text) < size;
}

}  // namespace

void shipCatalogInit()
{
    // Repeated calls do nothing until shipCatalogShutdown resets the flag.
    if (g_started) {
        return;
    }
    int folderCount = 0;
    char** folders = fileListDirs("ships", &folderCount);
    if (folders == nullptr) {
        debugPrintf("No ships directory!\n");
        std::exit(1);
    }
    g_entries.clear();
    bool full = false;
    for (int f = 0; f < folderCount; ++f) {
        // Longer names would not fit the ship record's fields: such a folder is not listed.
        if (!fits(folders[f], kShipCatalogFolderSize)) {
            debugPrintf("shipCatalogInit: folder name %s too long, skipped\n", folders[f]);
            continue;
        }
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "ships/%s/*.shp", folders[f]);
        int fileCount = 0;
        char** files = fileListFiles(mainResolvePath(pattern), &fileCount);
        for (int i = 0; i < fileCount; ++i) {
            debugPrintf("Found ship file %s.\n", files[i]);
            Entry e{};
            std::string base = files[i];
            // Cuts at the first dot, so "scout.v2.shp" becomes "scout"; the full file name is
            // still used to open the definition.
            base = base.substr(0, base.find('.'));
            if (!fits(base.c_str(), kShipCatalogFileSize)) {
                debugPrintf("shipCatalogInit: file name %s too long, skipped\n", files[i]);
                continue;
            }
            // Files past the limit are passed over, and the flag, shared by all folders, keeps the
            // message to one.
            if (g_entries.size() >= static_cast<size_t>(kShipCatalogMax)) {
                if (!full) {
                    debugPrintf("shipCatalogInit: more than %d ship files, only the first are listed\n",
                                kShipCatalogMax);
                }
                full = true;
                continue;
            }
            std::snprintf(e.folder, sizeof e.folder, "%s", folders[f]);
            std::snprintf(e.file, sizeof e.file, "%s", base.c_str());
            // The base name stands in as display name; readDisplayName overwrites it only when it
            // finds a "Name:" line, so its result can be ignored.
            e.name = base;
            readDisplayName(folders[f], files[i], e.name);
            e.state = 255;
            g_entries.push_back(std::move(e));
        }
        fileFreeFileList(files);
    }
    fileFreeDirList(folders);

    // Selection sort: equal names keep their listing order.
    for (size_t i = 0; i < g_entries.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < g_entries.size(); ++j) {
            if (strcasecmp(g_entries[j].name.c_str(), g_entries[best].name.c_str()) < 0) {
                best = j;
            }
        }
        if (best != i) {
            std::swap(g_entries[i], g_entries[best]);
        }
    }
    // Has to follow the sort, since the swaps change which ship sits at each index.
    rebuildViews();
    if (!g_aiStarted) {
        InitShipAIs();
        g_aiStarted = true;
    }
    warpInit();
    readSuborder();
    // Set last, so shipCatalogStarted reports 0 to anything called while init is still running.
    g_started = true;
}

// Resets both start flags, so a later shipCatalogInit scans the folders again from scratch.
void shipCatalogShutdown()
{
    shipModuleShutdown();
    shipCatalogClear();
    g_suborder.clear();
    g_suborderNames.clear();
    g_suborderKinds.clear();
    if (g_aiStarted) {
        ShutdownShipAIs();
        g_aiStarted = false;
    }
    warpShutdown();
    g_started = false;
}

int shipCatalogStarted()
{
    return g_started ? 1 : 0;
}

// The array holds shipCatalogGetCount pointers with no null at the end, and lasts until the
// entries next change.
const char* const* shipCatalogGetNames()
{
    return g_names.data();
}

const char* const* shipCatalogGetFolders()
{
    return g_folders.data();
}

const char* const* shipCatalogGetFiles()
{
    return g_files.data();
}

int shipCatalogGetCount()
{
    return static_cast<int>(g_entries.size());
}

// Ignores case and returns the first match in list order; a null or unknown name gives -1.
int shipCatalogIndexOf(const char* displayName)
{
    for (size_t i = 0; displayName != nullptr && i < g_entries.size(); ++i) {
        if (textSameNoCase(g_entries[i].name.c_str(), displayName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const char* shipCatalogFileForName(const char* displayName)
{
    const int i = shipCatalogIndexOf(displayName);
    return i < 0 ? nullptr : g_entries[static_cast<size_t>(i)].file;
}

// Either output may be null if not wanted. The count applies to both the names and the kinds.
const char* const* shipCatalogGetSubtargetOrder(const int** kinds, int* count)
{
    if (kinds != nullptr) {
        *kinds = g_suborderKinds.data();
    }
    if (count != nullptr) {
        *count = static_cast<int>(g_suborderNames.size());
    }
    return g_suborderNames.data();
}

// Appends without sorting, so existing indices stay valid, but pointers from the getters must be
// fetched again. The file name doubles as display name because no definition is read, and
// duplicates are accepted. Null, overlong names or a full catalog give -1.
int shipCatalogAdd(const char* folder, const char* fileName)
{
    if (!fits(folder, kShipCatalogFolderSize) || !fits(fileName, kShipCatalogFileSize) ||
        g_entries.size() >= static_cast<size_t>(kShipCatalogMax)) {
        debugPrintf("shipCatalogAdd: %s/%s refused\n", folder != nullptr ? folder : "",
                    fileName != nullptr ? fileName : "");
        return -1;
    }
    Entry e{};
    std::snprintf(e.folder, sizeof e.folder, "%s", folder);
    std::snprintf(e.file, sizeof e.file, "%s", fileName);
    e.name = fileName;
    e.state = 255;
    g_entries.push_back(std::move(e));
    rebuildViews();
    return static_cast<int>(g_entries.size()) - 1;
}

// When two folders hold the same file name, the entry earlier in the list wins.
int shipCatalogFind(const char* fileName)
{
    for (size_t i = 0; fileName != nullptr && i < g_entries.size(); ++i) {
        if (textSameNoCase(g_entries[i].file, fileName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int shipCatalogCount()
{
    return shipCatalogGetCount();
}

const char* shipCatalogFolder(int entry)
{
    return entry >= 0 && entry < shipCatalogCount() ? g_entries[static_cast<size_t>(entry)].folder : nullptr;
}

const char* shipCatalogFolderForFile(const char* fileName)
{
    // An unknown file gives index -1, which shipCatalogFolder turns into null.
    return shipCatalogFolder(shipCatalogFind(fileName));
}

int shipCatalogNotScaled(int entry)
{
    // An index out of range gives 0, which differs from the 255 of an entry not yet set.
    return entry >= 0 && entry < shipCatalogCount() ? g_entries[static_cast<size_t>(entry)].state : 0;
}

void shipCatalogSetNotScaled(int entry, int value)
{
    if (entry >= 0 && entry < shipCatalogCount()) {
        g_entries[static_cast<size_t>(entry)].state = value;
    }
}

void shipCatalogResetStates()
{
    for (Entry& e : g_entries) {
        e.state = 255;
    }
}

// Rebuilding from the empty list drops pointers that would otherwise refer to freed entries. The
// start flag stays set, so shipCatalogInit won't refill the list until after shipCatalogShutdown.
void shipCatalogClear()
{
    g_entries.clear();
    g_entries.shrink_to_fit();
    rebuildViews();
}
