// The string pool and the string arrays built on it.
#include "game/base/strings.h"

#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Entry header in the block: reference count, size of the text area, own index.
constexpr int kHeader = 8;

// The strings lie back to back in one block, each as an 8-byte header and its text area, and
// offsets maps a stable index to the entry's present place. Live entries fill the bytes from 0 to
// used without gaps, which lets strmgrReleaseString walk them by their sizes alone.
struct Pool {
    uint8_t* block = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    int32_t index_capacity = 0;
    int32_t* offsets = nullptr;  // per index; -1 free
    int32_t count = 0;
    int32_t free_count = 0;
    // Text hash to index, so interning does not compare against every entry.
    std::unordered_multimap<uint32_t, int32_t> by_hash;
};

Pool g_pool;

uint32_t hash_text(const char* text)
{
    // Adding and releasing must hash a text alike, or forget_hash would not find its pair.
    // Collisions do no harm, because strmgrAddString compares the texts as well.
    uint32_t h = 2166136261u;
    for (const char* c = text; *c != '\0'; ++c) {
        h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
    }
    return h;
}

void forget_hash(uint32_t hash, int index)
{
    auto range = g_pool.by_hash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        // Different texts can share a hash, so only the pair that carries this index is erased.
        if (it->second == index) {
            g_pool.by_hash.erase(it);
            return;
        }
    }
}

int32_t get32(const uint8_t* p)
{
    int32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

void put32(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

int16_t get16(const uint8_t* p)
{
    int16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

void put16(uint8_t* p, int16_t v)
{
    std::memcpy(p, &v, 2);
}

bool valid_index(int index)
{
    // A released index is still below count but has offset -1, so the range test alone is not
    // enough.
    return g_pool.offsets != nullptr && index >= 0 && index < g_pool.count && g_pool.offsets[index] >= 0;
}

// Arrays: each a block of int32 {count, elements...}; elements are pool indices or -1.
int32_t** g_arrays = nullptr;
// Can be above zero while g_arrays is null, because arrayFreeTable keeps it; handle_in_table
// therefore tests both.
int g_array_count = 0;

bool handle_in_table(int handle)
{
    return g_arrays != nullptr && handle >= 0 && handle < g_array_count;
}

// Gives back one reference per non-null element but leaves the count and the indices in place. The
// caller must then reset the count or free the array, or the same references would be released
// twice.
void release_elements(int32_t* array)
{
    for (int32_t i = 0; i < array[0]; ++i) {
        if (array[1 + i] >= 0) {
            strmgrReleaseString(array[1 + i]);
        }
    }
}

// Array elements are kept as 16-bit values.
int32_t element_of(int index)
{
    // Indices 0 to 32767 and the failure value -1 come through unchanged.
    return static_cast<int16_t>(index);
}

}  // namespace

// Nothing to prepare: the first strmgrAddString allocates from the empty pool.
void strmgrInit() {}

// Looks for an equal text and raises its count, or else stores a new entry with count 1. Each
// success is one reference, to be given back through strmgrReleaseString. Null, an overlong text,
// a full pool or lack of memory gives -1.
int strmgrAddString(const char* text)
{
    if (text == nullptr) {
        return -1;
    }
    const size_t length = std::strlen(text);
    // The area size must fit the header's 16-bit field: 32752 characters need 32760 bytes, still
    // below 32767.
    if (length > 0x7FF0) {
        debug_print("strmgrAddString: string too long (%zu).\n", length);
        return -1;
    }
    // Adds the terminator and rounds up to a multiple of 8: 7 characters take 8 bytes, 8
    // characters take 16.
    const int32_t size = static_cast<int32_t>((length + 1 + 7) & ~static_cast<size_t>(7));
    const uint32_t hash = hash_text(text);
    auto range = g_pool.by_hash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        uint8_t* entry = g_pool.block + g_pool.offsets[it->second];
        // A pooled string passed back in matches here, before the realloc below could move the
        // block it lies in.
        if (get16(entry + 4) == size && std::strcmp(reinterpret_cast<const char*>(entry + kHeader), text) == 0) {
            put32(entry, get32(entry) + 1);
            return it->second;
        }
    }
    int free_index = -1;
    // free_count saves the scan when no released index is waiting. Otherwise the lowest free index
    // is reused.
    if (g_pool.free_count > 0) {
        for (int i = 0; i < g_pool.count; ++i) {
            if (g_pool.offsets[i] < 0) {
                free_index = i;
                break;
            }
        }
    }
    int index = free_index;
    if (index < 0) {
        // Indices are kept in 16 bits by the entries and the arrays: a larger one would alias.
        if (g_pool.count > kStrmgrMaxIndex) {
            debug_print("strmgrAddString: string pool full.\n");
            return -1;
        }
        if (g_pool.count == g_pool.index_capacity) {
            const int32_t wanted = g_pool.index_capacity == 0 ? 64 : g_pool.index_capacity * 2;
            // The result goes into a local first, so a failed realloc leaves the old table in use.
            auto* grown = static_cast<int32_t*>(std::realloc(g_pool.offsets, sizeof(int32_t) * wanted));
            if (grown == nullptr) {
                debug_print("strmgrAddString: out of memory.\n");
                return -1;
            }
            g_pool.offsets = grown;
            g_pool.index_capacity = wanted;
        }
        g_pool.offsets[g_pool.count] = -1;
        index = g_pool.count++;
    }
    if (g_pool.used + size + kHeader > g_pool.capacity) {
        int32_t wanted = g_pool.capacity == 0 ? 1024 : g_pool.capacity * 2;
        // With 1016 bytes used, an 8-byte area needs 1032 in all, so 1024 doubles to 2048. A long
        // text can take several doublings.
        while (wanted < g_pool.used + size + kHeader) {
            wanted *= 2;
        }
        auto* block = static_cast<uint8_t*>(std::realloc(g_pool.block, wanted));
        if (block == nullptr) {
            debug_print("strmgrAddString: out of memory.\n");
            return -1;
        }
        g_pool.block = block;
        g_pool.capacity = wanted;
    }
    uint8_t* entry = g_pool.block + g_pool.used;
    put32(entry, 1);
    put16(entry + 4, static_cast<int16_t>(size));
    put16(entry + 6, static_cast<int16_t>(index));
    // The zeros supply the terminator, since memcpy copies only the characters.
    std::memset(entry + kHeader, 0, size);
    std::memcpy(entry + kHeader, text, length);
    g_pool.offsets[index] = g_pool.used;
    g_pool.used += size + kHeader;
    if (free_index >= 0) {
        // Counted only now, so a failed allocation above leaves the reused index free.
        --g_pool.free_count;
    }
    g_pool.by_hash.emplace(hash, index);
    return index;
}

void strmgrReleaseString(int index)
{
    if (!valid_index(index)) {
        debug_print("strmgrReleaseString: invalid string index %d\n", index);
        return;
    }
    const int32_t offset = g_pool.offsets[index];
    uint8_t* entry = g_pool.block + offset;
    const int32_t refs = get32(entry) - 1;
    put32(entry, refs);
    if (refs > 0) {
        return;
    }
    const int32_t span = get16(entry + 4) + kHeader;
    // Must come before the memmove, which overwrites the text that the hash is computed from.
    forget_hash(hash_text(reinterpret_cast<const char*>(entry + kHeader)), index);
    g_pool.offsets[index] = -1;
    ++g_pool.free_count;
    // Closes the gap. With three entries of 16 bytes, releasing the one at 16 moves the last from
    // 32 to 16, and used falls from 48 to 32.
    std::memmove(entry, entry + span, g_pool.used - offset - span);
    g_pool.used -= span;
    // Only entries from the gap onward have moved. The index stored in each header tells which
    // offset to correct.
    for (int32_t at = offset; at < g_pool.used;) {
        uint8_t* moved = g_pool.block + at;
        g_pool.offsets[get16(moved + 6)] = at;
        at += get16(moved + 4) + kHeader;
    }
}

// The pointer leads into the shared block. Adding a string may reallocate the block and releasing
// one may shift the text, so fetch the pointer again after either.
const char* strmgrGetString(int index)
{
    if (g_pool.offsets == nullptr) {
        debug_print("strmgrGetString: No string array !!\n");
        return nullptr;
    }
    if (!valid_index(index)) {
        debug_print("strmgrGetString: invalid string index\n");
        return nullptr;
    }
    return reinterpret_cast<const char*>(g_pool.block + g_pool.offsets[index] + kHeader);
}

int strmgrRefCount(int index)
{
    return valid_index(index) ? get32(g_pool.block + g_pool.offsets[index]) : 0;
}

// Arrays hold indices into this pool, so free them first. Otherwise their later release would hit
// indices that are invalid or already belong to new strings.
void strmgrFree()
{
    std::free(g_pool.block);
    std::free(g_pool.offsets);
    g_pool.block = nullptr;
    g_pool.offsets = nullptr;
    g_pool.used = 0;
    g_pool.capacity = 0;
    g_pool.index_capacity = 0;
    g_pool.count = 0;
    g_pool.free_count = 0;
    g_pool.by_hash.clear();
}

int arrayNew()
{
    int handle = -1;
    for (int i = 0; g_arrays != nullptr && i < g_array_count; ++i) {
        if (g_arrays[i] == nullptr) {
            handle = i;
            break;
        }
    }
    if (handle < 0) {
        // A table freed with its slot count kept starts again with that many free slots.
        const int free_slots = g_arrays == nullptr ? g_array_count : 0;
        // With a kept count of 3 and no table, this allocates four slots; 0 to 2 are cleared below
        // and 3 becomes the handle.
        auto** grown = static_cast<int32_t**>(std::realloc(g_arrays, sizeof(int32_t*) * (g_array_count + 1)));
        if (grown == nullptr) {
            debug_print("arrayNew: unable to reallocate new array.\n");
            return -1;
        }
        g_arrays = grown;
        for (int i = 0; i < free_slots; ++i) {
            g_arrays[i] = nullptr;
        }
        g_arrays[g_array_count] = nullptr;
        handle = g_array_count++;
    }
    auto* array = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    if (array == nullptr) {
        debug_print("arrayNew: unable to reallocate new array.\n");
        return -1;
    }
    array[0] = 0;
    // Stored only once the allocation has succeeded; until then the slot is null and stays free
    // for another call.
    g_arrays[handle] = array;
    return handle;
}

int arrayAdd(int handle, const char* text)
{
    if (!handle_in_table(handle)) {
        debug_print("arrayAdd: Error handle greater than total handles.\n");
        return -1;
    }
    int32_t* array = g_arrays[handle];
    if (array == nullptr) {
        debug_print("addSubArray: umm should have already been alloced.\n");
        return -1;
    }
    // One int for the count, the present elements and the new one: an array of 2 grows to four
    // ints. Growing before the text is interned means that a failure here holds no string
    // reference.
    auto* grown = static_cast<int32_t*>(std::realloc(array, sizeof(int32_t) * (array[0] + 2)));
    if (grown == nullptr) {
        debug_print("addSubArray: out of memory.\n");
        return -1;
    }
    g_arrays[handle] = grown;
    // The array now owns the string reference. Null text and a failed add are both stored as -1,
    // which arrayQuery answers with null.
    grown[1 + grown[0]] = text != nullptr ? element_of(strmgrAddString(text)) : -1;
    // Returns the new element's position, which is the count before it is raised.
    return grown[0]++;
}

void arraySetElement(int handle, int element, const char* text)
{
    if (!handle_in_table(handle) || g_arrays[handle] == nullptr) {
        debug_print("arraySetElement: Error handle greater than total handles.\n");
        return;
    }
    int32_t* array = g_arrays[handle];
    if (element < 0 || element >= array[0]) {
        debug_print("setSubArray: error subindex %d doesn't exist at handle %d.\n", element, handle);
        return;
    }
    // Intern first so that setting an element to its own text keeps the string alive.
    const int32_t added = text != nullptr ? element_of(strmgrAddString(text)) : -1;
    if (array[1 + element] >= 0) {
        strmgrReleaseString(array[1 + element]);
    }
    array[1 + element] = added;
}

const char* arrayQuery(int handle, int element)
{
    if (!handle_in_table(handle) || g_arrays[handle] == nullptr) {
        return nullptr;
    }
    const int32_t* array = g_arrays[handle];
    if (element < 0 || element >= array[0]) {
        debug_print("queryElement: error subindex %d doesn't exist at handle %d.\n", element, handle);
        return nullptr;
    }
    if (array[1 + element] < 0) {
        return nullptr;
    }
    return strmgrGetString(array[1 + element]);
}

int arrayGetNumElements(int handle)
{
    if (!handle_in_table(handle) || g_arrays[handle] == nullptr) {
        debug_print("arrayGetNumElements: Error handle greater than total handles.\n");
        return -1;
    }
    return g_arrays[handle][0];
}

void arrayClear(int handle)
{
    if (!handle_in_table(handle) || g_arrays[handle] == nullptr) {
        debug_print("arrayClear: Error handle greater than total handles.\n");
        return;
    }
    release_elements(g_arrays[handle]);
    // The block keeps its size for now; the next arrayAdd resizes it for one element.
    g_arrays[handle][0] = 0;
}

void arrayFree(int handle)
{
    if (!handle_in_table(handle) || g_arrays[handle] == nullptr) {
        debug_print("arrayFree: Error handle greater than total handles.\n");
        return;
    }
    release_elements(g_arrays[handle]);
    std::free(g_arrays[handle]);
    // Null marks the slot as free, so a later arrayNew may give out the same handle again.
    g_arrays[handle] = nullptr;
}

void arrayFreeAll()
{
    arrayFreeTable();
    // With the count gone as well, handles start again at 0, and one kept from before can name a
    // new array.
    g_array_count = 0;
}

void arrayFreeTable()
{
    // A second call finds g_arrays null, skips the loop and changes nothing.
    for (int i = 0; g_arrays != nullptr && i < g_array_count; ++i) {
        if (g_arrays[i] != nullptr) {
            release_elements(g_arrays[i]);
            std::free(g_arrays[i]);
        }
    }
    std::free(g_arrays);
    g_arrays = nullptr;
}
