// The verbal-order menus' report pages and warp destination lists, filled for a player ship built
// by hand: the damage report's order, the power report's top five, the staffing and security
// lines, the objectives page, and the two destination lists with the in-system warp order.
#include "game/station/hud_reports.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "tests/support/warp_plan_args.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/station/engineering.h"
#include "game/station/helm.h"
#include "game/station/nav.h"
#include "game/station/objectives.h"
#include "game/station/verbal.h"
#include "game/station/verbal_menu.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The handlers under test take no ship: they read the player, fill a menu page that outlives the
// call, and answer by voice. The damage and power reports queue a spoken line, read back by
// spoken(); the casualty and security reports and the warp order leave a clip name, read back by
// acknowledgement().
class HudReports : public sfxtest::SfxFixture {
protected:
    void SetUp() override
    {
        // The sound side has to stand before speech settings and lines can be loaded into it.
        SfxFixture::SetUp();
        sfxSetSetting(kSfxVerbalOrders, 1);
        load(sfxtest::line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
        testdebug::text.clear();
        // Debug text is collected, so that the plan checks can print it when no plan was made.
        debug_set_output(testdebug::capture);
        // The acknowledgement is kept outside the fixture, so one left by an earlier test would
        // pass for an answer to this one.
        verbalSetAcknowledgement(nullptr);
        world = new aiworld::World;
        ship = world->AddShip("Alpha", 1);
        shipSetPlayer(ship);
    }
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        // Done while the ship still exists, as the list is reached through it.
        objectiveListFree(ship);
        delete world;
        verbalSetAcknowledgement(nullptr);
        sfxStopQueued(-1, 0, 0);
        // The capture ends before the base class takes the sound side down.
        debug_set_output(nullptr);
        SfxFixture::TearDown();
    }

    // A top-level system of the player's ship at a condition.
    Resource* addSystem(const char* name, float condition)
    {
        Resource* r = testship::addTop(ship, name, 0.0f);
        r->efficiency = condition;
        return r;
    }

    // Each slot's label, or "" for an empty slot.
    static Lines labels(int which)
    {
        Lines out;
        for (const MenuItem& item : hudReportPage(which)->items) {
            // The kind decides, not the text: an emptied slot may still hold its old label.
            out.emplace_back(item.kind != kMenuEmpty ? item.label : "");
        }
        return out;
    }
    // Every filled slot is a text line in the current-setting colour.
    static void expectTextLines(int which)
    {
        for (const MenuItem& item : hudReportPage(which)->items) {
            if (item.kind != kMenuEmpty) {
                EXPECT_EQ(item.kind, kMenuText) << item.label;
                EXPECT_EQ(item.displayState, kMenuCurrent) << item.label;
            }
        }
    }
    // The verbal line the report queued, as it starts playing; "" for none.
    static std::string spoken()
    {
        // A queued line is not playing yet; this update starts it. The clip name is copied before
        // the queue is stopped, and the stop lets the next report be heard alone. More than one
        // line playing also gives "", so a report that speaks twice fails.
        sfxUpdateSpeech();
        const std::string clip = sfxSpeechPlayingCount() == 1 ? sfxSpeechPlayingClip(0) : "";
        sfxStopQueued(-1, 0, 0);
        return clip;
    }
    static std::string acknowledgement()
    {
        // No acknowledgement is a null pointer, which a std::string cannot be made from.
        const char* clip = verbalGetAcknowledgement();
        return clip != nullptr ? clip : "";
    }

    aiworld::World* world = nullptr;
    Ship* ship = nullptr;
};

TEST_F(HudReports, DamageReportListsTheEightSystemsWeakestFirstInTheirOrderOnTies)
{
    // Hull and Warp are not reported; Transporter, Tractor Beam and Life Support are missing.
    addSystem("Hull", 0.0f);
    // With a condition of 0, Hull and Warp would head the list if they were reported.
    ship->warp = addSystem("Warp", 0.0f);
    ship->auxiliary = addSystem("Auxiliary", 0.5f);
    ship->security = addSystem("Security", 1.0f);
    ship->medical = addSystem("Medical", 0.5f);
    ship->cloak = addSystem("Cloak", 0.5f);
    ship->shields = addSystem("Shields", 0.1f);

    // A page filled before with more lines keeps none of them.
    for (int i = 0; i < 9; ++i) {
        // Makes all nine slots look filled, so the four empty ones expected below prove that the
        // page is cleared first.
        hudReportPage(kHudPageDamage)->items[i].kind = kMenuText;
    }
    hudReportDamage(0);
    // Auxiliary, Medical and Cloak tie at 50% and keep their fixed order; Security comes last at
    // 100%.
    EXPECT_EQ(labels(kHudPageDamage), (Lines{"Shields at 10%", "Auxiliary at 50%", "Medical at 50%", "Cloak at 50%",
                                            "Security at 100%", "", "", "", ""}));
    expectTextLines(kHudPageDamage);
    EXPECT_EQ(spoken(), "veng05");

    // Percentages are cut, not rounded.
    ship->shields->efficiency = 0.999f;
    hudReportDamage(0);
    // 0.999 reads 99% and still sorts before Security at 1.0, so Shields move from the first slot
    // to the fourth.
    EXPECT_EQ(labels(kHudPageDamage)[3], "Shields at 99%");
}

TEST_F(HudReports, PowerReportShowsTheFiveHungriestSystemsOfTheWholeTree)
{
    // Zeroed memory, so the output set next is all that the generator brings in. The two outputs
    // add up to 200, which every share is measured against.
    ship->generators[0] = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
    ship->generators[0]->output = 150.0f;
    ship->generators[1] = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
    ship->generators[1]->output = 50.0f;
    struct Node {
        const char* name;
        const char* parent;  // nullptr: top level
        float power;
    };
    // Depth first: A, A1, A2, B, C, D, E; ties keep that order.
    const Node nodes[] = {{"A", nullptr, 10.0f}, {"A1", "A", 30.0f}, {"A2", "A", 10.0f}, {"B", nullptr, 30.0f},
                          {"C", nullptr, 5.0f},  {"D", nullptr, 30.0f}, {"E", nullptr, 0.0f}};
    Resource* top = nullptr;
    for (const Node& n : nodes) {
        // The parent's name only tells a subsystem from a top-level one. A subsystem is attached
        // to the last top-level system made, so it has to follow its parent directly in the table.
        Resource* r = n.parent == nullptr ? (top = testship::addTop(ship, n.name, 0.0f))
                                          : testship::addSub(top, n.name, 0.0f);
        r->currentPower = n.power;
    }
    // Index 3 counts top-level systems only: A, B, C, D. This replaces the 30 from the table, and
    // 41 / 200 = 20.5% is cut to 20.
    ship->resources[3]->currentPower = 41.0f;  // D: 20.5% of 200

    hudReportPower(0);
    // A1 and B tie at 30 / 200 = 15%, and A1 comes first because the tree is walked depth first.
    // C, at 5, is sixth and falls off the page.
    EXPECT_EQ(labels(kHudPagePower), (Lines{"D using 20%", "A1 using 15%", "B using 15%", "A using 5%", "A2 using 5%",
                                           "", "", "", ""}));
    expectTextLines(kHudPagePower);
    EXPECT_EQ(spoken(), "veng07");

    // Without generation every share reads 0.
    ship->generators[0]->output = 0.0f;
    ship->generators[1]->output = 0.0f;
    hudReportPower(0);
    EXPECT_EQ(labels(kHudPagePower)[0], "D using 0%");
}

TEST_F(HudReports, CasualtyReportCountsBothCrewGroupsAndTheMarines)
{
    ship->security = addSystem("Security", 1.0f);
    // One record serves all cases; only the head counts in it change.
    PeopleGroup* marines = marinesNewRecord(ship->security)->group;
    struct Case {
        int crew[2];   // healthy, dead
        int crew2[2];  // second people group (none when both are -1)
        int marines[2];
        const char* crewLine;
        const char* marineLine;
    };
    // A level is healthy over healthy plus dead. The marines of the first case are 3 of 4, 75%,
    // and those of the second 2 of 3, 66.6 cut to 66. A group with nobody in it reads N/A, while
    // one with only dead reads 0%.
    const Case cases[] = {
        {{9, 1}, {-1, -1}, {3, 1}, "Staffing Level (Crew): 90%", "Staffing Level (Marines): 75%"},
        // (9 + 1) healthy of (10 + 3): integer division.
        {{9, 1}, {1, 2}, {2, 1}, "Staffing Level (Crew): 76%", "Staffing Level (Marines): 66%"},
        {{0, 0}, {-1, -1}, {0, 0}, "Staffing Level (Crew): N/A", "Staffing Level (Marines): N/A"},
        {{0, 4}, {-1, -1}, {0, 2}, "Staffing Level (Crew): 0%", "Staffing Level (Marines): 0%"},
    };
    for (const Case& c : cases) {
        // The groups of the case before are freed here, as the ship's pointers to them are
        // replaced just below.
        peopleFree(ship->crew);
        peopleFree(ship->crew2);
        ship->crew = peopleNew();
        ship->crew2 = nullptr;
        PeopleSetQuantity(ship->crew, kPeopleHealthy, c.crew[0]);
        PeopleSetQuantity(ship->crew, kPeopleDead, c.crew[1]);
        // The first number alone decides whether there is a second group.
        if (c.crew2[0] >= 0) {
            ship->crew2 = peopleNew();
            PeopleSetQuantity(ship->crew2, kPeopleHealthy, c.crew2[0]);
            PeopleSetQuantity(ship->crew2, kPeopleDead, c.crew2[1]);
        }
        PeopleSetQuantity(marines, kPeopleHealthy, c.marines[0]);
        PeopleSetQuantity(marines, kPeopleDead, c.marines[1]);
        // Cleared for each case, so the clip found afterwards comes from this report.
        verbalSetAcknowledgement(nullptr);
        hudReportCasualties(0);
        EXPECT_EQ(labels(kHudPageCasualties), (Lines{c.crewLine, c.marineLine, "", "", "", "", "", "", ""}));
        expectTextLines(kHudPageCasualties);
        EXPECT_EQ(acknowledgement(), "vmed04");
    }
    peopleFree(ship->crew2);
    // The group has just been freed, so the ship must not keep its address.
    ship->crew2 = nullptr;
}

TEST_F(HudReports, SecurityReportShowsThreeEnemyPartiesThenPowerAndOfficers)
{
    Ship* enemy = world->AddShip("Raider", 2);
    ship->crew = peopleNew();
    ship->security = addSystem("Security", 1.0f);
    PeopleSetQuantity(marinesNewRecord(ship->security)->group, kPeopleHealthy, 12);
    ship->warp = addSystem("Warp", 0.4f);
    struct Party {
        Ship* from;
        int size;
        const char* target;  // nullptr: no sabotage targets
    };
    // Listed in this order; our own party aboard does not count.
    const Party parties[] = {{enemy, 5, "warp"}, {ship, 7, "Warp"}, {enemy, 3, "Phasers"}, {enemy, 2, nullptr},
                             {enemy, 4, "Warp"}};
    // Points at the place where the next party is to be stored, first the head of the list and
    // then each party's next, so the list keeps the table's order.
    BoardingParty** link = reinterpret_cast<BoardingParty**>(&ship->boardingParties);
    for (const Party& p : parties) {
        BoardingParty* party = boardingPartyNew();
        party->ship = p.from;
        PeopleSetQuantity(party->group, kPeopleHealthy, p.size);
        // One dead member in each party, which must not appear in the numbers: 5 healthy and 1
        // dead read as 5.
        PeopleSetQuantity(party->group, kPeopleDead, 1);
        if (p.target != nullptr) {
            // The function takes an array of names; the address of the one name serves as an array
            // of length 1.
            ASSERT_EQ(SetSabotageTargets(party, &p.target, 1), 1);
        }
        *link = party;
        link = &party->next;
    }

    // Security off: its power reads offline.
    hudReportSecurity(0);
    // The system is found whatever the case of its name, but the line keeps the party's spelling:
    // "warp" reads Warp's 40%. The ship has no Phasers, so that reads 0%, and a party without a
    // target is shown at the Bridge.
    EXPECT_EQ(labels(kHudPageSecurity),
              (Lines{"5 Enemies at warp (40%)", "3 Enemies at Phasers (0%)", "2 Enemies at Bridge (0%)",
                     "Security Power: Offline", "Security Officers (Marines): 12", "", "", "", ""}));
    expectTextLines(kHudPageSecurity);
    EXPECT_EQ(acknowledgement(), "vsecu11");

    // On, at 1.5 times its output at power-low (1).
    ship->security->flags |= kResOnline;
    ship->security->output = 1.5f;
    hudReportSecurity(0);
    // 1.5 over an output of 1 at power-low is 150%; the figure is not limited to 100.
    EXPECT_EQ(labels(kHudPageSecurity)[3], "Security Power: 150%");

    // Without a Security system: no power and no marines.
    ship->security = nullptr;
    hudReportSecurity(0);
    EXPECT_EQ(labels(kHudPageSecurity)[3], "Security Power: Offline");
    EXPECT_EQ(labels(kHudPageSecurity)[4], "Security Officers (Marines): 0");
}

// Compares the percentage shown for a system with its output, for single systems and for groups. A
// single system counts as on by its own flag, a group by its subsystems, of which marked ones do
// not count.
TEST(EngineeringPercent, ShowsOutputOverOutputAtPowerLowWhileOn)
{
    Ship* ship = testship::makeShip(100.0f);
    Resource* leaf = testship::addTop(ship, "Leaf", 0.0f, 5, 10.0f);  // output 1 from power 10
    Resource* group = testship::addTop(ship, "Group", 0.0f);
    Resource* marked = testship::addSub(group, "Marked", 0.0f);
    Resource* plain = testship::addSub(group, "Plain", 0.0f);
    ship->ecm = testship::addTop(ship, "ECM", 0.0f);
    marked->flags |= kResMarker;
    struct Case {
        const char* what;
        Resource* system;
        uint64_t onlineOf;  // bit set on: 1 the system, 2 the marked sub, 4 the plain sub
        float output;
        int percent;
    };
    // 0.876 is cut to 87, not rounded to 88, and a negative output reads 0. In the two group cases
    // the group's own bit is clear, so only the subsystem can switch it on.
    const Case cases[] = {
        {"off", leaf, 0, 0.8f, 0},
        {"on", leaf, 1, 0.876f, 87},
        {"negative output", leaf, 1, -0.5f, 0},
        {"group with only a marked subsystem on", group, 2, 2.0f, 0},
        {"group with a plain subsystem on", group, 4, 2.0f, 200},
        {"the ship's ECM", ship->ecm, 1, 0.5f, 50},
        {"no system", nullptr, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // The order matches the bits of onlineOf, so 4 switches on the third entry, the plain
        // subsystem.
        Resource* const bits[3] = {c.system, marked, plain};
        for (int i = 0; i < 3; ++i) {
            if (bits[i] != nullptr) {
                // Clears the flag before setting it, as the systems are shared by all cases and
                // would otherwise stay on from an earlier one.
                bits[i]->flags = (bits[i]->flags & ~kResOnline) | (((c.onlineOf >> i) & 1) != 0 ? kResOnline : 0);
            }
        }
        if (c.system != nullptr) {
            c.system->output = c.output;
        }
        EXPECT_EQ(resourceChargePercent(c.system), c.percent) << c.what;
    }
    shipFree(ship);
}

TEST_F(HudReports, ObjectivesPageShowsTheFirstNineByStateAndLeavesHiddenOnesEmpty)
{
    struct Case {
        const char* text;
        int visible;
        int state;
        int32_t displayState;
    };
    // State 0 is plain, 1 to 3 are shown as current and 4 to 6 greyed. The table's order is the
    // order of the slots, so the first nine rows can be compared by index.
    const Case cases[] = {
        {"Open", 1, 0, kMenuPlain},
        {"Done", 1, 1, kMenuCurrent},
        {"Also done", 1, 3, kMenuCurrent},
        {"Failed", 1, 4, kMenuGreyed},
        {"Hidden", 0, 1, 0},
        {"Failed too", 1, 6, kMenuGreyed},
        {"Escort the convoy to the edge of the system", 1, 2, kMenuCurrent},
        {"Eighth", 1, 0, kMenuPlain},
        {"Ninth", 1, 5, kMenuGreyed},
        {"Tenth", 1, 0, kMenuPlain},
    };
    for (const Case& c : cases) {
        // The text doubles as the objective's name, by which the next line finds it again; it
        // therefore has to differ from row to row.
        ASSERT_EQ(objectiveAdd(ship, c.text, c.text, c.visible), 1);
        ASSERT_EQ(objectiveSetState(ship, c.text, c.state), 1);
    }
    hudReportObjectives(0);
    // The hidden objective keeps its slot, which stays empty, and those after it do not move up.
    // It also counts towards the nine, so "Tenth" is left out. The long text is cut after 31
    // characters.
    EXPECT_EQ(labels(kHudPageObjectives), (Lines{"Open", "Done", "Also done", "Failed", "", "Failed too",
                                                "Escort the convoy to the edge o", "Eighth", "Ninth"}));
    for (int i = 0; i < 9; ++i) {
        const MenuItem& item = hudReportPage(kHudPageObjectives)->items[i];
        // A hidden row has no line to check; its slot was compared as empty above.
        if (cases[i].visible != 0) {
            EXPECT_EQ(item.kind, kMenuText) << cases[i].text;
            EXPECT_EQ(item.displayState, cases[i].displayState) << cases[i].text;
        }
    }
}

TEST_F(HudReports, WithoutAPlayerShipEveryPageIsCleared)
{
    const struct {
        int page;
        MenuHandler filler;
    } fillers[] = {{kHudPageDamage, hudReportDamage},         {kHudPagePower, hudReportPower},
                   {kHudPageCasualties, hudReportCasualties}, {kHudPageSecurity, hudReportSecurity},
                   {kHudPageObjectives, hudReportObjectives}, {kHudPageOutSystem, hudListOutSystem},
                   {kHudPageInSystem, hudListInSystem}};
    shipSetPlayer(nullptr);
    for (const auto& f : fillers) {
        // A first slot that looks filled shows whether the handler really clears the page when it
        // has no player.
        hudReportPage(f.page)->items[0].kind = kMenuText;
        f.filler(0);
        EXPECT_EQ(labels(f.page), Lines(9, "")) << "page " << f.page;
    }
    // Nothing is said either: a report without a ship stays silent.
    EXPECT_EQ(spoken(), "");
    EXPECT_EQ(acknowledgement(), "");
    hudWarpInSystem(0);
    EXPECT_EQ(acknowledgement(), "");
    // The pages run from 0 to kHudPageCount - 1; an index just outside either end gives null.
    EXPECT_EQ(hudReportPage(-1), nullptr);
    EXPECT_EQ(hudReportPage(kHudPageCount), nullptr);
}

// Two loaded systems: Home (current; sun Sol, planet Vesta) and Away.
class HudDestinations : public HudReports {
protected:
    void SetUp() override
    {
        // Makes the player's ship and the world, which the places below are built around.
        HudReports::SetUp();
        spaceBuildKeyTable();
        ASSERT_TRUE(spaceAllocQVSystems(2));
        place(0, "Home", 0);
        place(1, "Away", 1);
        const int sector[3] = {0, 0, 0};
        const int system[3] = {0, 0, 0};
        // Home lies at 0, 0, 0, so this makes it the current system; Away differs only in x.
        spaceSetCurrentLocation(sector, system);

        vestaShip = world->AddShip("Vesta", 0, RVector(0, 0, 200000));
        vestaShip->radius = 2000.0f;
        vestaShip->flags2 |= kShip2Celestial;
        // Puts both ships into Home, at the same place in the galaxy as the current location.
        for (Ship* s : {ship, vestaShip}) {
            for (int i = 0; i < 3; ++i) {
                s->quadrant[i] = s->sector[i] = s->system[i] = 0;
            }
        }
        ship->radius = 100.0f;
        body(sol, "Sol", kQVBodySun, 2.0f);
        body(vesta, "Vesta", kQVBodyPlanet, 4.0f);
        // Links the planet's entry in the system table to the ship that stands for it in the
        // world.
        vesta.orbit.ship = vestaShip;
        QVSystem* home = spaceQVSystem(0);
        // The table holds pointers to members of this fixture, not copies. The order matters:
        // Vesta is body 1, the number a warp plan is given.
        home->bodies[0] = &sol;
        home->bodies[1] = &vesta;
        home->bodyCount = 2;
        body(farSun, "Far sun", kQVBodySun, 2.0f);
        body(farPlanet, "Far planet", kQVBodyPlanet, 6.0f);
        body(farMoon, "Far moon", kQVBodyMoon, 1.0f);
        // The three bodies are of different kinds, with the only planet at index 1 and the moon at
        // 2, so a plan's body number shows how it was chosen.
        QVSystem* away = spaceQVSystem(1);
        away->bodies[0] = &farSun;
        away->bodies[1] = &farPlanet;
        away->bodies[2] = &farMoon;
        away->bodyCount = 3;
    }
    void TearDown() override
    {
        // The bodies are the test's own.
        for (int row = 0; row < 2; ++row) {
            QVSystem* s = spaceQVSystem(row);
            // Taken by reference, so the table's own entries become null. They must be cleared
            // before the systems are freed, since the bodies are members of the fixture and not
            // heap memory.
            for (QVBody*& b : s->bodies) {
                b = nullptr;
            }
            s->bodyCount = 0;
        }
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceForgetLocation();
        // Needs the ship, which goes with the world in the base TearDown; hence that call is the
        // last.
        navObjectivesFree(ship);
        HudReports::TearDown();
    }

    static void place(int row, const char* name, int x)
    {
        QVSystem* s = spaceQVSystem(row);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->location = GalaxyLocation{{0, 0, 0}, {0, 0, 0}, {x, 0, 0}};
        // Enters the row under x times 32, in step with the location set above: Home at 0 and Away
        // at 32.
        spaceSetSystemIndex(x * 32, row);
    }
    static void body(QVBody& b, const char* name, int32_t type, float scale)
    {
        std::snprintf(b.name, sizeof b.name, "%s", name);
        b.type = type;
        b.orbit.scale = scale;
    }
    // The plan at the top of the ship's AI. It can be null when no order was taken, so the tests
    // check it before they read its name or arguments.
    const RPlan* root() const { return GetShipAI(ship)->Planner()->Root(); }
    WarpPlanArgs args() const { return ArgsOfWarpPlan(root()); }

    Ship* vestaShip = nullptr;
    QVBody sol{};
    QVBody vesta{};
    QVBody farSun{};
    QVBody farPlanet{};
    QVBody farMoon{};
};

TEST_F(HudDestinations, OutSystemListGreysTheCurrentSystemAndHoldsNine)
{
    // Ten visible system objectives, one hidden, and an in-system one that is not listed here.
    const char* systems[] = {"Away", "HOME", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10"};
    for (const char* s : systems) {
        ASSERT_EQ(navObjectiveAdd(ship, s, s, s, kNavSystem, 0, 0, 0), 1);
    }
    ASSERT_EQ(navObjectiveAdd(ship, "secret", "Far", "Far", kNavSystem, 0, 0, 0), 1);
    ASSERT_EQ(navObjectiveSetVisible(ship, "secret", 0), 1);
    ASSERT_EQ(navObjectiveAdd(ship, "planet", "Home", "Vesta", kNavBody, 0, 0, 0), 1);

    // A choice left from before: filling the list must reset it to -1, or an old number could be
    // applied to the new list.
    hudRememberDestination(4);
    hudListOutSystem(0);
    EXPECT_EQ(hudRememberedDestination(), -1);
    EXPECT_EQ(labels(kHudPageOutSystem), (Lines{"Away", "HOME", "S3", "S4", "S5", "S6", "S7", "S8", "S9"}));
    for (int i = 0; i < 9; ++i) {
        const MenuItem& item = hudReportPage(kHudPageOutSystem)->items[i];
        const bool here = i == 1;
        // The current system keeps its place in the list but cannot be chosen; the others lead on
        // to a submenu.
        EXPECT_EQ(item.kind, here ? kMenuUnavailable : kMenuSubmenu) << item.label;
        EXPECT_EQ(item.displayState, here ? kMenuGreyed : kMenuPlain) << item.label;
        EXPECT_EQ(item.submenu, nullptr) << item.label;
        EXPECT_EQ(item.handler, hudRememberDestination) << item.label;
        EXPECT_EQ(item.argument, i) << item.label;
    }
    // Called through the slot, as the menu would do it, to show that the argument is what gets
    // remembered.
    hudReportPage(kHudPageOutSystem)->items[2].handler(2);
    EXPECT_EQ(hudRememberedDestination(), 2);
}

TEST_F(HudDestinations, InSystemListAndWarpGoToTheChosenBodyOrPoint)
{
    // Warp output 1 takes power 20 (output 0 at 10 up to 10 at 110).
    ship->warp = testship::addTop(ship, "Warp", 0.0f);
    // The output rises by 10 over 100 units of power, so factor 1 needs 10 + 100 / 10 = 20. The
    // order below is expected to ask for this number.
    ship->warp->functions[kResFunctionOutput] =
        ResourceFunction{0.0f, 10.0f, 0.0f, 110.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
    resourceFunctionPrepare(ship->warp, &ship->warp->functions[kResFunctionOutput]);
    // Off at the start, so that the flag seen after the order was set by the order.
    ship->warp->flags &= ~kResOn;
    // "gate" lies in another system and "system" is not a place inside one, so neither is listed.
    // "planet" names its system in lower case and still counts as Home.
    ASSERT_EQ(navObjectiveAdd(ship, "gate", "Away", "Gate", kNavPoint, 1, 2, 3), 1);  // another system
    ASSERT_EQ(navObjectiveAdd(ship, "planet", "home", "Vesta", kNavBody, 0, 0, 0), 1);
    ASSERT_EQ(navObjectiveAdd(ship, "system", "Away", "Away", kNavSystem, 0, 0, 0), 1);
    ASSERT_EQ(navObjectiveAdd(ship, "buoy", "Home", "Buoy", kNavPoint, 100, 200, 300), 1);
    ASSERT_EQ(navObjectiveAdd(ship, "ghost", "Home", "Ghost", kNavBody, 0, 0, 0), 1);

    hudListInSystem(0);
    EXPECT_EQ(labels(kHudPageInSystem), (Lines{"Vesta", "Buoy", "Ghost", "", "", "", "", "", ""}));
    for (int i = 0; i < 3; ++i) {
        const MenuItem& item = hudReportPage(kHudPageInSystem)->items[i];
        EXPECT_EQ(item.kind, kMenuOrder) << item.label;
        EXPECT_EQ(item.handler, hudWarpInSystem) << item.label;
        // The argument is the place in the list, not among the objectives: Buoy is the fourth
        // objective added but has the number 1.
        EXPECT_EQ(item.argument, i) << item.label;
    }

    // The body: Warp is switched on and asked for the power of factor 1, then the AI warps.
    hudWarpInSystem(0);
    EXPECT_EQ(ship->focus, ship->warp);
    EXPECT_NE(ship->warp->flags & kResOn, 0u);
    // desiredOutput holds the power asked for, 20, while data.f holds the warp factor, 1.
    EXPECT_FLOAT_EQ(ship->warp->desiredOutput, 20.0f);
    EXPECT_FLOAT_EQ(ship->warp->data.f, 1.0f);
    ASSERT_NE(root(), nullptr) << testdebug::text;
    EXPECT_STREQ(root()->Name(), "WarpToPlanetInSameSystemPlan");
    EXPECT_DOUBLE_EQ(args().first, 1.0) << "Vesta is body 1 of Home";
    EXPECT_EQ(acknowledgement(), "vhelm01");

    // The point; Warp already receives enough power and keeps its request.
    verbalSetAcknowledgement(nullptr);
    // 25 is above the 20 needed, so the larger request of 30 must survive. The factor is still
    // set, which is why it is put to 3 first.
    ship->warp->currentPower = 25.0f;
    ship->warp->desiredOutput = 30.0f;
    ship->warp->data.f = 3.0f;
    hudWarpInSystem(1);
    EXPECT_FLOAT_EQ(ship->warp->desiredOutput, 30.0f);
    EXPECT_FLOAT_EQ(ship->warp->data.f, 1.0f);
    ASSERT_NE(root(), nullptr);
    EXPECT_STREQ(root()->Name(), "WarpToLocationInSameSystemPlan");
    EXPECT_DOUBLE_EQ(args().point.x, 100.0);
    // A point is passed on by its coordinates, where a body is passed on by its number.
    EXPECT_DOUBLE_EQ(args().point.z, 300.0);
    EXPECT_EQ(acknowledgement(), "vhelm01");

    // A body the system does not have gives no warp, but the order is answered.
    const RPlan* kept = GetShipAI(ship)->Planner()->Root();
    verbalSetAcknowledgement(nullptr);
    hudWarpInSystem(2);
    EXPECT_EQ(GetShipAI(ship)->Planner()->Root(), kept);
    EXPECT_EQ(acknowledgement(), "vhelm01");

    // No destination of that index: nothing but the focus.
    verbalSetAcknowledgement(nullptr);
    // A value other than 1, so that a factor written by mistake would be seen. Three places are
    // listed, which makes 3 the first index past the end.
    ship->warp->data.f = 3.0f;
    hudWarpInSystem(3);
    EXPECT_FLOAT_EQ(ship->warp->data.f, 3.0f);
    EXPECT_EQ(acknowledgement(), "");
}

TEST_F(HudDestinations, WarpIntoAnotherSystemGoesToItsDefaultBodyOrPoint)
{
    const int quadrant[3] = {0, 0, 0};
    const int sector[3] = {0, 0, 0};
    // The location of Away as the fixture placed it.
    const int system[3] = {1, 0, 0};
    QVSystem* away = spaceQVSystem(1);
    struct Case {
        const char* what;
        bool record;
        int32_t warpInBody;
        float point[3];
        const char* plan;
        double body;  // the plan's first argument, for a body
        double z;     // the point's z, for a point
    };
    // A default body wins over a default point: the second case sets both and goes to body 2, the
    // moon. Without a body, a point that is not all zeros is used. With neither, or without a
    // record, the warp goes to body 1, the planet.
    const Case cases[] = {
        {"no record: the outermost planet", false, -1, {0, 0, 0}, "WarpToPlanetInAnotherSystemPlan", 1.0, 0.0},
        {"the default body", true, 2, {5, 6, 7}, "WarpToPlanetInAnotherSystemPlan", 2.0, 0.0},
        {"neither set", true, -1, {0, 0, 0}, "WarpToPlanetInAnotherSystemPlan", 1.0, 0.0},
        {"the default point", true, -1, {0, 0, 7}, "WarpToLocationInAnotherSystemPlan", 0.0, 7.0},
    };
    for (const Case& c : cases) {
        // The same record serves all cases, so both fields are written each time and nothing is
        // left from the case before.
        away->warpInBody = c.warpInBody;
        for (int i = 0; i < 3; ++i) {
            away->warpInOffset[i] = c.point[i];
        }
        // The place is passed in both ways; the record only adds the defaults and may be null.
        helmWarpToSystem(ship, c.record ? away : nullptr, quadrant, sector, system);
        ASSERT_NE(root(), nullptr) << c.what << testdebug::text;
        EXPECT_STREQ(root()->Name(), c.plan) << c.what;
        // z also tells which argument to compare, so a case that expects a point needs a z other
        // than 0.
        if (c.z == 0.0) {
            EXPECT_DOUBLE_EQ(args().first, c.body) << c.what;
        } else {
            EXPECT_DOUBLE_EQ(args().point.z, c.z) << c.what;
        }
    }
}

}  // namespace
