/*
 * Checks how marines are beamed from ship a to ship b, sabotage or capture it, and come home
 * again. Starting a transfer only schedules timed events; the tests move a fake clock and run the
 * event queue to make each step happen. A step carries at most 10 marines and comes 8000 ms after
 * the last at full transporter strength, and a landed party attacks its targets 5000 ms later.
 * Results are read from head counts on both ships and from the boarded callback, which appends to
 * a global list.
 */
#include "game/ship/resource/marines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/object.h"
#include "game/script/handles.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/team.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

// One call of the boarded callback. The code holds the number of marines moved combined with
// kBoarded flags, so 10 marines boarding give 10 | kBoardedBoarding.
struct Boarded {
    Ship* ship;
    Ship* other;
    unsigned code;
};
// The callback is a plain function without a context argument, so its calls are collected in a
// global that SetUp clears.
std::vector<Boarded> g_boarded;

void record_boarded(Ship* ship, Ship* other, unsigned code)
{
    g_boarded.push_back({ship, other, code});
}

class MarinesTest : public ::testing::Test {
protected:
    Ship* a = nullptr;  // sends the marines
    Ship* b = nullptr;  // is boarded

    void SetUp() override
    {
        // The fake clock comes first so that every event of the test is scheduled against it.
        testclock::install(1000);
        mainSetFrameMs(100);
        g_boarded.clear();
        shipAddBoardedCallback(record_boarded);
        a = makeShip(1, 0.0f);
        b = makeShip(2, 100.0f);
        a->transporter = testship::addTop(a, "Transporter", 0.0f);
        a->transporter->output = 1.0f;
        // With 10 to a step, 25 marines need three steps of 10, 10 and 5.
        setMarines(a, 25);
        // All three target fields must agree; kind 1 marks a ship, and other kinds are refused by
        // useMarines.
        a->targetKind = 1;
        a->targetShip = b;
        a->target = b;
    }
    void TearDown() override
    {
        shipRemoveBoardedCallback(record_boarded);
        // The models were made by the fixture, so they are freed while the ship list can still be
        // walked, and cleared so that no ship keeps a stale pointer.
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            objFree(s->model);
            s->model = nullptr;
        }
        shipFreeAll();
        shipReleaseFreed();
        // Tests may end with a step still scheduled, so pending events must not survive into the
        // next one.
        eventQueueFree();
        interpretHandlesReset();
        teamReset();
        mainResetFrameState();
        testclock::uninstall();
    }
    static Ship* makeShip(int team, float z)
    {
        Ship* s = testship::makeShip(100.0f);
        s->team = team;
        s->model = objNew();
        s->model->position.z = z;
        s->security = testship::addTop(s, "Security", 0.0f);
        s->security->output = 1.0f;
        s->crew = peopleNew();
        return s;
    }
    // Gives the ship a marine record with experience and strength of 1, so that ratios depend on
    // head counts alone. A later call for the same ship takes the place of the earlier count,
    // which the ratio table relies on.
    static PeopleGroup* setMarines(Ship* s, int healthy)
    {
        BoardingParty* record = marinesNewRecord(s->security);
        record->ship = s;
        PeopleSetQuantity(record->group, kPeopleHealthy, healthy);
        record->group->experience = 1.0f;
        record->group->strength = 1.0f;
        return record->group;
    }
    // Counts the healthy boarders: selector 3 is for foreign parties aboard, while selector 1 is
    // for the ship's own marines.
    static int aboard(Ship* boarded)
    {
        return shipGetPeople(boarded, 3, kPeopleHealthy);
    }
    // Runs the timed events due after the given wait.
    static void wait(uint32_t ms)
    {
        // The queue runs once after the whole jump, so a test that needs several steps makes one
        // wait for each.
        testclock::advance(ms);
        eventQueueRun();
    }
};

TEST_F(MarinesTest, TransportStrengthFallsWithSurfaceDistance)
{
    struct Case {
        float gap;
        float strength;
    };
    // Strength is full up to 2500, then falls evenly to 0.75 at 7500: 5000 is halfway and gives
    // 0.875. From there it drops faster towards 11000, with 9250 halfway at 0.375. Beyond that a
    // tiny value remains instead of 0, which is kept for cloaked or absent targets.
    for (const Case c : {Case{0.0f, 1.0f}, Case{2500.0f, 1.0f}, Case{5000.0f, 0.875f}, Case{7500.0f, 0.75f},
                         Case{9250.0f, 0.375f}, Case{11000.0f, 0.00001f}, Case{15000.0f, 0.00001f}}) {
        b->model->position.z = c.gap;
        EXPECT_NEAR(marinesTransportStrength(a->transporter, b), c.strength, 1e-5) << c.gap;
    }
    // Back inside the full-strength range, so an output of 3 can be limited by the cap alone.
    b->model->position.z = 100.0f;
    a->transporter->output = 3.0f;
    EXPECT_FLOAT_EQ(marinesTransportStrength(a->transporter, b), 1.0f) << "at most 1";
    for (const uint32_t cloak : {kShipCloaked, kShipDecloaking, kShipCloaking}) {
        b->flags |= cloak;
        EXPECT_EQ(marinesTransportStrength(a->transporter, b), 0.0f) << cloak;
        b->flags &= ~cloak;
    }
    EXPECT_EQ(marinesTransportStrength(a->transporter, nullptr), 0.0f);
}

TEST_F(MarinesTest, RatioAndRoomForEnemies)
{
    struct Case {
        int ours, theirs;
        float ratio;
    };
    // With nobody to divide by, the ratio is 1000 if we have marines and 1 if neither side has.
    // Having none against 4 gives 0.
    for (const Case c : {Case{10, 5, 2.0f}, Case{3, 0, 1000.0f}, Case{0, 0, 1.0f}, Case{0, 4, 0.0f}}) {
        setMarines(a, c.ours);
        setMarines(b, c.theirs);
        EXPECT_FLOAT_EQ(marinesRatio(a, b), c.ratio) << c.ours << " " << c.theirs;
    }
    // No limit has been set on this ship, so the default room of 10 applies.
    EXPECT_EQ(shipRoomForEnemies(b), 10);
    b->maxEnemies = 12;
    BoardingParty* p = boardingPartyNew();
    PeopleSetQuantity(p->group, kPeopleHealthy, 9);
    // 12 less 9 healthy leaves 3; counting these 5 wounded as well would leave no room.
    PeopleSetQuantity(p->group, kPeopleWounded, 5);
    b->boardingParties = p;
    EXPECT_EQ(shipRoomForEnemies(b), 3) << "only the healthy count";
    PeopleSetQuantity(p->group, kPeopleHealthy, 20);
    EXPECT_EQ(shipRoomForEnemies(b), 0) << "never below 0";
}

TEST_F(MarinesTest, BoardingMovesAGroupEveryEightSeconds)
{
    // The default room of 10 would stop the transfer after its first step.
    b->maxEnemies = 100;
    // A count of -1 sends all the marines there are.
    marinesStartBoarding(a->security, -1);
    // Stopping 1 ms short and then adding 1 pins each step to exactly 8000 ms.
    wait(7999);
    EXPECT_EQ(aboard(b), 0) << "the first step comes 8000 ms later";
    for (const int expected : {10, 20, 25}) {
        wait(1);
        EXPECT_EQ(aboard(b), expected);
        wait(7999);
        EXPECT_EQ(aboard(b), expected) << "the next step comes 8000 ms later";
    }
    EXPECT_EQ(shipGetPeople(a, 1, kPeopleHealthy), 0);
    ASSERT_GE(g_boarded.size(), 3u);
    EXPECT_EQ(g_boarded[0].code, 10u | kBoardedBoarding | kBoardedNoParties) << "the first party finds none aboard";
    EXPECT_EQ(g_boarded[1].code, 10u | kBoardedBoarding);
    EXPECT_EQ(g_boarded[2].code, 5u | kBoardedBoarding);
    EXPECT_EQ(shipFindBoardingParty(a, b), shipGetBoardingParties(b)) << "one party holds them all";
}

TEST_F(MarinesTest, AStrengthOfExactlyThreeQuartersMovesNobody)
{
    // At this short distance strength equals output, so the step meets exactly 0.75, which is not
    // enough: it must be above that.
    a->transporter->output = 0.75f;
    marinesStartBoarding(a->security, 10);
    wait(8000);
    EXPECT_EQ(aboard(b), 0);
    a->transporter->output = 1.0f;
    // The delay was fixed while strength was 0.75, so raising the output does not shorten it. 8000
    // / 0.75 is 10666.67, cut to 10666 ms, hence 10665 and then 1.
    wait(10665);
    EXPECT_EQ(aboard(b), 0) << "the retry waits 8000 / 0.75 ms";
    wait(1);
    EXPECT_EQ(aboard(b), 10);
}

TEST_F(MarinesTest, AFullShipTakesNoMoreMarines)
{
    BoardingParty* other = boardingPartyNew();
    // Ten strangers fill the default room of 10 completely.
    PeopleSetQuantity(other->group, kPeopleHealthy, 10);
    b->boardingParties = other;
    marinesStartBoarding(a->security, 5);
    wait(8000);
    const BoardingParty* ours = shipFindBoardingParty(a, b);
    // Either outcome is accepted: no party at all, or one that was created but holds nobody.
    EXPECT_TRUE(ours == nullptr || PeopleGetQuantity(ours->group, kPeopleAll) == 0);
    EXPECT_EQ(shipGetPeople(a, 1, kPeopleHealthy), 25);
    EXPECT_EQ(shipGetPeople(b, 3, kPeopleHealthy), 10);
}

TEST_F(MarinesTest, CagedOrTractorHeldShipsStopTheTransfer)
{
    struct Case {
        bool sender;
        uint32_t bit;
    };
    for (const Case c : {Case{true, kShip2Caged}, Case{true, kShip2HoldsCage}, Case{false, kShip2Caged},
                         Case{false, kShip2HoldsCage}}) {
        Ship* blocked = c.sender ? a : b;
        marinesStartBoarding(a->security, 10);
        blocked->flags2 |= c.bit;
        wait(8000);
        blocked->flags2 &= ~c.bit;
        // The block is lifted before this wait, which spans two step intervals, so a step that was
        // merely postponed would show up as boarders.
        wait(16000);
        EXPECT_EQ(aboard(b), 0) << c.sender << " " << c.bit << ": the transfer ended";
    }
}

TEST_F(MarinesTest, ADestroyedSabotageTargetIsDroppedAndTheNextOneAttacked)
{
    Resource* warp = testship::addTop(b, "Warp", 0.0f);
    Resource* impulse = testship::addTop(b, "Impulse", 0.0f);
    // The target is destroyed before the marines land, yet it stays on the party's list until the
    // first attack step looks at it.
    warp->flags |= kResDestroyed;
    const char* const targets[] = {"Warp", "Impulse"};
    shipSetSabotageTargets(a, targets, 2);
    marinesStartBoarding(a->security, 10);
    wait(8000);
    BoardingParty* party = shipFindBoardingParty(a, b);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->targetCount, 2);
    wait(5000);
    ASSERT_EQ(party->targetCount, 1);
    EXPECT_STREQ(party->targets[0], "Impulse");
    EXPECT_FLOAT_EQ(impulse->interference, 0.5f);
    EXPECT_EQ(warp->interference, 0.0f);
}

TEST_F(MarinesTest, CapturingKillsAQuarterOfTheCrewAndJoinsTheCaptorsEscort)
{
    b->bridge = testship::addTop(b, "Bridge", 0.0f);
    b->bridge->maxCharge = 1.0f;
    // With the bridge's charge already at 0, the first attack step is enough to take the ship.
    b->bridge->charge = 0.0f;
    PeopleSetQuantity(b->crew, kPeopleHealthy, 30);
    const char* const targets[] = {"Bridge"};
    shipSetSabotageTargets(a, targets, 1);
    marinesStartBoarding(a->security, 10);
    wait(8000);
    wait(5000);
    EXPECT_NE(b->flags & kShipCaptured, 0u);
    // A quarter of 30 is 7.5, cut to 7 dead, which leaves 23.
    EXPECT_EQ(b->crew->counts[kPeopleHealthy], 23);
    EXPECT_EQ(b->crew->counts[kPeopleDead], 7);
    EXPECT_EQ(shipGetPeople(b, 1, kPeopleHealthy), 10) << "the party is the ship's marines now";
    EXPECT_EQ(shipGetEscortLeader(b), a);
    EXPECT_EQ(b->team, a->team);
    EXPECT_EQ(shipGetBoardingParties(b), nullptr);
    bool captured = false;
    // The capture call is searched for because other calls are recorded around it.
    for (const Boarded& e : g_boarded) {
        captured = captured || (e.ship == b && e.code == (10u | kBoardedCaptured));
    }
    EXPECT_TRUE(captured);
}

TEST_F(MarinesTest, RecallBringsThePartyHome)
{
    b->maxEnemies = 100;
    // Five marines stay home, so the returning groups of 10 bring the count to 15 and then 25.
    marinesStartBoarding(a->security, 20);
    wait(8000);
    wait(8000);
    ASSERT_EQ(aboard(b), 20);
    marinesStartRecall(a->security);
    wait(8000);
    EXPECT_EQ(aboard(b), 10);
    EXPECT_EQ(shipGetPeople(a, 1, kPeopleHealthy), 15);
    wait(8000);
    EXPECT_EQ(shipGetBoardingParties(b), nullptr) << "the emptied party is freed";
    EXPECT_EQ(shipGetPeople(a, 1, kPeopleHealthy), 25);
    // On the way back the callback names the receiving ship, not the one that was boarded.
    EXPECT_EQ(g_boarded.back().ship, a);
    EXPECT_EQ(g_boarded.back().code, kBoardedRecall | kBoardedNoParties);
    EXPECT_EQ(a->killCredit, b) << "a recall credits the boarded ship";
}

}  // namespace

namespace {

TEST_F(MarinesTest, CancellingThePendingStepMovesNobody)
{
    marinesStartBoarding(a->security, 10);
    marinesCancelTransport(a->security);
    EXPECT_EQ(shipGetMarineRecord(a)->transportEvent, nullptr) << "no shield waits: the step goes";
    // Two full intervals pass, so neither the cancelled step nor a successor can go unnoticed.
    wait(8000);
    wait(8000);
    EXPECT_EQ(aboard(b), 0);
    EXPECT_EQ(shipGetPeople(a, 1, kPeopleHealthy), 25);
}

TEST_F(MarinesTest, UseNeedsAShipTarget)
{
    struct Case {
        const char* what;
        int kind;
        bool target;
        int refused;
    };
    // The system is online in each case, so a refusal can come from the target alone.
    a->security->flags |= kResOnline;
    for (const Case c : {Case{"no target", 0, false, 1}, Case{"an object", 2, true, 1}, Case{"a ship", 1, true, 0}}) {
        a->target = c.target ? static_cast<void*>(b) : nullptr;
        a->targetKind = c.kind;
        a->targetShip = c.kind == 1 ? b : nullptr;
        EXPECT_EQ(useMarines(a->security, 1), c.refused) << c.what;
    }
    EXPECT_EQ(resourceFindUse("useMarines"), &useMarines);
    EXPECT_EQ(resourceFindAct("actMarines"), &actMarines);
}

}  // namespace
