// Bodies of catalogued and generated systems, planet queries and icons; and the small services
// over the QV systems' bodies (diameters, the warp-in point, location comparison, name lists,
// parents).
#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/space/bodies.h"
#include "game/space/body.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/system_bodies.h"
#include "game/space/system_file.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/syswrite.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The tests put definition and system files in a scratch directory, open the database over it, and
// ask the space code for bodies by location, checking both the returned lists and the captured
// debug text. Locations, catalogue, tables, world objects and the clock are process-wide state, so
// SetUp starts from empty ones and TearDown puts them back. A test calls openWithDefinitions
// before it asks for bodies. Lists that come back belong to the caller and are freed with the
// matching function and the count that came with them.
struct SystemBodiesTest : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("sysbodies");
        // Cleared before the capture is installed, so a search in the text matches what this test
        // produced and not a leftover of the previous one.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        spaceBuildKeyTable();
        spaceBuildTables();
        spaceClearSystemIndex();
        spaceForgetLocation();
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        objmgrFreeAllObjects();
        objmgrShutdown();
        spaceCatalogFree();
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceFreeTables();
        spaceForgetLocation();
        interpretSetPathHook(nullptr);
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
        // One test moves the clock to 5000; the next must not inherit that.
        timeSetTick20(0);
    }
    // Object definitions for every class's model name, then the database.
    void openWithDefinitions(bool definitions)
    {
        // With false the database opens without these definitions, which is how a test gets a star
        // whose model can't be found.
        if (definitions) {
            for (const char* folder : {"pl2", "pl3", "pl5", "pl8", "pl9", "pl10", "pl15", "pl20"}) {
                // File name and display name differ on purpose: system files refer to "Body pl10",
                // and the loaded body then carries the model name "pl10".
                testtmp::writeFile(dir / "patch" / "objects" / folder / (std::string(folder) + ".obj"),
                                   std::string("Name: Body ") + folder + "\n");
            }
        }
        // A failed ASSERT returns from this helper alone, and the calling test goes on. The
        // definition files have to be on disk before objmgrLoadDefinitions below looks for them.
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        interpretSetPathHook(mainResolvePath);
        objmgrLoadDefinitions();
    }
    // The first location of sector (0, 0, 0) holding a generated system, without a catalogue entry.
    void generatedLocation(int quadrant[3], int sector[3], int system[3])
    {
        for (int i = 0; i < 3; ++i) {
            quadrant[i] = sector[i] = system[i] = 0;
        }
        // Tries up to 1024 places in the plane where the third system coordinate is 0. The arrays
        // serve as loop state and result at once: on return they hold the place that was hit.
        for (int x = 0; x < 32; ++x) {
            for (int y = 0; y < 32; ++y) {
                system[0] = x;
                system[1] = y;
                if (spaceGeneratedStarAt(spaceLocationKey(quadrant, sector, system)) != 0) {
                    return;
                }
            }
        }
        FAIL() << "no generated system in the sector";
    }
};

TEST_F(SystemBodiesTest, AGeneratedSystemIsTheSameEveryTime)
{
    openWithDefinitions(true);
    int q[3];
    int s[3];
    int y[3];
    generatedLocation(q, s, y);
    SystemBody* first = nullptr;
    int firstCount = 0;
    // The clock differs between the two calls (100, then 5000), so the fields compared below are
    // shown not to depend on the time. Positions are left out of the comparison.
    timeSetTick20(100);
    spaceGetSystemBodies(q, s, y, &first, &firstCount);
    ASSERT_GE(firstCount, 1);
    SystemBody* again = nullptr;
    int againCount = 0;
    timeSetTick20(5000);
    spaceGetSystemBodies(q, s, y, &again, &againCount);
    ASSERT_EQ(againCount, firstCount);
    // The body class sits in bits 8 to 11 of the descriptor: 0x0405 >> 8 is 4, and & 15 drops
    // whatever lies above.
    const BodyClass* star = spaceBodyClass((first[0].descriptor >> 8) & 15);
    EXPECT_EQ(first[0].type, kSystemBodySun);
    EXPECT_STREQ(first[0].modelName, star->modelName);
    int planets = 0;
    // Set at the first moon; a planet seen afterwards breaks the order sun, planets, moons.
    bool moonsBegun = false;
    for (int i = 0; i < firstCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again[i].descriptor, first[i].descriptor);
        EXPECT_EQ(again[i].major, first[i].major);
        EXPECT_EQ(again[i].period, first[i].period);
        EXPECT_EQ(again[i].parent, first[i].parent);
        // For the sun at index 0 this demands a negative parent; for a later body it demands one
        // that already stands in the list, so a single forward pass can resolve parents.
        EXPECT_LT(first[i].parent, i) << "parents come first";
        if (first[i].type == kSystemBodyPlanet) {
            EXPECT_FALSE(moonsBegun) << "moons follow every planet";
            EXPECT_EQ(first[i].parent, 0);
            ++planets;
        } else if (first[i].type == kSystemBodyMoon) {
            moonsBegun = true;
            EXPECT_EQ(first[first[i].parent].type, kSystemBodyPlanet);
        }
    }
    // The limit comes from the class of the star that was generated, so it varies with the
    // location found above.
    EXPECT_LE(planets, star->maxChildren);
    spaceFreeBodyList(first, firstCount);
    spaceFreeBodyList(again, againCount);
}

TEST_F(SystemBodiesTest, GeneratingStopsAtTheOuterRadius)
{
    openWithDefinitions(true);
    std::vector<SystemBody> list;
    // Ten slots from 100 in steps of 20; a slot holds a body about three times in eight, and the
    // walk ends at the outer radius even when fewer than ten were made.
    int fewer = 0;
    // Filling ten slots takes ten hits at 3/8 each, about 1 in 18000 per round, so twenty rounds
    // practically ensure one with fewer than ten bodies. The rounds append to one list, hence the
    // count by difference.
    for (int round = 0; round < 20; ++round) {
        const size_t before = list.size();
        // The first argument is stored as the parent index of the new bodies; 3 is checked below
        // although the list holds no such parent.
        spaceGenerateBodies(3, kSystemBodyPlanet, 100.0f, 300.0f, 10, nullptr, list);
        const size_t made = list.size() - before;
        EXPECT_LE(made, 10u);
        fewer += made < 10 ? 1 : 0;
    }
    EXPECT_GT(fewer, 0);
    for (const SystemBody& b : list) {
        // Undoes the factor that turns a slot's radius into the major axis. Slots run from 100 to
        // 100 + 9 * 20 = 280, and the bounds 99 and 281 leave room for rounding.
        const float r = b.major / 0.71125f;
        EXPECT_GE(r, 99.0f);
        EXPECT_LT(r, 281.0f);
        // For a slot at 100 the major axis is 71.125 and the offset 28.875, so the two add up to
        // the slot's radius again.
        EXPECT_FLOAT_EQ(b.focusOffset, r - b.major);
        EXPECT_EQ(b.parent, 3);
        // The vector frees its elements but not the strings they point to; those are heap memory
        // that passes to the caller.
        std::free(b.modelName);
        std::free(b.name);
    }
}

TEST_F(SystemBodiesTest, WithoutASunDefinitionThereAreNoBodies)
{
    openWithDefinitions(false);
    int q[3];
    int s[3];
    int y[3];
    // The location does have a generated star, so the empty result below comes from the missing
    // definition and not from empty space.
    generatedLocation(q, s, y);
    SystemBody* list = nullptr;
    int count = 0;
    spaceGetSystemBodies(q, s, y, &list, &count);
    EXPECT_EQ(count, 0);
    EXPECT_NE(testdebug::text.find("Couldn't load sun"), std::string::npos);
}

TEST_F(SystemBodiesTest, CataloguedBodiesTheirQueriesAndReach)
{
    openWithDefinitions(true);
    sysfile::Writer w;
    w.name("Orlan");
    sysfile::Body sun;
    // The second argument is the body class, the third the texture: 4 comes back from
    // spaceGetPlanetInfo below, and 7 selects the sun's icon.
    sun.descriptor = spacePackDescriptor(0, 4, 7);
    sun.definition = "Body pl10";
    sun.name = "Orlan";
    w.body("SUN ", sun);
    sysfile::Body planet;
    planet.descriptor = spacePackDescriptor(0, 12, 8);
    planet.definition = "Body pl10";
    planet.name = "Orlan I";
    // The first two values are the major and minor axis, the last is the period. With 5000 and
    // 3000 the focus lies sqrt(25000000 - 9000000) = 4000 from the centre.
    const float orbit[6] = {5000, 3000, 0, 0, 1000, 1000};
    std::copy(orbit, orbit + 6, planet.orbit);
    w.body("PLAN", planet);
    // Copies the good planet and spoils the two axes. 10² - 20² is negative, so there is no real
    // focus distance; the body must still be listed and must not upset the system's radius.
    sysfile::Body odd = planet;
    odd.name = "Odd";
    odd.orbit[0] = 10;
    odd.orbit[1] = 20;  // minor above major
    w.body("PLAN", odd);
    const std::vector<uint8_t> bytes = w.bytes();
    testtmp::writeFile(dir / "patch" / "systems" / "orlan.sys", std::string(bytes.begin(), bytes.end()));
    SystemCatalogEntry entry{};
    std::snprintf(entry.name, sizeof entry.name, "Orlan");
    std::snprintf(entry.fileName, sizeof entry.fileName, "orlan.sys");
    entry.location = {{0, 0, 0}, {1, 0, 0}, {4, 4, 0}};
    // The catalogue is searched by key, so the key has to be filled in from the location before
    // the entry is installed.
    entry.key = spaceLocationKey(entry.location);
    spaceCatalogInstall(entry);
    const GalaxyLocation& at = entry.location;

    SystemBody* list = nullptr;
    int count = 0;
    spaceGetSystemBodies(at.quadrant, at.sector, at.system, &list, &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(list[0].modelName, "pl10");
    // x and z are tested together because a planet may stand where one of them is zero.
    EXPECT_NE(list[1].position[0] * list[1].position[0] + list[1].position[2] * list[1].position[2], 0.0f)
        << "the planet is on its orbit";
    spaceFreeBodyList(list, count);

    EXPECT_EQ(spaceGetPlanetInfo(at.quadrant, at.sector, at.system, 0), spaceBodyClass(4)) << "0 is the sun";
    EXPECT_EQ(spaceGetPlanetInfo(at.quadrant, at.sector, at.system, 1), spaceBodyClass(12));
    // Three bodies have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(spaceGetPlanetInfo(at.quadrant, at.sector, at.system, 3), nullptr);
    EXPECT_NE(testdebug::text.find("spaceGetPlanetInfo: 3 out of range for number of planets 3"), std::string::npos);
    // The nines make it visible whether a failed query writes to the output. Here it does; for the
    // current system, tested further down, it doesn't.
    float where[3] = {9, 9, 9};
    spaceGetPlanetPosition(at.quadrant, at.sector, at.system, 7, where);
    EXPECT_EQ(where[0], 0.0f) << "another location's output starts at zero";
    EXPECT_NE(testdebug::text.find("spaceGetPlanetPosition: 7 out of range 3"), std::string::npos);
    // sqrt(5000² - 3000²) + 5000 + 10000.
    EXPECT_FLOAT_EQ(spaceSystemRadius(at.quadrant, at.sector, at.system), 19000.0f);

    const int none[3] = {3, 3, 3};
    EXPECT_EQ(spaceGetPlanetInfo(at.quadrant, none, none, 0), nullptr);
    EXPECT_FLOAT_EQ(spaceSystemRadius(at.quadrant, none, none), 0.0f);

    // Icons: texture 7 is a sun's last picture, texture 8 a planet's first.
    SpriteAnim** sprites = nullptr;
    SystemBody* bodies = nullptr;
    int n = 0;
    // The scratch directory has no icon files, so the messages reveal which names were asked for:
    // texture 7 gives 08 (7 + 1) for the sun, texture 8 gives 01 (8 - 7) for the planet. The count
    // stays 3 even so, and the sprites and bodies are freed together.
    spaceMakeBodyIcons(at.quadrant, at.sector, at.system, &sprites, &bodies, &n);
    EXPECT_EQ(n, 3);
    EXPECT_NE(testdebug::text.find("Couldn't find 08sun000.icn"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Couldn't find 01plt000.icn"), std::string::npos);
    spaceFreeBodySprites(sprites, bodies, n);
}

TEST_F(SystemBodiesTest, PlanetsOfTheCurrentSystemByOrbitSlot)
{
    openWithDefinitions(true);
    const int zero[3] = {0, 0, 0};
    // Once the location is current, queries are answered from the live world objects instead of a
    // list of bodies. None exist yet, so even index 0, the sun, is not found.
    spaceSetCurrentLocation(zero, zero);
    EXPECT_EQ(spaceGetPlanetInfo(zero, zero, zero, 0), nullptr);
    EXPECT_NE(testdebug::text.find("spaceGetPlanetInfo: Couldn't find sun"), std::string::npos);
    // One model serves as the pattern for both objects. It is freed as soon as they exist, while
    // planet->model stays in use below.
    Object3D* model = objNew();
    WorldObject* sun = objmgrNewFromModel(model, kObjTypeSun);
    WorldObject* planet = objmgrNewFromModel(model, kObjTypePlanet);
    objFree(model);
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(planet, nullptr);
    SystemEditBody sunBody{};
    sunBody.descriptor = spacePackDescriptor(0, 5, 6);
    SystemEditBody planetBody{};
    planetBody.descriptor = spacePackDescriptor(0, 10, 13);
    // For the current system the index is matched against the orbit slot and not the place in a
    // list: the sole planet answers to 2, and 3 finds nothing.
    planetBody.orbitSlot = 2;
    objmgrSetUserData(sun, &sunBody);
    objmgrSetUserData(planet, &planetBody);
    planet->model->position = Vec3{1, 2, 3};
    EXPECT_EQ(spaceGetPlanetInfo(zero, zero, zero, 0), spaceBodyClass(5));
    EXPECT_EQ(spaceGetPlanetInfo(zero, zero, zero, 2), spaceBodyClass(10));
    EXPECT_EQ(spaceGetPlanetInfo(zero, zero, zero, 3), nullptr);
    EXPECT_NE(testdebug::text.find("spaceGetPlanetInfo: Couldn't find planet 3"), std::string::npos);
    float where[3] = {9, 9, 9};
    spaceGetPlanetPosition(zero, zero, zero, 2, where);
    EXPECT_EQ(where[2], 3.0f);
    spaceGetPlanetPosition(zero, zero, zero, 4, where);
    EXPECT_EQ(where[2], 3.0f) << "the current system leaves the output as it was";
    // The records live on this test's stack, while the objects last until TearDown frees them, so
    // the pointers must be taken off first.
    objmgrSetUserData(sun, nullptr);
    objmgrSetUserData(planet, nullptr);
}

// ---- Body queries over QV systems ----

struct BodyQueriesTest : SystemBodiesTest {
    // Points at row 0 once build() has run; a test must call build() before using it.
    QVSystem* qv = nullptr;
    const int sector[3] = {2, 0, 0};
    const int system[3] = {5, 6, 0};
    void build()
    {
        ASSERT_TRUE(spaceAllocQVSystems(1));
        qv = spaceQVSystem(0);
        std::snprintf(qv->name, sizeof qv->name, "Tessar");
        qv->location = {{0, 0, 0}, {2, 0, 0}, {5, 6, 0}};
        // The slot is made of sector x, system x and system y: 2 * 1024 + 5 * 32 + 6 = 2214 leads
        // to row 0. Lookups by location depend on this entry.
        spaceSetSystemIndex(2 * 1024 + 5 * 32 + 6, 0);
        // The order matters, since parents are found by looking at what comes before a body. The
        // indexes run from 0, "early moon", to 8, "Stones".
        const struct {
            const char* name;
            int type;
            float scale;
        } bodies[] = {{"early moon", kQVBodyMoon, 1}, {"Sun A", kQVBodySun, 3},       {"Planet A", kQVBodyPlanet, 12},
                      {"Sun B", kQVBodySun, 1},       {"Planet B", kQVBodyPlanet, 1}, {"Moon B", kQVBodyMoon, 1},
                      {"Haze", kQVBodyLayer, 1},      {"Sky", kQVBodyWallpaper, 1},   {"Stones", kQVBodyBelt, 1}};
        for (const auto& b : bodies) {
            auto* body = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
            std::snprintf(body->name, sizeof body->name, "%s", b.name);
            body->type = b.type;
            body->orbit.scale = b.scale;
            qv->bodies[qv->bodyCount++] = body;
        }
        // A layered body takes its size from this field and not from orbit.scale: 2.5 gives the
        // diameter 2500 expected below.
        qv->bodies[6]->layer.disappear = 2.5f;
    }
};

TEST_F(BodyQueriesTest, DiametersAndParents)
{
    build();
    // Diameters are the scale times 1000, so Planet A with 12 gives 12000. Index 9 equals the body
    // count and is the first one past the end.
    const struct {
        int index;
        double diameter;
    } cases[] = {{2, 12000.0}, {3, 1000.0}, {6, 2500.0}, {9, 0.0}, {-1, 0.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(GetDiameterOfCelestialBodyInSystem(sector, system, c.index), c.diameter) << c.index;
    }
    EXPECT_NE(testdebug::text.find("Invalid body index given to GetDiameterOfCelestialBodyInSystem\n"),
              std::string::npos);
    const int elsewhere[3] = {1, 1, 0};
    EXPECT_DOUBLE_EQ(GetDiameterOfCelestialBodyInSystem(sector, elsewhere, 0), 0.0);
    EXPECT_NE(testdebug::text.find("System not found in function GetDiameterOfCelestialBodyInSystem."),
              std::string::npos);

    // A moon belongs to the planet before it and a planet to the nearest sun before it, so Planet
    // B gets Sun B (3) and not Sun A. The early moon has no planet before it, and the suns and the
    // belt have no parent either.
    const struct {
        int n;
        int parent;
    } parents[] = {{0, -1}, {2, 1}, {4, 3}, {5, 4}, {1, -1}, {8, -1}, {-3, -1}, {9, -1}};
    for (const auto& p : parents) {
        EXPECT_EQ(spaceBodyParentIndex(qv, p.n), p.parent) << p.n;
    }
    EXPECT_NE(testdebug::text.find("Index number is out of range.\n"), std::string::npos);
}

TEST_F(BodyQueriesTest, WarpInPointNamesAndLocations)
{
    build();
    // System and body names match without regard to case. An unknown body resets warpInBody to -1
    // instead of leaving the former one.
    spaceSetDefaultWarpLocation("tessar", "nobody", 1, 2, 3);
    EXPECT_EQ(qv->warpInBody, -1);
    EXPECT_FLOAT_EQ(qv->warpInOffset[2], 3.0f) << "the offset is stored without a body";
    spaceSetDefaultWarpLocation("TESSAR", "planet b", 4, 5, 6);
    EXPECT_EQ(qv->warpInBody, 4);
    // The message repeats the names as the caller spelled them, not as they are stored.
    EXPECT_NE(
        testdebug::text.find("Setting default warp loc for TESSAR to planet b at [4.000000, 5.000000, 6.000000]\n"),
        std::string::npos);
    // An empty name matches no system, and the body set by the call before stays in place.
    spaceSetDefaultWarpLocation("", "planet b", 0, 0, 0);
    EXPECT_NE(testdebug::text.find("COULDN'T FIND SYSTEM FOR DEFAULT WARP LOCATION!!!\n"), std::string::npos);
    EXPECT_EQ(qv->warpInBody, 4);

    char** names = nullptr;
    int count = 0;
    spaceListBodyNames(sector, system, &names, &count);
    // Of nine bodies "Haze" and "Sky" are left out, so "Stones" moves from body index 8 to list
    // position 6. A position in this list is therefore not a body index.
    ASSERT_EQ(count, 7) << "no backdrop and no layered body";
    EXPECT_STREQ(names[0], "early moon");
    EXPECT_STREQ(names[6], "Stones");
    spaceFreeBodyNames(names, count);
    spaceFreeBodyNames(nullptr, 3);

    const int a[3] = {0, 0, 0};
    const int b[3] = {1, 0, 0};
    EXPECT_EQ(spaceSameLocation(a, a, b, a, a, b), 1);
    EXPECT_EQ(spaceSameLocation(a, a, b, a, a, a), 0);
    // The sectors and systems differ here, yet two null quadrants give 1. A single null quadrant,
    // as in the next check, gives 0.
    EXPECT_EQ(spaceSameLocation(nullptr, a, b, nullptr, b, a), 1) << "both quadrants absent";
    EXPECT_EQ(spaceSameLocation(a, a, b, nullptr, a, b), 0);
    EXPECT_EQ(spaceTerrainAt(nullptr), 0);
    EXPECT_EQ(spaceTerrainHeight(5), 0.0f);
}

}  // namespace
