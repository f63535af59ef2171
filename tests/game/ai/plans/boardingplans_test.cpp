/*
 * Checks when the AI may beam marines to another ship, how the boarding plans are put together and
 * how they behave over time. The veto rules start from Boarding, a setup in which both plans can
 * be chosen, and alter one thing per row so that a changed status can be pinned on it. The later
 * tests hand a plan to the agent, step the world and read the marines' transport record and the
 * debug trace to see whether a party was sent or fetched.
 */
#include "game/ai/plans/boardingplans.h"

#include <string>

#include "game/ai/core/rshipai.h"
#include "game/base/eventq.h"
#include "tests/game/ai/tasks/boarding_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

using namespace boardingtest;

// The boarder fit to board the prize: a Transporter, ten marines against the prize's five, sound
// Sensors, a gun the prize cannot answer, and the prize's Medical bay.
struct Boarding : Boarders {
    Boarding()
    {
        own->transporter = AddSystem(own, "Transporter");
        own->transporter->output = 1.0f;
        own->sensors = AddSystem(own, "Sensors");
        // Ten marines against five is a ratio of 2, clear of the 1.2 that the table below shows to
        // be just enough. Changing either number shifts the rows that set only one side.
        GiveMarines(own, 10);
        GiveMarines(prize, 5);
        GiveGun(own, kFore);
        prize->medical = AddSystem(prize, "Medical");
    }
    RShipAI* Agent() const { return GetShipAI(own); }
    // Asks about boarding with no particular system as the goal. A capture of 1 adds one demand,
    // that the prize has a bridge.
    int Board(int capture) const
    {
        BoardShipPlan plan(Agent(), prize, static_cast<Resource*>(nullptr), capture);
        return plan.VetoMandateOrChooseStatus();
    }
    // The resource attack is stricter than boarding: it also wants the system on the prize, more
    // than one marine and a fight that is being won. It takes no capture value, so that column
    // does not touch it.
    int Attack() const
    {
        BoardingPartyAttackResourcePlan plan(Agent(), prize);
        return plan.VetoMandateOrChooseStatus();
    }
};

constexpr int kChoose = RPlan::kChoose;
constexpr int kVeto = RPlan::kVeto;

TEST(BoardingPlans, VetoRulesOfBoardingAndOfTheResourceAttack)
{
    struct Case {
        const char* what;
        void (*change)(Boarding&);
        int capture;
        int board;
        int attack;
    };
    // Limits count as met. Six marines to five is exactly 1.2 and passes, five to five is 1 and
    // fails; Sensors pass at 0.75 and fail at 0.74. With no defenders a single marine is enough to
    // board, but the resource attack needs two.
    const Case cases[] = {
        {"fit to board", [](Boarding&) {}, 0, kChoose, kChoose},
        {"capture without a bridge", [](Boarding&) {}, 1, kVeto, kChoose},
        {"capture with a bridge", [](Boarding& b) { b.prize->bridge = AddSystem(b.prize, "Bridge"); }, 1, kChoose,
         kChoose},
        {"one marine against none", [](Boarding& b) { GiveMarines(b.own, 1), GiveMarines(b.prize, 0); }, 0, kChoose,
         kVeto},
        {"two marines against none: ratio 1000", [](Boarding& b) { GiveMarines(b.own, 2), GiveMarines(b.prize, 0); }, 0,
         kChoose, kChoose},
        {"no marines", [](Boarding& b) { GiveMarines(b.own, 0), GiveMarines(b.prize, 0); }, 0, kVeto, kVeto},
        {"ratio exactly 1.2", [](Boarding& b) { GiveMarines(b.own, 6); }, 0, kChoose, kChoose},
        {"ratio 1", [](Boarding& b) { GiveMarines(b.own, 5); }, 0, kVeto, kVeto},
        {"a friendly ship", [](Boarding& b) { b.prize->team = 1; }, 0, kVeto, kVeto},
        {"Sensors at 0.74", [](Boarding& b) { b.own->sensors->efficiency = 0.74f; }, 0, kVeto, kVeto},
        {"Sensors at 0.75", [](Boarding& b) { b.own->sensors->efficiency = 0.75f; }, 0, kChoose, kChoose},
        {"no Transporter", [](Boarding& b) { b.own->transporter = nullptr; }, 0, kVeto, kVeto},
        {"Transporter out of action", [](Boarding& b) { b.own->transporter->flags |= kResDestroyed; }, 0, kVeto, kVeto},
        {"the prize cloaking", [](Boarding& b) { b.prize->flags |= kShipCloaking; }, 0, kVeto, kVeto},
        {"the own ship decloaking", [](Boarding& b) { b.own->flags |= kShipDecloaking; }, 0, kVeto, kVeto},
        {"unboardable", [](Boarding& b) { b.prize->flags2 |= kShip2Unboardable; }, 0, kVeto, kVeto},
        {"low power while the prize's shield is up",
         [](Boarding& b) { b.prize->shieldFacings[kAft] = AddSystem(b.prize, "ShieldAft", 5.0f); }, 0, kVeto, kVeto},
        {"no Medical bay", [](Boarding& b) { b.prize->medical = nullptr; }, 0, kChoose, kVeto},
        {"not winning", [](Boarding& b) { GiveGun(b.prize, kAft); }, 0, kChoose, kVeto},
    };
    for (const Case& c : cases) {
        // The changes are not undone, so each row gets ships of its own.
        Boarding b;
        c.change(b);
        EXPECT_EQ(b.Board(c.capture), c.board) << c.what;
        EXPECT_EQ(b.Attack(), c.attack) << c.what;
    }
    // Without a ship of its own the plan judges the agent's target.
    Boarding b;
    BoardShipPlan plain(b.Agent());
    EXPECT_EQ(plain.VetoMandateOrChooseStatus(), kVeto);
    // The plan was built before this target was set, so the change from veto to choose shows that
    // the target is looked up when the status is asked for.
    b.Agent()->SetTargetQuiet(b.prize);
    EXPECT_EQ(plain.VetoMandateOrChooseStatus(), kChoose);
}

TEST(BoardingPlans, ResourceAttackWaitsTheActivationTimeInSeconds)
{
    Boarding b;
    b.own->transporter->activateTime = 2000;  // milliseconds
    // The wait is the activation time turned into seconds plus one: 2000 ms gives 2 + 1 = 3.
    // Without a Transporter only the 1 s is left.
    EXPECT_DOUBLE_EQ(BoardingPowerWaitSeconds(b.own), 3.0);
    b.own->transporter = nullptr;
    EXPECT_DOUBLE_EQ(BoardingPowerWaitSeconds(b.own), 1.0);
}

TEST(BoardingPlans, BoardThenLoiterBoardsFirstAndKeepsTheSystemByName)
{
    Boarding b;
    BoardShipThenLoiterPlan plan(b.Agent(), b.prize, "Medical", 1);
    const RPlan* first = plan.FirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Name(), "BoardShipPlan");
    ASSERT_NE(first->NextSibling(), nullptr);
    EXPECT_STREQ(first->NextSibling()->Name(), "BuzzAroundShipPlan");
    EXPECT_EQ(first->NextSibling()->NextSibling(), nullptr);
    // board is the first child itself and not a separate plan, so the system name and capture
    // value read through it are those the boarding step will use.
    EXPECT_EQ(plan.board, first);
    EXPECT_STREQ(plan.board->systemName, "Medical");
    EXPECT_EQ(plan.board->capture, 1);
    EXPECT_EQ(plan.CreateProcess(), nullptr) << "the sequence builds no process of its own";
}

TEST(BoardingPlans, BoardingWaitsForTheShieldThenBeamsTheMarinesToTheSabotageTarget)
{
    // Scanners at power 0 give no transporter range, so the stick distance is the floor, both
    // radii + 500, and the prize lies within it + 200 from the start.
    Boarding b;
    b.prize->model->position.z = 700.0f;
    SetScannerTuning(0.5);
    // A plainly visible ship near by is perceived at the least level: enough for the transporters.
    Tuning().MinimumSensorLevelForSeeingShips = 0.5;
    b.own->scanners = AddSystem(b.own, "Scanners");
    Resource* shield = AddSystem(b.prize, "ShieldAft", 50.0f);
    b.prize->shieldFacings[kAft] = shield;
    // Both flags are set beforehand so that the checks below can show the plan replacing the
    // attacking mode with boarding and clearing the leave-terrain flag.
    b.Agent()->flags |= RShipAI::kAttacking;
    b.Agent()->flags2 |= RShipAI::kLeavingTerrainToWarp;
    b.Agent()->SetTargetQuiet(b.prize);
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    // No ship is given, so the plan has to take the agent's target. The system is passed as a
    // pointer here and turns up in the marine record by its name.
    auto* plan = new BoardShipPlan(b.Agent(), nullptr, b.prize->medical, 0);
    b.Agent()->AddPlan(plan);
    b.world.Step(60 * 4);
    EXPECT_EQ(plan->target, b.prize) << "the agent's target, kept";
    EXPECT_EQ(b.Agent()->flags & RShipAI::kModeBits, RShipAI::kBoarding);
    EXPECT_EQ(b.Agent()->flags2 & RShipAI::kLeavingTerrainToWarp, 0U);
    EXPECT_NE(testdebug::text.find("  Loading BoardShipProcess for Boarder\n"), std::string::npos);
    const BoardingParty* record = shipGetMarineRecord(b.own);
    EXPECT_EQ(record->transportEvent, nullptr) << "the prize's shield is still up";
    // Emptying the charge lowers the shield and leaves the rest as it was, so the transport event
    // that follows can only have been waiting for this. Before it, 240 steps passed without one.
    shield->charge = 0.0f;
    b.world.Step(60 * 2);
    debug_set_output(nullptr);
    EXPECT_NE(testdebug::text.find("Trying to board 10 marines from Boarder to Prize\n"), std::string::npos)
        << testdebug::text;
    EXPECT_NE(record->transportEvent, nullptr);
    ASSERT_EQ(record->targetCount, 1);
    EXPECT_STREQ(record->targets[0], "Medical");
    EXPECT_TRUE(b.world.Failure().empty()) << b.world.Failure();
}

// A party that still has marines is beamed back; one with none left must end the plan instead of
// keeping the ship waiting beside the prize.
TEST(BoardingPlans, RetrieveUsesTheTargetOfTheMomentAndEndsWhenThePartyIsKilled)
{
    // The prize within the stick distance (both radii + 1500) + 200.
    Boarding b;
    b.prize->model->position.z = 1600.0f;
    GiveMarines(b.own, 0);
    BoardingParty* party = PutPartyAboard(b.prize, b.own, 0, 3);
    b.Agent()->SetTargetQuiet(b.prize);
    auto* plan = new RetrieveBoardingPartyPlan(b.Agent());
    b.Agent()->AddPlan(plan);
    b.world.Step(60 * 3);
    // BoardShipPlan stores the agent's target in its own field, but this plan leaves that field
    // null, so it can follow a change of target.
    EXPECT_EQ(plan->target, nullptr) << "the target of the moment is not kept";
    EXPECT_NE(party->transportEvent, nullptr) << "close, shield down: the party is being beamed back";
    EXPECT_EQ(b.own->targetShip, b.prize);

    // A party with nobody left to fetch ends the plan's tree at once.
    Boarding k;
    PutPartyAboard(k.prize, k.own, 0, 0);
    auto* killed = new RetrieveBoardingPartyPlan(k.Agent(), k.prize);
    k.Agent()->AddPlan(killed);
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    k.world.Step(30);
    debug_set_output(nullptr);
    // The root plan is expanded afresh each time its tree ends: here every other frame or so.
    int loads = 0;
    // Each new expansion writes a Loading line, so counting the lines counts how often the tree
    // ended and began again. Thirty steps at about every other frame come to some 15, and asking
    // for 10 leaves room.
    for (size_t at = testdebug::text.find("  Loading RetrieveBoardingPartyPlan"); at != std::string::npos;
         at = testdebug::text.find("  Loading RetrieveBoardingPartyPlan", at + 1)) {
        ++loads;
    }
    EXPECT_GE(loads, 10) << testdebug::text;
}

}  // namespace
