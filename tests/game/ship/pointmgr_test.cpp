/*
 * Exercises the puff manager from end to end: choosing a puff image from an intensity, ageing
 * points, drawing them on a 16-bit screen, and running the emitters that spawn them. The manager
 * keeps its points in one global linked list, read here through pointmgrPoints(), so the fixture
 * resets it before each test and empties it afterwards. Tests step time with pointmgrUpdate(),
 * which works from the frame length set by mainSetFrameMs(). Points borrow their image set, so
 * freeing a set takes its points along.
 */
#include "game/ship/pointmgr.h"

#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/shell/main.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/pointmgr_zbuf.h"
#include "game/ship/ship.h"
#include "tests/support/screen_scene.h"
#include "zwk/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// A 640 x 480 16-bit screen with a 3D view whose camera sits at the origin looking along +z; the
// first rendered frame measures the Z buffer, as in the game.
class PointManagerTest : public ::testing::Test {
protected:
    // The screen has to be up before a view is attached, and a view has to exist before a point is
    // added, since pointmgrAddPoint() returns null without one. With frames of 100 ms, a
    // per-second rate counts for a tenth in each update.
    void SetUp() override
    {
        scene_.Start("pointmgr");
        pointmgrReset();
        camera_ = objNew();
        Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
        ASSERT_NE(view, nullptr);
        viewportSetCamera(view, camera_);
        mainSetFrameMs(100);
    }
    // Frees the shared image set first, then whatever else the manager holds. The camera goes last
    // because the view was pointed at it. A test that frees images_ itself must set it back to
    // null, or the set would be freed twice here.
    void TearDown() override
    {
        pointmgrFreePuff(images_);
        pointmgrFreeAll();
        scene_.Stop();
        objFree(camera_);
    }
    // Adds a motionless point that hangs on no object. The image set is built on the first call
    // and shared by later ones, so a test can drop all these points by freeing that one set.
    PuffPoint* add(const float position[3], float intensity, float rate, int32_t life, uint32_t flags = 0)
    {
        if (images_ == nullptr) {
            images_ = pointmgrBuildPuff(3, 1.0f, 0.5f, 0.0f);
        }
        const float still[3] = {0.0f, 0.0f, 0.0f};
        return pointmgrAddPoint(nullptr, nullptr, position, still, images_, intensity, rate, life, flags);
    }

    testscreen::ScreenScene scene_;
    Object3D* camera_ = nullptr;
    // Null until add() or a test builds it; owned by the fixture.
    PuffImageSet* images_ = nullptr;
};

// Each doubling of the intensity moves one image up: 1/128 gives 1, 1/64 gives 2, 0.25 gives 6 and
// 0.5 gives 7. Lower values stay at 0, and just under 1 it is still 7. Without kPuffAllSizes the
// expected index is half of that, rounded down, so 1/64 gives 1 while 0.25 and 0.5 both give 3.
TEST(PuffShapeTest, IntensityChoosesTheImage)
{
    struct Case {
        float intensity;
        int all;    // with kPuffAllSizes
        int small;  // without
    };
    const Case cases[] = {
        {0.0f, 0, 0},          {1.0f / 256.0f, 0, 0}, {1.0f / 128.0f, 1, 0}, {1.0f / 64.0f, 2, 1},
        {0.25f, 6, 3},         {0.5f, 7, 3},          {0.99998474f, 7, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointmgrPuffImage(c.intensity, kPuffAllSizes), c.all) << c.intensity;
        EXPECT_EQ(pointmgrPuffImage(c.intensity, 0), c.small) << c.intensity;
    }
    // Image 7 has 14 rows, and a 0 follows the last one. An index past the last image gives null
    // instead of a row table.
    EXPECT_EQ(pointmgrPuffRows(7)[13], 2);
    EXPECT_EQ(pointmgrPuffRows(7)[14], 0);
    EXPECT_EQ(pointmgrPuffRows(8), nullptr);
}

TEST_F(PointManagerTest, PointsMoveFadeAndEndWithTheirLifetime)
{
    const float at[3] = {0.0f, 0.0f, 100.0f};
    // Starting just below 1, the point loses 4 x 0.1 s = 0.4 per update: about 0.6, then 0.2, then
    // a value below zero that is held at 0.
    PuffPoint* fading = add(at, 1.0f, -4.0f, 350);
    ASSERT_NE(fading, nullptr);
    EXPECT_FLOAT_EQ(fading->intensity, 0.99998474f) << "held below 1";
    fading->velocity[0] = 10.0f;
    // One update would add 20 x 0.1 s = 2 to the 0.5, so this point hits the upper limit at once
    // and its rate is cleared.
    PuffPoint* brightening = add(at, 0.5f, 20.0f, 1000);
    ASSERT_NE(brightening, nullptr);
    EXPECT_EQ(pointmgrPoints(), brightening) << "newest first";
    pointmgrUpdate();
    EXPECT_FLOAT_EQ(fading->position[0], 1.0f);
    EXPECT_NEAR(fading->intensity, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(brightening->intensity, 0.99998474f);
    EXPECT_EQ(brightening->intensityRate, 0.0f) << "a full point stops brightening";
    pointmgrUpdate();
    pointmgrUpdate();
    EXPECT_EQ(fading->intensity, 0.0f);
    EXPECT_EQ(fading->intensityRate, 0.0f);
    EXPECT_EQ(fading->age, 300);
    // The age goes from 300 to 400 ms, past the lifetime of 350. Reaching intensity 0 one update
    // earlier had not removed the point.
    pointmgrUpdate();
    ASSERT_EQ(pointmgrPoints(), brightening) << "past its lifetime the faded point is gone";
    EXPECT_EQ(brightening->next, nullptr);
}

TEST_F(PointManagerTest, NoPointsWithoutAViewOrImages)
{
    const float at[3] = {0.0f, 0.0f, 100.0f};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(pointmgrAddPoint(nullptr, nullptr, at, still, nullptr, 1.0f, 0.0f, 100, 0), nullptr);
    mainResetViewState();
    // A valid image set, so that the null below can come only from the missing view. Building a
    // set needs no view.
    PuffImageSet* images = pointmgrBuildPuff(0, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(pointmgrAddPoint(nullptr, nullptr, at, still, images, 1.0f, 0.0f, 100, 0), nullptr);
    pointmgrFreePuff(images);
}

TEST_F(PointManagerTest, FreeingAnImageSetTakesItsPointsAway)
{
    const float at[3] = {0.0f, 0.0f, 100.0f};
    add(at, 0.5f, 0.0f, 1000);
    PuffImageSet* other = pointmgrBuildPuff(1, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(other, nullptr);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    PuffPoint* kept = pointmgrAddPoint(nullptr, nullptr, at, still, other, 0.5f, 0.0f, 1000, 0);
    // The list now holds a point of images_, the kept one, and another of images_. Freeing that
    // set has to unlink both head and tail and leave the survivor with two null links.
    add(at, 0.5f, 0.0f, 1000);
    pointmgrFreePuff(images_);
    images_ = nullptr;
    ASSERT_EQ(pointmgrPoints(), kept);
    EXPECT_EQ(kept->next, nullptr);
    EXPECT_EQ(kept->prev, nullptr);
    pointmgrFreePuff(other);
    EXPECT_EQ(pointmgrPoints(), nullptr);
}

TEST_F(PointManagerTest, APointOfAFreedObjectStaysWhereItWas)
{
    Object3D* parent = objNew();
    Object3D* child = objNew();
    objAttach(parent, child);
    parent->position = Vec3{100.0f, 0.0f, 0.0f};
    child->position = Vec3{0.0f, 10.0f, 0.0f};
    images_ = pointmgrBuildPuff(3, 1.0f, 1.0f, 1.0f);
    const float local[3] = {0.0f, 0.0f, 5.0f};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    PuffPoint* p = pointmgrAddPoint(child, parent, local, still, images_, 0.5f, 0.0f, 1000, 0);
    ASSERT_NE(p, nullptr);
    // Worked out while both objects still exist. This is where the local position lies in the
    // world, and pointmgrForgetObject() has to store it in the point as it clears the object
    // pointers.
    Vec3 expected;
    objPointToWorld(expected, child, Vec3{0.0f, 0.0f, 5.0f});
    // The point was added with the child as well, and forgetting the parent must release it from
    // both, because objFreeTree() below frees the whole tree.
    pointmgrForgetObject(parent);
    EXPECT_EQ(p->object, nullptr);
    EXPECT_EQ(p->frameObject, nullptr);
    EXPECT_FLOAT_EQ(p->position[0], expected.x);
    EXPECT_FLOAT_EQ(p->position[1], expected.y);
    EXPECT_FLOAT_EQ(p->position[2], expected.z);
    objFreeTree(parent);
}

// A bright point ahead of the camera lands on the screen's centre as a round puff, additively;
// one behind the camera or at the screen's edge draws nothing.
TEST_F(PointManagerTest, PointsAreDrawnCentredOnTheirProjection)
{
    // Spends the calibrating frame before any point exists.
    mainRenderFrame();
    ASSERT_EQ(zbufCalibrationRecorded(), 1);
    const float behind[3] = {0.0f, 0.0f, -200.0f};
    PuffPoint* hidden = add(behind, 0.9f, 0.0f, 10000, kPuffAllSizes);
    mainRenderFrame();
    EXPECT_EQ(hidden->flags & kPuffVisible, 0u);
    // A copy, not a pointer, since the next frame changes what the front page shows. The hidden
    // point is already in the list, so later differences come from the shown point alone.
    std::vector<uint16_t> before(screen_get_front16(), screen_get_front16() + 640 * 480);
    const float ahead[3] = {0.0f, 0.0f, 200.0f};
    // Intensity 0.9 with kPuffAllSizes selects image 7, whose rows are counted below.
    PuffPoint* shown = add(ahead, 0.9f, 0.0f, 10000, kPuffAllSizes);
    ASSERT_NE(shown, nullptr);
    mainRenderFrame();
    EXPECT_NE(shown->flags & kPuffVisible, 0u);
    const uint16_t* page = screen_get_front16();
    const int cx = shown->screenX;
    const int cy = shown->screenY;
    EXPECT_NEAR(cx, 320, 1);
    EXPECT_NEAR(cy, 240, 1);
    // Counts the pixels that differ from the earlier frame. The 19 x 19 window is larger than the
    // puff, which has 14 rows of at most 14 pixels, so stray pixels around it would be counted
    // too. The rows add up to 74 words, so 148 pixels are expected.
    int lit = 0;
    for (int y = cy - 9; y <= cy + 9; ++y) {
        for (int x = cx - 9; x <= cx + 9; ++x) {
            lit += page[y * 640 + x] != before[y * 640 + x] ? 1 : 0;
        }
    }
    // Image 7: rows of 2, 4, 5, 6, 6, 7, 7, 7, 7, 6, 6, 5, 4, 2 words, two pixels each.
    EXPECT_EQ(lit, 2 * (2 + 4 + 5 + 6 + 6 + 7 + 7 + 7 + 7 + 6 + 6 + 5 + 4 + 2));
    // The mask takes the top five bits, red in a 5-6-5 pixel, which is the strongest component of
    // this set's colour.
    EXPECT_NE(page[cy * 640 + cx] & 0xF800, 0);
}

}  // namespace

namespace {

// Walks the next links from the newest point; an empty list gives 0.
int pointCount()
{
    int n = 0;
    for (const PuffPoint* p = pointmgrPoints(); p != nullptr; p = p->next) {
        ++n;
    }
    return n;
}

}  // namespace

// An emitter placed by its start point (not on a polygon) at a camera depth: a fast one near the
// camera gives at most 100 puffs a frame, one beyond depth 10000 none.
TEST_F(PointManagerTest, EmittersThinOutWithDepthAndStopBeyondIt)
{
    struct Case {
        float depth;
        int puffs;
    };
    const Case cases[] = {{100.0f, 100}, {10001.0f, 0}, {20000.0f, 0}};
    const float colour[3] = {0.2f, 0.4f, 1.0f};
    const float forward[3] = {0.0f, 0.0f, 5.0f};
    for (const Case& c : cases) {
        // Without the reset, the 100 puffs of the first case would still be in the list when the
        // second expects none.
        pointmgrReset();
        const float at[3] = {0.0f, 0.0f, c.depth};
        PuffEmitter* e = pointmgrAddPlasmaEmitter(nullptr, nullptr, nullptr, at, forward, 0, 100000.0f, 0.5f, 1.0f,
                                                  -0.16666667f, 6000, colour, 0);
        ASSERT_NE(e, nullptr);
        // Assigning, not or-ing, drops any other bit the call may have set.
        e->flags = kEmitterActive;
        pointmgrUpdate();
        EXPECT_EQ(pointCount(), c.puffs) << c.depth;
        for (const PuffPoint* p = pointmgrPoints(); p != nullptr; p = p->next) {
            EXPECT_EQ(p->images, e->images);
            EXPECT_EQ(p->lifetime, 1500);
            // A new puff has not moved yet: its z is still the emitter's, although its velocity
            // already has a forward part.
            EXPECT_FLOAT_EQ(p->position[2], c.depth);
            EXPECT_GT(p->velocity[2], 0.0f) << "within the cone about the emission vector";
        }
    }
    pointmgrReset();
    const float at[3] = {0.0f, 0.0f, 100.0f};
    PuffEmitter* idle = pointmgrAddPlasmaEmitter(nullptr, nullptr, nullptr, at, forward, 0, 100000.0f, 0.5f, 1.0f,
                                                 -0.16666667f, 6000, colour, 1);
    // The same emitter at the depth that gave 100 puffs, but without kEmitterActive, so the
    // missing flag alone explains the silence.
    idle->flags = kEmitterPlasma;
    pointmgrUpdate();
    EXPECT_EQ(pointCount(), 0) << "an inactive emitter is quiet";
}

// A ship's emitters go with the ship; puffs already out keep their images until they fade.
TEST_F(PointManagerTest, AShipsEmittersGoWithItWhileTheirPuffsLiveOn)
{
    Ship owner{};
    Ship* ship = &owner;
    const float at[3] = {0.0f, 0.0f, 100.0f};
    const float forward[3] = {0.0f, 0.0f, 5.0f};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    PuffEmitter* e = pointmgrAddPlasmaEmitter(nullptr, nullptr, nullptr, at, forward, 0, 100000.0f, 0.5f, 1.0f,
                                              -0.16666667f, 6000, colour, 0);
    e->flags = kEmitterActive;
    pointmgrUpdate();
    ASSERT_GT(pointCount(), 0);
    // The emitter was created without a ship, so the owner is filled in by hand to give
    // pointmgrFreeShipEmitters() something to match.
    e->ship = ship;
    e->flags |= kEmitterOnPolygon;  // as the ship loader makes them
    pointmgrFreeShipEmitters(ship);
    EXPECT_EQ(pointmgrEmitters(), nullptr);
    ASSERT_GT(pointCount(), 0) << "the images are retired, not freed";
    // A minute later the puffs are long gone and the retired images are freed (LeakSanitizer
    // watches).
    mainSetFrameMs(60000);
    // A single update of 60000 ms carries every puff past its lifetime at once.
    pointmgrUpdate();
    EXPECT_EQ(pointCount(), 0);
    mainSetFrameMs(100);
}
