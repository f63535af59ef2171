/*
 * Exercises saving and loading of the table of variables that script programs export, comparing
 * saves with byte vectors built here and feeding crafted vectors back in. record and file_of
 * assemble the expected or damaged bytes, save and load_bytes carry them through a real file in
 * the test's own directory, and listing turns the table into sorted lines for comparison. An input
 * filter counts the input requests made meanwhile, which shows how many records a load went
 * through. The fixture has to open the database before a file function is called.
 */
#include "script_fixture.h"

#include "game/ui/winmgr.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/winmain.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace saved_exports_test {

using namespace script_test;

namespace {

// The counter lives in a function so that count_request, passed as a plain function pointer, and
// the tests reach the same object; tests clear it by assigning through the reference.
int& input_requests()
{
    static int count = 0;
    return count;
}

int count_request(int)
{
    ++input_requests();
    return 0;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    bytes_put_le32(b, v);
    out.insert(out.end(), b, b + 4);
}

// The stored length counts the NUL: "hi" becomes 3, 0, 0, 0, 'h', 'i', 0, and an empty text still
// takes five bytes.
void put_text(std::vector<uint8_t>& out, const std::string& text)
{
    put32(out, static_cast<uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// One record as the file holds it; a string value when tag is a string tag.
std::vector<uint8_t> record(uint32_t slot, uint16_t tag, uint32_t value, const std::string& text,
                            const std::string& name, const std::string& owner)
{
    std::vector<uint8_t> out;
    put32(out, slot);
    out.push_back(static_cast<uint8_t>(tag));
    out.push_back(static_cast<uint8_t>(tag >> 8));
    // The mask lets kTagString and kTagDynString both take the text branch, where value is
    // ignored; with another tag it is text that is ignored. The offset of the name therefore
    // depends on the tag.
    if ((tag & kTagKindMask) == kTagString) {
        put_text(out, text);
    } else {
        put32(out, value);
    }
    put_text(out, name);
    put_text(out, owner);
    return out;
}

// The count is a separate argument, not records.size(), so that a test can claim more records than
// follow.
std::vector<uint8_t> file_of(uint32_t count, const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> out;
    put32(out, count);
    for (const auto& r : records) {
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

class SavedExportsTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The flag outlives the fixture object, so the filter is registered once per process
        // however many tests run, while the count is cleared for each test.
        static bool filtered = false;
        if (!filtered) {
            windowAddInputFilter(count_request);
            filtered = true;
        }
        // An inactive application waits for activation on an input request, and loading makes such
        // requests, so a load could stall without this.
        app_state.active = 1;
        input_requests() = 0;
        // VH_TEST_TMP picks the root directory, /tmp otherwise. The test's name in the path keeps
        // tests from reading each other's files.
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/saved_exports_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir_);
        // The database is opened on this directory, which is why db_fopen takes bare file names
        // below while the standard streams need the full path.
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir_ + "/").c_str(), 0), nullptr);
    }

    void TearDown() override
    {
        ScriptTest::TearDown();
        db_shutdown();
    }

    // A program that halts at once; it serves for its name, which the table saves as the owner of
    // what the program declares.
    ScriptProgram* owner(const char* name) { return load(".proc main 0\n halt\n", name); }

    // The file is closed before it is read back, so that buffered bytes have reached it. The
    // checks are EXPECT because ASSERT returns without a value, which does not compile in a
    // function returning a vector.
    std::vector<uint8_t> save()
    {
        DbFile* file = db_fopen("saveg00.sav", "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(exportSaveVariables(file), 0);
        db_fclose(file);
        std::ifstream in(dir_ + "/saveg00.sav", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // The inner block ends the stream's life and so flushes and closes the file before db_fopen
    // reads it. Returns the load's own result, 0 for success and 1 for failure.
    int load_bytes(const std::vector<uint8_t>& bytes)
    {
        {
            std::ofstream out(dir_ + "/saveg01.sav", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        DbFile* file = db_fopen("saveg01.sav", "rb");
        EXPECT_NE(file, nullptr);
        const int result = exportLoadVariables(file);
        db_fclose(file);
        return result;
    }

    // The lines are copied before exportFreeList releases the list. Sorting takes the slot order,
    // which depends on name hashes, out of the comparison. A line reads like keep:INT:5 or
    // t:STR:'cd'.
    std::vector<std::string> listing()
    {
        int count = 0;
        char** list = exportListVariables(&count);
        std::vector<std::string> lines(list, list + count);
        exportFreeList(list, count);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string dir_;
};

TEST_F(SavedExportsTest, RecordsAreWrittenByteForByte)
{
    // An empty table still writes its count, four zero bytes.
    EXPECT_EQ(save(), (std::vector<uint8_t>{0, 0, 0, 0}));

    ScriptProgram* p = owner("abcde");
    ASSERT_EQ(exportDeclareVariable(p, "x"), 0);
    ASSERT_EQ(exportSetValue("x", kTagInt, 0xFFFFFFF9u, nullptr), 0);
    const std::vector<uint8_t> bytes = save();
    // 4 bytes of count, then 4 of slot, 2 of tag, 4 of value, 4 + 2 for "x" and 4 + 6 for "abcde",
    // which makes 26.
    ASSERT_EQ(bytes.size(), 4u + 26u);
    // The table holds nothing else yet, so no collision can have moved the name from the slot its
    // hash gives.
    const uint32_t slot = exportHashName("x") % kExportSlots;
    EXPECT_EQ(bytes, file_of(1, {record(slot, kTagInt, 0xFFFFFFF9u, "", "x", "abcde")}));

    // A string record carries its text with the NUL; records follow the table's slot order.
    ASSERT_EQ(exportDeclareVariable(p, "s"), 0);
    ASSERT_EQ(exportSetString("s", "hi"), 0);
    const uint32_t s_slot = exportHashName("s") % kExportSlots;
    const auto x = record(slot, kTagInt, 0xFFFFFFF9u, "", "x", "abcde");
    const auto s = record(s_slot, kTagDynString, 0, "hi", "s", "abcde");
    EXPECT_EQ(save(), s_slot < slot ? file_of(2, {s, x}) : file_of(2, {x, s}));
}

TEST_F(SavedExportsTest, SavedTableComesBackAndKeepsItsOwners)
{
    ScriptProgram* a = owner("a.int");
    ScriptProgram* b = owner("b.int");
    float f = -3.25f;
    uint32_t bits;
    // The table takes a float as its raw bits; memcpy copies them without breaking the aliasing
    // rules.
    std::memcpy(&bits, &f, 4);
    ASSERT_EQ(exportDeclareVariable(a, "count"), 0);
    ASSERT_EQ(exportSetValue("count", kTagInt, 42, nullptr), 0);
    ASSERT_EQ(exportDeclareVariable(a, "speed"), 0);
    ASSERT_EQ(exportSetValue("speed", kTagFloat, bits, nullptr), 0);
    ASSERT_EQ(exportDeclareVariable(b, "Pilot"), 0);
    ASSERT_EQ(exportSetString("Pilot", "Vorn"), 0);
    const std::vector<std::string> before = listing();
    const std::vector<uint8_t> bytes = save();

    // With the table emptied, what listing returns after the load can have come from the file
    // alone.
    exportReset();
    EXPECT_EQ(load_bytes(bytes), 0);
    EXPECT_EQ(listing(), before);
    // One input request per record: three variables, three requests.
    EXPECT_EQ(input_requests(), 3);
    uint16_t tag;
    uint32_t value;
    const char* text;
    // Lookup ignores case, so "pilot" finds "Pilot".
    ASSERT_EQ(exportFindVariable("pilot", &tag, &value, &text), 1);
    EXPECT_EQ(tag, kTagDynString);
    EXPECT_STREQ(text, "Vorn");
    // The owners came back: only the owner may declare again (which resets to 0).
    EXPECT_EQ(exportDeclareVariable(a, "Pilot"), 1);
    EXPECT_EQ(exportDeclareVariable(b, "Pilot"), 0);
    EXPECT_EQ(exportDeclareVariable(a, "speed"), 0);
}

TEST_F(SavedExportsTest, LoadingMergesIntoTheTable)
{
    ScriptProgram* other = owner("other.int");
    ASSERT_EQ(exportDeclareVariable(other, "keep"), 0);
    ASSERT_EQ(exportSetValue("keep", kTagInt, 5, nullptr), 0);
    ASSERT_EQ(exportDeclareVariable(other, "shared"), 0);
    ASSERT_EQ(exportSetString("shared", "old"), 0);

    // Records are matched by name, ignoring case, not by their slot: SHARED with slot 9999 lands
    // on the existing shared and turns its string into the int 9.
    const auto bytes = file_of(2, {record(9999, kTagInt, 9, "", "SHARED", "a.int"),
                                   record(0, kTagDynString, 0, "new text", "fresh", "a.int")});
    EXPECT_EQ(load_bytes(bytes), 0);
    EXPECT_EQ(input_requests(), 2);
    // Absent from the file: untouched. Owned by another program: overwritten, owner kept.
    EXPECT_EQ(listing(), (std::vector<std::string>{"fresh:STR:'new text'", "keep:INT:5", "shared:INT:9"}));
    EXPECT_EQ(exportDeclareVariable(owner("a.int"), "shared"), 1);
    EXPECT_EQ(exportDeclareVariable(other, "shared"), 0);
}

TEST_F(SavedExportsTest, DamagedFilesKeepWhatCameBeforeTheDamage)
{
    const auto first = record(1, kTagInt, 1, "", "first", "a.int");
    const auto second = record(2, kTagDynString, 0, "two", "second", "a.int");
    const auto whole = file_of(2, {first, second});
    // Every cut short of the whole file fails; the first record survives once it is complete.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        exportReset();
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(load_bytes(part), 1) << cut;
        // first takes 30 bytes: 4 + 2 + 4, then 4 + 6 for each of its two texts. With the count in
        // front it is complete from cut 34 on; cuts 34 to 68 lose some or all of second's 35
        // bytes.
        const bool has_first = cut >= 4 + first.size();
        EXPECT_EQ(listing(), has_first ? std::vector<std::string>{"first:INT:1"} : std::vector<std::string>{}) << cut;
    }

    // The load must return 1 for each row, and merged is what the table holds all the same. A
    // record without a name is passed over and the one after it still goes in; a stray byte at the
    // end fails a load whose record was merged.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> merged;
    };
    std::vector<uint8_t> huge_name = first;
    // Offset 10 is slot, tag and a four-byte value, which fits an int record. In the string record
    // below, the text's length follows the tag directly, at offset 6.
    bytes_put_le32(huge_name.data() + 10, 0xFFFFFFF0u);  // the name's length
    std::vector<uint8_t> huge_text = second;
    bytes_put_le32(huge_text.data() + 6, 0x7FFFFFFFu);  // the string's length
    const Case cases[] = {
        {"count beyond the records", file_of(0xFFFFFFFFu, {first}), {"first:INT:1"}},
        {"name length beyond the file", file_of(2, {second, huge_name}), {"second:STR:'two'"}},
        {"text length beyond the file", file_of(2, {first, huge_text}), {"first:INT:1"}},
        {"bytes after the last record",
         [&] {
             auto b = file_of(1, {first});
             b.push_back(0);
             return b;
         }(),
         {"first:INT:1"}},
        {"a record without a name", file_of(2, {record(0, kTagInt, 3, "", "", "a.int"), first}), {"first:INT:1"}},
    };
    for (const Case& c : cases) {
        exportReset();
        input_requests() = 0;
        EXPECT_EQ(load_bytes(c.bytes), 1) << c.what;
        EXPECT_EQ(listing(), c.merged) << c.what;
        // The limit shows that the load stops at the damage: following a claimed count of
        // 0xFFFFFFFF would make over four billion requests.
        EXPECT_LE(input_requests(), 2) << c.what;
    }
}

TEST_F(SavedExportsTest, NamesAreCutAndTextsEndAtTheirNul)
{
    const std::string long_name(40, 'n');
    auto r = record(0, kTagDynString, 0, "ab", long_name, "a.int");
    // A string whose length claims more than its NUL: the text stops at the NUL.
    auto text = record(0, kTagString, 0, "cd", "t", "a.int");
    // Slot and tag (6), length (4) and "cd" with its NUL (3) put the extra bytes at offset 13, and
    // the length grows from 3 to 5. The load has to step over all five bytes to find the name
    // behind them.
    text.insert(text.begin() + 6 + 4 + 3, {'x', 'y'});
    bytes_put_le32(text.data() + 6, 5);
    EXPECT_EQ(load_bytes(file_of(2, {r, text})), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{std::string(31, 'n') + ":STR:'ab'", "t:STR:'cd'"}));
    uint16_t tag;
    uint32_t value;
    ASSERT_EQ(exportFindVariable("t", &tag, &value, nullptr), 1);
    // A record tagged kTagString comes back as kTagDynString, the tag that exportSetString gives
    // too.
    EXPECT_EQ(tag, kTagDynString);
}

TEST_F(SavedExportsTest, FullTableSkipsNewNamesButStillSetsKnownOnes)
{
    ScriptProgram* p = owner("a.int");
    for (int i = 0; i < kExportSlots; ++i) {
        ASSERT_EQ(exportDeclareVariable(p, ("v" + std::to_string(i)).c_str()), 0);
    }
    // A name that finds no room does not count as damage, so the result is 0. v7 belongs to a.int
    // although its record names b.int, and is set anyway.
    EXPECT_EQ(load_bytes(
                  file_of(2, {record(0, kTagInt, 1, "", "absent", "a.int"), record(0, kTagInt, 8, "", "v7", "b.int")})),
              0);
    uint16_t tag;
    uint32_t value;
    EXPECT_EQ(exportFindVariable("absent", &tag, &value, nullptr), 0);
    ASSERT_EQ(exportFindVariable("v7", &tag, &value, nullptr), 1);
    EXPECT_EQ(value, 8u);
}

TEST_F(SavedExportsTest, FailedWriteIsReported)
{
    ScriptProgram* p = owner("a.int");
    ASSERT_EQ(exportDeclareVariable(p, "x"), 0);
    // Leaves a file on disk for the read-only open that follows.
    save();
    DbFile* readonly = db_fopen("saveg00.sav", "rb");
    ASSERT_NE(readonly, nullptr);
    // The handle was opened with "rb", so writing through it fails; the save reports that as 1,
    // the same result as for a null file.
    EXPECT_EQ(exportSaveVariables(readonly), 1);
    db_fclose(readonly);
    EXPECT_EQ(exportSaveVariables(nullptr), 1);
    EXPECT_EQ(exportLoadVariables(nullptr), 1);
}

}  // namespace

}  // namespace saved_exports_test
