/*
 * Checks how the polygons of a ship's model are tied to damage areas, and through those to the
 * systems a hit will hurt. Areas come from a text file in the ship's folder or from tags on the
 * model parts, and a test runs the loader, the builder or both. Results are read from two sides:
 * the area number stored on each polygon, and the polygon lists stored on each resource. Area
 * numbers start at 1, and 0 means that a polygon has no area. When both sources are used, the file
 * is read first and its polygons keep their areas.
 */
#include "game/ship/ship_damage_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/array.h"
#include "engine/object.h"
#include "game/scene/lw.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

namespace {

// A ship whose file ("scout") differs from its folder ("fleet"), with a two-part first model set
// (a triangle strip of three polygons and one of two) and the systems Hull, Warp and Sensors.
class DamageAreasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testtmp::freshDir("damage_areas");
        std::filesystem::create_directories(dir_ / "ships/fleet");
        // The scratch directory becomes the database root, so the ship's files are looked up below
        // it and not in the real game data.
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir_.string() + "/").c_str(), 0), nullptr);
        ship_ = testship::makeShip(100.0f);
        std::snprintf(ship_->folder, sizeof ship_->folder, "fleet");
        std::snprintf(ship_->fileName, sizeof ship_->fileName, "scout");
        hull_ = testship::addTop(ship_, "Hull", 0.0f);
        warp_ = testship::addTop(ship_, "Warp", 0.0f);
        // Sensors hangs below Warp and not at the top, so finding it by name shows that the lookup
        // goes down the tree.
        sensors_ = testship::addSub(warp_, "Sensors", 0.0f);
        parts_ = {part(3), part(2)};
        level_.objects = parts_.data();
        level_.objectCount = 2;
        levels_[0] = &level_;
        ship_->modelLevels = levels_;
        ship_->modelLevelCount = 1;
    }
    void TearDown() override
    {
        // The level records are members of this fixture and the parts are freed below, so the ship
        // has to let go of them before it is freed.
        ship_->modelLevels = nullptr;
        ship_->modelLevelCount = 0;
        shipFreeAll();
        shipReleaseFreed();
        for (Object3D* p : parts_) {
            objFree(p);
        }
        db_shutdown();
    }
    // Makes a part with polygon records but no geometry, which is enough because areas are kept
    // per polygon.
    static Object3D* part(int polygons)
    {
        Object3D* node = objNew();
        node->polygonCount = polygons;
        node->polygons = polygonArrayNew(polygons);
        return node;
    }
    void write(const std::string& body) const { testtmp::writeFile(dir_ / "ships/fleet/scout.dmg", body); }
    // Returns the polygon numbers the resource holds for this part, in stored order, so
    // comparisons also check the order. A part that is not listed gives an empty vector.
    static std::vector<int> listed(const Resource* r, const Object3D* object)
    {
        for (int i = 0; i < r->modelPartCount; ++i) {
            if (r->modelParts[i].object == object) {
                const ResourceModelPart& p = r->modelParts[i];
                return std::vector<int>(p.polygons, p.polygons + p.polygonCount);
            }
        }
        return {};
    }

    std::filesystem::path dir_;
    Ship* ship_ = nullptr;
    Resource* hull_ = nullptr;
    Resource* warp_ = nullptr;
    Resource* sensors_ = nullptr;
    std::vector<Object3D*> parts_;
    SceneAnimation level_{};
    SceneAnimation* levels_[1] = {};
};

TEST_F(DamageAreasTest, PolygonsJoinTheSystemsOfTheirAreas)
{
    // The body starts with the number of areas, then gives two lines for each. Next comes the
    // number of parts, and for each part a line with its index and polygon count, followed by one
    // area number per polygon. Here part 0 gets areas 1, 0 and 2 for its three polygons, and both
    // polygons of part 1 get area 1.
    write("3\n"
          "Resources: Hull, Warp\nSystems: \n"
          "Resources: Sensors, Nowhere\nSystems: \n"
          "Resources: \nSystems: \n"
          "2\n"
          "0 3\n1\n0\n2\n"
          "1 2\n1\n1\n");
    shipReadDamageAreas(ship_);
    ASSERT_EQ(ship_->damageAreaCount, 3);
    EXPECT_EQ(ship_->damageAreas[1].count, 2) << "a name that is not found keeps its slot";
    EXPECT_EQ(ship_->damageAreas[1].resources[1], nullptr);
    EXPECT_EQ(shipPolygonArea(parts_[0], 1), 0);
    EXPECT_EQ(shipPolygonArea(parts_[1], 1), 1);

    EXPECT_EQ(listed(hull_, parts_[0]), (std::vector<int>{0}));
    EXPECT_EQ(listed(hull_, parts_[1]), (std::vector<int>{0, 1}));
    EXPECT_EQ(listed(warp_, parts_[1]), (std::vector<int>{0, 1}));
    EXPECT_EQ(listed(sensors_, parts_[0]), (std::vector<int>{2}));
    // Area 2 is used by part 0 alone, so Sensors has a single part entry.
    EXPECT_EQ(sensors_->modelPartCount, 1);
    EXPECT_NE(hull_->flags & kResInModelArea, 0u);

    struct Case {
        int area;
        int has;
    };
    // Area 2 counts although one of its two names was not found. Area 3 exists but has no systems
    // and no polygons, and is reported like the missing areas 4 and -1.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(shipHasDamageArea(ship_, c.area), c.has) << c.area;
    }
    EXPECT_EQ(shipHasDamageArea(nullptr, 1), 0);
}

TEST_F(DamageAreasTest, PartsAndAreasTheShipLacksAreSkipped)
{
    // Part 7 does not exist; the file is refused at the area number 5, after part 0 was read.
    write("1\n"
          "Resources: Hull\nSystems: \n"
          "3\n"
          "7 1\n1\n"
          "0 3\n1\n1\n0\n"
          "1 2\n5\n1\n");
    shipReadDamageAreas(ship_);
    ASSERT_EQ(ship_->damageAreaCount, 1);
    EXPECT_EQ(listed(hull_, parts_[0]), (std::vector<int>{0, 1}));
    // The last polygon's area number 1 would be valid, but it comes after the refused 5, so
    // nothing of part 1 is listed.
    EXPECT_EQ(listed(hull_, parts_[1]), (std::vector<int>{}));
    EXPECT_EQ(shipPolygonArea(parts_[1], 0), 0);
}

TEST_F(DamageAreasTest, TheEditorWritesTheFileTheLoaderReads)
{
    shipSetPolygonArea(parts_[0], 2, 1);
    shipSetPolygonArea(parts_[1], 0, 2);
    Resource* first[] = {hull_};
    Resource* second[] = {warp_, sensors_};
    const DamageArea a{first, 1};
    const DamageArea b{second, 2};
    const DamageArea* areas[] = {&a, &b};
    // A return of 0 means that the file was written. The areas are passed separately here, while
    // the polygon numbers come from the model parts.
    ASSERT_EQ(shipSaveDamageAreas(ship_, areas, 2), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "ships/fleet/scout.dmg"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ships/fleet/fleet.dmg"));

    // Clearing the marks first proves that the numbers found afterwards came from the file and
    // were not left over in memory.
    shipSetPolygonArea(parts_[0], 2, 0);
    shipSetPolygonArea(parts_[1], 0, 0);
    shipReadDamageAreas(ship_);
    ASSERT_EQ(ship_->damageAreaCount, 2);
    EXPECT_EQ(shipPolygonArea(parts_[0], 2), 1);
    EXPECT_EQ(shipPolygonArea(parts_[1], 0), 2);
    // Sensors is the second system of area 2, so it must receive the polygon just as the first one
    // would.
    EXPECT_EQ(listed(sensors_, parts_[1]), (std::vector<int>{0}));
}

// Without a damage-area file the model's own tags make the areas: part 0 names Hull and Sensors,
// part 1 Warp and a system the ship lacks.
class ModelDamageAreasTest : public DamageAreasTest {
protected:
    void SetUp() override
    {
        // The base class makes the ship and the parts, so it has to run before names and tags can
        // be put on them.
        DamageAreasTest::SetUp();
        objAddAreaName(parts_[0], "Hull");
        objAddAreaName(parts_[0], "Sensors");
        objAddAreaName(parts_[1], "Warp");
        objAddAreaName(parts_[1], "Nowhere");
        // A mask bit stands for a name in the order the names were added to that part. On part 0,
        // 0x1 is Hull, 0x2 is Sensors and 0x3 is both. brokenArea is a number counted from 1, with
        // 0 for none, so 1 on part 1 means Warp.
        tag(parts_[0], 0, 0x1, 0);
        tag(parts_[0], 1, 0x3, 0);
        tag(parts_[0], 2, 0x1, 0);
        tag(parts_[1], 0, 0x0, 1);  // the broken look of Warp alone
        tag(parts_[1], 1, 0x2, 0);
    }
    static void tag(Object3D* part, int polygon, uint32_t mask, int32_t broken)
    {
        part->polygons[polygon].areaMask = mask;
        part->polygons[polygon].brokenArea = broken;
    }
    static std::vector<const Resource*> systems(const Ship* ship, int area)
    {
        // Areas count from 1 and the array from 0. The caller must pass an existing area, since 0
        // would index before the array.
        const DamageArea& a = ship->damageAreas[area - 1];
        return std::vector<const Resource*>(a.resources, a.resources + a.count);
    }
};

TEST_F(ModelDamageAreasTest, EachMaskAndBrokenAreaOfAPartIsOneAreaThatHitsReach)
{
    shipBuildModelDamageAreas(ship_);
    ASSERT_EQ(ship_->damageAreaCount, 3);
    EXPECT_EQ(systems(ship_, 1), (std::vector<const Resource*>{hull_}));
    EXPECT_EQ(systems(ship_, 2), (std::vector<const Resource*>{hull_, sensors_}));
    EXPECT_EQ(systems(ship_, 3), (std::vector<const Resource*>{warp_}));
    struct Case {
        int part;
        int polygon;
        int area;
    };
    // The last polygon names a system the ship lacks: no area.
    for (const Case& c : {Case{0, 0, 1}, Case{0, 1, 2}, Case{0, 2, 1}, Case{1, 0, 3}, Case{1, 1, 0}}) {
        EXPECT_EQ(shipPolygonArea(parts_[c.part], c.polygon), c.area) << c.part << "/" << c.polygon;
    }
    // Polygons are added area by area: area 1 brings polygons 0 and 2, then area 2 brings polygon
    // 1. That is why the list is not in rising order.
    EXPECT_EQ(listed(hull_, parts_[0]), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(listed(sensors_, parts_[0]), (std::vector<int>{1}));
    EXPECT_EQ(listed(warp_, parts_[1]), (std::vector<int>{0}));
    for (const Resource* r : {hull_, sensors_, warp_}) {
        EXPECT_NE(r->flags & kResInModelArea, 0u) << r->name;
    }

    // A hit on a polygon damages the systems of its area and no others.
    Ship* attacker = testship::makeShip(10.0f);
    sensors_->damageModifier = 0.001f;
    warp_->damageModifier = 0.001f;
    // Polygon 1 of part 0 lies in area 2, which holds Hull and Sensors. Warp is the parent of
    // Sensors, so its full efficiency shows that the hit followed the area and did not climb the
    // tree.
    shipDamageAtPolygon(ship_, 1, 10.0f, parts_[0], attacker, 1, 2);
    EXPECT_LT(sensors_->efficiency, 1.0f);
    EXPECT_FLOAT_EQ(warp_->efficiency, 1.0f);
    shipDamageAtPolygon(ship_, 0, 10.0f, parts_[1], attacker, 1, 2);
    EXPECT_LT(warp_->efficiency, 1.0f);
}

TEST_F(ModelDamageAreasTest, PolygonsTheFileGaveAnAreaKeepIt)
{
    write("1\n"
          "Resources: Warp\nSystems: \n"
          "1\n"
          "0 3\n1\n0\n0\n");
    shipReadDamageAreas(ship_);
    shipBuildModelDamageAreas(ship_);
    // The file gives area 1 and the model adds three. Polygon 1 makes area 2 for Hull and Sensors,
    // polygon 2 makes area 3 for Hull, and polygon 0 of part 1 makes area 4 for Warp.
    ASSERT_EQ(ship_->damageAreaCount, 4);
    EXPECT_EQ(shipPolygonArea(parts_[0], 0), 1) << "the file's area";
    EXPECT_EQ(shipPolygonArea(parts_[0], 2), 3) << "the rest of its mask takes a model area";
    EXPECT_EQ(systems(ship_, 3), (std::vector<const Resource*>{hull_}));
    // Polygon 0 also carries the Hull tag but is absent here, because the file had already given
    // it to Warp.
    EXPECT_EQ(listed(hull_, parts_[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(listed(warp_, parts_[0]), (std::vector<int>{0}));
}

}  // namespace
