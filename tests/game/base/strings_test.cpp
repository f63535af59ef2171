/*
 * Covers string tables on disk, from choosing a language file to fetching a text by base name and
 * entry number. stringsInit picks the language from the keyboard layout, and stringsGet copies the
 * text into one of four rotating buffers. Tables are written into a scratch directory that is
 * opened as the database, so the lookup takes the real file path. A last test checks the escapes
 * accepted by the tool that writes tables.
 */
#include "game/base/strings.h"

#include "tools/sdbwrite.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"
#include "tests/support/scratch.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class StringTableTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("strings");
        fs::create_directories(dir / "strings");
        // The file name is the base name plus a language code. French has two entries against five
        // in English, and there is no Italian table, which the fallback test relies on.
        ASSERT_TRUE(sdb::write((dir / "strings" / "oxb_en.SDB").string(), {"zero", "one", "two", "three", "four"}));
        ASSERT_TRUE(sdb::write((dir / "strings" / "oxb_fr.SDB").string(), {"zéro", "un"}));
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        // The layout selects the language, so it is set before stringsInit.
        keyboard_set_layout(0);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ASSERT_EQ(stringsInit(), 1);
    }
    void TearDown() override
    {
        // Tables are closed while the database they came from is still open.
        stringsClose();
        db_shutdown();
        keyboard_set_layout(0);
        debug_set_output(nullptr);
    }
};

TEST_F(StringTableTest, ReadsTheConfiguredLanguageWithEnglishFallback)
{
    EXPECT_STREQ(stringsGet("oxb_", 1), "one");
    EXPECT_STREQ(stringsGet("OXB_", 4), "four") << "base names match without regard to case";

    // The language is taken up at init, and a second init without a close is refused with 0, so
    // each change of layout goes through close and init.
    stringsClose();
    keyboard_set_layout(1);
    ASSERT_EQ(stringsInit(), 1);
    EXPECT_STREQ(stringsGet("oxb_", 1), "un");

    stringsClose();
    keyboard_set_layout(3);
    ASSERT_EQ(stringsInit(), 1);
    EXPECT_STREQ(stringsGet("oxb_", 1), "one") << "no Italian table: the English one";

    EXPECT_EQ(stringsInit(), 0);
    EXPECT_NE(testdebug::text.find("stringsInit:  FAILED.  Already inited.\n"), std::string::npos);
}

TEST_F(StringTableTest, RefusesEntriesOutsideTheTable)
{
    // With five entries, 0 to 4 are valid, so 5 is the first index past the end.
    for (int entry : {5, -1, 1000}) {
        testdebug::text.clear();
        EXPECT_EQ(stringsGet("oxb_", entry), nullptr) << entry;
        EXPECT_EQ(testdebug::text,
                  "stringsGet:  numEntries less than specified entry " + std::to_string(entry) + ".\n");
    }
    EXPECT_STREQ(stringsGet("oxb_", 0), "zero");
}

TEST_F(StringTableTest, FourRotatingBuffers)
{
    // The pointer refers to a shared buffer, so a caller must copy the text if it is to outlive
    // three further calls.
    const char* first = stringsGet("oxb_", 0);
    stringsGet("oxb_", 1);
    stringsGet("oxb_", 2);
    stringsGet("oxb_", 3);
    EXPECT_STREQ(first, "zero");
    stringsGet("oxb_", 4);
    EXPECT_STREQ(first, "four") << "the fifth text reuses the first buffer";
}

TEST_F(StringTableTest, LongTextsAreCut)
{
    ASSERT_TRUE(sdb::write((dir / "strings" / "longen.SDB").string(), {std::string(2000, 'x')}));
    const char* text = stringsGet("long", 0);
    ASSERT_NE(text, nullptr);
    // Of 2000 characters 1023 are kept, which with the terminator makes 1024 bytes.
    EXPECT_EQ(std::string(text), std::string(1023, 'x'));
}

TEST_F(StringTableTest, BadFilesAreRefused)
{
    std::vector<uint8_t> bytes = sdb::encode({"a"});
    bytes[0] = 'X';
    ASSERT_TRUE(sdb::write_file((dir / "strings" / "badmagicen.SDB").string(), bytes));
    bytes = sdb::encode({"a"});
    // Byte 7 is the low byte of the version, so the message below reports version 2.
    bytes[7] = 2;
    ASSERT_TRUE(sdb::write_file((dir / "strings" / "badversionen.SDB").string(), bytes));
    // Two bytes are too short to hold the file type, so this counts as an invalid type rather than
    // a failed open.
    ASSERT_TRUE(sdb::write_file((dir / "strings" / "shorten.SDB").string(), {'S', 'D'}));

    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"badmagic", "stringsOpen:  Invalid filetype for file strings\\badmagicen.sdb.\n"},
        {"badversion", "stringsOpen:  Invalid version (2) for file strings\\badversionen.sdb.\n"},
        {"short", "stringsOpen:  Invalid filetype for file strings\\shorten.sdb.\n"},
        {"missing", "stringsOpen:  ERROR opening strings\\missingen.sdb"},
    };
    for (const Case& c : cases) {
        testdebug::text.clear();
        EXPECT_EQ(stringsOpen(c.name), 0) << c.name;
        // Compares the start of the output, so text that follows the listed message does not
        // matter.
        EXPECT_EQ(testdebug::text.substr(0, c.message.size()), c.message);
        EXPECT_EQ(stringsGet(c.name, 0), nullptr);
    }
    // The failed opens have not disturbed the table loaded at init.
    EXPECT_STREQ(stringsGet("oxb_", 2), "two");
}

TEST_F(StringTableTest, AFourthTableTakesTheThirdSlot)
{
    ASSERT_TRUE(sdb::write((dir / "strings" / "scripten.SDB").string(), {"s"}));
    ASSERT_TRUE(sdb::write((dir / "strings" / "thirden.SDB").string(), {"3"}));
    ASSERT_TRUE(sdb::write((dir / "strings" / "fourthen.SDB").string(), {"4"}));
    // Starts again once the new files are in place. Asking for a table by name opens it on demand,
    // and opening the fourth must leave oxb_ and script readable.
    stringsClose();
    ASSERT_EQ(stringsInit(), 1);
    EXPECT_STREQ(stringsGet("third", 0), "3");
    EXPECT_STREQ(stringsGet("fourth", 0), "4");
    EXPECT_STREQ(stringsGet("oxb_", 0), "zero");
    EXPECT_STREQ(stringsGet("script", 0), "s");
}

}  // namespace

namespace {

// A hex escape needs two digits and may not be zero, and a lone backslash at the end of a line is
// an error.
TEST(SdbWriterTest, LineEscapes)
{
    struct Case {
        const char* line;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"two\\nlines\\tand\\\\", true, "two\nlines\tand\\"},
        {"caf\\xe9", true, "caf\xe9"},
        {"\\x", false, ""},
        {"\\x4", false, ""},
        {"\\x00", false, ""},
        {"\\q", false, ""},
        {"trailing\\", false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(sdb::parse_line(c.line, &text), c.ok) << c.line;
        // The output text is compared only when parsing succeeds; its content after a failure is
        // left open.
        if (c.ok) {
            EXPECT_EQ(text, c.text) << c.line;
        }
    }
}

}  // namespace
