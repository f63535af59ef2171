// Atmospheres, nebulae and puffs: fog inside a shell, debris counts, the nebula's fog zone and the
// puffs around dust points.
#include "game/space/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/base/config.h"
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/space/puff.h"
#include "tests/engine/engine_files.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tests/support/solid_bmp.h"
#include "tools/lwowrite/lwob_writer.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace fs = std::filesystem;

namespace {

class AtmosphereTest : public ::testing::Test {
protected:
    fs::path dir;
    Object3D body{};

    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        objSetUnitDivisor(1);
        dir = testtmp::freshDir("atmosphere");
        lwob::Model m;
        m.addBox(m.addSurface("haze"), 0, 0, 0, 2, 2, 2);
        const fs::path path = dir / "patch" / "shell.lwo";
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << lwob::bytes(m);
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        engineSetAlphaImageLoader(testfiles::blankAlphaLoader);
        spaceCurrentLocation = GalaxyLocation{};
        matIdentity(body.orientation);
        cameraAt(0.0f, 0.0f, 0.0f);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        puffsSelectSet(nullptr);
        atmospheresFreeAll();
        nebulaFree();
        nebulaPuffsFree();
        puffsOn();
        debug_set_output(nullptr);
        engineResetCallbacks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }

    static void cameraAt(float x, float y, float z)
    {
        Mat3 view{};
        matIdentity(view);
        polySetCameraState(view, Vec3{x, y, z});
    }

    // A sphere of radius 1000 around the body, fog up to 0.4.
    int make(int debris, const GalaxyLocation& where = GalaxyLocation{}, const char* shell = "shell.lwo")
    {
        const float colour[3] = {1.0f, 0.5f, 0.0f};
        const float radius[3] = {1000.0f, 1000.0f, 1000.0f};
        return atmosphereCreate(&body, shell, colour, 0.5f, radius, 0.4f, 0.5f, 2, debris, nullptr, 0.0f, where);
    }
};

TEST_F(AtmosphereTest, FogGrowsTowardTheCoreAndNearPointsGetSome)
{
    ASSERT_EQ(make(0), 1);
    struct Case {
        float x;
        int camera;
        int fog;
    };
    const Case cases[] = {
        {500.0f, 1, 96},   // thickness 0.5 x (1 - 0.25), within the maximum 0.4
        {100.0f, 1, 102},  // 0.495, held to the maximum
        {1000.0f, 1, 0},   // on the shell: outside
        {2000.0f, 0, 0},
        {10.0f, 0, 1},     // a near point's tiny fog still shows
    };
    for (const Case& c : cases) {
        const float point[3] = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(atmosphereFogAt(point, c.camera), c.fog) << c.x;
    }
    // The shell follows its body.
    body.position = Vec3{5000.0f, 0.0f, 0.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(atmosphereFogAt(origin, 1), 0);
    const float inside[3] = {5500.0f, 0.0f, 0.0f};
    EXPECT_EQ(atmosphereFogAt(inside, 1), 96);
}

// The scene's fog from the camera also tints the puffs: the atmosphere's colour (255, 127, 0) with
// each component moved 63 toward the middle while the camera is inside, and back to (1, 1, 1)
// once it has left.
TEST_F(AtmosphereTest, SceneFogTintsThePuffsWithItsColour)
{
    ASSERT_EQ(make(0), 1);
    struct Case {
        float x;
        int fog;
        int tint[3];
    };
    const Case cases[] = {
        {500.0f, 96, {192, 190, 63}},
        {2000.0f, 0, {64, 64, 64}},
        {100.0f, 102, {192, 190, 63}},
    };
    for (const Case& c : cases) {
        cameraAt(c.x, 0.0f, 0.0f);
        EXPECT_EQ(nebulaRenderFog(), c.fog) << c.x;
        int tint[3] = {0, 0, 0};
        spriteGetTint(&tint[0], &tint[1], &tint[2]);
        EXPECT_EQ(tint[0], c.tint[0]) << c.x;
        EXPECT_EQ(tint[1], c.tint[1]) << c.x;
        EXPECT_EQ(tint[2], c.tint[2]) << c.x;
    }
}

float g_pictureScale = 0.0f;

// The renderer asks for every root object's fog before drawing it: the relative view then in force.
void notePictureScale(const Vec3&)
{
    g_pictureScale = polyGetRelativeViewScale();
}

// The body the player has targeted shows its atmosphere in the HUD's target picture too, scaled by
// the atmosphere's radius; another target, or a target that is no ship, draws it in the view alone.
TEST_F(AtmosphereTest, ATargetedBodysAtmosphereIsDrawnIntoTheTargetPicture)
{
    ASSERT_EQ(make(0), 1);
    Ship* player = shipNew();
    player->model = objNew();
    ASSERT_NE(shipDefineScreen(player, "Main", nullptr), nullptr);
    ASSERT_EQ(shipSetBridgeInterface(player, "Main", "picture", 0, 100, 100, 150, 108, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(player, "Main", "picture", 0x80000, 0x100000, 0, nullptr), 1);
    // The player's scanners show the target picture; a body is always seen well enough for it.
    Resource* scanners = resourceNew("Scanners", 3, 0.0f, 1.0f, nullptr, nullptr);
    scanners->flags |= kResOnline;
    player->resources = static_cast<Resource**>(std::calloc(1, sizeof(Resource*)));
    player->resources[0] = scanners;
    player->resourceCount = 1;
    player->scanners = scanners;
    Ship* planet = shipNew();
    planet->model = &body;
    planet->flags2 |= kShip2Celestial;
    Ship* other = shipNew();
    other->model = objNew();
    shipSetPlayer(player);
    polySetSceneFogHooks(nullptr, notePictureScale);
    struct Case {
        Ship* target;
        int kind;
        float scale;
    };
    for (const Case& c : {Case{planet, 1, 1000.0f}, Case{other, 1, 0.0f}, Case{planet, 0, 0.0f}}) {
        player->targetShip = c.target;
        player->targetKind = c.kind;
        g_pictureScale = -1.0f;
        atmospheresDrawAll();
        EXPECT_EQ(g_pictureScale, c.scale) << "kind " << c.kind << (c.target == planet ? " planet" : " other");
        EXPECT_EQ(polyGetRelativeViewScale(), 0.0f) << "the relative view ends with the drawing";
    }
    polySetSceneFogHooks(nullptr, nullptr);
    player->targetShip = nullptr;
    shipSetPlayer(nullptr);
    planet->model = nullptr;
    shipFree(planet);
    shipFree(other);
    shipFree(player);
    shipReleaseFreed();
}

TEST_F(AtmosphereTest, DebrisCountsOnlyInsideAndNeverBelowZero)
{
    ASSERT_EQ(make(-7), 1);
    const float inside[3] = {0.0f, 300.0f, 0.0f};
    EXPECT_EQ(atmosphereDebrisAt(inside), 0) << "a negative count is none";
    atmospheresFreeAll();
    ASSERT_EQ(make(40), 1);
    EXPECT_EQ(atmosphereDebrisAt(inside), 40);
    const float outside[3] = {0.0f, 1300.0f, 0.0f};
    EXPECT_EQ(atmosphereDebrisAt(outside), 0);
    // Another system's atmosphere holds nothing here.
    atmospheresFreeAll();
    GalaxyLocation elsewhere{};
    elsewhere.system[1] = 4;
    ASSERT_EQ(make(40, elsewhere), 1);
    EXPECT_EQ(atmosphereDebrisAt(inside), 0);
    EXPECT_EQ(atmosphereFogAt(inside, 1), 0);
}

TEST_F(AtmosphereTest, AShellThatDoesNotLoadMakesNoAtmosphere)
{
    EXPECT_EQ(make(5, GalaxyLocation{}, "missing.lwo"), 0);
    EXPECT_EQ(atmosphereCount(), 0);
    EXPECT_NE(testdebug::text.find("Unable to form atmosphere object missing.lwo."), std::string::npos);
}

TEST_F(AtmosphereTest, NebulaFogZoneIsAHalfShellOfDensityBetween95And99)
{
    constexpr double R = 1000.0;
    struct Case {
        float d[3];
        double density;
    };
    const double core = std::sqrt(0.125) * R;
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0},                                 // the clear core
        {{0.0f, 0.0f, static_cast<float>(core - 1.0)}, 0.0},
        {{0.0f, 0.0f, static_cast<float>(core + 1.0)}, 0.95},     // jumps straight to 0.95
        {{0.0f, 0.0f, 750.0f}, 0.99},                              // the middle of the zone
        {{0.0f, 0.0f, -750.0f}, 0.0},                              // below the centre plane
        {{750.0f, 0.0f, 0.0f}, 0.99},                              // on the plane counts as above
        {{0.0f, 0.0f, 1001.0f}, 0.0},                              // outside
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(nebulaDensityAt(c.d, R), c.density, 1e-12) << c.d[0] << " " << c.d[2];
    }
    EXPECT_EQ(nebulaGetModel(), nullptr);
    EXPECT_EQ(nebulaCameraInside(), 0);
    EXPECT_EQ(nebulaCoreRadius(), 0.0);
}

TEST_F(AtmosphereTest, PuffsFadeInAndOutWithDistance)
{
    struct Case {
        double x;
        int v;
    };
    const Case cases[] = {{0.0, 0}, {49.9, 0}, {275.0, 31}, {500.0, 63}, {3499.0, 63}, {4250.0, 31}, {5000.0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(puffIntensityAt(c.x), c.v) << c.x;
    }
}

TEST_F(AtmosphereTest, PuffSlotsEndAtFifty)
{
    // Another suite may have loaded the puffs already: this one starts from none.
    nebulaPuffsFree();
    std::vector<SpriteAnim*> set(256);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (SpriteAnim*& s : set) {
        s = spriteNew(0, nullptr, nullptr, origin, 0);
    }
    puffsSelectSet(set.data());
    const float point[3] = {0.0f, 0.0f, 1000.0f};
    struct Case {
        int slot;
        float z;
        bool on;
        int drawn;
    };
    const Case cases[] = {{50, 1000.0f, true, 5}, {51, 1000.0f, true, 0}, {0, 1000.0f, true, 5},
                          {3, 40.0f, true, 0},    {3, 6000.0f, true, 0},  {3, 1000.0f, false, 0}};
    for (const Case& c : cases) {
        const int before = puffsDrawnCount();
        c.on ? puffsOn() : puffsOff();
        const float at[3] = {point[0], point[1], c.z};
        nebulaPuffsDraw(at, c.slot);
        EXPECT_EQ(puffsDrawnCount() - before, c.drawn) << "slot " << c.slot << " at " << c.z;
    }
    // Each slot's puffs keep their places from frame to frame.
    puffsOn();
    nebulaPuffsDraw(point, 7);
    const float first = set[36]->position[0];
    nebulaPuffsDraw(point, 7);
    EXPECT_EQ(set[36]->position[0], first);
    EXPECT_NE(testdebug::text.find("Unable to initialize nebula puffs."), std::string::npos) << "no PUFF files here";
    puffsSelectSet(nullptr);
    for (SpriteAnim* s : set) {
        spriteFree(s);
    }
}


std::vector<SpriteAnim*> g_queued;
void queueSprite(SpriteAnim* sprite, float, float)
{
    g_queued.push_back(sprite);
}

TEST_F(AtmosphereTest, NebulaPuffsAreWispsHundredsOfUnitsAcross)
{
    // Two 8 x 8 frames of "PUFF", each with its alpha picture.
    pcx::Picture alpha;
    alpha.width = 8;
    alpha.height = 8;
    alpha.pixels.assign(64, 128);
    alpha.palette.resize(768);
    for (int i = 0; i < 768; ++i) {
        alpha.palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
    }
    for (const char* frame : {"01", "02"}) {
        testtmp::writeFile(dir / "patch" / "gfx" / (std::string("PUFF") + frame + ".bmp"), solidBmp(8, 8, 0xB0, 0xB0, 0xB0));
        testtmp::writeFile(dir / "patch" / "gfx" / (std::string("PUFF") + frame + ".pcx"), pcx::encode(alpha));
    }
    imageSetPathResolver(mainResolvePath);
    spriteSetImageKindSource(imageGetLastAlphaKind);
    nebulaPuffsFree();
    puffsSelectSet(nullptr);
    g_queued.clear();
    spriteSetQueueFunction(queueSprite);
    spriteQueueMode();
    // The size is the one number drawn from the game's generator when the puffs load.
    randomPushSeed(12345);
    const float expected = randomFloat(2.0f) + 28.0f;
    randomPopSeed();
    randomPushSeed(12345);
    nebulaPuffsInit();
    const int drawnAfterLoad = randomNext();
    randomPopSeed();
    randomPushSeed(12345);
    randomNext();
    EXPECT_EQ(drawnAfterLoad, randomNext()) << "loading the puffs draws one number";
    randomPopSeed();
    const float point[3] = {0.0f, 0.0f, 1000.0f};
    nebulaPuffsDraw(point, 3);
    spriteDrawMode();
    spriteSetQueueFunction(nullptr);
    spriteSetImageKindSource(nullptr);
    imageSetPathResolver(nullptr);
    ASSERT_EQ(g_queued.size(), 5u);
    for (const SpriteAnim* puff : g_queued) {
        ASSERT_EQ(puff->frameCount, 2);
        // 28 to 30 world units a pixel: an 8-pixel frame is over 200 units across.
        EXPECT_FLOAT_EQ(puff->frames[0].scale, expected);
        EXPECT_FLOAT_EQ(puff->frames[1].scale, expected);
    }
    EXPECT_GE(expected, 28.0f);
    EXPECT_LT(expected, 30.0f);
    EXPECT_EQ(testdebug::text.find("Unable to initialize nebula puffs."), std::string::npos);
}

}  // namespace
