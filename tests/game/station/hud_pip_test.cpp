// The target picture box: taken from the player's picture-in-picture region, and empty whenever
// the HUD would not show the target's picture.
#include "game/station/hudtarget.h"

#include "game/ship/bridge_screen.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "tests/game/ship/power_fixture.h"

#include <gtest/gtest.h>

namespace {

// Starts from a state in which the picture is shown: the player has a ship as target, working
// scanners and a screen with the regions "pip" and "bore". A test then changes one condition and
// reads the box again.
class HudPipBox : public ::testing::Test {
public:
    void SetUp() override
    {
        player = testship::makeShip(10.0f);
        target = testship::makeShip(10.0f);
        scanners = testship::addTop(player, "Scanners", 1.0f);
        scanners->flags |= kResOnline;
        ASSERT_NE(shipDefineScreen(player, "Fullview", nullptr), nullptr);
        ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "pip", 0, 505, 282, 114, 72, nullptr), 1);
        ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "pip", 0, 0x100000, 0, nullptr), 1);
        ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "bore", 0, 10, 20, 80, 40, nullptr), 1);
        ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "bore", 0, 0x80000, 0, nullptr), 1);
        // hudGetPipBox takes no ship and works on the player set here, so the screen and the
        // target must belong to this same ship.
        shipSetPlayer(player);
        // A celestial body is always seen at level 0.5.
        target->flags2 |= kShip2Celestial;
        player->targetKind = 1;
        player->targetShip = target;
        player->target = target;
        // The display flags are not held by a ship, so freeing the ships would not undo a changed
        // bit; TearDown puts this copy back.
        savedFlags = shipGetDisplayFlags();
    }
    void TearDown() override
    {
        shipSetDisplayFlags(savedFlags);
        // Cleared before the ships are freed, so that the player never points at a freed ship.
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
    }
    static void box(int out[4]) { hudGetPipBox(&out[0], &out[1], &out[2], &out[3]); }

    Ship* player = nullptr;
    Ship* target = nullptr;
    Resource* scanners = nullptr;
    uint32_t savedFlags = 0;
};

TEST_F(HudPipBox, TheBoxSitsInsideTheRegionOfTheRadarMode)
{
    struct Case {
        int radarStyle;
        int range;
        int expected[4];
    };
    // The box is the region less 25 pixels at each side and 4 at top and bottom. The large region
    // gives 505 + 25 = 530, 282 + 4 = 286, 114 - 50 = 64 and 72 - 8 = 64; the small one gives 35,
    // 24, 30 and 32.
    const Case cases[] = {
        {0, 1, {530, 286, 64, 64}},  // not Bore-Sight: the large region
        {1, 4, {530, 286, 64, 64}},  // Bore-Sight at the farthest range: the large region
        {1, 2, {35, 24, 30, 32}},    // Bore-Sight: the small region
    };
    for (const Case& c : cases) {
        player->radarStyle = c.radarStyle;
        player->scanRange = c.range;
        int b[4] = {-1, -1, -1, -1};
        box(b);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b[i], c.expected[i]) << c.radarStyle << " " << c.range << " #" << i;
        }
    }
    // The last case left Bore-Sight on, so 35 is the small region's left edge.
    int x = -1;
    hudGetPipBox(&x, nullptr, nullptr, nullptr);
    EXPECT_EQ(x, 35) << "missing outputs are skipped";
}

TEST_F(HudPipBox, EachConditionThatHidesThePictureEmptiesTheBox)
{
    struct Case {
        const char* why;
        // A plain function pointer cannot capture, so the fixture is passed in.
        void (*spoil)(HudPipBox&);
    };
    const Case cases[] = {
        {"gunnery view", [](HudPipBox& t) { t.player->flags2 |= kShip2GunneryView; }},
        {"pip switched off", [](HudPipBox&) { shipSetDisplayFlags(shipGetDisplayFlags() & ~0x80000u); }},
        {"target not a ship", [](HudPipBox& t) { t.player->targetKind = 2; }},
        {"no target", [](HudPipBox& t) { t.player->targetShip = nullptr; }},
        {"scanners off", [](HudPipBox& t) { t.scanners->flags &= ~kResOnline; }},
        {"player dying", [](HudPipBox& t) { t.player->flags |= kShipDying; }},
        {"no player", [](HudPipBox&) { shipSetPlayer(nullptr); }},
        {"no region for the mode",
         [](HudPipBox& t) {
             t.player->radarStyle = 1;
             // "bore" was added second, so it is region 1.
             static_cast<BridgeScreen*>(t.player->screenSet->current)->regions[1].validModes = 0;
         }},
    };
    for (const Case& c : cases) {
        // Builds fresh ships for each case, so one spoiled condition cannot hide the next.
        SetUp();
        int before[4] = {};
        box(before);
        ASSERT_GT(before[2], 0) << c.why;
        c.spoil(*this);
        int b[4] = {-1, -1, -1, -1};
        box(b);
        // The OR is 0 only if all four are 0; an output left at -1 would show.
        EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0) << c.why;
        TearDown();
    }
    // The loop ended with a TearDown, and gtest runs one more after the test, which needs a live
    // fixture.
    SetUp();
}

}  // namespace
