#include "game/ui/loadsave.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "tests/support/debug_capture.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct LoadSaveTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "loadsave" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        trackedCloseAll();
        db_shutdown();
    }
    void write(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    static std::vector<std::string> strings(char** list, int count)
    {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(list[i]);
        }
        return out;
    }
};

TEST_F(LoadSaveTest, ColonListTakesLinesInFileOrder)
{
    // The numbers before the colons are not slot numbers: names come by position.
    write("savegame.sav", "5:Fifth\r\n3:Third: with a colon\nno colon here\n9:\n");
    char** values = nullptr;
    char** keys = nullptr;
    int count = -1;
    EXPECT_EQ(colonListRead("savegame.sav", &values, &keys, &count, 0), 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(strings(values, count), (std::vector<std::string>{"Fifth", "Third: with a colon", ""}));
    EXPECT_EQ(strings(keys, count), (std::vector<std::string>{"5", "3", "9"}));
    EXPECT_NE(testdebug::text.find("bad line in mission file 'no colon here'"), std::string::npos);
    colonListFree(values, count);
    colonListFree(keys, count);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(LoadSaveTest, ColonListChecksKeysAsFilesAndSurvivesAMissingList)
{
    write("missions.txt", "demo.int:The demo\nabsent.int:Nowhere\n");
    // The key is looked for where the data paths put its kind of file.
    std::string where = mainResolvePath("demo.int");
    std::replace(where.begin(), where.end(), '\\', '/');
    fs::create_directories((dir / where).parent_path());
    std::ofstream(dir / where) << "x";
    char** values = nullptr;
    char** keys = nullptr;
    int count = 0;
    ASSERT_EQ(colonListRead("missions.txt", &values, &keys, &count, 1), 1);
    EXPECT_STREQ(keys[0], "demo.int");
    EXPECT_STREQ(values[0], "The demo");
    colonListFree(values, count);
    colonListFree(keys, count);

    // Values only: the keys are not looked at.
    ASSERT_EQ(colonListRead("missions.txt", &values, nullptr, &count, 1), 2);
    colonListFree(values, count);

    values = reinterpret_cast<char**>(1);
    EXPECT_EQ(colonListRead("none.sav", &values, nullptr, &count, 0), 0);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(LoadSaveTest, LongLinesAreReadInPieces)
{
    // The reader's buffer holds 127 characters: the rest of a longer line is a line of its own.
    write("savegame.sav", "0:" + std::string(140, 'n') + "\n1:Next\n");
    char** values = nullptr;
    int count = 0;
    ASSERT_EQ(colonListRead("savegame.sav", &values, nullptr, &count, 0), 2);
    EXPECT_EQ(std::string(values[0]).size(), 125u);
    EXPECT_STREQ(values[1], "Next");
    EXPECT_NE(testdebug::text.find("bad line in mission file 'nnnnnnnnnnnnnnn'"), std::string::npos);
    colonListFree(values, count);
}

}  // namespace
