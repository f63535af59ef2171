// The AI console: the ordered tests and their forms, the ship argument, the queries and the
// direct commands, on a small fleet with the player in ship 1.
#include "game/ai/core/aiconsole.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/shipai.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/squadron.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/statbat.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/space/galaxy.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// Puts four ships in a test world and makes Alpha the player's ship, which is the ship the console
// lines act on. Line() clears the captured debug text before it runs a line, so Said() searches
// only what that line wrote. The numbers in the tests follow the order of the AddShip calls: 1
// Alpha, 2 Bravo, 3 Charlie, 4 Delta Wing. A test that makes Charlie the player changes the
// subject of the lines that follow until it hands the role back.
class AIConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capture buffer is shared by the tests, so text of an earlier one has to go before
        // the output is redirected.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        alpha = world.AddShip("Alpha", 1, RVector(0, 0, 0));
        bravo = world.AddShip("Bravo", 2, RVector(0, 0, 3000));
        charlie = world.AddShip("Charlie", 1, RVector(500, 0, 0));
        delta = world.AddShip("Delta Wing", 2, RVector(0, 4000, 0));
        // Alpha and Charlie (team 1) now face Bravo and Delta Wing (team 2).
        aiworld::World::MakeEnemies(1, 2);
        shipSetPlayer(alpha);
        // The program's first player's ship enters space, whose camera ship would lead the list
        // and shift the ship numbers: the numbers here count the four ships above.
        if (Ship* camera = shipGetCameraShip()) {
            shipFree(camera);
            // The global pointer would otherwise still name the ship freed above.
            shipSetCameraShip(nullptr);
        }
    }
    void TearDown() override
    {
        // The world is a member and is destroyed only after TearDown, so the global player pointer
        // and the output hook are dropped while the ships still exist.
        shipSetPlayer(nullptr);
        debug_set_output(nullptr);
    }

    // Returns the console's answer: 1 when a test in its list took the line, 0 when none did or
    // when the order itself answered 0.
    int Line(const char* line)
    {
        testdebug::text.clear();
        return aiConsoleCommandForPlayer(line);
    }
    // A plain substring search, so an empty expected line is always found: rows with "" check the
    // answer but say nothing about the output.
    bool Said(const std::string& line) const { return testdebug::text.find(line) != std::string::npos; }

    aiworld::World world;
    Ship* alpha = nullptr;
    Ship* bravo = nullptr;
    Ship* charlie = nullptr;
    Ship* delta = nullptr;
};

// A line, whether a test takes it, and a line the order or query writes ("" for none expected).
struct LineCase {
    const char* line;
    int taken;
    const char* said;
};

TEST_F(AIConsole, ShipArgumentsByNumberNameTargetAndSelf)
{
    // This target is what "t", "target" and the bare "attack" resolve to below. It is taken away
    // again at the end of the test to show the bare word failing.
    shipSetTarget(alpha, bravo, 1);
    // The name rows show that case is ignored and that an underscore stands for a blank:
    // "delta_wing" finds "Delta Wing". There are four ships, so "attack 9" names none and goes
    // untaken.
    const LineCase cases[] = {
        {"ATTACK 2", 1, "Alpha ordered to attack Bravo\n"},
        {"attack t", 1, "Alpha ordered to attack Bravo\n"},
        {"attack target", 1, "Alpha ordered to attack Bravo\n"},
        {"attack", 1, "Alpha ordered to attack Bravo\n"},
        {"a 4", 1, "Alpha ordered to attack Delta Wing\n"},
        {"attack delta_wing", 1, "Alpha ordered to attack Delta Wing\n"},
        {"attack T", 0, ""},  // a ship named T: there is none, and no later test takes the line
        {"attack Nobody", 0, ""},
        {"attack 9", 0, ""},
        {"fptla 4", 1, "Alpha ordered to follow Delta Wing at location tla\n"},
        {"f 3", 1, "Alpha ordered to follow Charlie\n"},
        {"tf1 4", 1, ""},
        {"xf 2 300 150", 1, "Alpha ordered to xfollow Bravo\n"},
        {"xf nobody 300 150", 0, ""},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(Line(c.line), c.taken) << c.line;
        EXPECT_TRUE(Said(c.said)) << c.line << ": " << testdebug::text;
    }

    // The long word is no key, and a format's command word ends at its blank: " tractor %s " does
    // not read it as "tractor" and "fight1", so no test takes the line.
    alpha->ai->HandleMessage("Clear", 0, nullptr);
    EXPECT_EQ(Line("tractorfight1 4"), 0);
    // The agent was cleared just before, so a null root plan shows that the untaken line gave no
    // order on its way down the list.
    EXPECT_EQ(alpha->ai->RootPlanName(), nullptr);
    EXPECT_EQ(Line("tractor off"), 1) << "the word itself still reads";
    EXPECT_EQ(Line("gotox 1 2 3"), 0);
    EXPECT_EQ(Line("  goto 1 2 3"), 1) << "blanks before the word";

    // The goto above was taken, so the agent is cleared again; the null root plan below then
    // speaks for the refused order alone.
    alpha->ai->HandleMessage("Clear", 0, nullptr);
    EXPECT_EQ(Line("attack self"), 1) << "taken, though the order refuses the ship itself";
    EXPECT_EQ(alpha->ai->RootPlanName(), nullptr);

    shipSetTarget(alpha, nullptr, 0);
    EXPECT_EQ(Line("attack"), 0) << "without a target the line goes down the list untaken";
}

TEST_F(AIConsole, WordsFormatsAndSwitches)
{
    RShipAI* agent = GetShipAI(alpha);
    EXPECT_EQ(Line("learn OFF"), 1);
    EXPECT_EQ(agent->Flags() & RIA::kLearningOn, 0u);
    EXPECT_EQ(Line("learn"), 1);
    EXPECT_NE(agent->Flags() & RIA::kLearningOn, 0u);
    // Learning goes off again first, so the flag found set after "l" can only come from the
    // one-letter form.
    EXPECT_EQ(Line("learn off"), 1);
    EXPECT_EQ(Line("l"), 1);
    EXPECT_NE(agent->Flags() & RIA::kLearningOn, 0u);
    EXPECT_EQ(Line("learn maybe"), 1) << "taken without effect";
    EXPECT_NE(agent->Flags() & RIA::kLearningOn, 0u);

    // 1234.5 is exact in binary floating point, so the comparison needs no tolerance.
    EXPECT_EQ(Line("asd 1234.5"), 1);
    EXPECT_EQ(agent->avoidShipDist, 1234.5);
    EXPECT_EQ(Line("goto 1 2 3"), 1);
    EXPECT_TRUE(Said("Alpha ordered to goto (       1.0        2.0        3.0)\n")) << testdebug::text;
    EXPECT_EQ(Line("goto 1 2"), 0) << "a format takes the line only when every conversion reads";
    // The keyword tests ignore case, as "ATTACK 2" shows in the test above, but a format compares
    // its own word letter by letter.
    EXPECT_EQ(Line("GOTO 1 2 3"), 0) << "the words inside formats are case-sensitive";

    // A name found nowhere still answers 1, while a body that is found but is no terrain of this
    // system answers 0; the terrain test below covers that second case.
    for (const char* line : {"dt nowhere 1 2 3 4 5", "lt nowhere", "liab nowhere"}) {
        EXPECT_EQ(Line(line), 1) << line << ": a name that matches no body takes the line without effect";
        EXPECT_EQ(testdebug::text, "") << line;
    }
    // With two numbers instead of five the format fails, so the unknown name no longer matters and
    // the line goes untaken.
    EXPECT_EQ(Line("dt nowhere 1 2"), 0);

    EXPECT_EQ(Line("estop"), 1) << "a word test answers its order's result";
    EXPECT_EQ(Line("disable"), 0) << "no word of the agent: the word test answers 0";
    // An answer of 0 does not mean that nothing happened: the order sets its flag and still
    // answers 0, so callers can't use the result as a sign of success.
    EXPECT_EQ(Line("SDWW"), 0);
    EXPECT_NE(agent->flags & RShipAI::kShieldsDownWhileWaiting, 0u);
}

// The orders the showcase's "orders" scenario gives through the order functions, given here as
// the console's text lines: each reaches its order, which says so.
TEST_F(AIConsole, TheScenariosOrdersByText)
{
    // The word "lf" has two forms told apart by how many numbers follow: three launch the fighter,
    // one calls it back.
    const LineCase cases[] = {
        {"fleeShip 2", 1, "Alpha ordered to flee\n"},
        {"orbitship 2", 1, "Alpha ordered to orbit Bravo\n"},
        {"fid 1 0 0 3000", 1, "Alpha ordered to fly in direction (  1.000   0.000   0.000) at speed  3000.0\n"},
        {"shootphaser1xat 2", 1, "Alpha ordered to shoot phaser 1 time at Bravo\n"},
        {"FTSTAIO 3", 1, "Alpha ordered to fly to Charlie then turn AI off\n"},
        {"lf 1 2 3", 1, "Alpha ordered to launch fighter 1\n"},
        {"lf 2", 1, "Alpha ordered to retrieve fighter 2\n"},
    };
    for (const LineCase& c : cases) {
        // Each row starts without the plan of the row before. The check is needed because a ship
        // has no agent until something makes one.
        if (alpha->ai != nullptr) {
            alpha->ai->HandleMessage("Clear", 0, nullptr);
        }
        EXPECT_EQ(Line(c.line), c.taken) << c.line;
        EXPECT_TRUE(Said(c.said)) << c.line << ": " << testdebug::text;
    }
}

// A loaded system of the subject's location: a belt and an atmosphere of a planet here, a belt of
// a planet in another system, and a planet, which has no terrain.
TEST_F(AIConsole, TerrainCommandsTakeOnlyTerrainOfThisSystem)
{
    ASSERT_TRUE(spaceAllocQVSystems(1));
    spaceSetSystemIndex(0, 0);
    QVSystem* home = spaceQVSystem(0);
    // These three share one location; Bravo takes no part in this test and is left where it was.
    for (Ship* s : {alpha, charlie, delta}) {
        for (int i = 0; i < 3; ++i) {
            s->quadrant[i] = s->sector[i] = s->system[i] = 0;
        }
    }
    // One differing system coordinate is enough to put Delta Wing, and with it the planet tied to
    // it below, in another system.
    delta->system[2] = 1;
    QVBody planet{}, far{}, ring{}, air{}, farRing{};
    planet.type = far.type = kQVBodyPlanet;
    std::snprintf(planet.name, sizeof planet.name, "Home");
    // A planet's location is that of its orbit ship: Charlie is in Alpha's system, Delta Wing is
    // not.
    planet.orbit.ship = charlie;
    far.orbit.ship = delta;
    std::snprintf(ring.name, sizeof ring.name, "Home Ring");
    ring.type = kQVBodyBelt;
    ring.belt.parent = &planet;
    std::snprintf(air.name, sizeof air.name, "Air");
    air.type = kQVBodyLayer;
    air.subtype = 11;
    air.layer.parent = &planet;
    std::snprintf(farRing.name, sizeof farRing.name, "Far Ring");
    farRing.type = kQVBodyBelt;
    // The ring is listed in the home system but its parent is elsewhere, so the name is found and
    // the location check is what refuses it.
    farRing.belt.parent = &far;
    // The far planet is left out on purpose of the list; it is reached only as the parent of its
    // ring.
    QVBody* bodies[] = {&planet, &ring, &air, &farRing};
    for (QVBody* b : bodies) {
        home->bodies[home->bodyCount++] = b;
    }

    // The message repeats the name as typed, with blanks for underscores: "home_ring" gives "home
    // ring", not the body's own "Home Ring".
    const LineCase cases[] = {
        {"lt home_ring", 1, "Alpha ordered to leave terrain home ring.\n"},
        {"lt Air", 1, "Alpha ordered to leave terrain Air.\n"},
        {"dt Home_Ring 5000 5500 1 2 3", 1, ""},
        {"lt Home", 0, ""},
        {"lt far_ring", 0, ""},
        {"dt Home 5000 5500 1 2 3", 0, ""},
        {"liab far_ring", 0, ""},
        {"liab Home", 0, ""},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(Line(c.line), c.taken) << c.line;
        EXPECT_TRUE(Said(c.said)) << c.line << ": " << testdebug::text;
        // Said("") would pass whatever was written, so silence is checked on its own for the
        // refused rows.
        if (c.taken == 0) {
            EXPECT_EQ(testdebug::text, "") << c.line;
        }
    }
    // The plan comes from the "dt Home_Ring" row; the refused rows after it left it in place.
    EXPECT_STREQ(alpha->ai->RootPlanName(), "DefendAsteroidBeltLoiterPlan");

    // The loiter starts on the side of the planet where the ship is.
    alpha->model->position = Vec3{0.0f, 0.0f, 0.0f};
    // Charlie carries the planet's position, so the planet is now 9000 ahead of Alpha.
    charlie->model->position = Vec3{0.0f, 0.0f, 9000.0f};
    // Both bits are cleared first, so finding them set below shows that the order switched them
    // on.
    ClearShipAIFlags(alpha, kShipAIOn | kShipAIFlies);
    EXPECT_EQ(Line("liab home_ring"), 1);
    EXPECT_STREQ(alpha->ai->RootPlanName(), "LoiterInAsteroidBeltPlan");
    // Comparing with the whole mask demands both bits; a test for nonzero would accept either one.
    EXPECT_EQ(alpha->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);

    // The bodies are locals of this test, so the system must hold no pointer to them when it is
    // freed.
    for (QVBody*& b : home->bodies) {
        b = nullptr;
    }
    home->bodyCount = 0;
    spaceFreeQVSystems();
    spaceClearSystemIndex();
}

TEST_F(AIConsole, SpinsSquadronsBattlesAndTheCamera)
{
    EXPECT_EQ(Line("sas 3"), 1);
    // The root is fetched anew after each order, because an order may replace the plan and an
    // older pointer must not be used again.
    const auto* spin = dynamic_cast<const SpinAndShootPlan*>(alpha->ai->Planner()->Root());
    ASSERT_NE(spin, nullptr);
    // The cast would also accept a class derived from this plan, so the name pins down the exact
    // kind.
    EXPECT_STREQ(spin->Name(), "SpinAndShootPlan");
    EXPECT_EQ(spin->ship, charlie);
    // The rate is a float widened to double; the double literal 0.7853982 would differ in its last
    // bits and fail the comparison.
    EXPECT_EQ(spin->rate, static_cast<double>(0.7853982f));
    EXPECT_EQ(Line("sas -1"), 1);
    spin = dynamic_cast<const SpinAndShootPlan*>(alpha->ai->Planner()->Root());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->ship, nullptr) << "a negative number names no ship";
    EXPECT_EQ(Line("sasabu bravo 0.5 2000"), 1);
    const auto* blowUp = dynamic_cast<const SpinAndShootAndBlowUpPlan*>(alpha->ai->Planner()->Root());
    ASSERT_NE(blowUp, nullptr);
    EXPECT_EQ(blowUp->ship, bravo);
    EXPECT_EQ(blowUp->distance, 2000.0);

    EXPECT_EQ(Line("stopsquadron"), 0) << "in no squadron";
    EXPECT_EQ(Line("createsquadron 1"), 0);
    EXPECT_EQ(Line("createsquadron 1 9"), 0) << "the first member is missing";
    EXPECT_EQ(Line("createsquadron 1 3"), 1);
    RSquadronAI* squadron = FindSquadronOfShip(charlie);
    ASSERT_NE(squadron, nullptr);
    EXPECT_EQ(squadron->Leader(), alpha);
    // The leader counts as a member: Alpha and Charlie make two.
    EXPECT_EQ(squadron->MemberCount(), 2);
    // Charlie is only a member, so this shows that the squadron can be stopped from a ship other
    // than its leader.
    shipSetPlayer(charlie);
    EXPECT_EQ(Line("stopsquadron"), 1);
    shipSetPlayer(alpha);

    EXPECT_EQ(Line("sbnew 2"), 1);
    EXPECT_TRUE(Said("New statistical battle 2 to be created\n"));
    // The side commands add the player's ship, which is why the player changes to Charlie before
    // side B is filled.
    EXPECT_EQ(Line("sbsidea 2"), 1);
    EXPECT_EQ(Line("sbtd 2"), 0);
    EXPECT_EQ(Line("sbtd 2 0.5"), 1);
    ASSERT_NE(StatBatFind(2), nullptr);
    EXPECT_EQ(StatBatFind(2)->timeDilation, 0.5);
    EXPECT_EQ(StatBatFind(2)->sideA.size(), 1u);
    shipSetPlayer(charlie);
    EXPECT_EQ(Line("sbsideb 2"), 1);
    EXPECT_TRUE(Said("Ship Charlie added to side B of statbat 2\n")) << testdebug::text;
    shipSetPlayer(alpha);
    // Starting the battle sets the jam team by side. Alpha and Charlie were both on team 1 and
    // would otherwise not be opponents.
    EXPECT_EQ(Line("sbstartai 2"), 1);
    EXPECT_TRUE(Said("StatBat 2 ordered to run via AI!\n")) << testdebug::text;
    EXPECT_EQ(alpha->team, 0) << "side A on jam team 0";
    EXPECT_EQ(charlie->team, 1) << "side B on jam team 1, though it was Alpha's team";
    // Battle 3 was never made. The line is taken all the same, and both steps, setting the teams
    // and starting, report the missing battle.
    EXPECT_EQ(Line("sbstartstat 3"), 1);
    EXPECT_TRUE(Said("Stat Battle 3 not found for call to putSidesOnOpposingEnemyJamTeams\n")) << testdebug::text;
    EXPECT_TRUE(Said("No StatBat 3 found so not ordered to run statistically!\n"));
    // The battles are kept outside the fixture, so they are freed here, before the ships in their
    // sides go.
    StatBatFreeAll();

    // SetUp removed the camera ship, so the order finds none and answers 0 with this one line.
    EXPECT_EQ(Line("cf2 0 100 -300"), 0);
    EXPECT_EQ(testdebug::text, "Camera not found in MakeCameraFollow2!\n");
    EXPECT_EQ(Line("wtlias 99 Home 0 0 0"), 1) << "taken; there is no ship 99 to warp";
}

TEST_F(AIConsole, QueriesPrintTheirLines)
{
    alpha->radius = 120.0f;
    // The ship has not been turned, so its local and world velocity agree: (0, 0, 40) in both,
    // with speed 40.
    alpha->model->localVelocity = Vec3{0.0f, 0.0f, 40.0f};
    // The padding inside the numbers is part of the expected text. "sm 44" and "sm -1" are taken
    // although no station line has those numbers; the bare "sm" lacks its number and is not.
    const LineCase cases[] = {
        {"GetLoc", 1, "Alpha at (       0.0        0.0        0.0)\n"},
        {"rad", 1, "Alpha has radius      120.0\n"},
        {"#", 1, "Alpha's number is 1\n"},
        {"gv", 1, "Alpha vm_l (     0.0      0.0     40.0) vm (     0.0      0.0     40.0) speed     40.0\n"},
        {"dir", 1, "Alpha points in direction (  0.000,   0.000   1.000)\n"},
        {"nodeusage now", 1, ""},
        {"sm 44", 1, ""},
        {"sm -1", 1, ""},
        {"sm 0", 1, ""},
        {"sm", 0, ""},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(Line(c.line), c.taken) << c.line;
        EXPECT_TRUE(Said(c.said)) << c.line << ": " << testdebug::text;
    }
    EXPECT_EQ(Line("nodeusage on"), 1);
    EXPECT_NE(alpha->ai->flags & RShipAI::kPrintNodeUsage, 0u);
    EXPECT_EQ(Line("nodeusage OFF"), 1);
    EXPECT_EQ(alpha->ai->flags & RShipAI::kPrintNodeUsage, 0u);

    EXPECT_EQ(Line("dpmt"), 1);
    EXPECT_EQ(testdebug::text, "") << "no target, no dump";
    shipSetTarget(alpha, bravo, 1);
    EXPECT_EQ(Line("dpmt"), 1);
    // rfind with position 0 is a starts-with test, so only the heading is fixed and the dump below
    // it may change.
    EXPECT_EQ(testdebug::text.rfind("POWER USAGE for Bravo\n", 0), 0u) << testdebug::text;
    // The short and the long key must lead to the same dump. It reports on the subject itself,
    // while "dpmt" reports on the subject's target.
    for (const char* key : {"dc", "DumpResourceTreeCharge"}) {
        EXPECT_EQ(Line(key), 1);
        EXPECT_EQ(testdebug::text.rfind("CHARGE INFO USAGE for Alpha\n", 0), 0u) << testdebug::text;
    }
    EXPECT_EQ(Line("drtdi"), 1);
    EXPECT_EQ(testdebug::text.rfind("DAMAGE INFO for Alpha\n", 0), 0u);
    EXPECT_EQ(Line("drp"), 1);
    EXPECT_EQ(testdebug::text.rfind("RESOURCE PARAMETERS for Alpha\n", 0), 0u);

    shipSetPlayer(charlie);
    EXPECT_EQ(Line("ShipNumber"), 1);
    EXPECT_TRUE(Said("Charlie's number is 3\n")) << testdebug::text;
}

TEST_F(AIConsole, PlacingAndTurningTheSubject)
{
    // Delta Wing is at (0, 4000, 0) and Alpha at the origin, so the direction to the target is (0,
    // 1, 0).
    shipSetTarget(alpha, delta, 1);
    EXPECT_EQ(Line("zp t"), 1);
    RVector nose = ShipAxisZ(alpha);
    EXPECT_NEAR(nose.y, 1.0, 1e-6) << "toward the target, straight up";
    EXPECT_EQ(Line("zp 2"), 1);
    nose = ShipAxisZ(alpha);
    // Bravo is at (0, 0, 3000), so the nose now points along z. The offset below relies on this
    // turn.
    EXPECT_NEAR(nose.z, 1.0, 1e-6);
    EXPECT_EQ(Line("zp nobody"), 0);

    EXPECT_EQ(Line("xg 10 20 30"), 1);
    RVector p = ShipPosition(alpha);
    EXPECT_EQ(p.x, 10.0);
    EXPECT_EQ(p.z, 30.0);
    // "xg" sets a position and "xrg" adds an offset in the ship's own axes. With the nose along z,
    // 30 + 100 gives 130; had the nose still pointed up, the ship would have moved along y.
    EXPECT_EQ(Line("xrg 0 0 100"), 1) << "an offset along the own nose";
    p = ShipPosition(alpha);
    EXPECT_NEAR(p.z, 130.0, 1e-3);

    // Without a subtarget there is no attack point to jump to: taken, nothing moves.
    EXPECT_EQ(Line("jtst"), 1);
    EXPECT_NEAR(ShipPosition(alpha).z, 130.0, 1e-3);

    EXPECT_EQ(Line("vel 1 2 3"), 1);
    EXPECT_EQ(Line("so"), 1);
    EXPECT_NEAR(ShipAxisZ(alpha).z, 1.0, 1e-6) << "the orientation survives its own text";
}

TEST_F(AIConsole, LinesOfAnyLengthAndNoLine)
{
    // Empty, blank and null lines reach the same answer: no test takes them.
    EXPECT_EQ(Line(""), 0);
    EXPECT_EQ(Line("     "), 0);
    EXPECT_EQ(Line(nullptr), 0);
    const std::string longWord(300, 'x');
    EXPECT_EQ(Line(longWord.c_str()), 0);
    EXPECT_EQ(Line(("nodeusage " + longWord).c_str()), 1) << "the word is cut, never overflows";
    // The cut word names no ship, so unlike the line above this one is refused.
    EXPECT_EQ(Line(("attack " + longWord).c_str()), 0);
    // The third number lies beyond the 47th character and is cut away.
    const std::string cut = "xgoto 1 2" + std::string(40, ' ') + "3";
    // "xgoto 1 2" is 9 characters and 40 blanks follow, so the 3 is the 50th character. After the
    // cut only two numbers are left, and the format needs three.
    EXPECT_EQ(Line(cut.c_str()), 0);

    // The next call does not go through Line(), so the buffer is cleared by hand.
    testdebug::text.clear();
    shipAICommandText("f 2");
    EXPECT_TRUE(Said("Alpha ordered to follow Bravo\n")) << "the debug menu's line reaches the console";

    shipSetPlayer(nullptr);
    EXPECT_EQ(Line("attack 2"), 0) << "no player ship";
}

}  // namespace
