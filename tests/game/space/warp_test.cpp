// Warp support: galactic coordinates, the speed table and the factor search, destinations, the
// warp view's flag, flashes and pursuit through warp.
#include "game/space/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/sprite.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/eventq.h"
#include "game/ship/report.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_services.h"
#include "game/space/galaxy.h"
#include "game/station/letterbox.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

// Checks warp travel from the arithmetic up: coordinates, speeds and the factor search first, then
// the destinations kept per ship, and last pursuit, which combines them all. The flash test also
// needs a small database of picture files and a hook that collects sprites instead of drawing
// them. Ships, destinations, the camera and the engine callbacks are shared by the whole process,
// so the fixture undoes them after each test. This constant turns a speed per day into one per
// second.
constexpr double kPerDay = 1.0 / 86400.0;

// Captures the debug text for every test. The file database and the sprite hook are set up only by
// tests that call openFrames, and opened tells TearDown whether to undo them.
class WarpSupportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spaceCurrentLocation = GalaxyLocation{};
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        if (opened) {
            // The hook writes into this fixture, so it is removed before anything else is torn
            // down.
            spriteDrawMode();
            spriteSetQueueFunction(nullptr);
        }
        warpShutdown();
        warpEnd();
        // Destinations are cleared while the ships can still be walked; after shipFreeAll there
        // would be none left to find them by.
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            warpClearDestination(s);
        }
        cameraFree();
        shipFreeAll();
        shipReleaseFreed();
        shipFreeReportRegistry();
        eventQueueFree();
        spaceCurrentLocation = GalaxyLocation{};
        debug_set_output(nullptr);
        if (opened) {
            imageSetPathResolver(nullptr);
            engineResetCallbacks();
            color_reset();
            db_shutdown();
        }
    }

    // A two-frame flash animation as loose files; drawn sprites are collected in queued.
    void openFrames()
    {
        dir = testtmp::freshDir("warpflash");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        // Set only once the database is open. If the assertion above fails, TearDown leaves the
        // database and callbacks alone.
        opened = true;
        mainResolvePathReset();
        engineResetCallbacks();
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        imageSetPathResolver(mainResolvePath);
        color_reset();
        current = this;
        // The lambda captures nothing, so it finds the running fixture through the static pointer
        // set just above.
        spriteSetQueueFunction([](SpriteAnim* s, float, float) { current->queued.push_back(s); });
        spriteQueueMode();
    }

    void writeFrames(int count)
    {
        // Frames are numbered from 01 with two digits: a count of 2 writes gfx/warp01.bmp and
        // gfx/warp02.bmp.
        for (int n = 1; n <= count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "gfx/warp%02d.bmp", n);
            testtmp::writeFile(dir / name, bmp());
        }
    }

    // A 2 x 2 24-bit picture.
    static std::string bmp()
    {
        std::string out = "BM";
        // Writes the low n bytes of v, lowest first, as the BMP format wants.
        auto le = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) {
                out.push_back(static_cast<char>(v >> (8 * i)));
            }
        };
        // File size: 54 bytes of headers plus 16 of pixels. A row of two 3-byte pixels takes 6
        // bytes, padded to 8, and there are two rows.
        le(54 + 16, 4);
        le(0, 4);
        le(54, 4);
        le(40, 4);
        le(2, 4);
        le(2, 4);
        le(1, 2);
        le(24, 2);
        le(0, 4);
        le(16, 4);
        // These zeros are the last four header fields and bring the header to 54 bytes; the 16
        // bytes after them are the grey pixels.
        out.append(16, '\0');
        out.append(16, '\x7f');
        return out;
    }

    bool opened = false;
    std::filesystem::path dir;
    std::vector<SpriteAnim*> queued;
    static inline WarpSupportTest* current = nullptr;

    // Sets only the x parts, so the ship lies at 100 * sx + yx on the x axis; for example (1, 2)
    // is 102.
    static Ship* shipAt(int sx, int yx)
    {
        Ship* ship = shipNew();
        ship->sector[0] = sx;
        ship->system[0] = yx;
        return ship;
    }
};

TEST_F(WarpSupportTest, CoordinatesJoinAndSplitBack)
{
    struct Case {
        int quadrant[3], sector[3], system[3];
        float joined[3];
    };
    // A quadrant counts 10000, a sector 100 and a system 1: quadrant 1, sector 3, system 31 join
    // to 10000 + 300 + 31 = 10331.
    const Case cases[] = {
        {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {104.0f, 205.0f, 306.0f}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {{1, 0, 2}, {3, 0, 0}, {31, 0, 7}, {10331.0f, 0.0f, 20007.0f}},
    };
    for (const Case& c : cases) {
        float joined[3];
        warpJoinCoordinates(joined, c.quadrant, c.sector, c.system);
        int q[3];
        int s[3];
        int y[3];
        warpSplitCoordinates(joined, q, s, y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(joined[i], c.joined[i]);
            EXPECT_EQ(q[i], c.quadrant[i]);
            EXPECT_EQ(s[i], c.sector[i]);
            EXPECT_EQ(y[i], c.system[i]);
        }
    }
    // A point between systems (a meeting point) splits to the system it lies in.
    const float between[3] = {104.75f, 231.5f, 0.25f};
    int q[3];
    int s[3];
    int y[3];
    warpSplitCoordinates(between, q, s, y);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(y[0], 4);
    EXPECT_EQ(s[1], 2);
    EXPECT_EQ(y[1], 31);
    EXPECT_EQ(y[2], 0);
}

TEST_F(WarpSupportTest, SpeedFollowsTheTableAndNeverFallsAsTheFactorRises)
{
    struct Case {
        double factor;
        double days;
    };
    // The days are what one coordinate unit takes. Between table lines the days are interpolated,
    // not the speed: factor 1 lies halfway from 365 to 3.63, which gives 184.315. Factors outside
    // the table, below it as well as above, get the 0.01 days of factor 10.
    const Case cases[] = {{0.0, 365.0}, {1.0, 3.63 + 361.37 * 0.5}, {2.0, 3.63}, {2.5, 3.11},
                          {9.0, 0.77}, {9.9, 0.41}, {10.0, 0.01}, {25.0, 0.01}, {-1.0, 0.01}};
    for (const Case& c : cases) {
        EXPECT_NEAR(warpSpeedForFactor(c.factor), 1.0 / c.days * kPerDay, 1e-12) << "factor " << c.factor;
    }
    EXPECT_GT(warpSpeedForFactor(9.95), warpSpeedForFactor(9.9));
    EXPECT_LT(warpSpeedForFactor(9.95), warpSpeedForFactor(10.0));
    // No step backwards where one line of the table meets the next (8 to 9, 9.0 to 9.1, 9.99 to 10).
    double previous = warpSpeedForFactor(0.0);
    for (int i = 1; i <= 1000; ++i) {
        const double speed = warpSpeedForFactor(i * 0.01);
        // The tiny relative slack allows for rounding where two neighbouring steps should be
        // equal.
        EXPECT_GE(speed, previous * (1.0 - 1e-9)) << "factor " << i * 0.01;
        previous = speed;
    }
}

TEST_F(WarpSupportTest, FactorSearchCoversTheDistanceWithinTheTable)
{
    // Twice what factor 10 covers in the time, so no factor is enough and the search must stop at
    // its upper end without reaching 10.
    const double tooFar = warpSpeedForFactor(10.0) * kWarpPursuitSeconds * 2.0;
    const double high = warpFactorForDistance(tooFar, kWarpPursuitSeconds);
    EXPECT_LT(high, 10.0);
    EXPECT_GT(high, 9.95);
    // Even a distance of 0 yields a factor above 0, so a pursuer always gets some speed. The
    // limits here and above leave room for one search step of 10 / 256, about 0.039.
    const double low = warpFactorForDistance(0.0, kWarpPursuitSeconds);
    EXPECT_GT(low, 0.0);
    EXPECT_LT(low, 0.05);
    // In between, the chosen factor's three hours end near the distance.
    const double distance = warpSpeedForFactor(6.3) * kWarpPursuitSeconds;
    EXPECT_NEAR(warpFactorForDistance(distance, kWarpPursuitSeconds), 6.3, 10.0 / 256.0);
}

TEST_F(WarpSupportTest, DestinationsAreMaskedSetFromCoordinatesAndCopied)
{
    Ship* a = shipNew();
    Ship* b = shipNew();
    const int quadrant[3] = {2, 1, 0};
    const int sector[3] = {5, 6, 7};
    const int system[3] = {33, 34, 95};
    warpSetDestination(a, quadrant, sector, system, 4);
    const int* d = warpGetDestination(a);
    ASSERT_NE(d, nullptr);
    // Three quadrants, three sectors, three systems, then the last argument. Quadrants come out as
    // 0, sectors keep two bits (5, 6, 7 become 1, 2, 3) and systems five (33, 34, 95 become 1, 2,
    // 31).
    const int expected[kWarpDestinationFields] = {0, 0, 0, 1, 2, 3, 1, 2, 31, 4};
    for (int i = 0; i < kWarpDestinationFields; ++i) {
        EXPECT_EQ(d[i], expected[i]) << "field " << i;
    }
    warpCopyDestinationRecord(a, b);
    ASSERT_NE(warpGetDestination(b), nullptr);
    EXPECT_NE(warpGetDestination(b), d) << "b has its own record";
    for (int i = 0; i < kWarpDestinationFields; ++i) {
        EXPECT_EQ(warpGetDestination(b)[i], expected[i]);
    }
    const float coordinates[3] = {104.0f, 205.0f, 306.0f};
    warpSetDestinationCoords(a, coordinates);
    // Set this way, the last field falls back to 0, replacing the 4 from before.
    const int fromCoordinates[kWarpDestinationFields] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < kWarpDestinationFields; ++i) {
        EXPECT_EQ(warpGetDestination(a)[i], fromCoordinates[i]);
    }
    Ship* none = shipNew();
    warpCopyDestinationRecord(none, b);
    EXPECT_EQ(warpGetDestination(b), nullptr) << "copying no destination leaves none";
    // A null quadrant clears the destination, though the other two arrays are given.
    warpSetDestination(a, nullptr, sector, system, 0);
    EXPECT_EQ(warpGetDestination(a), nullptr);
}

TEST_F(WarpSupportTest, MaxFactorAndTheViewFlag)
{
    Ship* ship = shipNew();
    // With no warp resource the ship has no factor at all, rather than a default one.
    EXPECT_EQ(warpMaxFactor(ship), 0.0);
    ship->warp = testship::addTop(ship, "Warp", 0.0f);
    EXPECT_EQ(warpMaxFactor(ship), 9.9);
    EXPECT_EQ(warpIsActive(), 0);
    warpBegin();
    EXPECT_EQ(warpIsActive(), 1);
    warpEnd();
    EXPECT_EQ(warpIsActive(), 0);
}

TEST_F(WarpSupportTest, CompletingAWarpClearsTheInWarpBit)
{
    Ship* ship = shipNew();
    // The visible flag is set beside the in-warp bit to show that the callback clears that bit
    // alone.
    ship->flags |= 0x01000000u | kShipVisible;
    warpCompleteCallback(ship);
    EXPECT_EQ(ship->flags, static_cast<uint32_t>(kShipVisible));
    EXPECT_NE(testdebug::text.find("in warp complete callback"), std::string::npos);
}

// The player's warp-out is watched from the external camera: its view is shown, which makes it the
// ship the view belongs to, and the letterbox goes up. Without a camera ship the player's ship
// stays the player's.
TEST_F(WarpSupportTest, TheDepartureIsWatchedFromTheCameraShip)
{
    for (bool withCamera : {false, true}) {
        Ship* player = shipAt(1, 2);
        player->model = objNew();
        // The first player's ship enters space, which makes a camera ship of its own.
        shipSetPlayer(player);
        // Drops the camera ship that shipSetPlayer has just made, so the first pass really runs
        // without one.
        shipSetCameraShip(nullptr);
        Ship* camera = nullptr;
        if (withCamera) {
            camera = shipAt(1, 2);
            shipSetName(camera, "External Camera");
            camera->model = objNew();
            shipMakeCameraShip(camera);
        }
        warpDepartureCamera(player);
        EXPECT_EQ(letterboxIsOn(), 1) << withCamera;
        // With a camera, the camera ship now counts as the player, so code that runs after the
        // departure view cannot take shipGetPlayer for the ship that is leaving.
        EXPECT_EQ(shipGetPlayer(), withCamera ? camera : player);
        letterboxStop();
        // Both pointers are let go before the ships are freed, so that the second pass starts with
        // neither set.
        shipSetPlayer(nullptr);
        shipSetCameraShip(nullptr);
        shipFreeAll();
    }
}

TEST_F(WarpSupportTest, PursuitGoesWhereTheTargetIsOrWillBe)
{
    Ship* pursuer = shipAt(0, 0);
    // The pursuer needs a warp resource because pursuit stores the chosen factor in its data.f.
    pursuer->warp = testship::addTop(pursuer, "Warp", 0.0f);

    // A target in this system is not pursued.
    Ship* near = shipAt(0, 0);
    warpPursue(pursuer, near);
    EXPECT_EQ(warpGetDestination(pursuer), nullptr);

    // A target resting in another system: the pursuer goes there at the three-hour factor.
    Ship* far = shipAt(1, 2);
    warpPursue(pursuer, far);
    const int* d = warpGetDestination(pursuer);
    ASSERT_NE(d, nullptr);
    // Field 3 is the x sector and field 6 the x system, so together they name the target's place
    // at 102.
    EXPECT_EQ(d[3], 1);
    EXPECT_EQ(d[6], 2);
    EXPECT_FLOAT_EQ(pursuer->warp->data.f, static_cast<float>(warpFactorForDistance(std::hypot(100.0, 2.0), kWarpPursuitSeconds)));

    // A warping target bound farther than its reach: both go to the point that reach gives.
    Ship* runner = shipAt(0, 5);
    runner->flags |= 0x08000000u;
    runner->warp = testship::addTop(runner, "Warp", 0.0f);
    runner->warp->data.f = 2.0f;
    const int zero[3] = {0, 0, 0};
    const int sector[3] = {3, 0, 0};
    // Bound for sector 3, which is 300, while the runner stands at 5: far more than factor 2
    // covers in the time.
    warpSetDestination(runner, zero, sector, zero, 0);
    warpPursue(pursuer, runner);
    const double reach = warpSpeedForFactor(2.0) * kWarpPursuitSeconds;
    // At 3.63 days a unit, three hours cover 0.125 / 3.63, about 0.034. The point 5.034 rounds
    // down to 5, so the meeting place is the system the runner is already in.
    const int meet = static_cast<int>(std::floor(5.0 + reach));
    d = warpGetDestination(pursuer);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[3] * 100 + d[6], meet);
    // Pursuit rewrites the target's destination as well: the runner gives up sector 3 for the
    // meeting place.
    EXPECT_EQ(warpGetDestination(runner)[3] * 100 + warpGetDestination(runner)[6], meet);
    EXPECT_NE(runner->flags2 & 0x100u, 0u) << "the target knows it is pursued";

    // Bound nearer than its reach: the pursuer goes to where it is now.
    Ship* hopper = shipAt(0, 9);
    hopper->flags |= 0x08000000u;
    const int next[3] = {10, 0, 0};
    warpSetDestination(hopper, zero, zero, next, 0);
    warpPursue(pursuer, hopper);
    d = warpGetDestination(pursuer);
    ASSERT_NE(d, nullptr);
    // The hopper was bound for system 10, but the pursuer is sent to 9. The new destination also
    // replaces the one left from the runner.
    EXPECT_EQ(d[3], 0);
    EXPECT_EQ(d[6], 9);
}

TEST_F(WarpSupportTest, AFlashIsFirstDrawnInTheNextFrameAndOnlyInItsSystem)
{
    openFrames();
    Ship* ship = shipAt(1, 2);
    // A local model is enough to give the ships a place for their flashes; it has to be taken off
    // them again before the test ends.
    Object3D model{};
    ship->model = &model;
    warpAddFlash(ship, 1);
    EXPECT_EQ(warpFlashCount(), 0) << "no animation before warpInit";

    // The frames must exist before warpInit, which loads the animation that new flashes need.
    writeFrames(2);
    warpInit();
    warpAddFlash(nullptr, 1);
    EXPECT_EQ(warpFlashCount(), 0);
    // This total keeps growing over the life of the process, so only the difference is compared.
    const int made = warpFlashesMade();
    warpAddFlash(ship, 1);
    EXPECT_EQ(warpFlashCount(), 1);
    EXPECT_EQ(warpFlashesMade(), made + 1);

    // Elsewhere than the current system it is never drawn.
    for (int frame = 0; frame < 3; ++frame) {
        // Each frame draws in two passes, 0 and then 1. Both run here, so neither may let a flash
        // of another system through.
        warpDrawFlashes(0);
        warpDrawFlashes(1);
    }
    EXPECT_TRUE(queued.empty());

    // Two new flashes in a frame where their system is current.
    spaceCurrentLocation.sector[0] = 1;
    spaceCurrentLocation.system[0] = 2;
    warpAddFlash(ship, 1);
    Ship* other = shipAt(1, 2);
    other->model = &model;
    warpAddFlash(other, 1);
    warpDrawFlashes(0);
    // Taken between the passes, so that sprites from the second one do not count.
    const size_t firstFrame = queued.size();
    warpDrawFlashes(1);
    EXPECT_EQ(firstFrame, 1u) << "the older flash only";
    queued.clear();
    warpDrawFlashes(0);
    // The first flash is still running, which makes three with the two new ones.
    EXPECT_EQ(queued.size(), 3u) << "the new ones from the frame after";
    // The model lives on this function's stack. TearDown frees the ships after the function has
    // returned, so they must not still point at it.
    ship->model = nullptr;
    other->model = nullptr;
}

}  // namespace
