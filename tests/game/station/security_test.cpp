// The security station: the screen through the station loop (power controls, marines slider,
// F1/F2), the teams' orders (forming, objectives, the retarget of a party aboard, Transport's
// refusals, a freed target) and the panels advancing the teams' states.
#include "game/station/security.h"

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/key.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_target.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_region.h"
#include "host/host_input.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace security_test {

namespace {

// The caller must store the result in the matching slot of the ship, since release() frees only
// what it finds there.
Resource* system_of(Ship* ship, const char* name, float low, float high)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->functions[0].plow = low;
    r->functions[0].phigh = high;
    return r;
}

class SecurityFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        // Debug output is captured because the tests read the station's messages from it; TearDown
        // puts the saved function back.
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        ship = make("Ours", true);
        securityState() = SecurityState{};
        securityState().ship = ship;
    }
    void TearDown() override
    {
        // Cleared before the ships are freed, so the state holds no pointer to any of them
        // meanwhile.
        securityState() = SecurityState{};
        for (Ship* s : ships) {
            if (s != nullptr) {
                release(s);
            }
        }
        eventQueueFree();
        debug_set_output(saved);
        testui::stop();
    }
    // A ship; with marines: a Security system with 12 healthy marines.
    Ship* make(const char* name, bool marines)
    {
        Ship* s = shipNew();
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->race = 't';
        if (marines) {
            s->security = system_of(s, "Security", 1.0f, 4.0f);
            // The marine record hangs on the Security system, so a ship made without marines has
            // neither. The 12 healthy marines are the slider's full range in the station tests.
            BoardingParty* record = marinesNewRecord(s->security);
            PeopleSetQuantity(record->group, kPeopleHealthy, 12);
        }
        // Listed here, the ship is freed by TearDown. A test that frees one itself must also call
        // forget().
        ships.push_back(s);
        return s;
    }
    static void release(Ship* s)
    {
        // Marines go first, while the Security system their record was made for still exists. Each
        // slot is then cleared, so shipFree() meets no pointer to a freed system.
        marinesFreeShip(s);
        Resource** slots[] = {&s->security, &s->transporter, &s->shields, &s->warp};
        for (Resource** slot : slots) {
            resourceFree(*slot);
            *slot = nullptr;
        }
        shipFree(s);
    }
    void forget(Ship* s)
    {
        // Only blanks the entry and frees nothing; TearDown passes over null entries, which
        // prevents a second release.
        for (Ship*& entry : ships) {
            if (entry == s) {
                entry = nullptr;
            }
        }
    }
    // Our party aboard the target.
    static BoardingParty* board(Ship* ours, Ship* target, int marines)
    {
        // The party belongs to the sending ship but is linked into the target's list. It goes in
        // at the head, so repeated calls stack up several parties.
        BoardingParty* party = boardingPartyNew();
        party->ship = ours;
        PeopleSetQuantity(party->group, kPeopleHealthy, marines);
        party->next = static_cast<BoardingParty*>(target->boardingParties);
        target->boardingParties = party;
        return party;
    }

    DebugOutputFn saved = nullptr;
    Ship* ship = nullptr;
    std::vector<Ship*> ships;
};

// ---- Teams ----

using SecurityTeams = SecurityFixture;

TEST_F(SecurityTeams, TheSliderFormsATeamAndZeroMarinesFreesIt)
{
    // Chosen before any team exists; the team takes it as its location when the slider forms it.
    securityState().pendingObjective = 3;
    secuOnMarinesSlider(5);
    const SecurityTeam& team = ship->securityTeams[0];
    // The states these tests use are 0 free, 1 formed, 2 aboard the target, 3 transporting and 4
    // being retrieved.
    EXPECT_EQ(team.state, 1);
    EXPECT_EQ(team.marines, 5);
    EXPECT_EQ(team.location, 3);
    // Teams are numbered from 1, so this is securityTeams[0], and 0 means that none is selected.
    EXPECT_EQ(securityState().selectedTeam, 1);
    secuOnMarinesSlider(7);  // the formed team takes the new count
    EXPECT_EQ(team.marines, 7);
    EXPECT_EQ(ship->securityTeams[1].state, 0);
    secuOnMarinesSlider(0);
    EXPECT_EQ(team.state, 0);
    EXPECT_EQ(team.marines, 0);
    EXPECT_EQ(team.location, -1);
    EXPECT_EQ(securityState().selectedTeam, 0);
    // Transport without a formed team refuses.
    Ship* raider = make("Raider", false);
    // A valid ship target leaves the missing team as the only ground for refusal.
    shipSetTarget(ship, raider, kTargetShip);
    testdebug::text.clear();
    secuTransport();
    EXPECT_EQ(testdebug::text, "No marines allocated!\nPlease create an away team before transport.");
}

TEST_F(SecurityTeams, TransportRefusesWithoutAShipTarget)
{
    // Forms a team first, so that only the target can be at fault in each case.
    secuOnMarinesSlider(4);
    int object = 0;
    struct Case {
        int kind;
        void* target;
        const char* text;
    };
    const Case cases[] = {
        {0, nullptr, "No target set!\nPlease select a target before transport."},
        {kTargetObject, &object, "Cannot transport to an object that is not a ship!\nPlease target a ship before transport."},
    };
    for (const Case& c : cases) {
        ship->targetKind = c.kind;
        ship->target = c.target;
        testdebug::text.clear();
        secuTransport();
        EXPECT_EQ(testdebug::text, c.text);
        EXPECT_EQ(ship->securityTeams[0].state, 1) << "the team stays formed";
    }
    // The object is a local variable, so the ship must let go of it before the test returns and
    // TearDown releases the ship.
    ship->targetKind = 0;
    ship->target = nullptr;
}

TEST_F(SecurityTeams, CaptureSetsTheBridgeAloneAndASystemComesBeforeIt)
{
    const BoardingParty* record = shipGetMarineRecord(ship);
    // The name is matched without regard to case and stored in the list's own spelling. The bridge
    // is not added a second time when it is itself the objective.
    secuSetPendingTargets(ship, "BRIDGE");
    ASSERT_EQ(record->targetCount, 1);
    EXPECT_STREQ(record->targets[0], "bridge");
    // Any system named as the objective is followed by the bridge, giving two targets in that
    // order.
    secuSetPendingTargets(ship, secuLocationResource(3));
    ASSERT_EQ(record->targetCount, 2);
    EXPECT_STREQ(record->targets[0], "Life Support");
    EXPECT_STREQ(record->targets[1], "bridge");
    EXPECT_STREQ(secuLocationResource(10), "bridge");
    EXPECT_STREQ(secuLocationLabel(-1), "Capture");
    secuSetPendingTargets(make("Unarmed", false), "Warp");  // no Security system: nothing
}

TEST_F(SecurityTeams, TheLastObjectiveWithinTheDelayRetargetsTheParty)
{
    // The retarget is a delayed event, so this test needs the event queue and a clock that it can
    // move by hand.
    testclock::install(1000);
    timeReset();
    eventQueueInit();
    Ship* raider = make("Raider", false);
    BoardingParty* party = board(ship, raider, 6);
    SecurityTeam& team = ship->securityTeams[0];
    // The fields are state, marines, location and target: six marines aboard the raider with
    // location -1, which means capture.
    team = SecurityTeam{2, 6, -1, raider};
    secuSelectTeam(1);
    secuOnLocationButton(0, kEventPress);
    // A second press inside the delay replaces the first. The team's location changes at once,
    // while the party aboard gets its targets only when the event runs.
    secuOnLocationButton(4, kEventPress);
    EXPECT_EQ(team.location, 4);
    EXPECT_EQ(party->targetCount, 0) << "nothing before the delay";
    testclock::advance(10);
    eventQueueRun();
    EXPECT_EQ(secuRetargetPending(), 0);
    ASSERT_EQ(party->targetCount, 2);
    // Location 4 gives Auxiliary; nothing of the first choice, location 0, reaches the party.
    EXPECT_STREQ(party->targets[0], "Auxiliary");
    EXPECT_STREQ(party->targets[1], "bridge");
    testclock::uninstall();
}

TEST_F(SecurityTeams, AFreedTargetLeavesNoPointerBehind)
{
    testclock::install(1000);
    timeReset();
    eventQueueInit();
    Ship* raider = make("Raider", false);
    board(ship, raider, 6);
    SecurityTeam& team = ship->securityTeams[2];
    team = SecurityTeam{2, 6, 1, raider};
    // The answer is a team number, not an index: securityTeams[2] is team 3, and 0 stands for no
    // team or a null ship.
    EXPECT_EQ(secuTeamTargeting(ship, raider), 3);
    EXPECT_EQ(secuTeamTargeting(ship, nullptr), 0);
    EXPECT_EQ(secuTeamTargeting(nullptr, raider), 0);
    secuSelectTeam(3);
    secuOnLocationButton(-1, kEventPress);  // a retarget waits on the raider
    ASSERT_EQ(secuRetargetPending(), 1);
    // The callbacks run while the raider still exists; this is the moment for others to drop their
    // pointers to it. forget() then keeps TearDown from releasing it again.
    shipCallDeleteCallbacks(raider);
    forget(raider);
    release(raider);
    EXPECT_EQ(team.target, nullptr);
    EXPECT_EQ(secuRetargetPending(), 0);
    testclock::advance(20);
    eventQueueRun();  // nothing left to run on the freed ship
    // Losing the target only clears the pointer. The team's state goes from 2 to 0 when its panel
    // is next drawn.
    secuDrawTeamPanel(3);
    EXPECT_EQ(team.state, 0) << "a team without a living target is free";
    testclock::uninstall();
}

// ---- Panels ----

using SecurityPanels = SecurityFixture;

// Drawing a panel also updates its team: it looks for our party in the target's list and moves the
// state on by whether the party is there.
TEST_F(SecurityPanels, TeamPanelsAdvanceTheStates)
{
    Ship* raider = make("Raider", true);
    SecurityTeam* teams = ship->securityTeams;
    teams[0] = SecurityTeam{3, 5, 0, raider};  // transporting, party arrived
    teams[1] = SecurityTeam{4, 5, 0, raider};  // being retrieved, party gone
    teams[2] = SecurityTeam{2, 5, -1, raider};  // aboard, party vanished
    teams[3] = SecurityTeam{3, 5, 0, raider};  // transporting, not yet there
    BoardingParty* party = board(ship, raider, 5);
    // Teams 1 and 4 are drawn with the party in the raider's list and go from 3 to 2. Teams 2 and
    // 3 are drawn with the list empty, so states 4 and 2 both end at 0.
    for (int k = 1; k <= 4; ++k) {
        if (k == 2 || k == 3) {
            // Their party is not the one aboard: take it out while they draw.
            raider->boardingParties = nullptr;
        }
        secuDrawTeamPanel(k);
        // Put back after each draw, so the next team finds it and the raider still owns the party
        // at the end.
        raider->boardingParties = party;
    }
    EXPECT_EQ(teams[0].state, 2);
    EXPECT_EQ(teams[1].state, 0);
    EXPECT_EQ(teams[1].target, nullptr);
    EXPECT_EQ(teams[2].state, 0);
    EXPECT_EQ(teams[2].location, 0);
    EXPECT_EQ(teams[3].state, 2);
    // Team 1 is in state 2 with its party still listed, so only the destroyed mark can free it
    // here.
    raider->flags |= kShipDestroyed;
    secuDrawTeamPanel(1);
    EXPECT_EQ(teams[0].state, 0) << "a dead target frees the team";
    // The mark was only for the panel: freeing skips a record marked freed, which would leave
    // the raider in the ship list.
    raider->flags &= ~kShipDestroyed;
}

// Pixels of the screen in the rectangle [x0, x1) x [y0, y1) other than the black of its corner.
int lit(int x0, int y0, int x1, int y1)
{
    // The pixel at 0, 0 serves as the background, so nothing may be drawn in that corner or the
    // count would turn round. Rows are 640 bytes apart.
    const uint8_t* screen = windowGetBuffer();
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += screen[y * 640 + x] != screen[0] ? 1 : 0;
        }
    }
    return n;
}

TEST_F(SecurityPanels, AClosingLineTooWideForThePanelWrapsInsideIt)
{
    // The test face (6 pixels a letter) cannot hold either line in the panel's 118 pixels.
    Ship* raider = make("Raider", true);
    struct Case {
        int state;
        bool aboard;
        const char* what;
    };
    // At 6 pixels a letter the 23 letters take 138 pixels and the 21 take 126, both over 118. Each
    // single word fits, so breaking at a space is enough.
    const Case cases[] = {{3, false, "Transporting Marines..."}, {4, true, "Retrieving Marines..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wipes the earlier case, whose pixels would otherwise be counted again.
        windowFillRect(0, 0, 640, 480, 0.0f, 0.0f, 0.0f);
        if (c.aboard) {
            // State 4 lasts only while the party is aboard and state 3 only while it is not; with
            // the wrong one the draw would move the state on and the line would not be shown.
            board(ship, raider, 5);
        }
        ship->securityTeams[0] = SecurityTeam{c.state, 5, 0, raider};
        secuDrawTeamPanel(1);
        ASSERT_EQ(ship->securityTeams[0].state, c.state);
        // Team 1's panel: 14, 64, 118 x 90; the line starts 33 pixels down.
        const int top = 64 + 33;
        EXPECT_GT(lit(14, top, 132, top + 7), 0) << "its first words";
        EXPECT_GT(lit(14, top + 7, 132, 64 + 90), 0) << "the rest, on the line below";
        // The strips to the left and right of the panel, over its full height of 90 rows.
        EXPECT_EQ(lit(0, 64, 14, 154) + lit(132, 64, 640, 154), 0) << "nothing beside the panel";
        // The pointer is cleared after the list is freed, so neither the next case nor release()
        // meets the freed party.
        boardingPartyFreeList(static_cast<BoardingParty*>(raider->boardingParties));
        raider->boardingParties = nullptr;
    }
}

TEST_F(SecurityPanels, WordsOfThePanels)
{
    struct Case {
        float share;
        const char* word;
    };
    // Samples within each band, not its exact edges: Light, for example, begins somewhere above
    // 0.04 and no later than 0.1.
    const Case cases[] = {{0.0f, "Minimal"}, {0.04f, "Minimal"}, {0.1f, "Light"},    {0.14f, "Light"},
                          {0.2f, "Moderate"}, {0.4f, "Heavy"},    {0.5f, "Extreme"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(secuPowerWord(c.share), c.word) << c.share;
    }
    // Lower case input still finds the label, which is shortened for the panel; null falls back to
    // the bridge.
    EXPECT_STREQ(secuBoarderLabel("life support"), "Life Supp");
    EXPECT_STREQ(secuBoarderLabel("bridge"), "Bridge");
    EXPECT_STREQ(secuBoarderLabel(nullptr), "Bridge");
}

TEST_F(SecurityPanels, PanelsDrawWithoutAnythingToDivideBy)
{
    Ship* raider = make("Raider", true);
    raider->security->currentPower = 3.0f;  // no generators: a share of nothing
    shipSetTarget(ship, raider, kTargetShip);
    board(ship, raider, 5);
    ship->securityTeams[0] = SecurityTeam{2, 5, -1, raider};
    for (int i = 0; i < 4; ++i) {
        // The roles are swapped here: the raider's parties are put aboard our own ship.
        board(raider, ship, 2);  // four enemy parties: three rows, one alert
    }
    secuDrawTeamPanel(1);
    secuDrawSecurityPanel(ship);
    secuDrawTargetPanel(ship);
    secuDrawTransporterLock(ship);
    secuDrawLocationStatus(ship);
    // Our party is still in the raider's list, so drawing leaves the team aboard.
    EXPECT_EQ(ship->securityTeams[0].state, 2);
    EXPECT_EQ(secuPowerSliderValue(ship->security, 0.0), 0) << "no generation: the slider stands at 0";
    ship->security->desiredOutput = 3.0f;
    // The slider shows output as a share of generation, so the same 3.0 stands at 50 out of 10 but
    // only at 4 out of 100.
    EXPECT_EQ(secuPowerSliderValue(ship->security, 10.0), 50);
    EXPECT_EQ(secuPowerSliderValue(ship->security, 100.0), 4);
    ship->security->desiredOutput = 0.5f;
    // The system was made with a low power of 1.0, and 0.5 does not reach it.
    EXPECT_EQ(secuPowerSliderValue(ship->security, 10.0), 0) << "below power low";
}

// ---- The screen through the station loop ----

std::function<void(int)> g_script;
int g_pass = 0;

// Runs once per pass of the station loop and gives the script its turn after the window regions
// have been handled. Passes count from 1.
void task()
{
    ++g_pass;
    windowRegionsTick();
    if (g_script) {
        g_script(g_pass);
    }
    // A script that never leaves would keep the loop, and so the test, running for ever; from pass
    // 201 on the station is told to leave.
    if (g_pass > 200) {
        stationLeaveForGood();
    }
}

// Runs the real station loop. Since entering the station does not return until the screen is left,
// a test acts from inside through a background task.
class SecurityStation : public SecurityFixture {
protected:
    void SetUp() override
    {
        SecurityFixture::SetUp();
        windowRegionsOn();
        host_input_reset();
        app_state.active = 1;
        stationReset();
        keySetFireEnabled(1);
        input_add_background_task(task);
    }
    void TearDown() override
    {
        // The task goes first, so no later pass can call a script or touch a ship that the base
        // class is about to free.
        input_remove_background_task(task);
        g_script = nullptr;
        stationReset();
        SecurityFixture::TearDown();
    }
    void run(std::function<void(int)> script)
    {
        // Script and counter must be ready before the station is entered, because the whole loop
        // runs inside that call.
        g_script = std::move(script);
        g_pass = 0;
        stationEnterSecurity(ship);
        g_script = nullptr;
    }
};

TEST_F(SecurityStation, WithoutASecuritySystemThereAreNoSecurityControls)
{
    // The same order as in release(): marines before the system that holds their record.
    marinesFreeShip(ship);
    resourceFree(ship->security);
    ship->security = nullptr;
    // Statics let the script write its findings without capturing anything. Each starts at a value
    // the checks reject, so a script that never reached pass 3 fails the test.
    static bool slider = true;
    static bool on_button = true;
    static int marine_range = -1;
    run([](int pass) {
        if (pass == 3) {
            slider = securityState().securityPower != nullptr;
            on_button = windowButtonFind("SecuOn") != nullptr || windowButtonFind("SecuPr") != nullptr;
            marine_range = securityState().marines != nullptr ? securityState().marines->count : -1;
            secuKey(316);  // F2 without a target: nothing
            stationRequestLeave();
        }
    });
    EXPECT_FALSE(slider);
    EXPECT_FALSE(on_button);
    EXPECT_EQ(marine_range, 0);
    EXPECT_EQ(testdebug::text.find("Target ship's shields lowered!"), std::string::npos);
    EXPECT_EQ(securityState().ship, nullptr);
}

TEST_F(SecurityStation, LostMarinesShrinkTheSliderAndPullItsValue)
{
    static Ship* ours = nullptr;
    // Assigned apart from the declaration, because a static's initialiser runs only once while the
    // fixture makes a new ship for each test.
    ours = ship;
    static int count = -1;
    static int position = -1;
    run([](int pass) {
        if (pass == 3) {
            // Moving the slider forms a team of 5, just as secuOnMarinesSlider(5) does.
            scrollSetValue(securityState().marines, 5);
        } else if (pass == 4) {
            // Three of the 12 are lost, so the range falls to 9. The value falls by the same
            // three, from 5 to 2, although 5 would still fit the range.
            PeopleAddQuantity(shipGetMarines(ours), kPeopleHealthy, -3);
            secuRefresh();
            count = securityState().marines->count;
            position = securityState().marines->position;
            stationRequestLeave();
        }
    });
    EXPECT_EQ(count, 9);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(ship->securityTeams[0].state, 1) << "the team formed by the slider outlasts the screen";
}

TEST_F(SecurityStation, PriorityButtonsRaiseEachOther)
{
    ship->transporter = system_of(ship, "Transporter", 1.0f, 4.0f);
    static Ship* ours = nullptr;
    ours = ship;
    static bool trans_up = false;
    static Resource* focus = nullptr;
    // A non-null marker that is never followed; it tells a focus that was cleared from a script
    // that did not run.
    static Resource* released = reinterpret_cast<Resource*>(1);
    run([](int pass) {
        if (pass == 3) {
            // The handler is called directly, not through a click, so the button's down state has
            // to be set by hand first.
            win_set_button_state(windowButtonGetId("TransPr"), 1, 0);
            secuOnButton(16, kEventPress);
            win_set_button_state(windowButtonGetId("SecuPr"), 1, 0);
            secuOnButton(14, kEventPress);
            // Pressing the Security priority must have raised the Transporter's button, as the
            // ship has a single focus.
            trans_up = win_is_button_down(windowButtonGetId("TransPr")) == 0;
            focus = ours->focus;
            // Releasing the button gives up the focus altogether; it does not return to the
            // transporter.
            secuOnButton(14, kEventRelease);
            released = ours->focus;
            stationRequestLeave();
        }
    });
    EXPECT_TRUE(trans_up);
    EXPECT_EQ(focus, ship->security);
    EXPECT_EQ(released, nullptr);
}

TEST_F(SecurityStation, AFreedStationShipEndsTheScreen)
{
    static Ship* doomed = nullptr;
    doomed = ship;
    run([](int pass) {
        if (pass == 3) {
            // The ship goes away in the middle of a pass, and the script does not ask to leave:
            // the callbacks have to take the screen down before the loop uses the ship again.
            shipCallDeleteCallbacks(doomed);
            SecurityFixture::release(doomed);
        }
    });
    // Already released by the script; only the pointer value is compared here, and TearDown then
    // skips the entry.
    forget(ship);
    ship = nullptr;
    EXPECT_EQ(stationScreenIsUp(), 0);
    EXPECT_EQ(securityState().ship, nullptr);
}

}  // namespace

}  // namespace security_test
