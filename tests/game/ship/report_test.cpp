/*
 * Checks how crew reports are chosen, queued, refused and dropped. A post resolves a system to a
 * set of rows, adds the row's priority to the system's base, and waits in one shared queue where
 * the lower number is the more urgent. A serving pass then takes the most urgent report, and the
 * full ship pass also discards what has expired. The string table, report queue and suppression
 * setting live outside the fixture, so setup and teardown bracket them around each test.
 */
#include "game/ship/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/script/handles.h"
#include "game/base/clock.h"
#include "game/base/strings.h"
#include "game/ship/resource.h"
#include "game/ship/team.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "tests/support/fake_clock.h"

namespace {

// A set of rows 0..5 with one variant each (row 4 has none).
ReportSet* make_set()
{
    auto* set = static_cast<ReportSet*>(std::calloc(1, sizeof(ReportSet)));
    set->count = 6;
    set->rows = static_cast<ReportRow*>(std::calloc(6, sizeof(ReportRow)));
    for (int r = 0; r < 6; ++r) {
        // Zeroed memory leaves this row with a count of 0 and a null line array, the state that
        // the refusal test posts to.
        if (r == 4) {
            continue;
        }
        set->rows[r].count = 1;
        set->rows[r].lines = static_cast<ReportLine*>(std::calloc(1, sizeof(ReportLine)));
        ReportLine& line = set->rows[r].lines[0];
        // Texts are stored as 16-bit string table ids, so strmgrInit must run before a set is
        // built.
        line.speaker = static_cast<int16_t>(strmgrAddString("Engineering"));
        line.line = static_cast<int16_t>(strmgrAddString(("Report " + std::to_string(r)).c_str()));
        // With -1 here the subtitle is expected to be joined from the speaker and line texts, as
        // in "Engineering:  Report 5".
        line.stringNumber = -1;
        // The name is stored without an extension; for row 5 the queued report is expected to
        // carry "eng5.msf".
        line.voice = static_cast<int16_t>(strmgrAddString(("eng" + std::to_string(r)).c_str()));
    }
    return set;
}

class CrewReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        strmgrInit();
        shipReportInit();
        ship_ = shipNew();
        // Posts are accepted for the player's ship, while other ships are refused unless they are
        // captured, so the fixture's ship must hold that role.
        shipSetPlayer(ship_);
        ship_->resources = static_cast<Resource**>(std::calloc(2, sizeof(Resource*)));
        ship_->resourceCount = 2;
        hull_ = ship_->resources[0] = resourceNew("Hull", 1, 0.0f, 1.0f, nullptr, nullptr);
        warp_ = ship_->resources[1] = resourceNew("Warp", 1, 0.0f, 1.0f, nullptr, nullptr);
        coil_ = resourceNew("Coil", 1, 0.0f, 1.0f, nullptr, nullptr);
        // The coil gets no set of its own, so its posts must climb to the set of warp_.
        resourceAddSubresource(warp_, coil_);
        hull_->priority = 3;
        warp_->priority = 50;
        // The coil's own base of 150 differs from its parent's 50, which shows that the drop rule
        // compares with the parent's base.
        coil_->priority = 150;
        warp_->reports = make_set();
        hull_->reports = make_set();
    }
    void TearDown() override
    {
        // The queue is emptied while the ships and strings still exist, and the string table goes
        // last because the sets hold ids into it.
        shipReportQueueClear();
        shipSetReportSuppression(0);
        shipFreeReportRegistry();
        shipFreeAll();
        shipReleaseFreed();
        interpretHandlesReset();
        strmgrFree();
    }
    // Looks up the set as the game does instead of passing one directly, so a post for coil_
    // exercises the climb to its parent. The result is 1 when the report was queued and 0 when it
    // was refused.
    int post(Resource* system, int row)
    {
        return shipPostReport(resourceFindReportSet(system), ship_, system, row, "M_TEST", __FILE__, __LINE__);
    }

    Ship* ship_ = nullptr;
    Resource* hull_ = nullptr;
    Resource* warp_ = nullptr;
    Resource* coil_ = nullptr;
};

TEST_F(CrewReportTest, RowPriorities)
{
    struct Case {
        int row, priority;
    };
    // A lower number is more urgent, so row 0 at 65536 sorts behind the rest of the table. Row -1
    // still yields 100 here, although posting a negative row is refused.
    const Case cases[] = {{0, 65536}, {1, 90},  {2, 25}, {3, 5},   {4, 90},   {5, 0},    {10, 20},
                          {11, 15},   {12, 10}, {13, 1}, {17, 90}, {18, 100}, {24, 100}, {-1, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(shipReportRowPriority(c.row), c.priority) << "row " << c.row;
    }
}

TEST_F(CrewReportTest, PostsCarryPriorityTextsAndExpiry)
{
    // The clock stands still between reading the time and posting, so the expiry can be compared
    // exactly.
    testclock::install(5000);
    const uint32_t posted = timeGetMs();
    ASSERT_EQ(post(hull_, 5), 1);
    testclock::uninstall();
    ASSERT_EQ(post(warp_, 3), 1);
    const CrewReport* first = shipReportQueueHead();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->priority, 3) << "a destroyed Hull: base 3 + row 0";
    EXPECT_STREQ(first->subtitle, "Engineering:  Report 5");
    EXPECT_STREQ(first->voice, "eng5.msf");
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->priority, 55) << "a damaged top system: 50 + 5, spoken after the Hull";
    EXPECT_EQ(first->expiry, posted + 1000u) << "reports wait 1000 ms";
}

TEST_F(CrewReportTest, DuplicatesAndLessUrgentSubsystemReportsAreDropped)
{
    ASSERT_EQ(post(warp_, 3), 1);
    EXPECT_EQ(post(warp_, 3), 0) << "the same system and row already waits";
    // The coil posts through its parent's set. The parent's waiting report (55) is more urgent
    // than the parent's base plus the row's priority (50 + 25): the coil keeps quiet.
    EXPECT_EQ(post(coil_, 2), 0);
    // A destroyed report (row priority 0) still goes through: 55 is not below 50 + 0.
    EXPECT_EQ(post(coil_, 5), 1);
    EXPECT_EQ(post(coil_, 5), 0);
    // The two waiting reports are warp_ row 3 and coil_ row 5.
    EXPECT_EQ(shipReportQueueCount(), 2);
}

TEST_F(CrewReportTest, OtherShipsSpeakFromTheDefaultSetOfTheSystemsName)
{
    // The player's system without a set up its tree posts nothing.
    Resource* plain = resourceNew("Sensors", 1, 0.0f, 1.0f, nullptr, nullptr);
    // The owner is set by hand because the lookup depends on it: the default set by name is for
    // ships other than the player's.
    plain->ship = ship_;
    EXPECT_EQ(resourceFindReportSet(plain), nullptr);
    EXPECT_EQ(resourceFindReportSet(coil_), warp_->reports) << "the nearest set up the tree";

    // Another ship's system takes the default set of its name; its own set still comes first.
    Ship* other = shipNew();
    Resource* sensors = resourceNew("Sensors", 1, 0.0f, 1.0f, nullptr, nullptr);
    sensors->ship = other;
    ReportSet* defaults = resourceFindReportSet(sensors);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults, shipFindReportSet(nullptr, "Sensors"));
    Resource* own = resourceNew("Warp", 1, 0.0f, 1.0f, nullptr, nullptr);
    own->ship = other;
    own->reports = make_set();
    EXPECT_EQ(resourceFindReportSet(own), own->reports);
    // These three resources were never put into a ship's resource array, so the test frees them
    // itself.
    resourceFree(own);
    resourceFree(sensors);
    resourceFree(plain);
}

TEST_F(CrewReportTest, FiltersRefuseWithoutPosting)
{
    EXPECT_EQ(post(warp_, -1), 0) << "a negative row is refused";
    EXPECT_EQ(post(warp_, 6), 0) << "beyond the set";
    EXPECT_EQ(post(warp_, 4), 0) << "a row without variants";
    EXPECT_EQ(shipPostReport(nullptr, ship_, warp_, 1, "", "", 0), 0);

    shipSetReportSuppression(1);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(post(warp_, row), 0) << "nothing while a ship loads";
    }
    shipSetReportSuppression(0);

    Ship* ai = shipNew();
    EXPECT_EQ(shipPostReport(warp_->reports, ai, nullptr, 1, "", "", 0), 0) << "not the player's";
    ai->flags |= kShipCaptured;
    EXPECT_EQ(shipPostReport(warp_->reports, ai, nullptr, 1, "", "", 0), 1) << "captured and launched ships report";
    // Row 1 has priority 90, and a post without a system takes 100 as its base, giving 190.
    EXPECT_EQ(shipReportQueueHead()->priority, 100 + 90) << "a ship-level post has base 100";
    // One report in the queue also proves that none of the refused posts above left anything
    // behind.
    EXPECT_EQ(shipReportQueueCount(), 1);
}

}  // namespace

namespace {

TEST_F(CrewReportTest, TheShipPassSpeaksTheMostUrgentAndDropsTheExpired)
{
    testclock::install(10000);
    ASSERT_EQ(post(warp_, 3), 1);  // 55
    ASSERT_EQ(post(hull_, 2), 1);  // 28
    ASSERT_EQ(post(hull_, 5), 1);  // 3
    // No voice layer runs yet: the winner cannot start and is dropped; the others wait.
    shipReportQueueServe(timeGetMs());
    EXPECT_EQ(shipReportQueueCount(), 2);
    // The head is 55 although 28 waits too: the list keeps posting order, and serving searches it
    // for the lowest number. Removing 3 and then 28 therefore never moves the head.
    EXPECT_EQ(shipReportQueueHead()->priority, 55);
    EXPECT_EQ(shipReportCurrent(), nullptr);
    shipReportQueueServe(timeGetMs());
    EXPECT_EQ(shipReportQueueCount(), 1) << "then the next most urgent";
    EXPECT_EQ(shipReportQueueHead()->priority, 55);
    // Past its expiry a report is discarded by the pass.
    testclock::advance(1001);
    // The last report may wait 1000 ms and the clock has moved 1001, so the full ship pass must
    // discard it without a direct call to the queue.
    shipUpdateAll();
    EXPECT_EQ(shipReportQueueCount(), 0);
    testclock::uninstall();
}

TEST_F(CrewReportTest, TheShipPassFreesDeletedShipsAndTotalsJamming)
{
    Ship* other = shipNew();
    Ship* doomed = shipNew();
    // A team other than the player's is needed for this ship's jamming to count as the enemy's.
    other->team = 2;
    other->resources = static_cast<Resource**>(std::calloc(1, sizeof(Resource*)));
    other->resourceCount = 1;
    other->jamming = other->resources[0] = resourceNew("Jamming", 1, 0.0f, 1.0f, nullptr, nullptr);
    other->jamming->ship = other;
    other->jamming->currentPower = 4.0f;
    shipMarkDeleted(doomed);
    shipUpdateAll();
    // doomed was created after other, so finding no ship behind other shows that the pass unlinked
    // it.
    EXPECT_EQ(shipNext(other), nullptr);
    // This reads doomed after the pass has removed it, so the record must stay readable until
    // teardown releases it.
    EXPECT_EQ(doomed->flags, kShipDestroyed);
    EXPECT_FLOAT_EQ(shipGetEnemyJamming(ship_), 4.0f);
    EXPECT_EQ(shipInPass(), 0);
    teamReset();
}

}  // namespace
