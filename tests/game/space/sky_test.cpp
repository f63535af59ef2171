// The sky: the atmosphere view's switch, the dust cube and warp streaks, the sector marks and the
// orbit extent of a text-defined system.
#include "game/space/sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/base/eventq.h"
#include "game/base/random.h"
#include "game/ship/report.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_services.h"
#include "game/space/galaxy.h"
#include "zwk/color.h"

namespace {

// Drives the sky's calls directly and reads back what they leave behind: the atmosphere colour,
// the dust's points and streaks, a marked sector picture and an orbit's extent. Each test starts
// at the zeroed location with an unturned camera at the origin. The dust, the view colour and the
// system table are shared state that outlives a test, so the tear-down puts them back. Streaks
// depend on the camera and ship of the draw before, so the order of cameraAt and spaceDrawDust
// calls is part of those tests.
class SkyViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spaceCurrentLocation = GalaxyLocation{};
        cameraAt(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        spaceFreeDust();
        spaceSetAtmosphereView(0);
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        cameraFree();
        shipFreeAll();
        shipReleaseFreed();
        shipFreeReportRegistry();
        eventQueueFree();
        spaceCurrentLocation = GalaxyLocation{};
    }

    static void cameraAt(float x, float y, float z)
    {
        Mat3 view{};
        matIdentity(view);
        polySetCameraState(view, Vec3{x, y, z});
    }
};

TEST_F(SkyViewTest, TheAtmosphereViewHidesTheGalaxyStarsAndKeepsItsColour)
{
    EXPECT_EQ(spaceStarfieldShown(), 1);
    spaceSetAtmosphereView(37);
    EXPECT_EQ(spaceGetAtmosphere(), 37) << "stored without a viewport";
    EXPECT_EQ(spaceStarfieldShown(), 0);
    spaceSetAtmosphereView(0);
    EXPECT_EQ(spaceGetAtmosphere(), 0);
    EXPECT_EQ(spaceStarfieldShown(), 1);
}

TEST_F(SkyViewTest, DustStaysInTheCubeAroundTheCentre)
{
    Ship* ship = shipNew();
    spaceDrawDust(ship);
    ASSERT_EQ(spaceDustCount(), 1000) << "open space holds 1000 points";
    // The second centre lies a unit either side of half the cube's edge, 5000, and the others lie
    // many cubes out, so points have to be wrapped round the centre rather than merely offset.
    const float centres[][3] = {{0.0f, 0.0f, 0.0f}, {4999.0f, -5001.0f, 12345.0f}, {-87654.0f, 250000.5f, -9999.9f}};
    for (const auto& c : centres) {
        // Every seventh point is enough of a sample: 143 of the 1000.
        for (int i = 0; i < spaceDustCount(); i += 7) {
            float a[3];
            spaceDustPointAround(i, c, a);
            for (int axis = 0; axis < 3; ++axis) {
                // Half the cube's edge is 5000; the extra 0.5 leaves room for float rounding at
                // centres as far out as 250000.5.
                EXPECT_LE(std::fabs(a[axis] - c[axis]), 5000.5f) << "point " << i << " axis " << axis;
            }
        }
    }
    // The same point comes back to the same place around the same centre: no point moves.
    float first[3];
    float again[3];
    spaceDustPointAround(3, centres[1], first);
    spaceDrawDust(ship);
    spaceDustPointAround(3, centres[1], again);
    EXPECT_EQ(std::memcmp(first, again, sizeof first), 0);
    spaceDrawDust(nullptr);
    EXPECT_EQ(spaceDustCount(), 1000) << "no view ship: nothing changes";
}

// The dust is made while a frame is drawn: from a sequence of its own, so the game's sequence,
// which the simulation reads, is where it was, and the same count gives the same cloud.
TEST_F(SkyViewTest, MakingTheDustLeavesTheGamesRandomSequenceAlone)
{
    randomSetSeed(4242);
    Ship* ship = shipNew();
    spaceDrawDust(ship);
    ASSERT_EQ(spaceDustCount(), 1000);
    EXPECT_EQ(randomGetSeed(), 4242u);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    float first[3];
    spaceDustPointAround(5, centre, first);
    // Freeing the cloud forces the next draw to make it again; without this the second reading
    // would come from the same cloud and prove nothing.
    spaceFreeDust();
    // A different game seed from the first time: if the dust drew on the game's sequence, point 5
    // would land elsewhere.
    randomSetSeed(17);
    spaceDrawDust(ship);
    float again[3];
    spaceDustPointAround(5, centre, again);
    EXPECT_EQ(std::memcmp(first, again, sizeof first), 0);
}

TEST_F(SkyViewTest, StreaksNeedMotionAndNeverStartWithANewViewShip)
{
    // Both ships borrow this local model, so their pointers must be cleared before the test
    // returns.
    Object3D model{};
    matIdentity(model.orientation);
    Ship* a = shipNew();
    Ship* b = shipNew();
    for (Ship* s : {a, b}) {
        s->model = &model;
        s->speed = 3.0e6f;
        s->flags |= 0x01000000u;  // in warp
    }
    // This draw makes the dust and leaves a camera position for the next draw to measure motion
    // from.
    spaceDrawDust(a);
    cameraAt(0.0f, 0.0f, 400.0f);
    spaceDrawDust(a);
    EXPECT_GT(spaceDustStreaks(), 0) << "moving in warp";
    cameraAt(0.0f, 0.0f, 800.0f);
    // The camera has moved another 400 units, so only the change of ship from a to b can hold the
    // streaks back.
    spaceDrawDust(b);
    EXPECT_EQ(spaceDustStreaks(), 0) << "the first frame of a new view ship";
    spaceDrawDust(b);
    EXPECT_EQ(spaceDustStreaks(), 0) << "a still camera: no direction, no streak";
    // The model goes out of scope before TearDown frees the ships, which must not find it through
    // them.
    a->model = nullptr;
    b->model = nullptr;
}

TEST_F(SkyViewTest, SectorSystemsAreMarkedOnTheSectorPicture)
{
    ASSERT_TRUE(spaceAllocQVSystems(3));
    // A system cell is 256 / 32 = 8 pixels wide and its mark sits 4 in, so cell 31 lands at 31 * 8
    // + 4 = 252. The third coordinate, 9, has no part in the position.
    spaceQVSystem(0)->location.system[0] = 31;
    spaceQVSystem(0)->location.system[1] = 31;
    spaceQVSystem(0)->location.system[2] = 9;
    spaceQVSystem(1)->location.system[0] = 2;
    // Its mark would fall at (2 * 8 + 4, 4) = (20, 4); the current location is in sector 0, so
    // that pixel has to stay 0.
    spaceQVSystem(1)->location.sector[2] = 1;  // another sector
    spaceQVSystem(2)->location.system[1] = 1;
    std::vector<uint8_t> picture(256 * 256, 0);
    spaceMarkSectorSystems(picture.data(), 256);
    const uint8_t white = color_index_of_rgb555(0x7FFF);
    const uint8_t grey = color_index_of_rgb555(0x5294);
    auto at = [&](int x, int y) { return picture[static_cast<size_t>(y * 256 + x)]; };
    EXPECT_EQ(at(252, 252), white);
    EXPECT_EQ(at(251, 252), grey);
    EXPECT_EQ(at(252, 253), grey);
    EXPECT_EQ(at(4, 12), white);
    EXPECT_EQ(at(20, 4), 0) << "not in this sector";
}

TEST_F(SkyViewTest, OrbitExtentIsTheLargestReachOfThePlanetsOfTheFirstSun)
{
    ASSERT_TRUE(spaceAllocQVSystems(1));
    QVSystem* s = spaceQVSystem(0);
    s->location.system[0] = 3;
    // The index key of a system at (x, 0, 0) in sector 0 is x * 32, here 96, and it leads to row
    // 0.
    spaceSetSystemIndex(3 * 32, 0);
    // The order matters: the second sun closes the first one's group, so the last planet belongs
    // to the second sun.
    const int types[] = {kQVBodySun, kQVBodyPlanet, kQVBodyMoon, kQVBodySun, kQVBodyPlanet};
    for (int i = 0; i < 5; ++i) {
        s->bodies[i] = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
        s->bodies[i]->type = types[i];
        s->bodies[i]->orbit.period = 100.0f;
    }
    s->bodyCount = 5;
    s->bodies[1]->orbit.major = 8000.0f;
    s->bodies[1]->orbit.minor = 6000.0f;
    s->bodies[2]->orbit.major = 500.0f;
    s->bodies[2]->orbit.minor = 500.0f;
    s->bodies[4]->orbit.major = 90000.0f;  // the second sun's planet is not counted
    s->bodies[4]->orbit.minor = 90000.0f;
    const int sector[3] = {0, 0, 0};
    const int system[3] = {3, 0, 0};
    // With axes 8000 and 6000 the focus lies sqrt(28000000), about 5291.5, from the centre, so the
    // extent is about 13291.5. The tolerance of 50 allows for an approximate result.
    const float extent = spaceSystemOrbitExtent(sector, system);
    // The sun sits at a focus: the far end of the orbit is major + the focus's distance.
    EXPECT_NEAR(extent, 8000.0f + std::sqrt(8000.0f * 8000.0f - 6000.0f * 6000.0f), 50.0f);
    s->bodies[1]->orbit.major = 0.0f;
    s->bodies[1]->orbit.minor = 0.0f;
    EXPECT_EQ(spaceSystemOrbitExtent(sector, system), 0.0f) << "the first planet has no orbit";
    // No index entry was set for system 4, so the lookup finds nothing and the extent is 0.
    const int none[3] = {4, 0, 0};
    EXPECT_EQ(spaceSystemOrbitExtent(sector, none), 0.0f);
}

}  // namespace
