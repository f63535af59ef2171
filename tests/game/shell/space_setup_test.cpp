#include "game/shell/space_setup.h"

#include "engine/cloak.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "game/scene/lw.h"
#include "game/scene/objmgr.h"
#include "game/script/dialog.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/history.h"
#include "game/shell/key.h"
#include "game/base/misc.h"
#include "game/base/random.h"
#include "game/shell/shipedit.h"
#include "game/base/tracked.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship_services.h"
#include "game/ship/shot.h"
#include "game/space/location.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A buoy: two boxes, the second one a sharing copy of the first, bobbing on a repeating motion.
std::string buoyScene()
{
    std::string keys =
        "ObjectMotion\n9\n2\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n0 2 0 90 0 0 1 1 1\n20 0 0 0 0\nEndBehavior 2\n";
    return "LWSC\n1\nFirstFrame 0\nLastFrame 20\nFrameStep 1\nFramesPerSecond 20\n"
           "LoadObject Objects\\buoy\\float.lwo\n" +
           keys + "LoadObject Objects\\buoy\\float.lwo\nParentObject 1\n" + keys;
}

std::string boxModel()
{
    lwob::Model m;
    const uint16_t s = m.addSurface("hull");
    m.describe("hull").colour(200, 200, 200);
    m.addBox(s, 0, 0, 0, 1, 1, 1);
    return lwob::bytes(m);
}

// Leaving space frees the textures, which reports its figures on standard output.
void leave()
{
    testing::internal::CaptureStdout();
    mainLeaveSpace();
    testing::internal::GetCapturedStdout();
}

const int kSector[3] = {1, 2, 3};
const int kSystem[3] = {4, 5, 6};
const int kQuadrant[3] = {0, 0, 0};

struct SpaceTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("space");
        write("objects/buoy/buoy.obj", "Name: Buoy\nanimation: default: buoy_bob.lws\n");
        write("objects/buoy/buoy_bob.lws", buoyScene());
        write("objects/buoy/obj/float.lwo", boxModel());
        write("objects/cloakobj.lwo", boxModel());
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        interpretSetPathHook(mainResolvePath);
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        objmgrLoadDefinitions();
    }
    void write(const std::string& name, const std::string& bytes) { testtmp::writeFile(dir / "patch" / name, bytes); }
    void TearDown() override
    {
        leave();
        if (mainNullShipMade() != 0) {
            mainForgetNullShip();
        }
        objmgrShutdown();
        shipModuleShutdown();
        keyShutdown();
        historyClear();
        engineResetCallbacks();
        interpretHandlesReset();
        interpretSetPathHook(nullptr);
        spaceResetLocation();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
        miscClearMission();
        dialogSetActive(1);
    }
};

TEST_F(SpaceTest, EnteringSetsUpOnceAndLeavingOutsideDoesNothing)
{
    miscSetCurrentMission(5);
    dialogSetActive(0);
    mainLeaveSpace();
    EXPECT_EQ(miscGetCurrentMission(), 5) << "leaving outside space does nothing";
    EXPECT_EQ(dialogIsActive(), 0);

    lightSetFlag(0);
    ASSERT_EQ(mainEnterSpace(), 0);
    EXPECT_EQ(mainInSpace(), 1);
    EXPECT_EQ(shipModuleStarted(), 1);
    EXPECT_EQ(mainNullShipMade(), 1);
    EXPECT_EQ(shipHasDeleteCallback(mainShipDeleted), 1);
    EXPECT_NE(cloakGetObject(), nullptr);
    EXPECT_EQ(lightGetFlag(), (gameSettings & 1) != 0 ? 1 : 0) << "specular light from the options";
    EXPECT_EQ(spaceIsCurrentSystem(kQuadrant, kSector, kSystem), 0);
    const int zero[3] = {};
    EXPECT_EQ(spaceIsCurrentSystem(zero, zero, zero), 1) << "space starts in the all-zero location";
    // What is made now takes the current location, so it is in the system the view draws.
    WorldObject* buoy = objmgrNewObject("buoy", 0, 0, 100);
    ASSERT_NE(buoy, nullptr);
    EXPECT_EQ(spaceIsCurrentSystem(buoy->quadrant, buoy->sector, buoy->system), 1);

    // The star-system code enters a system; a second entry must not forget it again.
    spaceSetCurrentLocation(kSector, kSystem);
    EXPECT_EQ(mainEnterSpace(), 1);
    EXPECT_EQ(spaceIsCurrentSystem(kQuadrant, kSector, kSystem), 1) << "the set-up ran only once";
    EXPECT_EQ(trackedOpenCount(), 0);
}

// Entering space makes the light animated models take from the sun: directional, white, as bright
// as a light goes and off until a model in a system with a sun places it. Leaving frees it; the
// next entry makes a fresh one.
TEST_F(SpaceTest, EnteringMakesTheSceneLightAndLeavingFreesIt)
{
    const int lights = lightCount();
    ASSERT_EQ(mainEnterSpace(), 0);
    Light* light = animGetSceneLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(lightCount(), lights + 1);
    EXPECT_EQ(light->flags & kLightOn, 0u) << "off until a sun places it";
    EXPECT_EQ(light->flags & kLightPoint, 0u) << "directional";
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(lightColorOf(light)[i], 1.0f) << i;
    }
    EXPECT_EQ(mainEnterSpace(), 1);
    EXPECT_EQ(animGetSceneLight(), light) << "a second entry keeps it";
    leave();
    EXPECT_EQ(animGetSceneLight(), nullptr);
    EXPECT_EQ(lightCount(), lights);
    ASSERT_EQ(mainEnterSpace(), 0);
    EXPECT_NE(animGetSceneLight(), nullptr);
}

TEST_F(SpaceTest, LeavingFreesWhatSpaceHeldAndResetsTheShell)
{
    ASSERT_EQ(mainEnterSpace(), 0);
    spaceSetCurrentLocation(kSector, kSystem);
    miscSetCurrentMission(7);
    dialogSetActive(0);
    historyAdd("Shields up");
    WorldObject* buoy = objmgrNewObject("buoy", 0, 0, 100);
    ASSERT_NE(buoy, nullptr) << "world objects load their models through the ship module's loader";
    ASSERT_EQ(buoy->animation->objectCount, 2);
    EXPECT_NE(buoy->animation->objects[0]->polygonCount, 0);
    ASSERT_NE(objmgrNewObject("buoy", 50, 0, 100), nullptr);
    // A game's draws, and a seed it left pushed.
    randomNext();
    randomPushSeed(99);
    randomNext();

    leave();
    EXPECT_EQ(mainInSpace(), 0);
    EXPECT_EQ(objmgrObjectCount(), 0);
    EXPECT_EQ(spaceIsCurrentSystem(kQuadrant, kSector, kSystem), 0) << "the location is forgotten";
    EXPECT_EQ(mainNullShipMade(), 0);
    EXPECT_EQ(shipHasDeleteCallback(mainShipDeleted), 0);
    EXPECT_EQ(cloakGetObject(), nullptr);
    EXPECT_EQ(miscGetCurrentMission(), -1);
    EXPECT_EQ(dialogIsActive(), 1);
    EXPECT_EQ(historyIsEmpty(), 1);
    EXPECT_EQ(trackedOpenCount(), 0);
    // The next game draws what the first game of the process drew: the start-up seed 0 with the
    // seed stack empty.
    EXPECT_EQ(randomGetSeed(), 0u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(randomPopSeed(), 0u);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("underflow"), std::string::npos) << "nothing left pushed";
    EXPECT_EQ(objmgrNewObject("buoy", 0, 0, 0) != nullptr, true) << "objects still load outside space";
    objmgrFreeAllObjects();
}

std::vector<uint32_t> g_deleted_handles;

void record_handle(Ship* ship)
{
    g_deleted_handles.push_back(interpretGetShipHandle(ship));
}

// Ships are freed with the rest of space, each while its script handle still holds: none is left
// for a later free to find without one.
TEST_F(SpaceTest, LeavingFreesEveryShipWhileItsHandleHolds)
{
    ASSERT_EQ(mainEnterSpace(), 0);
    Ship* player = shipNew();
    ASSERT_NE(shipNew(), nullptr);
    shipSetPlayer(player);
    g_deleted_handles.clear();
    shipAddDeleteCallback(record_handle);
    leave();
    shipRemoveDeleteCallback(record_handle);
    EXPECT_EQ(shipNext(nullptr), nullptr);
    EXPECT_EQ(shipGetPlayer(), nullptr);
    ASSERT_GE(g_deleted_handles.size(), 2u);
    for (uint32_t handle : g_deleted_handles) {
        EXPECT_NE(handle, 0u);
    }
}

// Every game in space has the external camera at the head of the ship list, made again after a
// leave freed the last one; it has no network id and is never anyone's target.
TEST_F(SpaceTest, EveryGameStartsWithTheExternalCamera)
{
    for (int game = 0; game < 2; ++game) {
        ASSERT_EQ(mainEnterSpace(), 0) << game;
        Ship* camera = shipGetCameraShip();
        ASSERT_NE(camera, nullptr) << game;
        EXPECT_STREQ(camera->name, "External Camera");
        EXPECT_EQ(shipNext(nullptr), camera);
        EXPECT_EQ(camera->netId, 0u);
        EXPECT_NE(camera->model, nullptr) << "it stands somewhere";
        EXPECT_NE(shipFindScreen(camera, "Camera"), nullptr) << "showing it looks out of it";
        EXPECT_NE(camera->flags2 & kShip2Silent, 0u) << "no sound of its own";
        EXPECT_NE(camera->flags & 0x10000000u, 0u) << "no radar blip";
        const int zero[3] = {};
        EXPECT_EQ(spaceIsCurrentSystem(zero, zero, zero), 1);
        EXPECT_EQ(spaceIsCurrentSystem(camera->quadrant, camera->sector, camera->system), 1);
        // Ships the mission loads come after it.
        Ship* player = shipNew();
        EXPECT_EQ(shipNext(camera), player);
        leave();
        EXPECT_EQ(shipGetCameraShip(), nullptr) << game;
        EXPECT_EQ(shipNext(nullptr), nullptr);
    }
}

// Every cycle makes the null ship again and frees what the last one made; LeakSanitizer checks
// the rest when the program ends.
TEST_F(SpaceTest, RepeatedEnterAndLeave)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        lightSetAmbient(0.9f);
        ASSERT_EQ(mainEnterSpace(), 0) << cycle;
        EXPECT_FLOAT_EQ(lightGetAmbient(), 0.3f) << "the null ship's set-up ran again";
        EXPECT_EQ(shotCacheCount(), 0);
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(objmgrNewObject("buoy", float(i * 10), 0, 0), nullptr);
        }
        EXPECT_EQ(animPoolCount(), 1) << "later objects of one definition copy the pooled animation";
        leave();
        EXPECT_EQ(objmgrObjectCount(), 0);
        EXPECT_EQ(mainNullShipMade(), 0);
        EXPECT_EQ(animPoolCount(), 0) << "the next game loads its models as the first did";
    }
    EXPECT_EQ(trackedOpenCount(), 0);
}

}  // namespace
