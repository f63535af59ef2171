/*
 * Checks a pooled allocator and, on top of it, tracked allocations that end in two report files.
 * The pool tests look at size classes, reuse and kept contents; the tracking tests allocate and
 * free in a known pattern, call memdebugReport and read back memleak.txt and memprof.txt. Both
 * files land in the current directory, so the fixture moves into a scratch directory and back.
 * Tracking state is global, hence the memdebugReset before and after each test.
 */
#include "game/base/memdebug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty list, so callers check the number of lines before
// indexing.
std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class MemdebugTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memdebugReset();
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/memdebug_test";
        // Reports left by an earlier run would defeat the tests that expect no file.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Kept so that TearDown can return; the working directory belongs to the whole process,
        // not to this test.
        old_ = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        memdebugReset();
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }
    bool exists(const char* name) const { return std::filesystem::exists(dir_ + "/" + name); }

    std::string dir_;
    std::string old_;
};

TEST_F(MemdebugTest, RequestsGoToTheSmallestClassThatHoldsThemWithItsHeader)
{
    struct Case {
        uint32_t size;
        int size_class;
    };
    // The limits fit a 16-byte header and blocks of 16 << class bytes: 1008 + 16 = 1024 = 16 << 6
    // still goes to class 6, and one byte more needs class 7. An empty request takes class 0, just
    // the header. Class -1 marks a block too large for the pool, which the same free call must
    // accept.
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {16, 1},
                          {17, 2},
                          {1008, 6},
                          {1009, 7},
                          {kMemdebugPoolLargest, 7},
                          {kMemdebugPoolLargest + 1, -1}};
    for (const Case& c : cases) {
        void* block = memdebugPoolAlloc(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(memdebugPoolClass(block), c.size_class) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.size;
        // Writes the full requested size, so a class that is too small would damage a neighbouring
        // block.
        std::memset(block, 0x5A, c.size);
        memdebugPoolFree(block);
    }
}

TEST_F(MemdebugTest, PoolReusesFreedBlocksAndReallocationKeepsContents)
{
    void* a = memdebugPoolAlloc(100);
    memdebugPoolFree(a);
    void* b = memdebugPoolAlloc(90);  // same class
    EXPECT_EQ(a, b);

    std::memset(b, 7, 90);
    EXPECT_EQ(memdebugPoolRealloc(b, 100), b);  // still fits its class
    // 5000 bytes exceed the largest class, so the block moves out of the pool and its 90 used
    // bytes must be copied. Shrinking to 10 below must likewise keep what still fits.
    char* grown = static_cast<char*>(memdebugPoolRealloc(b, 5000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(memdebugPoolClass(grown), -1);
    for (int i = 0; i < 90; ++i) {
        ASSERT_EQ(grown[i], 7);
    }
    char* back = static_cast<char*>(memdebugPoolRealloc(grown, 10));
    EXPECT_EQ(back[9], 7);
    memdebugPoolFree(back);

    char* copy = memdebugPoolStrdup("pooled text");
    EXPECT_STREQ(copy, "pooled text");
    memdebugPoolFree(copy);
    // By the sizes above, 64 bytes fall in the same class as the 90-byte block that was filled
    // with 7, so a recycled block has to be cleared here.
    auto* zeros = static_cast<uint8_t*>(memdebugPoolCalloc(8, 8));
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(zeros[i], 0);
    }
    memdebugPoolFree(zeros);
}

TEST_F(MemdebugTest, NothingTrackedWritesNoReport)
{
    void* a = memdebugAlloc(40);
    memdebugFree(a);
    EXPECT_EQ(memdebugReport(), 0);
    EXPECT_FALSE(exists("memleak.txt"));
    EXPECT_FALSE(exists("memprof.txt"));
}

TEST_F(MemdebugTest, LeakReportListsTheLeakedBlockAndNothingElse)
{
    void* freed = memdebugAlloc(64);
    void* leaked = memdebugAlloc(123);
    // Resizing must drop the old 10-byte record along with adding the new one, or the live count
    // below would be 2.
    void* grown = memdebugRealloc(memdebugAlloc(10), 20);
    memdebugFree(freed);
    memdebugFree(grown);
    ASSERT_NE(leaked, nullptr);
    EXPECT_EQ(memdebugLiveBlocks(), 1);
    EXPECT_EQ(memdebugLiveBytes(), 123u);

    EXPECT_EQ(memdebugReport(), 1);
    const auto leaks = lines_of(dir_ + "/memleak.txt");
    ASSERT_EQ(leaks.size(), 1u);
    EXPECT_EQ(leaks[0].front(), '[');
    EXPECT_NE(leaks[0].find("] size 123."), std::string::npos) << leaks[0];
    // Named after the function that asked, from the program's own symbol table.
    EXPECT_NE(leaks[0].find("LeakReportListsTheLeakedBlockAndNothingElse"), std::string::npos) << leaks[0];

    const auto profile = lines_of(dir_ + "/memprof.txt");
    ASSERT_GE(profile.size(), 2u);
    EXPECT_EQ(profile[0],
              "\"Symbol\",\"Max Block Size\",\"Max Active Mem\",\"Total Blocks For Max Active\",\"Max Blocks\","
              "\"Total Mem For Max Blocks\",\"Number Of Memory Leaks\"");
    int leak_rows = 0;
    for (size_t i = 1; i < profile.size(); ++i) {
        // Picks rows whose last column, the leak count, is exactly 1. The comma in the
        // four-character ending keeps out counts such as 11, and the size check keeps the start
        // position from wrapping below zero.
        if (profile[i].size() > 4 && profile[i].compare(profile[i].size() - 4, 4, ",\"1\"") == 0) {
            ++leak_rows;
            // The row shows one block at most, although this function allocated several.
            // Statistics are therefore kept per calling address, not summed over the function.
            EXPECT_NE(profile[i].find("\"123\",\"123\",\"1\",\"1\",\"123\""), std::string::npos) << profile[i];
        }
    }
    EXPECT_EQ(leak_rows, 1);
}

TEST_F(MemdebugTest, OwnerStatisticsKeepBothPeaks)
{
    constexpr uintptr_t kOwner = 0x1000;  // lies in no module: reported by address
    // Live totals run 10, 60, 10, 15, 20 bytes in 1, 2, 1, 2, 3 blocks. The byte peak and the
    // block peak fall at different moments, so each needs its own pair of numbers. Only d is left
    // when the report is made.
    void* a = memdebugAllocFrom(10, kOwner);
    void* b = memdebugAllocFrom(50, kOwner);
    memdebugFreeFrom(b, kOwner);
    void* c = memdebugAllocFrom(5, kOwner);
    void* d = memdebugAllocFrom(5, kOwner);
    memdebugFreeFrom(a, kOwner);
    memdebugFreeFrom(c, kOwner);
    ASSERT_EQ(memdebugReport(), 1);
    EXPECT_EQ(lines_of(dir_ + "/memleak.txt"), std::vector<std::string>{"[SYMBOL NOT FOUND FOR 1000] size 5."});
    // Largest 50; most active 60 with 2 blocks; most blocks 3 with 20 bytes; one leak.
    const auto profile = lines_of(dir_ + "/memprof.txt");
    ASSERT_EQ(profile.size(), 2u);
    EXPECT_EQ(profile[1], "\"SYMBOL NOT FOUND FOR 1000\",\"50\",\"60\",\"2\",\"3\",\"20\",\"1\"");
    memdebugFreeFrom(d, kOwner);
}

TEST_F(MemdebugTest, BadFreesChangeNothing)
{
    void* a = memdebugAlloc(32);
    memdebugFree(nullptr);
    memdebugFree(a);
    memdebugFree(a);  // the tag is gone: reported, not freed twice
    EXPECT_EQ(memdebugLiveBlocks(), 0);
    void* b = memdebugAlloc(32);
    void* c = memdebugAlloc(32);
    // Had the second free put the block on the free list twice, these two allocations would get
    // the same address.
    EXPECT_NE(b, c);
    memdebugFree(b);
    memdebugFree(c);
}

}  // namespace
