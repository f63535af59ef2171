/*
 * Checks the services around the polygon engine that need no drawn picture: node state, pointing,
 * ray, segment and sphere queries, polygon handlers, destroyable areas, flattening a tree and text
 * output. Most tests build cubes, place them and compare a query with a result that can be worked
 * out by hand. Time and messages reach the engine through callbacks backed by globals here, so a
 * test sets the clock directly and reads back the text sent. The fixture resets both globals and
 * the callbacks before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "tests/engine/poly_fixture.h"
#include "zwk/memory.h"

namespace {

// Tests assign this directly to move the engine clock; nothing advances it by itself.
double g_seconds = 0.0;
// The engine clock in milliseconds.
uint32_t testMs()
{
    return static_cast<uint32_t>(g_seconds * 1000.0);
}

std::string g_messages;
void captureMessage(const char* text)
{
    g_messages += text;
}

class PolyServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        // The reset comes before the time callback is installed, since the other order would
        // remove it again.
        engineResetCallbacks();
        lightInit();
        engineSetTimeCallback(testMs);
        // testMs counts milliseconds, so 1000 ticks per second makes the engine's seconds equal
        // g_seconds: 20.5 gives 20500 ticks, read as 20.5 s.
        engineSetTicksPerSecond(1000);
        g_seconds = 0.0;
        g_messages.clear();
    }
    void TearDown() override
    {
        engineResetCallbacks();
        objExitModule();
        lightShutdown();
    }
};

TEST_F(PolyServicesTest, VisibilityClampsAndMarks)
{
    Object3D* node = objNew();
    struct Case {
        float set;
        float expect;
    };
    // NaN compares false with everything, so a clamp made only of less-than and greater-than tests
    // could let it through. It is expected to become 0.
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{NAN, 0.0f}, Case{0.4f, 0.4f}}) {
        objSetVisibility(node, c.set);
        EXPECT_FLOAT_EQ(objGetVisibility(node), c.expect) << c.set;
    }
    objSetVisibility(node, 0.3f);
    // The last argument is a lower limit: 0.3 - 0.3 would be 0 and is held at 0.1. The next call
    // would reach 5.1 and is held at 1.
    objAddVisibility(node, -0.3f, 0.1f);
    EXPECT_FLOAT_EQ(objGetVisibility(node), 0.1f);
    objAddVisibility(node, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(objGetVisibility(node), 1.0f);
    objSetMark(node);
    EXPECT_EQ(node->flags & kObjMark, kObjMark);
    objClearMark(node);
    EXPECT_EQ(node->flags & kObjMark, 0u);
    objSetUserWord(node, 77);
    EXPECT_EQ(objGetUserWord(node), 77);
    objFree(node);
}

TEST_F(PolyServicesTest, PointAtTurnsTheAxisTowardsTheTarget)
{
    Object3D* node = objNew();
    const Mat3 before = node->orientation;
    // With -1 for all three steps there is no axis to turn about, so the call must report -1 and
    // leave the matrix exactly as it was.
    EXPECT_EQ(objPointAt(node, Vec3{10, 0, 0}, 2, -1, -1, -1), -1);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(node->orientation.m[r][c], before.m[r][c]);
        }
    }
    // Turning about y brings the z axis onto +x; the up step keeps y up.
    EXPECT_EQ(objPointAt(node, Vec3{10, 0, 0}, 2, 1, -1, 1), 0);
    // A node's axes are the columns of its matrix, so its z axis is column 2, read from top to
    // bottom. In the same way m[1][1] is the y part of its y axis.
    Vec3 zAxis{node->orientation.m[0][2], node->orientation.m[1][2], node->orientation.m[2][2]};
    EXPECT_NEAR(zAxis.x, 1.0f, 1e-4f);
    EXPECT_NEAR(node->orientation.m[1][1], 1.0f, 1e-4f);
    objFree(node);
}

TEST_F(PolyServicesTest, ProjectionAxesDropTheLargestNormalComponent)
{
    // The two remaining axes come in cyclic order: dropping x gives (1, 2), y gives (2, 0) and z
    // gives (0, 1). Size counts without sign, as with -1, and on a tie the lower axis is dropped,
    // so (0.7, 0.7, 0) drops x.
    struct Case {
        Vec3 n;
        int i, j;
    };
    for (const Case c : {Case{{1, 0, 0}, 1, 2}, Case{{0, -1, 0}, 2, 0}, Case{{0, 0, 1}, 0, 1},
                         Case{{0.7f, 0.7f, 0}, 1, 2}, Case{{0, 0.5f, 0.5f}, 2, 0}}) {
        int i = -1;
        int j = -1;
        projectionAxes(&i, &j, c.n);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
    }
}

TEST_F(PolyServicesTest, PointInListByAngleSum)
{
    // Four corners as x, y, z triples. Seen from (1, 1) each side spans 90 degrees and the sum is
    // a full 360; from a point outside the sides do not add up to a full turn.
    const float square[12] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
    EXPECT_EQ(pointInPointList(0, 1, Vec3{1, 1, 0}, square, 4), 1);
    EXPECT_EQ(pointInPointList(0, 1, Vec3{3, 1, 0}, square, 4), 0);
    EXPECT_EQ(pointInPointList(0, 1, Vec3{-0.5f, -0.5f, 0}, square, 4), 0);
    // On a vertex: the squared cosine is exactly 1 at every step, which must read a valid angle.
    EXPECT_EQ(pointInPointList(0, 1, Vec3{2, 2, 0}, square, 4), 0);
}

TEST_F(PolyServicesTest, RayPicksTheNearestFacingPolygon)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    objSetPosition(cube, 0, 0, 10);
    // Neither start value is a valid answer for the first ray, so the checks show that the call
    // wrote both outputs.
    int polygon = -2;
    Object3D* hitNode = nullptr;
    // From the origin along +z: the -z face (index 4) at distance 9.
    float t = objRayIntersect(Vec3{0.2f, 0.3f, 0}, Vec3{0, 0, 1}, cube, &polygon, &hitNode, 0);
    // The near face lies at z = 10 - 1 = 9, and the reported distance is 0.001 more. The same
    // margin appears in the sideways hit, 4.001 for a gap of 4.
    EXPECT_NEAR(t, 9.001f, 1e-4f);
    EXPECT_EQ(polygon, 4);
    EXPECT_EQ(hitNode, cube);
    // Sideways along +x hits the -x face from outside.
    t = objRayIntersect(Vec3{-5, 0.5f, 10}, Vec3{1, 0, 0}, cube, &polygon, &hitNode, 0);
    EXPECT_NEAR(t, 4.001f, 1e-4f);
    EXPECT_EQ(polygon, 0);
    // A miss leaves -1 and null.
    t = objRayIntersect(Vec3{5, 5, 0}, Vec3{0, 0, 1}, cube, &polygon, &hitNode, 0);
    EXPECT_EQ(t, kNoHit);
    EXPECT_EQ(polygon, -1);
    EXPECT_EQ(hitNode, nullptr);
    // Shield polygons are passed through with option 0x10 only.
    cube->polygons[4].flags |= kPolyExcluded;
    // With the near face skipped the ray still meets the far face from behind, and faces turned
    // away from the start do not count, so nothing is hit.
    t = objRayIntersect(Vec3{0, 0, 0}, Vec3{0, 0, 1}, cube, &polygon, &hitNode, kRaySkipExcluded);
    EXPECT_EQ(t, kNoHit);
    t = objRayIntersect(Vec3{0, 0, 0}, Vec3{0, 0, 1}, cube, &polygon, &hitNode, 0);
    EXPECT_EQ(polygon, 4);
    // The flag is removed again so that the segment checks run on an unmarked cube.
    cube->polygons[4].flags &= ~kPolyExcluded;
    // Segments stop at their end.
    EXPECT_EQ(objSegmentIntersect(Vec3{0, 0, 0}, Vec3{0, 0, 5}, cube, &polygon, &hitNode, 0), -1.0f);
    EXPECT_NEAR(objSegmentIntersect(Vec3{0, 0, 0}, Vec3{0, 0, 20}, cube, &polygon, &hitNode, 0), 9.001f, 1e-4f);
    objFreeTree(cube);
}

TEST_F(PolyServicesTest, RayFindsChildrenInTheirOwnFrame)
{
    Object3D* root = polyfixture::makeCube(1.0f);
    Object3D* child = polyfixture::makeCube(1.0f);
    objSetPosition(child, 5, 0, 0);
    objAttach(root, child);
    // The root is moved after the child is attached, which puts the child at (5, 0, 10) in the
    // world. The root's own cube spans x from -1 to 1, so a ray at x = 5 can only meet the child.
    objSetPosition(root, 0, 0, 10);
    int polygon = -1;
    Object3D* hitNode = nullptr;
    const float t = objRayIntersect(Vec3{5, 0, 0}, Vec3{0, 0, 1}, root, &polygon, &hitNode, 0);
    EXPECT_NEAR(t, 9.001f, 1e-4f);
    EXPECT_EQ(hitNode, child);
    objFreeTree(root);
}

TEST_F(PolyServicesTest, RayPolygonDistanceInPlaneAndParallel)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    const Polygon& negZ = cube->polygons[4];
    // The face lies in the plane z = -1 and both rays run parallel to it. Starting within the
    // plane counts as distance 0; starting 2 units away gives no hit.
    EXPECT_EQ(rayPolygonDistance(Vec3{0, 0, -1}, Vec3{1, 0, 0}, cube, negZ), 0.0f);
    EXPECT_EQ(rayPolygonDistance(Vec3{0, 0, -3}, Vec3{1, 0, 0}, cube, negZ), kNoHit);
    objFree(cube);
}

TEST_F(PolyServicesTest, SphereContactsAndOverlap)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    objSetPosition(cube, 0, 0, 0);
    // The sphere's centre is 0.5 from the face at z = 1, so radius 0.6 touches and 0.4 does not.
    EXPECT_EQ(objSphereTouches(Vec3{0, 0, 1.5f}, cube, 0.6f), 1);  // face
    EXPECT_EQ(objSphereTouches(Vec3{0, 0, 1.5f}, cube, 0.4f), 0);
    // The nearest edge is sqrt(0.3 * 0.3 * 2), about 0.42, away and within 0.5. The nearest corner
    // in the next case is about 0.52 away, just out of reach.
    EXPECT_EQ(objSphereTouches(Vec3{1.3f, 1.3f, 0}, cube, 0.5f), 1);  // edge
    EXPECT_EQ(objSphereTouches(Vec3{1.3f, 1.3f, 1.3f}, cube, 0.5f), 0);
    EXPECT_EQ(objSphereTouches(Vec3{0, 0, 0}, nullptr, 5.0f), 0);

    Object3D* small = polyfixture::makeCube(0.2f);
    // The small cube spans z from 0.9 to 1.3, so its sides cross the large cube's face at z = 1.
    // At 3.0 it starts at 2.8, well clear.
    objSetPosition(small, 0, 0, 1.1f);
    EXPECT_EQ(objObjectsTouch(cube, small), 1);
    objSetPosition(small, 0, 0, 3.0f);
    EXPECT_EQ(objObjectsTouch(small, cube), 0);
    objFree(small);

    // The centres are 3 apart. Radii adding up to 3.1 overlap, but a sum of exactly 3 does not:
    // mere contact is not an overlap.
    EXPECT_EQ(sphereOverlap(Vec3{0, 0, 0}, Vec3{3, 0, 0}, 1, 2.1f), 1);
    EXPECT_EQ(sphereOverlap(Vec3{0, 0, 0}, Vec3{3, 0, 0}, 1, 2), 0);
    objFree(cube);
}

TEST_F(PolyServicesTest, SegmentAgainstSphere)
{
    struct Case {
        float length;
        Vec3 centre;
        float radius;
        int expect;
    };
    // The segment starts at the origin and runs along +x, so a sphere's span can be read off its x
    // values. Radius 100 around 5 covers -95 to 105: both crossings lie outside 0 to 10, yet the
    // segment is inside the sphere.
    const Case cases[] = {
        {10, {5, 0, 0}, 1, 1},    // span inside the segment
        {10, {5, 0, 0}, 100, 1},  // segment inside a large sphere
        {10, {0, 0, 0}, 1, 1},    // start within the span
        {10, {10, 0, 0}, 1, 1},   // end within the span
        {10, {5, 3, 0}, 1, 0},    // line misses
        {10, {15, 0, 0}, 1, 0},   // beyond the end
        {10, {-5, 0, 0}, 1, 0},   // behind the start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentHitsSphere(Vec3{0, 0, 0}, Vec3{1, 0, 0}, c.length, c.centre, c.radius), c.expect)
            << c.centre.x << "," << c.centre.y << " r " << c.radius;
    }
}

TEST_F(PolyServicesTest, PolygonsIntersectWithModelsLargerThanTheOldScratch)
{
    Object3D* a = polyfixture::makeCube(1.0f);
    // Faces at right angles are never reported, so the second cube is turned.
    Object3D* b = polyfixture::makeCube(1.0f);
    objSetOrientation(b, 0.5f, 0.7f, 0.3f);
    objSetPosition(b, 1.5f, 0.3f, 0.2f);
    EXPECT_EQ(objPolygonsIntersect(a, b), 1);
    // A cube of half size 1 reaches at most 1.73 from its centre, so two of them 5 apart cannot
    // meet at any orientation.
    objSetPosition(b, 5, 0, 0);
    EXPECT_EQ(objPolygonsIntersect(a, b), 0);

    // A node with 3,000 points (only the first eight used by its faces) fits too.
    Object3D* big = polyfixture::makeCube(1.0f);
    Vec3* points = pointArrayNew(3000);
    for (int i = 0; i < 3000; ++i) {
        // Repeating the eight corners keeps indices 0 to 7 valid for the faces and leaves the
        // shape unchanged.
        points[i] = big->points[i % 8];
    }
    // The old array is released before the pointer is replaced, and the count has to follow the
    // new array. From then on the points go with the node when it is freed.
    pointArrayRelease(big->points);
    big->points = points;
    big->pointCount = 3000;
    objSetOrientation(big, 0.5f, 0.7f, 0.3f);
    objSetPosition(big, 1.5f, 0.3f, 0.2f);
    EXPECT_EQ(objPolygonsIntersect(a, big), 1);
    objFree(big);
    objFree(a);
    objFree(b);
}

int g_freed = 0;
// The user data in this test is a local int, so the free function must count calls and not release
// anything.
void countFree(void*)
{
    ++g_freed;
}

TEST_F(PolyServicesTest, HandlerTablesAndFlags)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    int data = 5;
    // The cube has polygons 0 to 5. An ignored index must not create the handler table either,
    // hence the null check that follows.
    objSetPolygonCallback(cube, 6, &data, countFree);  // out of range: ignored
    EXPECT_EQ(cube->polygonHandlers, nullptr);
    EXPECT_EQ(objGetPolygonUserData(cube, 2), nullptr);
    objSetPolygonCallback(cube, 2, &data, countFree);
    EXPECT_EQ(objGetPolygonUserData(cube, 2), &data);
    // Polygon 3 has a place in the table by now but no handler, and the negative index has no
    // place at all; both read as null.
    EXPECT_EQ(objGetPolygonUserData(cube, 3), nullptr);
    EXPECT_EQ(objGetPolygonUserData(cube, -1), nullptr);
    EXPECT_EQ(cube->polygons[2].flags & kPolyHasHandler, kPolyHasHandler);
    // The second set of handlers is separate: polygon 2 has data in the first set only.
    EXPECT_EQ(objGetPolygonUserData2(cube, 2), nullptr);
    objSetPolygonCallback2(cube, 1, &data, countFree);
    EXPECT_EQ(objGetPolygonUserData2(cube, 1), &data);

    Polygon& p = cube->polygons[0];
    // Polygon 0 has no handler, so overwriting its whole flag word loses no handler mark.
    p.flags = 0x1;
    // The toggle treats the mask as a group: if one of its bits is set, all are cleared and 0 is
    // returned; otherwise all are set and 1 is returned. A plain XOR of 0x1 with 0x3 would leave
    // 0x2.
    EXPECT_EQ(polygonToggleFlags(&p, 0x3), 0);
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(polygonToggleFlags(&p, 0x3), 1);
    EXPECT_EQ(p.flags, 0x3u);
    polygonClearFlags(&p, 0x1);
    EXPECT_EQ(polygonTestFlags(&p, 0x3), 0x2u);
    polygonSetFlags(&p, 0x100);
    EXPECT_EQ(p.flags, 0x102u);
    g_freed = 0;
    objFree(cube);
    // One handler in each set gives two calls; the one refused for index 6 must not add a third.
    EXPECT_EQ(g_freed, 2);
}

TEST_F(PolyServicesTest, DestroyedAreasHideAndShowPolygons)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    Object3D* child = polyfixture::makeCube(0.5f);
    objAttach(cube, child);
    // Names are matched without regard to case, and the result is the area's index within its own
    // node. Adding "WARP" therefore returns the existing 0, and the child counts from 0 again.
    EXPECT_EQ(objAddAreaName(cube, "Warp"), 0);
    EXPECT_EQ(objAddAreaName(cube, "WARP"), 0);
    EXPECT_EQ(objAddAreaName(cube, "Bridge"), 1);
    EXPECT_EQ(objAddAreaName(child, "warp"), 0);
    // Bit n of fixedMask stands for area index n, while brokenArea holds the index plus one, so 2
    // means the bridge at index 1.
    cube->polygons[0].fixedMask = 0x1;  // gone with warp
    cube->polygons[1].brokenArea = 2;   // wreckage of the bridge, shown 1..3 s after
    cube->polygons[1].brokenStart = 1.0f;
    cube->polygons[1].brokenEnd = 3.0f;
    for (int i = 0; i < 6; ++i) {
        child->polygons[i].fixedMask = 0x1;
    }
    EXPECT_EQ(objIsPolygonHidden(cube, 0), 0);
    // Wreckage stays hidden as long as its area is whole.
    EXPECT_EQ(objIsPolygonHidden(cube, 1), 1);

    // The clock is set before the call because the time of destruction is recorded then.
    g_seconds = 10.0;
    objDestroyArea(cube, "warp");
    EXPECT_EQ(cube->destroyedAreas, 0x1u);
    EXPECT_EQ(objIsPolygonHidden(cube, 0), 1);
    // The destruction passes down to children, which look the area up by name in their own list.
    // All six of the child's polygons belong to it, so the child is marked as wholly hidden; the
    // cube still has others to show.
    EXPECT_EQ(child->destroyedAreas, 0x1u);
    EXPECT_EQ(child->flags & kObjAllHidden, kObjAllHidden);
    EXPECT_EQ(cube->flags & kObjAllHidden, 0u);

    g_seconds = 20.0;
    objDestroyArea(cube, "bridge");
    struct Step {
        double at;
        int hidden;
    };
    // Destroyed at 20 with a window of 1 to 3 s, the wreckage shows from 21 to 23, both ends
    // included.
    for (const Step s : {Step{20.5, 1}, Step{21.0, 0}, Step{23.0, 0}, Step{23.5, 1}}) {
        g_seconds = s.at;
        EXPECT_EQ(objIsPolygonHidden(cube, 1), s.hidden) << s.at;
    }
    // A second destruction moves the time.
    g_seconds = 30.0;
    objDestroyArea(cube, "Bridge");
    EXPECT_FLOAT_EQ(cube->areaTimes[1], 30.0f);
    objFreeTree(cube);
}

TEST_F(PolyServicesTest, FlattenPlacesNodesInTheTopParentFrame)
{
    Object3D* top = objNew();
    Object3D* a = objNew();
    Object3D* b = objNew();
    Object3D* a1 = objNew();
    Object3D* deep = objNew();
    objSetPosition(top, 10, 0, 0);
    // A quarter turn about z followed by the shift of 10 takes a's position (1, 0, 0) to (0, 1, 0)
    // and then to (10, 1, 0), the values checked below.
    objSetOrientation(top, 0, 0, static_cast<float>(M_PI / 2));  // +x maps to +y
    objSetPosition(a, 1, 0, 0);
    objSetPosition(a1, 0, 2, 0);
    objSetPosition(b, 0, 0, 3);
    // Attaching puts the new child first, so the later one leads: a1 before deep, and a before b.
    // The order of the flattened list depends on this.
    objAttach(a, deep);
    objAttach(a, a1);
    objAttach(top, b);
    objAttach(top, a);
    // top -> a -> (a1, deep), b
    Vec3 before;
    // The world position is taken while the tree is still whole, to be compared after flattening.
    objPointToWorld(before, a1, Vec3{0, 0, 0});

    Object3D** list = nullptr;
    int count = 0;
    // Depth 2 takes in the top node and its direct children. Each comes out unlinked, with its
    // position now given in world terms.
    objFlattenTree(top, &list, &count, 2);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0], top);
    EXPECT_EQ(list[1], a);
    EXPECT_EQ(list[2], b);
    EXPECT_NEAR(a->position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(a->position.y, 1.0f, 1e-5f);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(a->nextSibling, nullptr);
    EXPECT_EQ(top->firstChild, nullptr);
    // a's own children lie below the depth: still linked, and still where they were.
    EXPECT_EQ(a->firstChild, a1);
    Vec3 after;
    objPointToWorld(after, a1, Vec3{0, 0, 0});
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
    // The list belongs to the caller, but the nodes in it do not go with it.
    mem_free(list);

    // Depth 0 must reset both outputs, which here still hold the released list and the count of 3.
    objFlattenTree(a, &list, &count, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    // Only a still has children, so it is freed as a tree. The others were unlinked by the
    // flattening and need a call each.
    objFreeTree(a);
    objFree(top);
    objFree(b);
}

TEST_F(PolyServicesTest, DumpRenderModeAndStatus)
{
    engineSetMessageCallback(captureMessage);
    const ScreenPolygonRecord r{1.5f, 2, 0.25f, 0.5f, 0xff, 0x10, 3, 4};
    polygonDump(&r, 1);
    EXPECT_EQ(g_messages, "****************\n(1.5, 2) [3 4]\nZ-values:  0.25 & 0.5.\nColor - ff, Specular - 10.\n");
    // Nothing in this test has set a mode yet, so 6 is the value found in place. It is put back
    // after the change because the mode outlives the test.
    EXPECT_EQ(polyGetRenderMode(), 6);
    polySetRenderMode(4);
    EXPECT_EQ(polyGetRenderMode(), 4);
    polySetRenderMode(6);
    EXPECT_STREQ(objErrorText(), "object: No errors.\n");
    EXPECT_EQ(objInitModule(), 1);
}

}  // namespace
