// The galaxy's tables and lookups: location keys, body classes and descriptors, the catalogue and
// the QV systems found by location or name, callbacks and the name lists.
#include "game/base/random.h"
#include "game/space/galaxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// These tests run the galaxy's lookups on small hand-made data, with the key and descriptor tables
// built anew before each test. place() fills a QV row and its index slot, install() adds a
// catalogue entry under its computed key, and the tests look systems up by key, slot, full
// location or name. Tables, rows, index and current location are global, so TearDown empties them
// and sets the location to -1, which keeps one test's systems out of the next. Rows must be
// allocated with spaceAllocQVSystems before place() can fill them.
struct GalaxyTest : ::testing::Test {
    void SetUp() override
    {
        spaceBuildKeyTable();
        spaceBuildTables();
    }
    void TearDown() override
    {
        spaceCatalogFree();
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceFreeTables();
        for (int i = 0; i < 3; ++i) {
            spaceCurrentLocation.quadrant[i] = spaceCurrentLocation.sector[i] = spaceCurrentLocation.system[i] = -1;
        }
    }
    // A QV system at the location, indexed as the text reader indexes it.
    QVSystem& place(int row, const char* name, const GalaxyLocation& at)
    {
        QVSystem& s = *spaceQVSystem(row);
        std::snprintf(s.name, sizeof s.name, "%s", name);
        s.location = at;
        // The slot is built from sector x and system x and y alone, so systems that differ in the
        // other coordinates share a slot. Sector (1,0,0) with system (2,3,0) gives 1024 + 64 + 3 =
        // 1091.
        spaceSetSystemIndex(at.sector[0] * 1024 + at.system[0] * 32 + at.system[1], row);
        return s;
    }
    SystemCatalogEntry& install(const char* name, const GalaxyLocation& at)
    {
        SystemCatalogEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.location = at;
        e.key = spaceLocationKey(at);
        e.star = -1;
        return *spaceCatalogInstall(e);
    }
};

TEST_F(GalaxyTest, KeyTableIsTheSameEveryRunAndKeysWeighTheCoordinates)
{
    int32_t first[16];
    std::copy(locationKeyTable(), locationKeyTable() + 16, first);
    // A different seed before the rebuild shows that the table does not depend on the state of the
    // game's random generator.
    randomSetSeed(1234);
    spaceBuildKeyTable();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(locationKeyTable()[i], first[i]);
        EXPECT_GE(first[i], 0);
        EXPECT_LE(first[i], 32767);
    }
    const int32_t* t = locationKeyTable();
    const int q[3] = {1, 2, 3};
    const int s[3] = {4, 5, 6};
    const int y[3] = {7, 24, 9};
    // Quadrant coordinates weigh 1 each, sector coordinates 8, 2 and 1, system coordinates 2, 8
    // and 1. Indices wrap at 16, so system y 24 reads t[8] instead of running past the table.
    EXPECT_EQ(spaceLocationKey(q, s, y),
              t[1] + t[2] + t[3] + 8 * t[4] + 2 * t[5] + t[6] + 2 * t[7] + 8 * t[24 & 15] + t[9]);
}

TEST_F(GalaxyTest, ALocationSharingAKeyFindsTheFirstEntry)
{
    const GalaxyLocation home = {{1, 0, 0}, {0, 0, 0}, {3, 4, 5}};
    const GalaxyLocation twin = {{0, 0, 0}, {0, 0, 1}, {3, 4, 5}};  // quadrant x and sector z weigh alike
    // Both sums come to t[1] + 13 t[0] + 2 t[3] + 8 t[4] + t[5], since a zero coordinate still
    // adds its weight of t[0].
    ASSERT_EQ(spaceLocationKey(home), spaceLocationKey(twin));
    install("Home", home);
    install("Later", twin);
    EXPECT_STREQ(spaceFindCatalogEntry(twin.quadrant, twin.sector, twin.system)->name, "Home");
    install("HOME", twin);
    EXPECT_EQ(spaceCatalogCount(), 2) << "a name already catalogued replaces its entry";
}

TEST_F(GalaxyTest, ColoursAndDescriptors)
{
    EXPECT_EQ(spaceGridColour(0), 0);
    EXPECT_EQ(spaceGridColour(9), 0);
    EXPECT_EQ(spaceStarColour(8), 0);
    const int32_t d = spacePackDescriptor(200, 12, 17);
    int colour = 0;
    int row = 0;
    int texture = 0;
    spaceUnpackDescriptor(d, &colour, &row, &texture);
    EXPECT_EQ(colour, 200);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(texture, 17);
    EXPECT_FLOAT_EQ(spaceClassModelDiameter(d), 10000.0f);
    EXPECT_FLOAT_EQ(spaceClassDensity(spacePackDescriptor(0, 11, 0)), 1.5f);
    EXPECT_FLOAT_EQ(spaceClassDiameter(spacePackDescriptor(0, 15, 0)), 0.0f) << "row 15 is empty";
    EXPECT_STREQ(spaceBodyTextureName(7), "sun8");
    EXPECT_STREQ(spaceBodyTextureName(25), "pltxt18");
    EXPECT_EQ(spaceBodyTextureName(26), nullptr);
    EXPECT_STREQ(spaceBodyClass(4)->className, "Main Sequence");
    EXPECT_EQ(spaceBodyClass(7)->colours, nullptr);
}

TEST_F(GalaxyTest, RandomDescriptorsStayInTheirRows)
{
    randomSetSeed(99);
    for (int i = 0; i < 500; ++i) {
        // Kind 4 draws rows 0 to 6, kind 1 rows 8 to 14 and kind 3 row 7 alone, so the ranges do
        // not overlap.
        const struct {
            int kind;
            int lowRow;
            int highRow;
        } kinds[] = {{4, 0, 6}, {1, 8, 14}, {3, 7, 7}};
        for (const auto& k : kinds) {
            int colour = 0;
            int row = 0;
            int texture = 0;
            spaceUnpackDescriptor(spaceRandomDescriptor(k.kind), &colour, &row, &texture);
            ASSERT_GE(row, k.lowRow);
            ASSERT_LE(row, k.highRow);
            const BodyClass* c = spaceBodyClass(row);
            std::set<int> variants(c->textures, c->textures + c->variantCount);
            ASSERT_EQ(variants.count(texture), 1u) << "kind " << k.kind << " row " << row;
            if (k.kind != 4) {
                ASSERT_EQ(colour, 0);
            }
        }
        // Kind 6 gives a bare multiple of 256 up to 1024, with nothing in the low byte.
        const int32_t belt = spaceRandomDescriptor(6);
        ASSERT_EQ(belt % 256, 0);
        ASSERT_LE(belt, 4 * 256);
    }
    EXPECT_EQ(spaceRandomDescriptor(2), 0);
}

TEST_F(GalaxyTest, SectorTableAgreesWithTheCatalogueAndTheGenerator)
{
    const GalaxyLocation at = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};
    SystemCatalogEntry& e = install("Known", at);
    e.star = 0x0203;
    int32_t* table = spaceBuildSectorTable(at.quadrant, at.sector);
    // The table is flat with x running fastest: 4 + 160 + 6144 = 6308 for system (4,5,6).
    EXPECT_EQ(table[4 + 32 * 5 + 1024 * 6], 0x0203);
    int generated = 0;
    for (int x = 0; x < 32; ++x) {
        const int system[3] = {x, 9, 1};
        const int32_t star = table[x + 32 * 9 + 1024];
        const int32_t key = spaceLocationKey(at.quadrant, at.sector, system);
        // No entry is installed in the row at y 9, z 1, so its stars must agree with the
        // generator, which decides from the location key alone; -1 marks a place without a star.
        EXPECT_EQ(star != -1, spaceGeneratedStarAt(key) != 0) << x;
        generated += star != -1 ? 1 : 0;
    }
    delete[] table;
    EXPECT_LT(generated, 32);
}

TEST_F(GalaxyTest, QVSystemsByLocationAndName)
{
    ASSERT_TRUE(spaceAllocQVSystems(3));
    EXPECT_EQ(spaceQVSystem(0)->warpInBody, -1);
    const GalaxyLocation a = {{0, 0, 0}, {1, 0, 0}, {2, 3, 0}};
    const GalaxyLocation b = {{0, 0, 0}, {1, 2, 0}, {2, 3, 7}};  // same slot, other sector y and system z
    place(0, "Alpha", a);
    QVSystem& beta = place(1, "beta", b);
    // One slot holds one row, and the lookup returns that row without comparing the coordinates
    // the slot leaves out.
    EXPECT_EQ(spaceFindSystem(a.sector, a.system), &beta) << "the system read later holds the slot";
    // Computed without a check, system x -1 would give slot 1024 - 32 + 3 = 995, which belongs to
    // another sector, so a negative coordinate must be refused.
    const int negative[3] = {-1, 3, 0};
    EXPECT_EQ(spaceFindSystem(a.sector, negative), nullptr);
    int code = 0;
    // The name lookup compares whole locations, so it still finds Alpha after beta took the slot.
    EXPECT_STREQ(spaceGetSystemName(a.quadrant, a.sector, a.system, &code), "Alpha");
    EXPECT_EQ(code, -1);
    const int nowhere[3] = {9, 9, 9};
    EXPECT_STREQ(spaceGetSystemName(a.quadrant, a.sector, nowhere, &code), "Unknown");
    int q[3];
    int s[3];
    int y[3];
    EXPECT_EQ(spaceFindQVSystemLocation("BETA", q, s, y), 1);
    EXPECT_EQ(s[1], 2);
    EXPECT_EQ(spaceFindQVSystemLocation("gamma", q, s, y), 0);

    auto* body = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
    std::snprintf(body->name, sizeof body->name, "Rock");
    beta.bodies[0] = body;
    beta.bodyCount = 1;
    // The result is an index, so 0 is a hit and -1 the miss; an empty name on either side is a
    // miss.
    EXPECT_EQ(spaceFindQVBody("beta", "rock"), 0);
    EXPECT_EQ(spaceFindQVBody("beta", ""), -1);
    EXPECT_EQ(spaceFindQVBody("", "rock"), -1);
}

TEST_F(GalaxyTest, CallbacksBindByNameAndGoWithTheirProgram)
{
    ASSERT_TRUE(spaceAllocQVSystems(1));
    const GalaxyLocation at = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    QVSystem& qv = place(0, "Shared", at);
    install("shared", at);
    install("Only", at);
    // Entries may move while the catalogue grows: taken once it is complete.
    SystemCatalogEntry& shared = *spaceCatalogEntry(0);
    SystemCatalogEntry& only = *spaceCatalogEntry(1);
    auto* program = reinterpret_cast<ScriptProgram*>(&qv);  // any address stands for a program
    auto* other = reinterpret_cast<ScriptProgram*>(&shared);
    spaceSetEnterCallback("SHARED", program, 4);
    spaceSetLeaveCallback("only", program, 5);
    // This lands on the QV row beside the first program's enter callback, so the cleanup below has
    // to tell two programs apart within one system.
    spaceSetLeaveCallback("Shared", other, 6);
    spaceSetEnterCallback("nobody", program, 7);
    EXPECT_EQ(qv.enter.program, program) << "the QV system wins over the catalogue";
    EXPECT_EQ(qv.enter.procedure, 4);
    EXPECT_EQ(shared.enter.program, nullptr);
    EXPECT_EQ(only.leave.procedure, 5);
    // Cleanup reaches QV systems and catalogue entries alike, and clears the procedure number
    // along with the program.
    spaceScriptCleanup(program);
    EXPECT_EQ(qv.enter.program, nullptr);
    EXPECT_EQ(qv.enter.procedure, 0);
    EXPECT_EQ(only.leave.program, nullptr);
    EXPECT_EQ(qv.leave.program, other) << "callbacks of other programs stay";
}

TEST_F(GalaxyTest, NameListsAreSortedWithoutRegardToCase)
{
    const GalaxyLocation at = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    install("beta", at);
    install("Alpha", at);
    install("gamma", at);
    char** list = nullptr;
    int count = 0;
    spaceListCatalogNames(&list, &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(list[0], "Alpha");
    EXPECT_STREQ(list[2], "gamma");
    // The caller owns the list and must free it, with its count, before the variables are used
    // again.
    spaceFreeNameList(count, list);

    ASSERT_TRUE(spaceAllocQVSystems(3));
    place(0, "zed", {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}});
    place(1, "Ard", {{0, 0, 0}, {1, 1, 1}, {5, 0, 0}});
    place(2, "far", {{0, 0, 0}, {2, 1, 1}, {0, 0, 0}});
    // The sector of the current location picks the systems and its system part plays no role here;
    // far drops out because its sector x is 2.
    spaceCurrentLocation = {{0, 0, 0}, {1, 1, 1}, {9, 9, 9}};
    spaceListSectorSystems(&list, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0], "Ard");
    EXPECT_STREQ(list[1], "zed");
    spaceFreeNameList(count, list);
}

}  // namespace
