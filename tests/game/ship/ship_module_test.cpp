/*
 * Checks the ship module's start, stop and shared caches against an archive written to disk. The
 * fixture makes a fresh folder with a one-file archive and a patch folder, opens both as the
 * database and points the engine's file calls at the game's, so loads run through the real lookup.
 * Tests that need a config or a model first write it as a loose file into the patch folder. The
 * recording callbacks keep their results in globals, so a test clears the one it reads before
 * using it.
 */
#include "game/ship/ship_module.h"

#include "engine/engine.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/shot.h"
#include "game/ui/options.h"
#include "tests/engine/poly_fixture.h"
#include "tools/lwowrite/lwob_writer.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ShipModuleTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("shipmodule");
        fs::create_directories(dir / "patch");
        std::vector<uint8_t> file;
        ASSERT_TRUE(
            pack::build_archive({{"weapons/bolt.dat", {'b', 'o', 'l', 't'}, pack::Kind::Stored}}, file, nullptr));
        ASSERT_TRUE(pack::write_file((dir / "data.dat").string(), file));
        ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    }
    void TearDown() override
    {
        // The module is shut down while the database and the file callbacks are still in place,
        // and the database closes only after the tracked files.
        shipModuleShutdown();
        engineResetCallbacks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

int g_seen = 0;
void countLoad(uint8_t* data, int32_t size)
{
    // A good call adds 1 and a bad one 100, so a total of 1 proves a single call with the right
    // data.
    g_seen += (data != nullptr && size == 4) ? 1 : 100;
}

// A folder's models are scaled once for all its ships; the next game loads them again, and its
// first ship of that folder scales them again (a sun of scale 4 had its model's size in the
// second game of a process).
TEST_F(ShipModuleTest, LeavingSpaceLetsTheNextGameScaleItsFoldersModels)
{
    mathInitTables();
    shipCatalogClear();
    shipCatalogAdd("pl5", "pl5.shp");
    for (int game = 0; game < 2; ++game) {
        Ship* body = shipNew();
        std::snprintf(body->fileName, sizeof body->fileName, "pl5.shp");
        // The cube is new in each round, so the size of 4 is reached only if this round scales it;
        // a folder still marked as scaled would leave the new points as built.
        body->model = polyfixture::makeCube(1.0f);
        shipSetScale(body, 4.0f);
        EXPECT_FLOAT_EQ(body->model->points[7].x, 4.0f) << "game " << game;
        EXPECT_FLOAT_EQ(body->radius, body->model->radius) << "game " << game;
        shipModuleLeaveSpace();
        EXPECT_EQ(shipNext(nullptr), nullptr);
    }
    shipCatalogClear();
}

TEST_F(ShipModuleTest, CachedFilesLoadOnceByNameInAnyCase)
{
    g_seen = 0;
    int32_t size = -1;
    uint8_t* first = shotFileCacheGet("weapons/bolt.dat", &size, countLoad);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(first, "bolt", 4), 0);
    // The same pointer means a hit on the first entry, not a second load.
    EXPECT_EQ(shotFileCacheGet("WEAPONS/Bolt.DAT", &size, countLoad), first);
    EXPECT_EQ(g_seen, 1) << "the callback sees the first load only";
    EXPECT_EQ(shotFileCacheGet("weapons/none.dat", &size, countLoad), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(shotCacheCount(), 2) << "a missing file is remembered as missing";
    EXPECT_EQ(shotFileCacheGet("WEAPONS/NONE.dat", &size, countLoad), nullptr);
    EXPECT_EQ(shotCacheCount(), 2);
    EXPECT_EQ(trackedOpenCount(), 0);
    // Still 1: the callback did not run for the missing file either, as a call with null would
    // have added 100.
    EXPECT_EQ(g_seen, 1);
}

TEST_F(ShipModuleTest, WithSoundSwitchedOffTheCacheHandsOutNothing)
{
    ASSERT_NE(optionsFlagIsSet(0x1000), 0) << "sound is on by default";
    testtmp::writeFile(dir / "patch" / "quiet.cfg", "soundenable=0\n");
    mainReadConfig("quiet.cfg");
    ASSERT_EQ(optionsFlagIsSet(0x1000), 0);
    int32_t size = -1;
    EXPECT_EQ(shotFileCacheGet("weapons/bolt.dat", &size, nullptr), nullptr);
    EXPECT_EQ(size, 0);
    // No entry is made while sound is off. Were the refusal remembered as a missing file is, the
    // load after mainConfigReset would fail too.
    EXPECT_EQ(shotCacheCount(), 0);
    mainConfigReset();
    EXPECT_NE(shotFileCacheGet("weapons/bolt.dat", &size, nullptr), nullptr);
    EXPECT_EQ(size, 4);
}

void noteDeleted(Ship*) {}

TEST_F(ShipModuleTest, DeleteCallbacksAndTheProjectileHook)
{
    shipModuleInit();
    shotStart();
    shotStart();
    shipAddDeleteCallback(noteDeleted);
    EXPECT_EQ(shipHasDeleteCallback(noteDeleted), 1);
    shipRemoveDeleteCallback(noteDeleted);
    EXPECT_EQ(shipHasDeleteCallback(noteDeleted), 0);
    // The projectile hook and the module's forget hook take one slot each however often the
    // module starts: 30 more still fit.
    shipModuleInit();
    // Adding the same function again takes a new slot each time, so one callback can fill the
    // table to its last place.
    for (int i = 0; i < kShipDeleteCallbacks - 2; ++i) {
        shipAddDeleteCallback(noteDeleted);
    }
    // The failing call runs in the death test's child process, so the test carries on here with a
    // full table.
    EXPECT_DEATH(shipAddDeleteCallback(noteDeleted), "");
    Ship* camera = loadShipSystems("nullobj", 1000.0f, 0.0f, 0.0f);
    ASSERT_NE(camera, nullptr) << "an uncatalogued name is the camera pseudo-ship";
    EXPECT_STREQ(camera->name, "External Camera");
}

std::vector<std::string> g_images;

uint8_t* recordImage(const char* name, int*, int*)
{
    g_images.emplace_back(name);
    return nullptr;
}

uint16_t* recordAlphaImage(const char* colour, const char*, int*, int*, int, int*)
{
    g_images.emplace_back(colour);
    return nullptr;
}

TEST_F(ShipModuleTest, SceneModelsTakeTheirObjectsTextureFolder)
{
    g_images.clear();
    engineSetImageLoader(recordImage);
    engineSetRemapImageLoader(recordImage);
    engineSetAlphaImageLoader(recordAlphaImage);
    lwob::Model m;
    const uint16_t s = m.addSurface("hull");
    m.describe("hull")
        .colour(90, 90, 90)
        .text("CTEX", "Planar Image Map")
        .u16("TFLG", 4)
        .vec("TSIZ", 1, 1, 1)
        .vec("TCTR", 0, 0, 0)
        .text("TIMG", "plates.pcx");
    m.addBox(s, 0, 0, 0, 1, 1, 1);
    const std::string bytes = lwob::bytes(m);
    testtmp::writeFile(dir / "patch" / "objects" / "rock" / "obj" / "rock.lwo", bytes);

    // Starting from an empty path lets the check after the load tell a restored path from one left
    // at the model's folder.
    objSetTexturePath("");
    char folder[] = "objects/rock/skins";
    Object3D* model = shipLoadSceneModel("objects/rock/obj/rock.lwo", folder, 0, 0, 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->polygonCount, 6);
    EXPECT_STREQ(objGetTexturePath(), "") << "the folder serves that model only";
    ASSERT_FALSE(g_images.empty());
    // rfind from position 0 is a prefix test: it gives 0 on a match, and more text may follow the
    // name.
    EXPECT_EQ(g_images[0].rfind("objects/rock/skins/plates.pcx", 0), 0u) << g_images[0];
    objFreeTree(model);
    EXPECT_EQ(shipLoadSceneModel("objects/rock/obj/none.lwo", nullptr, 0, 0, 0), nullptr);
}

}  // namespace
