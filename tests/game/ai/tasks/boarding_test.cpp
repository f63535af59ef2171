/*
 * Drives the boarding processes one step at a time against a boarder and its prize, and checks
 * both the returned RProcess code and what the step left on the ships. Each test builds a fresh
 * Boarders world, adds just the systems the condition needs and calls Step again after every
 * change, so the same process object is seen under several states. The resource tuning and the
 * debug output are global: the destructor of Boarders resets the tuning, while a test that
 * captures debug text must clear the buffer first and detach the capture itself.
 */
#include "game/ai/tasks/boarding.h"

#include <string>

#include "game/ai/core/rshipai.h"
#include "tests/game/ai/tasks/boarding_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace boarding_test {

namespace {

using namespace boardingtest;
using tasktest::StepOn;

// With the boarder astern, only the prize's kAft entry may decide the outcome. The shield counts
// as up only when that entry exists, is online and holds charge.
TEST(Boarding, FacingShieldTestsReadOnlyTheFacingTowardTheShip)
{
    enum Facing { kNone, kOnCharged, kOnEmpty, kOffCharged, kOtherFacingUp };
    struct Case {
        Facing facing;
        bool up;
    };
    const Case cases[] = {
        {kNone, false}, {kOnCharged, true}, {kOnEmpty, false}, {kOffCharged, false}, {kOtherFacingUp, false}};
    for (const Case& c : cases) {
        Boarders b;
        if (c.facing == kOtherFacingUp) {
            // Only the fore facing is up, and the boarder lies astern of the prize.
            b.prize->shieldFacings[kFore] = AddSystem(b.prize, "ShieldFore", 50.0f);
        } else if (c.facing != kNone) {
            // AddSystem leaves the system on and online, so kOnEmpty differs from kOnCharged by
            // its charge alone, and kOffCharged by the online flag alone.
            Resource* aft = AddSystem(b.prize, "ShieldAft", c.facing == kOnEmpty ? 0.0f : 50.0f);
            if (c.facing == kOffCharged) {
                aft->flags &= ~kResOnline;
            }
            b.prize->shieldFacings[kAft] = aft;
        }
        SucceedWhenFacingShieldDown down(NewObjectCell(b.prize));
        SucceedWhenFacingShieldUp up(NewObjectCell(b.prize));
        // Stepping three times shows that the answer depends on the present shield state and that
        // a process gives the same result when stepped again after succeeding. The two processes
        // are exact opposites: whenever one succeeds the other is still running.
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(b.Step(down), c.up ? RProcess::RUNNING : RProcess::SUCCEEDED) << c.facing;
            EXPECT_EQ(b.Step(up), c.up ? RProcess::SUCCEEDED : RProcess::RUNNING) << c.facing;
        }
    }
}

// The prize lies ahead of the boarder, so fore is the facing to drop. Giving both ships several
// shields shows that neither the boarder's other facing nor the prize's shield is switched off by
// mistake.
TEST(Boarding, LowerFacingShieldTurnsOffOnlyTheOwnFacingTowardTheTarget)
{
    Boarders b;
    Resource* fore = AddSystem(b.own, "ShieldFore", 50.0f);
    Resource* aft = AddSystem(b.own, "ShieldAft", 50.0f);
    b.own->shieldFacings[kFore] = fore;
    b.own->shieldFacings[kAft] = aft;
    Resource* prizeAft = AddSystem(b.prize, "ShieldAft", 50.0f);
    b.prize->shieldFacings[kAft] = prizeAft;
    LowerFacingShield lower(NewObjectCell(b.prize));
    EXPECT_EQ(b.Step(lower), RProcess::SUCCEEDED);
    EXPECT_EQ(fore->flags & kResOn, 0U);
    EXPECT_NE(aft->flags & kResOn, 0U);
    EXPECT_NE(prizeAft->flags & kResOn, 0U) << "the target's own shield is not touched";
    // A null target leaves nothing to lower, and the process reports success rather than failure,
    // so a sequence containing it can go on.
    LowerFacingShield none(NewObjectCell(nullptr));
    EXPECT_EQ(b.Step(none), RProcess::SUCCEEDED);
}

TEST(Boarding, TransporterRangeFollowsScannersEcmAndTheFalloff)
{
    // Scanners give power / 100; the target's ECM and the threshold make the sensor return
    // needed, f = (ecm + threshold) / output, which the falloff (1 to 1000, floor 0.1 from 8000)
    // turns into a distance.
    enum Scanners { kMissing, kPresent };
    struct Case {
        Scanners scanners;
        double power;
        double threshold;
        float ecm;
        double range;
        const char* what;
    };
    // Worked through with threshold 0.5 and no ECM: power 40 gives output 0.4 and f = 1.25, out of
    // reach, while power 50 gives f = 0.5 / 0.5 = 1 and a range of 1000. At power 100 an ECM of
    // 4.5 gives f = 5 / 1, again out of reach.
    const Case cases[] = {
        {kMissing, 100.0, 0.5, 0.0f, 0.0, "no Scanners"},
        {kPresent, -1.0, 0.5, 0.0f, 0.0, "negative power"},
        {kPresent, 0.0, 0.5, 0.0f, 0.0, "Scanners give nothing at that power"},
        {kPresent, 40.0, 0.5, 0.0f, 0.0, "f above 1"},
        {kPresent, 50.0, 0.5, 0.0f, 1000.0, "f exactly 1: the near distance"},
        {kPresent, 100.0, 0.5, 4.5f, 0.0, "a strong ECM"},
        {kPresent, 100.0, 0.09, 0.0f, 1e30, "f below the floor"},
        {kPresent, 100.0, 0.1, 0.0f, 8000.0, "f at the floor: the far distance"},
    };
    for (const Case& c : cases) {
        Boarders b;
        SetScannerTuning(c.threshold);
        if (c.scanners == kPresent) {
            b.own->scanners = AddSystem(b.own, "Scanners");
        }
        b.prize->ecm = AddSystem(b.prize, "ECM");
        b.prize->ecm->output = c.ecm;
        const double range = TransporterRangeAtPower(b.own, b.prize, c.power);
        // An output of zero would make f a division by zero, so the range must be shown to stay
        // finite. Unlimited reach is the large finite value 1e30, not infinity.
        EXPECT_TRUE(std::isfinite(range)) << c.what;
        // The tolerance scales with the expected range, about 0.08 at 8000, and is zero for the
        // cases without reach, which must therefore return exactly 0.
        EXPECT_NEAR(range, c.range, c.range * 1e-5) << c.what;
    }
}

TEST(Boarding, GetTransporterRangeUsesTheLargerOfPowerLowAndThePowerReceived)
{
    Boarders b;
    SetScannerTuning(0.5);
    b.own->scanners = AddSystem(b.own, "Scanners");
    // The cell starts at -1, a value no range takes here, so the 0 read after the first step
    // proves that the process wrote it.
    RRSVar* range = NewDoubleCell(-1.0);
    GetTransporterRange process(NewObjectCell(b.prize), range);
    // No Transporter: power 0, and Scanners at power 0 reach nothing.
    EXPECT_EQ(b.Step(process), RProcess::RUNNING);
    EXPECT_EQ(range->value.d, 0.0);
    b.own->transporter = AddSystem(b.own, "Transporter");
    // No power is handed to the Transporter in this test, so the low power of 50 has to be the
    // larger value. It gives a Scanners output of 0.5 against the threshold of 0.5, hence f = 1
    // and the near distance of 1000.
    b.own->transporter->functions[0].plow = 50.0f;
    EXPECT_EQ(b.Step(process), RProcess::RUNNING);
    EXPECT_NEAR(range->value.d, TransporterRangeAtPower(b.own, b.prize, 50.0), 1e-9);
    EXPECT_NEAR(range->value.d, 1000.0, 1e-6);
}

// Each block removes one obstacle at a time, so every RUNNING has a single cause. Keep that order
// when adding a condition, or a step may wait for a different reason than its message says.
TEST(Boarding, InRangeAndTransportableWaitForTheSensorsAndTheBoardingCheck)
{
    Boarders b;
    SetScannerTuning(0.5);
    RInTransporterRange inRange(NewObjectCell(b.prize));
    EXPECT_EQ(b.Step(inRange), RProcess::RUNNING) << "blind: no Scanners";
    testtuning::GiveScanners(b.own);
    EXPECT_EQ(b.Step(inRange), RProcess::SUCCEEDED) << "a plainly seen ship";
    // Raising the threshold is the only change, and the process that has just succeeded goes back
    // to waiting: a success is not remembered.
    Tuning().SensorThresholdForTransporters = 1.5;
    EXPECT_EQ(b.Step(inRange), RProcess::RUNNING);

    SucceedWhenTransportable transportable(NewObjectCell(b.prize));
    EXPECT_EQ(b.Step(transportable), RProcess::RUNNING) << "no Transporter";
    b.own->transporter = AddSystem(b.own, "Transporter");
    b.own->transporter->output = 1.0f;
    EXPECT_EQ(b.Step(transportable), RProcess::RUNNING) << "the sensors fall short of the threshold";
    Tuning().SensorThresholdForTransporters = 0.5;
    EXPECT_EQ(b.Step(transportable), RProcess::SUCCEEDED);
    Resource* aft = AddSystem(b.prize, "ShieldAft", 10.0f);
    b.prize->shieldFacings[kAft] = aft;
    EXPECT_EQ(b.Step(transportable), RProcess::RUNNING) << "the prize's shield is up";
    // Emptying the charge takes the shield down again, which leaves the changed team as the only
    // reason to wait.
    aft->charge = 0.0f;
    b.prize->team = 1;
    EXPECT_EQ(b.Step(transportable), RProcess::RUNNING) << "a ship of the own team";
}

TEST(Boarding, PartyTestsLookOnlyAtTheOwnPartiesAboardTheTarget)
{
    Boarders b;
    Ship* third = tasktest::MakeShip(b.world, "Third", 1, RVector(0, 3000, 0));
    // Zero marines still create the Security system, the crew and the record, so the own ship has
    // nobody left to send and the first test hinges on the party alone.
    GiveMarines(b.own, 0);
    SucceedWhenAllOfBoardingPartyOnTargetShip aboard(NewObjectCell(b.prize));
    SucceedWhenBoardingPartyDone done(NewObjectCell(b.prize));
    SucceedWhenBoardingPartyKilled killed(NewObjectCell(b.prize));
    // No party at all: the three wait for ever.
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(b.Step(aboard), RProcess::RUNNING);
        EXPECT_EQ(b.Step(done), RProcess::RUNNING);
        EXPECT_EQ(b.Step(killed), RProcess::RUNNING);
    }
    // Another ship's party, done and with nobody left, decides nothing.
    BoardingParty* foreign = PutPartyAboard(b.prize, third, 0, 0);
    // The foreign party is given the state that would satisfy the tests if it were ours; they must
    // tell parties apart by the sending ship.
    foreign->flags |= kPartyTargetsEmpty;
    EXPECT_EQ(b.Step(aboard), RProcess::RUNNING);
    EXPECT_EQ(b.Step(done), RProcess::RUNNING);
    EXPECT_EQ(b.Step(killed), RProcess::RUNNING);

    // This party goes to the head of the list while the foreign one stays behind it, so the tests
    // now run with both aboard.
    BoardingParty* ours = PutPartyAboard(b.prize, b.own, 5, 2);
    EXPECT_EQ(b.Step(aboard), RProcess::SUCCEEDED) << "aboard and none left on the own ship";
    EXPECT_EQ(b.Step(done), RProcess::RUNNING);
    EXPECT_EQ(b.Step(killed), RProcess::RUNNING) << "two still to retrieve";
    ours->flags |= kPartyTargetsEmpty;
    PeopleSetQuantity(ours->group, kPeopleWounded, 0);
    EXPECT_EQ(b.Step(done), RProcess::SUCCEEDED);
    EXPECT_EQ(b.Step(killed), RProcess::SUCCEEDED);

    // The capture buffer is shared between tests, so old text is cleared before the output is
    // redirected. Passing nullptr afterwards keeps later messages out of it.
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    GiveMarines(b.own, 3);
    EXPECT_EQ(b.Step(aboard), RProcess::RUNNING) << "three marines still on board";
    debug_set_output(nullptr);
    EXPECT_NE(testdebug::text.find("(B) nmarines 3 on Boarder\n"), std::string::npos) << testdebug::text;
}

TEST(Boarding, StartBoardingChoosesTheSabotageTargetAndBeamsEveryMarine)
{
    enum System { kNoSystem, kPrizeSystem, kOtherShipSystem };
    struct Case {
        System system;
        int capture;
        bool bridge;
        int16_t result;
        const char* sabotage;  // none: the list is left as it was ("Keep")
        const char* what;
    };
    // A system is used only when it belongs to the target; otherwise a capture falls back to the
    // bridge, and without a capture the list stays as it was. Only a capture that needs a missing
    // bridge fails.
    const Case cases[] = {
        {kPrizeSystem, 0, false, RProcess::SUCCEEDED, "Medical", "a system of the target"},
        {kPrizeSystem, 1, true, RProcess::SUCCEEDED, "Medical", "the system wins over the capture"},
        {kOtherShipSystem, 0, false, RProcess::SUCCEEDED, "Keep", "a system of another ship"},
        {kNoSystem, 1, true, RProcess::SUCCEEDED, "Bridge", "a capture aims at the bridge"},
        {kOtherShipSystem, 1, true, RProcess::SUCCEEDED, "Bridge", "another ship's system, capture"},
        {kNoSystem, 1, false, RProcess::FAILED, "Keep", "a capture without a bridge"},
        {kNoSystem, 0, false, RProcess::SUCCEEDED, "Keep", "neither"},
    };
    for (const Case& c : cases) {
        Boarders b;
        GiveMarines(b.own, 12);
        // Seeding the list with a name that no system here has makes an untouched list
        // distinguishable from one that was rewritten.
        const char* keep[] = {"Keep"};
        shipSetSabotageTargets(b.own, keep, 1);
        Resource* medical = AddSystem(b.prize, "Medical");
        // This system has the same name as the prize's, so the kOtherShipSystem cases show that
        // the owner of the system decides and not its name.
        Resource* ownMedical = AddSystem(b.own, "Medical");
        if (c.bridge) {
            b.prize->bridge = AddSystem(b.prize, "Bridge");
        }
        Resource* system = c.system == kPrizeSystem ? medical : c.system == kOtherShipSystem ? ownMedical : nullptr;
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        StartBoarding start(NewObjectCell(b.prize), NewObjectCell(system), NewIntCell(c.capture));
        EXPECT_EQ(b.Step(start), c.result) << c.what;
        debug_set_output(nullptr);
        const BoardingParty* record = shipGetMarineRecord(b.own);
        // This has to be an ASSERT because the next check reads the first entry of the list.
        ASSERT_EQ(record->targetCount, 1) << c.what;
        EXPECT_STREQ(record->targets[0], c.sabotage) << c.what;
        if (c.result == RProcess::FAILED) {
            EXPECT_NE(testdebug::text.find("WARNING - Boarder trying to capture ship Prize without bridge resource!\n"),
                      std::string::npos)
                << testdebug::text;
            // The failure must come before any marine is sent, so no transport may be pending.
            EXPECT_EQ(record->transportEvent, nullptr);
            continue;
        }
        EXPECT_NE(
            testdebug::text.find("(A) nmarines 12 on Boarder\nTrying to board 12 marines from Boarder to Prize\n"),
            std::string::npos)
            << testdebug::text;
        EXPECT_EQ(b.own->targetShip, b.prize) << "the marines go to the ship being boarded";
        EXPECT_NE(record->transportEvent, nullptr) << c.what;
    }
}

TEST(Boarding, StartBoardingFailsOnADeadOrHulkedTarget)
{
    for (const bool hulk : {false, true}) {
        Boarders b;
        GiveMarines(b.own, 4);
        if (hulk) {
            b.prize->flags2 |= kShip2Hulk;
        } else {
            b.prize->flags |= kShipDestroyed;
        }
        // No system and no capture is a combination that succeeds on a live target, so the failure
        // here can only come from the prize's state.
        StartBoarding start(NewObjectCell(b.prize), NewObjectCell(nullptr), NewIntCell(0));
        EXPECT_EQ(b.Step(start), RProcess::FAILED) << hulk;
        EXPECT_EQ(shipGetMarineRecord(b.own)->transportEvent, nullptr) << hulk;
        // The world frees only ships whose death has run its course.
        b.prize->flags &= ~kShipDestroyed;
    }
}

// The process both starts the transport and waits for it. It is stepped repeatedly, so it must
// recognise a transport already under way instead of scheduling another.
TEST(Boarding, DoneBoardingKeepsOneTransportGoingUntilNobodyIsLeft)
{
    Boarders b;
    SucceedWhenDoneBoarding wait(NewObjectCell(b.prize));
    EXPECT_EQ(b.Step(wait), RProcess::FAILED) << "no Security";
    EXPECT_EQ(b.own->targetShip, b.prize) << "the target is set first";

    PeopleGroup* marines = GiveMarines(b.own, 6);
    const BoardingParty* record = shipGetMarineRecord(b.own);
    EXPECT_EQ(b.Step(wait), RProcess::RUNNING);
    const TimedEvent* pending = record->transportEvent;
    // Without this ASSERT the later pointer comparison would also pass if no transport had ever
    // been started, as null would equal null.
    ASSERT_NE(pending, nullptr);
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(b.Step(wait), RProcess::RUNNING);
    }
    EXPECT_EQ(record->transportEvent, pending) << "a pending transport is not restarted";
    // The count is emptied by hand instead of waiting for the transport to carry the marines over.
    PeopleSetQuantity(marines, kPeopleHealthy, 0);
    EXPECT_EQ(b.Step(wait), RProcess::SUCCEEDED);
}

TEST(Boarding, RetrieveAndSetTargetShip)
{
    Boarders b;
    // The empty record gives the own ship a Security system for the party to return to. The
    // returning transport is then recorded on the party aboard the prize, not on this record.
    GiveMarines(b.own, 0);
    BoardingParty* party = PutPartyAboard(b.prize, b.own, 4, 0);
    RetrieveBoardingParty retrieve(NewObjectCell(b.prize));
    EXPECT_EQ(b.Step(retrieve), RProcess::SUCCEEDED);
    EXPECT_EQ(b.own->targetShip, b.prize);
    EXPECT_NE(party->transportEvent, nullptr) << "the party is being beamed back";

    Ship* third = tasktest::MakeShip(b.world, "Third", 2, RVector(0, 3000, 0));
    SetTargetShip quiet(NewObjectCell(third));
    EXPECT_EQ(b.Step(quiet), RProcess::SUCCEEDED);
    // The AI's target and the ship's targetShip are separate fields. SetTargetShip changes the
    // first, whereas the retrieval above set the second, which must survive.
    EXPECT_EQ(GetShipAI(b.own)->target, third);
    EXPECT_EQ(b.own->targetShip, b.prize) << "the ship's own target is left alone";
}

}  // namespace

}  // namespace boarding_test
