/*
 * Checks the debug allocator from both sides: the pointers and counters a caller sees, and the raw
 * bytes around a block, reached by stepping back from the pointer handed out. Text the allocator
 * prints goes through the debug output hook into one global string, so a test can demand an exact
 * message or silence. The fixture resets both around each test, because blocks, peaks and swapped
 * allocators would otherwise carry over.
 */
#include "zwk/debug.h"
#include "zwk/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace memory_test {

namespace {

std::string g_out;

int capture(const char* text)
{
    g_out += text;
    return 0;
}

// Copies instead of casting, since a footer behind 5 bytes sits at an address not aligned for a
// uint32_t.
uint32_t read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory_reset();
        g_out.clear();
        debug_set_output(capture);
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        memory_reset();
    }
};

TEST_F(MemoryTest, BlockLayoutAndTotals)
{
    EXPECT_EQ(memory_alloc(0), nullptr);
    EXPECT_EQ(memory_stats().blocks, 0);

    auto* p = static_cast<uint8_t*>(memory_alloc(5));
    ASSERT_NE(p, nullptr);
    // Size and header mark take 4 bytes each in front of p, so the stored total is 4 + 4 + 5 + 4 =
    // 17.
    const uint8_t* start = p - 8;
    EXPECT_EQ(read32(start), 17u);
    EXPECT_EQ(read32(start + 4), kMemoryHeaderMark);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i], 0xCC);
    }
    EXPECT_EQ(read32(p + 5), kMemoryFooterMark);  // unaligned, straight behind the bytes
    EXPECT_EQ(memory_stats().bytes, 17u);
    EXPECT_EQ(memory_stats().blocks, 1);

    memory_free(p);
    memory_free(nullptr);
    EXPECT_EQ(memory_stats().bytes, 0u);
    EXPECT_EQ(memory_stats().blocks, 0);
    EXPECT_EQ(memory_stats().peak_bytes, 17u);
    EXPECT_TRUE(g_out.empty());
}

TEST_F(MemoryTest, StompedMarksAreReportedAndTheBlockStillFreed)
{
    auto* a = static_cast<uint8_t*>(memory_alloc(6));
    a[6] = 0;  // footer
    memory_free(a);
    EXPECT_EQ(g_out, "Memory footer stomped.\n");

    g_out.clear();
    auto* b = static_cast<uint8_t*>(memory_alloc(6));
    // With the size overwritten too, the footer can't be found from it; only the header message is
    // expected.
    std::memset(b - 8, 0x41, 8);  // header and the size in front of it
    memory_free(b);
    EXPECT_EQ(g_out, "Memory header stomped.\n");
    EXPECT_EQ(memory_stats().blocks, 0);
}

TEST_F(MemoryTest, ReallocCases)
{
    EXPECT_EQ(memory_realloc(nullptr, 0), nullptr);
    EXPECT_EQ(memory_stats().blocks, 0);

    auto* p = static_cast<uint8_t*>(memory_realloc(nullptr, 8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memory_stats().blocks, 1);
    EXPECT_EQ(memory_stats().bytes, 20u);
    std::memset(p, 7, 8);
    // The total goes from 8 + 12 = 20 to 100 + 12 = 112, still as one block, and the old bytes
    // move along.
    p = static_cast<uint8_t*>(memory_realloc(p, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[7], 7);
    EXPECT_EQ(memory_stats().blocks, 1);
    EXPECT_EQ(memory_stats().bytes, 112u);
    EXPECT_EQ(memory_realloc(p, 0), nullptr);
    EXPECT_EQ(memory_stats().blocks, 0);
    EXPECT_TRUE(g_out.empty());
}

TEST_F(MemoryTest, StrdupAndHostAllocators)
{
    char* e = mem_strdup("");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(read32(reinterpret_cast<uint8_t*>(e) - 8), 14u);  // two bytes for the empty text
    mem_free(e);
    EXPECT_EQ(mem_strdup(nullptr), nullptr);

    memory_set_allocators([](uint32_t n) { return std::malloc(n); },
                          [](void* b, uint32_t n) { return std::realloc(b, n); }, [](void* b) { std::free(b); });
    // With foreign allocators installed the report prints nothing, which the check after the lock
    // uses to tell that they are still in place.
    memory_report();
    EXPECT_TRUE(g_out.empty());
    void* q = mem_malloc(4);
    mem_free(q);

    memory_lock_allocators();
    memory_set_allocators(memory_alloc, memory_realloc, memory_free);  // too late: ignored
    memory_report();
    EXPECT_TRUE(g_out.empty());
}

TEST_F(MemoryTest, ReportLines)
{
    void* p = memory_alloc(4);
    memory_report();
    EXPECT_EQ(g_out, "Current memory allocated:      1 blocks,        16 bytes total\n"
                     "Max memory allocated:          1 blocks,        16 bytes total\n");
    memory_free(p);
}

}  // namespace

}  // namespace memory_test
