/*
 * Exercises an array of fixed-size data kept sorted by string key: insertion and lookup, growth,
 * prefix runs, the stream form, copying and replaceable allocators. The tests share a fixture with
 * one zeroed array, which a test initialises before use and the fixture frees afterwards. Tests of
 * the stream form pass bytes through a temporary file with two helpers, so they can check the
 * exact layout and feed in damaged input.
 */
#include "zwk/assoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The array starts zeroed and so unmarked; the mark tells an initialised array from a blank or
// freed one.
struct AssocTest : ::testing::Test {
    AssocArray array{};
    void TearDown() override
    {
        if (array.mark == kAssocMark) {
            assoc_array_free(&array);
        }
        // The allocators are shared by all arrays, so the next test would inherit them. They are
        // put back after the free above, so that the storage is released while the test's own set
        // is still in place.
        assoc_array_set_allocators(nullptr, nullptr, nullptr);
    }
    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < array.count; ++i) {
            out.emplace_back(array.entries[i].key);
        }
        return out;
    }
};

// Uses EXPECT because gtest's ASSERT macros cannot return from a function that has a result. The
// position after the write is the stream's length, which sizes the buffer.
std::vector<uint8_t> write_to_memory(const AssocArray& array)
{
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(assoc_array_write(f, &array, nullptr), 0);
    std::vector<uint8_t> bytes(size_t(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

// Hands back the reader's result unchecked, since callers expect failure as well as success.
int read_from_memory(const std::vector<uint8_t>& bytes, AssocArray& array)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    const int result = assoc_array_read(f, &array, nullptr);
    std::fclose(f);
    return result;
}

TEST_F(AssocTest, InsertKeepsCaseBlindOrderAndRefusesDuplicates)
{
    ASSERT_EQ(assoc_array_init(&array, 0, 0, nullptr), 0);
    EXPECT_EQ(assoc_array_find(&array, "a"), -1);
    for (const char* k : {"b", "A", "c"}) {
        EXPECT_EQ(assoc_array_insert(&array, k, nullptr), 0);
    }
    EXPECT_EQ(keys(), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(assoc_array_insert(&array, "B", nullptr), -1);
    EXPECT_EQ(assoc_array_find(&array, "C"), 2);
    // '_' sorts before letters because letters compare in lower case.
    EXPECT_EQ(assoc_array_insert(&array, "AAB", nullptr), 0);
    EXPECT_EQ(assoc_array_insert(&array, "A_B", nullptr), 0);
    // The byte '_' is 0x5F, between 'A' at 0x41 and 'a' at 0x61, so A_B comes before AAB only when
    // letters compare in lower case.
    EXPECT_EQ(keys(), (std::vector<std::string>{"A", "A_B", "AAB", "b", "c"}));
    EXPECT_EQ(assoc_array_remove(&array, "a_b"), 0);
    EXPECT_EQ(assoc_array_remove(&array, "a_b"), -1);
    EXPECT_EQ(keys(), (std::vector<std::string>{"A", "AAB", "b", "c"}));
}

TEST_F(AssocTest, GrowsByDoublingPlusTwo)
{
    ASSERT_EQ(assoc_array_init(&array, 0, 4, nullptr), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 20; ++i) {
        const int before = array.capacity;
        ASSERT_EQ(assoc_array_insert(&array, std::to_string(i).c_str(), "abcd"), 0);
        if (array.capacity != before) {
            capacities.push_back(array.capacity);
        }
    }
    // A full array grows to twice its capacity plus two: 0, 2, 6, 14, 30. The last step comes with
    // the fifteenth insertion and leaves room for all twenty.
    EXPECT_EQ(capacities, (std::vector<int>{2, 6, 14, 30}));
    EXPECT_EQ(std::memcmp(array.entries[assoc_array_find(&array, "7")].data, "abcd", 4), 0);
    // A request for 3 is below the present capacity of 30 and is refused.
    EXPECT_EQ(assoc_array_grow(&array, 3), -1);
}

TEST_F(AssocTest, UnmarkedRecordIsRefused)
{
    AssocArray blank{};
    EXPECT_EQ(assoc_array_insert(&blank, "a", nullptr), -1);
    EXPECT_EQ(assoc_array_find(&blank, "a"), -1);
    EXPECT_EQ(assoc_array_free(&blank), -1);
    EXPECT_EQ(assoc_array_find_prefix(&blank, "a", -1), -1);
    // Freeing clears the mark, so a freed array is refused just as a never-initialised one is.
    ASSERT_EQ(assoc_array_init(&array, 2, 0, nullptr), 0);
    ASSERT_EQ(assoc_array_free(&array), 0);
    EXPECT_EQ(array.mark, 0u);
    EXPECT_EQ(assoc_array_insert(&array, "a", nullptr), -1);
}

TEST_F(AssocTest, PrefixSearchWalksTheMatchingRun)
{
    ASSERT_EQ(assoc_array_init(&array, 0, 0, nullptr), 0);
    for (const char* k : {"Vessel", "Vessel (old)", "Vessel [2]", "Vessel/TL", "Vesselx", "Other"}) {
        ASSERT_EQ(assoc_array_insert(&array, k, nullptr), 0);
    }
    std::vector<std::string> run;
    // -1 starts the search, and each index found is passed back in to get the next match; a
    // negative result ends the run.
    for (int i = assoc_array_find_prefix(&array, "vessel", -1); i >= 0;
         i = assoc_array_find_prefix(&array, "vessel", i)) {
        run.emplace_back(array.entries[i].key);
    }
    // Vesselx shares the letters but is left out: in the keys that match, the prefix is followed
    // by the end of the key, a space or a slash, not by another letter.
    EXPECT_EQ(run, (std::vector<std::string>{"Vessel", "Vessel (old)", "Vessel [2]", "Vessel/TL"}));
    ASSERT_EQ(assoc_array_remove(&array, "Vessel"), 0);
    // With the exact key gone, the search still has to land on the first remaining member of the
    // run.
    const int i = assoc_array_find_prefix(&array, "vessel", -1);
    ASSERT_GE(i, 0);
    EXPECT_STREQ(array.entries[i].key, "Vessel (old)");
    EXPECT_EQ(assoc_array_find_prefix(&array, "zzz", -1), -1);
}

TEST_F(AssocTest, FileFormRoundTrip)
{
    ASSERT_EQ(assoc_array_init(&array, 0, 16, nullptr), 0);
    const std::string long_key(255, 'k');
    ASSERT_EQ(assoc_array_insert(&array, long_key.c_str(), "0123456789abcdef"), 0);
    ASSERT_EQ(assoc_array_insert(&array, "ab", "fedcba9876543210"), 0);
    const std::vector<uint8_t> bytes = write_to_memory(array);
    // A 16-byte header, then for each entry a length byte, the key without a terminator and its
    // data: 16 + 19 + 272 = 307 bytes. Header fields are big-endian, so the count 2 sits in byte 3
    // and the data size 16 in byte 11. A key of 255 is the longest that one length byte can state.
    EXPECT_EQ(bytes.size(), 16u + (1 + 2 + 16) + (1 + 255 + 16));
    EXPECT_EQ(bytes[3], 2);
    EXPECT_EQ(bytes[11], 16);

    AssocArray copy{};
    ASSERT_EQ(assoc_array_init(&copy, 0, 0, nullptr), 0);
    ASSERT_EQ(read_from_memory(bytes, copy), 0);
    ASSERT_EQ(copy.count, 2);
    EXPECT_EQ(copy.data_size, 16);
    EXPECT_STREQ(copy.entries[0].key, "ab");
    EXPECT_EQ(std::string(copy.entries[1].key), long_key);
    EXPECT_EQ(std::memcmp(copy.entries[1].data, "0123456789abcdef", 16), 0);
    assoc_array_free(&copy);
}

TEST_F(AssocTest, ReadingEdgeCases)
{
    ASSERT_EQ(assoc_array_init(&array, 0, 0, nullptr), 0);
    // Count 0 keeps the stored capacity and data size.
    std::vector<uint8_t> empty = {0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 8, 9, 9, 9, 9};
    EXPECT_EQ(read_from_memory(empty, array), 0);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 5);
    EXPECT_EQ(array.data_size, 8);
    // An empty key is a legal entry on a stream.
    std::vector<uint8_t> blank_key = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(read_from_memory(blank_key, array), 0);
    ASSERT_EQ(array.count, 1);
    EXPECT_STREQ(array.entries[0].key, "");

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each full header starts with count, capacity and data size, four bytes each. The short key
    // announces 5 characters and supplies 2; the short data announces 4 bytes and supplies 2.
    const Case bad[] = {
        {"truncated header", {0, 0, 0, 1, 0, 0}},
        {"count above capacity", {0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"count without capacity", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"huge capacity", {0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"huge data size", {0, 0, 0, 1, 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"key cut short", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 'a', 'b'}},
        {"data cut short", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 1, 'a', 1, 2}},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(read_from_memory(c.bytes, array), -1) << c.what;
        // A failed read leaves something that can still be freed and initialised again.
        ASSERT_EQ(assoc_array_free(&array), 0) << c.what;
        ASSERT_EQ(assoc_array_init(&array, 0, 0, nullptr), 0);
    }
}

TEST_F(AssocTest, CopyAndCallbacks)
{
    // Static, so that the lambda below can count without a capture.
    static int writes = 0;
    AssocCallbacks callbacks{};
    callbacks.stream_write = [](std::FILE* f, void* data, int32_t size, void*) {
        ++writes;
        return std::fwrite(data, 1, size_t(size), f) == size_t(size) ? 0 : -1;
    };
    ASSERT_EQ(assoc_array_init(&array, 1, 2, &callbacks), 0);
    ASSERT_EQ(assoc_array_insert(&array, "x", "xy"), 0);
    ASSERT_EQ(assoc_array_insert(&array, "w", "wz"), 0);
    AssocArray copy{};
    ASSERT_EQ(assoc_array_copy(&copy, &array), 0);
    ASSERT_EQ(copy.count, 2);
    EXPECT_STREQ(copy.entries[0].key, "w");
    EXPECT_NE(copy.entries[0].data, array.entries[0].data);
    write_to_memory(copy);
    // One call for each entry's data. Only the copy is written, so the count also shows that it
    // took over the callbacks.
    EXPECT_EQ(writes, 2);
    assoc_array_free(&copy);
}

TEST_F(AssocTest, AllocatorsFallBackToDefaultsOnNull)
{
    static int allocations = 0;
    assoc_array_set_allocators(
        [](size_t n) {
            ++allocations;
            return std::malloc(n);
        },
        std::realloc, std::free);
    ASSERT_EQ(assoc_array_init(&array, 4, 0, nullptr), 0);
    ASSERT_EQ(assoc_array_insert(&array, "a", nullptr), 0);
    EXPECT_EQ(allocations, 2);
    assoc_array_set_allocators(nullptr, std::realloc, std::free);
    ASSERT_EQ(assoc_array_insert(&array, "b", nullptr), 0);
    // Still 2 after another insertion, so the null argument put the default back in place of the
    // counting allocator.
    EXPECT_EQ(allocations, 2);
}

}  // namespace
