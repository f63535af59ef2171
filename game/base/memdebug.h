// Debug allocator and memory report: a size-class pool, a tracking layer that tags every block
// with the code address that asked for it and keeps per-owner peaks, and the leak and profile
// reports ("memleak.txt", "memprof.txt") written at the end of shut-down. Nothing allocates
// through the tracking layer unless a module is switched over to it while hunting a leak.
#pragma once

#include <cstdint>

// Pool blocks: 8 classes of 16 << c bytes carved from 1 MiB chunks that are never returned.
// A block starts with a header of kMemdebugPoolHeader bytes (its class, or -1 for a block taken
// from the heap), which keeps the caller's data aligned for any type.
constexpr int kMemdebugPoolClasses = 8;
constexpr uint32_t kMemdebugPoolHeader = 16;
constexpr uint32_t kMemdebugPoolLargest = (16u << (kMemdebugPoolClasses - 1)) - kMemdebugPoolHeader;
constexpr uint32_t kMemdebugChunkSize = 1u << 20;
constexpr uint32_t kMemdebugTag = 0xABCDABCD;

void* memdebugPoolAlloc(uint32_t size);
void* memdebugPoolCalloc(uint32_t count, uint32_t size);
void* memdebugPoolRealloc(void* block, uint32_t size);
void memdebugPoolFree(void* block);
char* memdebugPoolStrdup(const char* text);
// The class of a pool block, or -1 for a heap block; for tests.
int memdebugPoolClass(const void* block);

// Tracked blocks, owned by the code address that called.
void* memdebugAlloc(uint32_t size);
void* memdebugRealloc(void* block, uint32_t size);
void memdebugFree(void* block);
// The same with the owner (or the freeing caller) given, for wrappers that pass their caller on.
void* memdebugAllocFrom(uint32_t size, uintptr_t owner);
void* memdebugReallocFrom(void* block, uint32_t size, uintptr_t owner);
void memdebugFreeFrom(void* block, uintptr_t caller);

// Live tracked blocks and bytes.
int memdebugLiveBlocks();
uint32_t memdebugLiveBytes();

// The report at exit: with no live tracked block nothing is written and 0 is returned;
// otherwise "memleak.txt" lists the live blocks and "memprof.txt" the per-owner statistics in
// the current folder, and the number of live blocks is returned (-1 when a file cannot be made).
int memdebugReport();

// Frees every live tracked block and forgets the statistics; for tests.
void memdebugReset();
