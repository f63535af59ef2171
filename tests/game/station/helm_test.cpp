// The helm: its navigation utilities, the screen run by the station loop on a fixture ship in a
// two-system sector (keys, buttons and the ship freed while it is up), the lists' picks and the
// speed and power gauges.
#include "game/station/helm.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/shell/key.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_services.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/starmap.h"
#include "game/space/warp.h"
#include "game/station/helm_internal.h"
#include "game/station/list.h"
#include "game/station/nav.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_region.h"
#include "host/host_input.h"
#include "tests/support/ui_screen.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace helm_test {

namespace {

// ---- NavUtilities ----

TEST(NavUtilities, MapNameKeepsSevenCharactersAndIgnoresNull)
{
    // Ten characters go in and the first seven come back. The null call must leave that name
    // standing, and the shorter name after it must replace the whole of it, with no tail of the
    // old one.
    helmSetMapName("abcdefghij");
    EXPECT_STREQ(helmMapName(), "abcdefg");
    helmSetMapName(nullptr);
    EXPECT_STREQ(helmMapName(), "abcdefg");
    helmSetMapName("helmg");
    EXPECT_STREQ(helmMapName(), "helmg");
}

TEST(NavUtilities, FactorialAndGridDistance)
{
    // The first argument is n and the second the number divided by n!, so 120 / 5! is 1 and 3 / 1!
    // is 3. For n = 0 the answer is -1, not a quotient.
    EXPECT_EQ(helmDivideByFactorial(0, 5.0), -1.0);
    EXPECT_NEAR(helmDivideByFactorial(5, 120.0), 1.0, 1e-6);
    EXPECT_NEAR(helmDivideByFactorial(1, 3.0), 3.0, 1e-6);
    const int zero[3] = {0, 0, 0};
    const int sys[3] = {3, 4, 0};
    const int sector[3] = {1, 0, 0};
    // The system offset (3, 4, 0) is a 3-4-5 triangle, so the expected distance is five cells
    // times the two scale factors.
    EXPECT_NEAR(helmGridDistance(zero, zero, zero, zero, zero, sys), 5.0 * 0.15625 * 3.26, 1e-9);
    // A sector is 32 systems along its axis.
    EXPECT_NEAR(helmGridDistance(zero, zero, zero, zero, sector, zero), 32.0 * 0.15625 * 3.26, 1e-9);
}

// The steps form one sequence, because the spin rate is kept between calls. Held calls (event 0)
// give 2, 7 and 12, a rise of 5 each time, whichever way the map turns. The release (event 1)
// gives 0 and puts the rate back, so the next hold starts at 2 again. Reordering the rows changes
// the expected numbers.
TEST(NavUtilities, ScrollMapSpinsFasterWhileHeldAndStopsOnRelease)
{
    starmapReset();
    helmScrollMap(0, 1);  // back to the first step
    struct Step {
        int direction, event;
        float x, y;
    };
    // Directions 0 and 1 turn about y, 2 and 3 about x, and a hold on one axis clears the other.
    // Direction 4 is none of these and leaves the spin as the row before set it.
    const Step steps[] = {{0, 0, 0.0f, -2.0f}, {3, 0, 7.0f, 0.0f}, {2, 0, -12.0f, 0.0f}, {2, 1, 0.0f, 0.0f},
                          {1, 0, 0.0f, 2.0f},  {4, 0, 0.0f, 2.0f}};
    for (const Step& s : steps) {
        helmScrollMap(s.direction, s.event);
        float x = 0.0f;
        float y = 0.0f;
        starmapGetSpin(&x, &y);
        EXPECT_FLOAT_EQ(x, s.x) << s.direction << "/" << s.event;
        EXPECT_FLOAT_EQ(y, s.y) << s.direction << "/" << s.event;
    }
    // The held rate outlives this test, so a last release puts it back to the first step.
    helmScrollMap(0, 1);
}

// The expected counts fit pieces of 250000 with the last piece left out: 600000 makes three pieces
// and returns 2, 250001 makes two and returns 1. Exactly 250000 is a single piece and returns 0,
// as does a line of no length.
TEST(NavUtilities, CourseLineLeavesOutItsLastSegment)
{
    std::vector<uint8_t> pixels(64 * 64);
    Viewport* view = viewportNew(pixels.data(), 0, 0, 64, 64, 64, nullptr, 32, 32, 1.0f, 1.0f, 1.0f, 1e7f, 0.5f,
                                 0.0f);
    ASSERT_NE(view, nullptr);
    Object3D* eye = objNew();
    objSetPosition(eye, 0.0f, 0.0f, -1000.0f);
    // The camera is attached and the view made current before polySetupCamera, which takes no
    // arguments and so has to find both already in place.
    viewportSetCamera(view, eye);
    viewportSetCurrent(view);
    polySetupCamera();
    Ship ship{};
    const Vec3 from{0.0f, 0.0f, 0.0f};
    // The same length returns 2 once a station ship is set, so the 0 here comes from the missing
    // ship and not from the line.
    EXPECT_EQ(helmDrawCourseLine3D(from, Vec3{600000.0f, 0.0f, 0.0f}), 0) << "no station ship";
    stationShip = &ship;
    struct Case {
        float length;
        int segments;
    };
    const Case cases[] = {{600000.0f, 2}, {500000.0f, 1}, {250000.0f, 0}, {250001.0f, 1}, {0.0f, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(helmDrawCourseLine3D(from, Vec3{0.0f, c.length, 0.0f}), c.segments) << c.length;
    }
    // The pointer refers to a local ship and must not outlive it. The view likewise stops being
    // current and lets go of its camera before either of them is freed.
    stationShip = nullptr;
    viewportSetCurrent(nullptr);
    viewportClearCamera(view);
    viewportFree(view);
    objFree(eye);
}

// ---- The screen on a fixture ship ----

constexpr uint8_t kScanEscape = 1;

// What the running test wants done, called with the pass number. It is empty outside run(), and
// the task then just ticks the regions and counts.
std::function<void(int)> g_script;
int g_pass = 0;

// Runs as a background task while the station loop waits for input, which lets a test act from
// inside a call that has not returned yet. After 300 passes it leaves the stations by itself, so a
// script that fails to close the screen ends in failed checks rather than a hang.
void task()
{
    ++g_pass;
    windowRegionsTick();
    if (g_script) {
        g_script(g_pass);
    }
    if (g_pass > 300) {
        stationLeaveForGood();
    }
}

// The release follows the press at once, so the key is not left held down for whatever reads the
// keyboard next.
void tap(uint8_t scan)
{
    host_keyboard_push(scan, 1);
    host_keyboard_push(scan, 0);
}

// Brings up a full-screen window, a ship and two systems, then hands the test's script to the
// background task. The station loop is entered through run(), and control comes back once the
// screen has ended, so results are checked after it and not in the script.
class HelmFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        windowRegionsOn();
        host_input_reset();
        app_state.active = 1;
        stationReset();
        starmapReset();
        keySetFireEnabled(1);
        g_pass = 0;
        g_script = nullptr;
        input_add_background_task(task);
        // Home (0, 0, 0) is current, Away (1, 0, 0) lies in the same sector.
        ASSERT_TRUE(spaceAllocQVSystems(2));
        place(0, "Home", 0);
        place(1, "Away", 1);
        const int zero[3] = {0, 0, 0};
        spaceSetCurrentLocation(zero, zero);
        ship = shipNew();
        ASSERT_NE(ship, nullptr);
        ship->race = 't';
        // The order starts at 2 so that the change to 1 made by the course button can be seen.
        ship->helmOrder = 2;
    }
    void TearDown() override
    {
        // The task goes first, so that no script or region tick can run while the things it uses
        // are being taken down.
        input_remove_background_task(task);
        g_script = nullptr;
        stationReset();
        starmapReset();
        // A test that frees the ship itself must set this pointer to null, or the ship would be
        // freed twice.
        if (ship != nullptr) {
            shipFree(ship);
        }
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceForgetLocation();
        testui::stop();
    }
    // Fills one row of the system table and enters it in the index under x * 32: Home gets key 0
    // and Away key 32. The row must be below the count given to spaceAllocQVSystems.
    static void place(int row, const char* name, int x)
    {
        QVSystem* s = spaceQVSystem(row);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->location = GalaxyLocation{{0, 0, 0}, {0, 0, 0}, {x, 0, 0}};
        s->warpInBody = -1;
        spaceSetSystemIndex(x * 32, row);
    }
    // The helm through the station loop; the script runs at every key read.
    void run(std::function<void(int)> script)
    {
        g_script = std::move(script);
        // A test may call run() more than once, and the restarted count lets each script wait for
        // its own pass 3.
        g_pass = 0;
        stationEnterHelm(ship);
        g_script = nullptr;
    }

    Ship* ship = nullptr;
};

using HelmStation = HelmFixture;

TEST_F(HelmStation, CursorStartsOnTheDestinationElseOnTheOwnSystem)
{
    // Static, so that the lambda can write it without a capture.
    static int first[3];
    run([](int pass) {
        // The equality makes the script act once, although the task keeps calling it until the
        // screen has closed.
        if (pass == 3) {
            std::memcpy(first, helmState().cursor, sizeof first);
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(first[0], 0);
    const int zero[3] = {0, 0, 0};
    const int away[3] = {1, 0, 0};
    warpSetDestination(ship, zero, zero, away, -1);
    static int second[3];
    static const QVSystem* record = nullptr;
    run([](int pass) {
        if (pass == 3) {
            std::memcpy(second, helmState().cursor, sizeof second);
            record = helmState().cursorRecord;
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(second[0], 1);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "Away");
}

TEST_F(HelmStation, CursorStopsAtTheGridEdgesAndSetsTheDestination)
{
    static std::vector<int> xs;
    static int destination = -2;
    xs.clear();
    run([this](int pass) {
        if (pass == 3) {
            helmKey(331);  // left at x 0: ignored
            xs.push_back(helmState().cursor[0]);
            helmKey(328);  // up at y 0: ignored
            xs.push_back(helmState().cursor[1]);
            helmKey(333);
            xs.push_back(helmState().cursor[0]);
            const int* d = warpGetDestination(ship);
            // The destination is three triples in a row, the system's last, so index 6 is the
            // system's x: 1 for Away. It is read before the further key presses carry the cursor
            // past that system.
            destination = d != nullptr ? d[6] : -1;
            // Forty presses from x 1 would reach 41, but a sector has 32 systems along an axis, so
            // the cursor stops at 31.
            for (int i = 0; i < 40; ++i) {
                helmKey(333);
            }
            xs.push_back(helmState().cursor[0]);
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(xs, (std::vector<int>{0, 0, 1, 31}));
    EXPECT_EQ(destination, 1) << "a picked system becomes the warp destination";
}

TEST_F(HelmStation, EngageOnTheOwnCellLeavesTheScreenUpAndACourseButtonStaysDown)
{
    // The starting values 9 and -1 are ones the checks reject, so a script that never ran cannot
    // pass.
    static uint8_t leave_after_engage = 9;
    static int persue_down = -1;
    static int maintain_down = -1;
    run([this](int pass) {
        if (pass == 3) {
            helmOnButton(8, 1);  // Engage without a destination
            leave_after_engage = stationLeaveScreen;
            helmOnButton(10, 0);
            // The second press must not let the button up again: the course buttons act as a
            // group, where the chosen one stays down and the other is up.
            helmOnButton(10, 0);  // pressed twice
            persue_down = win_is_button_down(windowButtonGetId("Persue"));
            maintain_down = win_is_button_down(windowButtonGetId("Maintain"));
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(leave_after_engage, 0);
    EXPECT_EQ(ship->helmOrder, 1);
    EXPECT_EQ(persue_down, 1);
    EXPECT_EQ(maintain_down, 0);
}

TEST_F(HelmStation, EngageWithADestinationLeavesTheStations)
{
    run([](int pass) {
        if (pass == 3) {
            helmKey(333);  // onto Away
            helmOnButton(8, 1);
        }
    });
    // No Escape is tapped here, so a count under the task's limit shows that Engage itself ended
    // the loop.
    EXPECT_LT(g_pass, 300);
    EXPECT_EQ(stationScreenIsUp(), 0);
    EXPECT_EQ(stationEndLoop, 1);
}

TEST_F(HelmStation, SectorViewKeepsTheLastMapPictureAsTheSystemBackdrop)
{
    // The two pixels start out different, so the comparison fails if the script never reached pass
    // 60.
    static uint8_t backdrop_pixel = 0;
    static uint8_t window_pixel = 1;
    run([](int pass) {
        if (pass == 3) {
            helmOnButton(6, 0);  // System view
        } else if (pass == 60) {
            // Mark the map area, then go back: the mark is what the next zoom-in starts from.
            windowFillRect(kHelmMapX + 100, kHelmMapY + 100, 1, 1, 1.0f, 1.0f, 1.0f);
            // The window is 640 wide, so the mark is found at row * 640 + column. It is read
            // before the view changes and the map area may be drawn over.
            window_pixel = windowGetBuffer()[(kHelmMapY + 100) * 640 + kHelmMapX + 100];
            helmOnButton(7, 0);
            // The backdrop holds just the map square, so the same point is at (100, 100) without
            // the map's offset in the window.
            backdrop_pixel = helmState().backdrop.pixels[100 * kHelmMapSize + 100];
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(backdrop_pixel, window_pixel);
}

TEST_F(HelmStation, DeletedShipEndsTheScreenWithoutTouchingIt)
{
    static Ship* doomed = nullptr;
    doomed = ship;
    run([](int pass) {
        if (pass == 3) {
            helmKey(333);
            helmOnButton(8, 1);  // Engage pending ...
            // With the leave flag cleared, the screen is still up when the ship goes, which is the
            // case under test.
            stationLeaveScreen = 0;
            // The callbacks run while the ship is still valid memory. Freeing it first would hand
            // them a dangling pointer.
            shipCallDeleteCallbacks(doomed);  // ... but the ship goes first
            shipFree(doomed);
        }
    });
    ship = nullptr;  // freed inside the screen: nothing may read it after this
    EXPECT_EQ(stationScreenIsUp(), 0);
    EXPECT_EQ(helmState().ship, nullptr);
}

TEST_F(HelmStation, DeepSpaceHasNoOwnRecord)
{
    // No system was placed at x 7, so the ship's own position has no record to find.
    ship->system[0] = 7;
    // A non-null marker that is never dereferenced: the null checked at the end must have been
    // written by the script.
    static const QVSystem* own = reinterpret_cast<const QVSystem*>(1);
    run([](int pass) {
        if (pass == 3) {
            own = helmState().ownRecord;
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(own, nullptr);
}

// ---- Lists ----

using HelmLists = HelmFixture;

TEST_F(HelmLists, ObjectivePicksResolveOrDoNothing)
{
    // The rows are picked by the order in which they are added: 0 is lost, 1 is away, 2 is home.
    navObjectiveAdd(ship, "lost", "Nowhere", "Nowhere", kNavSystem, 0, 0, 0);
    navObjectiveAdd(ship, "away", "Away", "Away", kNavSystem, 0, 0, 0);
    navObjectiveAdd(ship, "home", "Home", "Home", kNavSystem, 0, 0, 0);
    static int after_lost = -2;
    static int after_away = -2;
    static bool home_cleared = false;
    static int texts = -1;
    run([this](int pass) {
        if (pass == 3) {
            texts = helmState().systemTextCount;
            helmOnObjectivePicked(0);
            after_lost = warpGetDestination(ship) != nullptr ? 1 : 0;
            // Away has to be picked before Home, since that gives Home a destination to clear.
            helmOnObjectivePicked(1);
            after_away = helmState().cursor[0];
            helmOnObjectivePicked(2);
            home_cleared = warpGetDestination(ship) == nullptr;
            helmOnObjectivePicked(7);  // no such row
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(texts, 3);
    EXPECT_EQ(after_lost, 0) << "an unresolved name does nothing";
    EXPECT_EQ(after_away, 1);
    EXPECT_TRUE(home_cleared) << "the own system clears the destination";
}

TEST_F(HelmLists, TypedPrefixShowsUntilTheTypeAheadEnds)
{
    static bool typing = false;
    static int cursor_while_typing = -1;
    static int cursor_after = -1;
    run([](int pass) {
        if (pass == 3) {
            textRegionKey(helmState().places, 'a', kTextKeyTyping);  // "Away"
            typing = helmTypeAhead();
            cursor_while_typing = helmState().cursor[0];
            // Ends the type-ahead by hand in place of waiting for it, so the test does not depend
            // on time.
            listFirePendingActivation(helmState().places);
            cursor_after = helmState().cursor[0];
            tap(kScanEscape);
        }
    });
    EXPECT_TRUE(typing);
    EXPECT_EQ(cursor_while_typing, 0) << "typing only shows the prefix";
    EXPECT_EQ(cursor_after, 1) << "the system is taken when the type-ahead ends";
}

// ---- Gauges ----

class HelmGauges : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        ship = shipNew();
        ship->race = 't';
        // With this top speed one slider position is worth one unit of speed, which keeps the
        // expected values whole.
        ship->maxVelocity = 154.0f;
        // The station loop is not run in these tests, so the ship is put into the helm's state by
        // hand for the gauge functions to find.
        helmState().ship = ship;
    }
    void TearDown() override
    {
        // The gauges are reached through the state, so they are freed before it is overwritten,
        // and the state drops its ship pointer before the ship is freed. Some tests build no
        // gauges or have already freed them, so helmFreeGauges must accept having none.
        helmFreeGauges();
        helmState() = HelmState{};
        shipFree(ship);
        testui::stop();
    }
    Ship* ship = nullptr;
};

TEST_F(HelmGauges, ImpulseSliderRunsFromFullAheadToReverse)
{
    struct Case {
        int value;
        float speed;
    };
    // The speed is 154 less the position: 177 gives -23 and the bottom, 200, gives -46. Position 0
    // is the top, full ahead.
    const Case cases[] = {{0, 154.0f}, {kHelmImpulseZero, 0.0f}, {200, -46.0f}, {177, -23.0f}};
    for (const Case& c : cases) {
        helmOnImpulseSlider(c.value);
        EXPECT_FLOAT_EQ(ship->velocity[2], c.speed) << c.value;
    }
}

TEST_F(HelmGauges, WithoutWarpOrImpulseTheGaugesStayAtRest)
{
    ship->maxVelocity = 0.0f;
    helmBuildGauges(ship);
    const HelmState& h = helmState();
    for (ScrollDevice* d : h.gauges) {
        ASSERT_NE(d, nullptr);
    }
    EXPECT_EQ(h.gauges[0]->position, 200) << "warp factor 0";
    EXPECT_EQ(h.gauges[1]->position, 200) << "no warp power";
    EXPECT_EQ(h.gauges[2]->position, kHelmImpulseZero);
    EXPECT_EQ(h.gauges[3]->position, kHelmImpulseZero);
    helmRefreshGaugeLimits();
    helmOnWarpPower(0);  // nothing to power
    // The top position would mean full ahead, but with a top speed of 0 the speed stays 0.
    helmOnImpulseSlider(0);
    EXPECT_FLOAT_EQ(ship->velocity[2], 0.0f);
    EXPECT_EQ(h.gauges[0]->low, 200) << "the warp slider cannot leave factor 0";
}

TEST_F(HelmGauges, ThermometerAtTheBottomSwitchesTheEngineOff)
{
    ship->impulse = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    ship->impulse->ship = ship;
    // The engine is switched on first, so the cleared flag below is the work of the call and not
    // the starting state.
    ship->impulse->flags |= kResOn;
    helmOnImpulsePower(kHelmImpulseZero);
    EXPECT_EQ(ship->impulse->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship->impulse), 0.0f);
    resourceFree(ship->impulse);
    // The engine was freed here, so the ship must not carry its old address into TearDown.
    ship->impulse = nullptr;
}

// The warp slider reaches only as far as the power the warp engine receives: without power a
// click on its track leaves it at factor 0, with power the same click moves it a page up and
// sets the ship's warp factor.
TEST_F(HelmGauges, WarpSliderReachFollowsTheWarpEnginesPower)
{
    ship->warp = resourceNew("Warp", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    ASSERT_NE(ship->warp, nullptr);
    ship->warp->ship = ship;
    // Warp 1 takes 100 units of power, whatever the crew and the damage.
    ResourceFunction& f = ship->warp->functions[kResFunctionOutput];
    f.olow = 0.0f;
    f.ohigh = 1.0f;
    f.phigh = 100.0f;
    f.crew = 1.0f;
    f.dhigh = 1.0f;
    f.mdhigh = 1.0f;
    // The power that reaches factor 10, the top of the slider, since 200 positions of 0.05 make
    // 10.
    const double unit = 10.0 * warpSpeedAtFactor(ship, 1.0);
    ASSERT_GT(unit, 0.0);
    helmBuildGauges(ship);
    ScrollDevice* slider = helmState().gauges[0];
    ASSERT_NE(slider, nullptr);
    struct Case {
        double power;  // share of full warp power received
        int low;       // highest reachable slider position
        int after;     // slider position after one click on the track above the thumb
    };
    // A share of 0.12 frees 0.12 * 200 = 24 positions, so the reach ends at 176. A click moves 8
    // positions, from 200 to 192, which lies within that reach; with no power the reach ends at
    // 200 and the click moves nothing.
    const Case cases[] = {{0.0, 200, 200}, {0.12, 176, 192}, {1.0, 0, 192}};
    for (const Case& c : cases) {
        // The limits and position of the case before are undone first, so that each row starts
        // from factor 0.
        scrollSetLimits(slider, -1, -1);
        scrollSetValue(slider, 200);
        ship->warp->currentPower = static_cast<float>(c.power * unit);
        // The reach is worked out from the power at this call, so the new power has to be set
        // before it.
        helmRefreshGaugeLimits();
        EXPECT_EQ(slider->low, c.low) << c.power;
        // The step times are cleared so that the click of the case before has no bearing on this
        // one.
        slider->stepTime = 0;
        slider->lastTime = 0;
        // Position 0 is at the top, so a click above the thumb is a negative step.
        scrollStep(slider, -slider->page);
        EXPECT_EQ(slider->position, c.after) << c.power;
        EXPECT_NEAR(shipGetWarpFactor(ship), (200 - c.after) * 0.05, 1e-6) << c.power;
    }
    helmFreeGauges();
    resourceFree(ship->warp);
    ship->warp = nullptr;
}

}  // namespace

}  // namespace helm_test
