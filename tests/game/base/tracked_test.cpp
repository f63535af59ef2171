/*
 * Tests the file wrappers that keep a record of each open file, the directory listings, and the
 * text overlays and prompt. The fixture builds a small archive and a patch directory beside it and
 * opens both as one database, so lookups and listings draw on the two sources together. Open and
 * close calls are checked through trackedOpenCount. A separate test without the fixture covers the
 * debug output target.
 */
#include "game/base/tracked.h"
#include "game/shell/overlay.h"

#include "tests/support/debug_capture.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TrackedTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        // VH_TEST_TMP overrides the base directory; without it /tmp is used.
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "tracked" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir / "patch");
        std::vector<uint8_t> file;
        ASSERT_TRUE(pack::build_archive({{"ships/zeta/a.txt", {'a'}, pack::Kind::Stored},
                                         {"ships/Alpha/b.txt", {'b'}, pack::Kind::Stored},
                                         {"maps/one.map", {'1'}, pack::Kind::Stored}},
                                        file, nullptr));
        ASSERT_TRUE(pack::write_file((dir / "data.dat").string(), file));
        // The directory beta exists only in the patch and holds no file, yet it must appear in the
        // directory listing.
        fs::create_directories(dir / "patch" / "ships" / "beta");
        fs::create_directories(dir / "patch" / "maps");
        std::ofstream(dir / "patch" / "maps" / "two.map") << "2";
        ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
    }
    void TearDown() override
    {
        // Files left open by a test belong to the database, so they are closed before it shuts
        // down.
        trackedCloseAll();
        textOverlayClear();
        promptClear();
        db_shutdown();
    }
};

TEST_F(TrackedTest, RecordsFollowOpenAndClose)
{
    DbFile* a = trackedDbOpen("maps\\one.map", "rb", __FILE__, __LINE__);
    // Opening the same file twice gives two records, so each handle is closed on its own.
    DbFile* b = trackedDbOpen("maps\\one.map", "rb", __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(trackedOpenCount(), 2);
    // A failed open leaves no record behind.
    EXPECT_EQ(trackedDbOpen("maps\\none.map", "rb", __FILE__, __LINE__), nullptr);
    EXPECT_EQ(trackedOpenCount(), 2);
    EXPECT_EQ(trackedDbClose(a), 0);
    EXPECT_EQ(trackedOpenCount(), 1);
    // Opened directly: closing it through the wrapper still closes it and touches no record.
    DbFile* direct = db_fopen("maps\\one.map", "rb");
    EXPECT_EQ(trackedDbClose(direct), 0);
    EXPECT_EQ(trackedOpenCount(), 1);
    EXPECT_EQ(trackedDbClose(b), 0);
    EXPECT_EQ(trackedOpenCount(), 0);
    EXPECT_EQ(trackedDbClose(nullptr), -1);

    const fs::path cwd = fs::current_path();
    // trackedFopen takes a path relative to the working directory, so the test moves into its
    // scratch directory. Paths that climb out with .. or start at the root are refused, and the
    // old directory is restored afterwards.
    fs::current_path(dir);
    std::FILE* log = trackedFopen("qvdbg.txt", "w", __FILE__, __LINE__);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(trackedOpenCount(), 1);
    EXPECT_EQ(trackedFclose(log), 0);
    EXPECT_EQ(trackedFopen("../escape.txt", "w", __FILE__, __LINE__), nullptr);
    EXPECT_EQ(trackedFopen("/tmp/escape.txt", "w", __FILE__, __LINE__), nullptr);
    fs::current_path(cwd);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(TrackedTest, ListsAreSortedByByteValue)
{
    int count = 0;
    char** dirs = fileListDirs("ships", &count);
    ASSERT_EQ(count, 3);
    // Archive names come back in upper case while patch names keep their own case. Sorting by byte
    // puts Z (0x5A) before b (0x62), so beta comes last, unlike in an alphabetical order that
    // ignores case.
    EXPECT_STREQ(dirs[0], "ALPHA");
    EXPECT_STREQ(dirs[1], "ZETA");
    EXPECT_STREQ(dirs[2], "beta");
    fileFreeDirList(dirs);
    char** files = fileListFiles("maps\\*.map", &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(files[0], "ONE.MAP");
    EXPECT_STREQ(files[1], "two.map");
    fileFreeFileList(files);
    // No match gives a null list and a count of 0, so there is nothing to free.
    EXPECT_EQ(fileListFiles("maps\\*.xyz", &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(TrackedTest, OverlaysAndPrompt)
{
    textOverlayPrintf(1, 2, 3, 0.5f, "%s %d", "score", 10);
    textOverlayPrintf(1, 2, 3, 0.5f, "%s", std::string(400, 'x').c_str());
    EXPECT_EQ(textOverlayCount(), 2);
    int x = 0;
    int y = 0;
    int colour = 0;
    float translucency = 0.0f;
    EXPECT_STREQ(textOverlayAt(0, &x, &y, &colour, &translucency), "score 10");
    // The 400 characters are cut to 255.
    EXPECT_EQ(std::string(textOverlayAt(1, &x, &y, &colour, &translucency)).size(), 255u);
    EXPECT_EQ(textOverlayAt(2, &x, &y, &colour, &translucency), nullptr);
    textOverlayDraw();  // drawn once, then gone
    EXPECT_EQ(textOverlayCount(), 0);

    promptRequestString("first?", 10);
    // A new request replaces the pending one, and the pointer returned is the pending question's
    // own. The requested length of 80 is limited to 47.
    const char* second = promptRequestString("second?", 80);
    EXPECT_STREQ(promptPendingQuestion(), "second?");
    EXPECT_EQ(promptPendingQuestion(), second);
    EXPECT_EQ(promptPendingLength(), 47);
    promptClear();
    EXPECT_EQ(promptPendingQuestion(), nullptr);
}

// The game's debug lines reach the chosen target, formatted; without a target they vanish.
TEST(TrackedDebug, LinesReachTheChosenTargetOnly)
{
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    EXPECT_EQ(debugPrintf("Couldn't open %s\n", "oxb.cfg"), 1);
    EXPECT_EQ(debugLog(4, "fov = %g.", 0.5), 1);
    EXPECT_EQ(testdebug::text, "Couldn't open oxb.cfg\nfov = 0.5.");
    // Debug lines are not cut at 255 characters as overlay texts are: all 600 arrive.
    const std::string longName(600, 'n');
    testdebug::text.clear();
    debugPrintf("%s", longName.c_str());
    EXPECT_EQ(testdebug::text, longName);

    // No target chosen: nothing is formatted or written.
    debug_set_output(nullptr);
    // The return value is 1 with or without a target, so it does not tell whether anything was
    // written.
    EXPECT_EQ(debugPrintf("x %d", 1), 1);
    EXPECT_EQ(debugLog(1, "y"), 1);
}

}  // namespace
