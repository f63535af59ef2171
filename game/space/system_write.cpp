/*
 * Saves the star system now in the scene as an IFF file of big-endian chunks.
 * spaceSaveCurrentSystem finds or creates the catalogue entry, spaceWriteSystemFile settles the
 * file name with the user, and writeFile writes the header and then walks from suns to planets to
 * moons. Sizes are known only afterwards, so they are written as 0 and filled in later, and the
 * byte counts returned up the chain add up to the outer size. Saving also changes the scene: an
 * object still named after its definition gets a name built from the system's.
 */
#include "game/space/system_write.h"

#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/base/tracked.h"
#include "game/space/body.h"
#include "game/space/galaxy.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/text.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kDialogX = 160;
constexpr int kDialogY = 200;
constexpr int kNameMax = 24;

void aborted(const char* text)
{
    win_message_box(text, kDialogX, kDialogY, kWinColorText);
}

int writeId(DbFile* file, const char* id)
{
    return db_write_bytes(file, id, 4) == 0 ? 4 : 0;
}

// Length field, text and padding to a multiple of 4: "Terra" takes 4 + 5 + 3 = 12 bytes, and an
// empty string takes 4. The outer % 4 makes the padding 0 when the length already fits.
int stringBytes(const char* text)
{
    const int n = static_cast<int>(std::strlen(text));
    return 4 + n + (4 - n % 4) % 4;
}

// Goes back to a size field written as 0, fills it in, and returns to the end.
void fillSize(DbFile* file, int32_t at, int32_t size)
{
    // The file must stand at its end on entry, since this is the position it returns to for the
    // next chunk.
    const int32_t end = db_ftell(file);
    db_fseek(file, at, SEEK_SET);
    spaceWriteBE32(file, static_cast<uint32_t>(size));
    db_fseek(file, end, SEEK_SET);
}

// The cast is unchecked, so pass only objects whose definition is a SystemEditBody. Callers allow
// for null.
const SystemEditBody* recordOf(const WorldObject* object)
{
    return static_cast<const SystemEditBody*>(objmgrGetDefinition(object));
}

void writePosition(DbFile* file, const WorldObject* object)
{
    // An object without a model still gets 12 bytes of zeros, because the chunk sizes count on
    // them.
    const Vec3 p = object->model != nullptr ? object->model->position : Vec3{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        db_write_be32(file, p[i]);
    }
}

// One "PLAN" or "MOON" chunk; the bytes written.
int writeOrbiting(DbFile* file, const char* id, WorldObject* object)
{
    const SystemEditBody* record = recordOf(object);
    writeId(file, id);
    const int32_t sizeAt = db_ftell(file);
    spaceWriteBE32(file, 0);
    spaceWriteBE32(file, 1);
    writePosition(file, object);
    spaceWriteBE32(file, static_cast<uint32_t>(record != nullptr ? record->descriptor : 0));
    const int strings = spaceWriteString(file, object->definitionName) + spaceWriteString(file, object->name);
    for (int i = 0; i < 6; ++i) {
        db_write_be32(file, record != nullptr ? record->orbit[i] : 0.0f);
    }
    // 44 is the fixed part: 4 for the constant 1, 12 for the position, 4 for the descriptor and 24
    // for the six orbit values. With 20 bytes of strings the field holds 64 and the return value
    // is 72, as it includes the id and the size field.
    fillSize(file, sizeAt, 44 + strings);
    return 8 + 44 + strings;
}

const char* roman(int slot)
{
    static constexpr const char* kNumerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    // Slot 4 gives "IV". The remainder keeps the index inside the table, so slot 11 starts again
    // at "I".
    return slot <= 0 ? "" : kNumerals[(slot - 1) % 10];
}

int writeFile(DbFile* file, SystemCatalogEntry* entry)
{
    // Starts at 4 for "OXBS"; "FORM" and its own size field don't count. With the name "Sol" and
    // no suns it ends as 4 + 16 + 44 = 64, in a file of 72 bytes.
    int total = 4;
    writeId(file, "FORM");
    spaceWriteBE32(file, 0);
    writeId(file, "OXBS");
    writeId(file, "NAME");
    const int32_t nameAt = db_ftell(file);
    spaceWriteBE32(file, 0);
    const int nameSize = spaceWriteString(file, entry->name);
    fillSize(file, nameAt, nameSize);
    total += 8 + nameSize;
    writeId(file, "QSS ");
    spaceWriteBE32(file, 36);
    const GalaxyLocation& at = spaceCurrentLocation;
    for (const int32_t* triple : {at.quadrant, at.sector, at.system}) {
        for (int i = 0; i < 3; ++i) {
            spaceWriteBE32(file, static_cast<uint32_t>(triple[i]));
        }
    }
    total += 8 + 36;
    for (WorldObject* sun = objmgrFindByType(nullptr, kObjTypeSun); sun != nullptr;
         sun = objmgrFindByType(sun, kObjTypeSun)) {
        const SystemEditBody* record = recordOf(sun);
        writeId(file, "SUN ");
        const int32_t sizeAt = db_ftell(file);
        spaceWriteBE32(file, 0);
        writePosition(file, sun);
        spaceWriteBE32(file, static_cast<uint32_t>(record != nullptr ? record->descriptor : 0));
        // The new name must be set before the strings are written, so that the file and the chunk
        // size include it.
        if (std::strcmp(sun->name, sun->definitionName) == 0) {
            objmgrSetName(sun, entry->name);
        }
        const int strings = spaceWriteString(file, sun->definitionName) + spaceWriteString(file, sun->name);
        fillSize(file, sizeAt, 16 + strings);
        total += 8 + 16 + strings;
        total += spaceWritePlanets(file, sun, entry->name);
    }
    // Offset 4 is the size field behind "FORM", written as 0 at the start.
    db_fseek(file, 4, SEEK_SET);
    spaceWriteBE32(file, static_cast<uint32_t>(total));
    return total;
}

}  // namespace

int spaceWriteBE16(DbFile* file, uint16_t value)
{
    return db_write_be16(file, value) == 0 ? 2 : 0;
}

int spaceWriteBE32(DbFile* file, uint32_t value)
{
    return db_write_be32(file, value) == 0 ? 4 : 0;
}

// The length field holds the text without its padding, and null is written as an empty string. The
// padding here must agree with stringBytes, whose result goes into the chunk sizes.
int spaceWriteString(DbFile* file, const char* text)
{
    const char* t = text != nullptr ? text : "";
    const auto n = static_cast<int32_t>(std::strlen(t));
    spaceWriteBE32(file, static_cast<uint32_t>(n));
    db_write_bytes(file, t, n);
    static constexpr char kZeros[4] = {};
    db_write_bytes(file, kZeros, (4 - n % 4) % 4);
    return stringBytes(t);
}

int spaceWritePlanets(DbFile* file, WorldObject* sun, const char* systemName)
{
    const SystemEditBody* record = recordOf(sun);
    int total = 0;
    for (int i = 0; record != nullptr && i < record->childCount; ++i) {
        WorldObject* planet = record->children[i];
        if (planet == nullptr) {
            continue;
        }
        // In system "Sol", an unnamed planet in orbit slot 3 becomes "Sol III". This has to happen
        // before spaceWriteMoons, which builds moon names from the planet's.
        if (std::strcmp(planet->name, planet->definitionName) == 0) {
            const SystemEditBody* planetRecord = recordOf(planet);
            char name[64];
            std::snprintf(name, sizeof name, "%s %s", systemName,
                          roman(planetRecord != nullptr ? planetRecord->orbitSlot : 0));
            objmgrSetName(planet, name);
        }
        total += writeOrbiting(file, "PLAN", planet);
        total += spaceWriteMoons(file, planet);
    }
    return total;
}

int spaceWriteMoons(DbFile* file, WorldObject* planet)
{
    const SystemEditBody* record = recordOf(planet);
    int total = 0;
    for (int i = 0; record != nullptr && i < record->childCount; ++i) {
        WorldObject* moon = record->children[i];
        if (moon == nullptr) {
            continue;
        }
        if (std::strcmp(moon->name, moon->definitionName) == 0) {
            char name[64];
            // The letter follows the child index, and empty entries count too: index 2 gives "Sol
            // III-C" even if index 1 is null.
            std::snprintf(name, sizeof name, "%s-%c", planet->name, 'A' + i);
            objmgrSetName(moon, name);
        }
        total += writeOrbiting(file, "MOON", moon);
    }
    return total;
}

// Returns 1 once the file has been written and closed, and 0 for a null argument, a cancelled
// dialog or a failed open.
int spaceWriteSystemFile(const char* fileName, SystemCatalogEntry* entry)
{
    if (fileName == nullptr || entry == nullptr) {
        return 0;
    }
    const char* path = interpretResolvePath(fileName);
    // Opened for reading only to learn whether the file exists. It is closed again before the
    // question, as the write below opens the path anew.
    DbFile* file = trackedDbOpen(path, "rb", __FILE__, __LINE__);
    if (file != nullptr) {
        trackedDbClose(file);
        file = nullptr;
        char question[96];
        std::snprintf(question, sizeof question, "%s exists.  Overwrite?", fileName);
        const int answer = win_yes_no_box(question, kDialogX, kDialogY, kWinColorText);
        // A negative answer cancels, 0 asks for another name, and a positive one keeps the path
        // and overwrites.
        if (answer < 0) {
            aborted("Aborted");
            return 0;
        }
        if (answer == 0) {
            char name[kNameMax + 1];
            std::snprintf(name, sizeof name, "%s", fileName);
            // Entering the same name again would overwrite the file the user just declined to
            // replace, so it cancels, whatever its case.
            if (win_input_box(name, kNameMax, "New Filename?", kDialogX, kDialogY) != 0 || name[0] == '\0' ||
                textSameNoCase(name, fileName)) {
                aborted("Aborted");
                return 0;
            }
            path = interpretResolvePath(name);
        }
    }
    file = trackedDbOpen(path, "w+b", __FILE__, __LINE__);
    if (file == nullptr) {
        aborted("Error opening file for write. Aborted.");
        return 0;
    }
    writeFile(file, entry);
    trackedDbClose(file);
    return 1;
}

int spaceSaveCurrentSystem(const char* fileName)
{
    const int32_t key = spaceLocationKey(spaceCurrentLocation);
    if (SystemCatalogEntry* entry = spaceFindCatalogKey(key)) {
        return spaceWriteSystemFile(fileName, entry);
    }
    char name[kNameMax + 1] = {};
    if (win_input_box(name, kNameMax, "Enter System Name", kDialogX, kDialogY) != 0 || name[0] == '\0') {
        aborted("Aborted");
        return 0;
    }
    SystemCatalogEntry entry{};
    entry.key = key;
    for (int i = 0; i < 3; ++i) {
        // Masked to the same ranges the text reader stores: 0 to 3 for a sector and 0 to 31 for a
        // system.
        entry.location.sector[i] = spaceCurrentLocation.sector[i] & 3;
        entry.location.system[i] = spaceCurrentLocation.system[i] & 31;
    }
    entry.star = -1;
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    std::snprintf(entry.fileName, sizeof entry.fileName, "%s", fileName != nullptr ? fileName : "");
    // The entry is a local, so the writer gets the pointer returned by the catalogue; if that is
    // null, the writer returns 0.
    return spaceWriteSystemFile(fileName, spaceCatalogInstall(entry));
}
