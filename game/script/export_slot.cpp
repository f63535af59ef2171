// A saved game's file written whole or not at all. Kept apart from the export table's own file,
// so that a reader of exported variables alone does not bring in the game's folder paths.
#include "game/script/export.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstdio>
#include <string>

int exportSaveSlot(int slot)
{
    char name[32];
    std::snprintf(name, sizeof name, "saveg%02d.sav", slot);
    const std::string path = mainResolvePath(name);
    if (path.empty()) {
        return 1;
    }
    // The old save stays until the new one is whole: written aside, then renamed over it; a
    // write that fails leaves nothing of itself behind.
    const std::string aside = path + ".tmp";
    DbFile* file = trackedDbOpen(aside.c_str(), "wb", __FILE__, __LINE__);
    if (file == nullptr) {
        debug_print("exportSaveSlot: could not create %s\n", aside.c_str());
        return 1;
    }
    const int failed = exportSaveVariables(file);
    if (trackedDbClose(file) != 0 || failed != 0 || db_rename(aside.c_str(), path.c_str()) != 0) {
        debug_print("exportSaveSlot: could not write %s\n", path.c_str());
        db_remove(aside.c_str());
        return 1;
    }
    return 0;
}
