// Text services: numbered texts of the language string tables ("<base><lang>.SDB", falling back
// to English), the reference-counted string pool addressed by small indices, and numbered
// arrays of pooled strings for the scripts and the front end.
#pragma once

#include <cstdint>

// String tables. A returned text stays valid until four more texts were read from its table.
int stringsInit();
int stringsOpen(const char* baseName);
const char* stringsGet(const char* baseName, int entry);
int stringsClose();

// The pool. Indices are stable for the life of a string; text addresses are not.
constexpr int kStrmgrMaxIndex = 32767;
void strmgrInit();
int strmgrAddString(const char* text);
void strmgrReleaseString(int index);
const char* strmgrGetString(int index);
void strmgrFree();
// The reference count of an index, 0 for a free or unknown one.
int strmgrRefCount(int index);

// String arrays.
int arrayNew();
int arrayAdd(int handle, const char* text);
void arraySetElement(int handle, int element, const char* text);
const char* arrayQuery(int handle, int element);
int arrayGetNumElements(int handle);
void arrayClear(int handle);
void arrayFree(int handle);
void arrayFreeAll();
// Frees every array and the table but keeps its slot count: the next arrayNew returns a handle
// past every old one, so a handle a script kept from before names no array.
void arrayFreeTable();

// The file name of a string table: base name, language code, "SDB".
constexpr uint32_t kSdbMagic = 0x53444241;
constexpr uint32_t kSdbVersion = 1;
