// The bridge hot-spot panel on a fixture ship: the missing picture, hot spots scaled into regions,
// screen switching, the action targets matched without case, and the warp states.
#include "game/station/bridge.h"

#include "engine/engine.h"
#include "engine/clip.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/base/config.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ship/bridge_screen.h"

#include "game/ship/report.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_region.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/winmain.h"
#include "zwk/mouse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using testui::pixel;

int g_actions = 0;

void count_action(Region*, int, int)
{
    ++g_actions;
}

void set_text(char* field, const char* text)
{
    std::strncpy(field, text, 31);
}

class BridgePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        mainInstallDriverServices();
        // Entry 1 red and 2 blue, the rest grey.
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 768; ++i) {
            palette[i] = static_cast<uint8_t>(i / 3);
        }
        const uint8_t red[3] = {252, 0, 0};
        const uint8_t blue[3] = {0, 0, 252};
        std::memcpy(&palette[3], red, 3);
        std::memcpy(&palette[6], blue, 3);
        ASSERT_EQ(color_build_table_from_palette(palette.data(), nullptr), 0);
        slot = windowCreate("bridge", 0, 0, 640, 480, 0, 0);
        ASSERT_GE(slot, 0);
        windowRegionsOn();
        testdebug::text.clear();
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        stationReset();
        bridgeReset();
        g_actions = 0;

        ship = shipNew();
        ASSERT_NE(ship, nullptr);
        ship->ownScreens.window = slot;
        ship->ownScreens.rect[2] = 640;
        ship->ownScreens.rect[3] = 480;
        // "Main": three hot spots along the top, 100 x 50 each; "Tactical": none.
        set_text(main.name, "Main");
        set_text(tactical.name, "Tactical");
        const char* targets[3] = {"tactical", "helm", "Bogus"};
        for (int i = 0; i < 3; ++i) {
            const int16_t x = static_cast<int16_t>(100 * i);
            const int16_t points[8] = {x, 0, static_cast<int16_t>(x + 100), 0, static_cast<int16_t>(x + 100), 50,
                                       x, 50};
            std::memcpy(corners[i], points, sizeof points);
            BridgeHotSpot& spot = spots[i];
            spot.points = corners[i];
            spot.pointCount = 4;
            std::snprintf(spot.name, sizeof spot.name, "spot%d", i);
            set_text(spot.target, targets[i]);
        }
        main.hotSpots = spots;
        main.hotSpotCount = 3;
        screens[0] = &main;
        screens[1] = &tactical;
        ship->ownScreens.screens = screens;
        ship->ownScreens.count = 2;
        ship->ownScreens.current = &main;
    }
    void TearDown() override
    {
        ship->ownScreens.screens = nullptr;
        ship->ownScreens.count = 0;
        ship->ownScreens.current = nullptr;
        shipFree(ship);
        stationReset();
        bridgeReset();
        debug_set_output(saved);
        testui::stop();
    }
    // The mouse onto a screen point of the bridge window, then a press and a release there.
    void click(int x, int y)
    {
        windowRegionDispatch(slot, x, y, 0);
        windowRegionDispatch(slot, x, y, MOUSE_LEFT_PRESSED);
        windowRegionDispatch(slot, x, y, MOUSE_LEFT_RELEASED);
    }

    int slot = -1;
    Ship* ship = nullptr;
    BridgeScreen main{};
    BridgeScreen tactical{};
    BridgeHotSpot spots[3]{};
    int16_t corners[3][8]{};
    void* screens[2]{};
    DebugOutputFn saved = nullptr;
};

TEST_F(BridgePanel, ScreenWithoutAPictureIsBlueCrossedByRedDiagonals)
{
    bridgeShowScreen(ship, nullptr);
    windowSelectIndex(slot);
    EXPECT_EQ(pixel(320, 100), 2);
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(639, 479), 1);
    EXPECT_EQ(pixel(639, 0), 1);
    EXPECT_EQ(pixel(0, 479), 1);
    EXPECT_EQ(bridgeShownShip(), ship);
    EXPECT_EQ(windowRegionExists("spot0"), 1);
    EXPECT_EQ(windowRegionExists("spot2"), 1);

    // A frame without a window draws into no other window.
    ASSERT_GE(windowCreate("other", 0, 0, 100, 100, 0, 0), 0);
    ASSERT_GE(windowSelect("other"), 0);
    ship->ownScreens.window = -1;
    bridgeShowScreen(ship, nullptr);
    EXPECT_STREQ(windowGetName(), "other");
    EXPECT_EQ(pixel(50, 10), 0);
}

// The station screens opened by a hot spot are left at their first key read.
void leave_station()
{
    stationRequestLeave();
}

TEST_F(BridgePanel, HotSpotsSwitchScreensWithoutTheActionHookAndMatchTargetsIgnoringCase)
{
    bridgeShowScreen(ship, nullptr);
    bridgeSetActionHook(count_action);
    click(50, 25);
    EXPECT_EQ(ship->ownScreens.current, &tactical) << "\"tactical\" names the screen \"Tactical\"";
    EXPECT_EQ(g_actions, 0);
    EXPECT_EQ(windowRegionExists("spot0"), 0) << "the new screen has no hot spots";

    ship->ownScreens.current = &main;
    bridgeSetActionHook(nullptr);
    bridgeShowScreen(ship, nullptr);
    app_state.active = 1;  // key reads wait while the application is inactive
    input_add_background_task(leave_station);
    click(150, 25);  // "helm": the weapons station
    input_remove_background_task(leave_station);
    EXPECT_EQ(stationGetCurrent(), kStationWeapons);
    EXPECT_EQ(stationScreenIsUp(), 0);
    click(250, 25);
    EXPECT_NE(testdebug::text.find("No interface control function for Bogus\n"), std::string::npos);
}

TEST_F(BridgePanel, WarpStatesStopActionsButNotScreenSwitches)
{
    for (const uint32_t warp : {0x800000u, 0x8000000u}) {
        ship->flags |= warp;
        ship->ownScreens.current = &main;
        stationCurrent = 0;
        testdebug::text.clear();
        bridgeShowScreen(ship, nullptr);
        click(150, 25);
        click(250, 25);
        EXPECT_EQ(stationGetCurrent(), 0) << std::hex << warp;
        EXPECT_EQ(testdebug::text.find("No interface control function"), std::string::npos);
        click(50, 25);
        EXPECT_EQ(ship->ownScreens.current, &tactical);
        ship->flags &= ~warp;
    }
}

TEST_F(BridgePanel, PushedFramesKeepTheBaseRegionsAway)
{
    EXPECT_EQ(shipPushInterface(ship, slot, 0, 0, 640, 480), 1);
    ship->screenSet->screens = screens;
    ship->screenSet->count = 2;
    ship->screenSet->current = &main;
    bridgeShowScreen(ship, nullptr);
    EXPECT_EQ(windowRegionExists("spot0"), 0) << "regions exist only while the base frame shows";
    for (int i = 1; i < kShipInterfaceFrames; ++i) {
        EXPECT_EQ(shipPushInterface(ship, -1, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(shipPushInterface(ship, -1, 0, 0, 0, 0), 0) << "at most five frames with the base";
    for (int i = 0; i < kShipInterfaceFrames; ++i) {
        EXPECT_EQ(shipPopInterface(ship), 1);
    }
    EXPECT_EQ(shipPopInterface(ship), 0);
    EXPECT_EQ(ship->screenSet, &ship->ownScreens) << "the base frame always stays";
    bridgeShowScreen(ship, nullptr);
    EXPECT_EQ(windowRegionExists("spot0"), 1);
}

// The hot spots name the ship they belong to: when the ship stops being the player's (the role
// cleared or given to another ship) they go, so a click cannot reach a ship that may be freed next.
TEST_F(BridgePanel, LosingThePlayersRoleTakesTheShipsHotSpotsAway)
{
    Ship* successor = shipNew();
    ASSERT_GE(windowCreate("other", 0, 0, 100, 100, 0, 0), 0);
    for (Ship* next : {static_cast<Ship*>(nullptr), successor}) {
        ASSERT_EQ(windowSelectIndex(slot), 1);
        shipShowBridgeScreen(ship, nullptr);
        ASSERT_EQ(shipGetPlayer(), ship);
        ASSERT_EQ(windowRegionExists("spot0"), 1);
        ASSERT_GE(windowSelect("other"), 0);

        shipSetPlayer(next);
        EXPECT_STREQ(windowGetName(), "other") << "the current window stays current";
        ASSERT_EQ(windowSelectIndex(slot), 1);
        EXPECT_EQ(windowRegionExists("spot0"), 0) << (next != nullptr ? "moved" : "cleared");
        EXPECT_EQ(windowRegionExists("spot2"), 0);
        click(50, 25);
        EXPECT_EQ(ship->ownScreens.current, &main);
    }
    shipSetPlayer(nullptr);
    shipFree(successor);
}

// A ship whose screen is all 3D view: showing it makes it the player's ship, gives its frame the
// current window and opens the view over the whole window; clearing the player's ship closes it.
TEST_F(BridgePanel, AFullViewScreenOpensTheViewUntilThePlayerShipIsCleared)
{
    Ship* flagship = shipNew();
    ASSERT_NE(shipDefineScreen(flagship, "Fullview", nullptr), nullptr);
    ASSERT_EQ(shipSetScreen3DView(flagship, "Fullview", nullptr, 0, 0, 640, 480), 1);
    ASSERT_EQ(windowSelectIndex(slot), 1);
    shipShowBridgeScreen(flagship, nullptr);
    EXPECT_EQ(shipGetPlayer(), flagship);
    EXPECT_EQ(flagship->ownScreens.window, slot);
    const Viewport* view = mainGet3DView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width, 640);
    EXPECT_EQ(view->height, 480);
    EXPECT_STREQ(mainGet3DViewName(), "bridge");

    shipSetPlayer(nullptr);
    EXPECT_EQ(mainGet3DView(), nullptr);
    shipFree(flagship);
}

// While a ship is being loaded (the loader holds the crew-report suppression on) a bridge view
// waits 50 ms on the timed events; a newer request replaces the waiting one, and a ship deleted
// meanwhile is not shown.
TEST_F(BridgePanel, ShowingWhileAShipLoadsWaitsFiftyMilliseconds)
{
    // The player's ship is whatever the test makes it here, not one an earlier test left.
    shipSetPlayer(nullptr);
    testclock::install(1000);
    timeReset();
    eventQueueInit();
    Ship* first = shipNew();
    Ship* second = shipNew();
    for (Ship* s : {first, second}) {
        ASSERT_NE(shipDefineScreen(s, "Fullview", nullptr), nullptr);
        ASSERT_EQ(shipSetScreen3DView(s, "Fullview", nullptr, 0, 0, 640, 480), 1);
    }
    ASSERT_EQ(windowSelectIndex(slot), 1);

    shipSetReportSuppression(1);
    shipShowBridgeScreen(first, nullptr);
    shipShowBridgeScreen(second, nullptr);
    EXPECT_EQ(shipGetPlayer(), nullptr) << "nothing is shown while the ship loads";
    shipSetReportSuppression(0);
    testclock::advance(49);
    eventQueueRun();
    EXPECT_EQ(shipGetPlayer(), nullptr);
    testclock::advance(1);
    eventQueueRun();
    EXPECT_EQ(shipGetPlayer(), second) << "the newer request replaced the first";
    shipSetPlayer(nullptr);

    shipSetReportSuppression(1);
    shipShowBridgeScreen(first, nullptr);
    shipSetReportSuppression(0);
    shipFree(first);
    testclock::advance(50);
    eventQueueRun();
    EXPECT_EQ(shipGetPlayer(), nullptr) << "a ship deleted while it waited is not shown";

    shipFree(second);
    eventQueueFree();
    testclock::uninstall();
}

// A bridge view asked for while a station screen is up asks the station to leave and is tried
// again every 50 ms, the newest ship remembered, until the station has gone: the warp-out view
// asked for from the helm shows once the helm closes.
TEST_F(BridgePanel, ShowingWhileAStationIsUpRetriesUntilItHasGone)
{
    shipSetPlayer(nullptr);
    testclock::install(1000);
    timeReset();
    eventQueueInit();
    Ship* first = shipNew();
    Ship* second = shipNew();
    for (Ship* s : {first, second}) {
        ASSERT_NE(shipDefineScreen(s, "Fullview", nullptr), nullptr);
        ASSERT_EQ(shipSetScreen3DView(s, "Fullview", nullptr, 0, 0, 640, 480), 1);
    }
    ASSERT_EQ(windowSelectIndex(slot), 1);

    stationScreenUp = 1;
    stationLeaveScreen = 0;
    shipShowBridgeScreen(first, nullptr);
    EXPECT_EQ(stationLeaveScreen, 1) << "the station is asked to leave";
    EXPECT_EQ(shipGetPlayer(), nullptr);
    shipShowBridgeScreen(second, nullptr);
    testclock::advance(50);
    eventQueueRun();
    EXPECT_EQ(shipGetPlayer(), nullptr) << "still up: tried again later";
    stationScreenUp = 0;
    testclock::advance(49);
    eventQueueRun();
    EXPECT_EQ(shipGetPlayer(), nullptr);
    testclock::advance(1);
    eventQueueRun();
    EXPECT_EQ(shipGetPlayer(), second) << "the newer request, once the station has gone";
    shipSetPlayer(nullptr);
    testclock::advance(200);
    eventQueueRun();
    EXPECT_EQ(shipGetPlayer(), nullptr) << "the request is forgotten once shown";

    stationLeaveScreen = 0;
    stationEndLoop = 0;
    shipFree(first);
    shipFree(second);
    eventQueueFree();
    testclock::uninstall();
}

// The 3D view's mask picture (the bridge in front of the view) is scaled to the view and laid over
// it when the screen shows; a view whose picture does not load has none.
TEST_F(BridgePanel, TheViewMaskIsScaledToTheViewAndDrawnOverIt)
{
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    // 40 x 30: a frame of grey 90 two pixels wide around a clear middle.
    std::vector<uint8_t> mask(40 * 30, 0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (x < 2 || y < 2 || x >= 38 || y >= 28) {
                mask[static_cast<size_t>(y * 40 + x)] = 90;
            }
        }
    }
    ASSERT_TRUE(testui::writePcx("mask.pcx", 40, 30, mask));
    Ship* flagship = shipNew();
    ASSERT_NE(shipDefineScreen(flagship, "Fullview", nullptr), nullptr);
    ASSERT_EQ(shipSetScreen3DView(flagship, "Fullview", "mask.pcx", 100, 100, 200, 150), 1);
    ASSERT_EQ(windowSelectIndex(slot), 1);
    shipShowBridgeScreen(flagship, nullptr);
    const Viewport* view = mainGet3DView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->mask, nullptr);
    ASSERT_EQ(view->width, 200);
    ASSERT_EQ(view->height, 150);
    ASSERT_NE(view->rows, nullptr);
    // Laid over the view's own buffer from its top-left corner, remapped to the palette in use
    // (grey 90 is the nearest the colour table offers).
    const int grey = view->rows[0][0];
    EXPECT_NEAR(grey, 90, 3) << "the frame's corner";
    EXPECT_EQ(view->rows[149][199], grey) << "the far corner of the scaled frame";
    EXPECT_EQ(view->rows[9][9], grey) << "two mask pixels scale to ten view pixels";
    EXPECT_NE(view->rows[75][100], grey) << "the clear middle shows the view";

    ASSERT_EQ(shipSetScreen3DView(flagship, "Fullview", "missing.pcx", 100, 100, 200, 150), 1);
    shipShowBridgeScreen(flagship, nullptr);
    ASSERT_NE(mainGet3DView(), nullptr);
    EXPECT_EQ(mainGet3DView()->mask, nullptr);
    shipSetPlayer(nullptr);
    shipFree(flagship);
    // The drawing code keeps the last view's offset: later suites draw from the corner again.
    polySetView(PolyView{});
}

}  // namespace

// The demo warship's bridge as shipped: its screen file read from the demo tree, each console's hot
// spot clicked in the middle opens its station (the "Helm" console the weapons station), and the
// viewscreen switches to the full view without opening any.
// The demo warship's bridge as shipped, its screen file read from the demo tree into a new ship
// beside a "Fullview" screen, the bridge current and drawn into the fixture's window.
Ship* demo_warship(int slot)
{
    // The resolver finds a screen file in the folder its name begins with, as the game's data.
    std::filesystem::create_directories("ships/warship");
    std::filesystem::copy_file(VH_SOURCE_DIR "/demo/ships/warship/warship_bridge.scs",
                               "ships/warship/warship_bridge.scs");
    Ship* warship = shipNew();
    if (warship == nullptr) {
        return nullptr;
    }
    shipLoadScreenFile(warship, "Bridge", "warship_bridge.scs");
    shipDefineScreen(warship, "Fullview", nullptr);
    shipSelectScreen(warship, "Bridge");
    warship->ownScreens.window = slot;
    warship->ownScreens.rect[2] = 640;
    warship->ownScreens.rect[3] = 480;
    const auto* bridge = static_cast<const BridgeScreen*>(warship->ownScreens.current);
    EXPECT_TRUE(bridge != nullptr && bridge->hotSpotCount == 11) << testdebug::text;
    return warship;
}

TEST_F(BridgePanel, TheDemoWarshipsConsolesOpenTheirStations)
{
    Ship* warship = demo_warship(slot);
    ASSERT_NE(warship, nullptr);

    struct Console {
        int x;
        int y;
        int station;
    };
    static constexpr Console kConsoles[] = {
        {90, 260, kStationWeapons},    {245, 260, kStationHelm},     {400, 260, kStationScience},
        {555, 260, kStationComm},      {90, 336, kStationEngineering}, {245, 336, kStationDamage},
        {400, 336, kStationSecurity},  {555, 336, kStationMedical},  {245, 412, kStationLibrary},
    };
    app_state.active = 1;  // key reads wait while the application is inactive
    input_add_background_task(leave_station);
    for (const Console& c : kConsoles) {
        stationCurrent = kStationSpace;
        bridgeShowScreen(warship, nullptr);
        click(c.x, c.y);
        EXPECT_EQ(stationGetCurrent(), c.station) << c.x << ", " << c.y;
        EXPECT_EQ(stationScreenIsUp(), 0);
        EXPECT_EQ(warship->ownScreens.current, shipFindScreen(warship, "Bridge"));
    }
    input_remove_background_task(leave_station);

    stationCurrent = kStationSpace;
    bridgeShowScreen(warship, nullptr);
    click(320, 120);
    EXPECT_EQ(warship->ownScreens.current, shipFindScreen(warship, "Fullview"));
    EXPECT_EQ(stationGetCurrent(), kStationSpace);
    EXPECT_EQ(testdebug::text.find("No interface control function"), std::string::npos) << testdebug::text;
    shipSetPlayer(nullptr);
    shipFree(warship);
}

// What the first key read of the history screen sees; it then leaves with Escape.
struct HistorySight {
    Ship* ship = nullptr;
    int requests = 0;
    bool taken = false;
};
HistorySight g_history;
constexpr int kEscape = 27;
void look_at_history()
{
    if (++g_history.requests == 1) {
        g_history.taken = g_history.ship->screenSet != &g_history.ship->ownScreens && mainIsPaused() != 0;
        input_push_code(kEscape);
    }
}

// The bridge's "History" console opens the message history over the bridge (the space screen
// taken, the game paused) and Escape brings the bridge back.
TEST_F(BridgePanel, HistoryConsoleOpensTheMessageHistory)
{
    Ship* warship = demo_warship(slot);
    ASSERT_NE(warship, nullptr);
    shipSetPlayer(warship);
    bridgeShowScreen(warship, nullptr);
    g_history = HistorySight{warship};
    app_state.active = 1;
    input_add_background_task(look_at_history);
    click(400, 412);
    input_remove_background_task(look_at_history);
    EXPECT_TRUE(g_history.taken) << "the history did not take the screen";
    EXPECT_GE(g_history.requests, 1);
    EXPECT_EQ(warship->screenSet, &warship->ownScreens);
    EXPECT_EQ(mainIsPaused(), 0);
    EXPECT_EQ(stationGetCurrent(), kStationSpace);
    shipSetPlayer(nullptr);
    shipFree(warship);
}
