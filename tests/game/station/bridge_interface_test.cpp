// The flight view's pass over the player's bridge-screen regions: the radar scope plots its
// blips into the 16-bit back buffer, by display style, only while its mode is switched on.
#include "engine/object.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_draw_levels.h"
#include "game/ship/ship_player.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};
constexpr int kBlipSlot = 76;
constexpr double kRange = 100000.0;  // scan range setting 2
// The radar region: 170 x 118 at (100, 100).
constexpr int kX = 100;
constexpr int kY = 100;

class BridgeInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.open(testtmp::freshDir("bridgeinterface"), {10}));
        hudSetRampFormat(kRgb565);
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        hudSetEntryColor(kBlipSlot, 1.0f, 1.0f, 1.0f, 1.0f);
        screen.clear();
        saved = shipGetDisplayFlags();
        shipSetDisplayFlags(0xFFFFFFFFu);
        player = testship::makeShip(10.0f);
        Resource* scanners = testship::addTop(player, "Scanners", 0.0f);
        scanners->flags |= kResOnline;
        scanners->efficiency = 1.0f;
        player->scanRange = 2;
        player->model = objNew();
        BridgeScreen* full = shipDefineScreen(player, "Fullview", nullptr);
        ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "scope", 0, kX, kY, 170, 118, nullptr), 1);
        ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "scope", 0, 0x1, 0, nullptr), 1);
        shipEnterScreen(full);
        shipSetPlayer(player);
        ASSERT_NE(cameraUpdateForShip(nullptr, player), nullptr);
        shipBlipsClear();
    }
    void TearDown() override
    {
        shipBlipsClear();
        cameraFree();
        objFree(player->model);
        player->model = nullptr;
        shipSetDisplayFlags(saved);
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        screen.close();
    }
    static void blip(double px, double py, double pz)
    {
        const float at[3] = {static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)};
        ASSERT_EQ(shipBlipAdd(at, kBlipSlot, 10.0f), 1);
    }
    uint16_t full() const { return static_cast<uint16_t>(hudGetEntryRamp(kBlipSlot)[255] & 0xFFFF); }
    uint16_t half() const { return static_cast<uint16_t>(hudGetEntryRamp(kBlipSlot)[127] & 0xFFFF); }

    hudtest::Screen screen;
    uint32_t saved = 0;
    Ship* player = nullptr;
};

// Scope (style 0): a blip half the range ahead and level sits straight above the centre; one
// below the plane hangs on a dim stalk with its head pair extending to the left.
TEST_F(BridgeInterface, ScopeBlipsStandOnStalksFromTheShipsPlane)
{
    player->radarStyle = 0;
    blip(0.0, 0.0, 0.5 * kRange);
    blip(0.0, -0.1 * kRange, -0.25 * kRange);
    shipDrawInterface();

    // Ahead: column w/2 = 85, row h/2 - h/4 = 29.5 -> 29; head pair to the right.
    EXPECT_EQ(screen.pixel(kX + 85, kY + 29), full());
    EXPECT_EQ(screen.pixel(kX + 86, kY + 29), full());
    EXPECT_EQ(screen.pixel(kX + 84, kY + 29), 0);
    // Behind and below: base row 59 + 14.75 -> 73, head row 73 + 5.9 -> 78.
    EXPECT_EQ(screen.pixel(kX + 85, kY + 73), half()) << "the stalk below the plane is dim";
    EXPECT_EQ(screen.pixel(kX + 85, kY + 76), half());
    EXPECT_EQ(screen.pixel(kX + 85, kY + 78), full());
    EXPECT_EQ(screen.pixel(kX + 84, kY + 78), full());
    EXPECT_EQ(screen.pixel(kX + 86, kY + 78), 0);
    EXPECT_EQ(screen.pixel(kX + 85, kY + 79), 0);
}

// Front hemisphere (style 1) and plan view (style 2), and blips out of range or behind.
TEST_F(BridgeInterface, HemisphereAndPlanViewsPlaceTheirBlips)
{
    struct Case {
        int style;
        double px, py, pz;
        int x, y;  // the centre pixel relative to the region, -1: not drawn
    };
    const Case cases[] = {
        {1, 0.0, 0.0, 0.5 * kRange, 115, 57},           // dead ahead: the hemisphere's centre
        {1, 0.3 * kRange, 0.0, 0.4 * kRange, 139, 57},  // 41 x 0.3 / 0.5 = 24.6 to the right
        {1, 0.0, 0.0, -0.5 * kRange, -1, -1},           // behind: the front half shows nothing
        {1, 0.0, 0.0, 1.5 * kRange, -1, -1},            // beyond the scan range
        {2, 0.5 * kRange, 0.1, 0.5 * kRange, 135, 37},  // plan: x 115 + 20.5, y 57 - 20.5
        {2, 0.0, 0.0, 1.2 * kRange, -1, -1},
    };
    for (const Case& c : cases) {
        screen.clear();
        shipBlipsClear();
        player->radarStyle = c.style;
        blip(c.px, c.py, c.pz);
        shipDrawInterface();
        if (c.x < 0) {
            // The range letter stands right of the blips' area.
            EXPECT_EQ(screen.inked(kX, kY, kX + 150, kY + 118), 0) << c.style << " " << c.pz;
        } else {
            EXPECT_EQ(screen.pixel(kX + c.x, kY + c.y), full()) << c.style << " " << c.px;
            EXPECT_EQ(screen.pixel(kX + c.x + 1, kY + c.y), half()) << c.style << " " << c.px;
        }
    }
}

// The range key steps the one scan-range setting that the scope reads: a blip 1.5 ranges of the
// medium setting ahead shows once the range is long, and not at point blank.
TEST_F(BridgeInterface, TheRangeKeyChangesWhatTheScopeShows)
{
    player->radarStyle = 1;
    blip(0.0, 0.0, 1.5 * kRange);
    const struct {
        int range;
        bool shown;
    } steps[] = {{2, false}, {3, true}, {0, false}};
    for (const auto& step : steps) {
        ASSERT_EQ(player->scanRange, step.range);
        screen.clear();
        shipDrawInterface();
        EXPECT_EQ(screen.pixel(kX + 115, kY + 57) == full(), step.shown) << "range " << step.range;
        shipCycleSensorRange(player);
    }
}

// Showing a screen makes its last region that may show the radar the radar region; a screen
// without one leaves none.
TEST_F(BridgeInterface, AScreenShownPicksItsLastRadarRegion)
{
    BridgeScreen* full = static_cast<BridgeScreen*>(player->screenSet->current);
    ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "rear", 0, 0, 0, 100, 100, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "rear", 0, 0x8000 | 0x1, 0, nullptr), 1);
    ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "icon", 0, 0, 0, 10, 10, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "icon", 0, 0x20000, 0, nullptr), 1);
    shipEnterScreen(full);
    EXPECT_EQ(shipGetRadarRegion(), &full->regions[1]);

    BridgeScreen* helm = shipDefineScreen(player, "Helm", nullptr);
    ASSERT_NE(helm, nullptr);
    shipEnterScreen(helm);
    EXPECT_EQ(shipGetRadarRegion(), nullptr);
}

// The region is drawn only while its mode is among the display switches and the camera sits on
// the player's ship.
TEST_F(BridgeInterface, SwitchedOffOrLookingFromElsewhereDrawsNothing)
{
    player->radarStyle = 0;
    blip(0.0, 0.0, 0.5 * kRange);
    shipSetDisplayFlags(0xFFFFFFFFu & ~0x1u);
    shipDrawInterface();
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);

    shipSetDisplayFlags(0xFFFFFFFFu);
    cameraFree();
    shipDrawInterface();
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);
}

// The gunnery radar, 242 x 68 at (100, 300): a strip of 200 bearings from x + 21 (aft at both
// edges, ahead in the middle) and 60 rows of elevation from y + 4. It shows only in the gunnery
// view, where the scope gives way to it; the view's box wraps across the strip's edges.
TEST_F(BridgeInterface, TheGunneryRadarPlacesBlipsByBearingAndWrapsTheViewBox)
{
    constexpr int kBoxSlot = 30;
    constexpr int gx = 100;
    constexpr int gy = 300;
    hudSetEntryColor(kBoxSlot, 1.0f, 0.0f, 0.0f, 1.0f);
    const uint16_t box = static_cast<uint16_t>(hudGetEntryRamp(kBoxSlot)[255] & 0xFFFF);
    ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "gun", 0, gx, gy, 242, 68, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "gun", 0, 0x800000, 0, nullptr), 1);
    shipEnterScreen(static_cast<BridgeScreen*>(player->screenSet->current));
    player->radarStyle = 1;
    blip(0.0, 0.0, 0.5 * kRange);                     // ahead: column 100, row 30
    blip(0.5 * kRange, 0.0, 0.0);                     // starboard: column 150
    blip(0.0, 0.26 * kRange, 0.43 * kRange);          // 31 degrees up: row 19.6 -> 19
    blip(0.0, 0.0, 1.2 * kRange);                     // out of range
    player->viewAngles[0] = 1.5707964f;               // the view looks to starboard
    player->viewAngles[1] = 0.0f;

    shipDrawInterface();
    EXPECT_EQ(screen.inked(gx, gy, gx + 242, gy + 80), 0) << "not in the gunnery view";
    EXPECT_EQ(screen.pixel(kX + 115, kY + 57), full()) << "the scope shows meanwhile";

    player->flags2 |= kShip2GunneryView;
    screen.clear();
    shipDrawInterface();
    EXPECT_EQ(screen.inked(kX, kY, kX + 170, kY + 118), 0) << "the scope gives way";
    struct Pixel {
        const char* what;
        int column, row;
        uint16_t value;
    };
    const Pixel expected[] = {
        {"ahead", 100, 30, full()},
        {"ahead, its arm", 101, 30, half()},
        {"above, 31 degrees", 100, 19, full()},
        {"the box's centre (starboard)", 150, 30, box},
        {"its top edge", 150 + 29, 21, box},
        {"its side", 150 - 29, 30, box},
        {"outside it", 150 + 31, 21, 0},
    };
    for (const Pixel& p : expected) {
        EXPECT_EQ(screen.pixel(gx + 21 + p.column, gy + 4 + p.row), p.value) << p.what;
    }

    // Looking nearly aft the box (columns 167 .. 225 of the 200) comes back in at the left edge.
    player->viewAngles[0] = 3.0415927f;
    screen.clear();
    shipDrawInterface();
    EXPECT_EQ(screen.pixel(gx + 21 + 180, gy + 4 + 21), box);
    EXPECT_EQ(screen.pixel(gx + 21 + 10, gy + 4 + 21), box) << "wrapped to the left edge";
    EXPECT_EQ(screen.pixel(gx + 21 + 210, gy + 4 + 21), 0) << "nothing past the right edge";
}

// The picture-in-picture region marks the corners of the box the target is drawn into (25 in at
// the sides and 4 at top and bottom of a 150 x 108 region at (300, 200)); without a target the
// region shows nothing.
TEST_F(BridgeInterface, TheTargetPictureBoxGetsCornerMarks)
{
    hudSetEntryColor(7, 1.0f, 1.0f, 1.0f, 1.0f);
    const uint16_t mark = static_cast<uint16_t>(hudGetEntryRamp(7)[255] & 0xFFFF);
    ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "pip", 0, 300, 200, 150, 108, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "pip", 0, 0x100000, 0, nullptr), 1);
    shipEnterScreen(static_cast<BridgeScreen*>(player->screenSet->current));
    player->radarStyle = 0;

    shipDrawInterface();
    EXPECT_EQ(screen.inked(300, 200, 450, 308), 0) << "no target";

    Ship* target = testship::makeShip(10.0f);
    target->flags2 |= kShip2Celestial;  // always seen well enough for the picture
    player->targetShip = target;
    player->targetKind = 1;
    screen.clear();
    shipDrawInterface();
    for (const auto& corner : {std::pair{325, 204}, std::pair{424, 204}, std::pair{424, 303}, std::pair{325, 303}}) {
        EXPECT_EQ(screen.pixel(corner.first, corner.second), mark) << corner.first << ", " << corner.second;
    }
    EXPECT_EQ(screen.inked(300, 200, 450, 308), 20) << "three pixels along each edge at each corner";
    player->targetShip = nullptr;
    player->targetKind = 0;
}

// The message box stands in the screen's dialog region; a screen without one keeps the box at
// (200, 360).
TEST_F(BridgeInterface, TheMessageBoxFollowsTheScreensDialogRegion)
{
    hudSetFont(110);
    hudSetEntryColor(7, 1.0f, 1.0f, 1.0f, 1.0f);
    hudMessageAdd("WWWW", "WWWW", -1.0f, 0);
    const auto inFixedBox = [&] { return screen.inked(200, 360, 440, 424); };

    hudDrawOverlay();
    EXPECT_GT(inFixedBox(), 0) << "no dialog region";

    ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "dialog", 0, 300, 20, 200, 60, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "dialog", 0, 0x4000000, 0, nullptr), 1);
    screen.clear();
    hudDrawOverlay();
    EXPECT_EQ(inFixedBox(), 0);
    EXPECT_GT(screen.inked(300, 20, 500, 80), 0);
    hudMessagesFree();
}

}  // namespace
