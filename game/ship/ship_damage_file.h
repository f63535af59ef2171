// Damage-area files (".dmg"): a text file naming the systems of each damage area of a ship and
// giving every polygon of the first model set's parts its area number (the polygon's user data,
// 0 for none). Ship-edit mode writes it; the ship loader reads it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AreaName;
struct Object3D;
struct Ship;

// The system names of one damage area; missing names (null) are skipped when written.
struct DamageFileArea {
    const char* const* names;
    int count;
};

// A damage-area file as read: the names of each area, and per part the area number of each
// polygon.
struct DamageFileContents {
    std::vector<std::vector<std::string>> areas;
    struct Part {
        int index;
        std::vector<int> polygonAreas;
    };
    std::vector<Part> parts;
};

// "ships/<folder>/<file>.dmg": the ship's own file name, which the loader reads and ship-edit mode
// writes (a ship without a file name, made by hand, uses its folder's name).
std::string shipDamageFileName(const char* folder, const char* file);

// Writes the areas and the area number of every polygon of the parts (part i is written with
// index i). 0, or -1 when the file cannot be made ("Couldn't open file %s" on the debug output).
int shipWriteDamageFile(const char* name, const DamageFileArea* areas, int count, Object3D* const* parts,
                        int partCount);
// Reads a damage-area file. 0, or -1 when it cannot be opened or is malformed (a debug line
// naming what was wrong; what was read up to there is kept).
int shipReadDamageFile(const char* name, DamageFileContents* out);

// The area number a polygon carries (its first handler table's user data), and setting it.
int shipPolygonArea(const Object3D* node, int polygon);
void shipSetPolygonArea(Object3D* node, int polygon, int area);

// The ship's damage areas from its damage-area file: each area's systems (a name that is not
// found keeps an empty slot) and the area number of every polygon of the first model set, each
// polygon listed with the systems of its area (resourceAddPolygon). A missing file leaves the
// ship without file-defined areas.
void shipReadDamageAreas(Ship* ship);
// 1 when area (numbered from 1) is one of the ship's areas and lists at least one slot; else 0.
int shipHasDamageArea(const Ship* ship, int area);

// Areas from the model's own damage tags, for the polygons no damage-area file gave an area: in
// every part of every model set that names areas, the polygons of one area mask and broken area
// form one damage area of the systems so named (the broken area counts as one more name), listed
// with those systems.
void shipBuildModelDamageAreas(Ship* ship);
// Appends an area of the ship's systems named by the mask's bits in the name list (at most 32
// names) and marks them as in a model area: its number, or 0 when the mask names none or a name
// is not one of the ship's systems.
int shipAddDamageArea(Ship* ship, const AreaName* names, uint32_t mask);
