// Bridge screens read from a ship's ".scs" screen file in a patch folder: hot spots, the 3D view,
// the background, texts cut to their fields, lines that are skipped, and the first-screen choice.
#include "game/ship/bridge_screen.h"

#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test writes screen files into a patch folder for the ship "war", reads them through
// shipReadScreenLine or calls the functions behind it, and then looks at the ship's own screen
// list.
class BridgeScreenFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testtmp::freshDir("bridge_screen");
        // An empty file makes the ship's folder exist before the database is opened on it. The
        // tests add their .scs files later, and those are still found.
        testtmp::writeFile(dir / "patch" / "ships" / "war" / "keep.txt", "");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        ship = shipNew();
    }
    void TearDown() override
    {
        shipFree(ship);
        shipReleaseFreed();
        debug_set_output(saved);
        db_close_all();
    }
    // Has to be called before the line that names the file is read, as shipReadScreenLine loads it
    // at once.
    void put(const char* name, const std::string& text)
    {
        testtmp::writeFile(dir / "patch" / "ships" / "war" / name, text);
    }
    // The list holds untyped pointers, hence the cast. The index is not checked, so tests assert
    // the count first.
    BridgeScreen* screen(int i) const { return static_cast<BridgeScreen*>(ship->ownScreens.screens[i]); }

    std::filesystem::path dir;
    Ship* ship = nullptr;
    DebugOutputFn saved = nullptr;
};

TEST_F(BridgeScreenFile, LinesBuildTheScreenAndOddLinesAreSkipped)
{
    // Beside good lines the file has a comment, a carriage return before a line end, a line
    // without a space and an unknown keyword. None of these may stop the reading or end up in a
    // value.
    put("war_main.scs", "# the main bridge\n"
                        "background bridge.pcx\r\n"
                        "region door 10,10,100,10,100,100 Helm default.mdf 3\n"
                        "region stub 5,5,7\n"
                        "3d 0, 0, 320, 240, mask.pcx\n"
                        "nospaceonthisline\n"
                        "unknown 1 2 3\n");
    // The screen's name stands before the colon and its file after it; the space between them may
    // be missing, as another test shows.
    shipReadScreenLine(ship, "Main: war_main.scs");
    ASSERT_EQ(ship->ownScreens.count, 1);
    BridgeScreen* main = screen(0);
    EXPECT_EQ(ship->ownScreens.current, main) << "the first screen of an empty frame is current";
    EXPECT_STREQ(main->name, "Main");
    EXPECT_STREQ(main->picture, "bridge.pcx");

    ASSERT_EQ(main->hotSpotCount, 2);
    const BridgeHotSpot& door = main->hotSpots[0];
    EXPECT_STREQ(door.name, "door");
    ASSERT_EQ(door.pointCount, 3) << "a triangle";
    // Points are stored flat as x, y pairs: index 2 is the x of the second point and index 5 the y
    // of the third.
    EXPECT_EQ(door.points[2], 100);
    EXPECT_EQ(door.points[5], 100);
    EXPECT_STREQ(door.target, "Helm");
    EXPECT_STREQ(door.pointer, "default.mdf");
    EXPECT_EQ(door.pointerFrame, 3);
    // A pair list that stops on an item without its pair leaves the hot spot without an action.
    EXPECT_EQ(main->hotSpots[1].pointCount, 1);
    EXPECT_STREQ(main->hotSpots[1].target, "");

    ASSERT_NE(main->view, nullptr);
    EXPECT_EQ(main->view->w, 320);
    EXPECT_EQ(main->view->h, 240);
    EXPECT_STREQ(main->view->mask, "mask.pcx");
    EXPECT_STREQ(shipGetScreenName(ship), "Main");
}

// Calls the defining functions directly, with names, numbers and targets that a file could get
// wrong.
TEST_F(BridgeScreenFile, ScreensAreFoundIgnoringCaseAndNamesAreCut)
{
    const std::string longName(40, 'n');
    ASSERT_NE(shipDefineScreen(ship, "Helm", nullptr), nullptr);
    ASSERT_NE(shipDefineScreen(ship, longName.c_str(), longName.c_str()), nullptr);
    // "HELM" gives back the pointer of the existing "Helm", only with a new picture, so the count
    // stays at 2.
    EXPECT_EQ(shipDefineScreen(ship, "HELM", "helm.pcx"), screen(0)) << "an existing screen is redefined";
    ASSERT_EQ(ship->ownScreens.count, 2);
    EXPECT_STREQ(screen(0)->picture, "helm.pcx");
    // Name and picture keep the first 31 of the 40 characters.
    EXPECT_EQ(std::string(screen(1)->name), longName.substr(0, 31));
    EXPECT_EQ(std::string(screen(1)->picture), longName.substr(0, 31));
    EXPECT_EQ(shipSetScreen3DView(ship, "nowhere", nullptr, 0, 0, 640, 480), 0);
    // A file's largest numbers are held to the int range instead of overflowing as they are scaled.
    ASSERT_EQ(shipSetScreen3DView(ship, "Helm", nullptr, -2000000000, 2000000000, 2147483647, -2147483647 - 1), 1);
    EXPECT_LE(screen(0)->view->x, 0);
    EXPECT_GE(screen(0)->view->y, 0);
    EXPECT_GT(screen(0)->view->w, 0);
    EXPECT_LT(screen(0)->view->h, 0);
    EXPECT_EQ(shipSetHotSpotAction(ship, "Helm", "nospot", "Main", nullptr, 0), 0);

    // SelectScreen takes a screen that exists and leaves the choice alone otherwise.
    shipSelectFirstScreen(ship, longName.substr(0, 31).c_str());
    EXPECT_EQ(ship->ownScreens.current, screen(1));
    shipSelectFirstScreen(ship, "Fullview");
    EXPECT_EQ(ship->ownScreens.current, screen(1));
}

// A screen whose file is missing leaves a message, and the next line is still read as usual.
TEST_F(BridgeScreenFile, AMissingFileIsReportedAndLoadingGoesOn)
{
    shipReadScreenLine(ship, "Main: war_none.scs");
    EXPECT_NE(testdebug::text.find("Couldn't find screen definition file war_none.scs\n"), std::string::npos);
    put("war_full.scs", "3d 0,0,640,480\n");
    shipReadScreenLine(ship, "Fullview:war_full.scs");
    ASSERT_NE(shipFindScreen(ship, "fullview"), nullptr);
    EXPECT_EQ(shipFindScreen(ship, "fullview")->view->w, 640);
}

}  // namespace

namespace {

// Reads regions and the lines that give them modes, then searches the regions by mode. Lines
// naming an unknown region only leave messages.
TEST_F(BridgeScreenFile, InterfaceRegionsTakeTheirModesAndOptions)
{
    // An interface line gives name, value, then x, y, width and height, with an optional picture
    // at the end. The lines after it add modes to a region that must already be defined, so their
    // order in the file matters.
    put("war_full.scs", "interface radar 3 10,20,100,90,scope.pcx\n"
                        "interface pip 0 505,282,114,72\n"
                        "interface pip 1 0,0,5,5\n"  // a second definition is refused
                        "radar radar 2 front.pcx,rear.pcx,extra.pcx\n"
                        "targetDamage radar 1\n"
                        "pictureInPicture pip 0 small.pcx\n"
                        "pictureInPictureL pip 0 large.pcx\n"  // options are kept only once
                        "impulseInterface pip word a,b\n"
                        "verbalOrders ghost 1\n"
                        "numphoton ghost\n");
    shipReadScreenLine(ship, "Fullview: war_full.scs");
    ASSERT_EQ(ship->ownScreens.count, 1);
    BridgeScreen* full = screen(0);
    ASSERT_EQ(full->regionCount, 2);
    const InterfaceRegion& radar = full->regions[0];
    EXPECT_STREQ(radar.name, "radar");
    EXPECT_EQ(radar.value, 3);
    EXPECT_EQ(radar.x, 10);
    EXPECT_EQ(radar.h, 90);
    EXPECT_STREQ(radar.picture, "scope.pcx");
    EXPECT_EQ(radar.window, -1);
    // The radar line packs its number 2 as 2 << 13 = 0x4000 beside mode 0x1, and the targetDamage
    // line adds 1 << 16 and mode 0x2, in all 0x14003.
    EXPECT_EQ(radar.validModes, (2u << 13) | 0x1u | (1u << 16) | 0x2u);
    ASSERT_EQ(radar.optionCount, 2) << "radar takes two options, the third is dropped";
    EXPECT_STREQ(radar.optionNames[1], "rear.pcx");

    const InterfaceRegion& pip = full->regions[1];
    EXPECT_EQ(pip.picture, nullptr);
    // The three mode lines for pip add up to 0x190000. They all count, although only the first
    // one's option is kept.
    EXPECT_EQ(pip.validModes, 0x80000u | 0x100000u | 0x10000u);
    // small.pcx came first, so large.pcx and the pair a,b are ignored.
    ASSERT_EQ(pip.optionCount, 1);
    EXPECT_STREQ(pip.optionNames[0], "small.pcx");

    EXPECT_NE(testdebug::text.find("shipSetBridgeInterface: pip already defined\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("shipSetInterfaceRegion: Didn't find region ghost in screen Fullview\n"),
              std::string::npos);
    EXPECT_NE(testdebug::text.find("numphoton: couldn't install to region ghost for screen Fullview\n"),
              std::string::npos);

    // The first region sharing a mode bit; packed parameters share the word with the modes.
    const struct {
        uint32_t modes;
        const InterfaceRegion* found;
    } cases[] = {
        {0x1, &radar}, {0x100000, &pip}, {0x80000 | 0x1, &radar}, {0x4000, &radar} /* radar number 2 */,
        {0x8, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shipFindInterfaceRegion(ship, c.modes), c.found) << std::hex << c.modes;
    }
    EXPECT_EQ(shipSetBridgeInterface(ship, "Nowhere", "r", 0, 0, 0, 1, 1, nullptr), 0);
    EXPECT_NE(testdebug::text.find("shipSetBridgeInterface: didn't find screen Nowhere\n"), std::string::npos);
    // A null ship is allowed and simply finds nothing.
    EXPECT_EQ(shipFindInterfaceRegion(nullptr, 0x1), nullptr);
}

// An anim line adds a rectangle each time, while bridgeanim lines with the same group name gather
// their movies in one group.
TEST_F(BridgeScreenFile, AnimationAndMovieLinesFillTheirRectanglesAndGroups)
{
    put("war_anim.scs", "anim 10,20,64,48 demo.flc\n"
                        "anim 0,0,8,8 averyveryverylongname.flc\n"
                        "bridgeanim crew,100,200,crewa\n"
                        "addbridgeanim crew,crewb\n"
                        "bridgeanim CREW,1,2,crewc\n"
                        "addbridgeanim nobody,crewd\n"
                        "bridgeanim averyveryverylonggroup,5,6,m\n");
    shipReadScreenLine(ship, "Anim: war_anim.scs");
    BridgeScreen* s = shipFindScreen(ship, "Anim");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->animationCount, 2);
    EXPECT_STREQ(s->animations[0].name, "demo.flc");
    EXPECT_EQ(s->animations[0].x, 10);
    EXPECT_EQ(s->animations[0].y, 20);
    EXPECT_EQ(s->animations[0].w, 64);
    EXPECT_EQ(s->animations[0].h, 48);
    // What remains is "averyveryverylo", so even the file's extension is lost. The long group name
    // below is cut in the same way.
    EXPECT_EQ(std::strlen(s->animations[1].name), 15u) << "names are cut to 15 characters";
    // Only crew and the long name make groups. An addbridgeanim line for an unknown group creates
    // none and leaves a message.
    ASSERT_EQ(s->movieGroupCount, 2);
    const BridgeMovieGroup& crew = s->movieGroups[0];
    EXPECT_STREQ(crew.name, "crew");
    EXPECT_EQ(crew.x, 100) << "window pixels, not scaled";
    EXPECT_EQ(crew.y, 200);
    EXPECT_EQ(crew.playing, -1);
    // The CREW line brings its own place 1, 2, but the group keeps 100, 200 from the line that
    // created it and only gains crewc.
    ASSERT_EQ(crew.movieCount, 3) << "a known group (any case) takes the movie; its place stays";
    EXPECT_STREQ(crew.movies[1], "crewb");
    EXPECT_STREQ(crew.movies[2], "crewc");
    EXPECT_NE(testdebug::text.find("Didn't find bridge anim group nobody\n"), std::string::npos);
    EXPECT_EQ(std::strlen(s->movieGroups[1].name), 15u);
    EXPECT_EQ(shipAddScreenAnimation(ship, "Nowhere", "x", 0, 0, 1, 1), 0);
}

}  // namespace
