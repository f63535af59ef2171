/*
 * Writes damage files from painted models, reads them back and feeds the reader broken ones. A
 * model part stores an area number for each polygon, 1 for the first area and 0 for none, and the
 * file lists the areas followed by the polygons of each part. The database is opened on a scratch
 * folder with no archive, so the same relative names reach the files from the tests and from the
 * code under test.
 */
#include "game/ship/ship_damage_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/array.h"
#include "engine/object.h"
#include "zwk/db.h"

namespace {

class DamageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/ship_damage_file_test";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ + "/ships/scout");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir_ + "/").c_str(), 0), nullptr);
    }
    void TearDown() override
    {
        for (Object3D* part : parts_) {
            objFree(part);
        }
        db_shutdown();
    }
    // The fixture keeps the part in parts_ and frees it in TearDown; tests just borrow the
    // pointer.
    Object3D* part(int polygons)
    {
        Object3D* node = objNew();
        node->polygonCount = polygons;
        node->polygons = polygonArrayNew(polygons);
        parts_.push_back(node);
        return node;
    }
    std::string text(const std::string& name) const
    {
        std::ifstream in(dir_ + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the reader opens the file.
    void write(const std::string& name, const std::string& body) const { std::ofstream(dir_ + "/" + name) << body; }

    std::string dir_;
    std::vector<Object3D*> parts_;
};

TEST_F(DamageFileTest, PaintedAreasAreSavedAndReadBack)
{
    Object3D* hull = part(3);
    Object3D* wing = part(2);
    shipSetPolygonArea(hull, 0, 1);
    shipSetPolygonArea(hull, 2, 2);
    shipSetPolygonArea(wing, 1, 3);
    const char* first[] = {"Hull", "Warp"};
    // The null name is skipped on writing. The third area has no names at all, yet its two lines
    // are still written, so the area count and the lines agree.
    const char* second[] = {"Impulse", nullptr, "Sensors"};
    const DamageFileArea areas[] = {{first, 2}, {second, 3}, {nullptr, 0}};
    Object3D* const list[] = {hull, wing};
    const std::string name = shipDamageFileName("scout", "scout");
    EXPECT_EQ(name, "ships/scout/scout.dmg");
    ASSERT_EQ(shipWriteDamageFile(name.c_str(), areas, 3, list, 2), 0);

    // The line "0 3" means part 0 with three polygons, and their areas 1, 0 and 2 follow, the 0
    // being the polygon left unpainted.
    EXPECT_EQ(text(name), "3\n"
                          "Resources: Hull, Warp\nSystems: \n"
                          "Resources: Impulse, Sensors\nSystems: \n"
                          "Resources: \nSystems: \n"
                          "2\n"
                          "0 3\n1\n0\n2\n"
                          "1 2\n0\n3\n");

    DamageFileContents read;
    ASSERT_EQ(shipReadDamageFile(name.c_str(), &read), 0);
    ASSERT_EQ(read.areas.size(), 3u);
    EXPECT_EQ(read.areas[0], (std::vector<std::string>{"Hull", "Warp"}));
    EXPECT_EQ(read.areas[1], (std::vector<std::string>{"Impulse", "Sensors"}));
    EXPECT_TRUE(read.areas[2].empty());
    ASSERT_EQ(read.parts.size(), 2u);
    EXPECT_EQ(read.parts[0].index, 0);
    EXPECT_EQ(read.parts[0].polygonAreas, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(read.parts[1].polygonAreas, (std::vector<int>{0, 3}));
}

TEST_F(DamageFileTest, MalformedFilesAreRefusedWithoutRunningAway)
{
    struct Case {
        const char* what;
        const char* body;
    };
    // The short list promises three polygons and gives one; the area out of range is 2 where one
    // area is declared.
    const Case cases[] = {
        {"no count", "Resources: Hull\n"},
        {"negative count", "-1\n"},
        {"huge count", "99999999\n"},
        {"missing systems line", "1\nResources: Hull\n"},
        {"no part count", "0\n"},
        {"bad part line", "0\n1\n0\n"},
        {"part index past any model", "0\n1\n20200222222 0\n"},
        {"short polygon list", "1\nResources: Hull\nSystems: \n1\n0 3\n1\n"},
        {"area out of range", "1\nResources: Hull\nSystems: \n1\n0 1\n2\n"},
        {"polygon count too large", "0\n1\n0 100000000\n"},
    };
    for (const Case& c : cases) {
        write("bad.dmg", c.body);
        DamageFileContents read;
        EXPECT_EQ(shipReadDamageFile("bad.dmg", &read), -1) << c.what;
    }
    DamageFileContents read;
    EXPECT_EQ(shipReadDamageFile("missing.dmg", &read), -1);
}

TEST_F(DamageFileTest, UnwritableFileIsReported)
{
    Object3D* hull = part(1);
    Object3D* const list[] = {hull};
    // SetUp made ships/scout but not this folder, and the writer does not create it.
    EXPECT_EQ(shipWriteDamageFile("ships/nofolder/nofolder.dmg", nullptr, 0, list, 1), -1);
}

}  // namespace
