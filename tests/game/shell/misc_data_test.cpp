/*
 * Checks how a mission's files are copied into the data directory, how the mission's own database
 * is selected, and how big-endian numbers are read from a database file. Each test runs in a fresh
 * scratch directory with a database opened over it, sets a mission number and then calls the
 * update, which does the copying. Debug output is captured as text, since some outcomes, such as
 * reusing old copies, are reported there.
 */
#include "game/base/misc.h"

#include "tools/pack.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "tests/support/scratch.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that zero bytes and line ends arrive unchanged. A file that cannot be
// opened gives an empty string, which then fails the comparison with the expected contents.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MissionDataTest : public ::testing::Test {
protected:
    fs::path dir;
    DbDatabase* main_db = nullptr;

    void SetUp() override
    {
        dir = testtmp::freshDir("misc_data");
        main_db = db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0);
        ASSERT_NE(main_db, nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        // The mission data is removed before the database layer shuts down, and the debug output
        // is restored last, so messages from both steps still go to the capture.
        miscRemoveMissionData();
        db_shutdown();
        debug_set_output(nullptr);
    }
};

TEST_F(MissionDataTest, CopiesTheMissionFilesOnceAndRemembersTheMission)
{
    testtmp::writeFile(dir / "sounds" / "M07" / "m07a.acm", "voice a");
    // Far larger than its neighbours, so a copy that stopped early would show in the comparison.
    testtmp::writeFile(dir / "sounds" / "M07" / "m07b.acm", std::string(200000, 'b'));
    testtmp::writeFile(dir / "sounds" / "M07" / "m07.dat", "data");
    testtmp::writeFile(dir / "data" / "stale.acm", "old mission");

    miscSetCurrentMission(7);
    miscUpdateMissionData();
    EXPECT_EQ(read_text(dir / "data" / "m07b.acm"), std::string(200000, 'b'));
    EXPECT_EQ(read_text(dir / "data" / "m07.dat"), "data");
    EXPECT_FALSE(fs::exists(dir / "data" / "stale.acm")) << "another mission's files go";
    // The number is saved as four bytes, highest first. The length is given explicitly because the
    // text starts with zero bytes and would otherwise be taken as empty.
    EXPECT_EQ(read_text(dir / "data" / "mission.num"), std::string("\0\0\0\7", 4));
    EXPECT_NE(testdebug::text.find("Copying mission 7 data files "), std::string::npos);

    // The same mission again finds its saved number where it was written.
    testtmp::writeFile(dir / "data" / "m07a.acm", "already here");
    // Cleared so that the message found below can come only from the second update.
    testdebug::text.clear();
    miscUpdateMissionData();
    EXPECT_NE(testdebug::text.find("Using old data, saved number 7, currentMissionNumber 7"), std::string::npos);
    EXPECT_EQ(read_text(dir / "data" / "m07a.acm"), "already here") << "existing copies are kept";

    miscRemoveMissionData();
    EXPECT_FALSE(fs::exists(dir / "data" / "m07a.acm"));
    EXPECT_FALSE(fs::exists(dir / "data" / "mission.num"));
    EXPECT_EQ(miscGetCurrentMission(), -1);
}

TEST_F(MissionDataTest, MissionDatabaseIsSelectable)
{
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(pack::build_archive({pack::Input{"only.txt", {'m', 'i', 's', 's'}}}, file, &error)) << error;
    fs::create_directories(dir / "sounds" / "M03");
    ASSERT_TRUE(pack::write_file((dir / "sounds" / "M03" / "M03.DAT").string(), file));

    miscSetCurrentMission(3);
    miscUpdateMissionData();
    // The update leaves the main database current. db_file_info returns nonzero for a name it
    // cannot find, so only.txt, which exists only in the mission's archive, is missing until path
    // 1 is selected.
    EXPECT_EQ(db_get_current_database(), main_db);
    DbEntry info{};
    EXPECT_NE(db_file_info("only.txt", &info), 0);
    miscSelectDataPath(1);
    EXPECT_NE(db_get_current_database(), main_db);
    EXPECT_EQ(db_file_info("only.txt", &info), 0);
    miscSelectDataPath(0);
    EXPECT_EQ(db_get_current_database(), main_db);
}

TEST_F(MissionDataTest, BigEndianReaders)
{
    // The reads below take 1, 2, 4, 4 and 1 bytes, which uses up all 12 and leaves the file at its
    // end. The explicit length keeps the zero bytes inside the string.
    testtmp::writeFile(dir / "numbers.bin", std::string("\x81\x12\x34\x3f\x80\x00\x00\xff\xff\xff\xfe\x07", 12));
    DbFile* file = db_fopen("numbers.bin", "rb");
    ASSERT_NE(file, nullptr);
    // The byte comes back unsigned: 0x81 is 129, not -127.
    EXPECT_EQ(fileReadByte(file), 0x81);
    EXPECT_EQ(fileReadShort(file), 0x1234);
    EXPECT_FLOAT_EQ(fileReadFloat(file), 1.0f);
    EXPECT_EQ(fileReadInt(file), -2);
    EXPECT_EQ(fileReadByte(file), 7);
    testdebug::text.clear();
    // Past the end the two readers differ: the short gives -1 with a debug message, the int gives
    // 0.
    EXPECT_EQ(fileReadShort(file), -1);
    EXPECT_EQ(fileReadInt(file), 0);
    EXPECT_NE(testdebug::text.find("fileReadShort: end of file"), std::string::npos);
    db_fclose(file);
}

}  // namespace
