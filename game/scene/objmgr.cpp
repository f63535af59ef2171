/*
 * Builds world objects from text definition files and keeps them in one doubly linked list headed
 * by g_head. A scan of the objects directory fills a table sorted by type; creating an object then
 * reads its own file, loads one animation per detail level and links the finished record at the
 * front. Each frame an update pass moves objects and counts down their lifetimes, and a draw pass
 * renders them in list order and frees the expired ones. Freeing runs the registered delete
 * callbacks, unlinks the record, then calls its own destroy callback before releasing memory.
 * Paths pass through shared static buffers, so loading is not reentrant.
 */
#include "game/scene/objmgr.h"

#include "engine/blit.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "engine/viewport.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/icon.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/base/driver.h"
#include "game/ship/pointmgr.h"
#include "game/ship/ship.h"
#include "game/sound/sound.h"
#include "game/space/body.h"
#include "game/space/location.h"
#include "zwk/db.h"
#include "zwk/text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDeleteSlots = 32;
constexpr int kScriptKindObject = 2;
// A system is a cube centred on the origin: coordinates run from -kSystemHalf to +kSystemHalf, and
// kSystemSpan must stay exactly twice the half so that a wrap lands on the opposite face.
constexpr float kSystemHalf = 67108864.0f;
constexpr float kSystemSpan = 134217728.0f;
constexpr int32_t kCoronaTurnMs = 125;
// About 3 percent: 1023 / 32768 is roughly 0.031.
constexpr int kExpiryExplosionChance = 1023;  // in 32768
constexpr float kPickRange = 100000000.0f;

struct Definition {
    char folder[kObjmgrFolderSize];
    char name[kObjmgrNameSize];
    int type;
};

std::vector<Definition> g_definitions;
// These three lists run parallel to g_definitions, so one index means the same entry in all of
// them. The text pointers point into the elements of g_definitions, which must not grow or be
// reordered once they are filled.
std::vector<char*> g_folderList;
std::vector<char*> g_nameList;
std::vector<int> g_typeList;
bool g_definitionsLoaded = false;
bool g_started = false;

WorldObject* g_head = nullptr;
// Changes only together with the list and the script handles, in pushFront and unlinkFromList; the
// creation limit is tested against it.
int g_count = 0;
ObjmgrDeleteFn g_deleteCallbacks[kDeleteSlots] = {};
// Set by loadObjectData and read by loadLevels for the same object; empty means the object file
// named no texture.
char g_texturePath[256] = "";
// Holds the result of objmgrScenePath; the next call overwrites it.
char g_scenePath[512] = "";

int lower(char c)
{
    // The cast matters where char is signed: tolower is undefined for negative values other than
    // EOF.
    return std::tolower(static_cast<unsigned char>(c));
}

bool prefixNoCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix) {
        // A text shorter than the prefix fails here on its terminator, so the loop does not read
        // past its end.
        if (lower(*text) != lower(*prefix)) {
            return false;
        }
    }
    return true;
}

struct TypeWord {
    const char* word;
    int code;
};

constexpr TypeWord kScanTypes[] = {
    {"planet", kObjTypePlanet}, {"asteroid", kObjTypeAsteroid},     {"moon", kObjTypeMoon},
    {"sun", kObjTypeSun},       {"background", kObjTypeBackground}, {"corona", kObjTypeCorona},
};

// -1 for a word the table does not know.
int typeCode(const char* word, bool objectFile)
{
    for (const TypeWord& t : kScanTypes) {
        if (textSameNoCase(word, t.word)) {
            return t.code;
        }
    }
    // Only the full load of an object accepts this word; in the directory scan it counts as
    // unknown and the definition gets kObjTypeNone.
    if (objectFile && textSameNoCase(word, "phaser")) {
        return kObjTypePhaser;
    }
    return -1;
}

void cutLine(char* line)
{
    // Without a line break strcspn gives the full length, and the terminator is simply written
    // over itself.
    line[std::strcspn(line, "\r\n")] = '\0';
}

// Copies at most size - 1 characters; longer texts are cut.
void copyCut(char* out, size_t size, const char* text)
{
    size_t n = std::strlen(text);
    // size must be at least 1, because size - 1 would wrap around for 0.
    if (n > size - 1) {
        n = size - 1;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
}

const char* skipSpaces(const char* text)
{
    while (*text == ' ') {
        ++text;
    }
    return text;
}

std::string objectFilePath(const char* folder)
{
    char path[128];
    // The folder name serves twice: "rock" gives "objects/rock/rock.obj".
    std::snprintf(path, sizeof path, "%s/%s/%s.obj", "objects", folder, folder);
    return path;
}

// Sorts the keys ascending and reports each exchange through swap, so the caller can reorder a
// parallel array the same way. Equal keys may change order: 2a, 2b, 1 becomes 1, 2b, 2a.
template <typename T, typename Swap>
void selectionSort(std::vector<T>& keys, Swap swap)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < keys.size(); ++j) {
            if (keys[j] < keys[best]) {
                best = j;
            }
        }
        if (best != i) {
            std::swap(keys[i], keys[best]);
            swap(i, best);
        }
    }
}

char* copyText(const std::string& text)
{
    // Allocated with malloc because freeTexts releases these strings with free.
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void freeTexts(char** texts, int n)
{
    // A record given up early may have no array yet, and its entries may still be null, which free
    // accepts.
    if (texts == nullptr) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        std::free(texts[i]);
    }
    std::free(texts);
}

void pushFront(WorldObject* object)
{
    // The newest object comes first, so it is also the first to be updated and drawn. Linking,
    // script handle and count belong together; unlinkFromList undoes all three.
    object->next = g_head;
    object->prev = nullptr;
    if (g_head != nullptr) {
        g_head->prev = object;
    }
    g_head = object;
    interpretAddHandle(object, kScriptKindObject);
    ++g_count;
}

// Expects an object already in the list. Script handle and count stay as they are, since only the
// position changes.
void moveToEnd(WorldObject* object)
{
    if (object->next == nullptr) {
        return;
    }
    if (object->prev != nullptr) {
        object->prev->next = object->next;
    } else {
        g_head = object->next;
    }
    object->next->prev = object->prev;
    // The object had a successor, so the list still has at least one other node and g_head is not
    // null here.
    WorldObject* last = g_head;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = object;
    object->prev = last;
    object->next = nullptr;
}

// Compares addresses without reading the object, so it can be asked about a pointer whose record
// may already be freed.
bool inList(const WorldObject* object)
{
    for (WorldObject* o = g_head; o != nullptr; o = o->next) {
        if (o == object) {
            return true;
        }
    }
    return false;
}

// The parts of a value: split at ':' with the spaces after each ':' skipped.
std::vector<std::string> valueParts(const char* value)
{
    std::vector<std::string> parts;
    const char* start = value;
    for (;;) {
        const char* colon = std::strchr(start, ':');
        if (colon == nullptr) {
            // The rest after the last ':' is added even when empty, so parts[0] exists for every
            // value. "open: door.sco: closed" gives "open", "door.sco" and "closed".
            parts.emplace_back(start);
            break;
        }
        parts.emplace_back(start, static_cast<size_t>(colon - start));
        start = skipSpaces(colon + 1);
    }
    return parts;
}

// One "animation" line: the state's name as written, its scene file and the state that follows it,
// empty when the line names none.
struct StateLine {
    std::string state;
    std::string scene;
    std::string next;
};
// One "range" line: the subfolder with its '/' and the depth from which the level applies.
struct LevelLine {
    std::string folder;
    float threshold;
};

// Reads the object file into the object and the lists of states and levels; false when it is missing.
bool loadObjectData(WorldObject* object, std::vector<StateLine>& states, std::vector<LevelLine>& levels)
{
    // Cleared first, or an object without a texture line would inherit the path of the one loaded
    // before it.
    g_texturePath[0] = '\0';
    const std::string path = objectFilePath(object->folder);
    DbFile* file = trackedDbOpen(mainResolvePath(path.c_str()), "r", __FILE__, __LINE__);
    if (file == nullptr) {
        // The caller goes by the empty state list rather than by this return value, and drops the
        // object.
        copyCut(object->name, sizeof object->name, "Unknown Object");
        return false;
    }
    // Loading takes a while: streamed sound is kept fed, before most lines.
    soundContinueAll();
    char line[256];
    int lines = 0;
    while (db_fgets(line, sizeof line, file) != nullptr) {
        if (++lines % 32 != 0) {
            soundContinueAll();
        }
        if (line[0] == '#') {
            continue;
        }
        cutLine(line);
        char* colon = std::strchr(line, ':');
        if (colon == nullptr) {
            if (line[0] != '\0') {
                debugPrintf("loadObjectData: Malformed line %s\n", line);
            }
            continue;
        }
        *colon = '\0';
        // Key and value point into the line buffer and last only until the next read, so whatever
        // is kept has to be copied.
        const char* key = line;
        const char* value = skipSpaces(colon + 1);
        if (textSameNoCase(key, "name")) {
            copyCut(object->name, sizeof object->name, value);
        } else if (textSameNoCase(key, "scale")) {
            object->scale = static_cast<float>(std::atof(value));
        } else if (textSameNoCase(key, "texture")) {
            std::snprintf(g_texturePath, sizeof g_texturePath, "%s/%s/%s", "objects", object->folder, value);
        } else if (textSameNoCase(key, "type")) {
            const int code = typeCode(value, true);
            if (code < 0) {
                debugPrintf("Unknown type %s\n", value);
            } else {
                object->type = code;
            }
        } else if (textSameNoCase(key, "animation")) {
            const std::vector<std::string> parts = valueParts(value);
            // State indexes are stored in one byte with kNoState as the "none" mark, so indexes
            // must stay below it; further animation lines are reported and ignored.
            if (parts.size() < 2 || parts[0].empty() || parts[1].empty() || states.size() >= kNoState) {
                debugPrintf("loadObjectData: Malformed line %s: %s\n", key, value);
                continue;
            }
            std::string scene = parts[1];
            // Whatever extension the line gives is replaced from the last dot on: "door.x" and
            // "door" both become "door.sco".
            const size_t dot = scene.rfind('.');
            scene = (dot == std::string::npos ? scene : scene.substr(0, dot)) + ".sco";
            states.push_back(StateLine{parts[0], scene, parts.size() > 2 ? parts[2] : ""});
        } else if (textSameNoCase(key, "range")) {
            const std::vector<std::string> parts = valueParts(value);
            if (parts.size() < 2) {
                debugPrintf("loadObjectData: Malformed line %s: %s\n", key, value);
                continue;
            }
            // "range: near: 500" becomes folder "near/" with threshold 500; the slash lets
            // objmgrScenePath join folder and scene directly.
            levels.push_back(LevelLine{parts[0] + "/", static_cast<float>(std::atof(parts[1].c_str()))});
        } else {
            debugPrintf("loadObjectData: Unknown command %s\n", key);
        }
    }
    trackedDbClose(file);
    return true;
}

// Releases everything the record owns, then the record itself. It also serves half-built records,
// which start zeroed so that counts and pointers not yet set read as 0 and null. It does not
// unlink: a listed object must leave the list first.
void freeObjectData(WorldObject* object)
{
    freeTexts(object->stateNames, object->stateCount);
    freeTexts(object->sceneNames, object->stateCount);
    std::free(object->nextState);
    std::free(object->stateDirection);
    iconFree(object->icon);
    std::free(object->namedValues);
    rleFree(object->radarMask);
    for (int i = 0; i < object->levelCount; ++i) {
        animFree(object->levelAnimations[i]);
    }
    std::free(object->levelAnimations);
    freeTexts(object->levelFolders, object->levelCount);
    std::free(object->levelThresholds);
    if (object->model != nullptr) {
        // Told before the tree is freed, while the model pointer is still valid.
        pointmgrObjectFreed(object->model);
        objFreeTree(object->model);
    }
    std::free(object);
}

void unlinkFromList(WorldObject* object)
{
    // Makes a second call harmless: objmgrFreeObject unlinks again after the delete callbacks, and
    // without this test the count would drop twice.
    if (!inList(object)) {
        return;
    }
    if (object->prev != nullptr) {
        object->prev->next = object->next;
    } else {
        g_head = object->next;
    }
    if (object->next != nullptr) {
        object->next->prev = object->prev;
    }
    object->next = nullptr;
    object->prev = nullptr;
    interpretRemoveHandle(object, kScriptKindObject);
    --g_count;
}

// Builds every level's animation from the pool or the scenes; false with a debug line when a
// scene cannot be read.
bool loadLevels(WorldObject* object)
{
    for (int level = 0; level < object->levelCount; ++level) {
        char poolName[64];
        // The pool is keyed by folder and level, such as "rock-near/", so later objects of the
        // same definition find the animation there instead of reading the scenes again.
        std::snprintf(poolName, sizeof poolName, "%s-%s", object->folder, object->levelFolders[level]);
        SceneAnimation* animation = nullptr;
        if (animPoolFind(poolName, &animation) == 0) {
            void* context = g_texturePath[0] != '\0' ? g_texturePath : nullptr;
            for (int s = 0; s < object->stateCount; ++s) {
                const std::string scene = objmgrScenePath(object, object->levelFolders[level], object->sceneNames[s]);
                const int before = animation != nullptr ? animation->motionCount : 0;
                SceneAnimation* loaded = animLoadScene(animation, scene.c_str(), context);
                // Each scene must add exactly one motion. That keeps motion numbers equal to state
                // numbers, which objmgrNewObject and objmgrUpdateAll rely on when they pass a
                // state index to sceneSetAnimation.
                if (loaded == nullptr || loaded->motionCount != before + 1) {
                    debugPrintf("Couldn't find animation %s\n", scene.c_str());
                    if (loaded == nullptr && animation != nullptr && animation->motionCount == before) {
                        animFree(animation);
                    } else {
                        animFree(loaded);
                    }
                    return false;
                }
                animation = loaded;
            }
            animPoolAdd(poolName, animation);
        }
        object->levelAnimations[level] = animation;
    }
    return true;
}

// The object's own numbered icon frames when it has them, else the default ones.
void loadIcon(WorldObject* object)
{
    // Asteroids share one icon set whatever their folder is called.
    const char* base = object->type == kObjTypeAsteroid ? "ast" : object->folder;
    char first[32];
    std::snprintf(first, sizeof first, "%s0000.icn", base);
    char pattern[32];
    DbFile* file = trackedDbOpen(mainResolvePath(first), "rb", __FILE__, __LINE__);
    // The file is opened only to learn whether frame 0 exists; iconLoad gets the pattern, not the
    // handle.
    if (file != nullptr) {
        trackedDbClose(file);
        // The doubled percent sign survives formatting, so "rock" gives the pattern
        // "rock%04d.icn".
        std::snprintf(pattern, sizeof pattern, "%s%%04d.icn", base);
    } else {
        std::snprintf(pattern, sizeof pattern, "%s", "def%04d.gfx");
    }
    const float position[3] = {0.0f, 0.0f, 0.0f};
    object->icon = iconLoad(1, pattern, position, 1.0f);
}

void loadRadarMask(WorldObject* object)
{
    const char* name = "rdr01ast.gfx";
    int width = 0;
    int height = 0;
    uint8_t* image = imageLoad(name, &width, &height);
    // The mask then stays null and the sizes 0 from the zeroed record; the object itself remains
    // usable.
    if (image == nullptr) {
        debugPrintf("Couldn't load %s\n", name);
        return;
    }
    object->radarMask = rleEncodeMask(image, width, height);
    object->radarWidth = width;
    object->radarHeight = height;
    imageFree(image);
}

// A companion (a planet's billboard, a sun's corona) stays on its body and faces the camera.
void placeCompanion(WorldObject* companion, const Object3D* body)
{
    if (companion == nullptr || companion->model == nullptr) {
        return;
    }
    objSetPositionVec(companion->model, body->position);
    const Object3D* last = sceneGetLastObject();
    if (last != nullptr) {
        objPointAtObject(companion->model, last, 2, 1, 0, -1);
    }
}

void turnCompanions(WorldObject* object)
{
    // Only planets and suns hold a body record as their user data (a starfield galaxy holds its
    // star's index there).
    if (object->type != kObjTypePlanet && object->type != kObjTypeSun) {
        return;
    }
    auto* body = static_cast<StarSystemBody*>(object->userData);
    if (body == nullptr || body->companion == nullptr) {
        return;
    }
    if (object->type == kObjTypePlanet) {
        placeCompanion(body->companion, object->model);
    } else if (object->type == kObjTypeSun) {
        // A sun's corona is placed again only once more than 125 ms have gathered. With 300 ms
        // collected the loop leaves 300 - 125 - 125 = 50 for later and the corona is placed once,
        // not twice. A planet's companion is placed on each call.
        body->accumulatorMs += static_cast<int32_t>(mainGetFrameMs());
        if (body->accumulatorMs > kCoronaTurnMs) {
            while (body->accumulatorMs > kCoronaTurnMs) {
                body->accumulatorMs -= kCoronaTurnMs;
            }
            placeCompanion(body->companion, object->model);
            for (int i = 0; i < body->randomCount; ++i) {
                // The results are dropped; the calls only advance the random sequence, so removing
                // them would change the numbers later callers get.
                randomNext();
            }
        }
    }
}

}  // namespace

// Fills the definition table once; further calls return at once until objmgrShutdown clears it. If
// the directory is missing the flag stays false, so a later call tries again.
void objmgrLoadDefinitions()
{
    if (g_definitionsLoaded) {
        return;
    }
    int count = 0;
    char** folders = fileListDirs("objects", &count);
    if (folders == nullptr) {
        debugPrintf("No objects directory!\n");
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (std::strlen(folders[i]) >= kObjmgrFolderSize) {
            debugPrintf("objmgrLoadDefinitions: folder name %s too long, skipped\n", folders[i]);
            continue;
        }
        Definition d{};
        copyCut(d.folder, sizeof d.folder, folders[i]);
        // The folder name stands in as display name until a "Name:" line replaces it, so a folder
        // without an object file still gets an entry, with a zero type.
        copyCut(d.name, sizeof d.name, folders[i]);
        const std::string path = objectFilePath(d.folder);
        DbFile* file = trackedDbOpen(interpretResolvePath(path.c_str()), "r", __FILE__, __LINE__);
        if (file != nullptr) {
            char line[80];
            while (db_fgets(line, sizeof line, file) != nullptr) {
                cutLine(line);
                if (prefixNoCase(line, "Name:")) {
                    copyCut(d.name, sizeof d.name, skipSpaces(line + 5));
                } else if (prefixNoCase(line, "Type:")) {
                    const int code = typeCode(skipSpaces(line + 5), false);
                    d.type = code < 0 ? kObjTypeNone : code;
                }
            }
            trackedDbClose(file);
        }
        g_definitions.push_back(d);
    }
    fileFreeDirList(folders);
    std::vector<int> types;
    // The types are copied out as sort keys, and every exchange is repeated on the definitions
    // themselves.
    for (const Definition& d : g_definitions) {
        types.push_back(d.type);
    }
    selectionSort(types, [](size_t a, size_t b) { std::swap(g_definitions[a], g_definitions[b]); });
    // Must follow the sort and the last push_back: both would leave these pointers on the wrong
    // text or on freed memory.
    for (Definition& d : g_definitions) {
        g_folderList.push_back(d.folder);
        g_nameList.push_back(d.name);
        g_typeList.push_back(d.type);
    }
    g_definitionsLoaded = true;
    objmgrAddDeleteCallback(objmgrUnlinkObject);
}

// Null when no definitions are loaded. The array has no end mark, so callers take its length from
// objmgrGetCount; the pointers die with objmgrShutdown.
char** objmgrGetDefinitions()
{
    return g_folderList.empty() ? nullptr : g_folderList.data();
}

char** objmgrGetDefinitionNames()
{
    return g_nameList.empty() ? nullptr : g_nameList.data();
}

int* objmgrGetObjectList()
{
    return g_typeList.empty() ? nullptr : g_typeList.data();
}

int objmgrGetCount()
{
    return static_cast<int>(g_definitions.size());
}

// Turns a display name into the folder name that objmgrNewObject expects. With duplicate names the
// first in type order wins; null finds nothing.
const char* objmgrFindDefinition(const char* displayName)
{
    for (const Definition& d : g_definitions) {
        if (displayName != nullptr && textSameNoCase(d.name, displayName)) {
            return d.folder;
        }
    }
    return nullptr;
}

// Builds the scene path for a scene or state name. If state "open" uses "door.sco", then "open"
// with level folder "near/" gives "near/door.sco". The result sits in a static buffer, so copy it
// before the next call.
const char* objmgrScenePath(const WorldObject* object, const char* levelFolder, const char* scene)
{
    const char* name = scene;
    if (*name == '-' || *name == '+') {
        ++name;
    }
    // A scene named after another state takes that state's scene; a loop of names stops.
    for (int guard = 0; guard <= object->stateCount; ++guard) {
        const int s = objmgrFindState(object, name);
        if (s < 0 || textSameNoCase(object->sceneNames[s], name)) {
            break;
        }
        name = object->sceneNames[s];
        if (*name == '-') {
            ++name;
        }
    }
    std::snprintf(g_scenePath, sizeof g_scenePath, "%s%s", levelFolder, name);
    return g_scenePath;
}

// Gives the index of the first state with this name, ignoring case, or -1 for an unknown name or a
// null argument.
int objmgrFindState(const WorldObject* object, const char* state)
{
    if (object == nullptr || state == nullptr) {
        return -1;
    }
    for (int i = 0; i < object->stateCount; ++i) {
        if (textSameNoCase(object->stateNames[i], state)) {
            return i;
        }
    }
    return -1;
}

// Creates an object in the current system from its definition folder. It returns null when the
// limit is reached, the folder name is null or too long, no state is defined or a scene fails to
// load. The record joins the list only after all of that has succeeded, so the failure paths just
// free it.
WorldObject* objmgrNewObject(const char* folder, float x, float y, float z)
{
    if (g_count >= kObjmgrMaxObjects || folder == nullptr) {
        return nullptr;
    }
    if (std::strlen(folder) >= kObjmgrFolderSize) {
        debugPrintf("objmgrNewObject: folder name %s too long\n", folder);
        return nullptr;
    }
    // Must be zeroed: freeObjectData may run on it before most fields are set.
    auto* object = static_cast<WorldObject*>(std::calloc(1, sizeof(WorldObject)));
    spaceGetCurrentLocation(object->quadrant, object->sector, object->system);
    copyCut(object->folder, sizeof object->folder, folder);
    // The table's display name is a first value; a name line in the object file overrides
    // object->name but leaves definitionName alone.
    for (const Definition& d : g_definitions) {
        if (textSameNoCase(d.folder, folder)) {
            copyCut(object->definitionName, sizeof object->definitionName, d.name);
            copyCut(object->name, sizeof object->name, d.name);
            break;
        }
    }

    std::vector<StateLine> states;
    std::vector<LevelLine> levels;
    loadObjectData(object, states, levels);
    if (states.empty()) {
        // An unusable definition costs this object only.
        debugPrintf("Couldn't load %s\n", objectFilePath(folder).c_str());
        freeObjectData(object);
        return nullptr;
    }
    if (levels.empty()) {
        // An object without range lines gets one level for every depth from 0 up, with its scenes
        // named without a subfolder.
        levels.push_back(LevelLine{"", 0.0f});
    }
    std::vector<float> thresholds;
    for (const LevelLine& l : levels) {
        thresholds.push_back(l.threshold);
    }
    // Ascending order is required: objmgrSelectLevel searches from the last level down and stops
    // at the first match.
    selectionSort(thresholds, [&levels](size_t a, size_t b) { std::swap(levels[a], levels[b]); });

    const int n = static_cast<int>(states.size());
    object->stateCount = n;
    object->stateNames = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    object->sceneNames = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    object->nextState = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
    object->stateDirection = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
    for (int s = 0; s < n; ++s) {
        object->stateNames[s] = copyText(states[static_cast<size_t>(s)].state);
        object->sceneNames[s] = copyText(states[static_cast<size_t>(s)].scene);
    }
    // A separate pass, because a state may name one defined further down. The names still carry
    // their leading '-' here, so a next name has to be written with it to match. An empty name
    // matches no state and gives kNoState.
    for (int s = 0; s < n; ++s) {
        const int next = objmgrFindState(object, states[static_cast<size_t>(s)].next.c_str());
        object->nextState[s] = next < 0 ? kNoState : static_cast<uint8_t>(next);
    }
    const int levelCount = static_cast<int>(levels.size());
    object->levelCount = levelCount;
    object->levelAnimations =
        static_cast<SceneAnimation**>(std::calloc(static_cast<size_t>(levelCount), sizeof(SceneAnimation*)));
    object->levelFolders = static_cast<char**>(std::calloc(static_cast<size_t>(levelCount), sizeof(char*)));
    object->levelThresholds = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(levelCount)));
    for (int l = 0; l < levelCount; ++l) {
        object->levelFolders[l] = copyText(levels[static_cast<size_t>(l)].folder);
        object->levelThresholds[l] = levels[static_cast<size_t>(l)].threshold;
    }
    if (!loadLevels(object)) {
        freeObjectData(object);
        return nullptr;
    }
    for (int s = 0; s < n; ++s) {
        char* name = object->stateNames[s];
        // A leading '-' means the state plays backwards; 255 is read as -1 in objmgrUpdateAll. It
        // is removed only now because the lookups during loading compare names as written in the
        // file. For "-open" the 5 bytes moved are "open" and its terminator.
        if (name[0] == '-') {
            std::memmove(name, name + 1, std::strlen(name));
            object->stateDirection[s] = 255;
        } else {
            object->stateDirection[s] = 1;
        }
    }
    object->animation = object->levelAnimations[0];
    object->model = objNew();
    // The tag is the remaining life in milliseconds: negative means no expiry, a positive value is
    // counted down by objmgrUpdateAll, and at 0 objmgrDrawAll frees the object.
    object->model->tag = -1;
    const int state = objmgrFindState(object, "default");
    if (state >= 0) {
        sceneSetAnimation(object->animation, state, object->stateDirection[state]);
        // Without a "default" state this stays 0, and objmgrUpdateAll does not advance the
        // animation.
        object->hasDefaultState = 1;
    }
    // The model is a bare node and the geometry hangs under the animation's root, so the bounds
    // are computed there and copied over. They come from level 0 and do not change with the level.
    objComputeBounds(object->animation->root);
    loadIcon(object);
    object->model->radius = object->animation->root->radius;
    object->model->radiusSquared = object->animation->root->radiusSquared;
    object->model->maxPointDistance = object->animation->root->maxPointDistance;
    objSetPosition(object->model, x, y, z);
    soundContinueAll();

    pushFront(object);
    if (object->type == kObjTypeCorona) {
        // Drawing follows list order, so at the end the corona is drawn after everything already
        // listed.
        moveToEnd(object);
    }
    if (object->type == kObjTypeAsteroid) {
        loadRadarMask(object);
    }
    return object;
}

// Wraps a clone of the given model, which itself is left alone. Such an object has no animation,
// levels or states: it is drawn through polyRenderObject and skipped by objmgrPickAtScreen.
WorldObject* objmgrNewFromModel(const Object3D* model, int type)
{
    if (g_count >= kObjmgrMaxObjects || model == nullptr) {
        return nullptr;
    }
    auto* object = static_cast<WorldObject*>(std::calloc(1, sizeof(WorldObject)));
    spaceGetCurrentLocation(object->quadrant, object->sector, object->system);
    object->model = objCloneTree(model);
    object->type = type;
    pushFront(object);
    return object;
}

void objmgrUnlinkObject(WorldObject* object)
{
    unlinkFromList(object);
}

// The order matters. Delete callbacks and the destroy callback get a record whose fields are still
// valid, but by the destroy callback it has left the list. Callbacks may free other objects, so a
// saved neighbour pointer can be stale afterwards.
void objmgrFreeObject(WorldObject* object)
{
    if (object == nullptr) {
        return;
    }
    for (ObjmgrDeleteFn fn : g_deleteCallbacks) {
        if (fn != nullptr) {
            fn(object);
        }
    }
    // Without the registered unlink (outside space) the list must still not keep a freed record.
    unlinkFromList(object);
    if (object->destroyCallback != nullptr) {
        object->destroyCallback(object, object->destroyData);
    }
    freeObjectData(object);
}

// Null starts at the head. Fetch the successor before freeing an object, since its links go with
// it.
WorldObject* objmgrNext(WorldObject* object)
{
    return object == nullptr ? g_head : object->next;
}

// Null gives the last object, found by walking the whole list because no tail pointer is kept.
WorldObject* objmgrPrev(WorldObject* object)
{
    if (object != nullptr) {
        return object->prev;
    }
    WorldObject* last = g_head;
    while (last != nullptr && last->next != nullptr) {
        last = last->next;
    }
    return last;
}

// The search begins behind the given object, so passing back the last result steps through all
// objects of one type.
WorldObject* objmgrFindByType(WorldObject* after, int type)
{
    for (WorldObject* o = after == nullptr ? g_head : after->next; o != nullptr; o = o->next) {
        if (o->type == type) {
            return o;
        }
    }
    return nullptr;
}

int objmgrObjectCount()
{
    return g_count;
}

int objmgrGetType(const WorldObject* object)
{
    return object->type;
}

void objmgrSetType(WorldObject* object, int type)
{
    object->type = type;
    // Only a listed object is moved; moveToEnd on an unlisted one would corrupt the links.
    // Changing the type loads neither icon nor radar mask.
    if (type == kObjTypeAsteroid && inList(object)) {
        moveToEnd(object);
    }
}

Object3D* objmgrGetObject3D(WorldObject* object)
{
    return object->model;
}

WorldObject* objmgrAsObject(WorldObject* object)
{
    return object;
}

void objmgrSetName(WorldObject* object, const char* text)
{
    copyCut(object->name, sizeof object->name, text != nullptr ? text : "");
}

void objmgrSetLocation(WorldObject* object, const int sector[3], const int system[3])
{
    for (int i = 0; i < 3; ++i) {
        object->quadrant[i] = 0;
        // The masks wrap sector coordinates into 0..3 and system coordinates into 0..31: a system
        // value of 35 becomes 3 and -1 becomes 31.
        object->sector[i] = sector[i] & 3;
        object->system[i] = system[i] & 31;
    }
}

// Returns the user data pointer, not an entry of the definition table.
void* objmgrGetDefinition(const WorldObject* object)
{
    return object->userData;
}

// The pointer is not freed with the object. For planets and suns it must be null or a
// StarSystemBody, because turnCompanions casts it to that.
void objmgrSetUserData(WorldObject* object, void* data)
{
    object->userData = data;
}

void objmgrSetDestroyCallback(WorldObject* object, WorldDestroyFn fn, void* data)
{
    // There is room for one callback per object; setting another replaces the first.
    object->destroyCallback = fn;
    object->destroyData = data;
}

void objmgrSetFlags(WorldObject* object, uint32_t bits)
{
    object->flags |= bits;
}

void objmgrClearFlags(WorldObject* object, uint32_t bits)
{
    object->flags &= ~bits;
}

void objmgrSetRenderFlags(WorldObject* object, uint32_t value)
{
    // Replaces the whole value, unlike objmgrSetFlags, which adds bits.
    object->renderFlags = value;
}

void objmgrAddNamedValue(WorldObject* object, const char* name, int32_t value1, int32_t value2)
{
    auto* grown = static_cast<NamedValue*>(
        std::realloc(object->namedValues, sizeof(NamedValue) * static_cast<size_t>(object->namedValueCount + 1)));
    // A failed realloc leaves the old block intact, so the list simply stays as it was.
    if (grown == nullptr) {
        return;
    }
    object->namedValues = grown;
    NamedValue& v = grown[object->namedValueCount++];
    copyCut(v.name, sizeof v.name, name != nullptr ? name : "");
    v.value1 = value1;
    v.value2 = value2;
}

void objmgrRemoveNamedValue(WorldObject* object, int index)
{
    if (index < 0 || index >= object->namedValueCount) {
        return;
    }
    // Closes the gap and keeps the order; later entries move down one index. Removing index 1 of 4
    // moves 4 - 1 - 1 = 2 entries.
    std::memmove(&object->namedValues[index], &object->namedValues[index + 1],
                 sizeof(NamedValue) * static_cast<size_t>(object->namedValueCount - index - 1));
    // The empty case frees explicitly, so realloc is not called with size 0.
    if (--object->namedValueCount == 0) {
        std::free(object->namedValues);
        object->namedValues = nullptr;
        return;
    }
    auto* shrunk = static_cast<NamedValue*>(
        std::realloc(object->namedValues, sizeof(NamedValue) * static_cast<size_t>(object->namedValueCount)));
    // If shrinking fails the larger block is still valid and stays in use.
    if (shrunk != nullptr) {
        object->namedValues = shrunk;
    }
}

// Takes the first empty slot and returns -1 when all are in use. The same function can be added
// twice; objmgrRemoveDeleteCallback clears one slot per call.
int objmgrAddDeleteCallback(ObjmgrDeleteFn fn)
{
    for (ObjmgrDeleteFn& slot : g_deleteCallbacks) {
        if (slot == nullptr) {
            slot = fn;
            return 0;
        }
    }
    debugPrintf("Couldn't add objmgrDeleteCallback function\n");
    return -1;
}

void objmgrRemoveDeleteCallback(ObjmgrDeleteFn fn)
{
    for (ObjmgrDeleteFn& slot : g_deleteCallbacks) {
        if (slot == fn) {
            slot = nullptr;
            return;
        }
    }
}

void objmgrStartObjects()
{
    if (g_started) {
        return;
    }
    objmgrAddDeleteCallback(objmgrUnlinkObject);
    g_started = true;
}

void objmgrFreeAllObjects()
{
    // Ends because objmgrFreeObject unlinks the head each time. The unlink callback is removed
    // only after the loop.
    while (g_head != nullptr) {
        objmgrFreeObject(g_head);
    }
    objmgrRemoveDeleteCallback(objmgrUnlinkObject);
    g_started = false;
}

void objmgrShutdown()
{
    // From here on, pointers handed out by the definition getters are invalid. Objects are freed
    // while their delete callbacks are still registered, and the animation pool goes last, after
    // the objects have given up their animations.
    g_definitions.clear();
    g_folderList.clear();
    g_nameList.clear();
    g_typeList.clear();
    g_definitionsLoaded = false;
    objmgrFreeAllObjects();
    for (ObjmgrDeleteFn& slot : g_deleteCallbacks) {
        slot = nullptr;
    }
    animPoolFree();
}

// Picks the level with the highest threshold not above the depth. With thresholds 0, 500 and 2000
// a depth of 800 selects the second level. A depth below the lowest threshold, or -1, keeps the
// current one.
void objmgrSelectLevel(WorldObject* object, float depth)
{
    if (object == nullptr || depth == -1.0f || object->levelCount == 0) {
        return;
    }
    for (int l = object->levelCount - 1; l >= 0; --l) {
        if (object->levelThresholds[l] <= depth) {
            SceneAnimation* chosen = object->levelAnimations[l];
            SceneAnimation* old = object->animation;
            // The current motion must exist in the chosen level too, otherwise the index carried
            // over would run past its motions.
            if (chosen != old && chosen != nullptr && old != nullptr && old->current < chosen->motionCount) {
                // The state and its frame carry over, so a half-open door stays half open.
                chosen->current = old->current;
                chosen->motions[chosen->current].frame = old->motions[old->current].frame;
                chosen->motions[chosen->current].elapsedMs = old->motions[old->current].elapsedMs;
                object->animation = chosen;
            }
            return;
        }
    }
}

void objmgrUpdateAll()
{
    const uint32_t frameMs = mainGetFrameMs();
    for (WorldObject* object = g_head; object != nullptr; object = object->next) {
        Object3D* model = object->model;
        if (model == nullptr) {
            continue;
        }
        if (model->tag > 0) {
            // Stops at 0 instead of going below, since a negative tag means no expiry: 10 ms left
            // and a 16 ms frame give 0, not -6.
            model->tag = model->tag > static_cast<int32_t>(frameMs) ? model->tag - static_cast<int32_t>(frameMs) : 0;
        }
        SceneAnimation* animation = object->animation;
        if (animation != nullptr && object->hasDefaultState != 0 && animation->current < object->stateCount) {
            const int state = animation->current;
            const int direction = object->stateDirection[state] == 255 ? -1 : 1;
            // When the motion reports its end, the linked state takes over; with kNoState the
            // animation stays on its current motion.
            if (animAdvance(animation, direction) != 0 && object->nextState[state] != kNoState) {
                sceneSetAnimation(animation, object->nextState[state], direction);
            }
        }
        const Vec3& v = model->localVelocity;
        if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) {
            Vec3 d;
            // The velocity is relative to the object's own axes and has to be turned into system
            // axes before it can be compared with the faces of the cube.
            matTransform(d, model->orientation, v);
            int step[3] = {};
            bool stepped = false;
            for (int axis = 0; axis < 3; ++axis) {
                float& p = model->position[axis];
                // Tests where this step would lead, but shifts the position from before the step,
                // as objUpdateMotion runs later. From 67108000 with a step of 1000, the position
                // becomes -67109728, and the step then brings it to -67108728, just inside the
                // opposite face. The sign test keeps it from wrapping straight back.
                if (d[axis] > 0.0f && p + d[axis] >= kSystemHalf) {
                    p -= kSystemSpan;
                    step[axis] = 1;
                    stepped = true;
                } else if (d[axis] < 0.0f && p + d[axis] <= -kSystemHalf) {
                    p += kSystemSpan;
                    step[axis] = -1;
                    stepped = true;
                }
            }
            if (stepped) {
                // Crossings on several axes are collected into one call, made with the object's
                // own location arrays.
                spaceLoadAdjacentSystem(step, object->system, object->sector, object->quadrant);
            }
        }
        objUpdateMotion(model);
        if (object->icon != nullptr) {
            spriteAdvance(object->icon);
        }
    }
}

void objmgrDrawObject(WorldObject* object)
{
    if (object == nullptr || object->model == nullptr) {
        return;
    }
    // kWorldDrawAnywhere overrides both the hidden flag and the system check.
    if ((object->flags & kWorldDrawAnywhere) == 0) {
        if ((object->flags & kWorldHidden) != 0 ||
            spaceIsCurrentSystem(object->quadrant, object->sector, object->system) == 0) {
            return;
        }
    }
    if (mainGet3DView() != nullptr) {
        turnCompanions(object);
    }
    const float depth = object->animation != nullptr ? animRender(object->model, object->animation, object->renderFlags)
                                                     : polyRenderObject(object->model, object->renderFlags);
    if (depth != -1.0f && object->levelCount > 0) {
        // The depth is known only after rendering, so a newly chosen level shows from the next
        // draw on.
        objmgrSelectLevel(object, depth);
    }
    // Read directly after this object's render, since the bounds are those of the last one. An
    // object skipped above keeps its previous bounds.
    polyGetLastScreenBounds(&object->screenBounds[0], &object->screenBounds[1], &object->screenBounds[2],
                            &object->screenBounds[3]);
}

void objmgrDrawAll()
{
    WorldObject* kept = nullptr;  // the last object handled that stays in the list
    WorldObject* next = nullptr;
    for (WorldObject* object = g_head; object != nullptr; object = next) {
        // Saved now, because the object may be freed below.
        next = object->next;
        if (object->model == nullptr || object->model->tag != 0) {
            objmgrDrawObject(object);
            kept = object;
            continue;
        }
        // The explosion needs the position and location, so it comes before the free. With
        // kWorldAlwaysExplode set, no random number is drawn.
        if ((object->flags & kWorldAlwaysExplode) != 0 || randomNext() < kExpiryExplosionChance) {
            fireAddExplosion(nullptr, nullptr, -1, &object->model->position.x, object->quadrant, object->sector,
                             object->system, 1.0f, 1, 0, -1, nullptr);
        }
        objmgrFreeObject(object);
        // Clean-up callbacks may free other objects too (a body's companion): carry on with what
        // is left rather than through a freed record.
        if (next != nullptr && !inList(next)) {
            // The successor of the last kept object is the next one still to handle; when nothing
            // was kept yet, that is the head.
            next = kept != nullptr && inList(kept) ? kept->next : g_head;
        }
    }
}

// Returns the object nearest along the ray through the pixel, or null. The out parameters may be
// null and are written only on a hit, so on a null result they keep their old contents.
WorldObject* objmgrPickAtScreen(const Viewport* view, int x, int y, Object3D** outModel, int* outPolygon)
{
    const Viewport* current = viewportGetCurrent();
    if (view == nullptr || current == nullptr || current->buffer == nullptr) {
        return nullptr;
    }
    Vec3 origin;
    Vec3 direction;
    if (viewportPixelRay(view, x, y, &origin, &direction) == 0) {
        return nullptr;
    }

    WorldObject* best = nullptr;
    float bestDistance = kPickRange;
    for (WorldObject* object = g_head; object != nullptr; object = object->next) {
        if (object->animation == nullptr || object->type == kObjTypeBackground || object->type == kObjTypeSystem ||
            object->levelCount == 0 || object->levelAnimations[0] == nullptr || object->model == nullptr) {
            continue;
        }
        // Level 0 is tested whatever level is currently drawn, so the picked polygon does not
        // depend on the depth.
        Object3D* root = object->levelAnimations[0]->root;
        // The root is attached just for the test, so its geometry takes the model's position and
        // orientation. It must come off again: left attached, it would belong to the tree that
        // freeObjectData frees with the model.
        objAttach(object->model, root);
        int polygon = -1;
        Object3D* node = nullptr;
        const float distance = objRayIntersect(origin, direction, object->model, &polygon, &node, 0);
        objDetach(root);
        // A negative distance counts as a miss. At equal distances the object earlier in the list
        // is kept.
        if (distance >= 0.0f && distance < bestDistance) {
            bestDistance = distance;
            best = object;
            if (outModel != nullptr) {
                *outModel = node;
            }
            if (outPolygon != nullptr) {
                *outPolygon = polygon;
            }
        }
    }
    return best;
}
