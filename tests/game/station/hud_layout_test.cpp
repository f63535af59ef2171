#include "game/station/hud_layout.h"

#include "game/station/hud.h"
#include "game/station/hud_pictures.h"
#include "game/ship/ship.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};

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
    read("targetLeft = 3 10 20\n"
         "TARGETLEFT=3 11 21\r\n"
         "hudDialog = 16 1 1\n"    // polygon past 15
         "hudDialog = -1 1 1\n"
         "hudDialog = 0 1\n"       // too few fields
         " pipLeft = 0 5 5\n"      // leading white space is part of the key
         "; pipLeft = 0 5 5\n"
         "pipLeft 0 5 5\n"         // no '='
         "unknownKey = 0 5 5\n");
    EXPECT_EQ(hudLayoutPolygonCount(0), 4);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(hudLayoutPointCount(0, p), 0) << p;
    }
    ASSERT_EQ(hudLayoutPointCount(0, 3), 2);
    EXPECT_EQ(hudLayoutPoints(0, 3)[1].x, 11);
    EXPECT_EQ(hudLayoutPoints(0, 3)[1].y, 21);
    EXPECT_EQ(hudLayoutPolygonCount(12), 0);
    EXPECT_EQ(hudLayoutPolygonCount(8), 0);
    EXPECT_EQ(hudLayoutTotalPolygons(), 4);
    EXPECT_EQ(hudLayoutPolygonCount(-1), 0);
    EXPECT_EQ(hudLayoutPolygonCount(13), 0);

    // A polygon takes 16 points; the 17th is ignored.
    std::string many;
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
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        read(c.text);
        EXPECT_EQ(hudGetEntryRamp(c.slot)[c.index], c.pixel) << c.text << " [" << c.index << "]";
    }
    EXPECT_EQ(hudGetEntryRamp(-3), hudGetEntryRamp(0));
}

TEST_F(HudLayout, MissingFileLeavesNoPolygonsAndKeepsColours)
{
    read("targetRight = 0 1 1\nhudBkgColor = 255 0 0 1.0\n");
    hudLoadLayout("no_such_layout.sdf");
    EXPECT_EQ(hudLayoutTotalPolygons(), 0);
    EXPECT_FLOAT_EQ(hudGetBkgColor().r, 1.0f);
}

TEST_F(HudLayout, RaceSwitchLoadsTheRaceLayoutAndFolder)
{
    auto ship = std::make_unique<Ship>();
    ship->race = 'q';
    hudSwitchRace(nullptr);
    EXPECT_EQ(hudCurrentRace(), 't');
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 'q');
    EXPECT_STREQ(hudPicturesRaceFolder(), "qhud");
    // A letter outside the table loads nothing but becomes the current race.
    ship->race = 'x';
    hudLoadRacePictures("ohud");
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 'x');
    EXPECT_STREQ(hudPicturesRaceFolder(), "ohud");
    ship->race = 'T';
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 'T');
    EXPECT_STREQ(hudPicturesRaceFolder(), "");
    ship->race = 't';
    hudSwitchRace(ship.get());
    EXPECT_EQ(hudCurrentRace(), 't');
}

TEST_F(HudLayout, NoElementShowsWithoutAPlayerShip)
{
    for (int e = -1; e <= kHudElements; ++e) {
        EXPECT_EQ(hudElementVisible(e), 0) << e;
    }
}

}  // namespace
