/*
 * Checks how attack point lists are written to and read from .atk files, and how the cache per
 * ship type decides between such a file and a rebuild. The first fixture opens a scratch folder as
 * the patch database, so that a list's Read and Write work on a real file whose bytes the tests
 * can also inspect or damage. Read judges only the form of the file; whether the mount indices
 * suit a ship is left to IsValidFor. The cache tests build on the same fixture, put a file in
 * place first and then ask for the ship's list.
 */
#include "game/ai/targeting/atkfile.h"

#include "engine/object.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct AtkFile : ::testing::Test {
    std::filesystem::path dir;
    AttackInfoList list;
    void SetUp() override
    {
        dir = testtmp::freshDir("atkfile");
        // Puts a file in ships/war so that the folder exists before a list writes war.atk into it.
        testtmp::writeFile(dir / "patch" / "ships" / "war" / "keep.txt", "");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        list.SetFileName("ships/war/war.atk");
    }
    void TearDown() override
    {
        // Read leaves its points in the list even when it fails, so they are freed here whatever
        // the test did.
        list.FreePoints();
        db_close_all();
    }
    std::filesystem::path path() const { return dir / "patch" / "ships" / "war" / "war.atk"; }
    void put(const std::string& bytes) { testtmp::writeFile(path(), bytes); }
    // Opened in binary mode, so the offsets and bytes compared are those on disk, without newline
    // conversion.
    std::string bytes() const
    {
        std::ifstream in(path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int count(const AttackInfo* a)
    {
        int n = 0;
        for (; a != nullptr; a = a->next) {
            ++n;
        }
        return n;
    }
};

TEST_F(AtkFile, HeadersDecideWhatIsAccepted)
{
    struct Case {
        const char* what;
        std::string bytes;
        int read;
    };
    // The lengths are given because the bytes contain zeros, which would end a plain literal. The
    // header is two big-endian 16-bit numbers: version 0x0072 = 114 is accepted and 0x0071 = 113
    // is not, and the point count is signed, so FF FF is -1.
    const Case cases[] = {
        {"version 113", std::string("\x00\x71", 2), 0},
        {"version only", std::string("\x00\x72", 2), 0},
        {"no points", std::string("\x00\x72\x00\x00", 4), 1},
        {"negative point count", std::string("\x00\x72\xFF\xFF", 4), 0},
        {"one point missing", std::string("\x00\x72\x00\x01", 4), 0},
        {"empty file", std::string(), 0},
    };
    for (const Case& c : cases) {
        list.FreePoints();
        put(c.bytes);
        EXPECT_EQ(list.Read(), c.read) << c.what;
        if (c.read == 1) {
            // A count of zero is a valid file, and success then comes with an empty list, so a
            // caller cannot take a null head for a failure.
            EXPECT_EQ(list.head, nullptr) << c.what;
        }
    }
    std::filesystem::remove(path());
    EXPECT_EQ(list.Read(), 0) << "missing";
}

TEST_F(AtkFile, WrittenListsReadBackReversed)
{
    // Written in list order: point A (with two entries), then point B.
    auto* b = new AttackInfo;
    // This and 3000.25 below have exact values in single precision, so they can be compared with
    // EXPECT_EQ although the file has no room for three doubles in a position.
    b->position[0] = -1.5;
    auto* a = new AttackInfo;
    a->next = b;
    a->position[2] = 3000.25;
    a->nearestPath[0] = 2;
    a->nearestLocation = 1;
    a->nearestPolygon = 7;
    a->inArc[kAttackPhasers] = {0, 3};
    a->close[kAttackSpecial] = {1};
    auto* second = new RTargetInfo;
    second->path[0] = 1;
    second->shield = 4;
    auto* first = new RTargetInfo;
    first->next = second;
    first->path[0] = 0;
    first->location = 2;
    first->polygon = 9;
    a->entries = first;
    list.head = a;
    list.Write();
    list.FreePoints();

    const std::string file = bytes();
    // A point takes 46 bytes without its lists: 24 for position, path, location and polygon, 20
    // for ten list counts and 2 for the entry count. Point A adds three mount indices of 2 bytes
    // and two entries of 16, so the file has 4 + 84 + 46 = 134 bytes.
    ASSERT_EQ(file.size(), 4u + (46 + 3 * 2 + 2 * 16) + 46);
    EXPECT_EQ(file.substr(0, 4), std::string("\x00\x72\x00\x02", 4));
    // Skips the header and all of point A: 4 + 46 + 6 + 32 = 88, where point B begins.
    const std::string b0 = file.substr(4 + 46 + 6 + 32);
    EXPECT_EQ(b0.substr(20, 4), std::string("\xFF\xFF\xFF\xFF", 4)) << "location and polygon -1";

    ASSERT_EQ(list.Read(), 1);
    ASSERT_EQ(count(list.head), 2);
    const AttackInfo* r = list.head->next;
    // Read puts each point in front of the ones before it, so a list that is read and written
    // again changes its order every time.
    EXPECT_EQ(list.head->position[0], -1.5) << "the file's last point comes first";
    EXPECT_EQ(r->position[2], 3000.25);
    EXPECT_EQ(r->nearestPath[0], 2);
    EXPECT_EQ(r->nearestPath[1], -1);
    EXPECT_EQ(r->nearestLocation, 1);
    EXPECT_EQ(r->nearestPolygon, 7);
    EXPECT_EQ(r->inArc[kAttackPhasers], (std::vector<int32_t>{0, 3}));
    EXPECT_TRUE(r->close[kAttackPhasers].empty());
    EXPECT_EQ(r->close[kAttackSpecial], (std::vector<int32_t>{1}));
    ASSERT_NE(r->entries, nullptr);
    EXPECT_EQ(r->entries->path[0], 1) << "entries reversed too";
    EXPECT_EQ(r->entries->shield, 4);
    EXPECT_EQ(r->entries->spare, -1.0);
    ASSERT_NE(r->entries->next, nullptr);
    EXPECT_EQ(r->entries->next->location, 2);
    EXPECT_EQ(r->entries->next->polygon, 9);
    EXPECT_EQ(r->entries->next->shield, -1);

    // The same bytes cut inside the second entry, and with a negative list count.
    list.FreePoints();
    // Cuts at byte 77: header 4, fixed part 24, counts 20, mount indices 6, entry count 2, the
    // first entry 16, then 5 bytes of the second.
    put(file.substr(0, 4 + 24 + 20 + 6 + 2 + 16 + 5));
    EXPECT_EQ(list.Read(), 0);
    EXPECT_EQ(count(list.head), 1) << "what was read stays for the caller to free";
    list.FreePoints();
    // The close-phasers count made -1.
    std::string damaged = file;
    // Each list is a count followed by its indices. After the header (4) and fixed part (24) comes
    // the phaser arc list with its count and two indices (6), so the next count is at byte 34.
    damaged[4 + 24 + 6] = '\xFF';
    damaged[4 + 24 + 7] = '\xFF';
    put(damaged);
    EXPECT_EQ(list.Read(), 0);
}

TEST_F(AtkFile, AMountIndexAtTheBankCountReadsButDoesNotFit)
{
    auto* a = new AttackInfo;
    a->inArc[kAttackPhasers] = {2};
    list.head = a;
    list.Write();
    list.FreePoints();
    // Read succeeds because it knows no ship; the index is measured against the bank only in
    // IsValidFor.
    ASSERT_EQ(list.Read(), 1);
    Ship ship{};
    std::vector<WeaponMount> mounts(2);
    ship.banks[0].mounts = mounts.data();
    ship.banks[0].mountCount = 2;
    EXPECT_EQ(list.head->IsValidFor(&ship), 0);
    // With three mounts counted, index 2 is the last valid one.
    ship.banks[0].mountCount = 3;
    EXPECT_EQ(list.head->IsValidFor(&ship), 1);
}

TEST(AtkFileName, LongNamesAreCut)
{
    AttackInfoList list;
    list.SetFileName(std::string(300, 'a').c_str());
    // The comparison reads up to the terminating zero, so the cut name must still end in one after
    // its 127 characters.
    EXPECT_EQ(std::string(list.fileName), std::string(127, 'a'));
}

}  // namespace

namespace {

// The per-type cache over the patch folder: a ship of type war/war with two phaser mounts.
struct AtkCache : AtkFile {
    Ship ship{};
    Object3D* model = nullptr;
    std::vector<WeaponMount> mounts = std::vector<WeaponMount>(2);
    void SetUp() override
    {
        AtkFile::SetUp();
        std::snprintf(ship.folder, sizeof ship.folder, "war");
        std::snprintf(ship.fileName, sizeof ship.fileName, "war");
        model = objNew();
        ship.model = model;
        ship.banks[0].mounts = mounts.data();
        ship.banks[0].mountCount = 2;
    }
    void TearDown() override
    {
        // The cache is shared by all tests, so it is emptied here; otherwise the next test would
        // be handed this one's list without its file being read.
        FreeAllAttackInfoLists();
        objFree(model);
        AtkFile::TearDown();
    }
    // Replaces war.atk with a file of one point whose phaser arc list holds just this index. It
    // goes through the fixture's own list, so the cache knows nothing of it.
    void writeOnePoint(int32_t phaserIndex)
    {
        auto* a = new AttackInfo;
        a->inArc[kAttackPhasers] = {phaserIndex};
        list.head = a;
        list.Write();
        list.FreePoints();
    }
};

TEST_F(AtkCache, AFittingFileIsTakenAndOneThatDoesNotIsRebuilt)
{
    char name[128];
    AttackFileName(&ship, name);
    EXPECT_STREQ(name, "ships\\war\\war.atk");
    writeOnePoint(1);
    AttackInfoList* fits = FindOrMakeAttackInfoList(&ship);
    // written stays 0 when the list came from the file and is 1 when it was computed and saved.
    EXPECT_EQ(fits->written, 0);
    EXPECT_EQ(count(fits->head), 1);
    EXPECT_EQ(FindOrMakeAttackInfoList(&ship), fits) << "one list a type";
    // Without this the cached list would be returned again and the second file would not be looked
    // at.
    FreeAllAttackInfoLists();

    writeOnePoint(2);
    AttackInfoList* rebuilt = FindOrMakeAttackInfoList(&ship);
    EXPECT_EQ(rebuilt->written, 1) << "mount index 2 of two mounts";
    // The file held one point, so 26 can only come from a rebuild.
    EXPECT_EQ(count(rebuilt->head), 26);
    EXPECT_GT(bytes().size(), 4u) << "written at once";
}

}  // namespace
