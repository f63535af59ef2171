/*
 * Follows a ship through the ways it can end: exploding, being disabled, breaking down on a
 * countdown and turning into a hulk, and checks who is credited with the kill. Much of this runs
 * through the event queue, so a test advances the fake clock and then calls eventQueueRun() to let
 * due events happen. Outcomes show in the flag bits of ships and systems; a ship marked as
 * delete-pending can still be read. Several steps must take effect once, so tests repeat the call
 * and expect no change.
 */
#include "game/ship/ship_death.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/ship/breakdwn.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/report.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship_messages.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"

namespace {

class ShipDeathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        // The game clock starts over from the fake tick count.
        timeReset();
        mainSetFrameMs(100);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship_ = testship::makeShip(100.0f);
        shipSetName(ship_, "Escort");
    }
    void TearDown() override
    {
        // Ships go before the event queue, because freeing a ship also takes its countdown out of
        // the queue.
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        debug_set_output(nullptr);
        mainResetFrameState();
        testclock::uninstall();
    }
    Ship* ship_ = nullptr;
};

TEST_F(ShipDeathTest, ExplodeStartsTheSequenceOnce)
{
    shipExplode(ship_);
    EXPECT_NE(ship_->flags & kShipDying, 0u);
    EXPECT_EQ(ship_->deathDuration, 1500.0f);
    // A value in mid-sequence: a second call that started over would set it back.
    ship_->deathElapsed = 700.0f;
    shipExplode(ship_);
    EXPECT_EQ(ship_->deathElapsed, 700.0f);

    Ship* camera = testship::makeShip(1.0f);
    shipSetName(camera, "External Camera");
    shipExplode(camera);
    EXPECT_EQ(camera->flags & kShipDying, 0u);
}

TEST_F(ShipDeathTest, HulksExplodeOrStay)
{
    // A ship of scale 2 stays as a wreck when the second argument is negative. With 1.0 the same
    // scale is marked for deletion at once, and a ship of scale 1 is so even with -1.
    ship_->scale = 2.0f;
    shipHulkify(ship_, -1.0f);
    EXPECT_NE(ship_->flags2 & kShip2Hulk, 0u);
    EXPECT_STREQ(ship_->name, "Hulk");
    EXPECT_EQ(shipGetTeam(ship_), teamGetNeutral());
    EXPECT_EQ(ship_->flags & kShipDeletePending, 0u);
    // The same argument deletes a fresh ship further down; here it does nothing, since the ship is
    // a hulk already.
    shipHulkify(ship_, 1.0f);  // already a hulk
    EXPECT_EQ(ship_->flags & kShipDeletePending, 0u);

    Ship* other = testship::makeShip(1.0f);
    other->scale = 2.0f;
    shipHulkify(other, 1.0f);
    EXPECT_NE(other->flags & kShipDeletePending, 0u);
    Ship* small = testship::makeShip(1.0f);
    small->scale = 1.0f;
    shipHulkify(small, -1.0f);
    EXPECT_NE(small->flags & kShipDeletePending, 0u);
}

TEST_F(ShipDeathTest, DisableHurtsMarkedSystemsOnceAndEnableRestoresCapacity)
{
    Resource* marked = testship::addTop(ship_, "Impulse", 0.0f);
    marked->flags |= kResDisableWithShip;
    // Efficiency stands at 0.5 after the first disabling. The second must leave it there, or the
    // damage would pile up with each call.
    marked->damageModifier = 0.5f;
    Resource* plain = testship::addTop(ship_, "Comm", 0.0f);
    ship_->dcCapacityMax = 2.0f;
    shipDisable(ship_);
    EXPECT_NE(ship_->flags & kShipDisabled, 0u);
    EXPECT_FLOAT_EQ(marked->efficiency, 0.5f);
    EXPECT_EQ(marked->flags & kResOperational, 0u);
    EXPECT_NE(plain->flags & kResOperational, 0u);
    EXPECT_FLOAT_EQ(ship_->dcCapacity, 0.1f);
    // Cleared so that the message found below has to come from the second call.
    testdebug::text.clear();
    shipDisable(ship_);
    EXPECT_FLOAT_EQ(marked->efficiency, 0.5f);
    EXPECT_NE(testdebug::text.find("Ship Escort already disabled"), std::string::npos);
    shipEnable(ship_);
    EXPECT_EQ(ship_->flags & kShipDisabled, 0u);
    EXPECT_FLOAT_EQ(ship_->dcCapacity, 2.0f);
}

TEST_F(ShipDeathTest, ListDestroyTakesEverySystem)
{
    Resource* top = testship::addTop(ship_, "Phasers", 0.0f);
    Resource* sub = testship::addSub(top, "Phaser 1", 0.0f);
    // The list holds the top-level systems; Phaser 1 is reached through its parent.
    resourceListDestroy(ship_->resources, ship_->resourceCount);
    for (Resource* r : {top, sub}) {
        EXPECT_NE(r->flags & kResDestroyed, 0u);
        EXPECT_EQ(r->efficiency, 0.0f);
    }
}

// A warp-core breach counts down once: the mission deadline is its end, the ship is destroyed
// when it runs out, a second breach does not restart it, and a ship freed first takes its
// countdown with it.
TEST_F(ShipDeathTest, WarpCoreBreachCountsDownOnceThenDestroys)
{
    timeReset();
    shipBreakDown(ship_, 1, 2.5f);
    EXPECT_NE(ship_->flags2 & kShip2BrokenDown, 0u);
    EXPECT_DOUBLE_EQ(timeGetMissionDeadline(), timeGetGameSeconds() + 2.5);
    // Ignored: had it been taken, the deadline would move from 2.5 s to 0.5 s.
    shipBreakDown(ship_, 0, 0.5f);
    EXPECT_DOUBLE_EQ(timeGetMissionDeadline(), timeGetGameSeconds() + 2.5) << "one countdown at a time";
    // One millisecond short of 2500, so the ship must not be dying yet; the single millisecond
    // below completes the countdown.
    testclock::advance(2499);
    eventQueueRun();
    EXPECT_EQ(ship_->flags & kShipDying, 0u);
    testclock::advance(1);
    eventQueueRun();
    EXPECT_NE(ship_->flags & kShipDying, 0u);
    EXPECT_EQ(ship_->breakdownEvent, nullptr);

    // Seconds that are no number run out at the next pass.
    Ship* lost = testship::makeShip(10.0f);
    // The clock is not moved before the next run, so the event has to be due at once.
    shipBreakDown(lost, 0, std::nanf(""));
    eventQueueRun();
    EXPECT_NE(lost->flags & kShipDying, 0u);

    Ship* freed = testship::makeShip(10.0f);
    shipBreakDown(freed, 0, 1.0f);
    // Shows that a countdown was pending; without one the run below would prove nothing.
    ASSERT_NE(freed->breakdownEvent, nullptr);
    shipFree(freed);
    testclock::advance(1000);
    eventQueueRun();  // nothing left to reach the freed ship
}

}  // namespace

namespace {

// Kill credit of a hulk: a crew lost to failed life support credits the boarder at it, a hull
// that is gone the first party aboard unless someone was credited before.
TEST_F(ShipDeathTest, AHulkCreditsItsKiller)
{
    struct Case {
        const char* what;
        bool hasHull;
        float hull;
        float life;
        bool lifeAttacker;
        bool party;
        bool creditedBefore;
        int expected;  // 0 none, 1 the life-support attacker, 2 the party's ship, 3 the earlier credit
    };
    // With the hull standing, life support at 0 gives credit and at 0.3 gives none. In the fourth
    // case life support is cut too, yet the hull at 0 decides and the party's ship is credited. In
    // the fifth an earlier credit outranks the party. Without a hull system the life-support
    // attacker is used.
    const Case cases[] = {
        {"life support cut with the hull standing", true, 0.5f, 0.0f, true, true, false, 1},
        {"life support still running", true, 0.5f, 0.3f, true, true, false, 0},
        {"no hull, life support cut", false, 0.0f, 0.0f, true, false, false, 1},
        {"hull gone: the first party aboard", true, 0.0f, 0.0f, true, true, false, 2},
        {"hull gone, credited before", true, 0.0f, 0.5f, false, true, true, 3},
    };
    for (const Case& c : cases) {
        Ship* victim = testship::makeShip(10.0f);
        victim->scale = 2.0f;
        Ship* cutter = testship::makeShip(1.0f);
        Ship* boarder = testship::makeShip(1.0f);
        Ship* earlier = testship::makeShip(1.0f);
        if (c.hasHull) {
            victim->hull = testship::addTop(victim, "Hull", 0.0f);
            victim->hull->efficiency = c.hull;
        }
        victim->lifeSupport = testship::addTop(victim, "Life Support", 0.0f);
        victim->lifeSupport->efficiency = c.life;
        victim->lifeSupportAttacker = c.lifeAttacker ? cutter : nullptr;
        victim->killCredit = c.creditedBefore ? earlier : nullptr;
        if (c.party) {
            BoardingParty* party = boardingPartyNew();
            party->ship = boarder;
            victim->boardingParties = party;
        }
        // No credit is given out before the ship is a hulk, even with killCredit already set as in
        // the last case.
        EXPECT_EQ(shipGetKillCredit(victim), nullptr) << c.what << ": not a hulk yet";
        shipHulkify(victim, -1.0f);
        // Indexed by Case::expected, so the order has to match its numbers.
        Ship* const expected[] = {nullptr, cutter, boarder, earlier};
        EXPECT_EQ(shipGetKillCredit(victim), expected[c.expected]) << c.what;
    }
}

TEST_F(ShipDeathTest, DamagedLifeSupportRecordsTheBoarderAtWorkOnIt)
{
    Resource* life = testship::addTop(ship_, "Life Support", 0.0f);
    life->damageCallback = resourceFindDamage("damResLife", nullptr);
    Ship* boarder = testship::makeShip(1.0f);
    Ship* idle = testship::makeShip(1.0f);
    // Differs in case from the system's name and still has to match it.
    const char* lifeTarget[] = {"life support"};
    const char* warpTarget[] = {"Warp"};
    BoardingParty* atWarp = boardingPartyNew();
    atWarp->ship = idle;
    SetSabotageTargets(atWarp, warpTarget, 1);
    PeopleSetQuantity(atWarp->group, kPeopleHealthy, 5);
    BoardingParty* atLife = boardingPartyNew();
    atLife->ship = boarder;
    SetSabotageTargets(atLife, lifeTarget, 1);
    // The party at Warp is healthy and comes first, so taking the head of the list would credit
    // the wrong ship.
    atWarp->next = atLife;
    ship_->boardingParties = atWarp;

    // With nobody healthy the party is passed over, although it has the right target.
    PeopleSetQuantity(atLife->group, kPeopleHealthy, 0);
    life->damageCallback(life, 0, 0.01f);
    EXPECT_EQ(ship_->lifeSupportAttacker, nullptr) << "a dead party works on nothing";
    PeopleSetQuantity(atLife->group, kPeopleHealthy, 3);
    life->damageCallback(life, 0, 0.01f);
    EXPECT_EQ(ship_->lifeSupportAttacker, boarder);
}

}  // namespace

namespace {

TEST_F(ShipDeathTest, AForcedHulkBurnsItsMarkersAndStaysForGood)
{
    ship_->scale = 2.0f;
    // Ten times the 50 hit points expected once the hulk has burnt out.
    ship_->mass = 500.0f;
    Resource* hull = testship::addTop(ship_, "Hull", 0.0f);
    Resource* d01 = testship::addSub(hull, "D01", 0.0f);
    Resource* d02 = testship::addSub(hull, "D02", 0.0f);
    ship_->markers = static_cast<Resource**>(std::malloc(2 * sizeof(Resource*)));
    ship_->markers[0] = d01;
    ship_->markers[1] = d02;
    ship_->markerCount = 2;
    ship_->crew = peopleNew();
    PeopleSetQuantity(ship_->crew, kPeopleHealthy, 30);

    shipHulkify(ship_, -1.0f);
    ASSERT_NE(ship_->flags2 & kShip2Hulk, 0u);
    // The markers burn from the end of the array: d02 is gone by 1750 ms and d01 by 3500. Once the
    // first marker has burnt, the remaining systems are destroyed and the crew of 30 is dead.
    testclock::advance(1750);
    eventQueueRun();
    EXPECT_NE(d02->flags & kResDestroyed, 0u) << "the last marker burns first";
    EXPECT_EQ(d01->flags & kResDestroyed, 0u);
    testclock::advance(1750);
    eventQueueRun();
    EXPECT_NE(d01->flags & kResDestroyed, 0u);
    EXPECT_NE(hull->flags & kResDestroyed, 0u) << "every system of the hulk is gone";
    EXPECT_FLOAT_EQ(ship_->hitPoints, 50.0f);
    EXPECT_EQ(PeopleGetQuantity(ship_->crew, kPeopleDead), 30);
    testclock::advance(600000);
    eventQueueRun();
    EXPECT_EQ(ship_->flags & kShipDeletePending, 0u) << "a forced hulk never explodes";
}

TEST_F(ShipDeathTest, TheDisabledMessageIsQueuedOnce)
{
    shipReportQueueClear();
    shipSetDisabledMsg(ship_, "Engineer", "We are dead in space", "eng09");
    shipDisable(ship_);
    ASSERT_EQ(shipReportQueueCount(), 1);
    // The speaker, a colon and two spaces go before the text, and the voice name gains its .msf
    // ending.
    EXPECT_STREQ(shipReportQueueHead()->subtitle, "Engineer:  We are dead in space");
    EXPECT_STREQ(shipReportQueueHead()->voice, "eng09.msf");
    // The first message has not been taken from the queue, so disabling the ship again must not
    // add another.
    shipEnable(ship_);
    shipDisable(ship_);
    EXPECT_EQ(shipReportQueueCount(), 1) << "one ship message waits at a time";
    shipReportQueueClear();
}

}  // namespace
