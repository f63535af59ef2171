/*
 * Holds the galaxy's shared tables and answers questions about them: class, texture and colour
 * lookups, location keys, the catalogue, and the loaded QV systems with their location index. The
 * key table has to be built before keys mean anything, and the class tables before descriptors are
 * drawn or star tables made. A star table turns each location into a key, looks that key up in the
 * catalogue, and otherwise seeds the random generator with it, so the same key gives the same
 * star. Name lookups and script callbacks work on both the QV systems and the catalogue. The state
 * is file-wide and unlocked, and many functions hand out pointers straight into it.
 */
#include "game/space/galaxy.h"
#include "game/space/location.h"

#include "game/base/random.h"
#include "game/space/system_text.h"
#include "zwk/color.h"
#include "zwk/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

GalaxyLocation spaceCurrentLocation = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};

namespace {

// One slot for each combination of sector x (4), system x (32) and system y (32): 4 * 32 * 32 =
// 4096.
constexpr int kIndexSlots = 4096;

int32_t g_keyTable[16] = {};
int8_t g_quadrantMap[64] = {};
int g_gridColours[9] = {};
char* g_textureNames[kBodyTextureCount] = {};
// Sixteen rows, so that a class number masked with 15 is a valid index. The build fills rows 0 to
// 14; row 15 stays zeroed.
BodyClass g_classes[kBodyClassRows] = {};
// A vector, so appending an entry may move the others; pointers to entries hold only until the
// next install that appends, or until the catalogue is freed.
std::vector<SystemCatalogEntry> g_catalog;
QVSystem* g_qv = nullptr;
int g_qvCount = 0;
// Row of each location's system, -1 for none: empty from the start, not row 0 everywhere.
std::array<int32_t, kIndexSlots> g_systemIndex = [] {
    std::array<int32_t, kIndexSlots> index{};
    index.fill(-1);
    return index;
}();

struct Rgb {
    int r;
    int g;
    int b;
};

// Components run from 0 to 31. Grid code n uses entry n - 1.
constexpr Rgb kGridColours[8] = {{0, 0, 31},  {31, 0, 0},   {0, 31, 0},  {23, 11, 8},
                                 {0, 31, 31}, {31, 31, 31}, {31, 31, 0}, {20, 20, 20}};
constexpr Rgb kStarColours[8] = {{3, 3, 22}, {22, 22, 31}, {29, 29, 29}, {31, 15, 4},
                                 {28, 0, 0}, {31, 28, 23}, {31, 25, 6},  {24, 24, 24}};

struct ClassRow {
    const char* className;
    const char* modelName;
    std::vector<int32_t> textures;
    std::vector<int32_t> colours;
    int32_t maxChildren;
    float diameter;
    float modelDiameter;
    float density;
};

// These shared lists must stay above kClassRows: its rows copy them at start-up, and objects in
// one file are initialised in order of definition.
const std::vector<int32_t> kStarTextures = {0, 1, 2, 3, 4};
const std::vector<int32_t> kStarColourValues = {0x001F, 0x3DFF, 0x7FFF, 0x7DE0, 0x7C00};
const std::vector<int32_t> kIceTextures = {8, 10, 11, 16, 20, 22, 24};

// Row order is part of the data, because spaceRandomDescriptor picks by position: rows 0 to 6 are
// stars, row 7 serves kind 3 and rows 8 to 14 serve kind 1. That is why the two equal Ice Rock
// rows both stay. A star's colour list must be as long as its texture list, since one variant
// number indexes both.
const ClassRow kClassRows[15] = {
    {"Supergiant", "pl20", kStarTextures, kStarColourValues, 16, 500000000.0f, 20000.0f, 100.0f},
    {"Large Giant", "pl20", kStarTextures, kStarColourValues, 16, 200000000.0f, 20000.0f, 75.0f},
    {"Giant", "pl15", kStarTextures, kStarColourValues, 16, 100000000.0f, 15000.0f, 60.0f},
    {"Subgiant", "pl10", kStarTextures, kStarColourValues, 16, 5000000.0f, 10000.0f, 50.0f},
    {"Main Sequence",
     "pl10",
     {0, 1, 2, 5, 6, 3, 4},
     {0x001F, 0x3DFF, 0x7FFF, 0x7FEF, 0x7FE0, 0x7DE0, 0x7C00},
     14,
     1500000.0f,
     10000.0f,
     40.0f},
    {"Dwarf", "pl9", {6, 3, 4}, {0x7FE0, 0x7DE0, 0x7C00}, 2, 200000.0f, 9000.0f, 1000.0f},
    {"White Dwarf", "pl5", {7}, {0x7FFF}, 2, 5000.0f, 5000.0f, 1000.0f},
    {"Ice Rock", "pl2", kIceTextures, {}, 0, 2000.0f, 2000.0f, 2.0f},
    {"Ice Rock", "pl2", kIceTextures, {}, 0, 2000.0f, 2000.0f, 2.0f},
    {"Rock", "pl3", {10, 11, 14, 16, 20, 22, 24}, {}, 0, 3000.0f, 3000.0f, 3.0f},
    {"Terrestrial", "pl8", {13, 15, 19, 23, 25}, {}, 2, 13000.0f, 8000.0f, 5.0f},
    {"Small Gas Giant", "pl9", {8, 12, 18, 21}, {}, 3, 40000.0f, 9000.0f, 1.5f},
    {"Medium Gas Giant", "pl10", {8, 12, 17, 18}, {}, 4, 80000.0f, 10000.0f, 1.5f},
    {"Large Gas Giant", "pl15", {8, 9, 12, 17}, {}, 5, 125000.0f, 15000.0f, 1.0f},
    {"Huge Gas Giant", "pl20", {8, 9, 12, 17}, {}, 5, 250000.0f, 20000.0f, 1.0f},
};

// An empty list becomes null, which is how a class without colours is recognised later. The copy
// comes from malloc because spaceFreeTables releases it with free.
int32_t* copyArray(const std::vector<int32_t>& values)
{
    if (values.empty()) {
        return nullptr;
    }
    auto* out = static_cast<int32_t*>(std::malloc(values.size() * sizeof(int32_t)));
    if (out != nullptr) {
        std::memcpy(out, values.data(), values.size() * sizeof(int32_t));
    }
    return out;
}

int paletteIndex(int rgb555)
{
    return color_index_of_rgb555(static_cast<uint32_t>(rgb555) & 0x7FFFu);
}

// Bits 8 to 11 of a descriptor hold the class row. The mask keeps odd values in range: the "no
// star" value -1 gives row 15, the zeroed row, so its diameter and density read as 0.
const BodyClass& classOf(int32_t descriptor)
{
    return g_classes[(descriptor >> 8) & 15];
}

bool sameLocation(const GalaxyLocation& a, const int quadrant[3], const int sector[3], const int system[3])
{
    return spaceIsSamePlace(a.quadrant, a.sector, a.system, quadrant, sector, system) != 0;
}

void copyLocation(const GalaxyLocation& from, int quadrant[3], int sector[3], int system[3])
{
    for (int i = 0; i < 3; ++i) {
        quadrant[i] = from.quadrant[i];
        sector[i] = from.sector[i];
        system[i] = from.system[i];
    }
}

// Folds only A to Z. Other bytes go through unsigned char, so those above 127 sort after the ASCII
// letters whether or not char is signed.
int lowerLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : static_cast<unsigned char>(c);
}

// Skips the common prefix, then compares the first differing letters. A name that is a prefix of
// the other comes first, because its terminating 0 is the smallest value; equal names give false
// both ways, as std::sort requires.
bool beforeNoCase(const char* a, const char* b)
{
    while (*a != '\0' && lowerLetter(*a) == lowerLetter(*b)) {
        ++a;
        ++b;
    }
    return lowerLetter(*a) < lowerLetter(*b);
}

void sortNames(std::vector<char*>& names)
{
    std::sort(names.begin(), names.end(), beforeNoCase);
}

// Hands the strings in names over to the caller inside a malloc'd array, to be released with
// spaceFreeNameList. With no names the list is null and the count 0.
void giveList(std::vector<char*>& names, char*** list, int* count)
{
    sortNames(names);
    *count = static_cast<int>(names.size());
    *list = nullptr;
    if (!names.empty()) {
        *list = static_cast<char**>(std::malloc(names.size() * sizeof(char*)));
        std::copy(names.begin(), names.end(), *list);
    }
}

// A loaded QV system takes precedence; the catalogue is searched only when no QV system has the
// name, and its first match is used. An unknown or null name changes nothing. A null program
// empties the callback.
void setCallback(const char* systemName, ScriptProgram* program, int32_t procedure, bool enter)
{
    QVSystem* system = spaceFindQVSystemByName(systemName);
    SystemCallback* slot = nullptr;
    if (system != nullptr) {
        slot = enter ? &system->enter : &system->leave;
    } else {
        for (SystemCatalogEntry& entry : g_catalog) {
            if (systemName != nullptr && textSameNoCase(entry.name, systemName)) {
                slot = enter ? &entry.enter : &entry.leave;
                break;
            }
        }
    }
    if (slot != nullptr) {
        slot->program = program;
        slot->procedure = procedure;
    }
}

// Clears the callback only if it belongs to this program, so procedures registered by other
// programs survive.
void forget(SystemCallback& callback, const ScriptProgram* program)
{
    if (callback.program == program) {
        callback.program = nullptr;
        callback.procedure = 0;
    }
}

}  // namespace

// ---- Keys ----

void spaceBuildKeyTable()
{
    // Reseeding affects everything that draws from this generator afterwards. The table takes 80
    // draws from seed 0, so its values depend on the generator's exact sequence; a different
    // sequence would change every location key and with it the generated stars.
    randomSetSeed(0);
    for (int32_t& entry : g_keyTable) {
        int sum = 0;
        for (int i = 0; i < 5; ++i) {
            sum += randomNext();
        }
        entry = sum / 5;
    }
}

const int32_t* locationKeyTable()
{
    return g_keyTable;
}

// Adds one table entry per coordinate, weighted 1, 1, 1 for the quadrant, 8, 2, 1 for the sector
// and 2, 8, 1 for the system. Only the low four bits of a coordinate choose the entry, so system x
// 3 and system x 19 give the same key: a key does not identify a location uniquely.
int32_t spaceLocationKey(const int quadrant[3], const int sector[3], const int system[3])
{
    const auto t = [](int value) { return static_cast<uint32_t>(g_keyTable[value & 15]); };
    // Unsigned arithmetic wraps as the key does.
    const uint32_t key = t(quadrant[0]) + t(quadrant[1]) + t(quadrant[2]) + 8u * t(sector[0]) + 2u * t(sector[1]) +
                         t(sector[2]) + 2u * t(system[0]) + 8u * t(system[1]) + t(system[2]);
    return static_cast<int32_t>(key);
}

int32_t spaceLocationKey(const GalaxyLocation& location)
{
    return spaceLocationKey(location.quadrant, location.sector, location.system);
}

// ---- Tables ----

void spaceBuildTables()
{
    // Releases the arrays and names of an earlier build first, so that building again does not
    // leak them.
    spaceFreeTables();
    for (int code = 1; code <= 8; ++code) {
        const Rgb& c = kGridColours[code - 1];
        // Packs the components as 15-bit colour, five bits each: {23, 11, 8} becomes 23 * 1024 +
        // 11 * 32 + 8 = 23912. Grid colours are looked up once here, whereas spaceStarColour looks
        // its colour up on each call.
        g_gridColours[code] = paletteIndex(c.r * 1024 + c.g * 32 + c.b);
    }
    char name[24];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "sun%d", i + 1);
        g_textureNames[i] = strdup(name);
    }
    for (int i = 0; i < 18; ++i) {
        // Eight sun names and eighteen planet names fill the 26 slots exactly, so texture index 8
        // is "pltxt1" and index 25 is "pltxt18".
        std::snprintf(name, sizeof name, "pltxt%d", i + 1);
        g_textureNames[8 + i] = strdup(name);
    }
    for (int row = 0; row < 15; ++row) {
        const ClassRow& source = kClassRows[row];
        BodyClass& c = g_classes[row];
        // The two names point at string literals and are not owned; only the texture and colour
        // arrays are copies that must be freed.
        c.modelName = source.modelName;
        c.className = source.className;
        c.textures = copyArray(source.textures);
        c.colours = copyArray(source.colours);
        c.variantCount = static_cast<int32_t>(source.textures.size());
        c.maxChildren = source.maxChildren;
        c.diameter = source.diameter;
        c.modelDiameter = source.modelDiameter;
        c.density = source.density;
    }
}

void spaceFreeTables()
{
    for (BodyClass& c : g_classes) {
        std::free(c.textures);
        std::free(c.colours);
        // Resetting the row drops the freed pointers and sets the variant count to 0, so a second
        // call is harmless and spaceRandomDescriptor no longer reads the arrays.
        c = BodyClass{};
    }
    for (char*& name : g_textureNames) {
        std::free(name);
        name = nullptr;
    }
}

const BodyClass* spaceBodyClass(int row)
{
    return row >= 0 && row < kBodyClassRows ? &g_classes[row] : nullptr;
}

const char* spaceBodyTextureName(int index)
{
    return index >= 0 && index < kBodyTextureCount ? g_textureNames[index] : nullptr;
}

void spaceSetQuadrantMap(const int8_t cells[64])
{
    if (cells == nullptr) {
        std::memset(g_quadrantMap, 0, sizeof g_quadrantMap);
    } else {
        std::memcpy(g_quadrantMap, cells, sizeof g_quadrantMap);
    }
}

const int8_t* spaceGetQuadrantMap()
{
    return g_quadrantMap;
}

int8_t spaceQuadrantMapAt(int x, int y, int z)
{
    if (x < 0 || x > 3 || y < 0 || y > 3 || z < 0 || z > 3) {
        return 0;
    }
    // Cell (1, 2, 3) is byte 16 + 8 + 3 = 27.
    return g_quadrantMap[16 * x + 4 * y + z];
}

int spaceGridColour(int code)
{
    return code >= 1 && code <= 8 ? g_gridColours[code] : 0;
}

int spaceStarColour(int textureIndex)
{
    if (textureIndex < 0 || textureIndex > 7) {
        return 0;
    }
    const Rgb& c = kStarColours[textureIndex];
    return paletteIndex(c.r * 1024 + c.g * 32 + c.b);
}

// Colour goes in bits 16 and up, class row in bits 8 to 15, texture in bits 0 to 7. Colour 5, row
// 4, texture 2 gives 327680 + 1024 + 2 = 328706, which spaceUnpackDescriptor splits back into the
// same three. Unpacking keeps four bits of the row, so rows must stay within 0 to 15.
int32_t spacePackDescriptor(int colour, int classRow, int texture)
{
    return static_cast<int32_t>(static_cast<uint32_t>(colour) * 65536u + static_cast<uint32_t>(classRow) * 256u +
                                static_cast<uint32_t>(texture));
}

void spaceUnpackDescriptor(int32_t value, int* colour, int* classRow, int* texture)
{
    *colour = value >> 16;
    *classRow = (value >> 8) & 15;
    *texture = value & 255;
}

float spaceClassDiameter(int32_t descriptor)
{
    return classOf(descriptor).diameter;
}

float spaceClassModelDiameter(int32_t descriptor)
{
    return classOf(descriptor).modelDiameter;
}

float spaceClassDensity(int32_t descriptor)
{
    return classOf(descriptor).density;
}

// The number and order of draws are part of the result: after a fixed seed, one draw more or less
// changes this descriptor and whatever is drawn next. So each draw is made before the variant
// count is tested.
int32_t spaceRandomDescriptor(int kind)
{
    switch (kind) {
    case 1: {
        const int row = 8 + randomNext() % 7;
        const BodyClass& c = g_classes[row];
        const int draw = randomNext();
        const int texture = c.variantCount > 0 ? c.textures[draw % c.variantCount] : 0;
        return spacePackDescriptor(0, row, texture);
    }
    case 3: {
        // The value is dropped because the row is fixed, but the draw still advances the
        // generator, so kind 3 uses two draws just as kind 1 does.
        randomNext();
        const BodyClass& c = g_classes[7];
        const int draw = randomNext();
        const int texture = c.variantCount > 0 ? c.textures[draw % c.variantCount] : 0;
        return spacePackDescriptor(0, 7, texture);
    }
    case 4: {
        const int row = randomNext() % 7;
        const BodyClass& c = g_classes[row];
        const int draw = randomNext();
        if (c.variantCount <= 0) {
            return spacePackDescriptor(paletteIndex(0x7FFF), row, 0);
        }
        // One variant number picks both texture and colour, which keeps them matched: in the Dwarf
        // row a draw of 7 gives 7 % 3 = 1, texture 3 with colour 0x7DE0.
        const int v = draw % c.variantCount;
        const int rgb = c.colours != nullptr ? c.colours[v] : 0x7FFF;
        return spacePackDescriptor(paletteIndex(rgb), row, c.textures[v]);
    }
    case 6:
        // Puts 0 to 4 in the class row bits and leaves colour and texture 0; a draw of 13 gives 3
        // * 256 = 768.
        return (randomNext() % 5) * 256;
    default:
        return 0;
    }
}

// Reseeds the generator, so the answer depends on the key alone. Two of the 256 low-byte values
// count as a star, about one location in 128 if the draws are even. The generator is left one draw
// past the seed, and spaceBuildSectorTable goes on from there.
int spaceGeneratedStarAt(int32_t key)
{
    randomSetSeed(static_cast<uint32_t>(key));
    return (randomNext() & 255) <= 1 ? 1 : 0;
}

int32_t* spaceBuildSectorTable(const int quadrant[3], const int sector[3])
{
    auto* table = new int32_t[32 * 32 * 32];
    int system[3];
    for (int z = 0; z < 32; ++z) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                system[0] = x;
                system[1] = y;
                system[2] = z;
                const int32_t key = spaceLocationKey(quadrant, sector, system);
                int32_t star = -1;
                // A catalogued system replaces the generated star, even when its own star is -1.
                if (const SystemCatalogEntry* entry = spaceFindCatalogKey(key)) {
                    star = entry->star;
                } else if (spaceGeneratedStarAt(key) != 0) {
                    // Must follow spaceGeneratedStarAt directly: the draws continue from the seed
                    // set there, which makes the star's class and colour depend only on the key as
                    // well.
                    star = spaceRandomDescriptor(4);
                }
                // System (3, 2, 1) lands at 3 + 64 + 1024 = 1091.
                table[x + 32 * y + 1024 * z] = star;
            }
        }
    }
    return table;
}

int spaceRegionHook(const char*, int)
{
    return 1;
}

// ---- Catalogue ----

int spaceCatalogCount()
{
    return static_cast<int>(g_catalog.size());
}

SystemCatalogEntry* spaceCatalogEntry(int index)
{
    return index >= 0 && index < spaceCatalogCount() ? &g_catalog[static_cast<size_t>(index)] : nullptr;
}

SystemCatalogEntry* spaceCatalogInstall(const SystemCatalogEntry& entry)
{
    for (SystemCatalogEntry& old : g_catalog) {
        if (textSameNoCase(old.name, entry.name)) {
            // The whole record is replaced, including both callbacks, so procedures set on the old
            // entry are lost unless the new one carries them.
            old = entry;
            return &old;
        }
    }
    g_catalog.push_back(entry);
    return &g_catalog.back();
}

void spaceCatalogFree()
{
    g_catalog.clear();
    g_catalog.shrink_to_fit();
}

// The first entry with the key wins. Only the key is compared, not the coordinates.
SystemCatalogEntry* spaceFindCatalogKey(int32_t key)
{
    for (SystemCatalogEntry& entry : g_catalog) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

SystemCatalogEntry* spaceFindCatalogEntry(const int quadrant[3], const int sector[3], const int system[3])
{
    return spaceFindCatalogKey(spaceLocationKey(quadrant, sector, system));
}

// ---- QV systems ----

bool spaceAllocQVSystems(int count)
{
    // The old systems go before the count is checked, so a call that returns false leaves none
    // loaded.
    spaceFreeQVSystems();
    if (count <= 0 || count > kQVMaxSystems) {
        return false;
    }
    g_qv = static_cast<QVSystem*>(std::calloc(static_cast<size_t>(count), sizeof(QVSystem)));
    if (g_qv == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Zero would name the first body, so "none" has to be set explicitly in the zero-filled
        // records.
        g_qv[i].warpInBody = -1;
    }
    g_qvCount = count;
    return true;
}

// Each record's owned data must be released before the array that holds the records. Count and
// pointer are reset, so calling this again does nothing.
void spaceFreeQVSystems()
{
    for (int row = 0; row < g_qvCount; ++row) {
        spaceFreeQVSystemRecord(&g_qv[row]);
    }
    std::free(g_qv);
    g_qv = nullptr;
    g_qvCount = 0;
}

int spaceQVCount()
{
    return g_qvCount;
}

QVSystem* spaceQVSystem(int row)
{
    return row >= 0 && row < g_qvCount ? &g_qv[row] : nullptr;
}

void spaceClearSystemIndex()
{
    std::fill(std::begin(g_systemIndex), std::end(g_systemIndex), -1);
}

int32_t systemIndexTable(int slot)
{
    return slot >= 0 && slot < kIndexSlots ? g_systemIndex[slot] : -1;
}

// Slots outside the table are ignored. The row is stored unchecked; spaceFindSystemRow checks it
// on reading.
void spaceSetSystemIndex(int slot, int32_t row)
{
    if (slot >= 0 && slot < kIndexSlots) {
        g_systemIndex[slot] = row;
    }
}

int spaceFindSystemRow(const int sector[3], const int system[3])
{
    if (g_qvCount <= 0 || sector[0] < 0 || system[0] < 0 || system[1] < 0) {
        return -1;
    }
    // Sector x 2 with system x 5 and y 7 gives 2048 + 160 + 7 = 2215. Sector y and z and system z
    // play no part, so systems differing only in those share a slot.
    const int slot = (sector[0] & 3) * 1024 + (system[0] & 31) * 32 + (system[1] & 31);
    const int32_t row = g_systemIndex[slot];
    // An index row beyond the loaded systems counts as none, so a caller cannot be led past the
    // array.
    return row >= 0 && row < g_qvCount ? row : -1;
}

QVSystem* spaceFindSystem(const int sector[3], const int system[3])
{
    return spaceQVSystem(spaceFindSystemRow(sector, system));
}

QVSystem* spaceFindQVSystemByName(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    for (int row = 0; row < g_qvCount; ++row) {
        if (textSameNoCase(g_qv[row].name, name)) {
            return &g_qv[row];
        }
    }
    return nullptr;
}

// Falls back to "Unknown" rather than null, so the result can be printed directly;
// spaceGetSystemNameAt is the one to use for testing whether a system is there. A found name
// points into the system's record and lasts only as long as it.
const char* spaceGetSystemName(const int quadrant[3], const int sector[3], const int system[3], int* code)
{
    if (code != nullptr) {
        *code = -1;
    }
    for (int row = 0; row < g_qvCount; ++row) {
        if (sameLocation(g_qv[row].location, quadrant, sector, system)) {
            return g_qv[row].name;
        }
    }
    return "Unknown";
}

const char* spaceGetSystemNameAt(const int quadrant[3], const int sector[3], const int system[3])
{
    for (int row = 0; row < g_qvCount; ++row) {
        if (sameLocation(g_qv[row].location, quadrant, sector, system)) {
            return g_qv[row].name;
        }
    }
    return nullptr;
}

// Returns 1 and fills the three triples when found; otherwise returns 0 and leaves them untouched.
int spaceFindQVSystemLocation(const char* name, int quadrant[3], int sector[3], int system[3])
{
    const QVSystem* found = spaceFindQVSystemByName(name);
    if (found == nullptr) {
        return 0;
    }
    copyLocation(found->location, quadrant, sector, system);
    return 1;
}

int spaceFindQVBody(const char* systemName, const char* bodyName)
{
    const QVSystem* found = spaceFindQVSystemByName(systemName);
    if (found == nullptr || bodyName == nullptr || bodyName[0] == '\0') {
        return -1;
    }
    // Empty body slots are skipped but still counted, so the result is a direct index into bodies.
    for (int i = 0; i < found->bodyCount && i < kQVMaxBodies; ++i) {
        if (found->bodies[i] != nullptr && textSameNoCase(found->bodies[i]->name, bodyName)) {
            return i;
        }
    }
    return -1;
}

void spaceListCatalogNames(char*** list, int* count)
{
    std::vector<char*> names;
    for (const SystemCatalogEntry& entry : g_catalog) {
        names.push_back(strdup(entry.name));
    }
    giveList(names, list, count);
}

// Compares quadrant and sector on all three axes with the current location. While no system is
// loaded those are -1, which matches no system with ordinary coordinates.
void spaceListSectorSystems(char*** list, int* count)
{
    std::vector<char*> names;
    for (int row = 0; row < g_qvCount; ++row) {
        const GalaxyLocation& at = g_qv[row].location;
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            same = same && at.quadrant[i] == spaceCurrentLocation.quadrant[i] &&
                   at.sector[i] == spaceCurrentLocation.sector[i];
        }
        if (same) {
            names.push_back(strdup(g_qv[row].name));
        }
    }
    giveList(names, list, count);
}

void spaceDrawSectorSystems(uint8_t* pixels, int pitch, int marker, int rim)
{
    if (pixels == nullptr) {
        return;
    }
    for (int row = 0; row < g_qvCount; ++row) {
        const GalaxyLocation& at = g_qv[row].location;
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            same = same && at.quadrant[i] == spaceCurrentLocation.quadrant[i] &&
                   at.sector[i] == spaceCurrentLocation.sector[i];
        }
        if (!same) {
            continue;
        }
        // System x 31 gives 8 * 31 + 4 = 252. Centres thus lie between 4 and 252, which leaves
        // room for the neighbouring pixels on every side. System z is not drawn, so systems
        // differing only in z share a cell and the later row's mark stays.
        const int x = 8 * (at.system[0] & 31) + 4;
        const int y = 8 * (at.system[1] & 31) + 4;
        uint8_t* centre = pixels + static_cast<ptrdiff_t>(y) * pitch + x;
        *centre = static_cast<uint8_t>(marker);
        centre[-1] = centre[1] = centre[-pitch] = centre[pitch] = static_cast<uint8_t>(rim);
    }
}

// Frees the strings as well as the array, so a caller that wants to keep a name must copy it
// first.
void spaceFreeNameList(int count, char** list)
{
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(list[i]);
    }
    std::free(list);
}

void spaceSetEnterCallback(const char* systemName, ScriptProgram* program, int32_t procedure)
{
    setCallback(systemName, program, procedure, true);
}

void spaceSetLeaveCallback(const char* systemName, ScriptProgram* program, int32_t procedure)
{
    setCallback(systemName, program, procedure, false);
}

// Both the QV systems and the catalogue are searched through to the end, because one program may
// have procedures on many systems; a callback left behind would point at a freed program.
void spaceScriptCleanup(ScriptProgram* program)
{
    if (program == nullptr) {
        return;
    }
    for (int row = 0; row < g_qvCount; ++row) {
        forget(g_qv[row].enter, program);
        forget(g_qv[row].leave, program);
    }
    for (SystemCatalogEntry& entry : g_catalog) {
        forget(entry.enter, program);
        forget(entry.leave, program);
    }
}
