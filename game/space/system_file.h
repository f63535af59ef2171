// Star-system database files (".sys", IFF form "OXBS"): the catalogue scan that takes a file's
// name, location and star, and the reader of all its bodies. Both read through a bounded reader
// over the whole file: lengths and sizes from the file never carry a read past its end.
#pragma once

#include <cstdint>

struct DbFile;
struct SystemBody;
struct SystemCatalogEntry;

// Reads the named file (resolved through the script interpreter's path resolver) into a new list,
// suns first, then planets, each body's parent before it. On failure the outputs stay as given;
// a damaged chunk ends the read with a debug line and keeps the bodies read before it.
void spaceReadSystemFile(const char* fileName, SystemBody** bodies, int* count);
// The same over an open file; name is for the debug lines.
void spaceReadSystemBodies(DbFile* file, const char* name, SystemBody** bodies, int* count);
// Frees a list from the reader or the generator (each body's strings, then the array).
void spaceFreeBodyList(SystemBody* bodies, int count);

enum : int { kSysScanOk = 0, kSysScanNotIff = 1, kSysScanNotSystem = 2 };
// Fills the entry's name, location, key and star from an open file; kSysScanOk, or one of the
// two header failures (with their debug lines). A damaged chunk ends the scan with what it has.
int spaceScanSystemFile(DbFile* file, const char* name, SystemCatalogEntry* entry);
