/*
 * Exercises the string pool and the arrays built on it. Adding a text returns an index, equal
 * texts share one counted entry, and the last release frees the index for reuse. Arrays keep their
 * elements in that pool and are reached through handles that are reused as well. Error cases are
 * checked through the debug text captured by the fixture.
 */
#include "game/base/strings.h"

#include "zwk/debug.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StringPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        strmgrInit();
    }
    void TearDown() override
    {
        // Arrays hold strings from the pool, so they are released before the pool itself goes.
        arrayFreeAll();
        strmgrFree();
        debug_set_output(nullptr);
    }
};

TEST_F(StringPoolTest, InternsAndReleases)
{
    // Nothing has been added yet, so even index 0 has no array behind it.
    EXPECT_EQ(strmgrGetString(0), nullptr);
    EXPECT_EQ(testdebug::text, "strmgrGetString: No string array !!\n");

    const int abc = strmgrAddString("abc");
    const int other = strmgrAddString("a much longer text than eight");
    const int tail = strmgrAddString("tail");
    EXPECT_EQ(strmgrAddString("abc"), abc);
    EXPECT_EQ(strmgrRefCount(abc), 2);
    EXPECT_NE(strmgrAddString("ABC"), abc) << "case-sensitive";

    // The count is 2 here: the first release leaves the text readable, the second frees the entry.
    strmgrReleaseString(abc);
    EXPECT_STREQ(strmgrGetString(abc), "abc");
    strmgrReleaseString(abc);
    testdebug::text.clear();
    EXPECT_EQ(strmgrGetString(abc), nullptr);
    EXPECT_EQ(testdebug::text, "strmgrGetString: invalid string index\n");
    // Entries behind the freed one moved down and are still found by index.
    EXPECT_STREQ(strmgrGetString(other), "a much longer text than eight");
    EXPECT_STREQ(strmgrGetString(tail), "tail");
    EXPECT_EQ(strmgrAddString("new"), abc) << "the freed index is reused";
    EXPECT_STREQ(strmgrGetString(tail), "tail");
    EXPECT_EQ(strmgrGetString(-1), nullptr);
    EXPECT_EQ(strmgrGetString(100000), nullptr);
}

TEST_F(StringPoolTest, IndicesNeverExceedSixteenBits)
{
    int last = -1;
    // Every text is distinct, so each takes a new index, and 32768 additions end at 32767.
    // Repeated texts would share entries and never fill the pool.
    for (int i = 0; i <= kStrmgrMaxIndex; ++i) {
        last = strmgrAddString(std::to_string(i).c_str());
    }
    EXPECT_EQ(last, kStrmgrMaxIndex);
    testdebug::text.clear();
    EXPECT_EQ(strmgrAddString("one too many"), -1);
    EXPECT_EQ(testdebug::text, "strmgrAddString: string pool full.\n");
    // An array element keeps the top index as it is.
    const int handle = arrayNew();
    arrayAdd(handle, std::to_string(kStrmgrMaxIndex).c_str());
    EXPECT_STREQ(arrayQuery(handle, 0), "32767");
    // A free index below the limit is still handed out.
    strmgrReleaseString(5);
    EXPECT_EQ(strmgrAddString("fits again"), 5);
}

TEST_F(StringPoolTest, ArraysHoldPooledStrings)
{
    const int a = arrayNew();
    const int b = arrayNew();
    EXPECT_EQ(arrayAdd(a, "one"), 0);
    // A null element still takes a position, so the next one gets index 2.
    EXPECT_EQ(arrayAdd(a, nullptr), 1);
    EXPECT_EQ(arrayAdd(a, "two"), 2);
    EXPECT_EQ(arrayGetNumElements(a), 3);
    EXPECT_STREQ(arrayQuery(a, 0), "one");
    EXPECT_EQ(arrayQuery(a, 1), nullptr);

    // Setting an element to its own text keeps it.
    arraySetElement(a, 2, arrayQuery(a, 2));
    EXPECT_STREQ(arrayQuery(a, 2), "two");
    arraySetElement(a, 0, "uno");
    EXPECT_STREQ(arrayQuery(a, 0), "uno");

    testdebug::text.clear();
    // Index 3 equals the number of elements; setting does not append, it reports an error.
    arraySetElement(a, 3, "x");
    EXPECT_EQ(testdebug::text, "setSubArray: error subindex 3 doesn't exist at handle 0.\n");
    testdebug::text.clear();
    EXPECT_EQ(arrayQuery(a, -1), nullptr);
    EXPECT_EQ(testdebug::text, "queryElement: error subindex -1 doesn't exist at handle 0.\n");
    testdebug::text.clear();
    // Two arrays exist, so handle 7 was never given out.
    EXPECT_EQ(arrayAdd(7, "x"), -1);
    EXPECT_EQ(testdebug::text, "arrayAdd: Error handle greater than total handles.\n");

    // Clearing leaves a usable handle with no elements. After arrayFree the handle refuses
    // additions and its count reads -1, until arrayNew hands it out again.
    arrayClear(a);
    EXPECT_EQ(arrayGetNumElements(a), 0);
    arrayFree(a);
    testdebug::text.clear();
    EXPECT_EQ(arrayAdd(a, "x"), -1);
    EXPECT_EQ(testdebug::text, "addSubArray: umm should have already been alloced.\n");
    EXPECT_EQ(arrayGetNumElements(a), -1);
    EXPECT_EQ(arrayNew(), a) << "the freed handle is reused";
    EXPECT_NE(b, a);
}

}  // namespace
