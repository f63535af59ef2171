// The star-system editor's model: suns, planets, moons and asteroid belts made as world objects
// that carry a SystemEditBody record as their user data, made in orbital slots with random orbits,
// linked to their sun or planet and unlinked again, the working catalogue entry, saving it as a
// system database file, and moving the player to an empty or a named location.
#pragma once

#include <cstdint>

struct SystemCatalogEntry;
struct WorldObject;

// The editor's object types (the body type codes of the catalogue).
constexpr int kEditPlanet = 1;
constexpr int kEditMoon = 3;
constexpr int kEditSun = 4;
constexpr int kEditBelt = 6;

int editIsActive();
void editSetActive(int flag);

// A new entry for the location (delete it): the catalogue's name, file name, star and callbacks
// when it holds the location, else "Undefined" twice and zeros; the key and the location masked.
SystemCatalogEntry* editGetSystemEntry(const int quadrant[3], const int sector[3], const int system[3]);
// Makes the entry's location current and every world object's, writes the database file, stores
// the entry in the catalogue (over the one of the same name) and moves the player's ship there. 1.
int editSaveSystemEntry(SystemCatalogEntry* entry);
// Moves the player's ship to a random location that no catalogue entry has.
void editMoveToEmptyLocation();
// Asks for a system name and moves the player's ship to it.
void editWarpToNamedSystem();

// The last sun of the object list, else a new one.
WorldObject* editFindHomestar();
// A sun (4), or a planet (1) or belt (6) of the homestar, or a moon (3) of the given planet, in an
// orbital slot offered in a number box; none when it cannot be made.
WorldObject* editAddObject(int type, WorldObject* parent = nullptr);
// A body of the type in the slot round the parent, at a random orbit within maxRadius.
WorldObject* makeChild(WorldObject* parent, int type, float maxRadius, int slot);
// Appends child to a sun's planets or a planet's moons.
void editAddChild(WorldObject* parent, WorldObject* child);
// Deletes a body with its links: out of its parent's list, its children freed with it (a sun's
// planets take their moons along), then the body.
void cleanupPlanetLinks(WorldObject* object);
// Every editor object's destroy callback: frees the record and its child array.
void editFreeBodyRecord(WorldObject* object, void* data = nullptr);
// Debug listings of the planet classes and of a class row's textures (the variant count).
void editListPlanetClasses();
int editListClassTextures(int row);
// planetCount of the first sun in the object list; 0 without one.
int editHomestarPlanetCount();
