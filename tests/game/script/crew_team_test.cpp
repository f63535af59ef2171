// The scripts' crew, marine and officer functions and the ship state, index, team and combat
// functions, over demo ships.
#include "engine/object.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "game/station/verbal.h"
#include "ship_script_fixture.h"

#include <cmath>
#include <string>

using namespace script_test;

namespace {

// Runs short stack scripts against demo ships, then checks both what the script leaves on its
// stack and the ship fields behind it. A test gets a handle from ship(), turns it into a pointer
// with at(), and writes it into script text with lit(). Arguments are pushed in order, first
// argument first, and the function name follows. failure() supplies the error text of a script
// that must be refused. Team relations and the fleet commander are set through free functions
// rather than on a ship, so each test's teardown resets them.
class CrewTeamTest : public ShipScriptTest {
protected:
    void TearDown() override
    {
        // Both resets come before the base teardown, so a relation or fleet commander set by one
        // test cannot decide the result of the next.
        teamReset();
        verbalSetFleetCommander(nullptr, nullptr);
        ShipScriptTest::TearDown();
    }

    // The int a one-line body leaves on top.
    int32_t intOf(const std::string& body)
    {
        // EXPECT_TRUE rather than ASSERT_TRUE: the fatal form returns without a value, which a
        // function returning int32_t does not allow. After a failed run the top is still read, so
        // the caller's own comparison may fail as well.
        EXPECT_TRUE(runs(body)) << body << captured();
        return top().i();
    }
    float floatOf(const std::string& body)
    {
        EXPECT_TRUE(runs(body)) << body << captured();
        // Reads the top as a float without checking its tag, so use this only for script functions
        // that leave a float.
        return top().f();
    }
};

TEST_F(CrewTeamTest, RestoringTheCrewCountsNewcomersAsExperienced)
{
    const uint32_t h = ship();
    Ship* s = at(h);
    ASSERT_NE(s->crew, nullptr);
    s->maxCrew = 40;
    s->crew->counts[kPeopleHealthy] = 30;
    s->crew->counts[kPeopleWounded] = 0;
    s->crew->counts[kPeopleCritical] = 0;
    s->crew->counts[kPeopleDead] = 10;
    // Thirty people at 0.5 and ten newcomers at 1.0 average (30 * 0.5 + 10 * 1.0) / 40 = 0.625,
    // the value expected below. Had newcomers counted as 0, the average would drop to 0.375.
    s->crew->experience = 0.5f;
    ASSERT_TRUE(runs(" push " + lit(h) + "\n restoreCrew"));
    // The healthy count rises to maxCrew and the dead are cleared, so the total stays 40 instead
    // of growing to 50.
    EXPECT_EQ(s->crew->counts[kPeopleHealthy], 40);
    EXPECT_EQ(s->crew->counts[kPeopleDead], 0);
    EXPECT_FLOAT_EQ(floatOf(" push " + lit(h) + "\n push 0\n getExperience"), 0.625f);
    EXPECT_EQ(intOf(" push " + lit(h) + "\n push 0\n push 4\n shipCountPeople"), 40) << "category 4 sums all four";
    // Group 0 is the crew and group 1 the marines; a group past those reads as 0.0 and does not
    // stop the script.
    EXPECT_FLOAT_EQ(floatOf(" push " + lit(h) + "\n push 2\n getExperience"), 0.0f) << "no third group";
    // Handle 5 names no ship. Here that is a script error, whereas shipSetPeople lets the same
    // handle pass without one.
    EXPECT_EQ(failure(" push 5\n restoreCrew"), "restoreCrew:  bad ship.");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 0\n push \"x\"\n setExperience"), "Invalid type given to setExperience");
}

// A saved flight's casualties come back through shipSetPeople: one category of the crew or the
// marines at a time; another group or category changes nothing.
TEST_F(CrewTeamTest, SettingOnePeopleCategory)
{
    const uint32_t h = ship();
    Ship* s = at(h);
    ASSERT_NE(s->crew, nullptr);
    s->crew->counts[kPeopleHealthy] = 30;
    s->crew->counts[kPeopleWounded] = 0;
    s->crew->counts[kPeopleCritical] = 0;
    s->crew->counts[kPeopleDead] = 0;
    // The result says only that the script ran. A refused group or category also returns true, so
    // the counts have to be checked separately.
    auto set = [&](int group, int category, int n) {
        return runs(" push " + lit(h) + "\n push " + std::to_string(group) + "\n push " + std::to_string(category) +
                    "\n push " + std::to_string(n) + "\n shipSetPeople");
    };
    ASSERT_TRUE(set(0, kPeopleWounded, 7));
    ASSERT_TRUE(set(0, kPeopleDead, 12));
    ASSERT_TRUE(set(0, kPeopleHealthy, 20));
    // Wounded is set to a different number in each group, 7 for the crew and 3 for the marines, so
    // a write to the wrong group would show.
    ASSERT_TRUE(set(1, kPeopleWounded, 3));
    EXPECT_EQ(shipGetPeople(s, 0, kPeopleHealthy), 20);
    EXPECT_EQ(shipGetPeople(s, 0, kPeopleWounded), 7);
    EXPECT_EQ(shipGetPeople(s, 0, kPeopleCritical), 0);
    EXPECT_EQ(shipGetPeople(s, 0, kPeopleDead), 12);
    EXPECT_EQ(shipGetPeople(s, 1, kPeopleWounded), 3) << "the marines' group";
    // Three calls that must change nothing: the category that stands for the sum, a group past the
    // marines, and a negative category.
    ASSERT_TRUE(set(0, kPeopleAll, 1));
    ASSERT_TRUE(set(2, kPeopleWounded, 1));
    ASSERT_TRUE(set(0, -1, 1));
    // 20 healthy + 7 wounded + 0 critical + 12 dead = 39, so a stray write of 1 to any crew
    // category would alter the sum.
    EXPECT_EQ(intOf(" push " + lit(h) + "\n push 0\n push 4\n shipCountPeople"), 39) << "refused calls changed a count";
    ASSERT_TRUE(runs(" push 5\n push 0\n push 1\n push 1\n shipSetPeople")) << "a handle of no ship is ignored";
    // Arguments are numbered in the order they are pushed, so the count, pushed last, is argument
    // 4. A float is refused there, not rounded.
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 0\n push 1\n push 1.5\n shipSetPeople"),
              "Invalid int argument 4 to shipSetPeople.");
}

TEST_F(CrewTeamTest, ComplementLimitsAndConversions)
{
    const uint32_t h = ship();
    Ship* s = at(h);
    const int marines = s->maxMarines;
    // Crew and marines share the ship's life form limit, so the marines may take at most what
    // maxCrew leaves over.
    const int room = s->maxLifeForms - s->maxCrew;
    struct Case {
        int n;
        int expected;
    };
    // The refused values come first, while maxMarines still holds its starting value, which proves
    // they leave it alone. The limits themselves, room and 0, are accepted.
    const Case cases[] = {{-1, marines}, {room + 1, marines}, {room, room}, {0, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + std::to_string(c.n) + "\n shipSetMaxMarines"));
        EXPECT_EQ(s->maxMarines, c.expected) << c.n;
    }
    EXPECT_EQ(intOf(" push " + lit(h) + "\n shipGetMaxLifeForms"), s->maxLifeForms);
    const int crew = shipGetPeople(s, 0, kPeopleHealthy);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push 0\n shipConvertCrew"));
    EXPECT_EQ(shipGetPeople(s, 0, kPeopleHealthy), crew) << "0 moves nobody";
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push 5\n shipConvertCrew"));
    EXPECT_EQ(shipGetPeople(s, 0, kPeopleHealthy), crew - 5);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 1.0\n shipSetMaxCrew"), "Invalid int argument 2 to shipSetMaxCrew.");
    EXPECT_EQ(failure(" push \"s\"\n push 1\n shipSetMaxCrew"), "Invalid ship argument 1 to shipSetMaxCrew.");
}

TEST_F(CrewTeamTest, BoardingPartiesAndOfficers)
{
    const uint32_t h = ship();
    const uint32_t other = ship();
    // The ship that sent the party is pushed first and the boarded ship second. With no such party
    // the set call does nothing and the script carries on.
    ASSERT_TRUE(runs(" push " + lit(other) + "\n push " + lit(h) + "\n push \"Warp\"\n setBoardingPartyTarget\n push " +
                     lit(other) + "\n push " + lit(h) + "\n getBoardingPartyTarget"));
    EXPECT_EQ(top().tag, kTagInt) << "no party between them: the int 0, not an empty string";
    EXPECT_EQ(top().bits, 0u);
    EXPECT_EQ(intOf(" push " + lit(other) + "\n push " + lit(h) + "\n countEnemyMarines"), 0);
    EXPECT_EQ(failure(" push " + lit(other) + "\n push " + lit(h) + "\n push 3\n setBoardingPartyTarget"),
              "Invalid string argument 3 to setBoardingPartyTarget.");

    // A party of six healthy and two wounded marines that the other ship sent aboard this one.
    BoardingParty* party = boardingPartyNew();
    ASSERT_NE(party, nullptr);
    // The party hangs on the list of the ship it has boarded, while its ship field names the
    // sender. Both countEnemyMarines and the target functions depend on that direction.
    party->ship = at(other);
    party->group->counts[kPeopleHealthy] = 6;
    party->group->counts[kPeopleWounded] = 2;
    // Linking at the head keeps any parties already in the list.
    party->next = static_cast<BoardingParty*>(at(h)->boardingParties);
    at(h)->boardingParties = party;
    ASSERT_TRUE(runs(" push " + lit(other) + "\n push " + lit(h) + "\n getBoardingPartyTarget"));
    EXPECT_EQ(top().tag, kTagInt) << "a party without targets: the int 0";
    ASSERT_TRUE(runs(" push " + lit(other) + "\n push " + lit(h) + "\n push \"Warp\"\n setBoardingPartyTarget\n push " +
                     lit(other) + "\n push " + lit(h) + "\n getBoardingPartyTarget"));
    ASSERT_EQ(top().tag, kTagDynString);
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "Warp");
    ASSERT_EQ(party->targetCount, 1) << "the one name replaces the list";
    EXPECT_EQ(intOf(" push " + lit(other) + "\n push " + lit(h) + "\n countEnemyMarines"), 6) << "the healthy only";
    EXPECT_EQ(intOf(" push " + lit(h) + "\n push " + lit(other) + "\n countEnemyMarines"), 0)
        << "this ship has no party aboard the other";

    Ship* s = at(h);
    // The low eight bits are the officers. The two bits above them are set as well, to show that
    // adding and removing officers leaves the rest of the field alone.
    s->legendary = 0x300u | 0xFFu;
    ASSERT_TRUE(runs(" push " + lit(h) + "\n addRandomLegendaryOfficer"));
    EXPECT_EQ(s->legendary, 0x3FFu) << "all eight set: nothing changes";
    // The argument is a mask, not an officer number: 5 clears bits 0 and 2, turning 0x3FF into
    // 0x3FA. As a bit number it would have given 0x3DF.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push 5\n interpretRemoveLegendaryOfficer"));
    EXPECT_EQ(s->legendary, 0x3FAu);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n addRandomLegendaryOfficer"));
    // The pick is random, so the test accepts either clear bit, 0xFB or 0xFE, and requires the six
    // officers already present to remain.
    EXPECT_EQ(s->legendary & 0xFFu, 0xFAu | (s->legendary & 5u));
    EXPECT_NE(s->legendary & 5u, 0u) << "one of the clear bits is set";
}

// The ship's security system sends its marines toward the other ship; any name makes the other
// ship the target first, even one that names no system.
TEST_F(CrewTeamTest, DoThingToOtherShipWithSecuritySendsMarines)
{
    const uint32_t h = ship();
    const uint32_t other = ship();
    Ship* s = at(h);
    BoardingParty* record = shipGetMarineRecord(s);
    ASSERT_NE(record, nullptr) << "the demo ship carries marines";
    ASSERT_NE(s->security, nullptr);
    // The target changes although the name matches no system, and no transport begins.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"No Such System\"\n push " + lit(other) + "\n DoThingToOtherShip"));
    EXPECT_EQ(s->targetShip, at(other));
    EXPECT_EQ(record->transportEvent, nullptr);
    // The name is read from the ship's own security system, so the test does not depend on what
    // the demo ship calls it.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"" + std::string(s->security->name) + "\"\n push " + lit(other) +
                     "\n DoThingToOtherShip"));
    EXPECT_NE(record->transportEvent, nullptr) << "the first transport step is on its way";
}

TEST_F(CrewTeamTest, IndexTextsAndStatuses)
{
    const uint32_t live = ship();
    const uint32_t hulk = ship();
    const uint32_t gone = ship();
    ASSERT_TRUE(runs(" push " + lit(live) + "\n push \"Alpha\"\n shipSetIndex\n push " + lit(hulk) +
                     "\n push \"Bravo\"\n shipSetIndex\n push " + lit(gone) + "\n push \"Charlie\"\n shipSetIndex"));
    // All three indexes are set while the ships are still live; only then is one made a hulk and
    // another marked deleted. The update that follows lets the deletion take effect before the
    // statuses are read.
    at(hulk)->flags2 |= kShip2Hulk;
    shipMarkDeleted(at(gone));
    shipUpdateAll();
    struct Case {
        const char* index;
        int32_t status;
    };
    // The status is 3 for a live ship, 2 for a hulk, 1 for an index whose ship is gone and 0 for
    // one never given. The changed letter case shows that the lookup ignores case.
    const Case cases[] = {{"ALPHA", 3}, {"bravo", 2}, {"Charlie", 1}, {"Delta", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(intOf(std::string(" push \"") + c.index + "\"\n shipGetStatus"), c.status) << c.index;
    }
    EXPECT_EQ(static_cast<uint32_t>(intOf(" push \"alpha\"\n shipFindByIndex")), live);
    EXPECT_EQ(intOf(" push \"Delta\"\n shipFindByIndex"), 0);
    ASSERT_TRUE(runs(" push " + lit(live) + "\n shipGetIndex"));
    EXPECT_STREQ(interpretGetString(last_, top().tag, top().bits), "Alpha");
    // The function leaves the flag's earlier value. The first result is popped, so the 1 comes
    // from the second call, which finds the flag already set.
    EXPECT_EQ(intOf(" push " + lit(live) + "\n makeUncapturable\n pop\n push " + lit(live) + "\n makeUncapturable"), 1);
    EXPECT_EQ(intOf(" push " + lit(hulk) + "\n makeUncapturable"), 0) << "the first call finds it clear";
}

TEST_F(CrewTeamTest, ThrottleScalesByTheLowPowerLevel)
{
    const uint32_t h = ship();
    Resource* r = shipFindSystem(at(h), "Impulse");
    ASSERT_NE(r, nullptr);
    // A known low power level makes the scaled result exact: 0.5 * 40 = 20.
    r->functions[kResFunctionOutput].plow = 40.0f;
    const float low = 40.0f;
    struct Case {
        const char* value;
        int scaled;
        float expected;
    };
    // Unscaled values are stored as given, and 3 shows that they are not capped at 1.
    const Case cases[] = {{"0.5", 1, 0.5f * low}, {"0.5", 0, 0.5f}, {"3", 0, 3.0f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"impulse\"\n push " + c.value + "\n push " +
                         std::to_string(c.scaled) + "\n push 0\n throttleResource"));
        EXPECT_FLOAT_EQ(r->desiredOutput, c.expected) << c.value << " " << c.scaled;
    }
    // The scale switch must be an int, so 1.0 is refused, while the throttle value before it may
    // be an int or a float.
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Impulse\"\n push 1\n push 1.0\n push 0\n throttleResource"),
              "throttleResource:  invalid arg 4");
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"No Such\"\n push 1\n push 0\n push 0\n throttleResource"));
}

TEST_F(CrewTeamTest, AxesLocationsAndDistances)
{
    const uint32_t h = ship();
    const uint32_t far = ship(30, 40, 0);
    const double halfPi = std::acos(0.0);
    struct Case {
        int axis;
        int mode;
        double angle;
    };
    // Identity orientation: the columns are the x, y and z axes.
    const Case cases[] = {{2, 0, 0.0}, {0, 0, halfPi}, {1, 1, -halfPi}, {2, 1, 0.0}, {3, 0, 0.0}};
    for (const Case& c : cases) {
        const float angle = floatOf(" push " + lit(h) + "\n push " + std::to_string(c.axis) + "\n push " +
                                    std::to_string(c.mode) + "\n getShipAxis");
        EXPECT_NEAR(angle, c.angle, 1e-5) << c.axis << " " << c.mode;
    }
    at(h)->sector[1] = 2;
    at(h)->system[2] = 9;
    struct Qss {
        int kind;
        int axis;
        int32_t value;
    };
    // Kind 1 reads the sector and kind 2 the system. A kind or an axis outside the range gives -1.
    const Qss qss[] = {{1, 1, 2}, {2, 2, 9}, {3, 0, -1}, {0, 3, -1}};
    for (const Qss& q : qss) {
        EXPECT_EQ(intOf(" push " + lit(h) + "\n push " + std::to_string(q.kind) + "\n push " + std::to_string(q.axis) +
                        "\n getShipQSS"),
                  q.value)
            << q.kind << " " << q.axis;
    }
    // The offset (30, 40, 0) gives sqrt(900 + 1600) = 50. The sector and system numbers changed
    // above do not enter into it.
    EXPECT_FLOAT_EQ(floatOf(" push " + lit(h) + "\n push " + lit(far) + "\n getShipDistance"), 50.0f);
    // A handle of no ship gives a huge distance instead of an error, so a script's "is it near"
    // test comes out false.
    EXPECT_FLOAT_EQ(floatOf(" push " + lit(h) + "\n push 99\n getShipDistance"), 1e30f);
}

TEST_F(CrewTeamTest, TeamsOutsideTheTableAreIgnored)
{
    const uint32_t h = ship();
    ASSERT_TRUE(runs(" push 2\n push 3\n push 2\n setTeamRelationship"));
    EXPECT_EQ(teamGetRelationship(2, 3), kTeamHostile);
    struct Case {
        int a;
        int b;
    };
    // The pairs lie just outside the table at either end, on either side of the pair. The last,
    // far below zero, would reach well away from the table if it were used as an index.
    const Case outside[] = {{-1, 0}, {0, -1}, {17, 0}, {0, 17}, {-2147483647, 5}};
    for (const Case& c : outside) {
        const std::string pair = " push " + std::to_string(c.a) + "\n push " + std::to_string(c.b);
        ASSERT_TRUE(runs(pair + "\n push 2\n setTeamRelationship")) << c.a << " " << c.b;
        EXPECT_EQ(intOf(pair + "\n getTeamRelationship"), kTeamNeutral) << c.a << " " << c.b;
    }
    // Scans the whole table, because a bad pair could have landed on some other entry. Relations
    // have a direction: 2 toward 3 is hostile while 3 toward 2 stays friendly.
    for (int a = 0; a < kTeams; ++a) {
        for (int b = 0; b < kTeams; ++b) {
            EXPECT_EQ(teamGetRelationship(a, b), a == 2 && b == 3 ? kTeamHostile : kTeamFriendly) << a << " " << b;
        }
    }
    ASSERT_TRUE(runs(" push 17\n setNeutralTeam\n push -1\n setNeutralTeam"));
    EXPECT_EQ(teamGetNeutral(), 0);
    ASSERT_TRUE(runs(" push 4\n setNeutralTeam"));
    EXPECT_EQ(teamGetNeutral(), 4);
    // The valid team goes first, so the two refused values have a 5 to leave untouched.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push 5\n shipSetJamTeam\n push " + lit(h) + "\n push -3\n shipSetJamTeam\n"
                     " push " + lit(h) + "\n push 17\n shipSetJamTeam"));
    EXPECT_EQ(intOf(" push " + lit(h) + "\n shipGetJamTeam"), 5);
    EXPECT_EQ(failure(" push 1\n push 1.0\n getTeamRelationship"), "Invalid int argument 2 to getTeamRelationship.");
}

TEST_F(CrewTeamTest, FleetCommanderItem)
{
    const uint32_t h = ship();
    const uint32_t boss = ship();
    // Edits the name in place, so the target checked below has to come from the second ship's
    // current name.
    at(boss)->name[0] = 'B';
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(boss) + "\n push \"Hail the Admiral\"\n setFleetCommander"));
    EXPECT_STREQ(verbalFleetCommanderLabel(), "Hail the Admiral");
    EXPECT_STREQ(verbalFleetCommanderTarget(), at(boss)->name);
    // A commander handle of 0 clears the item: the label passed with it is dropped, the default
    // label returns and the target becomes null.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push 0\n push \"x\"\n setFleetCommander"));
    EXPECT_STREQ(verbalFleetCommanderLabel(), "Hail Fleet Commander");
    EXPECT_EQ(verbalFleetCommanderTarget(), nullptr);
}

}  // namespace
