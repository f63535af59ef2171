// The demo's world objects as scripts/demo packs them into data.dat, read back through the object
// definitions, the scene reader and the model reader, and played.
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "game/scene/lw.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship_module.h"
#include "game/space/galaxy.h"
#include "game/space/sysedit_model.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folder is a function static, so the demo is laid out once per run of the program, and the
// suite check and the tests share that copy. An empty path stands for a layout that failed.
fs::path demoFolder()
{
    static const fs::path folder = testtmp::layOutDemo("demo_objects");
    return folder;
}

struct DemoObjectsTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_FALSE(demoFolder().empty()) << "scripts/demo failed"; }
    // The definitions come out of the demo database, so it is opened before they are loaded. The
    // objects start last, once the definitions and the ship module are in place.
    void SetUp() override
    {
        mathInitTables();
        ASSERT_TRUE(testtmp::openDemoDatabase(demoFolder()));
        objmgrLoadDefinitions();
        shipModuleInit();
        objmgrStartObjects();
    }
    // World objects go first, while the ship module and the database are still up. The hook,
    // callbacks and path state are cleared too, so the next test starts without ties to this one.
    void TearDown() override
    {
        objmgrShutdown();
        shipModuleShutdown();
        engineResetCallbacks();
        interpretHandlesReset();
        interpretSetPathHook(nullptr);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

// Plays the current scene frame by frame, each state's scenes untimed.
void untime(SceneAnimation* a)
{
    // All motions lose the flag, not just the current one, so a state that starts later, such as
    // the gate's shutting, also runs by frames and not by the clock.
    for (int i = 0; i < a->motionCount; ++i) {
        a->motions[i].flags &= ~kMotionTimed;
    }
}

void step(SceneAnimation* a, int frames)
{
    for (int i = 0; i < frames; ++i) {
        animAdvance(a, 1);
    }
    // Advancing moves the frame on, and this call poses the parts, so one evaluation after the
    // last step is enough.
    animEvaluate(a);
}

TEST_F(DemoObjectsTest, DefinitionsAreInTheData)
{
    const struct {
        const char* name;
        const char* folder;
    } expected[] = {
        {"Nav Beacon", "beacon"}, {"Cargo Depot", "depot"}, {"Jump Gate", "gate"}, {"Patrol Pair", "patrol"}};
    for (const auto& e : expected) {
        const char* folder = objmgrFindDefinition(e.name);
        ASSERT_NE(folder, nullptr) << e.name;
        EXPECT_STRCASEEQ(folder, e.folder) << "the packed file keeps folder names in capitals";
    }
}

TEST_F(DemoObjectsTest, EveryObjectLoadsItsModelsAndMoves)
{
    const struct {
        const char* folder;
        int objects;
        int moving;  // an object whose pose changes over the first frames
    } cases[] = {{"beacon", 3, 1}, {"depot", 4, 0}, {"gate", 3, 1}, {"patrol", 2, 1}};
    for (const auto& c : cases) {
        WorldObject* o = objmgrNewObject(c.folder, 0.0f, 0.0f, 500.0f);
        ASSERT_NE(o, nullptr) << c.folder;
        EXPECT_EQ(o->hasDefaultState, 1) << c.folder;
        SceneAnimation* a = o->animation;
        ASSERT_NE(a, nullptr) << c.folder;
        ASSERT_EQ(a->objectCount, c.objects) << c.folder;
        for (int i = 0; i < a->objectCount; ++i) {
            EXPECT_GT(a->objects[i]->polygonCount, 0) << c.folder << " object " << a->names[i];
        }
        untime(a);
        // Poses the parts at the starting frame first, so the values saved below belong to the
        // scene and not to the state that loading left.
        animEvaluate(a);
        const Object3D* part = a->objects[c.moving];
        const Vec3 before = part->position;
        const Mat3 turn = part->orientation;
        step(a, 20);
        // Either a summed travel above 0.1 or a change above 0.01 in one matrix element counts.
        // For an unturned part that means a turn about y of some 8 degrees, as cos 8.1 is 0.99; a
        // turn about x leaves this element unchanged.
        const bool moved = std::fabs(part->position.x - before.x) + std::fabs(part->position.y - before.y) +
                                   std::fabs(part->position.z - before.z) >
                               0.1f ||
                           std::fabs(part->orientation.m[0][0] - turn.m[0][0]) > 0.01f;
        EXPECT_TRUE(moved) << c.folder;
    }
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(DemoObjectsTest, DepotSharesItsPodAndHasAFarLevel)
{
    WorldObject* o = objmgrNewObject("depot", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->levelCount, 2);
    EXPECT_FLOAT_EQ(o->levelThresholds[1], 4000.0f);
    SceneAnimation* near = o->animation;
    EXPECT_STREQ(near->names[2], "cargopod.lwo-1");
    // cloneSource holds the index of the object copied, here object 1, the first pod.
    EXPECT_EQ(near->cloneSource[3], 1) << "the third pod is a copy of the first";
    // 5000 lies past the threshold of 4000 and selects level 1; 10 lies below it and must bring
    // back the same animation pointer, not a fresh load.
    objmgrSelectLevel(o, 5000.0f);
    ASSERT_EQ(o->animation, o->levelAnimations[1]);
    EXPECT_EQ(o->animation->objectCount, 1);
    objmgrSelectLevel(o, 10.0f);
    EXPECT_EQ(o->animation, near);
}

TEST_F(DemoObjectsTest, GateOpensHoldsAndShuts)
{
    WorldObject* o = objmgrNewObject("gate", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(o, nullptr);
    SceneAnimation* a = o->animation;
    untime(a);
    Object3D* door = a->objects[1];
    step(a, 60);
    EXPECT_NEAR(door->position.x, -9.0f, 0.01f) << "open and held";
    bool shutting = false;
    // The object manager's own update has to make the change of state here. The limit of 200 turns
    // a gate that stays open into a failure instead of an endless loop.
    for (int i = 0; i < 200 && !shutting; ++i) {
        objmgrUpdateAll();
        shutting = a->current == 1;
    }
    ASSERT_TRUE(shutting) << "the open state ends and the shut state follows";
    step(a, 89);
    EXPECT_NEAR(door->position.x, -3.0f, 0.01f);
}

// Every body class names a model the data defines, so the star-system editor can make suns,
// planets and moons of any class.
TEST_F(DemoObjectsTest, EveryBodyClassHasAGlobeAndTheEditorMakesASun)
{
    // The body class rows read below come from these tables, so they are built first.
    spaceBuildTables();
    for (int row = 0; row < 15; ++row) {
        const BodyClass* c = spaceBodyClass(row);
        ASSERT_NE(c, nullptr) << row;
        const char* folder = objmgrFindDefinition(c->modelName);
        ASSERT_NE(folder, nullptr) << c->modelName;
        WorldObject* o = objmgrNewObject(folder, 0.0f, 0.0f, 0.0f);
        ASSERT_NE(o, nullptr) << c->modelName;
        ASSERT_NE(o->animation, nullptr) << c->modelName;
        ASSERT_EQ(o->animation->objectCount, 1) << c->modelName;
        EXPECT_GT(o->animation->objects[0]->polygonCount, 0) << c->modelName;
    }
    // The globes made in the loop are still in the world, yet the first sun gets the plain name;
    // it is the second sun that becomes "Binary B".
    WorldObject* sun = editAddObject(kEditSun);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(objmgrGetType(sun), kEditSun);
    EXPECT_STREQ(sun->name, "Undefined name");
    WorldObject* second = editAddObject(kEditSun);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->name, "Binary B");
    objmgrFreeAllObjects();
    spaceFreeTables();
}

}  // namespace
