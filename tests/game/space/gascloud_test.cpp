// Gas clouds: the definition text, geometry files shared by name, the ship pass and the cloud
// pass.
#include "game/space/gascloud/gascloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/eventq.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_services.h"
#include "game/space/atmosphere.h"
#include "game/space/galaxy.h"
#include "game/space/gascloud/gascloud_parse.h"
#include "game/space/location.h"
#include "game/space/space.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace fs = std::filesystem;

namespace {

// The tests feed cloud definitions and geometry files through the parser, then run the frame
// passes over ships placed by hand. SetUp writes the geometry files into a scratch patch folder,
// opens it as the database and routes debug output into testdebug::text, where the tests look for
// messages. Clouds, ships and the forced fog are global, so TearDown frees the clouds first, then
// the ships, and closes open files before it shuts the database. A test that gives a ship a model
// from its own stack must detach it before it returns.
class GasCloudTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("gascloud");
        // A geometry file gives a piece count, then for each piece a kind line and a line with its
        // numbers; a sphere's line has a model name, centre and radius. ball.gc reaches 100 from
        // the origin, while pair.gc has a sphere of 10 at the origin and one of 50 at x 1000.
        write("ball.gc", "# one sphere\n1\nSphere\nnone.lwo 0 0 0 100\n");
        write("pair.gc", "2\nSphere\nnone.lwo 0 0 0 10\nSphere\nnone.lwo 1000 0 0 50\n");
        // The count promises three pieces, but one cube and one sphere follow.
        write("odd.gc", "3\nCube\n1 2 3\nSphere\nnone.lwo 0 0 0 10\n");
        // 4000000000 fits an unsigned 32-bit number but not a signed one, and a single sphere
        // follows.
        write("huge.gc", "4000000000\nSphere\nnone.lwo 0 0 0 10\n");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        gascloudFreeAll();
        debug_set_output(nullptr);
        cameraFree();
        shipFreeAll();
        shipReleaseFreed();
        shipFreeReportRegistry();
        eventQueueFree();
        engineResetCallbacks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
    void write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / "patch" / name;
        fs::create_directories(path.parent_path());
        // Binary mode keeps the newlines as written, and the temporary stream closes at the end of
        // the statement, so the file is complete before it is read.
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(GasCloudTest, DefinitionsReadEffectsNewestFirstAndShareGeometries)
{
    // The two geometry names differ in case but must resolve to one object. Radar sets a flag
    // instead of adding an effect, and End stops the reader before Jamming.
    GasCloud* cloud = gascloudParse("# a cloud\nRender ball.gc\nCollide BALL.GC\nRadiation 2\nDamage 3\n"
                                    "Temperature f 40\nMovement t 1 2 3 0\nRadar\nEnd\nJamming 99\n");
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->render, cloud->collide) << "one geometry for both names";
    EXPECT_EQ(cloud->flags, static_cast<uint32_t>(kGasRadar));
    // Effects are pushed on the front of the list, so Movement, read last, comes first.
    const int kinds[] = {kGasMovement, kGasTemperature, kGasDamage, kGasRadiation};
    const GasCloudEffect* e = cloud->effects;
    for (int kind : kinds) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, kind);
        e = e->next;
    }
    EXPECT_EQ(e, nullptr) << "nothing after End";
    EXPECT_EQ(cloud->effects->letter, 'T');
    EXPECT_EQ(cloud->effects->next->flag, 1) << "Fahrenheit";
    EXPECT_EQ(gascloudCount(), 1);

    // The shared geometry moves once a frame, not twice.
    gascloudsUpdate(0.5);
    // A movement of 1, 2, 3 over half a second takes the centre from 0 to x 0.5 and z 1.5; moving
    // it once for rendering and again for collision would give 1 and 3.
    const auto* sphere = static_cast<const Sphere*>(cloud->collide->Piece(0));
    EXPECT_FLOAT_EQ(sphere->Centre()[0], 0.5f);
    EXPECT_FLOAT_EQ(sphere->Centre()[2], 1.5f);

    // No End: the text's end finishes the definition.
    EXPECT_NE(gascloudParse("Collide pair.gc\nWebs"), nullptr);
    EXPECT_EQ(gascloudCount(), 2);
}

TEST_F(GasCloudTest, BadDefinitionsAreDiscardedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"# one\n# two\nRadiation 1\nGlow 4\n", "Unrecognized command Glow in line 4."},
        {"Render missing.gc\n", "Unable to get missing.gc."},
        {"Collide\n", "Unable to get ."},
    };
    for (const Case& c : cases) {
        testdebug::text.clear();
        // The Radiation effect read before the bad line goes with its definition; no half-read
        // cloud stays in the list.
        EXPECT_EQ(gascloudParse(c.text), nullptr) << c.text;
        EXPECT_NE(testdebug::text.find(c.message), std::string::npos) << testdebug::text;
    }
    EXPECT_EQ(gascloudCount(), 0);
    // A command short of its arguments is left out with a debug line; the rest stands.
    testdebug::text.clear();
    GasCloud* cloud = gascloudParse("Interference Shields\nDamage 1\n");
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(cloud->effects, nullptr);
    EXPECT_EQ(cloud->effects->kind, kGasDamage);
    EXPECT_EQ(cloud->effects->next, nullptr);
    EXPECT_NE(testdebug::text.find("Interference needs 3 arguments"), std::string::npos);
    // Long names are cut to their field.
    const std::string longName(300, 'x');
    cloud = gascloudParse(("Failure " + longName + " 1 2\n").c_str());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(std::string(cloud->effects->name), longName.substr(0, kGasNameSize - 1));
}

// Drawing the clouds forces fog on every later frame; freeing them (leaving space) lets the next
// space start without it, as the first space did.
TEST_F(GasCloudTest, FreeingTheCloudsEndsTheirForcedFog)
{
    ASSERT_EQ(d3d_FogForced(), 0);
    // No cloud is loaded at this point: the draw pass forces fog even over an empty list.
    gascloudDraw();
    EXPECT_EQ(d3d_FogForced(), 1);
    gascloudFreeAll();
    EXPECT_EQ(d3d_FogForced(), 0);
}

TEST_F(GasCloudTest, GeometryPiecesAreTheSpheresTheFileHolds)
{
    Geometry* odd = gascloudLoadGeometry("odd.gc");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->PieceCount(), 1) << "the cube is left out";
    EXPECT_NE(testdebug::text.find("Unrecognized convex surface Cube."), std::string::npos);
    Geometry* huge = gascloudLoadGeometry("huge.gc");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->PieceCount(), 1) << "a count of four thousand million sizes nothing";
    EXPECT_EQ(gascloudLoadGeometry("nothing.gc"), nullptr);
    EXPECT_NE(testdebug::text.find("Unable to open nothing.gc."), std::string::npos);

    Geometry* pair = gascloudLoadGeometry("pair.gc");
    struct Case {
        float x;
        int inside;
    };
    // The surface counts as inside: 10 is in and 10.01 out, and the second sphere spans 950 to
    // 1050.
    const Case cases[] = {{10.0f, 1}, {10.01f, 0}, {950.0f, 1}, {1050.0f, 1}, {1050.1f, 0}};
    for (const Case& c : cases) {
        const float p[3] = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(pair->Contains(p), c.inside) << c.x;
    }
}

TEST_F(GasCloudTest, ShipsInsideTakeEveryCloudsEffects)
{
    ASSERT_NE(gascloudParse("Collide ball.gc\nFeedBack Phaser 1 1\nBreakDown 0.5\n"), nullptr);
    ASSERT_NE(gascloudParse("Collide pair.gc\nCauses Sparks 3 1\nInterference Sensors 2 0\n"), nullptr);
    Ship* ship = shipNew();
    // The zeroed model puts the ship at the origin, inside ball.gc and the first sphere of pair.gc
    // at once.
    Object3D model{};
    ship->model = &model;
    Resource* sensors = testship::addTop(ship, "Sensors", 0.0f);
    gascloudApplyToShip(ship, 0.5);
    // The second cloud's pass clears the mark the first set; a numeric cause sets none.
    EXPECT_EQ(ship->flags2 & kShip2CloudEffect, 0u);
    EXPECT_FLOAT_EQ(sensors->interference, 2.0f);
    // 50 is within ball.gc's radius of 100 but outside both spheres of pair.gc, so the second
    // cloud no longer clears the mark.
    model.position = Vec3{50.0f, 0.0f, 0.0f};
    gascloudApplyToShip(ship, 0.5);
    EXPECT_NE(ship->flags2 & kShip2CloudEffect, 0u) << "feedback of the first cloud alone";
    model.position = Vec3{500.0f, 0.0f, 0.0f};
    const int before = gascloudShipPasses();
    gascloudApplyToShip(ship, 0.5);
    EXPECT_EQ(gascloudShipPasses(), before) << "outside both";
    // The model is a local variable; left attached, the ship would point at dead memory when
    // TearDown frees the ships.
    ship->model = nullptr;
}

// "nebula.gc2" is read with the bodies of a system that has a nebula, whether or not that system
// is current: its cloud lies in that system, acting on the ships located there only.
TEST_F(GasCloudTest, CloudsComeWithTheSystemOfTheirNebula)
{
    write("nebula.gc2", "Collide ball.gc\nRender ball.gc\nFeedBack Sensors 1 0\nEnd\n");
    const GalaxyLocation home = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const GalaxyLocation reach = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    spaceBuildKeyTable();
    spaceClearSystemIndex();
    ASSERT_TRUE(spaceAllocQVSystems(2));
    for (int row = 0; row < 2; ++row) {
        QVSystem& s = *spaceQVSystem(row);
        s.location = row == 0 ? home : reach;
        // Sector x is 0 for both systems, so its term drops out: home gets slot 0 and reach slot
        // 32.
        spaceSetSystemIndex(s.location.system[0] * 32 + s.location.system[1], row);
    }
    auto* fog = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
    fog->type = kQVBodyNebula;
    spaceQVSystem(1)->bodies[spaceQVSystem(1)->bodyCount++] = fog;

    // Home is made current and reach is not, so the cloud's location must come from the system
    // whose bodies are loaded.
    spaceSetCurrentLocation(home.sector, home.system);
    spaceLoadBodiesAt(home.quadrant, home.sector, home.system);
    EXPECT_EQ(gascloudCount(), 0) << "a system without a nebula reads no cloud";
    spaceLoadBodiesAt(reach.quadrant, reach.sector, reach.system);
    ASSERT_EQ(gascloudCount(), 1);
    const GasCloud* cloud = gascloudCurrent();
    ASSERT_NE(cloud, nullptr);
    const int32_t expected[9] = {0, 0, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_TRUE(std::equal(expected, expected + 9, cloud->location));

    Ship* ship = shipNew();
    Object3D model{};
    ship->model = &model;
    const int before = gascloudShipPasses();
    gascloudApplyToShip(ship, 0.5);
    EXPECT_EQ(gascloudShipPasses(), before) << "in the cloud's place, but in another system";
    EXPECT_EQ(ship->flags2 & kShip2CloudEffect, 0u);
    // The ship changes system while its model stays at the origin, so the location test alone
    // decides the different result.
    std::copy(reach.system, reach.system + 3, ship->system);
    gascloudApplyToShip(ship, 0.5);
    EXPECT_EQ(gascloudShipPasses(), before + 1);
    EXPECT_NE(ship->flags2 & kShip2CloudEffect, 0u);
    ship->model = nullptr;

    // The clouds go with the bodies, and come back with them as the file has them.
    spaceUnloadBodies();
    EXPECT_EQ(gascloudCount(), 0);
    EXPECT_EQ(gascloudCurrent(), nullptr);
    spaceLoadBodiesAt(reach.quadrant, reach.sector, reach.system);
    EXPECT_EQ(gascloudCount(), 1);
    spaceUnloadBodies();
    // TearDown does not release the rows, so this test does. The bodies are unloaded before their
    // rows go, and the index is cleared so that no slot names a freed row.
    spaceFreeQVSystems();
    spaceClearSystemIndex();
    spaceForgetLocation();
}

}  // namespace
