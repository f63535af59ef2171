/*
 * Checks how a target entry names a place on a ship by indices: a path through the resource tree,
 * a damage location, a polygon and a shield section. The entry is resolved against the ship passed
 * to each call, so the tests try indices that fit the ship and indices that do not. The fixture
 * builds one ship by hand and captures the debug output. Messages are compared whole, so a test
 * clears the captured text before it checks a second one.
 */
#include "game/ai/targeting/targetinfo.h"

#include "engine/object.h"
#include "game/ai/tasks/shipres.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/color.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A ship with Hull and Phasers (three banks, the second with a damage location of two polygons
// on a part 10 units starboard of the model) and two shield sections.
struct TargetEntries : ::testing::Test {
    Ship ship{};
    Object3D* model = nullptr;
    Object3D* part = nullptr;
    // The vector owns the polygons and the part only borrows them, so it must not be resized while
    // part->polygons points into it.
    std::vector<Polygon> polygons = std::vector<Polygon>(2);
    Resource* hull = nullptr;
    Resource* phasers = nullptr;
    Resource* banks[3] = {};
    Resource* sections[2] = {};
    DebugOutputFn saved = nullptr;

    void SetUp() override
    {
        std::snprintf(ship.name, sizeof ship.name, "Kestrel");
        model = objNew();
        part = objNew();
        part->parent = model;
        part->position = Vec3{10, 0, 0};
        polygons[0].centre = Vec3{0, 1, 0};
        polygons[1].centre = Vec3{0, 0, 2};
        part->polygons = polygons.data();
        part->polygonCount = 2;
        ship.model = model;
        model->position = Vec3{0, 0, 100};
        hull = resourceNew("Hull", 0, 0.0f, 1.0f, nullptr, nullptr);
        phasers = resourceNew("Phasers", 0, 0.0f, 1.0f, nullptr, nullptr);
        for (Resource*& b : banks) {
            b = resourceNew("Bank", 0, 0.0f, 0.5f, nullptr, nullptr);
            resourceAddSubresource(phasers, b);
        }
        banks[1]->modelParts = static_cast<ResourceModelPart*>(std::calloc(1, sizeof(ResourceModelPart)));
        banks[1]->modelParts[0].object = part;
        banks[1]->modelPartCount = 1;
        ship.resources = static_cast<Resource**>(std::calloc(2, sizeof(Resource*)));
        ship.resources[0] = hull;
        ship.resources[1] = phasers;
        ship.resourceCount = 2;
        ship.shieldSections = sections;
        sections[0] = resourceNew("ShieldFore", 0, 0.0f, 1.0f, nullptr, nullptr);
        sections[1] = resourceNew("ShieldAft", 0, 0.0f, 1.0f, nullptr, nullptr);
        ship.shieldSectionCount = 2;
        testdebug::text.clear();
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    // The bank lets go of its part before its tree is freed, and the part drops its borrowed
    // polygons and its parent before objFree gets it. The banks are children of phasers, so they
    // are not freed separately.
    void TearDown() override
    {
        debug_set_output(saved);
        banks[1]->modelPartCount = 0;
        resourceFree(hull);
        resourceFree(phasers);
        resourceFree(sections[0]);
        resourceFree(sections[1]);
        std::free(ship.resources);
        part->polygons = nullptr;
        part->polygonCount = 0;
        part->parent = nullptr;
        objFree(part);
        objFree(model);
    }
    // Builds an entry for the second bank. The polygon index is stored unchecked, so a test can
    // pass 2 to get an entry just outside the two polygons.
    RTargetInfo spot(int polygon)
    {
        RTargetInfo e;
        e.SetResource(&ship, banks[1]);
        e.location = 0;
        e.polygon = polygon;
        return e;
    }
};

TEST_F(TargetEntries, AFreshEntryResolvesToNothing)
{
    RTargetInfo e;
    EXPECT_EQ(e.path[0], -1);
    EXPECT_EQ(e.path[3], -1);
    EXPECT_EQ(e.location, -1);
    EXPECT_EQ(e.polygon, 0);
    EXPECT_EQ(e.shield, -1);
    EXPECT_EQ(e.spare, -1.0);
    // Filled with 9 so that the zeros below prove WorldCoords writes a result even when it finds
    // nothing.
    double p[3] = {9, 9, 9};
    e.WorldCoords(&ship, p);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[2], 0.0);
    EXPECT_EQ(testdebug::text, "Trouble finding RTargetInfo location on ship Kestrel\n");
    testdebug::text.clear();
    e.WorldCoords(nullptr, p);
    EXPECT_EQ(testdebug::text, "Null ship pointer given to RTargetInfo::WorldCoords\n");
    EXPECT_EQ(e.GetResource(&ship), nullptr);
    EXPECT_EQ(e.IsGone(&ship), 1);
}

TEST_F(TargetEntries, PathsResolveAndFailOutsideTheTree)
{
    RTargetInfo e = spot(1);
    // Index 1 in ship.resources is Phasers, index 1 below that is the second bank, and -1 ends the
    // path.
    EXPECT_EQ(e.path[0], 1);
    EXPECT_EQ(e.path[1], 1);
    EXPECT_EQ(e.path[2], -1);
    EXPECT_EQ(e.GetResource(&ship), banks[1]);
    EXPECT_EQ(e.GetPart(&ship), part);
    EXPECT_EQ(e.IsValidFor(&ship), 1);
    EXPECT_EQ(e.IsGone(&ship), 0);
    EXPECT_EQ(e.IsUnderResource(&ship, phasers), 1);
    EXPECT_EQ(e.IsUnderResource(&ship, banks[1]), 1);
    EXPECT_EQ(e.IsUnderResource(&ship, hull), 0) << "a sibling";
    EXPECT_EQ(e.IsUnderResource(&ship, banks[0]), 0);
    EXPECT_FLOAT_EQ(e.Efficiency(&ship), 0.5f);
    double p[3];
    // The offsets add up along the chain: x is the part's 10, z is the model's 100 plus the
    // polygon centre's 2.
    e.WorldCoords(&ship, p);
    EXPECT_DOUBLE_EQ(p[0], 10.0);
    EXPECT_DOUBLE_EQ(p[2], 102.0);

    // Phasers has three banks, so child index 5 leaves the tree, and an entry that finds no
    // resource counts as gone.
    RTargetInfo child5 = e;
    child5.path[1] = 5;
    EXPECT_EQ(child5.GetResource(&ship), nullptr);
    EXPECT_EQ(child5.IsValidFor(&ship), 0);
    EXPECT_EQ(child5.IsGone(&ship), 1);

    struct Case {
        const char* what;
        int shield, location, polygon;
        int valid;
    };
    const Case cases[] = {
        {"shield -1", -1, 0, 1, 1}, {"shield 1", 1, 0, 1, 1},        {"shield -2", -2, 0, 1, 0},
        {"shield = count", 2, 0, 1, 0}, {"location 1", -1, 1, 0, 0}, {"location -1", -1, -1, 0, 0},
        {"polygon 2", -1, 0, 2, 0},     {"polygon -1", -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts again from the good entry, so a failure points to the one value its
        // text names.
        RTargetInfo x = e;
        x.shield = c.shield;
        x.location = c.location;
        x.polygon = c.polygon;
        EXPECT_EQ(x.IsValidFor(&ship), c.valid) << c.what;
    }
    banks[1]->flags |= kResDestroyed;
    EXPECT_EQ(e.IsGone(&ship), 1);
}

TEST_F(TargetEntries, ShieldsAndPrinting)
{
    RTargetInfo e = spot(0);
    // The section is stored as its index in ship.shieldSections, here 1; a null section puts the
    // index back to -1.
    e.SetShield(&ship, sections[1]);
    EXPECT_EQ(e.shield, 1);
    e.Print(&ship);
    EXPECT_EQ(testdebug::text, "  Target resource Bank shield ShieldAft\n");
    e.SetShield(&ship, nullptr);
    EXPECT_EQ(e.shield, -1);
    // Shield sections are not under ship.resources, so no path leads to them. The third bank needs
    // two indices, 1 and then 2: room for one fails, and room for four returns the depth 2.
    int path[4];
    EXPECT_EQ(ShipResourceIndices(&ship, sections[0], path, 4), -1) << "not in the tree";
    EXPECT_EQ(path[0], -1);
    EXPECT_EQ(ShipResourceIndices(&ship, banks[2], path, 1), -1) << "deeper than max";
    EXPECT_EQ(ShipResourceIndices(&ship, banks[2], path, 4), 2);
}

TEST_F(TargetEntries, TheLogFormAppendsWhatTheDebugFormPrints)
{
    RTargetInfo e = spot(0);
    e.SetShield(&ship, sections[0]);
    // A fresh directory keeps older lines out of the file, which matters because Print appends.
    const std::string log = (testtmp::freshDir("targetinfo") / "targets.log").string();
    e.Print(&ship, log.c_str());
    e.shield = -1;
    e.Print(&ship, log.c_str());
    EXPECT_EQ(testdebug::text, "") << "the log form writes nothing to the debug output";
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "  Target resource Bank shield ShieldFore\n  Target resource Bank\n");
}

TEST_F(TargetEntries, SubtargetsAndTargetingValues)
{
    const RTargetInfo e = spot(1);
    Ship shooter{};
    EXPECT_EQ(e.IsUnderSubtarget(&ship, &shooter), 0) << "no subtarget";
    EXPECT_EQ(e.IsUnderSubtarget(&ship, nullptr), 0);
    // A subtarget of kind 1 covers its whole subtree, so the bank matches Phasers but not Hull.
    // The pointer alone is not enough: with kind 3 the same Phasers pointer gives 0.
    shooter.subtargetKind = 1;
    shooter.subtarget = phasers;
    EXPECT_EQ(e.IsUnderSubtarget(&ship, &shooter), 1);
    EXPECT_EQ(e.IsUnderSubtarget(nullptr, &shooter), 0);
    shooter.subtarget = hull;
    EXPECT_EQ(e.IsUnderSubtarget(&ship, &shooter), 0);
    shooter.subtargetKind = 3;  // an object part, not a system
    shooter.subtarget = phasers;
    EXPECT_EQ(e.IsUnderSubtarget(&ship, &shooter), 0);

    banks[1]->targetingValue = 7.5f;
    EXPECT_FLOAT_EQ(e.TargetingValue(&ship), 7.5f);
    RTargetInfo gone = e;
    gone.path[1] = 5;
    EXPECT_FLOAT_EQ(gone.TargetingValue(&ship), 0.0f);
}

TEST_F(TargetEntries, ColouringTakesTheNearestPaletteIndexOfTheMaskedColour)
{
    // Three bytes an entry in red, green, blue order: entry 7 starts at byte 21, and the blue of
    // entry 9 is byte 29. The value 248 is 31 x 8, a full five-bit channel scaled to eight bits.
    uint8_t palette[768] = {};
    palette[7 * 3] = 248;      // index 7: red
    palette[9 * 3 + 2] = 248;  // index 9: blue
    ASSERT_EQ(color_build_table_from_palette(palette, nullptr), 0);
    // The upper 24 bits hold a pattern and the low byte is clear, so the checks show that
    // colouring replaces only the palette index.
    polygons[1].colour = 0x12345600u;
    const RTargetInfo e = spot(1);
    e.Colour(&ship, 31, 0, 0);
    EXPECT_EQ(polygons[1].colour, 0x12345607u);
    EXPECT_EQ(testdebug::text, "Polygon 1 colored\n");
    e.Colour(&ship, 32, 32, 63);  // 0, 0, 31 once masked
    EXPECT_EQ(polygons[1].colour, 0x12345609u);
    RTargetInfo outside = spot(2);
    testdebug::text.clear();
    outside.Colour(&ship, 31, 0, 0);
    EXPECT_EQ(testdebug::text, "") << "no such polygon";
    EXPECT_EQ(polygons[0].colour, 0u);
    color_reset();
}

}  // namespace
