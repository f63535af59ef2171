// Writing the system being edited as a star-system database file (".sys"): the suns among the
// world objects with their planets and moons (their editor records, body.h), under a catalogue
// entry's name and the current location. Asks before overwriting; dialogs can end a save with
// nothing written.
#pragma once

#include <cstdint>

struct DbFile;
struct SystemCatalogEntry;
struct WorldObject;

// Byte writers: big-endian values; a string is its length, its bytes and zero padding to four.
// Each returns the bytes written.
int spaceWriteBE16(DbFile* file, uint16_t value);
int spaceWriteBE32(DbFile* file, uint32_t value);
int spaceWriteString(DbFile* file, const char* text);
// The "PLAN" chunks of a sun (with each planet's "MOON" chunks) and the "MOON" chunks of a planet;
// the bytes written, chunk headers included.
int spaceWritePlanets(DbFile* file, WorldObject* sun, const char* systemName);
int spaceWriteMoons(DbFile* file, WorldObject* planet);

// 1 when the file was written.
int spaceWriteSystemFile(const char* fileName, SystemCatalogEntry* entry);
// Writes under the current location's catalogue entry, or asks for a name and catalogues it.
int spaceSaveCurrentSystem(const char* fileName);
