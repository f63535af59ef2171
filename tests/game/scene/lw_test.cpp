#include "game/scene/lw.h"

#include "engine/object.h"
#include "game/script/interpret.h"
#include "game/base/tracked.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One key of a motion. x is the position that the tests read back, heading is in degrees, and
// linear makes the segment that ends at this key straight.
struct Key {
    int frame;
    double x;
    double heading = 0.0;
    int linear = 0;
};

// The extra text goes between the first and last frame lines, so a test can put an unexpected line
// inside the header. The order of these lines matters to the reader, as the "order" case shows.
std::string header(int first = 0, int last = 30, const char* extra = "")
{
    return "LWSC\n1\n\nFirstFrame " + std::to_string(first) + "\n" + extra + "LastFrame " + std::to_string(last) +
           "\nFrameStep 1\nFramesPerSecond 30\n\n";
}

// Writes nine channels and two lines per key: the channel values, with scales of 1, then the frame
// and the linear flag. An end value of 1 holds the last key and 2 repeats the motion.
std::string motion(const std::vector<Key>& keys, int end = 2)
{
    std::string s = "ObjectMotion (unnamed)\n  9\n  " + std::to_string(keys.size()) + "\n";
    for (const Key& k : keys) {
        s += "  " + std::to_string(k.x) + " 0 0 " + std::to_string(k.heading) + " 0 0 1 1 1\n";
        s += "  " + std::to_string(k.frame) + " " + std::to_string(k.linear) + " 0 0 0\n";
    }
    return s + "EndBehavior " + std::to_string(end) + "\n";
}

int g_loads = 0;
std::vector<std::string> g_paths;

// Takes the place of the real model reader. It counts the loads, keeps the paths, fails for a path
// containing "missing", and copies the context number into the object so a test can see that it
// was handed through.
Object3D* testLoader(const char* path, void* context, int, int, int)
{
    ++g_loads;
    g_paths.emplace_back(path);
    if (std::strstr(path, "missing") != nullptr) {
        return nullptr;
    }
    Object3D* o = objNew();
    o->userWord = context != nullptr ? *static_cast<int*>(context) : 0;
    return o;
}

// Gives the same folder whatever is asked, the one that the fixture's write fills.
const char* sceneFolder(const char*)
{
    return "ships/ring/";
}

struct LwTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("lw");
        fs::create_directories(dir / "patch" / "ships" / "ring");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        interpretSetPathHook(sceneFolder);
        animSetLoadObjectFunction(testLoader);
        g_loads = 0;
        g_paths.clear();
    }
    // The pool is emptied while the database and hooks are still in place. It may hold animations
    // that a test has added.
    void TearDown() override
    {
        animPoolFree();
        animSetLoadObjectFunction(nullptr);
        interpretSetPathHook(nullptr);
        trackedCloseAll();
        db_shutdown();
    }
    void write(const std::string& name, const std::string& text)
    {
        testtmp::writeFile(dir / "patch" / "ships" / "ring" / name, text);
    }
    // Loads one object with the given keys and plays it untimed from frame 0.
    SceneAnimation* single(const std::vector<Key>& keys, int end, int last = 30)
    {
        write("one.lws", header(0, last) + "LoadObject Objects\\ring.lwo\n" + motion(keys, end));
        SceneAnimation* a = animLoadSceneSimple(nullptr, "one");
        if (a != nullptr) {
            sceneSetAnimation(a, 0, 1);
            animSetTimed(a, 0);
        }
        return a;
    }
};

// Moves forward only, so the frames asked of one animation must rise, and the scene must be able
// to reach them or the loop won't end. The pose is that of frame + 1.
float xAt(SceneAnimation* a, int frame)
{
    while (a->motions[a->current].frame < frame) {
        animAdvance(a, 1);
    }
    animEvaluate(a);
    return a->objects[0]->position.x;
}

TEST_F(LwTest, PoolNamesCopiesAndParents)
{
    int context = 7;
    // The two paths differ in their slash but name one model, so the second ring becomes a copy
    // with "-1" after its name. Parent numbers in the file start at 1, so ParentObject 1 means
    // index 0.
    write("gate.lws", header() + "LoadObject Objects\\ring.lwo\n" + motion({{0, 1}}) + "LoadObject Objects/ring.lwo\n" +
                          motion({{0, 2}}) + "AddNullObject hinge\nParentObject 1\n" + motion({{0, 3}}) +
                          "AddLight\nParentObject 2\n");
    SceneAnimation* a = animLoadScene(nullptr, "gate", &context);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->objectCount, 3);
    EXPECT_STREQ(a->names[0], "ring.lwo");
    EXPECT_STREQ(a->names[1], "ring.lwo-1");
    EXPECT_STREQ(a->names[2], "hinge");
    EXPECT_EQ(a->cloneSource[1], 0);
    EXPECT_EQ(g_loads, 1) << "the second ring shares the first one's model";
    ASSERT_EQ(g_paths.size(), 1u);
    EXPECT_EQ(g_paths[0], "ships/ring/obj/ring.lwo");
    EXPECT_EQ(a->objects[0]->userWord, 7);
    EXPECT_EQ(a->parents[2], 0);
    EXPECT_EQ(a->objects[2]->parent, a->objects[0]);
    EXPECT_EQ(a->objects[1]->parent, a->root) << "a parent line after a light belongs to no object";
    EXPECT_EQ(a->objects[1]->tag, 1);

    animEvaluate(a);
    EXPECT_FLOAT_EQ(a->objects[1]->position.x, 2.0f) << "motions attach by their numbered name";
    EXPECT_FLOAT_EQ(a->objects[2]->position.x, 3.0f);
    animFree(a);
}

TEST_F(LwTest, SplineAndLinearSegments)
{
    // Natural spline through (0,0), (10,10), (20,0): x(t) = 1.5t - 0.005t^3 on the first span.
    SceneAnimation* a = single({{0, 0}, {10, 10}, {20, 0}}, 1);
    ASSERT_NE(a, nullptr);
    // Counter 4 reads t = 5: 1.5 * 5 - 0.005 * 125 = 7.5 - 0.625 = 6.875. Counter 14 reads t = 15,
    // its mirror image, with the same result.
    EXPECT_NEAR(xAt(a, 4), 6.875, 1e-4);
    EXPECT_NEAR(xAt(a, 9), 10.0, 1e-4);
    EXPECT_NEAR(xAt(a, 14), 6.875, 1e-4);
    EXPECT_NEAR(xAt(a, 19), 0.0, 1e-4);
    animFree(a);

    a = single({{0, 0}, {10, 10, 0, 1}, {20, 0}}, 1);
    ASSERT_NE(a, nullptr);
    // The straight line from 0 to 10 over ten frames gives 5 at t = 5, where the spline gave
    // 6.875.
    EXPECT_NEAR(xAt(a, 4), 5.0, 1e-4) << "a linear flag on the next key makes a straight segment";
    animFree(a);

    a = single({{0, 0, 90}}, 1);
    ASSERT_NE(a, nullptr);
    animEvaluate(a);
    Mat3 expected;
    matRotationY(expected, static_cast<float>(M_PI / 2));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a->objects[0]->orientation.m[r][c], expected.m[r][c], 1e-5);
        }
    }
    animFree(a);
}

TEST_F(LwTest, RepeatWrapsAndClampHolds)
{
    SceneAnimation* a = single({{0, 0}, {15, 7}, {30, 3}}, 2, 100);
    ASSERT_NE(a, nullptr);
    // The keys span 30 frames. Counters 29, 59 and 89 read frames 30, 60 and 90, and a full period
    // gives the last key, 3, and not the first key's 0. Counter 95 falls inside the next round.
    const float at29 = xAt(a, 29);
    EXPECT_NEAR(at29, 3.0f, 1e-4);
    EXPECT_FLOAT_EQ(xAt(a, 59), at29);
    EXPECT_FLOAT_EQ(xAt(a, 89), at29);
    EXPECT_NE(xAt(a, 95), at29);
    animFree(a);

    a = single({{0, 0}, {15, 7}, {30, 3}}, 1, 40);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(xAt(a, 35), 3.0f, 1e-4);
    int ended = 0;
    // animAdvance returns nonzero when the scene ends. The bound of 100 stops the loop if that end
    // doesn't come.
    while (ended == 0 && a->motions[0].frame < 100) {
        ended = animAdvance(a, 1);
    }
    EXPECT_EQ(a->motions[0].frame, 40) << "a clamped scene ends on its last frame";
    animEvaluate(a);
    EXPECT_NEAR(a->objects[0]->position.x, 3.0f, 1e-4);

    animSetFrameRate(a, 0.0f);
    animSetTimed(a, 0);
    animAdvance(a, 1);
    EXPECT_EQ(a->motions[0].frame, 40) << "a rate of 0 stops the scene";
    animSetFrameRate(a, 10.0f);
    // 1000 ms divided by 10 frames per second.
    EXPECT_EQ(a->motions[0].msPerFrame, 100);
    animSetTimed(a, 0);
    animAdvance(a, -1);
    EXPECT_EQ(a->motions[0].frame, 39);
    animFree(a);
}

TEST_F(LwTest, KeysOnEveryFrameArePoses)
{
    SceneAnimation* a = single({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 1, 2);
    ASSERT_NE(a, nullptr);
    animEvaluate(a);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a->motions[0].keys[0][k].kind, kKeyConstant);
    }
    // The counter is at 0, so the pose comes from the key on frame 1, unblended.
    EXPECT_FLOAT_EQ(a->objects[0]->position.x, 1.0f);
    animFree(a);
}

TEST_F(LwTest, FaultyInputIsReportedAndSkipped)
{
    // A lone key at frame 0 repeating: nothing to divide by.
    SceneAnimation* a = single({{0, 5}}, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(xAt(a, 10), 5.0f);
    animFree(a);

    // Two keys on one frame: the second is dropped.
    a = single({{0, 0}, {10, 10}, {10, 99}, {20, 0}}, 1);
    ASSERT_NE(a, nullptr);
    // With the key of 99 dropped, the curve is that of the three-key spline above, hence 6.875
    // again. A span of no length would otherwise divide by zero, which the NaN check looks for.
    EXPECT_EQ(a->motions[0].keyCount[0], 3);
    EXPECT_NEAR(xAt(a, 4), 6.875, 1e-4);
    EXPECT_FALSE(std::isnan(xAt(a, 12)));
    animFree(a);

    // A parent out of range, a short key line and a bad pivot leave the rest loaded.
    write("bad.lws", header(0, 30, "PreviewFirstFrame 0\n") + "LoadObject a.lwo\nParentObject 9\n" +
                         "ObjectMotion\n9\n1\n1 2\n0 0 0 0 0\nEndBehavior 1\nPivotPoint 1 2\n" +
                         "LoadObject b.lwo\nParentObject 1\n" + motion({{0, 4}}) + "PivotPoint 1 2 3\n");
    a = animLoadSceneSimple(nullptr, "bad");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->objectCount, 2);
    // Parent 9 doesn't exist, so the first object hangs from the root. Its key line holds two of
    // the nine values and yields no key, while the object after it still gets its parent, motion
    // and pivot.
    EXPECT_EQ(a->objects[0]->parent, a->root);
    EXPECT_EQ(a->objects[1]->parent, a->objects[0]);
    EXPECT_EQ(a->motions[0].keyCount[0], 0);
    EXPECT_FLOAT_EQ(a->objects[1]->pivot.z, 3.0f);
    animEvaluate(a);
    EXPECT_FLOAT_EQ(a->objects[1]->position.x, 4.0f);
    animFree(a);

    // Objects that are each other's parents hang from the root instead.
    write("loop.lws", header() + "AddNullObject a\nParentObject 2\n" + motion({{0, 1}}) +
                          "AddNullObject b\nParentObject 1\n" + motion({{0, 1}}));
    a = animLoadSceneSimple(nullptr, "loop");
    ASSERT_NE(a, nullptr);
    // Breaking the loop at either object will do, so the check doesn't say which.
    EXPECT_TRUE(a->objects[0]->parent == a->root || a->objects[1]->parent == a->root);
    animFree(a);

    // A missing model becomes an empty part.
    write("gone.lws", header() + "LoadObject missing.lwo\n" + motion({{0, 1}}));
    a = animLoadSceneSimple(nullptr, "gone");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->objects[0], nullptr);
    animFree(a);
}

TEST_F(LwTest, UnreadableScenesLeaveTheAnimationAlone)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"absent", ""},
        {"foreign", "LWOB\n1\n"},
        {"header", header(0, 30, "Whatever 3\n") + "AddNullObject a\n" + motion({{0, 1}})},
        {"order", "LWSC\n1\nLastFrame 3\nFirstFrame 0\nFrameStep 1\nFramesPerSecond 30\nAddNullObject a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text means that no file is written, so "absent" tests a scene that can't be
        // found.
        if (!c.text.empty()) {
            write(std::string(c.name) + ".lws", c.text);
        }
        EXPECT_EQ(animLoadSceneSimple(nullptr, c.name), nullptr);
    }
    animSetLoadObjectFunction(nullptr);
    write("noloader.lws", header() + "LoadObject a.lwo\n" + motion({{0, 1}}));
    EXPECT_EQ(animLoadSceneSimple(nullptr, "noloader"), nullptr);
    // The failed loads above, wherever they stopped, must have closed their files.
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(LwTest, ScenesShareThePoolAndCopiesStepAlone)
{
    write("open.lws", header(0, 20) + "AddNullObject door\n" + motion({{0, 0}, {10, 10}, {20, 0}}, 1) +
                          "AddNullObject arm\n" + motion({{0, 1}}) + "PivotPoint 1 1 1\n");
    write("shut.lws", header(0, 10) + "AddNullObject door\n" + motion({{0, 5}}) + "AddNullObject arm\n" +
                          motion({{0, 2}}) + "PivotPoint 2 2 2\n");
    write("odd.lws", header(0, 10) + "AddNullObject door\n" + motion({{0, 5}}));
    SceneAnimation* a = animLoadSceneSimple(nullptr, "open");
    ASSERT_NE(a, nullptr);
    // Loading into an existing animation adds a motion and returns the same pointer. That needs
    // the same objects: "odd" lacks the arm, so it returns null and leaves the two motions as they
    // were.
    ASSERT_EQ(animLoadSceneSimple(a, "shut"), a);
    EXPECT_EQ(a->motionCount, 2);
    EXPECT_EQ(animLoadSceneSimple(a, "odd"), nullptr);
    EXPECT_EQ(a->motionCount, 2) << "a scene with other objects is not kept";
    EXPECT_FLOAT_EQ(a->objects[1]->pivot.x, 1.0f) << "pivots come from the first scene";
    sceneSetAnimation(a, 1, 1);
    EXPECT_FLOAT_EQ(a->objects[1]->pivot.x, 2.0f);
    animEvaluate(a);
    EXPECT_FLOAT_EQ(a->objects[0]->position.x, 5.0f);

    EXPECT_EQ(animPoolAdd("ring-open", a), 1);
    SceneAnimation* copy = nullptr;
    SceneAnimation* deep = nullptr;
    // The pool goes by the name given to animPoolAdd, so the "shut" motion inside the pooled
    // animation can't be found by itself.
    EXPECT_EQ(animPoolFind("ring-shut", &copy), 0);
    ASSERT_EQ(animPoolFind("ring-open", &copy), 1);
    ASSERT_EQ(animPoolFindDeep("ring-open", &deep), 1);
    ASSERT_NE(copy, nullptr);
    // The original goes before the copies are played, so neither copy may depend on it.
    animFree(a);

    sceneSetAnimation(copy, 0, 1);
    sceneSetAnimation(deep, 0, 1);
    animSetTimed(copy, 0);
    EXPECT_NEAR(xAt(copy, 9), 10.0f, 1e-4);
    animEvaluate(deep);
    // This copy hasn't been advanced, so it shows t = 1: 1.5 - 0.005 = 1.495, while the other
    // stands at t = 10.
    EXPECT_NEAR(deep->objects[0]->position.x, 1.495f, 1e-4) << "the other copy keeps its own place";
    animScale(copy, 2.0f);
    animEvaluate(copy);
    // Scaling reaches the motion as well: the key value 10 becomes 20.
    EXPECT_NEAR(copy->objects[0]->position.x, 20.0f, 1e-3);
    animFree(copy);
    animFree(deep);
}

}  // namespace
