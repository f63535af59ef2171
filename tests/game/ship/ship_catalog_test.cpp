/*
 * Packs a handful of made-up ship files into a real archive, opens it as the database and checks
 * the list the ship catalog builds from it. Each test calls open() before shipCatalogInit(), since
 * the catalog finds its ships through the open database. The tests then read the parallel arrays
 * of names, files and folders, where one index stands for one ship. TearDown works in the reverse
 * order, catalog first and database after it.
 */
#include "game/ship/ship_catalog.h"

#include "game/ai/ship_ais.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship_module.h"
#include "tests/support/scratch.h"
#include "tools/pack.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

struct ShipCatalogTest : ::testing::Test {
    fs::path dir;
    // Returns void because the ASSERT macros leave the function they stand in with a bare return.
    // The patch folder is made before the database is opened, which is given its path.
    void open(const std::vector<pack::Input>& entries)
    {
        dir = testtmp::freshDir("shipcatalog");
        fs::create_directories(dir / "patch");
        std::vector<uint8_t> file;
        ASSERT_TRUE(pack::build_archive(entries, file, nullptr));
        ASSERT_TRUE(pack::write_file((dir / "data.dat").string(), file));
        ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
    }
    void TearDown() override
    {
        // Has to cope with a catalog that is already shut down, as in the first test, and with one
        // never started in this process, as in the last.
        shipCatalogShutdown();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

TEST_F(ShipCatalogTest, ListsEveryFileSortedByDisplayName)
{
    // Sorted without regard to case this gives PLAIN, Twin, TWIN, zebra cruiser. The text file in
    // ships/beta has a valid name line but is no .shp file, so five entries make four ships.
    open({{"ships/alpha/zulu.shp", bytesOf("Class: X\nName:   zebra cruiser  \r\n"), pack::Kind::Stored},
          {"ships/alpha/plain.shp", bytesOf("name: lower case is not a name line\n"), pack::Kind::Stored},
          {"ships/beta/b1.shp", bytesOf("Name:Twin\n"), pack::Kind::Stored},
          {"ships/beta/b2.shp", bytesOf("Name: TWIN\n"), pack::Kind::Stored},
          {"ships/beta/notes.txt", bytesOf("Name: not a ship\n"), pack::Kind::Stored}});
    shipCatalogInit();
    ASSERT_EQ(shipCatalogGetCount(), 4);
    const char* const* names = shipCatalogGetNames();
    const char* const* files = shipCatalogGetFiles();
    EXPECT_STREQ(names[0], "PLAIN") << "no name line: the base name";
    // Equal names (case aside) keep their listing order.
    EXPECT_STREQ(names[1], "Twin");
    EXPECT_STREQ(files[1], "B1");
    EXPECT_STREQ(names[2], "TWIN");
    EXPECT_STREQ(names[3], "zebra cruiser  ") << "spaces after the colon go, trailing ones stay";
    EXPECT_STREQ(shipCatalogGetFolders()[3], "ALPHA");
    EXPECT_EQ(shipCatalogIndexOf("ZEBRA CRUISER  "), 3);
    EXPECT_EQ(shipCatalogIndexOf("nothing"), -1);
    EXPECT_STREQ(shipCatalogFileForName("twin"), "B1");
    EXPECT_EQ(shipCatalogFileForName("nothing"), nullptr);
    // The file is ZULU but its display name is zebra cruiser, which sorts last, hence index 3.
    EXPECT_EQ(shipCatalogFind("zulu"), 3) << "the loader finds entries by file name";
    EXPECT_EQ(shipCatalogNotScaled(0), 255);
    EXPECT_EQ(shipAIsStarted(), 1);

    int count = 0;
    const int* kinds = nullptr;
    const char* const* order = shipCatalogGetSubtargetOrder(&kinds, &count);
    ASSERT_EQ(count, 7) << "no suborder.txt: the default list";
    EXPECT_STREQ(order[0], "Phasers");
    EXPECT_STREQ(order[6], "Cloak");
    EXPECT_EQ(kinds[6], 1);
    EXPECT_EQ(trackedOpenCount(), 0);

    shipCatalogInit();
    EXPECT_EQ(shipCatalogGetCount(), 4) << "a second start does nothing";
    shipCatalogShutdown();
    EXPECT_EQ(shipCatalogGetCount(), 0);
    EXPECT_EQ(shipAIsStarted(), 0);
}

TEST_F(ShipCatalogTest, SubtargetOrderFileAndOverlongNames)
{
    std::vector<pack::Input> entries{
        {"ships/suborder.txt", bytesOf("Warp:drives\r\nHull\n"), pack::Kind::Stored},
        {"ships/averylongfolder/x.shp", bytesOf("Name: Hidden\n"), pack::Kind::Stored},
        {"ships/ok/" + std::string(45, 'f') + ".shp", bytesOf("Name: Long\n"), pack::Kind::Stored},
    };
    // More than sixty files: the first sixty are listed, the run goes on.
    for (int i = 0; i < 62; ++i) {
        entries.push_back({"ships/many/s" + std::to_string(100 + i) + ".shp", {}, pack::Kind::Stored});
    }
    open(entries);
    shipCatalogInit();
    EXPECT_EQ(shipCatalogGetCount(), kShipCatalogMax);
    EXPECT_EQ(shipCatalogIndexOf("Hidden"), -1) << "a folder longer than its field is not listed";
    EXPECT_EQ(shipCatalogIndexOf("Long"), -1) << "nor a file name longer than its field";
    int count = 0;
    const char* const* order = shipCatalogGetSubtargetOrder(nullptr, &count);
    // The text before a colon is what counts, so Warp:drives gives Warp; a line without a colon is
    // taken whole.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(order[0], "Warp");
    EXPECT_STREQ(order[1], "Hull");
    EXPECT_EQ(shipCatalogAdd(std::string(20, 'a').c_str(), "x"), -1);
}

TEST_F(ShipCatalogTest, NoShipsFolderEndsTheProgram)
{
    open({{"maps/one.map", {'1'}, pack::Kind::Stored}});
    // The call runs in a child process, so its exit does not end the test run, and TearDown still
    // happens in the parent.
    EXPECT_EXIT(shipCatalogInit(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
