// Making a location current: leave and enter procedures (real script procedures), the bodies a
// load builds, stepping into the next system, and finding places by name.
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/space/atmosphere.h"
#include "game/space/belt.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/space.h"
#include "tests/game/script/script_fixture.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each procedure adds its number to "trail" (trail = trail * 10 + n), so the order shows.
std::string procedures()
{
    // The procedures are numbered from 1, and those numbers are what place() stores as enter and
    // leave.
    std::string text = ".entry\n    halt\n";
    for (int n = 1; n <= 6; ++n) {
        // Assembles to trail = trail * 10 + n followed by a return of 0. If p2 and then p3 run
        // from a trail of 0, it becomes 2 and then 23.
        text += ".proc p" + std::to_string(n) +
                " 0\n    push_base\n    push $trail\n    fetch_external\n    push 10\n    op_mul\n    push " +
                std::to_string(n) + "\n    op_add\n    push $trail\n    store_external\n    push 0\n    leave\n";
    }
    return text;
}

// Runs real script procedures and reads back which ones ran and in what order. Systems are set up
// by place() and made current by load(), and trail() then tells what that caused.
struct SystemLoadTest : ::testing::Test {
    ScriptProgram* program = nullptr;
    void SetUp() override
    {
        // Clears whatever interpreter state and exported variables an earlier test left, so that
        // "trail" can be declared afresh.
        interpretShutdown();
        exportReset();
        interpretInit();
        const std::vector<uint8_t> image = script_test::assemble(procedures());
        program = interpretLoadProgramFromBuffer("sys.int", image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_NE(program, nullptr);
        // The variable must exist and hold an integer before the first procedure fetches it.
        ASSERT_EQ(exportDeclareVariable(program, "trail"), 0);
        ASSERT_EQ(exportSetValue("trail", kTagInt, 0, nullptr), 0);
        spaceBuildKeyTable();
        spaceClearSystemIndex();
        spaceForgetLocation();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        // Bodies go before the systems that own them, and the systems before the program their
        // callbacks refer to. The program is null here when a test has already freed it.
        spaceUnloadBodies();
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceCatalogFree();
        spaceForgetLocation();
        interpretFreeProgram(program);
        interpretShutdown();
        exportReset();
    }
    // Reading also sets the trail back to 0, so a check covers just the procedures run since the
    // previous call.
    uint32_t trail()
    {
        uint16_t tag = 0;
        uint32_t value = 0;
        exportFindVariable("trail", &tag, &value, nullptr);
        exportSetValue("trail", kTagInt, 0, nullptr);
        return value;
    }
    // Fills a row that spaceAllocQVSystems must have made already, and enters it in the index.
    QVSystem& place(int row, const char* name, const GalaxyLocation& at, int enter, int leave)
    {
        QVSystem& s = *spaceQVSystem(row);
        std::snprintf(s.name, sizeof s.name, "%s", name);
        s.location = at;
        s.enter = {program, enter};
        s.leave = {program, leave};
        // Of the sector, the slot uses x alone, and of the system x and y: kA gives 1024 + 2 * 32
        // = 1088. Two places that agree in these share a slot, and the later call wins.
        spaceSetSystemIndex(at.sector[0] * 1024 + at.system[0] * 32 + at.system[1], row);
        return s;
    }
    QVBody* addBody(QVSystem& s, const char* name, int type)
    {
        // Zeroed memory, so the fields a test doesn't set start out as zero or null.
        auto* body = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
        std::snprintf(body->name, sizeof body->name, "%s", name);
        body->type = type;
        body->orbit.scale = 1.0f;
        s.bodies[s.bodyCount++] = body;
        return body;
    }
    void load(const GalaxyLocation& at) { spaceLoadSystem(at.quadrant, at.sector, at.system); }
};

const GalaxyLocation kA = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
const GalaxyLocation kB = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};

TEST_F(SystemLoadTest, LeaveThenEnterAndNothingForTheCurrentLocation)
{
    ASSERT_TRUE(spaceAllocQVSystems(2));
    place(0, "Aster", kA, 1, 2);
    place(1, "Brann", kB, 3, 4);
    load(kA);
    EXPECT_EQ(trail(), 1u);
    EXPECT_EQ(spaceIsCurrentSystem(kA.quadrant, kA.sector, kA.system), 1);
    load(kA);
    EXPECT_EQ(trail(), 0u) << "the current location again runs nothing";
    load(kB);
    EXPECT_EQ(trail(), 23u) << "leave of the old system, then enter of the new";
    // Same sector and system as the current place, so the slot still leads to Brann. Its leave (4)
    // and enter (3) both run, and the location is stored with quadrant 0.
    GalaxyLocation away = kB;
    away.quadrant[0] = 1;
    load(away);
    EXPECT_EQ(trail(), 43u) << "a quadrant other than 0 is never the current location";
    EXPECT_EQ(spaceCurrentLocation.quadrant[0], 0);
    EXPECT_NE(testdebug::text.find("Now loading QV system <0,0,0> <1,0,0> <2,0,0> Aster"), std::string::npos);
}

// One place is another only when all nine values agree: any single one apart, on any axis, is a
// different place, and the current system answers the same way.
TEST(SamePlace, EveryOneOfTheNineValuesCounts)
{
    EXPECT_EQ(spaceIsSamePlace(kA.quadrant, kA.sector, kA.system, kA.quadrant, kA.sector, kA.system), 1);
    // This test has no fixture, so it sets the shared location itself and must forget it again at
    // the end. No quadrant is passed; the current one is 0, as in kA.
    spaceSetCurrentLocation(kA.sector, kA.system);
    for (int part = 0; part < 3; ++part) {
        for (int axis = 0; axis < 3; ++axis) {
            // A fresh copy per round, so that exactly one of the nine values is off by one.
            GalaxyLocation other = kA;
            int32_t* values[3] = {other.quadrant, other.sector, other.system};
            values[part][axis] += 1;
            EXPECT_EQ(spaceIsSamePlace(kA.quadrant, kA.sector, kA.system, other.quadrant, other.sector, other.system),
                      0)
                << "part " << part << " axis " << axis;
            EXPECT_EQ(spaceIsCurrentSystem(other.quadrant, other.sector, other.system), 0)
                << "part " << part << " axis " << axis;
        }
    }
    EXPECT_EQ(spaceIsCurrentSystem(kA.quadrant, kA.sector, kA.system), 1);
    spaceForgetLocation();
}

TEST_F(SystemLoadTest, CataloguedAndEmptyLocations)
{
    SystemCatalogEntry entry{};
    std::snprintf(entry.name, sizeof entry.name, "Orlan");
    entry.location = kA;
    entry.location.sector[1] = 2;  // the catalogue looks by key, the QV systems by slot
    entry.key = spaceLocationKey(entry.location);
    entry.enter = {program, 5};
    entry.leave = {program, 6};
    spaceCatalogInstall(entry);
    load(entry.location);
    EXPECT_EQ(trail(), 5u);
    // No system of either kind lies here, so the load runs the old entry's leave procedure and no
    // enter procedure.
    const GalaxyLocation empty = {{0, 0, 0}, {3, 3, 3}, {9, 9, 9}};
    load(empty);
    EXPECT_EQ(trail(), 6u);
    load(kB);
    EXPECT_EQ(trail(), 0u) << "nothing anywhere: no procedures";
    // The location moves to kB even though nothing was found there.
    EXPECT_EQ(spaceCurrentLocation.system[0], 3);
}

TEST_F(SystemLoadTest, TheSystemReadLaterHoldsASharedSlot)
{
    ASSERT_TRUE(spaceAllocQVSystems(2));
    GalaxyLocation other = kA;
    // Differs from kA in sector y, which the slot leaves out, so both systems land on slot 1088
    // and row 1 replaces row 0 in the index.
    other.sector[1] = 3;
    place(0, "First", kA, 1, 2);
    place(1, "Second", other, 3, 4);
    load(kA);
    // kA is the first system's own location, but the slot leads to the second, whose enter
    // procedure is 3.
    EXPECT_EQ(trail(), 3u);
    load(kB);
    EXPECT_EQ(trail(), 4u) << "leaving runs the leave procedure of the system read later";
    load(other);
    // kB had no system and so nothing to leave; the trail holds the enter procedure alone.
    EXPECT_EQ(trail(), 3u);
}

TEST_F(SystemLoadTest, FreedProgramsLeaveNoCallbacks)
{
    ASSERT_TRUE(spaceAllocQVSystems(1));
    QVSystem& s = place(0, "Aster", kA, 1, 2);
    // The hook is what clears callbacks into a program that is being freed. It is registered
    // globally, so the test removes it again at the end.
    interpretAddCleanupHook(spaceScriptCleanup);
    interpretFreeProgram(program);
    // Keeps TearDown from freeing the same program a second time.
    program = nullptr;
    EXPECT_EQ(s.enter.program, nullptr);
    EXPECT_EQ(s.leave.program, nullptr);
    // Passes by not calling into the freed program: the cleared callbacks are skipped.
    load(kA);
    interpretRemoveCleanupHook(spaceScriptCleanup);
}

TEST_F(SystemLoadTest, BodiesBuildOnceAndAgainAfterUnloading)
{
    ASSERT_TRUE(spaceAllocQVSystems(1));
    QVSystem& s = place(0, "Aster", kA, 0, 0);
    // place() stored the program with procedure 0; emptying both callbacks keeps scripts out of
    // this test.
    s.enter = s.leave = {};
    QVBody* belt = addBody(s, "Ring of stones", kQVBodyBelt);
    belt->belt.parentName = strdup("Nobody");
    QVBody* fog = addBody(s, "Fog", kQVBodyNebula);
    QVBody* sky = addBody(s, "Sky", kQVBodyWallpaper);
    sky->wallpaper.modelName = strdup("clusters\\objects\\missing.lwo");
    load(kA);
    // The flag is set although two of the three bodies had trouble: the belt found no parent and
    // the sky no model. One failing body doesn't stop the rest, as the fog shows.
    EXPECT_EQ(s.flags & kQVBodiesBuilt, kQVBodiesBuilt);
    EXPECT_EQ(spaceCurrentQVRow(), 0);
    EXPECT_NE(testdebug::text.find("Unable to find parent Nobody."), std::string::npos);
    EXPECT_NE(testdebug::text.find("Unable to load clusters\\objects\\missing.lwo."), std::string::npos);
    EXPECT_EQ(belt->belt.parent, nullptr);
    EXPECT_EQ(fog->nebula.created, 1);
    EXPECT_EQ(nebulaExists(), 1);
    // With the text emptied, a second build would show itself by repeating the two messages.
    testdebug::text.clear();
    spaceLoadBodiesAt(kA.quadrant, kA.sector, kA.system);
    EXPECT_EQ(testdebug::text, "") << "built bodies are not built again";

    spaceUnloadBodies();
    // Unloading clears the flag along with the bodies; if it stayed set, the load below would skip
    // building and the fog would not return.
    EXPECT_EQ(s.flags & kQVBodiesBuilt, 0);
    EXPECT_EQ(fog->nebula.created, 0);
    EXPECT_EQ(nebulaExists(), 0);
    spaceLoadBodiesAt(kA.quadrant, kA.sector, kA.system);
    EXPECT_EQ(fog->nebula.created, 1) << "entering after unloading builds again";
}

TEST_F(SystemLoadTest, SteppingIntoTheNextSystem)
{
    struct Case {
        int delta[3];
        int system[3];
        int sector[3];
        int wantSystem[3];
        int wantSector[3];
    };
    // System coordinates run from 0 to 31 and sector coordinates from 0 to 3. Stepping past 31
    // gives 0 and the next sector, below 0 gives 31 and the one before, and the sector wraps as
    // well: 0 - 1 gives 3, 3 + 1 gives 0. In the last row an axis without a step keeps even an
    // out-of-range 40.
    const Case cases[] = {
        {{1, 0, 0}, {31, 4, 5}, {1, 2, 3}, {0, 4, 5}, {2, 2, 3}},
        {{0, -1, 0}, {7, 0, 5}, {1, 0, 3}, {7, 31, 5}, {1, 3, 3}},
        {{0, 0, 1}, {7, 0, 31}, {1, 0, 3}, {7, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, {40, 0, 0}, {1, 0, 3}, {40, 0, 0}, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        // Copied because the call changes system and sector in place.
        int system[3] = {c.system[0], c.system[1], c.system[2]};
        int sector[3] = {c.sector[0], c.sector[1], c.sector[2]};
        int quadrant[3] = {0, 0, 0};
        spaceLoadAdjacentSystem(c.delta, system, sector, quadrant);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(system[i], c.wantSystem[i]) << i;
            EXPECT_EQ(sector[i], c.wantSector[i]) << i;
        }
    }
    ASSERT_TRUE(spaceAllocQVSystems(1));
    // Procedures 1 and 2 are attached so that a wrong call would show in the trail.
    QVSystem& s = place(0, "Brann", kB, 1, 2);
    int system[3] = {2, 0, 0};
    int sector[3] = {1, 0, 0};
    int quadrant[3] = {0, 0, 0};
    const int step[3] = {1, 0, 0};
    spaceLoadAdjacentSystem(step, system, sector, quadrant);
    EXPECT_EQ(s.flags & kQVBodiesBuilt, kQVBodiesBuilt);
    EXPECT_EQ(trail(), 0u) << "no procedure runs and the location stays";
    // -1 is what forgetting the location in SetUp left behind; stepping builds the neighbour's
    // bodies without making it current.
    EXPECT_EQ(spaceCurrentLocation.system[0], -1);
}

TEST_F(SystemLoadTest, PlacesByName)
{
    ASSERT_TRUE(spaceAllocQVSystems(1));
    GalaxyLocation far = kA;
    far.quadrant[2] = 2;
    place(0, "Aster", far, 1, 2);
    SystemCatalogEntry entry{};
    // Same name as the QV system apart from case, but placed at kB. The system x of 2 found below,
    // and not 3, proves which of the two was chosen.
    std::snprintf(entry.name, sizeof entry.name, "aster");
    entry.location = kB;
    spaceCatalogInstall(entry);
    std::snprintf(entry.name, sizeof entry.name, "Orlan");
    entry.location = {{3, 3, 3}, {1, 2, 3}, {4, 5, 6}};
    spaceCatalogInstall(entry);
    int q[3] = {7, 7, 7};
    int s[3] = {7, 7, 7};
    int y[3] = {7, 7, 7};
    ASSERT_EQ(spaceGetPositionByName("ASTER", q, s, y), 1);
    EXPECT_EQ(q[2], 2) << "the QV system wins, with its stored values";
    EXPECT_EQ(y[0], 2);
    ASSERT_EQ(spaceGetPositionByName("orlan", q, s, y), 1);
    EXPECT_EQ(q[0], 0) << "a catalogued system lies in quadrant 0";
    EXPECT_EQ(s[2], 3);
    // A value no lookup here returns, to show that a failed search leaves the output alone.
    q[0] = 9;
    EXPECT_EQ(spaceGetPositionByName("Nowhere", q, s, y), 0);
    EXPECT_EQ(q[0], 9);
    EXPECT_NE(testdebug::text.find("spaceGetPositionByName() - I wasn't able to find Nowhere."), std::string::npos);
    EXPECT_EQ(spaceSetPositionByName("Nowhere"), 0);
    EXPECT_EQ(spaceSetPositionByName("Orlan"), 1);
    EXPECT_EQ(spaceCurrentLocation.sector[1], 2);

    float at[3] = {1, 1, 1};
    // The row at this slot has no bodies, so index 0 is already out of range: the output is set to
    // zero and a message is written.
    spaceGetQVBodyPosition(kA.quadrant, kA.sector, kA.system, 0, at);
    EXPECT_EQ(at[0], 0.0f);
    EXPECT_NE(testdebug::text.find("spaceGetQVBodyPosition: Requested body is not in this system"), std::string::npos);
}

}  // namespace
