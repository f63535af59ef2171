// The galaxy as the star-system module addresses it: locations and their keys, the body class
// table, the catalogue of ".sys" systems, the text-defined QV systems with their bodies and the
// index from a location to a QV system. Owns those records from spaceInit to spaceShutdown
// (space.h); the loader, the text reader, the star map and the editor work on them.
#pragma once

#include <cstdint>

struct Ship;
struct Object3D;
struct ScriptProgram;

// Quadrant 0..3, sector 0..3, system 0..31 per axis (x, y, z). Records the program builds keep
// the quadrant 0, the sector masked with 3 and the system with 31.
struct GalaxyLocation {
    int32_t quadrant[3];
    int32_t sector[3];
    int32_t system[3];
};

// The loaded system; all nine -1 when none is.
extern GalaxyLocation spaceCurrentLocation;

// A script procedure run when a system becomes or stops being current; empty when program is null.
struct SystemCallback {
    ScriptProgram* program;
    int32_t procedure;
};

struct BodyClass {
    const char* modelName;  // object definition giving the body its model
    const char* className;
    int32_t* textures;  // indices into the body texture names, one per variant
    int32_t* colours;   // 15-bit colour per variant, stars only (null otherwise)
    int32_t variantCount;
    int32_t maxChildren;  // planets of a star, moons of a planet, in generated systems
    float diameter;       // physical, for scan readouts
    float modelDiameter;  // world units
    float density;
};

constexpr int kBodyClassRows = 16;
constexpr int kBodyTextureCount = 26;

// SystemBodyType.
enum : int32_t { kSystemBodyPlanet = 1, kSystemBodyMoon = 3, kSystemBodySun = 4, kSystemBodyBelt = 6 };

// One body of a catalogued or generated system. Lists of them belong to whoever asked for them
// and are freed with spaceFreeBodyList.
struct SystemBody {
    char* modelName;  // object definition name, null for belts or without a definition
    char* name;
    float position[3];
    float period;
    float major;
    float minor;
    float angleA;  // orbit plane angles, radians
    float angleB;
    float focusOffset;
    int32_t descriptor;  // BodyDescriptor
    int32_t type;        // SystemBodyType
    int32_t parent;      // index of the body it orbits, -1 for none
    float spare;
};

struct SystemCatalogEntry {
    int32_t key;  // LocationKey of location
    GalaxyLocation location;
    int32_t star;  // BodyDescriptor of the file's last sun, -1 for none
    char name[32];
    char fileName[16];
    SystemCallback enter;
    SystemCallback leave;
};

// QVBodyType.
enum : int32_t {
    kQVBodySun = 1,
    kQVBodyMoon = 2,
    kQVBodyPlanet = 3,
    kQVBodyBelt = 5,
    kQVBodyNebula = 6,
    kQVBodyWallpaper = 7,
    kQVBodyLayer = 8,  // atmospheres and the other layered kinds, by subtype 9..16
};

// One terrain effect of a body; the body's list is newest first.
struct TerrainEffect {
    TerrainEffect* next;
    int32_t kind;
    float value2;
    char* resourceName;
    float value1;
    float value3;
    char* sideEffectName;
    int32_t sideEffectOnResource;
};

struct QVExtraLine {
    QVExtraLine* next;
    char* text;
};

constexpr int kQVMaxSystems = 150;
constexpr int kQVMaxBodies = 32;
constexpr int kQVInfoLines = 17;
constexpr int kQVEncounterShips = 13;
constexpr int kBeltMaxTracks = 16;

struct QVBody;

// Suns, planets, moons and the other kinds built as ships.
struct QVOrbitFields {
    char classLetter;
    int32_t colour;  // 0 red, 1 green, 2 blue, 3 yellow, 4 other
    Ship* ship;      // the ship standing for the body once built
    float coords[3];
    float major;
    float minor;
    float majorAngle;
    float minorAngle;
    float focus;
    float period;
    float rotationPeriod;
    float rotationAngle;
    float scale;
    float birth;
    float death;
    float mass;
    int32_t population;
    int32_t water;
    int32_t temperature;
    int32_t infoCount;
    float coronaRadius;
    float coronaColour[3];
    char* info[kQVInfoLines];
};

// The three track arrays each keep their own length: a belt is built with tracks only while all
// three match trackCount.
struct QVBeltFields {
    char* parentName;
    QVBody* parent;
    float innerRadius;
    float outerRadius;
    float height;
    int32_t trackCount;
    char** trackNames;
    int32_t trackNameCount;
    int32_t* rockCounts;
    int32_t rockCountCount;
    double* trackVelocities;
    int32_t velocityCount;
    int32_t flags;  // bit 0 no particles
    float disappear;
};

struct QVNebulaFields {
    char* objectName;
    float radius;
    float position[3];
    float orientation[3];
    int32_t created;
};

struct QVWallpaperFields {
    char* modelName;
    Object3D* model;
    float direction[3];  // unit vector
    float distance;
};

struct QVLayerFields {
    char* objectName;
    char* parentName;
    QVBody* parent;
    float fogColour[3];
    float thickness;
    float radius[3];
    float maxFog;
    float maxTransparency;
    int32_t flags;  // 2 sudden falloff, 4 gradual falloff, 8 opaque
    int32_t debrisCount;
    char* puffGraphic;
    float disappear;
};

// A body of a QV system. The fields of each kind are kept apart, so that a file's tag for another
// kind never overwrites the fields this body's kind uses; every owned field is freed whatever the
// type.
struct QVBody {
    char name[32];
    char fileName[16];  // ship definition of a body built as a ship
    int32_t flags;      // bit 0 gaseous
    TerrainEffect* effects;
    int32_t type;
    int32_t subtype;
    QVExtraLine* extra;
    QVOrbitFields orbit;
    QVBeltFields belt;
    QVNebulaFields nebula;
    QVWallpaperFields wallpaper;
    QVLayerFields layer;
};

enum : int32_t {
    kQVBodiesBuilt = 0x1,
    kQVEncounterSpent = 0x2,
    kQVEncountersDefined = 0x4,
};

struct QVSystem {
    char name[32];
    int32_t flags;
    char encounterRace;
    int32_t encounterCount;
    char** encounterShips;
    float encounterChance;  // per hour
    GalaxyLocation location;
    GalaxyLocation seenLocation;
    int32_t allegiance;  // race letter, 'x', 'n' or 'u'; 0 when not given
    int32_t bodyCount;
    QVBody* bodies[kQVMaxBodies];
    int32_t infoCount;
    char* infoLines[kQVInfoLines];
    int32_t warpInBody;  // -1 for none
    float warpInOffset[3];
    SystemCallback enter;
    SystemCallback leave;
};

// ---- Tables ----

// The 16 key entries from seed 0 (five draws averaged each); spaceInit builds them.
void spaceBuildKeyTable();
const int32_t* locationKeyTable();
int32_t spaceLocationKey(const int quadrant[3], const int sector[3], const int system[3]);
int32_t spaceLocationKey(const GalaxyLocation& location);

// Grid colours, body texture names and the body class table; spaceFreeTables undoes it.
void spaceBuildTables();
void spaceFreeTables();
const BodyClass* spaceBodyClass(int row);
// "sun1".."sun8" (0..7), "pltxt1".."pltxt18" (8..25); null outside or before spaceInit.
const char* spaceBodyTextureName(int index);

// Quadrant map: 64 cells, byte 16x + 4y + z.
void spaceSetQuadrantMap(const int8_t cells[64]);
const int8_t* spaceGetQuadrantMap();
int8_t spaceQuadrantMapAt(int x, int y, int z);
// Palette index of grid colour code 1..8, 0 for any other code.
int spaceGridColour(int code);
// Palette index of the star colour of sun texture 0..7, 0 outside.
int spaceStarColour(int textureIndex);

int32_t spacePackDescriptor(int colour, int classRow, int texture);
void spaceUnpackDescriptor(int32_t value, int* colour, int* classRow, int* texture);
float spaceClassDiameter(int32_t descriptor);
float spaceClassModelDiameter(int32_t descriptor);
float spaceClassDensity(int32_t descriptor);
// kind 1 planet, 3 moon, 4 star, 6 belt; draws from the game random generator.
int32_t spaceRandomDescriptor(int kind);
// 32 x 32 x 32 stars of one sector (entry x + 32y + 1024z), -1 where there is none; new[]'d,
// the caller deletes it.
int32_t* spaceBuildSectorTable(const int quadrant[3], const int sector[3]);
// 1 when the game random generator, seeded with the key, places a generated star there.
int spaceGeneratedStarAt(int32_t key);
int spaceRegionHook(const char* name, int code);

// ---- Catalogue of ".sys" systems ----

int spaceCatalogCount();
SystemCatalogEntry* spaceCatalogEntry(int index);
// Replaces the entry of the same name (without regard to case) or appends; the stored entry.
SystemCatalogEntry* spaceCatalogInstall(const SystemCatalogEntry& entry);
void spaceCatalogFree();
SystemCatalogEntry* spaceFindCatalogEntry(const int quadrant[3], const int sector[3], const int system[3]);
SystemCatalogEntry* spaceFindCatalogKey(int32_t key);

// ---- QV systems ----

// count zero-filled systems (warpInBody -1) and an empty index; false above the 150 rows.
bool spaceAllocQVSystems(int count);
// Frees every system's owned records (the caller has let go of their ships and models first).
void spaceFreeQVSystems();
int spaceQVCount();
QVSystem* spaceQVSystem(int row);
// Empties systemIndexTable (every row -1).
void spaceClearSystemIndex();
// Row of the slot sector x · 1024 + system x · 32 + system y; -1 for none or outside.
int32_t systemIndexTable(int slot);
void spaceSetSystemIndex(int slot, int32_t row);
// -1 for none, for negative coordinates or without QV systems.
int spaceFindSystemRow(const int sector[3], const int system[3]);
QVSystem* spaceFindSystem(const int sector[3], const int system[3]);
// First system whose name matches without regard to case, or null.
QVSystem* spaceFindQVSystemByName(const char* name);
const char* spaceGetSystemName(const int quadrant[3], const int sector[3], const int system[3], int* code);
// The name of the system at a location, or null when none lies there.
const char* spaceGetSystemNameAt(const int quadrant[3], const int sector[3], const int system[3]);
int spaceFindQVSystemLocation(const char* name, int quadrant[3], int sector[3], int system[3]);
int spaceFindQVBody(const char* systemName, const char* bodyName);

// Sorted copies (case-insensitive) of the catalogue names; spaceFreeNameList frees such a list.
void spaceListCatalogNames(char*** list, int* count);
// QV systems whose quadrant and sector are those of the current location.
void spaceListSectorSystems(char*** list, int* count);
void spaceFreeNameList(int count, char** list);
// Marks each of those systems on a sector grid picture of 8-pixel cells (at least 257 x 257): the
// cell centre (8x + 4, 8y + 4) in the marker colour and its four neighbours in the rim colour.
void spaceDrawSectorSystems(uint8_t* pixels, int pitch, int marker, int rim);

void spaceSetEnterCallback(const char* systemName, ScriptProgram* program, int32_t procedure);
void spaceSetLeaveCallback(const char* systemName, ScriptProgram* program, int32_t procedure);
// The default procedures run on entering (leaving) a system that has no procedure of its own; a
// null program sets none (system_calls.cpp).
void spaceSetDefaultEnterCall(ScriptProgram* program, int32_t procedure);
void spaceSetDefaultExitCall(ScriptProgram* program, int32_t procedure);
SystemCallback spaceGetDefaultEnterCall();
SystemCallback spaceGetDefaultExitCall();
// Script cleanup hook: forgets every callback naming the freed program.
void spaceScriptCleanup(ScriptProgram* program);
