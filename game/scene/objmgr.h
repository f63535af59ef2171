// The object manager: the table of object definitions (folders under "objects" with their ".obj"
// files and scenes) and the list of world objects of the current star system (planets, suns,
// asteroids, wreckage ...), at most 64. Start-up scans the definitions; space creates and frees
// the objects; the per-frame routine updates them and the render frame draws them.
#pragma once

#include <cstdint>

struct Object3D;
struct SceneAnimation;
struct SpriteAnim;
struct Viewport;

enum : int {
    kObjTypeNone = 0,
    kObjTypePlanet = 1,
    kObjTypeAsteroid = 2,
    kObjTypeMoon = 3,
    kObjTypeSun = 4,
    kObjTypeBackground = 5,
    kObjTypeSystem = 6,
    kObjTypePhaser = 7,
    kObjTypeCorona = 8,
};

enum : uint32_t { kWorldAlwaysExplode = 0x1, kWorldDrawAnywhere = 0x2, kWorldHidden = 0x4 };

constexpr int kObjmgrMaxObjects = 64;
constexpr int kObjmgrFolderSize = 12;
constexpr int kObjmgrNameSize = 32;
constexpr uint8_t kNoState = 255;

struct NamedValue {
    char name[kObjmgrNameSize];
    int32_t value1;
    int32_t value2;
};

struct WorldObject;
using WorldDestroyFn = void (*)(WorldObject* object, void* data);
using ObjmgrDeleteFn = void (*)(WorldObject* object);

struct WorldObject {
    char name[kObjmgrNameSize];
    char definitionName[kObjmgrNameSize];
    char folder[kObjmgrFolderSize];
    uint32_t flags;
    uint32_t renderFlags;
    int32_t type;
    float scale;
    int32_t screenBounds[4];
    Object3D* model;  // its tag is the lifetime in milliseconds: -1 never expires
    SpriteAnim* icon;
    int32_t hasDefaultState;
    NamedValue* namedValues;
    int32_t namedValueCount;
    uint8_t* radarMask;
    int32_t radarWidth;
    int32_t radarHeight;
    int32_t stateCount;
    char** stateNames;
    char** sceneNames;
    uint8_t* nextState;
    uint8_t* stateDirection;  // 1 forward, 255 backward
    SceneAnimation* animation;
    SceneAnimation** levelAnimations;
    char** levelFolders;
    int32_t levelCount;
    float* levelThresholds;
    int32_t quadrant[3];
    int32_t sector[3];
    int32_t system[3];
    // The sphere and mass a ship bounces off (0 until the object's code sets them).
    float collisionRadius;
    float collisionMass;
    WorldDestroyFn destroyCallback;
    void* destroyData;
    void* userData;
    WorldObject* next;
    WorldObject* prev;
};

// Definitions.
void objmgrLoadDefinitions();
char** objmgrGetDefinitions();
char** objmgrGetDefinitionNames();
int* objmgrGetObjectList();
int objmgrGetCount();
const char* objmgrFindDefinition(const char* displayName);

// World objects. Creation returns null when the list is full or the definition cannot be used.
WorldObject* objmgrNewObject(const char* folder, float x, float y, float z);
WorldObject* objmgrNewFromModel(const Object3D* model, int type);
void objmgrFreeObject(WorldObject* object);
WorldObject* objmgrNext(WorldObject* object);
WorldObject* objmgrPrev(WorldObject* object);
WorldObject* objmgrFindByType(WorldObject* after, int type);
int objmgrObjectCount();
int objmgrGetType(const WorldObject* object);
void objmgrSetType(WorldObject* object, int type);
Object3D* objmgrGetObject3D(WorldObject* object);
WorldObject* objmgrAsObject(WorldObject* object);
void objmgrSetName(WorldObject* object, const char* text);
void objmgrSetLocation(WorldObject* object, const int sector[3], const int system[3]);
void* objmgrGetDefinition(const WorldObject* object);
void objmgrSetUserData(WorldObject* object, void* data);
void objmgrSetDestroyCallback(WorldObject* object, WorldDestroyFn fn, void* data);
void objmgrSetFlags(WorldObject* object, uint32_t bits);
void objmgrClearFlags(WorldObject* object, uint32_t bits);
void objmgrSetRenderFlags(WorldObject* object, uint32_t value);
void objmgrAddNamedValue(WorldObject* object, const char* name, int32_t value1, int32_t value2);
void objmgrRemoveNamedValue(WorldObject* object, int index);
// 0, or -1 with a debug line when all 32 slots are taken.
int objmgrAddDeleteCallback(ObjmgrDeleteFn fn);
void objmgrRemoveDeleteCallback(ObjmgrDeleteFn fn);
int objmgrFindState(const WorldObject* object, const char* state);
const char* objmgrScenePath(const WorldObject* object, const char* levelFolder, const char* scene);
void objmgrUnlinkObject(WorldObject* object);

void objmgrStartObjects();
void objmgrFreeAllObjects();
void objmgrShutdown();

// Per frame: lifetimes, animation states, system-edge crossing and motion of every object.
void objmgrUpdateAll();
// Picks the level whose threshold is the highest at or below depth; -1 keeps the level.
void objmgrSelectLevel(WorldObject* object, float depth);
// Draws every world object into the current view; expired objects explode now and then and are
// freed. Called by the render frame between the ships and the explosions.
void objmgrDrawAll();
// Draws one object (also used by the star-system code for its own passes).
void objmgrDrawObject(WorldObject* object);
// The nearest world object under the screen point of the view (null when nothing is hit), with
// the model part and polygon that were hit when the out pointers are not null.
WorldObject* objmgrPickAtScreen(const Viewport* view, int x, int y, Object3D** outModel, int* outPolygon);
