/*
 * Checks what a ship's crew, marines and officers cost, how a configuration crosses the wire, and
 * how a ship's default numbers are read from its definition. The first tests work on plain values
 * and text, and one sums points over the lobby's slot table. The last ones use a fixture that
 * packs a demo ship file into a scratch database and looks ships up by name. Cost tables, slots,
 * catalog and database are process-wide, so the tests set up what they need and the slot and
 * database tests take theirs down again.
 */
#include "game/qvnet/shipcfg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <limits>
#include <string>

#include "../../support/debug_capture.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship_catalog.h"
#include "tests/support/scratch.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/settings.h"
#include "zwk/debug.h"

namespace {

// Gives the configuration back as a receiver would load it, with the read position at the start of
// the body. No range is checked on the way out, so bad values reach the reader under test.
NetPacket roundTrip(const ShipConfiguration& c)
{
    NetPacket out;
    out.Begin(kNetMsgSlotSettings);
    c.write(out);
    out.Finish();
    NetPacket in;
    in.LoadFromWire(out.Data(), out.BodyLength());
    return in;
}

TEST(ShipConfig, PointCostsFollowTheDefaultTables)
{
    shipcfgResetCosts();
    ShipConfiguration c;
    EXPECT_STREQ(c.name, "None");
    // At experience 1.0 a crew of 20 costs 2 points each, 40 in all. Raising the experience to 1.5
    // adds 1000, giving 1040.
    c.crew = 20;
    EXPECT_EQ(c.groupPoints(0), 40);
    c.crewExperience = 1.5f;
    EXPECT_EQ(c.groupPoints(0), 1040);
    const uint8_t officers[6] = {1, 0, 0, 0, 0, 1};
    std::memcpy(c.eliteOfficers, officers, sizeof officers);
    EXPECT_EQ(c.officerPoints(), 150);
    // The largest values a peer may send stay inside the points' range.
    c.crew = kShipConfigMaxPeople;
    c.crewExperience = kShipConfigMaxExperience;
    // A sum that wrapped past the integer range could come out negative, which this would catch.
    EXPECT_GT(c.groupPoints(0), 0);
}

TEST(ShipConfig, WireFormRoundTripsAndTheCheckedReaderRefusesBadCounts)
{
    ShipConfiguration c;
    c.setName("Dauntless");
    c.crew = 300;
    c.marines = 25;
    c.crewExperience = 1.25f;
    c.marinesExperience = 2.0f;
    c.eliteOfficers[3] = 1;
    NetPacket in = roundTrip(c);
    // name (9 + 2), two shorts, two floats, six bools
    EXPECT_EQ(in.BodyLength(), 11 + 2 + 4 + 2 + 4 + 6);
    ShipConfiguration back;
    ASSERT_TRUE(shipcfgReadChecked(in, back, kNetMsgSlotSettings));
    EXPECT_STREQ(back.name, "Dauntless");
    EXPECT_EQ(back.crew, 300);
    EXPECT_EQ(back.marines, 25);
    EXPECT_FLOAT_EQ(back.marinesExperience, 2.0f);
    EXPECT_EQ(back.eliteOfficers[3], 1);

    DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    struct Case {
        const char* field;
        int16_t crew;
        int16_t marines;
        float crewExperience;
        float marinesExperience;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every row spoils one field and keeps the others acceptable, so the message can name only
    // that field. The counts are tried at -1 and 10000, and the experiences just under 1.0, at
    // 10000, at infinity and as NaN.
    const Case cases[] = {
        {"crew", -1, 0, 1.0f, 1.0f},
        {"crew", 10000, 0, 1.0f, 1.0f},
        {"marines", 0, 10000, 1.0f, 1.0f},
        {"crew experience", 0, 0, nan, 1.0f},
        {"crew experience", 0, 0, 0.99f, 1.0f},
        {"marines experience", 0, 0, 1.0f, 10000.0f},
        {"marines experience", 0, 0, 1.0f, std::numeric_limits<float>::infinity()},
    };
    for (const Case& k : cases) {
        testdebug::text.clear();
        ShipConfiguration bad;
        bad.crew = k.crew;
        bad.marines = k.marines;
        bad.crewExperience = k.crewExperience;
        bad.marinesExperience = k.marinesExperience;
        NetPacket wire = roundTrip(bad);
        ShipConfiguration out;
        // A marker value: a refused read must leave the caller's configuration as it was.
        out.crew = 7;
        EXPECT_FALSE(shipcfgReadChecked(wire, out, 8)) << k.field;
        EXPECT_EQ(out.crew, 7);
        EXPECT_NE(testdebug::text.find(std::string("message 8 dropped: bad ") + k.field), std::string::npos)
            << testdebug::text;
    }
    debug_set_output(saved);
}

TEST(ShipConfig, ShipFileLines)
{
    struct Case {
        const char* text;
        ShipDefaults expected;
    };
    // Expected values are in the order crew, marines, capacity. On a Crew line the first number is
    // the capacity and the second the default crew, so "Crew: 450: 420" gives 450 and 420, while
    // "Crew: 40" sets the capacity and leaves the crew at 0. Keywords match in any case but only
    // as whole words, and lines starting with # or lacking a colon are skipped.
    const Case cases[] = {
        {"Crew: 450: 420: 400: 1: 1\nMarines: 40: 30: 1: 1\n", {420, 40, 450}},
        {"Crew: 40\n", {0, 0, 40}},
        {"# Crew: 99: 98\nCREW:12:11\nmarines:  5\n", {11, 5, 12}},
        {"Crewmen: 3: 3\nno colon here\nMarines\n", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ShipDefaults d;
        shipcfgParseLines(c.text, static_cast<int>(std::strlen(c.text)), d);
        EXPECT_EQ(d.crew, c.expected.crew) << c.text;
        EXPECT_EQ(d.marines, c.expected.marines) << c.text;
        EXPECT_EQ(d.capacity, c.expected.capacity) << c.text;
    }
}

TEST(ShipConfig, TeamSharePointsAddTeammatesAndEscorts)
{
    shipcfgResetCosts();
    lobbyResetState();
    InitSlotTable();
    ResetAllSlots();
    GameSettings& agreed = lobbyAgreedSettings();
    // The one listed ship costs 100, the base of each slot's share in the sums below.
    agreed.ships[0] = {{"Lancer", 100}};
    for (int i = 0; i < 3; ++i) {
        SetSlotState(i, kSlotHuman);
        SetSlotTeam(i, i);
        SlotConfiguration(i)->reset(true);
    }
    SlotConfiguration(1)->crew = 10;  // 20 points
    SlotConfiguration(2)->crew = 5;   // 10 points
    ShipConfiguration edited;
    edited.crew = 1;  // 2 points
    // Sharing is on, but the three slots are on teams 0, 1 and 2, so slot 0 pays only for its own
    // ship: 100 + 2.
    agreed.teamSharePoints = true;
    EXPECT_EQ(totalPoints(edited, 0), 102);
    // Slot 1 joins team 0 and adds its ship and crew, 100 + 20.
    SetSlotTeam(1, 0);
    EXPECT_EQ(totalPoints(edited, 0), 102 + 120);
    agreed.teamSharePoints = false;
    EXPECT_EQ(totalPoints(edited, 0), 102);
    // A computer escort of slot 0 is paid by it unless its ship changed.
    SetSlotState(2, kSlotComputer);
    // Slot 2 is still on team 2 and sharing is off, so its 100 + 10 are added through the escort
    // link alone.
    netSlot(2)->escortedSlot = 0;
    EXPECT_EQ(totalPoints(edited, 0), 102 + 110);
    SetSlotShipFlag(2, true);
    EXPECT_EQ(totalPoints(edited, 0), 102);
    FreeSlotTable();
    lobbyResetState();
}

// The demo's own warship definition, packed into a database of its own.
class ShipConfigDemo : public ::testing::Test {
protected:
    // Builds the database from the file up and opens it before the catalog is started. If an
    // ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        std::ifstream in(VH_SOURCE_DIR "/demo/ships/warship/warship.shp", std::ios::binary);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration. A file that cannot be opened yields an empty vector, which the next check
        // reports.
        const std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        dir_ = testtmp::freshDir("shipcfg");
        std::filesystem::create_directories(dir_ / "patch");
        std::vector<uint8_t> archive;
        ASSERT_TRUE(pack::build_archive({{"ships/warship/warship.shp", text, pack::Kind::Stored}}, archive, nullptr));
        ASSERT_TRUE(pack::write_file((dir_ / "data.dat").string(), archive));
        ASSERT_NE(db_open_database((dir_ / "data.dat").c_str(), nullptr, (dir_ / "patch").string().c_str(), 0),
                  nullptr);
        shipCatalogInit();
    }
    void TearDown() override
    {
        // Works back from the top: cached defaults and the catalog go first, then the open files,
        // and the database they came from after them.
        shipcfgClearDefaults();
        shipCatalogShutdown();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }

    std::filesystem::path dir_;
};

TEST_F(ShipConfigDemo, DefaultsComeFromTheShipFileOnceAndUnknownShipsGetOneOneTwo)
{
    const ShipDefaults warship = getShipDefaults("TVS Vanguard");
    EXPECT_EQ(warship.capacity, 460);
    EXPECT_EQ(warship.crew, 420);
    EXPECT_EQ(warship.marines, 40);
    // An unknown name is no error: the caller gets one crew and one marine, which exactly fill a
    // capacity of two.
    const ShipDefaults unknown = getShipDefaults("No Such Ship");
    EXPECT_EQ(unknown.crew, 1);
    EXPECT_EQ(unknown.marines, 1);
    EXPECT_EQ(unknown.capacity, 2);
    ShipConfiguration c;
    c.applyShipDefaults("TVS Vanguard");
    EXPECT_EQ(c.crew, 420);
    EXPECT_EQ(c.marines, 40);
}

// The purchase page starts a chosen ship at its default crew and marines, which must fit the room
// aboard together: else the first step of either count throws people off the other.
TEST_F(ShipConfigDemo, EveryShipWithMarinesHasRoomForItsDefaultCrewAndMarines)
{
    for (const char* name : {"TVS Vanguard", "TVS Kite", "TVS Swift"}) {
        SCOPED_TRACE(name);
        const ShipDefaults d = getShipDefaults(name);
        EXPECT_GT(d.marines, 0);
        // Equality is allowed: the Vanguard's 420 crew and 40 marines take up all 460 places.
        EXPECT_LE(d.crew + d.marines, d.capacity);
    }
}

}  // namespace
