/*
 * Serves named files through a stdio-like interface from two places: loose files under a patch
 * folder on disk, and entries of a packed file whose directory is held in memory. locate() decides
 * where a name is found, with the loose file winning, and the loaders, db_file_info and reading
 * opens go through it. A packed entry is either unpacked whole when opened, read directly from the
 * packed file, or decoded block by block through db_fill_block. Open packed files of one database
 * share its stdio handle, so each read from it begins with a seek. Names are looked up in the
 * current database, while an open file remembers its own and must not outlive it.
 */
#include "zwk/db.h"

#include "zwk/bytes.h"
#include "zwk/debug.h"
#include "zwk/lzss.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Size of the path buffers on the callers' stacks; it is also the limit given to db_map_disk_path,
// so buffers and limit must change together.
constexpr int kPathMax = 1024;
constexpr int32_t kFolderDataSize = 40;
// A file entry is four 32-bit words, in the directory and in memory.
constexpr int32_t kEntryDataSize = 16;
// Number of bits in the name bitmap. A hash at or above this has no bit and is treated as possibly
// present.
constexpr int kHashIndexLimit = kDbHashBytes * 8;

// Allocates with malloc because its result is released through g_free, which is std::free while
// the defaults are in force.
char* default_strdup(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, text, n);
    }
    return copy;
}

// A null element is a free place.
DbDatabase* g_databases[kDbMaxDatabases];
DbDatabase* g_current = nullptr;
DbAllocFn g_alloc = std::malloc;
DbStrdupFn g_strdup = default_strdup;
DbFreeFn g_free = std::free;
// Set by the first use of the allocation hooks. From then on the hooks cannot be changed, or a
// block could reach a free function that does not match its allocator. db_shutdown clears it after
// everything has been released.
bool g_allocated = false;
bool g_hash_on = false;
DbProgressFn g_progress = nullptr;
int32_t g_progress_interval = 16384;
// Bytes counted since the last callback; it stays below the interval between calls.
int32_t g_progress_count = 0;

// Asks for one byte in place of none, because malloc(0) may return null and callers take null to
// mean failure. A directory without folders and an empty entry both get here with 0.
void* allocate(size_t n)
{
    g_allocated = true;
    return g_alloc(n == 0 ? 1 : n);
}

char* duplicate(const char* text)
{
    g_allocated = true;
    return g_strdup(text);
}

// Null is filtered out here, so a custom free hook need not accept it and cleanup code can release
// fields that were never filled.
void release(void* block)
{
    if (block != nullptr) {
        g_free(block);
    }
}

// Counts delivered bytes for the read-progress callback; callers hand over pieces no larger
// than progress_piece() so that the callback fires between them.
void progress_add(size_t n)
{
    if (g_progress == nullptr) {
        return;
    }
    g_progress_count += int32_t(n);
    // The callback is told the interval, not the exact sum, and the counter starts again from 0. A
    // reader that reports 40000 bytes at once with an interval of 16384 therefore causes one
    // callback.
    if (g_progress_count >= g_progress_interval) {
        g_progress_count = 0;
        g_progress(g_progress_interval);
    }
}

size_t progress_piece(size_t want)
{
    if (g_progress == nullptr) {
        return want;
    }
    // The room left before the next callback: with 16000 of 16384 bytes counted, the next piece is
    // at most 384. It is never 0, since progress_add resets a full counter.
    return std::min(want, size_t(g_progress_interval - g_progress_count));
}

// Only compares addresses and does not look inside, so it can be asked about a database that has
// already been closed.
bool is_open(const DbDatabase* database)
{
    if (database == nullptr) {
        return false;
    }
    for (DbDatabase* d : g_databases) {
        if (d == database) {
            return true;
        }
    }
    return false;
}

// Brings a path to the form used for packed lookups: ASCII capitals and backslashes, independent
// of the C locale.
void upper_in_place(std::string& s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        } else if (c == '/') {
            c = '\\';
        }
    }
}

char upper_char(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The bitmap index of a file name; only the first half of its characters take part.
int name_hash_index(const char* name, size_t n)
{
    // Starts at 1 because the hash is a product. MAP.PCX uses four of its seven characters: 77 *
    // 65 * 80 * 46 = 18418400, and shifted right by 16 that is 281. Lower-case letters give the
    // same number.
    uint32_t h = 1;
    for (size_t i = 0; i < (n + 1) / 2; ++i) {
        h = (h * static_cast<unsigned char>(upper_char(name[i]))) & 0x7FFFFFFF;
    }
    return int((h >> 16) & 0x7FFF);
}

const char* after_last_separator(const char* name, char separator)
{
    const char* cut = std::strrchr(name, separator);
    return cut != nullptr ? cut + 1 : name;
}

// Cuts at the later of the last backslash and the last slash, since names may use either; without
// one the whole name is the file part.
const char* file_part(const char* name)
{
    const char* a = std::strrchr(name, '\\');
    const char* b = std::strrchr(name, '/');
    const char* cut = a > b ? a : b;
    return cut != nullptr ? cut + 1 : name;
}

// Names whose hash has no bit are passed over, which is correct because hash_may_exist answers
// true for them.
void hash_set(uint8_t* bitmap, const char* name)
{
    const int i = name_hash_index(name, std::strlen(name));
    if (i < kHashIndexLimit) {
        bitmap[i >> 3] |= uint8_t(1u << (i & 7));
    }
}

// False means no loose file with such a hash was recorded, so the disk need not be asked. True
// proves nothing: different names can share a bit, and the folder is not considered. Without a
// bitmap the answer is true.
bool hash_may_exist(const DbDatabase* database, const char* name)
{
    if (!g_hash_on || database->name_hash == nullptr) {
        return true;
    }
    const char* file = file_part(name);
    const int i = name_hash_index(file, std::strlen(file));
    return i >= kHashIndexLimit || (database->name_hash[i >> 3] & (1u << (i & 7))) != 0;
}

// Records each file below the patch folder by its bare name, whatever subfolder it lies in.
void hash_walk(DbDatabase* database)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty patch folder stands for the current directory.
    std::string root = database->patch[0] != '\0' ? database->patch : ".";
    std::replace(root.begin(), root.end(), '\\', '/');
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) {
            hash_set(database->name_hash, it->path().filename().string().c_str());
        }
    }
}

// Makes the bitmap or refills an existing one, and returns -1 without a patch folder or memory.
// Clearing it first lets names of deleted files drop out.
int build_hash(DbDatabase* database)
{
    if (database->patch == nullptr) {
        return -1;
    }
    if (database->name_hash == nullptr) {
        database->name_hash = static_cast<uint8_t*>(allocate(kDbHashBytes));
        if (database->name_hash == nullptr) {
            return -1;
        }
    }
    std::memset(database->name_hash, 0, kDbHashBytes);
    hash_walk(database);
    return 0;
}

// Also takes a database that is only partly built, relying on the zero fill in db_open_database to
// tell which fields were set. Streams and buffers of open files are not handled here;
// db_close_database deals with them beforehand.
void free_database(DbDatabase* database)
{
    if (database->packed != nullptr) {
        std::fclose(database->packed);
    }
    // The file lists go before the folder list, whose count says how many of them there are.
    if (database->files != nullptr) {
        for (int i = 0; i < database->folders.count; ++i) {
            assoc_array_free(&database->files[i]);
        }
        release(database->files);
    }
    assoc_array_free(&database->folders);
    release(database->packed_name);
    release(database->prefix);
    if (database->patch_owned) {
        release(database->patch);
    }
    release(database->slots);
    release(database->name_hash);
    release(database);
}

// Loads the directory at the start of the packed file: first the list of folders, then one list of
// files for each folder in the same order. So files[i] belongs to folder i, and folder_index
// depends on that.
int read_directory(DbDatabase* database)
{
    std::FILE* f = database->packed;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        return -1;
    }
    // The length is kept for entry_sound, which checks each entry against it.
    database->packed_length = std::ftell(f);
    if (database->packed_length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        return -1;
    }
    if (assoc_array_init(&database->folders, 0, kFolderDataSize, nullptr) != 0 ||
        assoc_array_read(f, &database->folders, nullptr) != 0) {
        return -1;
    }
    const int count = database->folders.count;
    database->files = static_cast<AssocArray*>(allocate(sizeof(AssocArray) * size_t(count)));
    if (database->files == nullptr) {
        return -1;
    }
    // If a later list fails to load, free_database still goes through all count lists, so those
    // not yet reached must be zeroed.
    std::memset(database->files, 0, sizeof(AssocArray) * size_t(count));
    const AssocCallbacks callbacks{db_read_dir_entry, db_write_dir_entry, db_read_dir_entry_db, db_write_dir_entry_db};
    for (int i = 0; i < count; ++i) {
        if (assoc_array_init(&database->files[i], 0, kEntryDataSize, &callbacks) != 0 ||
            assoc_array_read(f, &database->files[i], nullptr) != 0) {
            return -1;
        }
        // Lookups copy a whole DbEntry out of each item, so a list with items of another size is
        // refused. An empty list has nothing to copy and passes.
        if (database->files[i].count > 0 && database->files[i].data_size != kEntryDataSize) {
            return -1;
        }
    }
    return 0;
}

// The name as it is looked up: '@' switches the folders off; names reaching outside the data
// tree are refused here, before anything is probed.
struct LookupName {
    // Points into the caller's text, past the '@' if there was one, so it is valid only as long as
    // that text.
    const char* name;
    bool plain;
};

// Refuses a leading separator, a drive letter such as C: and any path component that is exactly
// two dots. ART\..\X is refused, while ART\A..B passes because the dots are only part of a name.
bool confined(const char* routine, const char* name)
{
    if (name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':')) {
        debug_print("%s: refused absolute name %s\n", routine, name);
        return false;
    }
    // Takes one component at a time, with either separator ending it.
    for (const char* p = name; *p != '\0';) {
        const char* stop = p;
        while (*stop != '\0' && *stop != '\\' && *stop != '/') {
            ++stop;
        }
        if (stop - p == 2 && p[0] == '.' && p[1] == '.') {
            debug_print("%s: refused name leaving the data tree %s\n", routine, name);
            return false;
        }
        p = *stop != '\0' ? stop + 1 : stop;
    }
    return true;
}

// Strips a single '@' and tests what follows it, since that is the part from which paths are made.
bool split_name(const char* routine, const char* name, LookupName& out)
{
    out.plain = name[0] == '@';
    out.name = out.plain ? name + 1 : name;
    return confined(routine, out.name);
}

// path must have room for kPathMax bytes. With '@' the patch folder is left out and the name is
// mapped by itself.
bool disk_path(const DbDatabase* database, const LookupName& n, char* path)
{
    return db_map_disk_path(n.plain ? "" : database->patch, n.name, path, kPathMax);
}

// A folder, a missing file and a failed query all give false, so locate goes on to the packed
// directory.
bool regular_file(const char* path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string packed_path(const DbDatabase* database, const LookupName& n)
{
    std::string path = n.plain ? std::string() : std::string(database->prefix);
    path += n.name;
    upper_in_place(path);
    return path;
}

// Where a name is found: the loose file first, then the packed directory.
enum class Where { Nowhere, Loose, Packed };

// path holds a usable result only for Loose and entry only for Packed. A missing current database,
// a null name and a refused name all give Nowhere.
Where locate(const char* routine, const char* name, char* path, DbEntry* entry)
{
    DbDatabase* database = g_current;
    LookupName n{};
    if (database == nullptr || name == nullptr || !split_name(routine, name, n)) {
        return Where::Nowhere;
    }
    // The bitmap is asked first because it is the cheapest test and can spare a disk access.
    if (database->patch != nullptr && hash_may_exist(database, n.name) && disk_path(database, n, path) &&
        regular_file(path)) {
        return Where::Loose;
    }
    if (database->packed != nullptr && db_find_entry(packed_path(database, n).c_str(), entry) == 0) {
        return Where::Packed;
    }
    return Where::Nowhere;
}

// The kind sits in bits 4 to 7 of the flags; a directory entry with none of them set counts as
// packed whole.
uint32_t entry_kind(const DbEntry& entry)
{
    const uint32_t kind = entry.flags & 0xF0;
    return kind == 0 ? kDbKindWhole : kind;
}

// An entry whose data does not lie inside the packed file, or that claims to unpack to more
// than its packed bytes could produce, is damaged.
bool entry_sound(const DbDatabase* database, const DbEntry& entry, const char* routine, const char* name)
{
    const uint32_t kind = entry_kind(entry);
    // A stored entry occupies size bytes in the packed file, so its packed_size is not consulted.
    const uint64_t stored = kind == kDbKindStored ? entry.size : entry.packed_size;
    // The sum is made in 64 bits because offset and length together can pass 32 bits and would
    // wrap. The size limit is there because later code keeps it in an int32_t.
    bool sound = uint64_t(entry.offset) + stored <= uint64_t(database->packed_length) && entry.size <= INT32_MAX;
    if (kind == kDbKindWhole) {
        // Limits the memory a damaged size can ask for: 100 packed bytes may claim at most 918.
        sound = sound && uint64_t(entry.size) <= uint64_t(entry.packed_size) * 9 + 18;
    } else if (kind == kDbKindBlocks) {
        // Each block needs at least its two header bytes, so ten packed bytes are allowed no more
        // than six blocks' worth of output.
        sound = sound && uint64_t(entry.size) <= (uint64_t(entry.packed_size) / 2 + 1) * kDbBlockSize;
    }
    if (!sound) {
        debug_print("%s: damaged entry %s\n", routine, name);
    }
    return sound;
}

// Loads one block of a block-packed entry into out. expected is what the block must yield.
bool load_block(std::FILE* f, int64_t& position, int64_t end, uint8_t* out, int32_t expected)
{
    // Each block starts with a big-endian 16-bit header. The low 15 bits count the bytes that
    // follow, and the top bit says they are plain: 0x8010 means 16 plain bytes, 0x0010 means 16
    // packed ones. Failure returns false with position unchanged.
    uint8_t header[2];
    // The handle is shared with other open files, so its position cannot be assumed and the seek
    // comes first.
    if (position + 2 > end || std::fseek(f, long(position), SEEK_SET) != 0 || std::fread(header, 1, 2, f) != 2) {
        return false;
    }
    const uint32_t h = bytes_be16(header);
    const int32_t n = int32_t(h & 0x7FFF);
    if (position + 2 + n > end) {
        return false;
    }
    if (h & 0x8000) {
        // The plain length must match exactly; out is only known to have room for expected bytes.
        if (n != expected || std::fread(out, 1, size_t(n), f) != size_t(n)) {
            return false;
        }
    } else if (lzss_unpack(f, out, expected, n) != expected) {
        return false;
    }
    // Moves on to the next header only after a complete block, so position always names the start
    // of a block.
    position += 2 + n;
    return true;
}

// Steps over one block without decoding it.
bool skip_block(std::FILE* f, int64_t& position, int64_t end)
{
    uint8_t header[2];
    if (position + 2 > end || std::fseek(f, long(position), SEEK_SET) != 0 || std::fread(header, 1, 2, f) != 2) {
        return false;
    }
    // The length means the same for plain and packed blocks, so the top bit can be masked off and
    // the data left unread.
    const int32_t n = int32_t(bytes_be16(header) & 0x7FFF);
    if (position + 2 + n > end) {
        return false;
    }
    position += 2 + n;
    return true;
}

bool packed(const DbFile* file)
{
    return (file->flags & kDbPacked) != 0;
}

// Uses the kind that open_packed stored in the flags, where an unmarked entry has already been
// turned into kDbKindWhole.
uint32_t kind_of(const DbFile* file)
{
    return file->flags & 0xF0;
}

// With remaining at 0, later reads return nothing and db_feof reports the end. db_rewind lifts
// this and tries the file again.
void mark_damaged(DbFile* file, const char* routine)
{
    debug_print("%s: damaged block at %lld in %s\n", routine, static_cast<long long>(file->position),
                file->database->packed_name);
    file->damaged = 1;
    file->remaining = 0;
}

// Bytes of a packed entry, at most n and at most what remains.
size_t read_packed(DbFile* file, uint8_t* out, size_t n)
{
    n = std::min(n, size_t(file->remaining));
    size_t done = 0;
    switch (kind_of(file)) {
    case kDbKindWhole:
        // The entry was unpacked at open, so reading is only a copy from memory.
        std::memcpy(out, file->read, n);
        file->read += n;
        done = n;
        break;
    case kDbKindStored: {
        std::FILE* f = file->database->packed;
        // Another file may have moved the shared handle since the last read, so this file's own
        // position is set each time.
        if (n == 0 || std::fseek(f, long(file->position), SEEK_SET) != 0) {
            return 0;
        }
        done = std::fread(out, 1, n, f);
        file->position += int64_t(done);
        break;
    }
    case kDbKindBlocks:
        while (done < n) {
            // The current block is used up. If db_fill_block leaves the window empty, there is
            // nothing more to get and the caller receives a short count.
            if (file->read == file->buffer + file->buffer_length) {
                db_fill_block(file);
                if (file->read == file->buffer + file->buffer_length) {
                    break;
                }
            }
            const size_t k = std::min(n - done, size_t(file->buffer + file->buffer_length - file->read));
            std::memcpy(out + done, file->read, k);
            file->read += k;
            done += k;
        }
        break;
    default:
        break;
    }
    // A damaged block sets remaining to 0 in the middle of the loop. If 300 bytes had been copied
    // by then, subtracting them would make it negative, so the amount is limited to what remains.
    file->remaining -= int32_t(std::min(done, size_t(file->remaining)));
    return done;
}

// The next byte of a packed entry without consuming it, or -1.
int peek_packed(DbFile* file)
{
    if (file->remaining <= 0) {
        return -1;
    }
    switch (kind_of(file)) {
    case kDbKindWhole:
        return *file->read;
    case kDbKindStored: {
        std::FILE* f = file->database->packed;
        if (std::fseek(f, long(file->position), SEEK_SET) != 0) {
            return -1;
        }
        // This moves the shared handle but not file->position, so the byte is still unread as far
        // as the file is concerned.
        return std::fgetc(f);
    }
    case kDbKindBlocks:
        if (file->read == file->buffer + file->buffer_length) {
            // Loading the next block replaces the buffer, yet consumes nothing: the read pointer
            // stays on the block's first byte.
            db_fill_block(file);
            if (file->read == file->buffer + file->buffer_length) {
                return -1;
            }
        }
        return *file->read;
    default:
        return -1;
    }
}

// Returns the slot to the unused state and lowers the open count. A stream must be closed
// beforehand, because its pointer is wiped here.
void free_file(DbFile* file)
{
    release(file->buffer);
    // Saved first, as the reset below clears the pointer needed for the count.
    DbDatabase* database = file->database;
    *file = DbFile{};
    if (database != nullptr) {
        --database->open_count;
    }
}

// Only finds a slot and does not claim it. db_fopen sets in_use at the very end, so its failing
// paths have no slot to give back.
DbFile* take_slot(DbDatabase* database)
{
    for (int i = 0; i < kDbMaxOpenFiles; ++i) {
        if (!database->slots[i].in_use) {
            return &database->slots[i];
        }
    }
    return nullptr;
}

// A clean C mode for the disk: r, w or a, '+' and 'b'; a text marker means nothing here.
void disk_mode(const char* mode, char* out)
{
    // The last of r, w and a decides, and '+' may stand anywhere: rt+ gives r+b. The result takes
    // up to four bytes with its terminator. The 'b' keeps the C library from translating line
    // ends.
    char first = 'r';
    bool plus = false;
    for (const char* p = mode; *p != '\0'; ++p) {
        if (*p == 'r' || *p == 'w' || *p == 'a') {
            first = *p;
        } else if (*p == '+') {
            plus = true;
        }
    }
    int i = 0;
    out[i++] = first;
    if (plus) {
        out[i++] = '+';
    }
    out[i++] = 'b';
    out[i] = '\0';
}

// Prepares a freshly cleared slot for a packed entry according to its kind. On -1 the caller
// clears the slot again.
int open_packed(DbDatabase* database, DbFile* file, const DbEntry& entry, const char* name)
{
    if (!entry_sound(database, entry, "db_fopen", name)) {
        return -1;
    }
    const uint32_t kind = entry_kind(entry);
    file->size = int32_t(entry.size);
    file->remaining = file->size;
    file->start = entry.offset;
    file->position = entry.offset;
    // First byte behind the entry's data in the packed file; the block readers may not pass it.
    file->end = int64_t(entry.offset) + (kind == kDbKindStored ? entry.size : entry.packed_size);
    if (kind == kDbKindWhole) {
        file->buffer = static_cast<uint8_t*>(allocate(entry.size));
        if (file->buffer == nullptr) {
            return -1;
        }
        // The whole entry is decoded now, so damage shows at open rather than in the middle of
        // reading, and the packed file is not needed for it afterwards.
        if (std::fseek(database->packed, long(entry.offset), SEEK_SET) != 0 ||
            lzss_unpack(database->packed, file->buffer, int32_t(entry.size), int32_t(entry.packed_size)) !=
                int32_t(entry.size)) {
            debug_print("db_fopen: damaged packed data of %s\n", name);
            release(file->buffer);
            file->buffer = nullptr;
            return -1;
        }
        file->read = file->buffer;
        file->buffer_length = file->size;
    } else if (kind == kDbKindBlocks) {
        file->buffer = static_cast<uint8_t*>(allocate(kDbBlockSize));
        if (file->buffer == nullptr) {
            return -1;
        }
        // An empty window with the read pointer at its end is the signal on which the first read
        // loads block 0.
        file->read = file->buffer;
        file->buffer_length = 0;
        file->block_first = 0;
    } else if (kind != kDbKindStored) {
        return -1;
    }
    // The resolved kind is stored with the flags, because kind_of depends on finding it there.
    file->flags |= kDbPacked | kind;
    return 0;
}

// The common end of the binary writers: 0 when all n bytes were accepted, otherwise -1. Packed
// entries and files without a stream are refused; writing nothing succeeds.
int write_disk(DbFile* file, const void* bytes, size_t n)
{
    if (file == nullptr || packed(file) || file->stream == nullptr) {
        return -1;
    }
    return (n == 0 || std::fwrite(bytes, 1, n, file->stream) == n) ? 0 : -1;
}

// Sorted names without duplicates (letter case ignored), gathered for the listings.
struct NameSet {
    AssocArray names{};
    NameSet() { assoc_array_init(&names, 0, 0, nullptr); }
    ~NameSet() { assoc_array_free(&names); }
    // True when the name is in the set afterwards, whether it was added now or was there before.
    bool add(const char* name)
    {
        return assoc_array_find(&names, name) >= 0 || assoc_array_insert(&names, name, nullptr) == 0;
    }
};

// One block: count pointers followed by the texts, each in a slot of at least slot bytes.
char** build_list(const AssocArray& names, size_t header, size_t slot)
{
    // With a slot of 13, A.PCX takes 13 bytes although it needs 6, and a name of 20 characters
    // takes 21. A slot of 0 packs the texts tightly.
    size_t total = header + sizeof(char*) * size_t(names.count);
    for (int i = 0; i < names.count; ++i) {
        total += std::max(slot, std::strlen(names.entries[i].key) + 1);
    }
    uint8_t* block = static_cast<uint8_t*>(allocate(total));
    if (block == nullptr) {
        return nullptr;
    }
    char** pointers = reinterpret_cast<char**>(block + header);
    char* text = reinterpret_cast<char*>(pointers + names.count);
    for (int i = 0; i < names.count; ++i) {
        const size_t n = std::strlen(names.entries[i].key) + 1;
        std::memcpy(text, names.entries[i].key, n);
        pointers[i] = text;
        text += std::max(slot, n);
    }
    // The result lies header bytes into the block, so whoever releases it has to step back by the
    // same amount.
    return pointers;
}

bool ends_with_letters(const std::string& name, const std::string& tail)
{
    if (name.size() < tail.size()) {
        return false;
    }
    for (size_t i = 0; i < tail.size(); ++i) {
        if (upper_char(name[name.size() - tail.size() + i]) != upper_char(tail[i])) {
            return false;
        }
    }
    return true;
}

void list_disk(const char* folder, bool dirs, const std::string& tail, NameSet& set)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty folder text means the current directory.
    const fs::path dir = folder[0] == '\0' ? fs::path(".") : fs::path(folder);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..") {
            continue;
        }
        // Looks only at direct children. The tail is a dot and three letters, so the length test
        // drops a file whose whole name is just the extension.
        if (dirs ? it->is_directory(ec)
                 : (it->is_regular_file(ec) && name.size() > 4 && ends_with_letters(name, tail))) {
            set.add(name.c_str());
        }
    }
}

// Returns the position shared by folders and files, or -1. An empty folder text selects the first
// folder, which holds the files outside any subfolder.
int folder_index(const DbDatabase* database, const std::string& folder)
{
    if (folder.empty()) {
        return database->folders.count > 0 ? 0 : -1;
    }
    return assoc_array_find(&database->folders, folder.c_str());
}

// Splits an upper-cased packed path: one leading ".\" is skipped; no folder means the first.
void split_packed(const std::string& path, std::string& folder, std::string& file)
{
    // .\ART\A.PCX gives folder ART and file A.PCX; .\A.PCX gives an empty folder and A.PCX.
    size_t at = 0;
    if (at < path.size() && path[at] == '.') {
        ++at;
        if (at < path.size() && path[at] == '\\') {
            ++at;
        }
    }
    const size_t cut = path.rfind('\\');
    // In .\A.PCX the last backslash belongs to the skipped start, so it must not count as the end
    // of a folder.
    if (cut != std::string::npos && cut >= at) {
        folder = path.substr(at, cut - at);
        file = path.substr(cut + 1);
    } else {
        folder.clear();
        file = path.substr(at);
    }
}

}  // namespace

// ---- databases ----

DbDatabase* db_open_database(const char* packed_name, const char* prefix, const char* patch, int /*flags*/)
{
    // Returns null when all places are taken, memory runs out, the packed file cannot be opened or
    // its directory is damaged. The place found here is filled only at the end, so a failed call
    // leaves the list of databases as it was.
    int slot = -1;
    for (int i = 0; i < kDbMaxDatabases && slot < 0; ++i) {
        if (g_databases[i] == nullptr) {
            slot = i;
        }
    }
    if (slot < 0) {
        return nullptr;
    }
    auto* database = static_cast<DbDatabase*>(allocate(sizeof(DbDatabase)));
    if (database == nullptr) {
        return nullptr;
    }
    // From here on each failure goes through free_database, which needs unset fields to be null.
    std::memset(database, 0, sizeof(DbDatabase));
    database->slots = static_cast<DbFile*>(allocate(sizeof(DbFile) * kDbMaxOpenFiles));
    if (database->slots == nullptr) {
        free_database(database);
        return nullptr;
    }
    // The hook returns raw memory, so each slot is given its default values before take_slot looks
    // at in_use.
    for (int i = 0; i < kDbMaxOpenFiles; ++i) {
        database->slots[i] = DbFile{};
    }
    if (packed_name != nullptr) {
        database->packed_name = duplicate(packed_name);
        database->packed = database->packed_name != nullptr ? std::fopen(packed_name, "rb") : nullptr;
        if (database->packed == nullptr || read_directory(database) != 0) {
            // The message is for a file that opened but could not be read as a directory; one that
            // is missing fails without it.
            if (database->packed != nullptr) {
                debug_print("db_open_database: damaged directory in %s\n", packed_name);
            }
            free_database(database);
            return nullptr;
        }
        // The prefix is put directly in front of names, so it must end in a backslash and not
        // begin with one: \ART becomes ART\. Null or empty becomes .\.
        std::string p = (prefix != nullptr && prefix[0] != '\0') ? std::string(prefix[0] == '\\' ? prefix + 1 : prefix)
                                                                 : std::string(".\\");
        if (p.empty() || p.back() != '\\') {
            p.push_back('\\');
        }
        database->prefix = duplicate(p.c_str());
        if (database->prefix == nullptr) {
            free_database(database);
            return nullptr;
        }
    } else {
        database->prefix = duplicate(".\\");
        if (database->prefix == nullptr) {
            free_database(database);
            return nullptr;
        }
    }
    // Without a patch folder no loose file is looked for, and db_fopen refuses to write.
    if (patch != nullptr) {
        std::string p = patch;
        if (!p.empty() && p.back() != '\\' && p.back() != '/') {
            p.push_back('\\');
        }
        database->patch = duplicate(p.c_str());
        database->patch_owned = 1;
        if (database->patch == nullptr) {
            free_database(database);
            return nullptr;
        }
    }
    g_databases[slot] = database;
    // The first database opened becomes current by itself; later ones need db_use_database.
    if (g_current == nullptr) {
        g_current = database;
    }
    // A missing bitmap is no reason to fail: hash_may_exist then answers true and the disk is
    // asked each time.
    if (g_hash_on && build_hash(database) != 0) {
        release(database->name_hash);
        database->name_hash = nullptr;
    }
    return database;
}

// Applies the test that reading opens use and prints a line for each entry that fails it. No file
// data is read, so damage inside the blocks does not show here.
int db_count_damaged_entries(const DbDatabase* database)
{
    if (database == nullptr || database->packed == nullptr || database->files == nullptr) {
        return 0;
    }
    int damaged = 0;
    for (int i = 0; i < database->folders.count; ++i) {
        const AssocArray& folder = database->files[i];
        for (int j = 0; j < folder.count; ++j) {
            const auto* entry = static_cast<const DbEntry*>(folder.entries[j].data);
            if (entry != nullptr && !entry_sound(database, *entry, "db_count_damaged_entries", folder.entries[j].key)) {
                ++damaged;
            }
        }
    }
    return damaged;
}

// Refuses a database that is not registered, which covers null and one already closed, and keeps
// the current one in that case.
int db_use_database(DbDatabase* database)
{
    if (!is_open(database)) {
        return -1;
    }
    g_current = database;
    return 0;
}

DbDatabase* db_get_current_database()
{
    return g_current;
}

int db_count_databases()
{
    int n = 0;
    for (DbDatabase* d : g_databases) {
        n += d != nullptr ? 1 : 0;
    }
    return n;
}

// The database is taken off the list before anything is released. If it was the current one, none
// is current afterwards, and lookups fail until another is chosen. DbFile pointers that belong to
// it become invalid.
int db_close_database(DbDatabase* database)
{
    if (!is_open(database)) {
        return -1;
    }
    for (DbDatabase*& d : g_databases) {
        if (d == database) {
            d = nullptr;
        }
    }
    if (g_current == database) {
        g_current = nullptr;
    }
    // Files left open are cleaned up here. The slots themselves go with the database, so they need
    // no reset.
    for (int i = 0; i < kDbMaxOpenFiles; ++i) {
        DbFile& file = database->slots[i];
        if (file.in_use) {
            if (file.stream != nullptr) {
                std::fclose(file.stream);
            }
            release(file.buffer);
        }
    }
    free_database(database);
    return 0;
}

void db_close_all()
{
    for (DbDatabase* d : g_databases) {
        if (d != nullptr) {
            db_close_database(d);
        }
    }
}

// Closing comes first because the blocks have to go back through the hooks that supplied them;
// only then are the defaults restored.
void db_shutdown()
{
    db_close_all();
    g_alloc = std::malloc;
    g_strdup = default_strdup;
    g_free = std::free;
    g_allocated = false;
    g_hash_on = false;
    g_progress = nullptr;
    g_progress_interval = 16384;
    g_progress_count = 0;
}

// Possible only before the first allocation or after db_shutdown. The three belong together, so if
// any of them is null the defaults are used for all.
int db_set_allocators(DbAllocFn alloc, DbStrdupFn strdup, DbFreeFn free)
{
    if (g_allocated) {
        return -1;
    }
    if (alloc != nullptr && strdup != nullptr && free != nullptr) {
        g_alloc = alloc;
        g_strdup = strdup;
        g_free = free;
    } else {
        g_alloc = std::malloc;
        g_strdup = default_strdup;
        g_free = std::free;
    }
    return 0;
}

// A null callback turns reporting off. An interval of 0 or less becomes 16384, which keeps
// progress_piece above 0 and the read loops moving.
void db_set_read_progress(DbProgressFn callback, int32_t interval)
{
    g_progress = callback;
    g_progress_interval = interval > 0 ? interval : 16384;
    g_progress_count = 0;
}

// Affects databases opened from now on; those already open get a bitmap from db_rehash_all.
void db_enable_name_hash()
{
    g_hash_on = true;
}

// Reads the patch folders afresh, which also picks up files that were put there by other means.
// Returns -1 while hashing is off.
int db_rehash_all()
{
    if (!g_hash_on) {
        return -1;
    }
    for (DbDatabase* d : g_databases) {
        if (d != nullptr && d->patch != nullptr) {
            build_hash(d);
        }
    }
    return 0;
}

// Records one new file in the current database without another walk through the folders. separator
// tells how the given path is divided. It also returns -1 for a hash that has no bit, but such a
// name is looked for on disk anyway.
int db_hash_add_name(const char* name, char separator)
{
    if (!g_hash_on || g_current == nullptr || g_current->name_hash == nullptr || name == nullptr) {
        return -1;
    }
    const char* file = after_last_separator(name, separator);
    const int i = name_hash_index(file, std::strlen(file));
    if (i >= kHashIndexLimit) {
        return -1;
    }
    g_current->name_hash[i >> 3] |= uint8_t(1u << (i & 7));
    return 0;
}

// ---- whole files ----

int db_find_entry(const char* path, DbEntry* entry)
{
    // Expects the full path with its prefix, as packed_path makes it. The entry is copied out, so
    // the caller holds no pointer into the directory.
    const DbDatabase* database = g_current;
    if (database == nullptr || path == nullptr || entry == nullptr || database->files == nullptr) {
        return -1;
    }
    std::string folder;
    std::string file;
    split_packed(path, folder, file);
    const int f = folder_index(database, folder);
    if (f < 0) {
        return -1;
    }
    const AssocArray& files = database->files[f];
    const int i = assoc_array_find(&files, file.c_str());
    if (i < 0 || files.entries[i].data == nullptr) {
        return -1;
    }
    std::memcpy(entry, files.entries[i].data, sizeof(DbEntry));
    return 0;
}

// Describes a file without opening it for reading. A loose file reports its length on disk with
// offset and packed size 0; a packed one reports its directory entry.
int db_file_info(const char* name, DbEntry* info)
{
    char path[kPathMax];
    DbEntry entry{};
    if (info == nullptr) {
        return -1;
    }
    switch (locate("db_file_info", name, path, &entry)) {
    case Where::Loose: {
        std::error_code ec;
        const auto length = std::filesystem::file_size(path, ec);
        if (ec) {
            return -1;
        }
        *info = DbEntry{kDbLoose, 0, uint32_t(length), 0};
        return 0;
    }
    case Where::Packed:
        *info = entry;
        // Gives an unmarked entry its explicit kind, so a caller sees the same value that
        // entry_kind works with.
        if ((info->flags & 0xF0) == 0) {
            info->flags |= kDbKindWhole;
        }
        info->flags |= kDbPacked;
        return 0;
    default:
        return -1;
    }
}

// Blocks from db_load_file came from the allocation hook, so they must be returned here rather
// than to free.
void db_free_buffer(void* buffer)
{
    release(buffer);
}

// Hands over the bytes as they lie on disk and does not unpack them. An entry of 1000 packed bytes
// that unpacks to 4000 gives a stored_length of 1000, a size of 4000 and a 1000-byte buffer. For a
// loose file stored_length is 0 and the buffer holds size bytes.
int db_load_file(const char* name, int32_t* stored_length, int32_t* size, uint8_t** buffer)
{
    char path[kPathMax];
    DbEntry entry{};
    if (stored_length == nullptr || size == nullptr || buffer == nullptr) {
        return -1;
    }
    const Where where = locate("db_load_file", name, path, &entry);
    std::FILE* f = nullptr;
    size_t length = 0;
    if (where == Where::Loose) {
        f = std::fopen(path, "rb");
        if (f == nullptr || std::fseek(f, 0, SEEK_END) != 0) {
            if (f != nullptr) {
                std::fclose(f);
            }
            return -1;
        }
        const long n = std::ftell(f);
        // An empty loose file is treated as a failure, as is one too long for an int32_t.
        if (n <= 0 || n > INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
            std::fclose(f);
            return -1;
        }
        length = size_t(n);
        *stored_length = 0;
        *size = int32_t(n);
    } else if (where == Where::Packed) {
        if (!entry_sound(g_current, entry, "db_load_file", name)) {
            return -1;
        }
        f = g_current->packed;
        length = entry_kind(entry) == kDbKindStored ? entry.size : entry.packed_size;
        if (std::fseek(f, long(entry.offset), SEEK_SET) != 0) {
            return -1;
        }
        *stored_length = int32_t(length);
        *size = int32_t(entry.size);
    } else {
        return -1;
    }
    uint8_t* data = static_cast<uint8_t*>(allocate(length));
    size_t done = 0;
    // Reads in pieces that end where the next progress callback is due, and stops at the first
    // short one.
    while (data != nullptr && done < length) {
        const size_t piece = progress_piece(length - done);
        const size_t got = std::fread(data + done, 1, piece, f);
        progress_add(got);
        done += got;
        if (got < piece) {
            break;
        }
    }
    // Only the loose file was opened here; the packed handle belongs to the database and stays
    // open.
    if (where == Where::Loose) {
        std::fclose(f);
    }
    // An incomplete load is discarded, and *buffer is written on success only.
    if (data == nullptr || done != length) {
        release(data);
        return -1;
    }
    *buffer = data;
    return 0;
}

// Reads a complete file, unpacked, into memory supplied by the caller; no DbFile is involved. It
// fails when the contents do not fit into capacity, and after a failure the buffer may be partly
// overwritten.
int db_open_packed_entry(const char* name, void* buffer, int32_t capacity)
{
    char path[kPathMax];
    DbEntry entry{};
    if (buffer == nullptr || capacity < 0) {
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const Where where = locate("db_open_packed_entry", name, path, &entry);
    if (where == Where::Loose) {
        std::FILE* f = std::fopen(path, "rb");
        if (f == nullptr) {
            return -1;
        }
        std::fseek(f, 0, SEEK_END);
        const long n = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        const bool ok = n >= 0 && n <= capacity && std::fread(out, 1, size_t(n), f) == size_t(n);
        std::fclose(f);
        // Progress is reported once for the whole file, and only if it was read completely.
        progress_add(ok ? size_t(n) : 0);
        return ok ? 0 : -1;
    }
    if (where != Where::Packed || !entry_sound(g_current, entry, "db_open_packed_entry", name) ||
        int64_t(entry.size) > capacity) {
        return -1;
    }
    std::FILE* f = g_current->packed;
    const int32_t size = int32_t(entry.size);
    const uint32_t kind = entry_kind(entry);
    if (std::fseek(f, long(entry.offset), SEEK_SET) != 0) {
        return -1;
    }
    bool ok = false;
    if (kind == kDbKindWhole) {
        ok = lzss_unpack(f, out, size, int32_t(entry.packed_size)) == size;
    } else if (kind == kDbKindStored) {
        ok = std::fread(out, 1, size_t(size), f) == size_t(size);
    } else if (kind == kDbKindBlocks) {
        int64_t position = entry.offset;
        const int64_t end = position + entry.packed_size;
        ok = true;
        for (int32_t at = 0; ok && at < size; at += kDbBlockSize) {
            // Each block lands directly at its place in the output. The last one is asked only for
            // the rest of the file, size - at, so nothing is written behind it.
            ok = load_block(f, position, end, out + at, std::min<int32_t>(kDbBlockSize, size - at));
        }
    }
    if (!ok) {
        debug_print("db_open_packed_entry: damaged entry %s\n", name);
        return -1;
    }
    progress_add(size_t(size));
    return 0;
}

// ---- open files ----

DbFile* db_fopen(const char* name, const char* mode)
{
    // Opens a name for reading from either place, or for writing in the patch folder. Returns null
    // on any failure, including when kDbMaxOpenFiles are already open.
    DbDatabase* database = g_current;
    if (database == nullptr || name == nullptr || mode == nullptr || database->open_count >= kDbMaxOpenFiles) {
        return nullptr;
    }
    bool reading = false;
    bool writing = false;
    bool binary = false;
    for (const char* p = mode; *p != '\0'; ++p) {
        if (*p == 'r') {
            reading = true;
            writing = false;
        } else if (*p == 'w' || *p == 'a' || *p == '+') {
            writing = true;
            reading = false;
        } else if (*p == 'b') {
            binary = true;
        }
    }
    if (!reading && !writing) {
        return nullptr;
    }
    DbFile* file = take_slot(database);
    if (file == nullptr) {
        return nullptr;
    }
    *file = DbFile{};
    file->database = database;
    // The text flag matters for packed entries, where db_fgetc joins a carriage return and line
    // feed. Loose files are opened in binary mode either way.
    file->flags = binary ? kDbBinary : kDbText;
    char path[kPathMax];
    char c_mode[4];
    disk_mode(mode, c_mode);
    if (writing) {
        LookupName n{};
        if (database->patch == nullptr || !split_name("db_fopen", name, n)) {
            return nullptr;
        }
        // The bit has to be set for the new file to be found when it is read back. Should the open
        // fail after this, the extra bit costs no more than a needless look at the disk.
        if (g_hash_on && database->name_hash != nullptr) {
            hash_set(database->name_hash, file_part(n.name));
        }
        if (!disk_path(database, n, path)) {
            return nullptr;
        }
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            return nullptr;
        }
        file->stream = std::fopen(path, c_mode);
        if (file->stream == nullptr) {
            return nullptr;
        }
        file->flags |= kDbLoose;
    } else {
        DbEntry entry{};
        const Where where = locate("db_fopen", name, path, &entry);
        if (where == Where::Loose) {
            file->stream = std::fopen(path, c_mode);
            if (file->stream == nullptr) {
                return nullptr;
            }
            file->flags |= kDbLoose;
        } else if (where != Where::Packed || open_packed(database, file, entry, name) != 0) {
            *file = DbFile{};
            return nullptr;
        }
    }
    // The slot is claimed only now that nothing can fail any more; free_file undoes both steps.
    file->in_use = 1;
    ++database->open_count;
    return file;
}

// Makes the disk ready for a later writing open, which itself creates no folders. It does not
// create the file.
int db_prepare_write(const char* name)
{
    DbDatabase* database = g_current;
    LookupName n{};
    char path[kPathMax];
    if (database == nullptr || name == nullptr || database->patch == nullptr ||
        !split_name("db_prepare_write", name, n) || !disk_path(database, n, path)) {
        return -1;
    }
    std::error_code ec;
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // A read-only copy would make the later open fail, so the owner's write permission is added;
    // other permissions stay as they are.
    if (std::filesystem::exists(file, ec)) {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
    }
    return ec ? -1 : 0;
}

// Works on loose files only. Both names are checked and mapped separately, so each may carry its
// own '@'.
int db_rename(const char* from, const char* to)
{
    DbDatabase* database = g_current;
    LookupName a{};
    LookupName b{};
    char from_path[kPathMax];
    char to_path[kPathMax];
    if (database == nullptr || from == nullptr || to == nullptr || database->patch == nullptr ||
        !split_name("db_rename", from, a) || !split_name("db_rename", to, b) || !disk_path(database, a, from_path) ||
        !disk_path(database, b, to_path)) {
        return -1;
    }
    std::error_code ec;
    std::filesystem::rename(from_path, to_path, ec);
    return ec ? -1 : 0;
}

// Deletes the loose file only. If the packed file holds an entry of the same name, that entry is
// what later lookups find. Returns -1 when there was nothing to delete.
int db_remove(const char* name)
{
    DbDatabase* database = g_current;
    LookupName a{};
    char path[kPathMax];
    if (database == nullptr || name == nullptr || database->patch == nullptr || !split_name("db_remove", name, a) ||
        !disk_path(database, a, path)) {
        return -1;
    }
    std::error_code ec;
    return std::filesystem::remove(path, ec) && !ec ? 0 : -1;
}

// The slot is freed even when closing reports an error, so the pointer must not be used again in
// either case.
int db_fclose(DbFile* file)
{
    if (file == nullptr || !file->in_use) {
        return -1;
    }
    // A write that fails only when the buffer is flushed shows here.
    const int closed = file->stream != nullptr ? std::fclose(file->stream) : 0;
    free_file(file);
    return closed == 0 ? 0 : -1;
}

// Returns the number of complete items, as fread does, and 0 for unusable arguments.
size_t db_fread(void* buffer, size_t item_size, size_t count, DbFile* file)
{
    if (file == nullptr || !file->in_use || buffer == nullptr || item_size == 0 || count == 0) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    if (!packed(file)) {
        // Without a callback there is no reason to split the read, so it goes to the C library in
        // one call.
        if (g_progress == nullptr) {
            return std::fread(out, item_size, count, file->stream);
        }
        const size_t total = item_size * count;
        size_t done = 0;
        while (done < total) {
            const size_t piece = progress_piece(total - done);
            const size_t got = std::fread(out + done, 1, piece, file->stream);
            progress_add(got);
            done += got;
            if (got < piece) {
                break;
            }
        }
        return done / item_size;
    }
    // Only complete items are taken from a packed entry. With 10 bytes left and items of 4, two
    // are read and the last 2 bytes remain unread.
    const size_t items = std::min(count, size_t(file->remaining) / item_size);
    const size_t total = items * item_size;
    size_t done = 0;
    while (done < total) {
        const size_t piece = progress_piece(total - done);
        const size_t got = read_packed(file, out + done, piece);
        progress_add(got);
        done += got;
        // Short delivery means damage or a read error; going on would only repeat it.
        if (got < piece) {
            break;
        }
    }
    return done / item_size;
}

// Returns the byte as 0 to 255, or -1 at the end or on an error.
int db_fgetc(DbFile* file)
{
    if (file == nullptr || !file->in_use) {
        return -1;
    }
    if (!packed(file)) {
        const int c = std::fgetc(file->stream);
        if (c != EOF) {
            progress_add(1);
        }
        return c == EOF ? -1 : c;
    }
    uint8_t byte = 0;
    if (read_packed(file, &byte, 1) != 1) {
        return -1;
    }
    // In a packed text file the pair carriage return and line feed is delivered as one line feed.
    // The second byte is peeked at first, so a carriage return standing alone comes through
    // unchanged and the byte after it is not lost.
    if (byte == '\r' && (file->flags & kDbText) && file->remaining > 0 && peek_packed(file) == '\n') {
        read_packed(file, &byte, 1);
        byte = '\n';
    }
    progress_add(1);
    return byte;
}

int db_ungetc(int c, DbFile* file)
{
    if (file == nullptr || !file->in_use) {
        return -1;
    }
    if (!packed(file)) {
        return std::ungetc(c, file->stream);
    }
    if (kind_of(file) == kDbKindStored) {
        // A packed entry steps back instead of storing c, so the next read yields the byte from
        // the file. After a joined line end this is the line feed, which is then read again by
        // itself.
        if (file->position > file->start) {
            --file->position;
            ++file->remaining;
        }
    } else if (file->read > file->buffer) {
        --file->read;
        ++file->remaining;
    }
    return c;
}

// Packed entries go through db_fgetc, so line ends are joined in text mode. The line feed is kept,
// as with fgets. If no character could be read the result is null, with the buffer still
// terminated.
char* db_fgets(char* buffer, int length, DbFile* file)
{
    if (file == nullptr || !file->in_use || buffer == nullptr || length <= 0) {
        return nullptr;
    }
    if (!packed(file)) {
        return std::fgets(buffer, length, file->stream);
    }
    int n = 0;
    while (n < length - 1) {
        const int c = db_fgetc(file);
        if (c < 0) {
            break;
        }
        buffer[n++] = char(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[n] = '\0';
    return n > 0 ? buffer : nullptr;
}

int db_fseek(DbFile* file, int32_t offset, int origin)
{
    if (file == nullptr || !file->in_use) {
        return -1;
    }
    if (!packed(file)) {
        const int whence = origin == kDbSeekSet ? SEEK_SET : origin == kDbSeekCur ? SEEK_CUR : SEEK_END;
        if (origin != kDbSeekSet && origin != kDbSeekCur && origin != kDbSeekEnd) {
            return -1;
        }
        return std::fseek(file->stream, offset, whence) == 0 ? 0 : -1;
    }
    int64_t target = 0;
    switch (origin) {
    case kDbSeekSet:
        target = offset;
        break;
    case kDbSeekCur:
        // For packed entries the position is not stored but follows from size and remaining: with
        // size 100 and 30 remaining it is 70.
        target = int64_t(file->size - file->remaining) + offset;
        break;
    case kDbSeekEnd:
        target = int64_t(file->size) + offset;
        break;
    default:
        return -1;
    }
    // A packed entry can be positioned from 0 up to its end. A target beyond that is refused and
    // the position is kept, unlike stdio, which allows seeking past the end.
    if (target < 0 || target > file->size) {
        return -1;
    }
    switch (kind_of(file)) {
    case kDbKindWhole:
        file->read = file->buffer + target;
        break;
    case kDbKindStored:
        file->position = file->start + target;
        break;
    case kDbKindBlocks: {
        // The target lies in the block already decoded, so moving the pointer is enough. Its end
        // counts too: the next read then finds the window used up and loads the following block.
        if (target >= file->block_first && target <= int64_t(file->block_first) + file->buffer_length) {
            file->read = file->buffer + (target - file->block_first);
            break;
        }
        // The block that holds the target; the end of a whole last block stays in that block.
        int64_t want = target / kDbBlockSize * kDbBlockSize;
        // With a size of exactly two blocks, seeking to the end gives want = two blocks, where no
        // block begins. Stepping back one selects the last real block.
        if (want == target && target == file->size && want > 0) {
            want -= kDbBlockSize;
        }
        // The unpacked offset of the block whose header file->position points at; position is
        // always one block ahead of the window.
        int64_t next = int64_t(file->block_first) + file->buffer_length;
        // Packed blocks differ in length and there is no table of their places, so going back
        // means starting from the first block and stepping forward again.
        if (want < next) {
            file->position = file->start;
            next = 0;
        }
        while (next < want) {
            if (!skip_block(file->database->packed, file->position, file->end)) {
                mark_damaged(file, "db_fseek");
                return -1;
            }
            // Counts on every block but the last unpacking to exactly kDbBlockSize bytes, which
            // db_fill_block also demands.
            next += kDbBlockSize;
        }
        file->block_first = int32_t(next);
        // Leaves an empty window at the wanted block and a remaining count above 0. db_fill_block
        // does nothing unless both hold.
        file->buffer_length = 0;
        file->read = file->buffer;
        file->remaining = int32_t(file->size - next);
        db_fill_block(file);
        if (file->damaged) {
            return -1;
        }
        file->read = file->buffer + (target - file->block_first);
        break;
    }
    default:
        return -1;
    }
    // Set last, for all three kinds; it replaces the temporary value used to load a block.
    file->remaining = int32_t(file->size - target);
    return 0;
}

int32_t db_ftell(DbFile* file)
{
    if (file == nullptr || !file->in_use) {
        return -1;
    }
    if (!packed(file)) {
        return int32_t(std::ftell(file->stream));
    }
    // Counts bytes of the unpacked data, so a joined line end in text mode advances the position
    // by two.
    return file->size - file->remaining;
}

// Also clears the damage mark, so a file that failed before can be read again from its start.
void db_rewind(DbFile* file)
{
    if (file == nullptr || !file->in_use) {
        return;
    }
    if (!packed(file)) {
        std::rewind(file->stream);
        return;
    }
    // Must come before the block is loaded below, because db_fill_block refuses to work when
    // nothing remains.
    file->remaining = file->size;
    file->damaged = 0;
    switch (kind_of(file)) {
    case kDbKindWhole:
        file->read = file->buffer;
        break;
    case kDbKindStored:
        file->position = file->start;
        break;
    case kDbKindBlocks:
        file->position = file->start;
        file->block_first = 0;
        file->buffer_length = 0;
        file->read = file->buffer;
        db_fill_block(file);
        break;
    default:
        break;
    }
}

// A packed entry is at its end as soon as the last byte has been taken, while a loose file reports
// it only after a read has failed. A damaged entry reports the end as well.
int db_feof(DbFile* file)
{
    if (file == nullptr || !file->in_use) {
        return -1;
    }
    if (!packed(file)) {
        return std::feof(file->stream) != 0 ? 1 : 0;
    }
    return file->remaining <= 0 ? 1 : 0;
}

int32_t db_file_size(DbFile* file)
{
    if (file == nullptr || !file->in_use) {
        return -1;
    }
    if (packed(file)) {
        return file->size;
    }
    // The length of a loose file is found by going to its end, so the old position is noted and
    // restored.
    const long here = std::ftell(file->stream);
    std::fseek(file->stream, 0, SEEK_END);
    const long size = std::ftell(file->stream);
    std::fseek(file->stream, here, SEEK_SET);
    return int32_t(size);
}

size_t db_fwrite(const void* buffer, size_t item_size, size_t count, DbFile* file)
{
    // Packed entries are never written; saying so plainly keeps callers from trusting the data.
    if (file == nullptr || !file->in_use || packed(file) || file->stream == nullptr || buffer == nullptr) {
        return 0;
    }
    return std::fwrite(buffer, item_size, count, file->stream);
}

int db_fputc(int c, DbFile* file)
{
    if (file == nullptr || !file->in_use || packed(file) || file->stream == nullptr) {
        return -1;
    }
    return std::fputc(c, file->stream);
}

int db_fputs(const char* text, DbFile* file)
{
    if (file == nullptr || !file->in_use || packed(file) || file->stream == nullptr || text == nullptr) {
        return -1;
    }
    return std::fputs(text, file->stream);
}

// Returns the number of characters written, as vfprintf does, or -1 for a file that cannot be
// written.
int db_fprintf(DbFile* file, const char* format, ...)
{
    if (file == nullptr || !file->in_use || packed(file) || file->stream == nullptr || format == nullptr) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(file->stream, format, args);
    va_end(args);
    return n;
}

// Loads the next block once the current one is used up, and does nothing in all other cases. It
// returns no status: callers see success by the read pointer no longer standing at the end of the
// window.
void db_fill_block(DbFile* file)
{
    if (file == nullptr || !file->in_use || kind_of(file) != kDbKindBlocks || file->remaining <= 0 ||
        file->read != file->buffer + file->buffer_length) {
        return;
    }
    const int32_t first = file->block_first + file->buffer_length;
    // Full size for all blocks but the last, which holds only size - first bytes.
    const int32_t expected = std::min<int32_t>(kDbBlockSize, file->size - first);
    if (expected <= 0) {
        return;
    }
    if (!load_block(file->database->packed, file->position, file->end, file->buffer, expected)) {
        mark_damaged(file, "db_fill_block");
        // The window is made empty, so contents overwritten by the failed attempt cannot be read.
        file->buffer_length = 0;
        file->read = file->buffer;
        return;
    }
    // The window moves only after the block has loaded; block_first and buffer_length together say
    // which part of the file the buffer holds.
    file->block_first = first;
    file->buffer_length = expected;
    file->read = file->buffer;
}

// ---- big-endian readers and writers ----

int db_read_bytes(DbFile* file, void* bytes, int32_t count)
{
    // Succeeds only when all count bytes arrive. In a file not opened as binary it goes through
    // db_fgetc, where a packed line-end pair counts as one byte, so binary numbers need a binary
    // open.
    if (file == nullptr || count < 0 || (bytes == nullptr && count > 0)) {
        return -1;
    }
    auto* out = static_cast<uint8_t*>(bytes);
    if (file->flags & kDbBinary) {
        return db_fread(out, 1, size_t(count), file) == size_t(count) ? 0 : -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int c = db_fgetc(file);
        if (c < 0) {
            return -1;
        }
        out[i] = uint8_t(c);
    }
    return 0;
}

int db_write_bytes(DbFile* file, const void* bytes, int32_t count)
{
    return count < 0 ? -1 : write_disk(file, bytes, size_t(count));
}

int db_read_u8(DbFile* file, uint8_t* value)
{
    // A null value needs no check here, because db_read_bytes refuses a null target when count is
    // above 0.
    return db_read_bytes(file, value, 1);
}

int db_write_u8(DbFile* file, uint8_t value)
{
    return write_disk(file, &value, 1);
}

// The value is assigned only after both bytes were read, so a failure leaves the caller's variable
// as it was. The 32-bit forms below do the same.
int db_read_be16(DbFile* file, uint16_t* value)
{
    uint8_t b[2];
    if (value == nullptr || db_read_bytes(file, b, 2) != 0) {
        return -1;
    }
    *value = bytes_be16(b);
    return 0;
}

int db_write_be16(DbFile* file, uint16_t value)
{
    uint8_t b[2];
    bytes_put_be16(b, value);
    return write_disk(file, b, 2);
}

int db_read_be32(DbFile* file, uint32_t* value)
{
    uint8_t b[4];
    if (value == nullptr || db_read_bytes(file, b, 4) != 0) {
        return -1;
    }
    *value = bytes_be32(b);
    return 0;
}

int db_read_be32(DbFile* file, int32_t* value)
{
    uint32_t v = 0;
    if (value == nullptr || db_read_be32(file, &v) != 0) {
        return -1;
    }
    *value = int32_t(v);
    return 0;
}

// Takes the four bytes as the bits of the float without converting the number: 3F 80 00 00 is read
// as 1.0.
int db_read_be32(DbFile* file, float* value)
{
    uint32_t v = 0;
    if (value == nullptr || db_read_be32(file, &v) != 0) {
        return -1;
    }
    std::memcpy(value, &v, 4);
    return 0;
}

int db_write_be32(DbFile* file, uint32_t value)
{
    uint8_t b[4];
    bytes_put_be32(b, value);
    return write_disk(file, b, 4);
}

int db_write_be32(DbFile* file, int32_t value)
{
    return db_write_be32(file, uint32_t(value));
}

// Writes the bits of the float unchanged, the counterpart of the float reader.
int db_write_be32(DbFile* file, float value)
{
    uint32_t v = 0;
    std::memcpy(&v, &value, 4);
    return db_write_be32(file, v);
}

// Stops at the first failure with -1; the elements before it have already been stored. A count of
// 0 or less succeeds without reading.
int db_read_be16_array(DbFile* file, uint16_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (db_read_be16(file, &values[i]) != 0) {
            return -1;
        }
    }
    return 0;
}

// On -1 the elements before the failing one have already gone to the stream, so the output may be
// incomplete.
int db_write_be16_array(DbFile* file, const uint16_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (db_write_be16(file, values[i]) != 0) {
            return -1;
        }
    }
    return 0;
}

int db_read_be32_array(DbFile* file, uint32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (db_read_be32(file, &values[i]) != 0) {
            return -1;
        }
    }
    return 0;
}

int db_read_be32_array(DbFile* file, int32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (db_read_be32(file, &values[i]) != 0) {
            return -1;
        }
    }
    return 0;
}

int db_write_be32_array(DbFile* file, const uint32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (db_write_be32(file, values[i]) != 0) {
            return -1;
        }
    }
    return 0;
}

int db_write_be32_array(DbFile* file, const int32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (db_write_be32(file, values[i]) != 0) {
            return -1;
        }
    }
    return 0;
}

// ---- directory entry callbacks ----

int db_read_dir_entry(std::FILE* stream, void* data, int32_t data_size, void* /*extra*/)
{
    // Turns the 16 bytes on disk into four words in host order. data must have room for 16 bytes,
    // and the fields of DbEntry must keep the order of the file.
    uint8_t b[16];
    if (data_size != kEntryDataSize || stream == nullptr || std::fread(b, 1, 16, stream) != 16) {
        return -1;
    }
    auto* words = static_cast<uint32_t*>(data);
    for (int i = 0; i < 4; ++i) {
        words[i] = bytes_be32(b + 4 * i);
    }
    return 0;
}

int db_write_dir_entry(std::FILE* stream, void* data, int32_t data_size, void* /*extra*/)
{
    if (data_size != kEntryDataSize || stream == nullptr || data == nullptr) {
        return -1;
    }
    // Converts into a local buffer, so the entry in memory keeps its host byte order.
    const auto* words = static_cast<const uint32_t*>(data);
    uint8_t b[16];
    for (int i = 0; i < 4; ++i) {
        bytes_put_be32(b + 4 * i, words[i]);
    }
    return std::fwrite(b, 1, 16, stream) == 16 ? 0 : -1;
}

// The same conversion for a directory that is read through an open DbFile instead of a C stream.
int db_read_dir_entry_db(DbFile* file, void* data, int32_t data_size, void* /*extra*/)
{
    if (data_size != kEntryDataSize) {
        return -1;
    }
    return db_read_be32_array(file, static_cast<uint32_t*>(data), 4);
}

int db_write_dir_entry_db(DbFile* file, void* data, int32_t data_size, void* /*extra*/)
{
    if (data_size != kEntryDataSize || data == nullptr) {
        return -1;
    }
    return db_write_be32_array(file, static_cast<const uint32_t*>(data), 4);
}

// ---- listings ----

int db_list_files(const char* pattern, char*** names, char*** lines, int line_length)
{
    // Lists the files of one folder by extension, merged from the packed directory and the disk,
    // and returns how many there are. It gives 0 with null lists when nothing matches, an argument
    // is unusable or memory runs out.
    DbDatabase* database = g_current;
    if (names == nullptr) {
        return 0;
    }
    *names = nullptr;
    if (lines != nullptr) {
        *lines = nullptr;
    }
    LookupName n{};
    if (database == nullptr || pattern == nullptr || !split_name("db_list_files", pattern, n)) {
        return 0;
    }
    const char* tail = file_part(n.name);
    // The last part must be an asterisk, a dot and exactly three more characters, as in ART\*.PCX.
    // Other patterns give an empty list.
    if (std::strlen(tail) != 5 || tail[0] != '*' || tail[1] != '.') {
        return 0;
    }
    // The folder part keeps its closing separator, so a found name can be put straight behind it.
    const std::string folder_text(n.name, size_t(tail - n.name));
    NameSet set;
    if (database->packed != nullptr) {
        std::string folder;
        std::string file;
        // The pattern itself goes through the packed path splitter, which leaves a file part such
        // as *.PCX in capitals; the extension starts behind its first two characters.
        split_packed(packed_path(database, n), folder, file);
        const std::string extension = file.substr(2);
        const int f = folder_index(database, folder);
        if (f >= 0) {
            const AssocArray& files = database->files[f];
            for (int i = 0; i < files.count; ++i) {
                const std::string key = files.entries[i].key;
                if (key.size() > 4 && key.compare(key.size() - 3, 3, extension) == 0) {
                    set.add(key.c_str());
                }
            }
        }
    }
    if (database->patch != nullptr) {
        char path[kPathMax];
        // Loose files are added after the packed ones. A name found in both places stays in the
        // set once, in its packed spelling.
        if (db_map_disk_path(n.plain ? "" : database->patch, folder_text.c_str(), path, sizeof path)) {
            list_disk(path, false, std::string(".") + (tail + 2), set);
        }
    }
    const int count = set.names.count;
    if (count == 0) {
        return 0;
    }
    // Name slots keep the 8.3 size, and grow for the longer names that loose files may have.
    char** list = build_list(set.names, 0, 13);
    if (list == nullptr) {
        return 0;
    }
    if (lines != nullptr && line_length > 0) {
        // One block again: count pointers, then count lines of line_length bytes each, so a single
        // release frees it.
        const size_t total = (sizeof(char*) + size_t(line_length)) * size_t(count);
        auto* block = static_cast<uint8_t*>(allocate(total));
        if (block == nullptr) {
            // The caller gets both lists or neither.
            release(list);
            *names = nullptr;
            return 0;
        }
        char** line_list = reinterpret_cast<char**>(block);
        char* text = reinterpret_cast<char*>(line_list + count);
        for (int i = 0; i < count; ++i) {
            line_list[i] = text + size_t(i) * size_t(line_length);
            // A file that cannot be opened or has no first line keeps an empty text, and the lines
            // stay in step with the names.
            line_list[i][0] = '\0';
            // The '@' was cut off for the search and is put back, so db_fopen looks in the same
            // place that was listed.
            const std::string name = std::string(pattern[0] == '@' ? "@" : "") + folder_text + list[i];
            DbFile* file = db_fopen(name.c_str(), "rb");
            if (file != nullptr) {
                if (db_fgets(line_list[i], line_length, file) != nullptr) {
                    const size_t len = std::strlen(line_list[i]);
                    if (len > 0) {
                        line_list[i][len - 1] = '\0';
                    }
                }
                db_fclose(file);
            }
        }
        *lines = line_list;
    }
    *names = list;
    return count;
}

// For lists from db_list_files only, where each list starts at the beginning of its block. Either
// argument may be null, and the pointers are cleared.
void db_free_file_list(char*** names, char*** lines)
{
    if (names != nullptr) {
        release(*names);
        *names = nullptr;
    }
    if (lines != nullptr) {
        release(*lines);
        *lines = nullptr;
    }
}

namespace {
// Space in front of the pointer list of db_list_dirs. It is larger than the count kept there, so
// that the pointers behind it stay aligned.
constexpr size_t kListHeader = 16;
}

// Lists the folders directly below path, from the packed directory and the disk together, and
// returns their number. Free the list with db_free_dir_list.
int db_list_dirs(const char* path, char*** list)
{
    DbDatabase* database = g_current;
    if (list == nullptr) {
        return 0;
    }
    *list = nullptr;
    if (database == nullptr || path == nullptr) {
        return 0;
    }
    const bool plain = path[0] == '@';
    const char* p = plain ? path + 1 : path;
    // One leading backslash is allowed here and dropped before the check, which would refuse it as
    // an absolute name.
    if (p[0] == '\\') {
        ++p;
    }
    if (p[0] == '\0' || !confined("db_list_dirs", p)) {
        return 0;
    }
    NameSet set;
    if (database->packed != nullptr) {
        const AssocArray& folders = database->folders;
        if (std::strcmp(p, ".") == 0) {
            // Starts at 1 because folder 0 is the one without a name of its own. The keys are
            // added as they stand, so deeper folders appear with their full path.
            for (int i = 1; i < folders.count; ++i) {
                set.add(folders.entries[i].key);
            }
        } else {
            std::string want = p;
            upper_in_place(want);
            want.push_back('\\');
            for (int i = 0; i < folders.count; ++i) {
                std::string key = folders.entries[i].key;
                std::string head = key.substr(0, std::min(key.size(), want.size()));
                upper_in_place(head);
                // For ART the text looked for is ART\. The key ART\INTRO matches and adds INTRO,
                // ART itself is too short, and ART\INTRO\X is left out because of its further
                // backslash.
                if (key.size() > want.size() && head == want && key.find('\\', want.size()) == std::string::npos) {
                    set.add(key.c_str() + want.size());
                }
            }
        }
    }
    if (database->patch != nullptr) {
        char disk[kPathMax];
        if (db_map_disk_path(plain ? "" : database->patch, p, disk, sizeof disk)) {
            list_disk(disk, true, std::string(), set);
        }
    }
    const int count = set.names.count;
    if (count == 0) {
        return 0;
    }
    char** pointers = build_list(set.names, kListHeader, 0);
    if (pointers == nullptr) {
        return 0;
    }
    // The count is stored at the start of the block, in the bytes before the first pointer.
    std::memcpy(reinterpret_cast<uint8_t*>(pointers) - kListHeader, &count, sizeof count);
    *list = pointers;
    return count;
}

// Steps back over the header to the address the allocator returned. A list from db_list_files has
// no header and must go to db_free_file_list instead.
void db_free_dir_list(char*** list)
{
    if (list != nullptr && *list != nullptr) {
        release(reinterpret_cast<uint8_t*>(*list) - kListHeader);
        *list = nullptr;
    }
}
