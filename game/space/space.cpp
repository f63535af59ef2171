/*
 * Sets up the galaxy data at start, reading the quadrant map and the two kinds of system files,
 * and takes it down again. Two levels of cleanup exist: spaceUnloadBodies drops what was built
 * into the world but keeps the system definitions, so they can be built again, while spaceShutdown
 * also frees the definitions, tables and catalogue. The hooks registered by spaceInit are removed
 * by spaceShutdown, so the two belong in pairs.
 */
#include "game/space/space.h"

#include "engine/object.h"
#include "game/script/interpret.h"
#include "game/base/datafile.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/space/atmosphere.h"
#include "game/space/belt.h"
#include "game/space/galaxy.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/location.h"
#include "game/space/starfield.h"
#include "game/space/system_file.h"
#include "game/space/system_text.h"
#include "zwk/db.h"

#include <cstdio>

int LarkinVision = 1;

namespace {


void installCatalogue()
{
    int count = 0;
    char** files = fileListFiles(mainResolvePath("*.sys"), &count);
    randomSetSeed(0);
    if (files == nullptr) {
        debugPrintf("No systems found\n");
        return;
    }
    // Empties the catalogue before refilling it, so running this again does not list systems
    // twice. With no files found, the return above leaves the old entries in place.
    spaceCatalogFree();
    debugPrintf("Installing systems: ");
    for (int i = 0; i < count; ++i) {
        DbFile* file = trackedDbOpen(mainResolvePath(files[i]), "rb", __FILE__, __LINE__);
        if (file == nullptr) {
            debugPrintf("\nCouldn't open system %s\n", files[i]);
            continue;
        }
        SystemCatalogEntry entry{};
        // Set before the scan, so an entry whose star the scan does not fill in holds -1 rather
        // than 0.
        entry.star = -1;
        std::snprintf(entry.fileName, sizeof entry.fileName, "%s", files[i]);
        const int status = spaceScanSystemFile(file, files[i], &entry);
        trackedDbClose(file);
        // A damaged file costs only itself: the scan goes on with the next one.
        if (status != kSysScanOk) {
            continue;
        }
        spaceCatalogInstall(entry);
        debugPrintf(" %s", entry.name);
    }
    debugPrintf("\n");
    fileFreeFileList(files);
}

void installQVSystems()
{
    spaceClearSystemIndex();
    int count = 0;
    char** files = fileListFiles(mainResolvePath("*.qvs"), &count);
    if (files == nullptr || count <= 0) {
        debugPrintf("There are no defined Tarvesh systems!\n");
        fileFreeFileList(files);
        return;
    }
    if (count > kQVMaxSystems) {
        debugPrintf("spaceInit: %d QV system files, only the first %d are installed\n", count, kQVMaxSystems);
        // Bounds both the allocation and the loop; files past the limit are never opened.
        count = kQVMaxSystems;
    }
    // The rows must exist before parsing, which fills them by number.
    if (!spaceAllocQVSystems(count)) {
        fileFreeFileList(files);
        return;
    }
    debugPrintf("Installing %d QV systems: ", count);
    for (int row = 0; row < count; ++row) {
        DbFile* file = trackedDbOpen(mainResolvePath(files[row]), "r", __FILE__, __LINE__);
        if (file == nullptr) {
            debugPrintf("Error reading file %d!\n", row);
            // The row number is the file's place in the list, so an unreadable file leaves its row
            // without text and does not shift the later ones.
            continue;
        }
        spaceParseSystemText(file, row);
        trackedDbClose(file);
    }
    debugPrintf("\n");
    fileFreeFileList(files);
}

}  // namespace

void spaceReadQuadrantMap()
{
    // Starts at zero, so a missing file gives a map of zeros and a short one leaves its remaining
    // cells at 0.
    int8_t cells[64] = {};
    DbFile* file = trackedDbOpen(mainResolvePath("quadrant.qad"), "rb", __FILE__, __LINE__);
    if (file != nullptr) {
        for (int8_t& cell : cells) {
            const int c = db_fgetc(file);
            // Tested as an int before narrowing: a byte of 255 is kept as -1 in the cell and not
            // taken for the end of the file.
            if (c < 0) {
                break;
            }
            cell = static_cast<int8_t>(c);
        }
        trackedDbClose(file);
    }
    spaceSetQuadrantMap(cells);
}

// Registered as a ship delete callback, so the starfield hears of a ship's deletion and need not
// keep a pointer to it.
void spaceShipDeleted(Ship* ship)
{
    starfieldShipDeleted(ship);
}

void spaceInit()
{
    // A fixed seed makes random values drawn during setup the same in every run.
    randomSetSeed(0);
    starfieldShipDeleted(nullptr);
    shipAddDeleteCallback(spaceShipDeleted);
    spaceBuildKeyTable();
    spaceReadQuadrantMap();
    spaceBuildTables();
    installCatalogue();
    interpretAddCleanupHook(spaceScriptCleanup);
    debugPrintf(" ... Done\n");
    installQVSystems();
}

void spaceShutdown()
{
    spaceCatalogFree();
    spaceFreeTables();
    shipRemoveDeleteCallback(spaceShipDeleted);
    interpretRemoveCleanupHook(spaceScriptCleanup);
    beltsFreeAll();
    atmospheresFreeAll();
    // The rows are still needed to reach the models and ships, so this loop must finish before
    // spaceFreeQVSystems.
    for (int row = 0; row < spaceQVCount(); ++row) {
        QVSystem* system = spaceQVSystem(row);
        for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
            QVBody* body = system->bodies[i];
            if (body == nullptr) {
                continue;
            }
            switch (body->type) {
            case kQVBodyBelt:
            case kQVBodyLayer:
                break;
            case kQVBodyNebula:
                if (body->nebula.created != 0) {
                    nebulaFree();
                }
                break;
            case kQVBodyWallpaper:
                objFreeTree(body->wallpaper.model);
                body->wallpaper.model = nullptr;
                break;
            default:
                // The other types are represented by ships, which are marked for deletion here,
                // not freed on the spot.
                shipMarkDeleted(body->orbit.ship);
                body->orbit.ship = nullptr;
                break;
            }
        }
    }
    spaceFreeQVSystems();
    spaceSetCurrentQVRow(-1);
}

// Returns every system to its unbuilt state, so that spaceLoadBodies can build it again. Pointers
// into the freed world are cleared with it; the parsed definitions and the current row number
// stay.
void spaceUnloadBodies()
{
    nebulaFree();
    beltsFreeAll();
    atmospheresFreeAll();
    // The gas clouds came with their nebula's system; the next build reads them anew (these were
    // moved and grown by the frames that drew them).
    gascloudFreeAll();
    for (int row = 0; row < spaceQVCount(); ++row) {
        QVSystem* system = spaceQVSystem(row);
        // A system's random encounter comes once a game: the next game may meet it again, as a
        // fresh start of the program would.
        system->flags &= ~kQVEncounterSpent;
        if ((system->flags & kQVBodiesBuilt) == 0) {
            continue;
        }
        for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
            QVBody* body = system->bodies[i];
            if (body == nullptr) {
                continue;
            }
            switch (body->type) {
            case kQVBodyBelt:
                // The belts are already freed above; clearing the parent keeps the definition from
                // pointing at a ship of the old world.
                body->belt.parent = nullptr;
                break;
            case kQVBodyNebula:
                body->nebula.created = 0;
                break;
            case kQVBodyWallpaper:
                objFreeTree(body->wallpaper.model);
                // Cleared after freeing because drawBackdrops skips a null model but would draw a
                // stale one.
                body->wallpaper.model = nullptr;
                break;
            case kQVBodyLayer:
                body->layer.parent = nullptr;
                break;
            default:
                // Only the pointer is dropped; unlike spaceShutdown, this does not mark the ship
                // deleted, so the ships themselves have to be removed elsewhere.
                body->orbit.ship = nullptr;
                break;
            }
        }
        // Cleared last, once nothing in the row refers to built objects; until then the system
        // counts as built.
        system->flags &= ~kQVBodiesBuilt;
    }
}

void puffFreeCurrent()
{
    nebulaFree();
}

// Goes through the same call as spaceUnloadBodies but leaves the systems' built flags set, so it
// does not cause a rebuild.
void puffFreeModels()
{
    atmospheresFreeAll();
}

void puffFreeAll()
{
    nebulaPuffsFree();
}

