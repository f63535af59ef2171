/*
 * Runs the encyclopedia over small index and database files written to a scratch patch folder,
 * plus one pass over the demo data. A fixture test writes its files, creates a library, attaches
 * the index with librarySetDatabaseLocation, and then asks for topics or entries. The index only
 * maps topics to file names; a database file is read when its topic is looked up, so a test can
 * rewrite it between lookups. Debug output goes to a shared capture buffer, which lets the tests
 * check the reported errors as well as the return values.
 */
#include "game/station/encyclopedia.h"

#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test starts with an empty capture buffer, fresh files and layout 0, under which the index
// is named indexe.dbi.
class LibraryDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testtmp::freshDir("library_db");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir_));
        strmgrInit();
        keyboard_set_layout(0);
        // The current output function is kept before capture replaces it, so that TearDown can put
        // it back.
        saved_ = debug_get_output();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
    }

    // Libraries go before the string manager because their topics hold references in it. The
    // layout is set back because one test switches it to 1, which changes the file names that are
    // read.
    void TearDown() override
    {
        libraryFreeAll();
        strmgrFree();
        keyboard_set_layout(0);
        debug_set_output(saved_);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }

    void write(const std::string& name, const std::string& text)
    {
        testtmp::writeFile(dir_ / "patch" / "library" / name, text);
    }

    // Copies the topics into strings, so a result stays valid when the library later rebuilds its
    // list. A null list gives an empty vector, and the starting count of -1 is then never used as
    // a length.
    static std::vector<std::string> topics(const char* library)
    {
        int count = -1;
        const char* const* list = libraryGetTopics(library, &count);
        return list != nullptr ? std::vector<std::string>(list, list + count) : std::vector<std::string>{};
    }

    // Searches everything captured since the last clear, so a message from an earlier step of the
    // same test also matches.
    static bool said(const std::string& text) { return testdebug::text.find(text) != std::string::npos; }

    std::filesystem::path dir_;
    DebugOutputFn saved_ = nullptr;
};

// Mixes keyword case, padding, line endings and a quoted name containing a comma. The text runs
// over several lines and stops at the blank one, so "not read" must not appear in the entry.
const char* kAlpha =
    "Topic: \"Alpha\"\n"
    "type: ship\n"
    "data:  alpha.saf\n"
    "crossref: \"Beta, the second\" junk, Gamma,Delta\n"
    "text:  First line\r\n"
    "second part\n"
    "   indented   \n"
    "\n"
    "not read\n";

TEST_F(LibraryDbTest, IndexLinesGiveTopicsAndBadLinesAreSkipped)
{
    // Seven lines, of which four give topics. The line without a colon, the blank line and the one
    // with no file name are each reported and skipped, and reading goes on after them.
    write("indexe.dbi", "Alpha:alpha.dbe\r\n\"quoted: name\":q.dbe\nno colon here\n\nEmpty:\n\"Zed\":z.dbe\nbeta:b.dbe\n");
    ASSERT_EQ(libraryCreate("Lib"), 1);
    // Library names are compared without regard to case, so "LIB" is a duplicate and "lib" below
    // finds the same library.
    EXPECT_EQ(libraryCreate("LIB"), 0);
    ASSERT_EQ(librarySetDatabaseLocation("lib", nullptr), 1);
    // A quoted topic ends at its closing quote and a colon inside it splits the line first.
    EXPECT_EQ(topics("Lib"), (std::vector<std::string>{"Alpha", "beta", "quoted", "Zed"}));
    EXPECT_TRUE(said("Badly formed line in index no colon here"));
    EXPECT_TRUE(said("Badly formed line in index \n"));
    EXPECT_TRUE(said("Badly formed line in index Empty:")) << testdebug::text;

    EXPECT_EQ(librarySetDatabaseLocation("Nowhere", nullptr), 0);
    EXPECT_TRUE(said("librarySetDatabaseLocation: Couldn't find library Nowhere"));
    // Here the library exists but its index does not: the call returns 0, names the full path it
    // tried, and leaves the topic list empty.
    ASSERT_EQ(libraryCreate("Other"), 1);
    EXPECT_EQ(librarySetDatabaseLocation("Other", "sub"), 0);
    EXPECT_TRUE(said("librarySetDatabaseLocation: Couldn't find index file library\\sub\\indexe.dbi")) << testdebug::text;
    EXPECT_EQ(topics("Other"), std::vector<std::string>{});
}

TEST_F(LibraryDbTest, DatabaseFileIsReadIntoTheEntry)
{
    write("indexe.dbi", "Alpha:alpha.dbe\nPlain:plain.dbe\nOdd:odd.dbe\n");
    write("alpha.dbe", kAlpha);
    write("plain.dbe", "topic:plain\ntype: None\nDATA: ignored\ncrossref:\ntext: just this\n");
    write("odd.dbe", "topic: Odd\ntype: sound\ndata: x\ncrossref:  \ntext:\n");
    libraryCreate("L");
    ASSERT_EQ(librarySetDatabaseLocation("L", nullptr), 1);

    const LibraryEntry* e = libraryGetEntry("l", "ALPHA");
    ASSERT_NE(e, nullptr) << testdebug::text;
    EXPECT_EQ(e->type, kLibTypeShip);
    EXPECT_STREQ(e->data, "alpha.saf");
    EXPECT_STREQ(e->text, "First line second part   indented");
    // Quotes protect the comma in the first name, "junk" between the closing quote and the next
    // comma is dropped, and the space before Gamma is trimmed, which leaves three names.
    ASSERT_EQ(e->crossrefCount, 3);
    EXPECT_STREQ(e->crossrefs[0], "Beta, the second");
    EXPECT_STREQ(e->crossrefs[1], "Gamma");
    EXPECT_STREQ(e->crossrefs[2], "Delta");

    // The disk entry is the library's one record: the next lookup replaces it.
    const LibraryEntry* plain = libraryGetEntry("L", "plain");
    EXPECT_EQ(plain, e);
    EXPECT_EQ(plain->type, kLibTypeNone);
    // Type none may carry a data line, as here, but its value is not kept.
    EXPECT_EQ(plain->data, nullptr);
    EXPECT_EQ(plain->crossrefCount, 0);
    EXPECT_STREQ(plain->text, "just this");

    // An unknown type word is type 0 but still has its data line.
    const LibraryEntry* odd = libraryGetEntry("L", "odd");
    ASSERT_NE(odd, nullptr) << testdebug::text;
    EXPECT_EQ(odd->type, kLibTypeNone);
    EXPECT_STREQ(odd->text, "");

    int count = -1;
    char* const* refs = libraryGetCrossrefs("L", "alpha", &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(refs[2], "Delta");
    // An entry without cross-references gives a null list and sets the count to 0, overwriting the
    // 3 from the call before.
    EXPECT_EQ(libraryGetCrossrefs("L", "plain", &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(LibraryDbTest, BadDatabaseFilesFailTheLookup)
{
    struct Case {
        const char* file;
        const char* message;
    };
    // Lines are expected in the order topic, type, data, crossref, text, and each case breaks one
    // step. Type none needs no data line, so the fifth case fails at crossref; the last file ends
    // early, so the line read is empty.
    const Case cases[] = {
        {"topic: Other\ntype: none\ncrossref:\ntext: x\n", "Error, topic T not equal to topic Other in database file"},
        {"title: T\n", "Badly formed database: read title: T, expected topic"},
        {"topic: T\nkind: ship\n", "expected type"},
        {"topic: T\ntype: image\ncrossref: a\n", "read crossref: a, expected data"},
        {"topic: T\ntype: none\ntext: a\n", "expected crossref"},
        {"topic: T\ntype: none\ncrossref: a\n", "read , expected text"},
    };
    write("indexe.dbi", "T:t.dbe\nGone:gone.dbe\n");
    libraryCreate("L");
    librarySetDatabaseLocation("L", nullptr);
    for (const Case& c : cases) {
        // The index stays loaded while the file behind T changes, so each lookup has to read the
        // disk again.
        write("t.dbe", c.file);
        // Without this a message from the previous case could satisfy the check.
        testdebug::text.clear();
        EXPECT_EQ(libraryGetEntry("L", "T"), nullptr) << c.file;
        EXPECT_TRUE(said(c.message)) << testdebug::text;
    }
    // Gone is in the index but its file does not exist, which is reported; the two lookups after
    // it fail earlier, on an unknown topic and an unknown library.
    EXPECT_EQ(libraryGetEntry("L", "Gone"), nullptr);
    EXPECT_TRUE(said("findDiskEntry: Couldn't find database file library\\gone.dbe"));
    EXPECT_EQ(libraryGetEntry("L", "missing"), nullptr);
    EXPECT_EQ(libraryGetEntry("NoLib", "T"), nullptr);
    // The failed reads above must also have closed what they opened.
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(LibraryDbTest, LanguageLetterPicksTheIndexAndTheDatabaseFiles)
{
    // The index names alpha.dbe, yet under layout 1 alpha.dbf is read: the last letter of the name
    // is replaced by the language letter. The English file is there to show a wrong choice.
    write("indexf.dbi", "Alpha:alpha.dbe\n");
    write("alpha.dbf", "topic: Alpha\ntype: none\ncrossref:\ntext: en francais\n");
    write("alpha.dbe", "topic: Alpha\ntype: none\ncrossref:\ntext: in English\n");
    // Must come before the location is set, since that call picks the index by its language
    // letter.
    keyboard_set_layout(1);
    libraryCreate("L");
    ASSERT_EQ(librarySetDatabaseLocation("L", nullptr), 1);
    const LibraryEntry* e = libraryGetEntry("L", "Alpha");
    ASSERT_NE(e, nullptr) << testdebug::text;
    EXPECT_STREQ(e->text, "en francais");

    // With a location the index and the database files are looked for in that folder.
    write("more/indexf.dbi", "Beta:beta.dbx\n");
    write("more/beta.dbf", "topic: Beta\ntype: image\ndata: b.pcx\ncrossref:\ntext: b\n");
    ASSERT_EQ(librarySetDatabaseLocation("L", "more"), 1);
    e = libraryGetEntry("L", "beta");
    ASSERT_NE(e, nullptr) << testdebug::text;
    EXPECT_EQ(e->type, kLibTypeImage);
    // A second location adds its topics to those already loaded instead of replacing them.
    EXPECT_EQ(topics("L"), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(LibraryDbTest, AddedEntriesHideTheIndexTopicAndTheListFollowsEveryChange)
{
    write("indexe.dbi", "Alpha:alpha.dbe\nBeta:b.dbe\n");
    write("alpha.dbe", kAlpha);
    libraryCreate("L");
    librarySetDatabaseLocation("L", nullptr);
    EXPECT_EQ(libraryAddEntry("Missing", "x", "t", nullptr, 0), 0);

    ASSERT_EQ(libraryAddEntry("L", "ALPHA", "mine", "pic.pcx", kLibTypeImage), 1);
    // The added entry takes the place of the index topic of the same name, whatever its case, and
    // the list shows the added spelling.
    EXPECT_EQ(topics("L"), (std::vector<std::string>{"ALPHA", "Beta"}));
    const LibraryEntry* e = libraryGetEntry("L", "alpha");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->text, "mine");
    EXPECT_EQ(e->type, kLibTypeImage);
    EXPECT_EQ(libraryAddCrossref("L", "alpha", "Beta"), 1);
    EXPECT_EQ(libraryAddCrossref("L", "nope", "Beta"), 0);
    // The pointer fetched before libraryAddCrossref sees the new reference, so an added entry is
    // changed in place.
    ASSERT_EQ(e->crossrefCount, 1);

    // Replacing keeps one entry; a type without data is no type.
    ASSERT_EQ(libraryAddEntry("L", "alpha", "again", nullptr, kLibTypeShip), 1);
    e = libraryGetEntry("L", "Alpha");
    EXPECT_STREQ(e->text, "again");
    EXPECT_EQ(e->type, kLibTypeNone);
    EXPECT_EQ(e->crossrefCount, 0);

    // Deleting brings the disk entry back to lookups while the list keeps it hidden; the list is
    // rebuilt although the entry count returns to what it was.
    ASSERT_EQ(libraryAddEntry("L", "Gamma", "g", nullptr, 0), 1);
    EXPECT_EQ(topics("L"), (std::vector<std::string>{"ALPHA", "Beta", "Gamma"}));
    ASSERT_EQ(libraryDeleteEntry("L", "gamma"), 1);
    ASSERT_EQ(libraryAddEntry("L", "Delta", "d", nullptr, 0), 1);
    EXPECT_EQ(topics("L"), (std::vector<std::string>{"ALPHA", "Beta", "Delta"}));
    ASSERT_EQ(libraryDeleteEntry("L", "alpha"), 1);
    // Only the disk topic is left under this name, and deleting works on added entries alone.
    EXPECT_EQ(libraryDeleteEntry("L", "alpha"), 0);
    EXPECT_EQ(topics("L"), (std::vector<std::string>{"Beta", "Delta"}));
    e = libraryGetEntry("L", "alpha");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->text, "First line second part   indented");
}

TEST_F(LibraryDbTest, UnloadReleasesEveryStringAndClosesTheGap)
{
    write("indexe.dbi", "Alpha:alpha.dbe\n");
    // Longer than a library name may be; it is stored cut, so the name of 31 letters below
    // collides with it.
    const std::string longName(40, 'n');
    ASSERT_EQ(libraryCreate(longName.c_str()), 1);
    EXPECT_EQ(libraryCreate(std::string(31, 'n').c_str()), 0);  // the cut name is taken
    ASSERT_EQ(libraryCreate("A"), 1);
    ASSERT_EQ(libraryCreate("B"), 1);
    librarySetDatabaseLocation("A", nullptr);
    libraryAddEntry("A", "Mine", "t", nullptr, 0);
    libraryAddEntry("B", "Mine", "t", nullptr, 0);
    // Adding a string that is already there returns its id and takes one more reference, which
    // belongs to the test. Alpha therefore counts 2 (A's index and the test) and Mine counts 3 (A,
    // B and the test).
    const int topic = strmgrAddString("Alpha");
    const int mine = strmgrAddString("Mine");
    EXPECT_EQ(strmgrRefCount(topic), 2);
    EXPECT_EQ(strmgrRefCount(mine), 3);

    EXPECT_EQ(libraryUnload("a"), 1);
    EXPECT_EQ(libraryUnload("a"), 0);
    EXPECT_EQ(strmgrRefCount(topic), 1);
    EXPECT_EQ(strmgrRefCount(mine), 2);
    EXPECT_EQ(libraryCount(), 2);
    // B was created after A, so finding it with its topic intact shows that the remaining
    // libraries were moved up correctly.
    EXPECT_EQ(topics("B"), std::vector<std::string>{"Mine"});
    libraryResetAll();
    EXPECT_EQ(libraryCount(), 0);
    // Only the test's own reference is left.
    EXPECT_EQ(strmgrRefCount(mine), 1);
}

// Works without the fixture, so it opens the demo database and sets up the string manager itself,
// then releases them in the same order as TearDown.
TEST(LibraryDemoTest, EveryDemoTopicReads)
{
    const std::filesystem::path folder = testtmp::layOutDemo("library_demo");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(testtmp::openDemoDatabase(folder));
    strmgrInit();
    ASSERT_EQ(libraryCreate("MeridianLib"), 1);
    ASSERT_EQ(librarySetDatabaseLocation("MeridianLib", nullptr), 1);
    int count = 0;
    const char* const* list = libraryGetTopics("MeridianLib", &count);
    const std::vector<std::string> topics(list, list + count);
    // Sorting ignores case: "Tarvos II" comes before "TVS Vanguard", while plain byte order would
    // put the capital V first.
    EXPECT_EQ(topics, (std::vector<std::string>{"Engine Room", "Nav Beacon", "Patrol Orders", "Tarvos II", "TVS Vanguard",
                                                "Vesk Reach"}));
    std::vector<int32_t> types;
    for (const std::string& topic : topics) {
        const LibraryEntry* e = libraryGetEntry("MeridianLib", topic.c_str());
        ASSERT_NE(e, nullptr) << topic;
        EXPECT_GT(e->crossrefCount, 0) << topic;
        // The type is copied out at once because the next lookup overwrites the shared disk
        // record.
        types.push_back(e->type);
    }
    EXPECT_EQ(types, (std::vector<int32_t>{kLibTypeMovie, kLibTypeImage, kLibTypeNone, kLibTypePlanet, kLibTypeShip,
                                           kLibTypeSystem}));
    libraryFreeAll();
    strmgrFree();
    testtmp::closeDemoDatabase();
}

}  // namespace
