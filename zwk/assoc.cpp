/*
 * Keeps text-keyed tables as arrays in the order of assoc_compare_keys, so that finding, inserting
 * and prefix matching share one binary search. A table owns its keys and data blocks: inserting
 * copies both, and removing, freeing or reading over the table releases them. assoc_array_init has
 * to come first, because it sets the mark without which the later calls refuse a table. The file
 * form is handled by one reading and one writing template, which get their bytes through a small
 * adapter for either a stream or a database file. The allocators are shared by all tables.
 */
#include "zwk/assoc.h"

#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>

namespace {

AssocAllocFn g_alloc = std::malloc;
AssocReallocFn g_realloc = std::realloc;
AssocFreeFn g_free = std::free;

// assoc_array_free clears the mark, so a second free of the same table is refused instead of
// releasing blocks twice.
bool marked(const AssocArray* array)
{
    return array != nullptr && array->mark == kAssocMark;
}

// Folds only the ASCII letters, so the key order does not change with the locale. Taking an
// unsigned char keeps bytes above 127 positive.
int lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Binary search; on a miss *insert_at is where the key belongs.
int search(const AssocArray* array, const char* key, int* insert_at)
{
    int low = 0;
    int high = array->count - 1;
    int position = 0;
    // Position follows the last comparison. With keys b, d, f and the key e, d sends low and
    // position to 2, then f sets high to 1 and position to 2, so e belongs at index 2. An empty
    // table skips the loop and gives 0.
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = assoc_compare_keys(key, array->entries[middle].key);
        if (order == 0) {
            // A hit fills it too; assoc_array_find_prefix reads only this value and not the return
            // value.
            if (insert_at != nullptr) {
                *insert_at = middle;
            }
            return middle;
        }
        if (order < 0) {
            high = middle - 1;
            position = middle;
        } else {
            low = middle + 1;
            position = middle + 1;
        }
    }
    if (insert_at != nullptr) {
        *insert_at = position;
    }
    return -1;
}

// Walks all counted entries, so each of them must hold valid or null pointers before count is
// raised.
void free_entries(AssocArray* array)
{
    if (array->entries != nullptr) {
        for (int i = 0; i < array->count; ++i) {
            g_free(array->entries[i].key);
            g_free(array->entries[i].data);
        }
        g_free(array->entries);
    }
    array->entries = nullptr;
    array->count = 0;
}

char* copy_key(const char* key)
{
    const size_t n = std::strlen(key) + 1;
    char* copy = static_cast<char*>(g_alloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, key, n);
    }
    return copy;
}

// The stream and the database file differ only in how bytes and data blocks move; the file
// form itself is read and written once, here.
struct StreamIo {
    std::FILE* stream;
    // Zero bytes count as success, so an empty key can be read from a stream.
    bool read(void* out, size_t n) { return n == 0 || std::fread(out, 1, n, stream) == n; }
    bool read_key(char* key, int length) { return read(key, size_t(length)); }
    bool write(const void* in, size_t n) { return n == 0 || std::fwrite(in, 1, n, stream) == n; }
    int read_data(const AssocArray* a, void* data, void* extra)
    {
        return a->callbacks.stream_read(stream, data, a->data_size, extra);
    }
    int write_data(const AssocArray* a, void* data, void* extra)
    {
        return a->callbacks.stream_write(stream, data, a->data_size, extra);
    }
    bool has_read_callback(const AssocArray* a) const { return a->callbacks.stream_read != nullptr; }
    bool has_write_callback(const AssocArray* a) const { return a->callbacks.stream_write != nullptr; }
};

struct DbIo {
    DbFile* file;
    // The database calls report success as 0; the adapter turns that into true.
    bool read(void* out, size_t n) { return db_read_bytes(file, out, int32_t(n)) == 0; }
    // The database's line reader reports an empty read as nothing read, so an empty key fails.
    bool read_key(char* key, int length) { return length > 0 && read(key, size_t(length)); }
    bool write(const void* in, size_t n) { return db_write_bytes(file, in, int32_t(n)) == 0; }
    int read_data(const AssocArray* a, void* data, void* extra)
    {
        return a->callbacks.db_read(file, data, a->data_size, extra);
    }
    int write_data(const AssocArray* a, void* data, void* extra)
    {
        return a->callbacks.db_write(file, data, a->data_size, extra);
    }
    bool has_read_callback(const AssocArray* a) const { return a->callbacks.db_read != nullptr; }
    bool has_write_callback(const AssocArray* a) const { return a->callbacks.db_write != nullptr; }
};

// Replaces the table's content. The old entries go before the first byte is read, so a failure
// does not bring them back. Entries stay in file order and are not sorted, so the file must
// already be in key order for search to work. After a failure part way through, the table is fit
// only for freeing or another read, as later entries may have null keys.
template <typename Io>
int read_array(Io io, AssocArray* array, void* extra, const char* routine)
{
    if (!marked(array)) {
        return -1;
    }
    free_entries(array);
    // Four big-endian 32-bit fields: count, capacity, data size and one that is read but not used.
    uint8_t header[16];
    if (!io.read(header, sizeof header)) {
        return -1;
    }
    ByteReader fields(header, sizeof header);
    const int32_t count = int32_t(fields.be32());
    const int32_t capacity = int32_t(fields.be32());
    const int32_t data_size = int32_t(fields.be32());
    array->capacity = capacity;
    array->data_size = data_size;
    // A table without room is valid only when it is also empty. Its entries stay null until an
    // insert grows it.
    if (capacity <= 0) {
        array->capacity = 0;
        return count > 0 ? -1 : 0;
    }
    if (capacity > kAssocMaxFileCapacity || data_size < 0 || data_size > kAssocMaxFileDataSize) {
        debug_print("%s: implausible table (capacity %d, data size %d)\n", routine, capacity, data_size);
        array->capacity = 0;
        return -1;
    }
    // The limit above caps this at 1048576 entries, 16 MiB where a pointer takes 8 bytes.
    array->entries = static_cast<AssocEntry*>(g_alloc(sizeof(AssocEntry) * size_t(capacity)));
    if (array->entries == nullptr) {
        array->capacity = 0;
        return -1;
    }
    if (count <= 0) {
        return 0;
    }
    // More entries than the table has room for would be written past its end. Count is still 0
    // here, so the table stays empty.
    if (count > capacity) {
        debug_print("%s: count %d above capacity %d\n", routine, count, capacity);
        return -1;
    }
    // The allocator does not clear memory, and free_entries must find null in entries the loop
    // below never reached.
    for (int i = 0; i < count; ++i) {
        array->entries[i] = AssocEntry{nullptr, nullptr};
    }
    // Entries read so far are counted so that a failed read can still be freed.
    array->count = count;
    for (int i = 0; i < count; ++i) {
        uint8_t length = 0;
        if (!io.read(&length, 1)) {
            return -1;
        }
        // The length is a single byte, so a key has at most 255 characters and needs 256 bytes
        // with its terminator.
        char* key = static_cast<char*>(g_alloc(size_t(length) + 1));
        if (key == nullptr) {
            return -1;
        }
        // Attached before its bytes are read, so that a failed read leaves the block to the table
        // and not lost.
        array->entries[i].key = key;
        if (!io.read_key(key, length)) {
            key[0] = '\0';
            return -1;
        }
        key[length] = '\0';
        if (data_size > 0) {
            void* data = g_alloc(size_t(data_size));
            if (data == nullptr) {
                return -1;
            }
            array->entries[i].data = data;
            if (io.has_read_callback(array)) {
                if (io.read_data(array, data, extra) != 0) {
                    return -1;
                }
            } else if (!io.read(data, size_t(data_size))) {
                return -1;
            }
        }
    }
    return 0;
}

// Writes the form that read_array expects, including the spare capacity. A failure returns at once
// and leaves what was already written in the file.
template <typename Io>
int write_array(Io io, const AssocArray* array, void* extra)
{
    if (!marked(array)) {
        return -1;
    }
    uint8_t header[16];
    bytes_put_be32(header, uint32_t(array->count));
    bytes_put_be32(header + 4, uint32_t(array->capacity));
    bytes_put_be32(header + 8, uint32_t(array->data_size));
    bytes_put_be32(header + 12, 0);
    if (!io.write(header, sizeof header)) {
        return -1;
    }
    for (int i = 0; i < array->count; ++i) {
        const AssocEntry& entry = array->entries[i];
        const size_t length = std::strlen(entry.key);
        // The length has to fit its one byte. Inserting sets no such limit, so a longer key is
        // first refused here.
        if (length > 255) {
            return -1;
        }
        const uint8_t l = uint8_t(length);
        if (!io.write(&l, 1) || !io.write(entry.key, length)) {
            return -1;
        }
        if (array->data_size > 0) {
            // The callback also gets entries without a block, so it must accept a null data
            // pointer.
            if (io.has_write_callback(array)) {
                if (io.write_data(array, entry.data, extra) != 0) {
                    return -1;
                }
            } else if (entry.data != nullptr) {
                if (!io.write(entry.data, size_t(array->data_size))) {
                    return -1;
                }
            } else {
                // An entry without a block still occupies its place in the file form.
                static const uint8_t zeros[256] = {};
                // Goes out in pieces of the buffer's size: a data size of 600 is written as 256,
                // 256 and 88.
                for (int32_t left = array->data_size; left > 0; left -= 256) {
                    if (!io.write(zeros, size_t(left < 256 ? left : 256))) {
                        return -1;
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace

// Letters are folded to lower case, which matters for signs between the two cases: "a_" comes
// before "AB", as '_' is 95 and 'b' is 98. Folding to upper case would swap them and break the
// order of existing files.
int assoc_compare_keys(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const int cx = lower(*x);
        const int cy = lower(*y);
        if (cx != cy) {
            return cx < cy ? -1 : 1;
        }
        if (cx == 0) {
            return 0;
        }
    }
}

// Overwrites the structure without releasing anything, so a table in use has to be freed first.
int assoc_array_init(AssocArray* array, int32_t capacity, int32_t data_size, const AssocCallbacks* callbacks)
{
    if (array == nullptr || capacity < 0) {
        return -1;
    }
    *array = AssocArray{};
    array->capacity = capacity;
    array->data_size = data_size;
    if (callbacks != nullptr) {
        array->callbacks = *callbacks;
    }
    if (capacity > 0) {
        array->entries = static_cast<AssocEntry*>(g_alloc(sizeof(AssocEntry) * size_t(capacity)));
        if (array->entries == nullptr) {
            array->capacity = 0;
            return -1;
        }
    }
    // Set last, so a table whose allocation failed stays unmarked and is refused by the other
    // calls.
    array->mark = kAssocMark;
    return 0;
}

// Also shrinks, down to the number of entries in use; anything below that, negative values
// included, is refused.
int assoc_array_grow(AssocArray* array, int32_t capacity)
{
    if (!marked(array) || capacity < array->count) {
        return -1;
    }
    // Handled apart because the result of realloc with size 0 differs between libraries.
    if (capacity == 0) {
        g_free(array->entries);
        array->entries = nullptr;
        array->capacity = 0;
        return 0;
    }
    void* table = g_realloc(array->entries, sizeof(AssocEntry) * size_t(capacity));
    // A failed realloc leaves the old block in place, so the table keeps its entries and capacity.
    if (table == nullptr) {
        return -1;
    }
    array->entries = static_cast<AssocEntry*>(table);
    array->capacity = capacity;
    return 0;
}

int assoc_array_free(AssocArray* array)
{
    if (!marked(array)) {
        return -1;
    }
    free_entries(array);
    *array = AssocArray{};
    return 0;
}

int assoc_array_find(const AssocArray* array, const char* key)
{
    if (!marked(array) || key == nullptr || array->count <= 0) {
        return -1;
    }
    return search(array, key, nullptr);
}

// An existing key is refused, not replaced, and differing only in letter case counts as existing.
// Null data, or a data size of 0, stores the key without a block.
int assoc_array_insert(AssocArray* array, const char* key, const void* data)
{
    if (!marked(array) || key == nullptr) {
        return -1;
    }
    int position = 0;
    if (search(array, key, &position) >= 0) {
        return -1;
    }
    if (array->count == array->capacity) {
        // Capacity goes 0, 2, 6, 14, 30. The first test runs before the product is formed:
        // 1073741822 is the largest value it lets through, and doubling that plus 2 still fits in
        // 32 bits.
        if (array->capacity > (INT32_MAX - 2) / 2 || assoc_array_grow(array, array->capacity * 2 + 2) != 0) {
            return -1;
        }
    }
    // Both copies are made before any entry moves, so running out of memory leaves the content as
    // it was.
    char* copy = copy_key(key);
    if (copy == nullptr) {
        return -1;
    }
    void* block = nullptr;
    if (data != nullptr && array->data_size > 0) {
        block = g_alloc(size_t(array->data_size));
        if (block == nullptr) {
            g_free(copy);
            return -1;
        }
        std::memcpy(block, data, size_t(array->data_size));
    }
    // Fetched only now, because growing may have moved the table.
    AssocEntry* entries = array->entries;
    std::memmove(entries + position + 1, entries + position, sizeof(AssocEntry) * size_t(array->count - position));
    entries[position] = AssocEntry{copy, block};
    ++array->count;
    return 0;
}

int assoc_array_remove(AssocArray* array, const char* key)
{
    const int index = assoc_array_find(array, key);
    if (index < 0) {
        return -1;
    }
    AssocEntry* entries = array->entries;
    g_free(entries[index].key);
    g_free(entries[index].data);
    // Closes the gap: removing index 1 of 4 moves two entries down. The capacity is kept for later
    // inserts.
    std::memmove(entries + index, entries + index + 1, sizeof(AssocEntry) * size_t(array->count - index - 1));
    --array->count;
    return 0;
}

// Makes a deep copy into a destination that is treated as unused memory. When an insert fails, the
// destination keeps the entries copied so far and the caller has to free it.
int assoc_array_copy(AssocArray* destination, const AssocArray* source)
{
    if (destination == nullptr || !marked(source)) {
        return -1;
    }
    if (assoc_array_init(destination, source->capacity, source->data_size, &source->callbacks) != 0) {
        return -1;
    }
    for (int i = 0; i < source->count; ++i) {
        if (assoc_array_insert(destination, source->entries[i].key, source->entries[i].data) != 0) {
            return -1;
        }
    }
    return 0;
}

// Pass -1 to start and the last result to go on. Each call tests a single entry, so a walk ends at
// the first one that does not match.
int assoc_array_find_prefix(const AssocArray* array, const char* text, int previous)
{
    if (!marked(array) || text == nullptr) {
        return -1;
    }
    int start = previous + 1;
    if (previous == -1) {
        // An equal key or, failing that, where the text would go.
        search(array, text, &start);
    }
    // The start equals count when the text sorts after the last key.
    if (start < 0 || start >= array->count) {
        return -1;
    }
    const char* key = array->entries[start].key;
    const size_t n = std::strlen(text);
    // A key shorter than the text fails at its terminator, so nothing is read past its end.
    for (size_t i = 0; i < n; ++i) {
        if (lower(static_cast<unsigned char>(key[i])) != lower(static_cast<unsigned char>(text[i]))) {
            return -1;
        }
    }
    const char* rest = key + n;
    // Limits what may follow the text: "door" accepts "door", "door (open)", "door [2]" and
    // "door/TL", but not "doorway".
    if (rest[0] == '\0' || (rest[0] == ' ' && (rest[1] == '(' || rest[1] == '[')) ||
        (rest[0] == '/' && rest[1] == 'T' && rest[2] == 'L')) {
        return start;
    }
    return -1;
}

int assoc_array_read(std::FILE* stream, AssocArray* array, void* extra)
{
    if (stream == nullptr) {
        return -1;
    }
    return read_array(StreamIo{stream}, array, extra, "assoc_array_read");
}

int assoc_array_write(std::FILE* stream, const AssocArray* array, void* extra)
{
    if (stream == nullptr) {
        return -1;
    }
    return write_array(StreamIo{stream}, array, extra);
}

int assoc_array_db_read(DbFile* file, AssocArray* array, void* extra)
{
    if (file == nullptr) {
        return -1;
    }
    return read_array(DbIo{file}, array, extra, "assoc_array_db_read");
}

int assoc_array_db_write(DbFile* file, const AssocArray* array, void* extra)
{
    if (file == nullptr) {
        return -1;
    }
    return write_array(DbIo{file}, array, extra);
}

// The three are taken only as a set, since a block must go back to the family it came from; one
// null restores the standard ones. Existing tables are not converted, so switch only while no
// table holds memory.
void assoc_array_set_allocators(AssocAllocFn alloc, AssocReallocFn realloc, AssocFreeFn free)
{
    if (alloc != nullptr && realloc != nullptr && free != nullptr) {
        g_alloc = alloc;
        g_realloc = realloc;
        g_free = free;
    } else {
        g_alloc = std::malloc;
        g_realloc = std::realloc;
        g_free = std::free;
    }
}
