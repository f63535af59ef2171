/*
 * Feeds small pieces of layout text to the HUD layout reader and checks the polygons, textures,
 * colours and entry ramps it stores, then checks which race's layout is in force and which
 * elements show. The HUD state is global, so the base fixture clears the polygons and two of the
 * colours before each test, and a test then builds its state through read(). The second fixture
 * adds a player ship, a target, scanners and two screens, and compares the visible elements as a
 * bit mask. Its tear-down has to undo the global player, messages and display flags, since other
 * tests expect to start without them.
 */
#include "game/station/hud_layout.h"

#include "game/station/hud.h"
#include "game/station/hud_pictures.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_player.h"
#include "tests/game/ship/power_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace hud_layout_test {

namespace {

// Shift and largest value for red, green and blue in turn; the ramp pixels expected below are
// packed the same way.
constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};

// Entry ramps are not reset here, so a test must write a slot before it reads that slot's ramp.
// The colours are set apart from the polygons because loading a layout can drop the polygons and
// leave the colours standing.
class HudLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        hudSetRampFormat(kRgb565);
        hudLayoutClear();
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        hudSetBkgColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    static void read(const std::string& text) { hudLayoutReadText(text.data(), text.size()); }
};

TEST_F(HudLayout, PointLinesGrowPolygonCountsWithinLimits)
{
    // Only the first two lines are accepted: keys match whatever their case, the blanks around '='
    // are optional and a carriage return does no harm. Both name polygon 3 of element 0, so they
    // become its points 0 and 1, (10, 20) and (11, 21).
    read("targetLeft = 3 10 20\n"
         "TARGETLEFT=3 11 21\r\n"
         "hudDialog = 16 1 1\n"  // polygon past 15
         "hudDialog = -1 1 1\n"
         "hudDialog = 0 1\n"   // too few fields
         " pipLeft = 0 5 5\n"  // leading white space is part of the key
         "; pipLeft = 0 5 5\n"
         "pipLeft 0 5 5\n"  // no '='
         "unknownKey = 0 5 5\n");
    // The count is the highest polygon number used plus one, so polygon 3 alone gives 4 and leaves
    // 0 to 2 as empty polygons. The total further down counts those empty ones too.
    EXPECT_EQ(hudLayoutPolygonCount(0), 4);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(hudLayoutPointCount(0, p), 0) << p;
    }
    ASSERT_EQ(hudLayoutPointCount(0, 3), 2);
    EXPECT_EQ(hudLayoutPoints(0, 3)[1].x, 11);
    EXPECT_EQ(hudLayoutPoints(0, 3)[1].y, 21);
    // Elements 12 and 8 are the ones hudDialog and pipLeft would have filled, so zero shows that
    // their malformed lines left nothing behind.
    EXPECT_EQ(hudLayoutPolygonCount(12), 0);
    EXPECT_EQ(hudLayoutPolygonCount(8), 0);
    EXPECT_EQ(hudLayoutTotalPolygons(), 4);
    // Valid elements run from 0 to 12; a number on either side reads as zero polygons.
    EXPECT_EQ(hudLayoutPolygonCount(-1), 0);
    EXPECT_EQ(hudLayoutPolygonCount(13), 0);

    // A polygon takes 16 points; the 17th is ignored.
    std::string many;
    // Each point's x is its own index, so finding 15 in the last place shows that the extra point
    // was dropped and did not overwrite an earlier one.
    for (int i = 0; i < 17; ++i) {
        many += "radarElite = 2 " + std::to_string(i) + " 0\n";
    }
    read(many);
    EXPECT_EQ(hudLayoutPointCount(5, 2), 16);
    EXPECT_EQ(hudLayoutPoints(5, 2)[15].x, 15);
}

TEST_F(HudLayout, LongLinesAreReadAsSeveralLines)
{
    // 79 characters are one read; the rest of the line is read as a line of its own.
    std::string line = "verbalBar = 0 1 2" + std::string(79 - 17, ' ') + "verbalBar = 1 3 4\n";
    read(line);
    EXPECT_EQ(hudLayoutPolygonCount(3), 2);
    EXPECT_EQ(hudLayoutPoints(3, 1)[0].x, 3);
}

TEST_F(HudLayout, TextureLinesNameMapsAndZeroLeavesThemEmpty)
{
    // A map name of "0" is stored as an empty string, and binding such a polygon reports 0. The
    // last line names polygon 16, one past the limit.
    read("pipLeftTexture = 0 0 0\n"
         "pipCenterTexture = 1 hudmap.pcx hudalpha.pcx\n"
         "pipCenterTexture = 16 x.pcx y.pcx\n");
    EXPECT_STREQ(hudLayoutTexture(8, 0)->colorMap, "");
    EXPECT_STREQ(hudLayoutTexture(8, 0)->alphaMap, "");
    EXPECT_EQ(hudBindPolygonTexture(8, 0), 0);
    EXPECT_STREQ(hudLayoutTexture(9, 1)->colorMap, "hudmap.pcx");
    EXPECT_STREQ(hudLayoutTexture(9, 1)->alphaMap, "hudalpha.pcx");
    EXPECT_EQ(hudBindPolygonTexture(-1, 0), 0);
    EXPECT_EQ(hudBindPolygonTexture(9, 16), 0);
    // A held handle is kept until the textures are reset.
    hudLayoutTexture(9, 1)->handle = 7;
    EXPECT_EQ(hudBindPolygonTexture(9, 1), 1);
    hudResetPolygonTextures();
    EXPECT_EQ(hudLayoutTexture(9, 1)->handle, 0u);
}

TEST_F(HudLayout, ColourLinesScaleAndClamp)
{
    // The first three fields are divided by 255 and the fourth is taken as it stands, then each is
    // clamped to 0..1: 300 becomes 1, -5 becomes 0, 128 becomes 0.502 and the alpha 2.5 becomes 1.
    // Had the short last line been accepted, red would read 1/255 instead of 1.
    read("hudBkgColor = 300 -5 128 2.5\n"
         "hudTextureSettings = 255 0 51 0.5\n"
         "hudTextureSettings = 1 2 3\n");  // too few fields: skipped
    const HudRgba bkg = hudGetBkgColor();
    EXPECT_FLOAT_EQ(bkg.r, 1.0f);
    EXPECT_FLOAT_EQ(bkg.g, 0.0f);
    EXPECT_NEAR(bkg.b, 0.502f, 0.0005f);
    EXPECT_FLOAT_EQ(bkg.a, 1.0f);
    const HudRgba tex = hudGetBlend();
    EXPECT_FLOAT_EQ(tex.r, 1.0f);
    EXPECT_NEAR(tex.b, 0.2f, 0.0005f);
    EXPECT_FLOAT_EQ(tex.a, 0.5f);
}

TEST_F(HudLayout, EntryRampsRunFromTheBlendColourInRgb565)
{
    struct Case {
        const char* text;
        int slot;
        int index;
        uint32_t pixel;
    };
    // The expected values fit a step of index/256 rounded down: for white, 31 * 255 / 256 gives 30
    // and 63 * 255 / 256 gives 62, while index 128 gives 15 and 31. At half strength red ends at
    // 31 * 127 / 256, which is 15.
    const Case cases[] = {
        // Black blend to white at full strength: 255 is just under white.
        {"hudEntryColor = 5 255 255 255 1.0\n", 5, 0, 0x0000},
        {"hudEntryColor = 5 255 255 255 1.0\n", 5, 255, (30u << 11) | (62u << 5) | 30u},
        {"hudEntryColor = 5 255 255 255 1.0\n", 5, 128, (15u << 11) | (31u << 5) | 15u},
        // Half strength stops the ramp part-way: h = 127.
        {"hudEntryColor = 6 255 0 0 0.5\n", 6, 255, 15u << 11},
        // A slot out of range lands in slot 0.
        {"hudEntryColor = 102 0 255 0 1.0\n", 0, 255, 62u << 5},
        // The blend colour of a later line does not touch an earlier ramp, only later ones.
        {"hudEntryColor = 7 0 0 0 1.0\nhudBlendColor = 255 255 255\n", 7, 0, 0x0000},
        {"hudBlendColor = 0 0 255\nhudEntryColor = 8 0 0 0 1.0\n", 8, 0, 30u},
    };
    for (const Case& c : cases) {
        // Two of the cases change the blend colour, which would otherwise carry over into the next
        // case's ramp.
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        read(c.text);
        EXPECT_EQ(hudGetEntryRamp(c.slot)[c.index], c.pixel) << c.text << " [" << c.index << "]";
    }
    EXPECT_EQ(hudGetEntryRamp(-3), hudGetEntryRamp(0));
}

TEST_F(HudLayout, MissingFileLeavesNoPolygonsAndKeepsColours)
{
    // The polygon is there to be lost: the load must drop it even though the file cannot be
    // opened, while the red background survives.
    read("targetRight = 0 1 1\nhudBkgColor = 255 0 0 1.0\n");
    hudLoadLayout("no_such_layout.sdf");
    EXPECT_EQ(hudLayoutTotalPolygons(), 0);
    EXPECT_FLOAT_EQ(hudGetBkgColor().r, 1.0f);
}

TEST_F(HudLayout, RaceSwitchLoadsTheRaceLayoutAndFolder)
{
    auto ship = std::make_unique<Ship>();
    ship->race = 'q';
    // With no ship at all the race falls back to 't'.
    hudSwitchRace(nullptr);
    EXPECT_EQ(hudCurrentRace(), 't');
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 'q');
    EXPECT_STREQ(hudPicturesRaceFolder(), "qhud");
    // A letter outside the table loads nothing but becomes the current race.
    ship->race = 'x';
    // The folder is changed by hand from "qhud" so that finding "ohud" afterwards proves the
    // switch left the pictures alone.
    hudLoadRacePictures("ohud");
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 'x');
    EXPECT_STREQ(hudPicturesRaceFolder(), "ohud");
    // The capital is recognised, since the folder changes to the empty name, yet the current race
    // keeps the letter as the ship gave it.
    ship->race = 'T';
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 'T');
    EXPECT_STREQ(hudPicturesRaceFolder(), "");
    ship->race = 't';
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 't');
    // A ship without a "Race:" line keeps the layout and pictures in force (the view is never
    // left without its HUD), and the next ship of a race switches to that race's.
    read("targetLeft = 0 1 1\ntargetLeft = 0 5 1\ntargetLeft = 0 5 5\n");
    const int polygons = hudLayoutTotalPolygons();
    ASSERT_GT(polygons, 0);
    ship->race = '\0';
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), '\0');
    EXPECT_EQ(hudLayoutTotalPolygons(), polygons);
    EXPECT_STREQ(hudPicturesRaceFolder(), "");
    ship->race = 'q';
    hudSwitchRace(ship.get());
    EXPECT_STREQ(hudPicturesRaceFolder(), "qhud");
}

TEST_F(HudLayout, NoElementShowsWithoutAPlayerShip)
{
    // Starts one below the first element and ends one past the last, so both out-of-range numbers
    // are checked as well.
    for (int e = -1; e <= kHudElements; ++e) {
        EXPECT_EQ(hudElementVisible(e), 0) << e;
    }
}

}  // namespace

// ---- Which elements show ----

namespace {

class HudVisibility : public HudLayout {
protected:
    void SetUp() override
    {
        HudLayout::SetUp();
        saved = shipGetDisplayFlags();
        player = testship::makeShip(10.0f);
        target = testship::makeShip(10.0f);
        scanners = testship::addTop(player, "Scanners", 0.0f);
        scanners->flags |= kResOnline;
        scanners->efficiency = 1.0f;
        shipDefineScreen(player, "Fullview", nullptr);
        shipDefineScreen(player, "Helm", nullptr);
        shipSetPlayer(player);
        hudMessagesFree();
    }
    void TearDown() override
    {
        hudMessagesFree();
        shipSetDisplayFlags(saved);
        // The global player is cleared before the ships are freed, so it is not left pointing at a
        // freed ship.
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
    }
    int shownMask() const
    {
        int mask = 0;
        for (int e = 0; e < kHudElements; ++e) {
            // Relies on hudElementVisible returning exactly 0 or 1; any other value would spill
            // into the bits of other elements. Elements 0 and 3 alone give 1 + 8 = 9.
            mask |= hudElementVisible(e) << e;
        }
        return mask;
    }

    uint32_t saved = 0;
    Ship* player = nullptr;
    Ship* target = nullptr;
    Resource* scanners = nullptr;
};

int bits(std::initializer_list<int> elements)
{
    int mask = 0;
    for (int e : elements) {
        mask |= 1 << e;
    }
    return mask;
}

TEST_F(HudVisibility, ElementsFollowTheSwitchesAndTheShipsState)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int radar;
        int range;
        bool gunnery;
        int target;  // 0 none, 1 a ship, 2 a celestial body
        bool blind;
        bool message;
        const char* screen;
        int shown;
    };
    const uint32_t all = 0xFFFFFFFFu;
    // With all switches on in the full view, 0, 3 and 11 stay up whatever the other columns say. A
    // target adds 1, or 2 for a celestial body while the scanners work. Radar style 0 shows 5 and
    // the others 6, range 4 shows neither, and style 1 at range 1 swaps 8 for 7 and 9. The gunnery
    // view puts 10 in place of 5 and 8.
    const Case cases[] = {
        {"no target", all, 0, 1, false, 0, false, false, "Fullview", bits({0, 3, 5, 11})},
        {"ship target", all, 0, 1, false, 1, false, false, "Fullview", bits({0, 1, 3, 5, 8, 11})},
        {"body, scanners up", all, 0, 1, false, 2, false, false, "fullVIEW", bits({0, 2, 3, 5, 8, 11})},
        {"body, scanners blind", all, 0, 1, false, 2, true, false, "Fullview", bits({0, 1, 3, 5, 8, 11})},
        {"bore-sight", all, 1, 1, false, 1, false, false, "Fullview", bits({0, 1, 3, 6, 7, 9, 11})},
        {"radar mode 2", all, 2, 1, false, 1, false, false, "Fullview", bits({0, 1, 3, 6, 8, 11})},
        {"range 4", all, 1, 4, false, 1, false, false, "Fullview", bits({0, 1, 3, 8, 11})},
        {"gunnery view", all, 0, 1, true, 1, false, false, "Fullview", bits({0, 1, 3, 10, 11})},
        {"message up", all, 0, 1, false, 0, false, true, "Fullview", bits({0, 3, 5, 11, 12})},
        {"radar switch only", 0x1, 0, 1, false, 1, false, true, "Fullview", bits({5})},
        {"message switch only", 0x4000000, 0, 1, false, 1, false, true, "Fullview", bits({12})},
        {"switches off", 0, 0, 1, false, 1, false, true, "Fullview", 0},
        {"another screen", all, 0, 1, false, 1, false, true, "Helm", 0},
    };
    // The same ships serve all rows, so each pass must set every input again, including the ones a
    // row leaves at zero.
    for (const Case& c : cases) {
        shipSetDisplayFlags(c.flags);
        player->radarStyle = c.radar;
        player->scanRange = c.range;
        player->flags2 = c.gunnery ? uint32_t{kShip2GunneryView} : 0u;
        // A body is a ship with the celestial flag; targetKind is 1 for both, so only this flag
        // tells the two rows apart.
        target->flags2 = c.target == 2 ? uint32_t{kShip2Celestial} : 0u;
        player->targetKind = c.target != 0 ? 1 : 0;
        player->targetShip = c.target != 0 ? target : nullptr;
        player->target = player->targetShip;
        scanners->efficiency = c.blind ? 0.2f : 1.0f;
        // Emptied first, or the message of an earlier row would still show element 12 in this one.
        hudMessagesFree();
        if (c.message) {
            hudMessageAdd("t", "b", -1.0f, 1);
        }
        player->screenSet->current = shipFindScreen(player, c.screen);
        EXPECT_EQ(shownMask(), c.shown) << c.what;
    }
}

// After the player's ship died its watcher is the player's ship, on a "Fullview" screen of its
// own: its view keeps the messages (the defeat notice among them) and no empty panel of the ship.
TEST_F(HudVisibility, TheDeathObserverShowsOnlyTheMessages)
{
    // All switches on and a ship targeted would show 0, 1, 3, 5, 8 and 11 for a living player, so
    // the empty mask below comes from the observer and not from the set-up.
    shipSetDisplayFlags(0xFFFFFFFFu);
    player->targetKind = 1;
    player->targetShip = target;
    player->target = target;
    player->screenSet->current = shipFindScreen(player, "Fullview");
    shipPlayerDied(player, 1);
    Ship* observer = shipGetPlayer();
    ASSERT_NE(observer, nullptr);
    ASSERT_EQ(observer, shipGetObserver());
    EXPECT_EQ(shownMask(), 0) << "no message up";
    hudMessageAdd("t", "b", -1.0f, 1);
    EXPECT_EQ(shownMask(), bits({12}));
}

}  // namespace

}  // namespace hud_layout_test
