/*
 * Exercises the object manager end to end against a small game folder written to a scratch
 * directory, from reading object definitions to creating, listing, updating, drawing and picking
 * objects. The base fixture writes the definition and scene files, opens them as a patch database
 * and sets the current location; the drawing fixture adds a tiny software view with a camera.
 * Tests that create objects by folder name load the definitions and start the object list first.
 * The list, current location, path hook, database and random seed are global, so teardown puts
 * shared state back and order matters there.
 */
#include "game/scene/objmgr.h"

#include "engine/array.h"
#include "engine/clip.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "engine/blit.h"
#include "engine/engine.h"
#include "engine/viewport.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/icon.h"
#include "game/shell/main.h"
#include "game/base/tracked.h"
#include "game/shell/view.h"
#include "game/base/random.h"
#include "game/space/body.h"
#include "game/space/location.h"
#include "tests/engine/poly_fixture.h"
#include "tools/pack.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a minimal LightWave scene: one null object with two keys, at frames 0 and 10, sliding
// along x from x to x + 10 while its angles stay 0 and its scale 1. scene(50) therefore moves from
// 50 to 60. Different start values keep the scenes of two folders distinct.
std::string scene(double x)
{
    return "LWSC\n1\nFirstFrame 0\nLastFrame 10\nFrameStep 1\nFramesPerSecond 10\n"
           "AddNullObject part\nObjectMotion\n9\n2\n" +
           std::to_string(x) + " 0 0 0 0 0 1 1 1\n0 0 0 0 0\n" + std::to_string(x + 10) +
           " 0 0 0 0 0 1 1 1\n10 0 0 0 0\nEndBehavior 1\n";
}

// Gives each test a fresh folder of definitions that covers the normal cases and the awkward ones:
// lines without a colon, a range without a value, a folder without an object file, an over-long
// folder name and a scene file that does not exist.
struct ObjmgrTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("objmgr");
        // The ranges are listed low before high on purpose: the loaded object must order its
        // levels by threshold, not by their place in the file. The four animation lines name only
        // two scenes, so several states share a scene file.
        write("objects/station/station.obj",
              "# a dock\nName: Dock Ring\nType: planet\nscale: 2.5\nno colon here\nWhat: x\n"
              "animation: default: station_idle.lws: open\nanimation: -close: station_door.lws\n"
              "animation: open: station_idle.lws\nanimation: door: station_door.lws\n"
              "range: low: 20000\nrange: high: 0\nrange: lonely\n");
        for (const char* level : {"high", "low"}) {
            // Both folders hold the same file names, as a level is chosen by folder prefix alone.
            // The idle scene starts at x = 1 for high and at x = 100 for low.
            write(std::string("objects/station/") + level + "/station_idle.lws", scene(level[0] == 'h' ? 1 : 100));
            write(std::string("objects/station/") + level + "/station_door.lws", scene(50));
        }
        write("objects/sol/sol.obj", "Name: Sol\nType: sun\nanimation: default: sol_glow.lws\n");
        write("objects/sol/sol_glow.lws", scene(0));
        write("objects/rock/rock.obj", "Name: Rock\nType: asteroid\nanimation: spin: rock_spin.lws\n");
        write("objects/rock/rock_spin.lws", scene(0));
        write("objects/planeta/planeta.obj", "Name: Terra\nType: planet\n");
        write("objects/misc/readme.txt", "none\n");
        write("objects/averyveryverylongname/x.txt", "x\n");
        write("objects/broken/broken.obj", "Type: sun\nanimation: default: broken_gone.lws\n");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        interpretSetPathHook(mainResolvePath);
        // New objects are placed where the game is: the first system, not the nowhere a fresh
        // program (or an earlier test's forgetting) leaves.
        const int zero[3] = {};
        spaceSetCurrentLocation(zero, zero);
    }
    // Writes a file under the patch folder and creates missing parent folders first, because
    // opening an output stream does not create them.
    void write(const std::string& name, const std::string& text)
    {
        const fs::path path = dir / "patch" / name;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything reads it.
        std::ofstream(path) << text;
    }
    // Objects go first, while the handles, path hook and database they were made with still exist.
    // The database closes only after the tracked files that may still be open.
    void TearDown() override
    {
        objmgrShutdown();
        interpretHandlesReset();
        interpretSetPathHook(nullptr);
        spaceResetLocation();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
};

// Seven folders are written and one is refused, which leaves six. Sorted by type number they give
// misc 0, the two suns 1 and 1, the asteroid 2 and the two planets 4 and 4.
TEST_F(ObjmgrTest, DefinitionsSortedByType)
{
    objmgrLoadDefinitions();
    ASSERT_EQ(objmgrGetCount(), 6) << "the over-long folder name is refused";
    const int* types = objmgrGetObjectList();
    const std::vector<int> got(types, types + objmgrGetCount());
    EXPECT_EQ(got, (std::vector<int>{0, 1, 1, 2, 4, 4}));
    EXPECT_STREQ(objmgrGetDefinitions()[0], "misc");
    EXPECT_STREQ(objmgrGetDefinitionNames()[0], "misc") << "no object file: the folder names it";
    // The lookup goes by display name and ignores case, yet returns the folder name, which is what
    // objmgrNewObject takes.
    EXPECT_STREQ(objmgrFindDefinition("dock ring"), "station");
    EXPECT_EQ(objmgrFindDefinition("Nowhere"), nullptr);
    objmgrLoadDefinitions();
    EXPECT_EQ(objmgrGetCount(), 6) << "scanned once";
    EXPECT_EQ(trackedOpenCount(), 0);
}

// Follows one definition with four states and two detail levels through parsing, placement, level
// switching, pooling and failed creation.
TEST_F(ObjmgrTest, ObjectFromDefinitionWithStatesAndLevels)
{
    objmgrLoadDefinitions();
    objmgrStartObjects();
    // Six different numbers, so that swapping sector with system, or one axis with another, would
    // show in the checks below.
    const int sector[3] = {1, 2, 3};
    const int system[3] = {4, 5, 6};
    spaceSetCurrentLocation(sector, system);
    WorldObject* o = objmgrNewObject("station", 10, 20, 30);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->name, "Dock Ring");
    EXPECT_STREQ(o->definitionName, "Dock Ring");
    EXPECT_EQ(o->type, kObjTypePlanet);
    EXPECT_FLOAT_EQ(o->scale, 2.5f);
    EXPECT_EQ(o->system[1], 5);
    EXPECT_EQ(o->sector[2], 3);
    ASSERT_EQ(o->stateCount, 4);
    EXPECT_STREQ(o->stateNames[1], "close");
    // The leading minus in "-close" is stripped from the name and kept as direction 255; a state
    // without a sign gets 1.
    EXPECT_EQ(o->stateDirection[1], 255);
    EXPECT_EQ(o->stateDirection[0], 1);
    // The definition names a .lws file, but the object keeps the name with the .sco extension.
    EXPECT_STREQ(o->sceneNames[1], "station_door.sco");
    // The third part of an animation line names the state that follows. State 0 names "open",
    // which is index 2; state 1 names none and gets kNoState.
    EXPECT_EQ(o->nextState[0], 2);
    EXPECT_EQ(o->nextState[1], kNoState);
    // A sign in front of the state name is accepted and skipped in the search, and the level
    // folder is simply put before the scene name.
    EXPECT_STREQ(objmgrScenePath(o, "high/", "-close"), "high/station_door.sco");
    EXPECT_STREQ(objmgrScenePath(o, "high/", "+door"), "high/station_door.sco");
    ASSERT_EQ(o->levelCount, 2);
    EXPECT_STREQ(o->levelFolders[0], "high/");
    EXPECT_STREQ(o->levelFolders[1], "low/");
    EXPECT_FLOAT_EQ(o->levelThresholds[1], 20000.0f);
    EXPECT_EQ(o->animation, o->levelAnimations[0]);
    EXPECT_EQ(o->hasDefaultState, 1);
    EXPECT_EQ(o->model->tag, -1);
    EXPECT_FLOAT_EQ(o->model->position.z, 30.0f);
    // One pooled animation per level: the four states of a level are motions inside the same
    // animation.
    EXPECT_EQ(animPoolCount(), 2);
    EXPECT_EQ(interpretHandleCount(), 1);

    // Switching levels carries the state and its frame.
    sceneSetAnimation(o->animation, 3, 1);
    // The frame is set by hand to a value the other level would not have by itself, so finding 6
    // there after the switch proves it was copied.
    o->animation->motions[3].frame = 6;
    // 19999 is just under the low level's threshold of 20000, so the high level stays; 25000 is
    // past it and selects low.
    objmgrSelectLevel(o, 19999.0f);
    EXPECT_EQ(o->animation, o->levelAnimations[0]);
    objmgrSelectLevel(o, 25000.0f);
    ASSERT_EQ(o->animation, o->levelAnimations[1]);
    EXPECT_EQ(o->animation->current, 3);
    EXPECT_EQ(o->animation->motions[3].frame, 6);
    objmgrSelectLevel(o, -1.0f);
    EXPECT_EQ(o->animation, o->levelAnimations[1]) << "not drawn: the level stays";

    WorldObject* again = objmgrNewObject("station", 0, 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(animPoolCount(), 2) << "the second takes copies from the pool";

    EXPECT_EQ(objmgrNewObject("misc", 0, 0, 0), nullptr) << "no object file";
    EXPECT_EQ(objmgrNewObject("broken", 0, 0, 0), nullptr) << "a scene that is not there";
    EXPECT_EQ(objmgrNewObject("averyveryverylongname", 0, 0, 0), nullptr);
    // The three failed creations above must leave nothing behind in the list: only the two
    // stations count.
    EXPECT_EQ(objmgrObjectCount(), 2);
    EXPECT_EQ(trackedOpenCount(), 0);
    objmgrFreeAllObjects();
    EXPECT_EQ(objmgrObjectCount(), 0);
    EXPECT_EQ(interpretHandleCount(), 0);
}

// Covers the list's order, searching by type, the named value array and the destroy callback.
TEST_F(ObjmgrTest, ListOrderTypesAndNamedValues)
{
    objmgrLoadDefinitions();
    objmgrStartObjects();
    EXPECT_EQ(objmgrFindByType(nullptr, kObjTypeSun), nullptr);
    WorldObject* sun = objmgrNewObject("sol", 0, 0, 0);
    WorldObject* rock = objmgrNewObject("rock", 0, 0, 0);
    Object3D* shape = objNew();
    WorldObject* plain = objmgrNewFromModel(shape, kObjTypeMoon);
    // The shape is freed at once while the object lives on, so the object must not depend on the
    // caller's model.
    objFree(shape);
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(objmgrNext(nullptr), plain) << "new objects go to the head";
    EXPECT_EQ(objmgrPrev(nullptr), sun);
    EXPECT_EQ(objmgrFindByType(nullptr, kObjTypeSun), sun);
    // The search starts after the object passed in, so repeated calls walk through all matches and
    // end with null.
    EXPECT_EQ(objmgrFindByType(sun, kObjTypeSun), nullptr);
    // The list was plain, rock, sun. Changing the type moves plain behind sun, giving rock, sun,
    // plain; rock, created as an asteroid, had still gone in at the head.
    objmgrSetType(plain, kObjTypeAsteroid);
    EXPECT_EQ(objmgrPrev(nullptr), plain) << "asteroids move to the end";
    EXPECT_EQ(objmgrNext(nullptr), rock);
    EXPECT_EQ(objmgrObjectCount(), 3);

    objmgrAddNamedValue(rock, "one", 1, 10);
    objmgrAddNamedValue(rock, "two", 2, 20);
    objmgrAddNamedValue(rock, "three", 3, 30);
    // Removal closes the gap, so "two" drops to index 0 and "three" to index 1.
    objmgrRemoveNamedValue(rock, 0);
    ASSERT_EQ(rock->namedValueCount, 2);
    EXPECT_STREQ(rock->namedValues[0].name, "two");
    EXPECT_EQ(rock->namedValues[1].value2, 30);
    // Index 5 is out of range for two entries and is ignored. The next two calls each remove the
    // first entry, and removing the last one also releases the array.
    objmgrRemoveNamedValue(rock, 5);
    objmgrRemoveNamedValue(rock, 0);
    objmgrRemoveNamedValue(rock, 0);
    EXPECT_EQ(rock->namedValues, nullptr);

    // Static, because the lambda below captures nothing and can still reach a static variable by
    // name.
    static int destroyed = 0;
    static int seven = 7;
    objmgrSetDestroyCallback(
        sun, [](WorldObject*, void* data) { destroyed = *static_cast<int*>(data); }, &seven);
    objmgrFreeObject(sun);
    EXPECT_EQ(destroyed, 7);
    EXPECT_EQ(objmgrObjectCount(), 2);
}

// Encodes a picture filled with colour index 3, except for index 0 in the top left pixel, which
// gives the radar mask one empty spot to check. The palette is 256 colours of three bytes, all
// black, since only sizes and indices matter here.
std::string picture(int w, int h)
{
    pcx::Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<size_t>(w * h), 3);
    p.pixels[0] = 0;
    p.palette.assign(768, 0);
    return pcx::encode(p);
}

TEST_F(ObjmgrTest, IconsAndTheAsteroidRadarMask)
{
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    imageSetPathResolver(mainResolvePath);
    objmgrLoadDefinitions();
    objmgrStartObjects();
    // Created before any picture is written, to show that missing icons leave null pointers and do
    // not stop the object from being made.
    WorldObject* bare = objmgrNewObject("sol", 0, 0, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->icon, nullptr) << "neither its own frames nor the default ones exist";
    EXPECT_EQ(bare->radarMask, nullptr);

    // Each picture has its own width, so the width of an object's first frame tells which file it
    // came from. The mask is 5 by 4, so swapped width and height would be noticed.
    write("gfx/icons/sol0000.pcx", picture(2, 2));
    write("gfx/def0000.pcx", picture(3, 3));
    write("gfx/icons/ast0000.pcx", picture(4, 4));
    write("gfx/rdr01ast.pcx", picture(5, 4));
    // Loose files are found as the database saw them when it opened.
    db_shutdown();
    mainResolvePathReset();
    ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
    WorldObject* sun = objmgrNewObject("sol", 0, 0, 0);
    WorldObject* station = objmgrNewObject("station", 0, 0, 0);
    WorldObject* rock = objmgrNewObject("rock", 0, 0, 0);
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(station, nullptr);
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(sun->icon, nullptr);
    ASSERT_NE(station->icon, nullptr);
    ASSERT_NE(rock->icon, nullptr);
    EXPECT_EQ(sun->icon->frames[0].width, 2) << "its own frames";
    EXPECT_EQ(station->icon->frames[0].width, 3) << "the default frames";
    EXPECT_EQ(rock->icon->frames[0].width, 4) << "every asteroid shares the asteroid frames";
    ASSERT_NE(rock->radarMask, nullptr);
    EXPECT_EQ(rock->radarWidth, 5);
    EXPECT_EQ(rock->radarHeight, 4);
    EXPECT_EQ(rleGetPixel(rock->radarMask, 5, 4, 0, 0), 0);
    EXPECT_NE(rleGetPixel(rock->radarMask, 5, 4, 1, 0), 0);
    EXPECT_EQ(station->radarMask, nullptr) << "only asteroids have one";
    // Counted before the update and the free, so the check also shows that updating neither adds
    // nor drops an icon.
    const int icons = iconCount();
    objmgrUpdateAll();
    objmgrFreeObject(sun);
    EXPECT_EQ(iconCount(), icons - 1) << "freed with its object";
    // The resolver and file callbacks are set by this test and not by the fixture, so it has to
    // take them away itself.
    imageSetPathResolver(nullptr);
    engineResetCallbacks();
}

// Fills the list from one reused shape, then checks that one more request returns null and leaves
// both the count and the head of the list unchanged.
TEST_F(ObjmgrTest, SixtyFourObjectsAtMost)
{
    objmgrStartObjects();
    Object3D* shape = objNew();
    for (int i = 0; i < kObjmgrMaxObjects; ++i) {
        ASSERT_NE(objmgrNewFromModel(shape, kObjTypeNone), nullptr) << i;
    }
    WorldObject* head = objmgrNext(nullptr);
    EXPECT_EQ(objmgrNewFromModel(shape, kObjTypeNone), nullptr);
    EXPECT_EQ(objmgrObjectCount(), kObjmgrMaxObjects);
    EXPECT_EQ(objmgrNext(nullptr), head);
    objFree(shape);
}

// Places an object near the positive x edge of its system, moving outward, and lets one update
// carry it over.
TEST_F(ObjmgrTest, UpdateCountsDownAndCrossesTheSystemEdge)
{
    objmgrStartObjects();
    Object3D* shape = objNew();
    WorldObject* o = objmgrNewFromModel(shape, kObjTypeNone);
    objFree(shape);
    ASSERT_NE(o, nullptr);
    const int sector[3] = {0, 0, 0};
    // System coordinates run up to 31 within a sector, so stepping on from sector 0, system 31
    // gives sector 1, system 0. The y and z values must stay untouched.
    const int system[3] = {31, 3, 3};
    objmgrSetLocation(o, sector, system);
    o->model->position.x = 67000000.0f;
    o->model->localVelocity.x = 200000.0f;
    o->model->tag = 5;
    objmgrUpdateAll();
    // The position wraps to the opposite side of the new system, hence a negative x after starting
    // at plus 67 million.
    EXPECT_LT(o->model->position.x, 0.0f);
    EXPECT_EQ(o->system[0], 0) << "system 31 steps into the next sector";
    EXPECT_EQ(o->sector[0], 1);
    EXPECT_EQ(o->system[1], 3);
    // The countdown starts at 5 and must not fall below 0: a new object carries -1, and 0 is what
    // makes drawing free an object.
    EXPECT_GE(o->model->tag, 0);
}

}  // namespace

namespace {

constexpr int kViewW = 32;
constexpr int kViewH = 24;

// Adds what drawing needs to the base fixture: a 32 by 24 picture with a depth buffer, a camera at
// the origin and a viewport. The view keeps raw pointers into the two vectors, so they must not be
// resized during a test.
struct ObjmgrDrawTest : ObjmgrTest {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kViewW * kViewH);
    std::vector<int32_t> depth = std::vector<int32_t>(kViewW * kViewH);
    Object3D* camera = nullptr;
    Viewport* view = nullptr;
    void SetUp() override
    {
        // The base part runs first because it opens the database and sets the current location
        // used by everything after it.
        ObjmgrTest::SetUp();
        mathInitTables();
        lightInit();
        camera = objNew();
        polySetView(polyfixture::makeView(kViewW, kViewH, 100000.0f, pixels.data(), depth.data(), camera));
        polyInit();
        polySetRenderMode(2);
        polySetupCamera();
        view = viewportNew(pixels.data(), 0, 0, kViewW, kViewH, kViewW, nullptr, kViewW / 2, kViewH / 2, 1.5707964f,
                           1.0f, 1.0f, 100000.0f, 0.5f, 0.0f);
        viewportSetCamera(view, camera);
        objmgrStartObjects();
        mainResetFrameState();
        mainFrame();  // the first frame steps 10 ms
    }
    // Explosions and objects are freed while the polygon and light code is still running, and the
    // viewport stops being current before it is freed. The base teardown comes last, mirroring the
    // setup.
    void TearDown() override
    {
        fireClearExplosions();
        objmgrFreeAllObjects();
        viewportSetCurrent(nullptr);
        mainResetViewState();
        viewportFree(view);
        polySetRenderMode(6);
        polyExit();
        objFree(camera);
        lightShutdown();
        ObjmgrTest::TearDown();
    }
    // Puts a small cube straight ahead of the camera at depth z, in the current system. The
    // caller's cube is freed at once, as the object does not need it.
    WorldObject* cubeAt(float z, int type = kObjTypeNone)
    {
        Object3D* cube = polyfixture::makeCube(1.0f);
        WorldObject* o = objmgrNewFromModel(cube, type);
        objFree(cube);
        objSetPosition(o->model, 0, 0, z);
        return o;
    }
};

TEST_F(ObjmgrDrawTest, DrawsWhatIsInTheCurrentSystemAndFreesTheExpired)
{
    WorldObject* near = cubeAt(6);
    WorldObject* hidden = cubeAt(6);
    objmgrSetFlags(hidden, kWorldHidden);
    WorldObject* elsewhere = cubeAt(6);
    const int sector[3] = {1, 0, 0};
    const int system[3] = {0, 0, 0};
    objmgrSetLocation(elsewhere, sector, system);
    WorldObject* anywhere = cubeAt(6);
    objmgrSetLocation(anywhere, sector, system);
    objmgrSetFlags(anywhere, kWorldDrawAnywhere | kWorldHidden);
    for (WorldObject* o : {near, hidden, elsewhere, anywhere}) {
        // 999 lies far outside the 32 pixel view, so a value below 32 afterwards means the object
        // was drawn and 999 means it was skipped.
        o->screenBounds[0] = 999;
    }
    objmgrDrawAll();
    EXPECT_LT(near->screenBounds[0], kViewW);
    EXPECT_LT(anywhere->screenBounds[0], kViewW) << "drawn outside the system and even when hidden";
    EXPECT_EQ(hidden->screenBounds[0], 999);
    EXPECT_EQ(elsewhere->screenBounds[0], 999);

    // Expired objects are always freed; those marked to explode explode first, the others only
    // when a random number falls below 1023.
    auto firstDraw = [](uint32_t seed) {
        // Reseeding before the draw makes the result depend on the seed alone, so setting the same
        // seed later gives objmgrDrawAll the same first number.
        randomSetSeed(seed);
        return randomNext();
    };
    // Searches for one seed whose first number is below 1023 and one whose first number is not, so
    // both outcomes can be forced without relying on particular seed values.
    uint32_t rare = 1;
    while (firstDraw(rare) >= 1023) {
        ++rare;
    }
    uint32_t common = 1;
    while (firstDraw(common) < 1023) {
        ++common;
    }
    near->model->tag = 0;
    randomSetSeed(common);
    objmgrDrawAll();
    EXPECT_EQ(fireExplosionCount(), 0);
    objmgrSetFlags(hidden, kWorldAlwaysExplode);
    hidden->model->tag = 0;
    // The seed is again the one that gives no chance explosion, so this one can come only from the
    // flag.
    randomSetSeed(common);
    objmgrDrawAll();
    EXPECT_EQ(fireExplosionCount(), 1);
    WorldObject* unlucky = cubeAt(3);
    unlucky->model->tag = 0;
    // A positive countdown is not expired, so this object must survive the draw that frees its
    // neighbour.
    elsewhere->model->tag = 30;
    randomSetSeed(rare);
    objmgrDrawAll();
    EXPECT_EQ(fireExplosionCount(), 2);
    std::vector<WorldObject*> left;
    for (WorldObject* o = objmgrNext(nullptr); o != nullptr; o = objmgrNext(o)) {
        left.push_back(o);
    }
    EXPECT_EQ(left, (std::vector<WorldObject*>{anywhere, elsewhere}));
    EXPECT_EQ(objmgrObjectCount(), 2);
}

// New objects go to the head, so the list is body, companion, last. Freeing body runs a callback
// that frees companion, the very object the drawing loop would visit next; a next pointer taken
// before the free would be stale.
TEST_F(ObjmgrDrawTest, AnExpiredObjectMayTakeItsNeighbourAlong)
{
    WorldObject* last = cubeAt(6);
    WorldObject* companion = cubeAt(6);
    WorldObject* body = cubeAt(6);
    ASSERT_EQ(body->next, companion);
    objmgrSetDestroyCallback(
        body, [](WorldObject*, void* data) { objmgrFreeObject(static_cast<WorldObject*>(data)); }, companion);
    body->model->tag = 0;
    last->screenBounds[0] = 999;
    objmgrDrawAll();
    EXPECT_EQ(objmgrObjectCount(), 1);
    EXPECT_EQ(objmgrNext(nullptr), last);
    EXPECT_LT(last->screenBounds[0], kViewW) << "the rest of the list is still drawn";
}

// An animated model drawn in a system with a sun turns the scene light to come from the sun's
// side of it; without a sun in the current system the light is off, not left shining from where
// the last sun was.
TEST_F(ObjmgrDrawTest, AnAnimatedModelTakesTheSceneLightFromTheSunsSide)
{
    // The light starts at z = -1, a position no sun here would give it, so the checks can tell an
    // untouched light from a moved one.
    objmgrLoadDefinitions();
    viewportSetCurrent(view);
    Light* light = lightNew(1.0f, 0.0f, 0.0f, -1.0f);
    ASSERT_NE(light, nullptr);
    animSetSceneLight(light);
    WorldObject* station = objmgrNewObject("station", 0, 0, 40);
    ASSERT_NE(station, nullptr);
    ASSERT_NE(station->animation, nullptr);

    animRender(station->model, station->animation, 0);
    EXPECT_EQ(light->position.z, -1.0f) << "no sun: the light stays";
    EXPECT_EQ(light->flags & kLightOn, 0u);

    WorldObject* sun = objmgrNewObject("sol", 1000, 0, 40);
    ASSERT_NE(sun, nullptr);
    ASSERT_EQ(objmgrGetType(sun), kObjTypeSun);
    const int sector[3] = {1, 0, 0};
    const int system[3] = {0, 0, 0};
    objmgrSetLocation(sun, sector, system);
    animRender(station->model, station->animation, 0);
    EXPECT_EQ(light->position.z, -1.0f) << "a sun of another system lights nothing here";

    const int here[3] = {};
    objmgrSetLocation(sun, here, here);
    animRender(station->model, station->animation, 0);
    // The light is placed relative to the model: the sun at (1000, 0, 40) minus the station at (0,
    // 0, 40) gives (1000, 0, 0), and the direction back to the model is (-1, 0, 0).
    EXPECT_FLOAT_EQ(light->position.x, 1000.0f);
    EXPECT_FLOAT_EQ(light->position.y, 0.0f);
    EXPECT_FLOAT_EQ(light->position.z, 0.0f);
    EXPECT_FLOAT_EQ(light->direction.x, -1.0f) << "the light runs from the sun toward the model";
    EXPECT_NE(light->flags & kLightOn, 0u);

    // Into a system without a sun: the light goes off.
    const int elsewhere[3] = {2, 0, 0};
    spaceSetCurrentLocation(elsewhere, here);
    animRender(station->model, station->animation, 0);
    EXPECT_EQ(light->flags & kLightOn, 0u) << "no sun here: the old sun's light is off";
    spaceSetCurrentLocation(here, here);
    animRender(station->model, station->animation, 0);
    EXPECT_NE(light->flags & kLightOn, 0u) << "back by the sun";

    // The scene light is unhooked before it is freed, so the animation code is not left with a
    // dangling pointer.
    animSetSceneLight(nullptr);
    lightFree(light);
}

// Checks level choice by depth first, then that drawing itself picks the level for the following
// frame.
TEST_F(ObjmgrDrawTest, DrawingChoosesTheDetailLevelForTheNextFrame)
{
    // Written before the definitions are loaded, since the folders are scanned only once. Sorted
    // by threshold the levels become near 0, mid 5000 and far 20000.
    write("objects/beacon/beacon.obj",
          "Name: Beacon\nanimation: default: beacon_idle.lws\nrange: far: 20000\nrange: near: 0\nrange: mid: 5000\n");
    for (const char* level : {"near", "mid", "far"}) {
        write(std::string("objects/beacon/") + level + "/beacon_idle.lws", scene(0));
    }
    objmgrLoadDefinitions();
    WorldObject* o = objmgrNewObject("beacon", 0, 0, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->levelCount, 3);
    struct Case {
        float depth;
        int level;
    };
    // A depth equal to a threshold already belongs to the farther level: 4999 is near, 5000 is
    // mid. The order counts, because -1 keeps the mid level chosen just before it, and the last
    // case leaves the far level that the drawing below starts from.
    for (const Case c : {Case{25000, 2}, Case{4999, 0}, Case{5000, 1}, Case{-1, 1}, Case{20000, 2}}) {
        objmgrSelectLevel(o, c.depth);
        EXPECT_EQ(o->animation, o->levelAnimations[c.level]) << c.depth;
    }
    // Drawn at the far level 6 units away, it comes back to the near level for the next frame.
    viewportSetCurrent(view);
    Object3D* cube = polyfixture::makeCube(1.0f);
    objAttach(o->levelAnimations[2]->root, cube);
    objComputeBounds(o->levelAnimations[2]->root);
    // The cube is attached by hand after the object was built, so the object's own radius has to
    // be brought up to date as well.
    o->model->radius = o->levelAnimations[2]->root->radius;
    o->model->radiusSquared = o->levelAnimations[2]->root->radiusSquared;
    objSetPosition(o->model, 0, 0, 6);
    objmgrDrawObject(o);
    EXPECT_EQ(o->animation, o->levelAnimations[0]);
    EXPECT_LT(o->screenBounds[0], kViewW);
    // Detached before it is freed, as the animation's root outlives the cube.
    objDetach(cube);
    objFree(cube);
}

// A planet's companion moves every frame, while a sun's corona moves only once enough time has
// gathered in its body.
TEST_F(ObjmgrDrawTest, SunCoronaTurnsAtMostEveryHundredTwentyFiveMilliseconds)
{
    viewportSetCurrent(view);
    WorldObject* planet = cubeAt(70, kObjTypePlanet);
    WorldObject* billboard = cubeAt(0, kObjTypeNone);
    StarSystemBody planetBody{billboard, 0, 0};
    objmgrSetUserData(planet, &planetBody);
    objmgrDrawObject(planet);
    EXPECT_EQ(billboard->model->position.z, 0.0f) << "companions stay put while there is no 3D view";
    ASSERT_NE(mainAttach3DView(0, 0, 0, kViewW, kViewH), nullptr);
    viewportSetCurrent(view);
    objmgrDrawObject(planet);
    EXPECT_EQ(billboard->model->position.z, 70.0f) << "a planet's companion follows it every frame";
    objmgrSetUserData(planet, nullptr);

    WorldObject* sun = cubeAt(50, kObjTypeSun);
    WorldObject* corona = cubeAt(0, kObjTypeCorona);
    StarSystemBody body{corona, 0, 3};
    objmgrSetUserData(sun, &body);
    ASSERT_EQ(mainGetFrameMs(), 10u);
    randomSetSeed(99);
    // Each turn uses three random numbers, so two turns use six and the seventh is what the
    // generator must return after the loop.
    for (int i = 0; i < 6; ++i) {
        randomNext();
    }
    const int afterTwoTurns = randomNext();
    randomSetSeed(99);
    int turns = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        // Put back to 0 before every draw, so a z of 50 can only come from a turn in this very
        // frame.
        objSetPosition(corona->model, 0, 0, 0);
        objmgrDrawObject(sun);  // each frame gathers 10 ms
        if (corona->model->position.z == 50.0f) {
            ++turns;
            // Frame 13 brings 130 ms, over 125, and 5 ms carry over. Frame 25 reaches exactly 125,
            // which is not yet enough; frame 26 reaches 135 and leaves 10. Four more frames make
            // the 50 ms checked below.
            EXPECT_TRUE(frame == 13 || frame == 26) << frame;
        }
    }
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(body.accumulatorMs, 50);
    EXPECT_EQ(randomNext(), afterTwoTurns) << "each turn draws the body's three random numbers";
    // The body lives on this test's stack, so the sun must let go of it before teardown frees the
    // objects.
    objmgrSetUserData(sun, nullptr);
}

// Four objects stand in line on the view axis. The two nearest, an object without animation at 10
// and a background at 20, must be passed over, so the one at 50 wins over the one at 100.
TEST_F(ObjmgrDrawTest, PickingFindsTheNearestAnimatedObjectUnderThePoint)
{
    write("objects/beacon/beacon.obj", "Name: Beacon\nanimation: default: beacon_idle.lws\n");
    write("objects/beacon/beacon_idle.lws", scene(0));
    objmgrLoadDefinitions();
    WorldObject* far = objmgrNewObject("beacon", 0, 0, 100);
    WorldObject* near = objmgrNewObject("beacon", 0, 0, 50);
    WorldObject* sky = objmgrNewObject("beacon", 0, 0, 20);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(sky, nullptr);
    objmgrSetType(sky, kObjTypeBackground);
    WorldObject* plain = cubeAt(10);  // no animation: never picked
    (void)plain;
    std::vector<Object3D*> cubes;
    for (WorldObject* o : {far, near, sky}) {
        cubes.push_back(polyfixture::makeCube(2.0f));
        // The scenes hold only a null object, so the cube under the root supplies the polygons
        // that can be hit.
        objAttach(o->levelAnimations[0]->root, cubes.back());
    }

    EXPECT_EQ(objmgrPickAtScreen(view, kViewW / 2, kViewH / 2, nullptr, nullptr), nullptr) << "no current viewport";
    viewportSetCurrent(view);
    Object3D* node = nullptr;
    int polygon = -1;
    EXPECT_EQ(objmgrPickAtScreen(view, kViewW / 2, kViewH / 2, &node, &polygon), near);
    EXPECT_EQ(node, cubes[1]);
    EXPECT_EQ(polygon, 4) << "the face toward the camera";
    EXPECT_EQ(near->levelAnimations[0]->root->parent, nullptr) << "detached after the test";
    EXPECT_EQ(objmgrPickAtScreen(view, 0, 0, nullptr, nullptr), nullptr) << "nothing in that corner";
    // Valid columns run from 0 to 31, so x = 32 is the first one outside.
    EXPECT_EQ(objmgrPickAtScreen(view, kViewW, 3, nullptr, nullptr), nullptr) << "outside the view";
    viewportClearCamera(view);
    EXPECT_EQ(objmgrPickAtScreen(view, kViewW / 2, kViewH / 2, nullptr, nullptr), nullptr) << "no camera";
    for (Object3D* c : cubes) {
        // The cubes belong to the test, so each is taken off its animation root before being
        // freed; the objects themselves go in teardown.
        objDetach(c);
        objFree(c);
    }
}

}  // namespace
