/*
 * Creates, links, deletes and saves the bodies of the star system being edited. Bodies are world
 * objects carrying a SystemEditBody record, and the child arrays in those records form a tree: a
 * sun lists planets and belts, a planet lists moons. editAddObject picks the parent and slot,
 * makeChild builds the body with its orbit, and editAddChild links it. Deletion runs the other
 * way: cleanupPlanetLinks unlinks a body and frees its children before the body itself, and the
 * destroy callback releases the record. Linking and freeing both switch on the object's type, so
 * it must be set first.
 */
#include "game/space/sysedit_model.h"

#include "engine/object.h"
#include "game/base/random.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/scene/objmgr.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/body.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/system_write.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr float kPlanetMaxRadius = 67108864.0f;  // 2^26
constexpr float kMoonMaxRadius = 50000.0f;
// Both the upper limit of the slot dialog and the divisor that spreads planet and belt orbits over
// kPlanetMaxRadius.
constexpr int kSlots = 12;
constexpr int kDialogX = 100;
constexpr int kDialogY = 100;
constexpr int kBeltNameString = 224;

// The flag is only stored here; none of the editing functions below test it, so callers have to.
struct Editor {
    int active = 0;
};

Editor g_editor;

// A null object gives a null record, so callers need to test only the result.
SystemEditBody* recordOf(const WorldObject* object)
{
    return object != nullptr ? static_cast<SystemEditBody*>(objmgrGetDefinition(object)) : nullptr;
}

// The numerals repeat after ten: slot 4 gives "IV", slot 11 gives "I" again. Zero or a negative
// slot gives an empty string.
const char* roman(int slot)
{
    static constexpr const char* kNumerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    return slot <= 0 ? "" : kNumerals[(slot - 1) % 10];
}

// The object of a body descriptor's class: from the definition named by the class row's model,
// else (when bare is allowed) an object with an empty model.
WorldObject* newBodyObject(int32_t descriptor, bool bare)
{
    int colour = 0;
    int row = 0;
    int texture = 0;
    spaceUnpackDescriptor(descriptor, &colour, &row, &texture);
    const BodyClass* c = spaceBodyClass(row);
    const char* folder = c != nullptr ? objmgrFindDefinition(c->modelName) : nullptr;
    WorldObject* object = folder != nullptr ? objmgrNewObject(folder, 0.0f, 0.0f, 0.0f) : nullptr;
    // Without bare, an unknown class or model ends in null, which the caller must handle;
    // editAddObject gives up on a sun this way.
    if (object == nullptr && bare) {
        Object3D* model = objNew();
        object = objmgrNewFromModel(model, 0);
        objFree(model);
    }
    return object;
}

SystemEditBody* newRecord(int32_t descriptor)
{
    // The zeroed block matters: editAddChild relies on a null child array and a zero count for its
    // first realloc. It comes from calloc, so it must be released with free, as editFreeBodyRecord
    // does.
    auto* record = static_cast<SystemEditBody*>(std::calloc(1, sizeof(SystemEditBody)));
    if (record != nullptr) {
        record->descriptor = descriptor;
    }
    return record;
}

// Takes child out of parent's children; false when it is not there.
bool unlink(WorldObject* parent, const WorldObject* child)
{
    SystemEditBody* record = recordOf(parent);
    if (record == nullptr) {
        return false;
    }
    for (int i = 0; i < record->childCount; ++i) {
        if (record->children[i] != child) {
            continue;
        }
        // Closes the gap so the order of the others is kept: removing B from A, B, C leaves A, C
        // and a cleared third place. The array itself does not shrink.
        for (int j = i + 1; j < record->childCount; ++j) {
            record->children[j - 1] = record->children[j];
        }
        record->children[--record->childCount] = nullptr;
        // An emptied list goes back to a null array, the state of a fresh record, so a non-null
        // array means there are children.
        if (record->childCount == 0) {
            std::free(record->children);
            record->children = nullptr;
        }
        return true;
    }
    return false;
}

// Unlinks the body from the first parent of the type that holds it; false when none does.
bool unlinkFromParent(const WorldObject* object, int parentType)
{
    for (WorldObject* o = objmgrNext(nullptr); o != nullptr; o = objmgrNext(o)) {
        if (objmgrGetType(o) == parentType && unlink(o, object)) {
            return true;
        }
    }
    return false;
}

// Frees every child of the body's list (and, for a sun, every moon of its planets).
void freeChildren(WorldObject* object, bool grandchildren)
{
    SystemEditBody* record = recordOf(object);
    if (record == nullptr) {
        return;
    }
    // Works from the end and shortens the list before freeing the child, so the list never holds a
    // freed object. The child's own children go first, while its record can still be read.
    while (record->childCount > 0) {
        WorldObject* child = record->children[record->childCount - 1];
        record->children[--record->childCount] = nullptr;
        if (grandchildren) {
            freeChildren(child, false);
        }
        objmgrFreeObject(child);
    }
    std::free(record->children);
    record->children = nullptr;
}

void movePlayer(const int quadrant[3], const int sector[3], const int system[3])
{
    if (Ship* player = shipGetPlayer()) {
        shipSetGalaxyPosition(player, quadrant, sector, system);
    }
}

void currentLocation(int quadrant[3], int sector[3], int system[3])
{
    for (int i = 0; i < 3; ++i) {
        quadrant[i] = 0;
        // The masks keep sector parts in 0 to 3 and system parts in 0 to 31, the same ranges the
        // random draws in editMoveToEmptyLocation produce.
        sector[i] = spaceCurrentLocation.sector[i] & 3;
        system[i] = spaceCurrentLocation.system[i] & 31;
    }
}

bool catalogueHas(const int sector[3], const int system[3])
{
    for (int i = 0; i < spaceCatalogCount(); ++i) {
        const SystemCatalogEntry* e = spaceCatalogEntry(i);
        bool same = true;
        for (int k = 0; k < 3; ++k) {
            same = same && e->location.quadrant[k] == 0 && e->location.sector[k] == sector[k] &&
                   e->location.system[k] == system[k];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace

int editIsActive()
{
    return g_editor.active;
}

void editSetActive(int flag)
{
    g_editor.active = flag;
}

// Returns a new entry that the caller owns and must delete. It is a copy, so changing its name or
// file name leaves the catalogue alone until editSaveSystemEntry installs it. A place not in the
// catalogue gets "Undefined" for both names.
SystemCatalogEntry* editGetSystemEntry(const int quadrant[3], const int sector[3], const int system[3])
{
    auto* entry = new SystemCatalogEntry{};
    const int32_t key = spaceLocationKey(quadrant, sector, system);
    if (const SystemCatalogEntry* found = spaceFindCatalogKey(key)) {
        std::memcpy(entry->name, found->name, sizeof entry->name);
        std::memcpy(entry->fileName, found->fileName, sizeof entry->fileName);
        entry->star = found->star;
        entry->enter = found->enter;
        entry->leave = found->leave;
    } else {
        std::snprintf(entry->name, sizeof entry->name, "Undefined");
        std::snprintf(entry->fileName, sizeof entry->fileName, "Undefined");
    }
    entry->key = key;
    for (int i = 0; i < 3; ++i) {
        entry->location.quadrant[i] = 0;
        entry->location.sector[i] = sector[i] & 3;
        entry->location.system[i] = system[i] & 31;
    }
    return entry;
}

// Returns 0 only for a null entry. The entry's location becomes the current one, and both the
// world objects and the player are moved to it, so all agree with what is saved.
int editSaveSystemEntry(SystemCatalogEntry* entry)
{
    if (entry == nullptr) {
        return 0;
    }
    GalaxyLocation& here = spaceCurrentLocation;
    for (int i = 0; i < 3; ++i) {
        here.quadrant[i] = 0;
        here.sector[i] = entry->location.sector[i] & 3;
        here.system[i] = entry->location.system[i] & 31;
    }
    // Walks the whole object list, so objects that are not bodies of the system are moved too.
    for (WorldObject* o = objmgrNext(nullptr); o != nullptr; o = objmgrNext(o)) {
        objmgrSetLocation(o, here.sector, here.system);
    }
    spaceWriteSystemFile(entry->fileName, entry);
    spaceCatalogInstall(*entry);
    movePlayer(here.quadrant, here.sector, here.system);
    return 1;
}

void editMoveToEmptyLocation()
{
    int quadrant[3];
    int sector[3];
    int system[3];
    currentLocation(quadrant, sector, system);
    debugPrintf("current QSS: %d %d %d %d %d %d %d %d %d \n", quadrant[0], quadrant[1], quadrant[2], sector[0],
                sector[1], sector[2], system[0], system[1], system[2]);
    // A free starting place is kept without any draw. Otherwise each try takes nine random
    // numbers, three of them discarded, and picks one of 64 sectors times 32768 systems until the
    // catalogue has no entry there.
    while (catalogueHas(sector, system)) {
        for (int i = 0; i < 3; ++i) {
            randomNext();  // the quadrant's draws: it stays 0
        }
        for (int& s : sector) {
            s = randomNext() & 3;
        }
        for (int& s : system) {
            s = randomNext() & 31;
        }
    }
    debugPrintf("new QSS: %d %d %d %d %d %d %d %d %d \n", quadrant[0], quadrant[1], quadrant[2], sector[0], sector[1],
                sector[2], system[0], system[1], system[2]);
    movePlayer(quadrant, sector, system);
}

void editWarpToNamedSystem()
{
    debugPrintf("Defined Systems:   ");
    for (int i = 0; i < spaceCatalogCount(); ++i) {
        debugPrintf(" [%s] ", spaceCatalogEntry(i)->name);
    }
    debugPrintf("\n");
    char name[25] = "";
    // A nonzero result here means no name was given and ends the command, while nonzero from
    // spaceGetPositionByName below means the system was found. The limit of 24 is one less than
    // the buffer, leaving room for the terminator.
    if (win_input_box(name, 24, "Enter System Name", kDialogX, kDialogY) != 0) {
        return;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    if (spaceGetPositionByName(name, quadrant, sector, system) != 0) {
        movePlayer(quadrant, sector, system);
    } else {
        win_message_box("No such system found.", kDialogX, kDialogY, kWinColorText);
    }
}

// The homestar is the last sun in the object manager's order, the same choice editAddObject makes
// for the parent of planets and belts. With no sun it creates one, which can still return null.
WorldObject* editFindHomestar()
{
    WorldObject* last = nullptr;
    for (WorldObject* o = objmgrFindByType(nullptr, kEditSun); o != nullptr; o = objmgrFindByType(o, kEditSun)) {
        last = o;
    }
    return last != nullptr ? last : editAddObject(kEditSun);
}

// The parent argument counts only for a moon, where it is required; planets and belts replace it
// with the last sun found, and a sun has none. Null comes back when the parent is missing, the
// type is unknown or the body can't be made.
WorldObject* editAddObject(int type, WorldObject* parent)
{
    float maxRadius = 0.0f;
    switch (type) {
    case kEditSun: {
        int suns = 0;
        for (WorldObject* o = objmgrFindByType(nullptr, kEditSun); o != nullptr; o = objmgrFindByType(o, kEditSun)) {
            ++suns;
        }
        const int32_t descriptor = spaceRandomDescriptor(kEditSun);
        WorldObject* sun = newBodyObject(descriptor, false);
        if (sun == nullptr) {
            debugPrintf("editAddObject:  Error with findFileName!\n");
            return nullptr;
        }
        char name[32];
        // The count was taken before the new sun was made, so with one sun present the next is
        // "Binary B".
        if (suns > 0) {
            std::snprintf(name, sizeof name, "Binary %c", 'A' + suns);
        } else {
            std::snprintf(name, sizeof name, "Undefined name");
        }
        objmgrSetName(sun, name);
        objmgrSetType(sun, kEditSun);
        objmgrSetUserData(sun, newRecord(descriptor));
        objmgrSetDestroyCallback(sun, editFreeBodyRecord, nullptr);
        return sun;
    }
    case kEditPlanet:
    case kEditBelt: {
        parent = nullptr;
        for (WorldObject* o = objmgrFindByType(nullptr, kEditSun); o != nullptr; o = objmgrFindByType(o, kEditSun)) {
            parent = o;
        }
        if (parent == nullptr) {
            win_message_box("Can't find the homestar, create it first.", kDialogX, kDialogY, kWinColorText);
            return nullptr;
        }
        maxRadius = kPlanetMaxRadius;
        break;
    }
    case kEditMoon:
        if (parent == nullptr) {
            debugPrintf("editAddObject:  Error! No parent passed for moon.");
            return nullptr;
        }
        maxRadius = kMoonMaxRadius;
        break;
    default:
        return nullptr;
    }
    // The draw gives 1 to 12 as the dialog's starting value. The dialog's result is not tested: a
    // body is made with whatever slot then holds.
    int slot = randomNext() % kSlots + 1;
    win_number_entry(&slot, 1, kSlots, 0, "Orbital Slot Num?", kDialogX, kDialogY);
    return makeChild(parent, type, maxRadius, slot);
}

WorldObject* makeChild(WorldObject* parent, int type, float maxRadius, int slot)
{
    if (type == kEditSun) {
        debugPrintf("makeChild: uh...no double stars.\n");
        return nullptr;
    }
    if (type != kEditPlanet && type != kEditMoon && type != kEditBelt) {
        debugPrintf("makeChild:  ERROR -- no valid type!\n");
        return nullptr;
    }
    if (parent == nullptr || parent->model == nullptr) {
        return nullptr;
    }
    // A moon in slot 3 gets 47500; slot 4 would give 57500 and is cut to 50000, so moon slots 4 to
    // 12 share one radius. For planets and belts only slot 12 reaches the limit, since the added
    // 17500 takes it past the maximum.
    float inner = type == kEditMoon ? static_cast<float>(slot) * 10000.0f + 17500.0f
                                    : static_cast<float>(slot) * maxRadius / kSlots + 17500.0f;
    if (inner > maxRadius) {
        inner = maxRadius;
    }
    const int32_t descriptor = spaceRandomDescriptor(type);
    WorldObject* object = newBodyObject(descriptor, true);
    if (object == nullptr) {
        return nullptr;
    }
    // Added after the limit was applied, so r can exceed maxRadius: a moon in slot 4 ends at
    // 60000.
    const float r = inner + 10000.0f;
    const Vec3& at = parent->model->position;
    if (object->model != nullptr) {
        objSetPosition(object->model, at.x, at.y, at.z + r);
    }
    objmgrSetType(object, type);

    // The last factor turns degrees into radians: a draw of 0 gives 17.5 degrees, a draw of 10000
    // about 7.4.
    const auto angle = [] { return (17.5f - static_cast<float>(randomNext()) * 0.0010071108f) * 0.017453292f; };
    float angleA = angle();
    float angleB = angle();
    // For 15 of the 256 possible values the orbit is tilted five times as far, with the second
    // angle's sign reversed.
    if ((randomNext() & 255) < 15) {
        angleA *= 5.0f;
        angleB *= -5.0f;
    }
    const float period = type == kEditMoon ? static_cast<float>(randomNext()) * 0.003051851f + 1.0f
                                           : static_cast<float>(randomNext()) * 2636.7993f + 8640000.0f;
    SystemEditBody* record = newRecord(descriptor);
    if (record != nullptr) {
        record->orbitSlot = type == kEditPlanet ? slot : 0;
        // The first two values fit the half axes of an ellipse and orbit[4] its centre-to-focus
        // distance, so the far end lies at r. For r = 37500 they are 26671.875, 24375 and
        // 10828.125.
        record->orbit[0] = r * 0.71125f;
        record->orbit[1] = r * 0.65f;
        record->orbit[2] = angleA;
        record->orbit[3] = angleB;
        record->orbit[4] = r - r * 0.71125f;
        record->orbit[5] = period;
    }
    objmgrSetUserData(object, record);

    char name[64];
    if (type == kEditPlanet) {
        std::snprintf(name, sizeof name, "%s %s", parent->name, roman(slot));
    } else if (type == kEditBelt) {
        const char* belt = stringsGet("oxb_", kBeltNameString);
        std::snprintf(name, sizeof name, "%s %s", belt != nullptr ? belt : "", roman(slot));
    } else {
        const SystemEditBody* planet = recordOf(parent);
        // The letter comes from the count before editAddChild runs below, so a planet's first moon
        // gets "-A"; linking first would shift it to "-B".
        std::snprintf(name, sizeof name, "%s-%c", parent->name, 'A' + (planet != nullptr ? planet->childCount : 0));
    }
    objmgrSetName(object, name);
    objmgrSetDestroyCallback(object, editFreeBodyRecord, nullptr);
    editAddChild(parent, object);
    debugPrintf("makeChild:  minRadius %e maxRadius %e for slot %d.\n", static_cast<double>(inner),
                static_cast<double>(maxRadius), slot);
    return object;
}

void editAddChild(WorldObject* parent, WorldObject* child)
{
    const int type = parent != nullptr ? objmgrGetType(parent) : 0;
    if (type != kEditSun && type != kEditPlanet) {
        debugPrintf("Can't add child to a moon or asteroid belt.\n");
        return;
    }
    SystemEditBody* record = recordOf(parent);
    if (record == nullptr || child == nullptr) {
        return;
    }
    // The result goes into a separate pointer so that a failed realloc leaves the old list intact.
    // The child then simply stays unlinked.
    auto* grown = static_cast<WorldObject**>(
        std::realloc(record->children, sizeof(WorldObject*) * static_cast<size_t>(record->childCount + 1)));
    if (grown == nullptr) {
        return;
    }
    record->children = grown;
    record->children[record->childCount++] = child;
}

// Deletes a body together with what orbits it. Unlinking comes before freeing so no parent keeps a
// pointer to a freed object; a missing parent is only logged and the deletion goes on. A sun is in
// no child list, so it has nothing to unlink.
void cleanupPlanetLinks(WorldObject* object)
{
    if (object == nullptr) {
        return;
    }
    switch (objmgrGetType(object)) {
    case kEditPlanet:
        if (!unlinkFromParent(object, kEditSun)) {
            debugPrintf("ERROR:  cleanupPlanetLinks --  no parent found for obj.\n");
        }
        freeChildren(object, false);
        objmgrFreeObject(object);
        break;
    case kEditMoon:
        if (!unlinkFromParent(object, kEditPlanet)) {
            debugPrintf("ERROR:  cleanupMoonLinks --  no parent found for obj.\n");
        }
        objmgrFreeObject(object);
        break;
    case kEditBelt:
        if (!unlinkFromParent(object, kEditSun)) {
            debugPrintf("ERROR:  cleanupPlanetLinks --  no parent found for obj.\n");
        }
        objmgrFreeObject(object);
        break;
    case kEditSun: {
        const SystemEditBody* record = recordOf(object);
        if (record != nullptr && record->children != nullptr) {
            debugPrintf("WARNING! THIS BINARY COMPANION HAD CHILDREN!!!!!!\n");
        }
        // The planets go with their moons, as a deleted planet takes its moons along: no moon is
        // left in the world without its planet.
        freeChildren(object, true);
        objmgrFreeObject(object);
        break;
    }
    default:
        debugPrintf("Error! Trying to delete an unknown type (%d,%s,%s)!\n", objmgrGetType(object), object->name,
                    object->definitionName);
        break;
    }
}

// The destroy callback set on new bodies. It frees the child array but not the children, which
// cleanupPlanetLinks must have freed earlier; the array is then already null and free does
// nothing. For an unknown type the record is left untouched.
void editFreeBodyRecord(WorldObject* object, void*)
{
    if (object == nullptr) {
        return;
    }
    auto* record = recordOf(object);
    switch (objmgrGetType(object)) {
    case kEditPlanet:
    case kEditSun:
        if (record != nullptr) {
            std::free(record->children);
            objmgrFreeObject(record->draw.companion);
        }
        break;
    case kEditMoon:
    case kEditBelt:
        break;
    default:
        debugPrintf("Invalid object %s %d\n", object->name, objmgrGetType(object));
        return;
    }
    std::free(record);
    objmgrSetUserData(object, nullptr);
}

void editListPlanetClasses()
{
    debugPrintf("Planet codes:   ");
    for (int row = 8; row <= 14; ++row) {
        const BodyClass* c = spaceBodyClass(row);
        debugPrintf("[%d: %s]  ", row, c != nullptr && c->className != nullptr ? c->className : "");
    }
    debugPrintf("\n");
}

// Returns the class's variant count, or 0 for a row without a class; a class with no texture list
// still returns its count but prints no names.
int editListClassTextures(int row)
{
    const BodyClass* c = spaceBodyClass(row);
    const int count = c != nullptr ? c->variantCount : 0;
    debugPrintf("%d Body Texture Names (use PaintShopPro's browse on OXB\\PLANETS dir to view):\n", count);
    for (int i = 0; i < count && c->textures != nullptr; ++i) {
        const char* name = spaceBodyTextureName(c->textures[i]);
        debugPrintf(" [%d: %s]", c->textures[i], name != nullptr ? name : "");
    }
    debugPrintf("\n");
    return count;
}

// Takes the first sun the search returns and counts its direct children, so belts are included and
// moons are not. Without a sun or a record the result is 0.
int editHomestarPlanetCount()
{
    const SystemEditBody* record = recordOf(objmgrFindByType(nullptr, kEditSun));
    return record != nullptr ? record->childCount : 0;
}
