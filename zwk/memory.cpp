/*
 * Sends library allocations through three replaceable function pointers and supplies the default
 * set behind them. The defaults put the total size and a mark in front of each block and another
 * mark behind it, check them on realloc and free, and keep shared block and byte totals. A block
 * has to go back to the set that made it, so the set is to be chosen before the first allocation;
 * after locking, changes are ignored.
 */
#include "zwk/memory.h"

#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>

namespace {

// Written over new and freed blocks, so reads of unset or stale memory show a recognisable
// pattern.
constexpr uint8_t kFill = 0xCC;

MemAllocFn g_alloc = memory_alloc;
MemReallocFn g_realloc = memory_realloc;
MemFreeFn g_free = memory_free;
bool g_locked = false;
MemoryStats g_stats{};

// Goes through memcpy because the footer follows the data directly and may sit at an unaligned
// address.
uint32_t read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void write32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// For a 10-byte request total is 22: size at 0, header mark at 4, caller's data at 8..17, footer
// mark at 18..21.
void stamp(uint8_t* start, uint32_t total)
{
    write32(start, total);
    write32(start + 4, kMemoryHeaderMark);
    write32(start + total - 4, kMemoryFooterMark);
}

void count_block()
{
    ++g_stats.blocks;
    if (g_stats.blocks > g_stats.peak_blocks) {
        g_stats.peak_blocks = g_stats.blocks;
    }
}

void count_bytes(uint32_t n)
{
    g_stats.bytes += n;
    if (g_stats.bytes > g_stats.peak_bytes) {
        g_stats.peak_bytes = g_stats.bytes;
    }
}

// Checks both marks. A stomped header means the stored size cannot be trusted either, so the
// footer is not looked for; the result says whether the size may be used.
bool check_marks(const uint8_t* start)
{
    if (read32(start + 4) != kMemoryHeaderMark) {
        debug_write("Memory header stomped.\n");
        return false;
    }
    const uint32_t total = read32(start);
    if (read32(start + total - 4) != kMemoryFooterMark) {
        debug_write("Memory footer stomped.\n");
    }
    return true;
}

}  // namespace

void* mem_malloc(uint32_t size)
{
    return g_alloc(size);
}

void* mem_realloc(void* block, uint32_t size)
{
    return g_realloc(block, size);
}

void mem_free(void* block)
{
    g_free(block);
}

char* mem_strdup(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    // An empty string gets two bytes, though just its terminator is copied.
    const uint32_t size = length == 0 ? 2 : static_cast<uint32_t>(length + 1);
    char* copy = static_cast<char*>(g_alloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

void* memory_alloc(uint32_t size)
{
    // Rejects sizes whose sum with the 12 bytes of overhead would wrap to a small total.
    if (size == 0 || size > UINT32_MAX - kMemoryOverhead) {
        return nullptr;
    }
    const uint32_t total = size + kMemoryOverhead;
    auto* start = static_cast<uint8_t*>(std::malloc(total));
    if (start == nullptr) {
        return nullptr;
    }
    std::memset(start, kFill, total);
    stamp(start, total);
    count_block();
    count_bytes(total);
    return start + 8;
}

void* memory_realloc(void* block, uint32_t size)
{
    uint8_t* start = nullptr;
    uint32_t old_total = 0;
    if (block != nullptr) {
        start = static_cast<uint8_t*>(block) - 8;
        if (check_marks(start)) {
            old_total = read32(start);
        }
        // The old size comes off first and is put back on the failure paths, where the old block
        // stays live. With a stomped header old_total is 0 and the byte total keeps the old size.
        g_stats.bytes -= old_total;
    }
    if (size > UINT32_MAX - kMemoryOverhead) {
        g_stats.bytes += old_total;
        return nullptr;
    }
    const uint32_t request = size > 0 ? size + kMemoryOverhead : 0;
    auto* grown = request > 0 ? static_cast<uint8_t*>(std::realloc(start, request)) : nullptr;
    if (grown == nullptr) {
        if (start == nullptr) {
            return nullptr;
        }
        // Size 0 frees the block and returns null, so null alone does not mean failure.
        if (size == 0) {
            std::free(start);
            --g_stats.blocks;
            return nullptr;
        }
        g_stats.bytes += old_total;
        debug_print("(%s,%u): ", __FILE__, static_cast<unsigned>(__LINE__));
        debug_write("Realloc failure.\n");
        return nullptr;
    }
    // Resizing an existing block leaves the block count as it was.
    if (start == nullptr) {
        count_block();
    }
    count_bytes(request);
    // The size has changed, so the footer needs a new place. Bytes gained by growing are not
    // filled.
    stamp(grown, request);
    return grown + 8;
}

void memory_free(void* block)
{
    if (block == nullptr) {
        return;
    }
    uint8_t* start = static_cast<uint8_t*>(block) - 8;
    if (check_marks(start)) {
        const uint32_t total = read32(start);
        g_stats.bytes -= total;
        // Covers the marks as well as the data, so the size must be read before this.
        std::memset(start, kFill, total);
    }
    std::free(start);
    --g_stats.blocks;
}

// Prints nothing under a replaced allocator, whose blocks are not counted here.
void memory_report()
{
    if (g_alloc != memory_alloc) {
        return;
    }
    debug_print("Current memory allocated: %6d blocks, %9u bytes total\n", g_stats.blocks, g_stats.bytes);
    debug_print("Max memory allocated:     %6d blocks, %9u bytes total\n", g_stats.peak_blocks, g_stats.peak_bytes);
}

void memory_set_allocators(MemAllocFn alloc, MemReallocFn realloc, MemFreeFn free)
{
    if (g_locked) {
        return;
    }
    g_alloc = alloc;
    g_realloc = realloc;
    g_free = free;
}

void memory_lock_allocators()
{
    g_locked = true;
}

MemoryStats memory_stats()
{
    return g_stats;
}

// Blocks still live drop out of the totals, so free them before calling this.
void memory_reset()
{
    g_alloc = memory_alloc;
    g_realloc = memory_realloc;
    g_free = memory_free;
    g_locked = false;
    g_stats = {};
}
