// Bridge screens at run time: the frame stack, entering and leaving a screen, regions cut to their
// window, mode switches by name, the random bridge movies, the animations' boxes and the subtarget
// markers.
#include "game/ship/bridge_interface.h"

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/base/config.h"
#include "game/base/eventq.h"
#include "game/base/flic.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_player.h"
#include "game/sound/moviespr.h"
#include "game/station/gauge.h"
#include "game/ui/window.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "tools/flicwrite.h"
#include "tools/mvescenes.h"
#include "tools/write_file.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every test starts from a ship whose own frame holds one screen, "Main", tied to a selected 640 x
// 480 window, with debug output captured in testdebug::text. Tests add regions, movies or
// animations to main and then enter it.
class BridgeScreenRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        slot = windowCreate("bridge", 0, 0, 640, 480, 0, 0);
        ASSERT_GE(slot, 0);
        // windowGetBuffer takes no slot, so the tests depend on this window being the selected one
        // when they read pixels.
        ASSERT_NE(windowSelectIndex(slot), 0);
        // The old output function is kept so that TearDown can put it back, and the text is
        // emptied because it is shared by all tests in the program.
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        ship = shipNew();
        ASSERT_NE(ship, nullptr);
        // No screen file is loaded here, so the frame is tied to its window by hand before any
        // screen is defined.
        ship->ownScreens.window = slot;
        main = shipDefineScreen(ship, "Main", nullptr);
        ASSERT_NE(main, nullptr);
    }
    // The player pointer is cleared before the ship it may point to is freed. The event queue and
    // the movie sprites go after the ship and its screens, and the user interface that holds the
    // window goes last.
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        shipFree(ship);
        shipReleaseFreed();
        eventQueueFree();
        movieSpritesShutdown();
        debug_set_output(saved);
        testui::stop();
    }
    // Compares with exact case, unlike the game's own lookups. The result points into
    // main->regions, so fetch it after the last region of a test is defined; an unknown name gives
    // nullptr.
    InterfaceRegion* region(const char* name)
    {
        for (int i = 0; i < main->regionCount; ++i) {
            if (std::strcmp(main->regions[i].name, name) == 0) {
                return &main->regions[i];
            }
        }
        return nullptr;
    }

    int slot = -1;
    Ship* ship = nullptr;
    BridgeScreen* main = nullptr;
    DebugOutputFn saved = nullptr;
};

// Pushes frames up to the limit and pops them all again, checking that a screen defined in an
// upper frame survives in the base frame.
TEST_F(BridgeScreenRunTest, PushedFramesShareTheScreensAndHandTheGrownListDown)
{
    ASSERT_NE(shipDefineScreen(ship, "Helm", nullptr), nullptr);
    // The lower-case name finds "Helm", so the selection ignores case. The pushed frame and the
    // base frame after the last pop must both still have it as current.
    ASSERT_EQ(shipSelectScreen(ship, "helm"), 1);
    ASSERT_EQ(shipPushInterface(ship, -1, 320, 240, 320, 240), 1);
    EXPECT_NE(ship->flags & kShipInterfacePushed, 0u);
    EXPECT_EQ(ship->screenSet->count, 2) << "the copy keeps the screens";
    EXPECT_STREQ(static_cast<BridgeScreen*>(ship->screenSet->current)->name, "Helm");
    EXPECT_EQ(ship->screenSet->rect[0], 320) << "640 x 480 scaled to the 640 x 480 mode";
    // A screen defined while the frame is up grows the list the base frame gets back.
    ASSERT_NE(shipDefineScreen(ship, "Dialog", nullptr), nullptr);
    // One frame is already up, so the loop starts at 1 and brings the total to
    // kShipInterfaceFrames. The push after it must fail without changing pushedCount.
    for (int i = 1; i < kShipInterfaceFrames; ++i) {
        EXPECT_EQ(shipPushInterface(ship, -1, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(shipPushInterface(ship, -1, 0, 0, 0, 0), 0) << "five frames at most";
    EXPECT_EQ(ship->pushedCount, kShipInterfaceFrames);
    for (int i = 0; i < kShipInterfaceFrames; ++i) {
        // Checked before each pop: the flag has to stay set while at least one pushed frame is
        // left, and is cleared only by the last pop.
        EXPECT_NE(ship->flags & kShipInterfacePushed, 0u);
        EXPECT_EQ(shipPopInterface(ship), 1);
    }
    EXPECT_EQ(ship->flags & kShipInterfacePushed, 0u);
    EXPECT_EQ(shipPopInterface(ship), 0) << "the base frame stays";
    EXPECT_EQ(ship->screenSet, &ship->ownScreens);
    // Main from SetUp, Helm, and Dialog, which was defined while a pushed frame was up.
    EXPECT_EQ(ship->ownScreens.count, 3);
    EXPECT_NE(shipFindScreen(ship, "Dialog"), nullptr);
    EXPECT_STREQ(static_cast<BridgeScreen*>(ship->ownScreens.current)->name, "Helm");
}

TEST_F(BridgeScreenRunTest, RegionsAreCutToTheirWindowAndOnlyRegionsWithAreaHaveABuffer)
{
    // clip holds x, y, width and height inside the window. placed tells whether the region gets a
    // screen address, and buffer whether it gets pixels of its own; the two differ for a region
    // that has an area but lies outside the window.
    struct Case {
        const char* name;
        int x, y, w, h;
        bool placed;
        int clip[4];
        bool buffer;
    };
    // "right" spans 620 to 670 and 470 to 500, so 20 columns and 10 rows remain. "left" spans -10
    // to 20 and -5 to 15, so it starts at 0, 0 with 20 by 15. "outside" keeps its buffer because
    // its own size is positive, while a zero width or a negative height gives neither buffer nor
    // address.
    const Case cases[] = {
        {"inside", 10, 20, 30, 40, true, {10, 20, 30, 40}, true},
        {"right", 620, 470, 50, 30, true, {620, 470, 20, 10}, true},
        {"left", -10, -5, 30, 20, true, {0, 0, 20, 15}, true},
        {"outside", 700, 10, 20, 20, false, {0, 0, 0, 0}, true},
        {"flat", 10, 10, 0, 20, false, {0, 0, 0, 0}, false},
        {"upside", 10, 10, 20, -4, false, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(shipSetBridgeInterface(ship, "Main", c.name, 0, c.x, c.y, c.w, c.h, nullptr), 1);
        ASSERT_EQ(shipSetInterfaceRegion(ship, "Main", c.name, 0, 0x20000, 0, nullptr), 1);
    }
    // Mode switches by name take no ship argument, so the ship has to be the player's before
    // shipSetInterfaceMode is called below.
    shipSetPlayer(ship);
    shipEnterScreen(main);
    uint8_t* window = windowGetBuffer();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        const InterfaceRegion* r = region(c.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->buffer != nullptr, c.buffer) << c.name;
        EXPECT_EQ(r->screenAddress != nullptr, c.placed) << c.name;
        // The pitch is the width of the window, not of the region, and it is set even for regions
        // that have no place on the screen.
        EXPECT_EQ(r->pitch, 640);
        EXPECT_EQ(std::vector<int>(r->clip, r->clip + 4), std::vector<int>(c.clip, c.clip + 4)) << c.name;
        if (c.placed) {
            // For "right" this is 470 * 640 + 620 = 301420 bytes into the window: the address
            // belongs to the first visible pixel, not to the region's own corner.
            EXPECT_EQ(r->screenAddress, window + c.clip[1] * 640 + c.clip[0]) << c.name;
        }
        EXPECT_EQ(r->currentMode, 0x20000) << "the lowest valid mode";
    }
    // A mode set fills only the window part of the region.
    std::memset(window, 77, 640 * 480);
    for (const Case& c : cases) {
        shipSetInterfaceMode(c.name, 0x20000);
    }
    // Row 470 is the first row of "right" and column 639 the last of the window; the pixel one row
    // higher must be untouched.
    EXPECT_NE(window[470 * 640 + 639], 77) << "the corner of the window is inside the cut region";
    EXPECT_EQ(window[469 * 640 + 639], 77);
    // Column 19, row 14 is the last pixel of the 20 by 15 part of "left". The next two checks look
    // just below it and diagonally past it.
    EXPECT_NE(window[14 * 640 + 19], 77);
    EXPECT_EQ(window[15 * 640 + 19], 77) << "the left region ends at its bottom row";
    EXPECT_EQ(window[15 * 640 + 20], 77);
    // Leaving drops the address into the window, so a region of a screen that is not shown can't
    // draw there.
    shipLeaveScreen(main);
    EXPECT_EQ(region("inside")->screenAddress, nullptr);
}

TEST_F(BridgeScreenRunTest, ModeSwitchesByNameTakeOnlyValidModes)
{
    ASSERT_EQ(shipSetBridgeInterface(ship, "Main", "main", 0, 0, 0, 16, 8, nullptr), 1);
    const char* options[] = {"scope", "scope2"};
    // Each call adds to the valid modes instead of replacing them. 1 << 13 is 0x2000, which with
    // mode 0x1 and the 0x8000 of the next call gives the a001 in the message below.
    ASSERT_EQ(shipSetInterfaceRegion(ship, "Main", "main", 1 << 13, 0x1, 2, options), 1);
    ASSERT_EQ(shipSetInterfaceRegion(ship, "Main", "main", 0, 0x8000, 0, nullptr), 1);
    ASSERT_EQ(shipSetBridgeInterface(ship, "Main", "other", 0, 100, 0, 16, 8, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(ship, "Main", "other", 0, 0x1, 0, nullptr), 1);
    shipSetPlayer(ship);
    // Entering puts both regions in their lowest mode, 0x1, which is the radar mode. Each one
    // claims the radar in turn, so "other", defined later, ends up with it.
    shipEnterScreen(main);
    InterfaceRegion* r = region("main");
    EXPECT_EQ(shipGetRadarRegion(), region("other")) << "the last radar region wins";
    EXPECT_EQ(r->options[0].kind, 0) << "a missing option file stays unloaded";

    testdebug::text.clear();
    // The name matches in any case, but 0x4 shares no bit with 0xa001. The refusal is reported and
    // the current mode stays as it was.
    shipSetInterfaceMode("MAIN", 0x4);
    EXPECT_NE(testdebug::text.find("Interface MAIN can't go to mode 4, valid modes a001"), std::string::npos)
        << testdebug::text;
    EXPECT_EQ(r->currentMode, 0x1);

    // Filling the 128 bytes with 9 and clearing dirty makes both effects of a mode switch visible:
    // an emptied buffer and a region marked for redrawing.
    std::memset(r->buffer, 9, 16 * 8);
    r->dirty = 0;
    shipSetInterfaceMode("main", 0x8000);
    EXPECT_EQ(r->currentMode, 0x8000);
    EXPECT_EQ(r->buffer[16 * 8 - 1], 0) << "the buffer is cleared";
    EXPECT_EQ(r->dirty, 1);
    EXPECT_NE(testdebug::text.find("Setting interface main to mode 8000\n"), std::string::npos);
    // "other" held the radar until now, so this shows that a later switch into the mode takes it
    // over.
    shipSetInterfaceMode("main", 1);
    EXPECT_EQ(shipGetRadarRegion(), r) << "radar mode makes the region the radar region";

    testdebug::text.clear();
    // A name that no region has is ignored without a message, unlike a mode that is not valid.
    shipSetInterfaceMode("nowhere", 1);
    EXPECT_EQ(testdebug::text, "");
    std::memset(r->buffer, 9, 16 * 8);
    r->dirty = 0;
    // The clearing also works on its own, with no mode switch: same emptied buffer, same dirty
    // mark.
    shipClearRegion(r);
    EXPECT_EQ(r->buffer[5], 0);
    EXPECT_EQ(r->dirty, 1);
    shipLeaveScreen(main);
    EXPECT_EQ(shipGetRadarRegion(), nullptr) << "a region that goes is no longer the radar region";
}

TEST_F(BridgeScreenRunTest, BridgeMoviesRestartAtRandomAfterEachEnds)
{
    // The settings word is shared by the whole program, so it is saved here and put back as the
    // last step.
    const uint32_t word = gameSettings;
    gameSettings |= 0x100;
    main->movieGroupCount = 1;
    // calloc leaves sprite, restart and finished empty. Only playing needs a value, because 0 is a
    // valid movie index and -1 means that none plays.
    main->movieGroups = static_cast<BridgeMovieGroup*>(std::calloc(1, sizeof(BridgeMovieGroup)));
    BridgeMovieGroup& group = main->movieGroups[0];
    std::strcpy(group.name, "crew");
    group.playing = -1;
    group.movieCount = 3;
    group.movies = static_cast<char**>(std::calloc(3, sizeof(char*)));
    group.movies[0] = strdup("crewa");
    group.movies[1] = strdup("crewb");
    group.movies[2] = strdup("crewc");
    // The three clips: the monitor scene and its alpha, written into the scratch folder.
    movieSpritesInit();
    // Both files of each clip have to exist before the screen is entered, since any of the three
    // may be picked first.
    for (const char* name : {"crewa", "crewb", "crewc"}) {
        ASSERT_TRUE(tools::write_file(std::string(name) + ".msp", mvew::sceneMovie("monitor", false, false)));
        ASSERT_TRUE(tools::write_file(std::string(name) + ".mra", mvew::sceneAlpha("monitor")));
    }

    uint8_t* window = windowGetBuffer();
    ASSERT_NE(window, nullptr);
    std::memset(window, 77, 640 * 480);
    // The window as it was before any movie drew; leaving the screen must bring back exactly these
    // bytes.
    const std::vector<uint8_t> picture(window, window + 640 * 480);
    shipEnterScreen(main);
    // The choice is random, so the test accepts any index from 0 to 2 and then checks that the
    // sprite's movie is the one the index names.
    ASSERT_GE(group.playing, 0);
    ASSERT_LT(group.playing, 3);
    ASSERT_NE(group.sprite, nullptr);
    EXPECT_EQ(std::string(movieSpriteMovie(group.sprite)), std::string(group.movies[group.playing]) + ".msp");
    MovieSprite* sprite = group.sprite;

    // The end of a movie pauses the sprite instead of closing it, marks the group finished and
    // queues an event that starts the next movie.
    EXPECT_EQ(shipBridgeMovieEnded(&group), 1);
    EXPECT_EQ(group.finished, 1);
    EXPECT_EQ(movieSpriteIsPaused(sprite), 1);
    ASSERT_NE(group.restart, nullptr);
    // Kept to show that the second end takes the old event out of the queue, so a group never has
    // two restarts waiting here.
    TimedEvent* first = group.restart;
    shipBridgeMovieEnded(&group);
    EXPECT_EQ(eventQueueContains(first), 0) << "a second end replaces the pending restart";
    ASSERT_NE(group.restart, nullptr);

    // The restart runs from the queue when its time comes (brought forward to now).
    ASSERT_NE(eventQueueContains(group.restart), 0);
    // A due time of 0 lets eventQueueRun start the movie at once, without waiting for the random
    // delay to pass.
    eventQueueReschedule(group.restart, 0, __FILE__, __LINE__);
    eventQueueRun();
    EXPECT_EQ(group.finished, 0);
    EXPECT_EQ(group.restart, nullptr);
    EXPECT_EQ(group.sprite, sprite) << "the group's sprite plays the next movie";
    EXPECT_EQ(movieSpriteIsPaused(sprite), 0);
    EXPECT_GE(group.playing, 0);

    // Without this check the comparison after leaving would also pass if no movie had ever touched
    // the window.
    ASSERT_NE(std::vector<uint8_t>(window, window + 640 * 480), picture) << "the restarted movie drew a frame";

    // Leaving closes the sprites and gives the picture under them back: nothing of the monitors
    // stays over whatever the window shows next. Entering again opens them anew.
    shipBridgeMovieEnded(&group);
    shipLeaveScreen(main);
    EXPECT_EQ(group.playing, -1);
    EXPECT_EQ(group.restart, nullptr) << "leaving drops the restart";
    EXPECT_EQ(group.sprite, nullptr);
    EXPECT_EQ(movieSpriteCount(), 0);
    EXPECT_TRUE(std::vector<uint8_t>(window, window + 640 * 480) == picture);
    shipEnterScreen(main);
    ASSERT_NE(group.sprite, nullptr);
    EXPECT_EQ(movieSpriteCount(), 1);
    EXPECT_GE(group.playing, 0);
    shipLeaveScreen(main);
    EXPECT_EQ(movieSpriteCount(), 0);
    gameSettings = word;
}

// The camera sits at the origin with an identity view, so a part at z -50 is behind it and the
// marker call returns 0. A null part gives the same result.
TEST_F(BridgeScreenRunTest, AMarkerBehindTheCameraIsNotDrawn)
{
    Object3D* part = objNew();
    ASSERT_NE(part, nullptr);
    Mat3 view{};
    matIdentity(view);
    polySetCameraState(view, Vec3{0.0f, 0.0f, 0.0f});
    objSetPosition(part, 0.0f, 0.0f, -50.0f);
    EXPECT_EQ(shipDrawTargetMarker(part, Vec3{0.0f, 0.0f, 0.0f}, nullptr, 10), 0);
    EXPECT_EQ(shipDrawTargetMarker(nullptr, Vec3{0.0f, 0.0f, 0.0f}, nullptr, 10), 0);
    objFree(part);
}

}  // namespace

// A screen's FLIC animation draws its frames into the window itself: leaving the screen puts back
// what lay under its box before its first frame, so no frozen frame stays behind over the window
// that comes next (a box across the window's edge is cut to it). The screen's picture is drawn
// after the screen is entered, as showing a screen does, and it is that picture that comes back.
TEST_F(BridgeScreenRunTest, LeavingAScreenPutsBackThePictureUnderItsAnimations)
{
    // Time stands still at 5000 until the test advances it, so the animation's frames don't depend
    // on how fast the test runs.
    testclock::install(5000);
    gaugesStart();
    // The engine reads files through these callbacks, so they are set before the animations are
    // opened.
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    ASSERT_EQ(flicBufferAlloc(), 0);
    std::filesystem::create_directories("anims");
    // Two rows of 70 70 110 110, a 4 x 2 picture. Both boxes are 8 x 4, so each source pixel
    // covers 2 x 2 window pixels.
    const std::vector<uint8_t> frame = {70, 70, 110, 110, 70, 70, 110, 110};
    ASSERT_TRUE(flic::write_file("anims/status.flc", flic::encode(4, 2, 50, {{flic::copy(frame)}})));
    ASSERT_EQ(shipAddScreenAnimation(ship, "Main", "status.flc", 600, 4, 8, 4), 1);
    ASSERT_EQ(shipAddScreenAnimation(ship, "Main", "status.flc", 636, 470, 8, 4), 1);
    uint8_t* window = windowGetBuffer();
    ASSERT_NE(window, nullptr);
    const auto at = [&](int x, int y) { return window[y * 640 + x]; };

    // The second pass uses another background, so a saved picture left over from the first pass
    // would be noticed.
    for (uint8_t background : {77, 33}) {
        SCOPED_TRACE(background);
        shipEnterScreen(main);
        for (int i = 0; i < main->animationCount; ++i) {
            ASSERT_NE(main->animations[i].button, nullptr);
        }
        std::memset(window, background, 640 * 480);
        const std::vector<uint8_t> picture(window, window + 640 * 480);
        testclock::advance(60);
        animButtonDraw(main->animations[0].button);
        animButtonDraw(main->animations[1].button);
        EXPECT_EQ(at(600, 4), 70);
        // Column 7, row 3 of the first box is the last source pixel, 110.
        EXPECT_EQ(at(607, 7), 110);
        // The second box starts at column 636, so column 639 is its fourth, which shows source
        // column 1 and so 70. Its columns from 640 on are cut off; writing them would spill into
        // the next row.
        EXPECT_EQ(at(639, 473), 70) << "the edge box draws its part inside the window";
        shipLeaveScreen(main);
        EXPECT_EQ(main->animations[0].button, nullptr);
        EXPECT_EQ(main->animations[1].button, nullptr);
        EXPECT_TRUE(std::vector<uint8_t>(window, window + 640 * 480) == picture)
            << "the boxes show the picture again, not the last frame";
    }
    gaugesStop();
    flicBufferFree();
    testclock::uninstall();
}
