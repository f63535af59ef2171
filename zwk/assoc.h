// Associative arrays: sorted tables of text keys, each with an optional fixed-size data block,
// searched by binary search without regard to letter case. The file database builds the
// directory of a packed data file from these, in the file form read and written here.
#pragma once

#include <cstdint>
#include <cstdio>

struct DbFile;

using AssocStreamFn = int (*)(std::FILE* stream, void* data, int32_t data_size, void* extra);
using AssocDbFn = int (*)(DbFile* file, void* data, int32_t data_size, void* extra);

struct AssocCallbacks {
    AssocStreamFn stream_read;
    AssocStreamFn stream_write;
    AssocDbFn db_read;
    AssocDbFn db_write;
};

struct AssocEntry {
    char* key;
    void* data;
};

struct AssocArray {
    uint32_t mark;
    int32_t count;
    int32_t capacity;
    int32_t data_size;
    AssocCallbacks callbacks;
    AssocEntry* entries;
};

constexpr uint32_t kAssocMark = 0xFEBAFEBA;

using AssocAllocFn = void* (*)(size_t size);
using AssocReallocFn = void* (*)(void* block, size_t size);
using AssocFreeFn = void (*)(void* block);

int assoc_array_init(AssocArray* array, int32_t capacity, int32_t data_size, const AssocCallbacks* callbacks);
int assoc_array_grow(AssocArray* array, int32_t capacity);
int assoc_array_free(AssocArray* array);
int assoc_array_find(const AssocArray* array, const char* key);
int assoc_array_insert(AssocArray* array, const char* key, const void* data);
int assoc_array_remove(AssocArray* array, const char* key);
int assoc_array_copy(AssocArray* destination, const AssocArray* source);
int assoc_array_find_prefix(const AssocArray* array, const char* text, int previous);
int assoc_array_read(std::FILE* stream, AssocArray* array, void* extra);
int assoc_array_write(std::FILE* stream, const AssocArray* array, void* extra);
int assoc_array_db_read(DbFile* file, AssocArray* array, void* extra);
int assoc_array_db_write(DbFile* file, const AssocArray* array, void* extra);
void assoc_array_set_allocators(AssocAllocFn alloc, AssocReallocFn realloc, AssocFreeFn free);

// The key order: bytes compared unsigned after 'A'..'Z' became 'a'..'z'; a shorter key that
// ends first is the smaller.
int assoc_compare_keys(const char* a, const char* b);

// Tables read from files are refused above these sizes rather than allocated blindly.
constexpr int32_t kAssocMaxFileCapacity = 1 << 20;
constexpr int32_t kAssocMaxFileDataSize = 1 << 20;
