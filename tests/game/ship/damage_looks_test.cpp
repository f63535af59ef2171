/*
 * Checks that a ship's model sets show the same damage, by giving the far set broken polygons
 * where only the reference set has them. Each piece is written as a model file and loaded again,
 * because the surface names carry the bindings. The levels helper then hangs the pieces on the
 * ship, and shipTieGinsu adds the broken copies. Destroying an area or a system afterwards swaps
 * which polygons are hidden. Tying has to come before the destruction for the far set to have a
 * broken look to show.
 */
#include "game/ship/ship_ginsu.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/engine/engine_files.h"
#include "tests/support/debug_capture.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/debug.h"

namespace {

// A ship with a reference model (first model set) and one further model set, one piece each,
// written as LightWave objects and read by the model loader so that the surface names give the
// polygons their damage bindings.
class DamageLooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        testfiles::install();
        objSetUnitDivisor(1);
        // The game clock the damage looks are timed by: a short time into the mission.
        engineSetTimeCallback([] { return 125u; });
        dir_ = testfiles::scratch("damage_looks");
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        // The ship's name appears in the debug lines that the tests search for.
        std::snprintf(ship_.name, sizeof ship_.name, "Kite");
    }
    void TearDown() override
    {
        for (Object3D* p : pieces_) {
            objFree(p);
        }
        debug_set_output(nullptr);
        engineResetCallbacks();
    }
    // Goes through a real file so that the loader's own parsing of surface names is exercised. The
    // fixture keeps the piece and frees it in TearDown, so a test must not free it.
    Object3D* load(const std::string& name, const lwob::Model& model)
    {
        const std::string path = dir_ + "/" + name;
        testfiles::writeFile(path, lwob::bytes(model));
        Object3D* piece = objLoadModel(path.c_str(), 0, 0, 0);
        pieces_.push_back(piece);
        return piece;
    }
    // Levels: the reference piece, then the far piece (null: the ship has one model set).
    void levels(Object3D* reference, Object3D* far)
    {
        objects_[0] = reference;
        objects_[1] = far;
        anims_[0].objects = &objects_[0];
        anims_[0].objectCount = 1;
        anims_[1].objects = &objects_[1];
        anims_[1].objectCount = 1;
        anims_[0].root = reference;
        anims_[1].root = far;
        ship_.animatedModel = &anims_[0];
        levels_[0] = &anims_[0];
        levels_[1] = &anims_[1];
        ship_.modelLevels = levels_;
        // The second level record is filled in even when far is null, so this count is what tells
        // the ship that it has one model set.
        ship_.modelLevelCount = far != nullptr ? 2 : 1;
    }

    std::string dir_;
    Ship ship_{};
    std::vector<Object3D*> pieces_;
    Object3D* objects_[2] = {};
    SceneAnimation anims_[2] = {};
    SceneAnimation* levels_[2] = {};
};

// The reference: a hull box whose warp-bound faces have a broken twin triangle.
lwob::Model reference()
{
    lwob::Model m;
    const uint16_t fixed = m.addSurface("001_Warp_FIXED!warp");
    const uint16_t broken = m.addSurface("001_Warp_BROKEN!warp");
    const uint16_t bare = m.addSurface("002_Hull_FIXED");
    m.addBox(fixed, 0, 0, 0, 2, 2, 2);
    // The box fills polygons 0 to 5, so this broken triangle is polygon 6 and the bare hull
    // triangle below is polygon 7. The tests use these indices directly.
    m.addPolygon(broken, {0, 1, 2});
    m.addPolygon(bare, {3, 4, 5});
    return m;
}

TEST_F(DamageLooksTest, FarModelsGainTheBrokenLookOfTheReference)
{
    lwob::Model far;
    const uint16_t fixed = far.addSurface("001_Warp_FIXED!warp");
    far.addBox(fixed, 0, 0, 0, 1, 1, 1);
    Object3D* ref = load("near.lwo", reference());
    Object3D* piece = load("far.lwo", far);
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(piece, nullptr);
    levels(ref, piece);
    ASSERT_EQ(piece->polygonCount, 6);

    shipTieGinsu(&ship_);
    EXPECT_NE(testdebug::text.find("Tying together ginsu information for Kite.\n"), std::string::npos);
    ASSERT_EQ(piece->polygonCount, 12) << "one broken copy per FIXED polygon";
    // Copies are appended in the order of their sources, so polygon i is the copy of polygon i -
    // 6. For example, 6 copies 0 and 11 copies 5.
    for (int i = 6; i < 12; ++i) {
        const Polygon& copy = piece->polygons[i];
        EXPECT_EQ(copy.pointIndices, piece->polygons[i - 6].pointIndices) << "the far model's own geometry";
        // The copy moves from the intact side to the broken side: it names area 1, the piece's
        // only area, and no longer belongs to a fixed mask.
        EXPECT_EQ(copy.brokenArea, 1);
        EXPECT_EQ(copy.fixedMask, 0u);
    }
    EXPECT_EQ(objIsPolygonHidden(piece, 0), 0);
    EXPECT_NE(objIsPolygonHidden(piece, 6), 0) << "the broken look waits for the destruction";
    // The name matches the middle part of the surface name. Destroying that area hides the intact
    // face 0 and reveals its copy at 6.
    objDestroyArea(piece, "Warp");
    EXPECT_NE(objIsPolygonHidden(piece, 0), 0);
    EXPECT_EQ(objIsPolygonHidden(piece, 6), 0);
}

TEST_F(DamageLooksTest, ADestroyedSystemShowsItsBrokenLookOnEveryModelSet)
{
    lwob::Model far;
    far.addBox(far.addSurface("001_Warp_FIXED!warp"), 0, 0, 0, 1, 1, 1);
    Object3D* ref = load("near.lwo", reference());
    Object3D* piece = load("far.lwo", far);
    levels(ref, piece);
    shipTieGinsu(&ship_);
    Resource* warp = resourceNew("Warp", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    // The resource is not in the ship's system tree, so this back pointer is its link to the
    // models, and the test has to free it itself.
    warp->ship = &ship_;
    resourceDestroy(warp, 0);
    EXPECT_NE(objIsPolygonHidden(ref, 0), 0) << "the reference's intact look goes";
    EXPECT_EQ(objIsPolygonHidden(ref, 6), 0) << "its broken twin shows";
    EXPECT_NE(objIsPolygonHidden(piece, 0), 0);
    EXPECT_EQ(objIsPolygonHidden(piece, 6), 0);
    EXPECT_EQ(objIsPolygonHidden(ref, 7), 0) << "the hull is untouched";
    resourceFree(warp);
}

TEST_F(DamageLooksTest, SurfacesWithoutAUsableTwinAddNothing)
{
    struct Case {
        const char* surface;
        const char* line;  // the debug line it gives, or null
    };
    // The first name is well formed but the reference has no broken surface to match it. The
    // second lacks the part after the exclamation mark and is refused, although the reference has
    // the same surface. The third contains both FIXED and BROKEN and gains no copy either.
    const Case cases[] = {
        {"003_Sensors_FIXED!eye", "No duplicate for surface 003_Sensors_FIXED!eye found on Kite.\n"},
        {"002_Hull_FIXED", "Bad surface name 002_Hull_FIXED.\n"},
        {"001_Warp_FIXED_BROKEN!warp", nullptr},
    };
    Object3D* ref = load("near.lwo", reference());
    for (const Case& c : cases) {
        // Old output is dropped so that a line from an earlier case cannot satisfy this one.
        testdebug::text.clear();
        lwob::Model far;
        far.addBox(far.addSurface(c.surface), 0, 0, 0, 1, 1, 1);
        Object3D* piece = load("far.lwo", far);
        ASSERT_NE(piece, nullptr) << c.surface;
        levels(ref, piece);
        shipTieGinsu(&ship_);
        EXPECT_EQ(piece->polygonCount, 6) << c.surface;
        if (c.line != nullptr) {
            EXPECT_NE(testdebug::text.find(c.line), std::string::npos) << testdebug::text;
        }
    }
}

TEST_F(DamageLooksTest, ASingleModelTiesNothing)
{
    Object3D* ref = load("near.lwo", reference());
    levels(ref, nullptr);
    const int before = ref->polygonCount;
    shipTieGinsu(&ship_);
    EXPECT_EQ(ref->polygonCount, before);
    // The missing message shows that the work was not started at all, beyond the polygon count
    // staying the same.
    EXPECT_EQ(testdebug::text.find("Tying"), std::string::npos);
}

}  // namespace
