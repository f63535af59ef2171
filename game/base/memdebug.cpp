/*
 * Hands out memory from free lists of fixed block sizes, sends larger requests to the C heap, and
 * can add a second header recording who asked. A tracked request goes from memdebugAllocFrom
 * through memdebugPoolAlloc, then joins the live list and its owner's statistics; memdebugFreeFrom
 * undoes all three. memdebugReport walks the list and the statistics to write its files. The state
 * is plain globals without locking, so calls must not overlap. A block must go back through the
 * layer that gave it, since the two layers return pointers behind different headers.
 */
#include "game/base/memdebug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_symbols.h"
#include "zwk/debug.h"

namespace {

// ---- Pool ----

struct PoolHeader {
    // memdebugPoolFree and usable_size tell pool blocks from heap blocks by the sign.
    int32_t size_class;
    uint32_t heap_size;  // requested size of a heap block
    PoolHeader* next_free;
};
static_assert(sizeof(PoolHeader) <= kMemdebugPoolHeader);

// One block size: carve takes from free_list first, then cuts fresh blocks between next and end,
// the uncut part of the class's newest chunk. All three start null, meaning no chunk yet.
struct PoolClass {
    PoolHeader* free_list;
    uint8_t* next;
    uint8_t* end;
};

PoolClass g_classes[kMemdebugPoolClasses];
// Chunks are chained through their first word so they stay reachable; never freed.
void* g_chunks = nullptr;

constexpr uint32_t class_bytes(int c)
{
    return 16u << c;
}

// Valid only for pointers made by data_of; a tracked block's caller pointer lies a TrackedHeader
// further on.
PoolHeader* header_of(void* block)
{
    return reinterpret_cast<PoolHeader*>(static_cast<uint8_t*>(block) - kMemdebugPoolHeader);
}

void* data_of(PoolHeader* header)
{
    return reinterpret_cast<uint8_t*>(header) + kMemdebugPoolHeader;
}

// Bytes the caller may use: a class 3 block is 128 bytes, 16 of them header, so 112; a heap block
// has exactly the size asked for.
uint32_t usable_size(const PoolHeader* header)
{
    return header->size_class < 0 ? header->heap_size : class_bytes(header->size_class) - kMemdebugPoolHeader;
}

PoolHeader* carve(int c)
{
    PoolClass& pool = g_classes[c];
    // The most recently freed block is reused first, and its data still holds whatever was left
    // there.
    if (pool.free_list != nullptr) {
        PoolHeader* header = pool.free_list;
        pool.free_list = header->next_free;
        return header;
    }
    const uint32_t bytes = class_bytes(c);
    // 1 MiB divides evenly by every class size, so a chunk runs out with no tail: class 3 cuts
    // 8192 blocks of 128 bytes.
    if (pool.next == nullptr || static_cast<uint32_t>(pool.end - pool.next) < bytes) {
        auto* chunk = static_cast<uint8_t*>(std::malloc(kMemdebugChunkSize + kMemdebugPoolHeader));
        if (chunk == nullptr) {
            return nullptr;
        }
        // The older chunk's address goes into the extra 16 bytes in front, so the first block
        // starts 16 bytes in and stays aligned.
        std::memcpy(chunk, &g_chunks, sizeof g_chunks);
        g_chunks = chunk;
        pool.next = chunk + kMemdebugPoolHeader;
        pool.end = pool.next + kMemdebugChunkSize;
    }
    auto* header = reinterpret_cast<PoolHeader*>(pool.next);
    pool.next += bytes;
    return header;
}

// ---- Tracking ----

struct TrackedHeader {
    TrackedHeader* next;
    TrackedHeader* prev;
    uint32_t tag;
    uint32_t zero;
    uint32_t size;
    uint32_t reserved;
    uintptr_t owner;
    uintptr_t reserved2;
};
// The caller's data follows directly, so a multiple of 16 keeps the alignment the pool gave.
static_assert(sizeof(TrackedHeader) % 16 == 0);

// Running totals and peaks for one calling address. Each peak also stores the other figure at that
// moment: blocks of 100 and 50 give max_active 150 with 2 blocks; free the 100, add two of 20, and
// max_blocks becomes 3 with 90 bytes active.
struct OwnerStats {
    OwnerStats* next;
    uintptr_t key;
    int32_t largest;
    int32_t active;
    int32_t blocks;
    int32_t max_active;
    int32_t blocks_at_max_active;
    int32_t max_blocks;
    int32_t active_at_max_blocks;
    int32_t leaks;
};

constexpr int kBuckets = 256;

TrackedHeader* g_live = nullptr;
int g_live_blocks = 0;
uint32_t g_live_bytes = 0;
OwnerStats* g_buckets[kBuckets];

int bucket_of(uintptr_t key)
{
    // Drops the low two bits and keeps the next eight: 0x1234 gives 0x234 / 4 = 141.
    return static_cast<int>((key & 0x3FC) / 4);
}

OwnerStats* find_stats(uintptr_t key)
{
    for (OwnerStats* s = g_buckets[bucket_of(key)]; s != nullptr; s = s->next) {
        if (s->key == key) {
            return s;
        }
    }
    return nullptr;
}

// Finds or creates the record. Null only when calloc fails; note_alloc then skips the figures, and
// the block is tracked all the same.
OwnerStats* stats_for(uintptr_t key)
{
    OwnerStats* s = find_stats(key);
    if (s == nullptr) {
        s = static_cast<OwnerStats*>(std::calloc(1, sizeof(OwnerStats)));
        if (s == nullptr) {
            return nullptr;
        }
        s->key = key;
        s->next = g_buckets[bucket_of(key)];
        g_buckets[bucket_of(key)] = s;
    }
    return s;
}

void note_alloc(uintptr_t owner, uint32_t size)
{
    OwnerStats* s = stats_for(owner);
    if (s == nullptr) {
        return;
    }
    const auto bytes = static_cast<int32_t>(size);
    if (bytes > s->largest) {
        s->largest = bytes;
    }
    s->active += bytes;
    s->blocks += 1;
    if (s->active > s->max_active) {
        s->max_active = s->active;
        s->blocks_at_max_active = s->blocks;
    }
    if (s->blocks > s->max_blocks) {
        s->max_blocks = s->blocks;
        s->active_at_max_blocks = s->active;
    }
}

TrackedHeader* tracked_of(void* block)
{
    return reinterpret_cast<TrackedHeader*>(static_cast<uint8_t*>(block) - sizeof(TrackedHeader));
}

// Takes a block off the live list without a search and lowers both counters, so it must run once
// per block and while size is intact. A null prev marks the head.
void unlink(TrackedHeader* h)
{
    if (h->prev != nullptr) {
        h->prev->next = h->next;
    } else {
        g_live = h->next;
    }
    if (h->next != nullptr) {
        h->next->prev = h->prev;
    }
    --g_live_blocks;
    g_live_bytes -= h->size;
}

void name_of(uintptr_t address, char* name, int size)
{
    if (host_symbol_name(address, name, size) == 0) {
        std::snprintf(name, static_cast<size_t>(size), "SYMBOL NOT FOUND FOR %lx", static_cast<unsigned long>(address));
    }
}

}  // namespace

void* memdebugPoolAlloc(uint32_t size)
{
    PoolHeader* header = nullptr;
    if (size > kMemdebugPoolLargest) {
        header = static_cast<PoolHeader*>(std::malloc(static_cast<size_t>(size) + kMemdebugPoolHeader));
        if (header == nullptr) {
            return nullptr;
        }
        header->size_class = -1;
        header->heap_size = size;
    } else {
        // Smallest class that holds header and data: 100 bytes need 116, so 16, 32 and 64 are
        // passed over for class 3. Size 0 gets class 0, which is all header. The limit of 2032
        // tested above stops the loop at class 7 at the latest.
        int c = 0;
        while (class_bytes(c) < size + kMemdebugPoolHeader) {
            ++c;
        }
        header = carve(c);
        if (header == nullptr) {
            return nullptr;
        }
        header->size_class = c;
        header->heap_size = 0;
    }
    header->next_free = nullptr;
    return data_of(header);
}

void* memdebugPoolCalloc(uint32_t count, uint32_t size)
{
    // Multiplied in 64 bits, since 65536 * 65536 would wrap to 0 in 32 and yield a tiny block.
    const uint64_t total = static_cast<uint64_t>(count) * size;
    if (total > UINT32_MAX) {
        return nullptr;
    }
    void* block = memdebugPoolAlloc(static_cast<uint32_t>(total));
    if (block != nullptr) {
        std::memset(block, 0, static_cast<size_t>(total));
    }
    return block;
}

void memdebugPoolFree(void* block)
{
    if (block == nullptr) {
        return;
    }
    PoolHeader* header = header_of(block);
    if (header->size_class < 0) {
        std::free(header);
        return;
    }
    PoolClass& pool = g_classes[header->size_class];
    header->next_free = pool.free_list;
    pool.free_list = header;
}

void* memdebugPoolRealloc(void* block, uint32_t size)
{
    if (block == nullptr) {
        return memdebugPoolAlloc(size);
    }
    PoolHeader* header = header_of(block);
    const uint32_t capacity = usable_size(header);
    // A pool block with enough room stays put, even when shrinking. A heap block is moved whatever
    // the size, which lets a shrunk one drop into a pool class.
    if (header->size_class >= 0 && size <= capacity) {
        return block;
    }
    void* moved = memdebugPoolAlloc(size);
    // The old block is still whole and still the caller's when this fails.
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, block, capacity < size ? capacity : size);
    memdebugPoolFree(block);
    return moved;
}

char* memdebugPoolStrdup(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(memdebugPoolAlloc(static_cast<uint32_t>(length)));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
    }
    return copy;
}

int memdebugPoolClass(const void* block)
{
    return header_of(const_cast<void*>(block))->size_class;
}

void* memdebugAllocFrom(uint32_t size, uintptr_t owner)
{
    // The header size is added in 32 bits, so a size this close to the limit would wrap to a small
    // block.
    if (size > UINT32_MAX - sizeof(TrackedHeader)) {
        return nullptr;
    }
    auto* h = static_cast<TrackedHeader*>(memdebugPoolAlloc(size + static_cast<uint32_t>(sizeof(TrackedHeader))));
    if (h == nullptr) {
        return nullptr;
    }
    h->prev = nullptr;
    // New blocks go in at the head, so the report lists the newest first.
    h->next = g_live;
    if (g_live != nullptr) {
        g_live->prev = h;
    }
    g_live = h;
    h->tag = kMemdebugTag;
    h->zero = 0;
    h->size = size;
    h->reserved = 0;
    h->owner = owner;
    h->reserved2 = 0;
    ++g_live_blocks;
    g_live_bytes += size;
    note_alloc(owner, size);
    return h + 1;
}

void memdebugFreeFrom(void* block, uintptr_t caller)
{
    if (block == nullptr) {
        debug_print("Attempt to free NULL pointer at %lx.\n", static_cast<unsigned long>(caller));
        return;
    }
    TrackedHeader* h = tracked_of(block);
    // On a mismatch nothing is unlinked, counted or freed; the owner printed comes from the same
    // doubtful header.
    if (h->tag != kMemdebugTag) {
        debug_print("***  ERROR - bad tag in memory allocated from %lx and freed on %lx.\n",
                    static_cast<unsigned long>(h->owner), static_cast<unsigned long>(caller));
        return;
    }
    unlink(h);
    // A size-class block keeps its contents after release, so the cleared tag stops a second free
    // at the check above until the block is handed out again.
    h->tag = 0;
    // The block is taken off the account of the owner stored at allocation, not of the caller
    // freeing it.
    OwnerStats* s = find_stats(h->owner);
    if (s == nullptr) {
        debug_print("Freed memory doesn't correspond to anything in associative array.\n");
    } else {
        s->active -= static_cast<int32_t>(h->size);
        s->blocks -= 1;
    }
    memdebugPoolFree(h);
}

void* memdebugReallocFrom(void* block, uint32_t size, uintptr_t owner)
{
    if (block == nullptr) {
        return memdebugAllocFrom(size, owner);
    }
    const TrackedHeader* old = tracked_of(block);
    if (old->tag != kMemdebugTag) {
        debug_print("***  ERROR - bad tag in memory allocated from %lx and freed on %lx.\n",
                    static_cast<unsigned long>(old->owner), static_cast<unsigned long>(owner));
        return nullptr;
    }
    // Allocated before the old block is freed, so a failure leaves the old one live. For a moment
    // both count, which can raise the peaks, and the new block belongs to whoever asked for the
    // resize.
    void* moved = memdebugAllocFrom(size, owner);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, block, old->size < size ? old->size : size);
    memdebugFreeFrom(block, owner);
    return moved;
}

// Must stay out of line: if inlined, the return address would be that of the surrounding function,
// and the wrong code would be named as owner.
__attribute__((noinline)) void* memdebugAlloc(uint32_t size)
{
    return memdebugAllocFrom(size, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) void* memdebugRealloc(void* block, uint32_t size)
{
    return memdebugReallocFrom(block, size, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) void memdebugFree(void* block)
{
    memdebugFreeFrom(block, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

int memdebugLiveBlocks()
{
    return g_live_blocks;
}

uint32_t memdebugLiveBytes()
{
    return g_live_bytes;
}

int memdebugReport()
{
    if (g_live == nullptr) {
        return 0;
    }
    std::FILE* leaks = std::fopen("memleak.txt", "w");
    if (leaks == nullptr) {
        debug_print("memdebugReport: cannot create memleak.txt\n");
        return -1;
    }
    char name[256];
    int count = 0;
    for (const TrackedHeader* h = g_live; h != nullptr; h = h->next) {
        if (host_symbol_name(h->owner, name, sizeof name) != 0) {
            std::fprintf(leaks, "[%s] size %u.\n", name, h->size);
        } else {
            std::fprintf(leaks, "[SYMBOL NOT FOUND FOR %lx] size %u.\n", static_cast<unsigned long>(h->owner), h->size);
        }
        // Counted during this walk because the last column of the second file reads it.
        if (OwnerStats* s = find_stats(h->owner)) {
            ++s->leaks;
        }
        ++count;
    }
    std::fclose(leaks);
    std::FILE* profile = std::fopen("memprof.txt", "w");
    if (profile == nullptr) {
        debug_print("memdebugReport: cannot create memprof.txt\n");
        return -1;
    }
    std::fputs("\"Symbol\",\"Max Block Size\",\"Max Active Mem\",\"Total Blocks For Max Active\",\"Max Blocks\","
               "\"Total Mem For Max Blocks\",\"Number Of Memory Leaks\"\n",
               profile);
    // Owners whose blocks were all freed get a row too.
    for (OwnerStats* bucket : g_buckets) {
        for (const OwnerStats* s = bucket; s != nullptr; s = s->next) {
            name_of(s->key, name, sizeof name);
            std::fprintf(profile, "\"%s\",\"%d\",\"%d\",\"%d\",\"%d\",\"%d\",\"%d\"\n", name, s->largest, s->max_active,
                         s->blocks_at_max_active, s->max_blocks, s->active_at_max_blocks, s->leaks);
        }
    }
    std::fclose(profile);
    return count;
}

// Unlinking the head moves g_live on until the list is empty. Pool blocks return to their free
// lists while the chunks stay allocated; tracked pointers still held by callers become invalid.
void memdebugReset()
{
    while (g_live != nullptr) {
        TrackedHeader* h = g_live;
        unlink(h);
        h->tag = 0;
        memdebugPoolFree(h);
    }
    g_live_blocks = 0;
    g_live_bytes = 0;
    for (OwnerStats*& bucket : g_buckets) {
        while (bucket != nullptr) {
            OwnerStats* next = bucket->next;
            std::free(bucket);
            bucket = next;
        }
    }
}
