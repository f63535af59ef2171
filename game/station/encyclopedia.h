// The encyclopedia: named libraries whose topics come from an index file and whose entries are
// read from one database file per topic when asked for; scripts add entries of their own that
// take the place of a disk entry with the same topic. Owns every library and its entries. The
// shell creates "MeridianLib" at start-up, the script functions create and fill their own
// libraries, the library station browses them. Names and topics are compared ignoring case.
#pragma once

#include <cstdint>

enum : int32_t {
    kLibTypeNone = 0,
    kLibTypeMovie = 1,
    kLibTypeObject = 2,
    kLibTypeShip = 3,
    kLibTypeImage = 4,
    kLibTypeLibrary = 5,  // scripts only: an embedded library
    kLibTypePlanet = 7,
    kLibTypeSystem = 8,
};

constexpr int kLibraryNameMax = 31;

// One topic's content; every string and the array are owned by the entry's library.
struct LibraryEntry {
    char* text;
    int32_t type;
    char* data;  // picture, animation or ship file name, system name; null for type 0
    char** crossrefs;
    int32_t crossrefCount;
};

// 1, or 0 when a library of that name exists (the name is cut to 31 characters).
int libraryCreate(const char* name);
// Sets the folder of the library's files (null for none) and appends its index: 1, or 0 when
// there is no such library or its index file does not open (the new location is kept).
int librarySetDatabaseLocation(const char* name, const char* location);
// Frees the library with its entries and string references: 1, or 0 when not found.
int libraryUnload(const char* name);
// Adds or replaces the added entry of topic (data and type kept only when both are given) and
// hides the index's entries of that topic: 1, or 0 when the library does not exist.
int libraryAddEntry(const char* name, const char* topic, const char* text, const char* data, int32_t type);
int libraryAddCrossref(const char* name, const char* topic, const char* crossref);
// Removes the added entry of topic: 1, or 0 when there is none. Hidden index entries stay hidden.
int libraryDeleteEntry(const char* name, const char* topic);
// The added entry of topic, else the topic read from disk into the library's current disk entry
// (valid until the next lookup in that library); null when neither is found.
const LibraryEntry* libraryGetEntry(const char* name, const char* topic);
// The entry's cross-references as libraryGetEntry finds it; null and 0 when none.
char* const* libraryGetCrossrefs(const char* name, const char* topic, int* count);
// The added topics and the index topics not hidden, sorted ignoring case; owned by the library and
// valid until its entries change. Null and 0 when the library is missing or has no topics.
const char* const* libraryGetTopics(const char* name, int* count);
// Reads the database file of topic into entry (location may be null): 1, or 0 on failure, with
// whatever was read before the failure left in the entry.
int findDiskEntry(LibraryEntry* entry, const char* location, const char* fileName, const char* topic);
// Frees the strings of an entry and zeroes it.
void libraryFreeEntry(LibraryEntry* entry);
// Every library freed and the table left empty: at shut-down through the script reset, and when
// the game's script functions are registered.
void libraryFreeAll();
void libraryResetAll();
int libraryCount();
