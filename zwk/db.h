// File database: every data file is read through here. A database joins a packed data file (a
// directory plus stored or LZSS-packed entries) with a patch folder on disk whose loose files
// take precedence; files are written only as loose files. Up to 10 databases may be open and one
// is current; every file operation works on the current one.
//
// Names are confined to the data tree: absolute names and ".." components are refused, '\' and
// '/' both separate folders, and loose files are found without regard to letter case.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zwk/assoc.h"

struct DbFile;

constexpr int kDbMaxDatabases = 10;
constexpr int kDbMaxOpenFiles = 32;
constexpr int kDbBlockSize = 16384;
constexpr int kDbHashBytes = 4095;

// Kind flags of a directory entry and of an open file.
constexpr uint32_t kDbBinary = 1;
constexpr uint32_t kDbText = 2;
constexpr uint32_t kDbLoose = 4;
constexpr uint32_t kDbPacked = 8;
constexpr uint32_t kDbKindWhole = 0x10;
constexpr uint32_t kDbKindStored = 0x20;
constexpr uint32_t kDbKindBlocks = 0x40;

struct DbDatabase {
    char* packed_name;
    std::FILE* packed;
    int64_t packed_length;
    char* prefix;
    char* patch;
    uint8_t patch_owned;
    AssocArray folders;
    AssocArray* files;
    int32_t open_count;
    DbFile* slots;
    uint8_t* name_hash;
};

struct DbFile {
    DbDatabase* database;
    uint32_t flags;
    uint8_t in_use;
    std::FILE* stream;
    int32_t size;
    int32_t remaining;
    int64_t start;
    int64_t position;
    int64_t end;  // end of the entry's data in the packed file
    uint8_t* buffer;
    uint8_t* read;
    int32_t buffer_length;  // bytes valid in the buffer
    int32_t block_first;    // entry offset of the block in the buffer
    uint8_t damaged;
};

struct DbEntry {
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
    uint32_t packed_size;
};

using DbAllocFn = void* (*)(size_t size);
using DbStrdupFn = char* (*)(const char* text);
using DbFreeFn = void (*)(void* block);
using DbProgressFn = void (*)(int32_t bytes);

enum DbSeek { kDbSeekSet = 0, kDbSeekCur = 1, kDbSeekEnd = 2 };

// Databases.
DbDatabase* db_open_database(const char* packed_name, const char* prefix, const char* patch, int flags);
int db_use_database(DbDatabase* database);
DbDatabase* db_get_current_database();
int db_count_databases();
int db_close_database(DbDatabase* database);
// The packed file's entries whose data does not lie whole inside it (a file cut short or
// overwritten), each named on the debug output; 0 for a sound file or a database of loose files.
int db_count_damaged_entries(const DbDatabase* database);
void db_close_all();
int db_set_allocators(DbAllocFn alloc, DbStrdupFn strdup, DbFreeFn free);
void db_set_read_progress(DbProgressFn callback, int32_t interval);
void db_enable_name_hash();
int db_rehash_all();
int db_hash_add_name(const char* name, char separator);
// Closes everything and returns the module to its state at start (allocators, hash, progress).
void db_shutdown();

// Whole files, on the current database.
int db_file_info(const char* name, DbEntry* info);
int db_load_file(const char* name, int32_t* stored_length, int32_t* size, uint8_t** buffer);
void db_free_buffer(void* buffer);
int db_open_packed_entry(const char* name, void* buffer, int32_t capacity);
int db_find_entry(const char* path, DbEntry* entry);

// Open files.
DbFile* db_fopen(const char* name, const char* mode);
// Before writing a loose file: makes the folders of its path in the patch folder and makes an
// existing copy writable. 0, or -1 when the name is refused or a step fails.
int db_prepare_write(const char* name);
int db_fclose(DbFile* file);
// Renames a loose file of the patch folder over another (replacing it): 0, or -1 when a name is
// refused or the rename fails.
int db_rename(const char* from, const char* to);
// Removes a loose file of the patch folder: 0, or -1 when the name is refused or nothing was removed.
int db_remove(const char* name);
size_t db_fread(void* buffer, size_t item_size, size_t count, DbFile* file);
int db_fgetc(DbFile* file);
int db_ungetc(int c, DbFile* file);
char* db_fgets(char* buffer, int length, DbFile* file);
int db_fseek(DbFile* file, int32_t offset, int origin);
int32_t db_ftell(DbFile* file);
void db_rewind(DbFile* file);
int db_feof(DbFile* file);
int32_t db_file_size(DbFile* file);
size_t db_fwrite(const void* buffer, size_t item_size, size_t count, DbFile* file);
int db_fputc(int c, DbFile* file);
int db_fputs(const char* text, DbFile* file);
int db_fprintf(DbFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void db_fill_block(DbFile* file);

// Big-endian readers and writers: 0, or -1 at the end of the file or on a failed write.
int db_read_u8(DbFile* file, uint8_t* value);
int db_write_u8(DbFile* file, uint8_t value);
int db_read_be16(DbFile* file, uint16_t* value);
int db_write_be16(DbFile* file, uint16_t value);
int db_read_be32(DbFile* file, uint32_t* value);
int db_read_be32(DbFile* file, int32_t* value);
int db_read_be32(DbFile* file, float* value);
int db_write_be32(DbFile* file, uint32_t value);
int db_write_be32(DbFile* file, int32_t value);
int db_write_be32(DbFile* file, float value);
int db_read_bytes(DbFile* file, void* bytes, int32_t count);
int db_write_bytes(DbFile* file, const void* bytes, int32_t count);
int db_read_be16_array(DbFile* file, uint16_t* values, int32_t count);
int db_write_be16_array(DbFile* file, const uint16_t* values, int32_t count);
int db_read_be32_array(DbFile* file, uint32_t* values, int32_t count);
int db_read_be32_array(DbFile* file, int32_t* values, int32_t count);
int db_write_be32_array(DbFile* file, const uint32_t* values, int32_t count);
int db_write_be32_array(DbFile* file, const int32_t* values, int32_t count);

// Listings. Names come back sorted (letter case ignored) without duplicates, in one block.
int db_list_files(const char* pattern, char*** names, char*** lines, int line_length);
void db_free_file_list(char*** names, char*** lines);
int db_list_dirs(const char* path, char*** list);
void db_free_dir_list(char*** list);

// Directory entry callbacks of the file tables: one 16-byte entry as four big-endian words.
int db_read_dir_entry(std::FILE* stream, void* data, int32_t data_size, void* extra);
int db_write_dir_entry(std::FILE* stream, void* data, int32_t data_size, void* extra);
int db_read_dir_entry_db(DbFile* file, void* data, int32_t data_size, void* extra);
int db_write_dir_entry_db(DbFile* file, void* data, int32_t data_size, void* extra);

// The disk path a name maps to inside folder (may be empty: the working folder): '\' becomes
// '/', each component is matched without regard to letter case, and names that are absolute or
// hold ".." are refused (false). Components that do not exist are kept as given.
bool db_map_disk_path(const char* folder, const char* name, char* out, size_t out_size);
