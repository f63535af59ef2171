// The platform library's allocator: every library module allocates through one replaceable set
// of three functions. The default set guards each block with marks and keeps block and byte
// totals with their peaks. A host installs its own set before the window system starts.
#pragma once

#include <cstdint>

using MemAllocFn = void* (*)(uint32_t size);
using MemReallocFn = void* (*)(void* block, uint32_t size);
using MemFreeFn = void (*)(void* block);

void* mem_malloc(uint32_t size);
void* mem_realloc(void* block, uint32_t size);
void mem_free(void* block);
char* mem_strdup(const char* text);

void* memory_alloc(uint32_t size);
void* memory_realloc(void* block, uint32_t size);
void memory_free(void* block);
void memory_report();
void memory_set_allocators(MemAllocFn alloc, MemReallocFn realloc, MemFreeFn free);

// Called by the window system when it starts: from then on the set is fixed.
void memory_lock_allocators();

struct MemoryStats {
    int32_t blocks;
    int32_t peak_blocks;
    uint32_t bytes;
    uint32_t peak_bytes;
};
MemoryStats memory_stats();

// Back to the guarded defaults with zero statistics; for tests and a fresh start.
void memory_reset();

constexpr uint32_t kMemoryHeaderMark = 0xFEEDFACE;
constexpr uint32_t kMemoryFooterMark = 0xBEEFCAFE;
constexpr uint32_t kMemoryOverhead = 12;
