/*
 * Exercises scene nodes through their public calls: defaults, placement, clock-driven motion, tree
 * links, shared and copied geometry, normals, bounds and area names. The fixture's SetUp puts the
 * engine's global state (math tables, callbacks, lights, delete hooks, motion clock) at a known
 * point, because those globals outlive a single test. Tests watch the engine through small probes:
 * recordDelete logs freed nodes, recordMove logs moves, and testClock returns a time that the test
 * sets by hand. makeModel supplies geometry small enough to work out its normals and bounds on
 * paper, with its shared arrays taken from the engine's allocators so that arrayRefCount can read
 * them.
 */
#include "engine/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/array.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/texture.h"

namespace {

// Filled while nodes are being freed, so the entries may only be compared as addresses afterwards
// and not dereferenced.
std::vector<Object3D*> g_deleted;
void recordDelete(Object3D* node)
{
    g_deleted.push_back(node);
}

// In ticks of whatever rate the test passes to engineSetMotionClock; time stands still until the
// test assigns a new value.
uint32_t g_clockValue = 0;
uint32_t testClock()
{
    return g_clockValue;
}

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        lightInit();
        objClearDeleteHooks();
        engineSetMotionClock(nullptr, 1);
        g_deleted.clear();
    }
    void TearDown() override
    {
        objClearDeleteHooks();
        engineSetMotionClock(nullptr, 1);
        lightShutdown();
    }
};

// A unit cube's top face split in two triangles plus a square side face, with one surface.
Object3D* makeModel()
{
    // The caller owns the node and releases it with objFree or objFreeTree.
    Object3D* node = objNew();
    node->pointCount = 6;
    node->points = pointArrayNew(6);
    // Points 0 to 3 form a square at z = 0; points 4 and 5 lie above its y = 0 edge. The winding
    // gives both triangles the normal +z and the side face 0, 4, 5, 1 the normal +y.
    const Vec3 pts[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}};
    std::memcpy(node->points, pts, sizeof pts);
    node->pointAlpha = static_cast<float*>(std::calloc(6, sizeof(float)));
    // Three index lists back to back, 3 + 3 + 4 = 10 entries, which is why the polygons below
    // start at offsets 0, 3 and 6.
    const uint16_t lists[] = {0, 1, 2, 0, 2, 3, 0, 4, 5, 1};
    node->pointIndexHeapSize = sizeof lists;
    node->pointIndexHeap = byteArrayNew(node->pointIndexHeapSize);
    std::memcpy(node->pointIndexHeap, lists, sizeof lists);
    node->polygonCount = 3;
    node->polygons = polygonArrayNew(3);
    auto* idx = reinterpret_cast<uint16_t*>(node->pointIndexHeap);
    node->polygons[0].pointIndices = idx;
    node->polygons[0].vertexCount = 3;
    node->polygons[1].pointIndices = idx + 3;
    node->polygons[1].vertexCount = 3;
    node->polygons[2].pointIndices = idx + 6;
    node->polygons[2].vertexCount = 4;
    node->surfaceCount = 1;
    node->surfaces = surfaceArrayNew(1);
    Surface& s = node->surfaces[0];
    std::strcpy(s.name, "hull");
    s.smoothingAngle = 1.0f;
    s.polygonCount = 3;
    s.polygonCapacity = 4;
    // calloc leaves entry 0 at polygon 0, so only entries 1 and 2 need setting. The fourth slot is
    // spare capacity and polygonCount leaves it out.
    s.polygonList = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
    s.polygonList[1] = 1;
    s.polygonList[2] = 2;
    objAddAreaName(node, "hull");
    objAddAreaName(node, "bridge");
    return node;
}

TEST_F(ObjectTest, NewNodeDefaults)
{
    Object3D* node = objNew();
    Mat3 identity;
    matIdentity(identity);
    // A bytewise comparison is stricter than a float one: it would also reject a -0.0 in place of
    // 0.0.
    EXPECT_EQ(std::memcmp(&node->orientation, &identity, sizeof identity), 0);
    EXPECT_EQ(node->tag, -1);
    EXPECT_EQ(node->motionSteps, 101);
    EXPECT_EQ(node->lightFactor, 1.0f);
    EXPECT_EQ(node->visibility, 1.0f);
    // No clock is installed here, and the update still has to bring the initial 101 steps down to
    // 0.
    objUpdateMotion(node);
    EXPECT_EQ(node->motionSteps, 0);
    objFree(node);
}

TEST_F(ObjectTest, OrientationSettersComposeZYX)
{
    Object3D* node = objNew();
    objSetOrientation(node, 0, 0, 0);
    Mat3 identity;
    matIdentity(identity);
    EXPECT_EQ(std::memcmp(&node->orientation, &identity, sizeof identity), 0);
    objSetOrientation(node, 0.7f, 0, 0);
    Mat3 rx;
    matRotationX(rx, 0.7f);
    EXPECT_EQ(std::memcmp(&node->orientation, &rx, sizeof rx), 0);

    objSetOrientation(node, 0.3f, 0.5f, 0.9f);
    Mat3 expect;
    Mat3 ry;
    Mat3 rz;
    matRotationX(rx, 0.3f);
    matRotationY(ry, 0.5f);
    matRotationZ(rz, 0.9f);
    matMultiply(rx, ry, expect);      // Ry · Rx
    // The result is written over the first operand, so matMultiply has to cope with an output that
    // aliases an input.
    matMultiply(expect, rz, expect);  // Rz · Ry · Rx
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(node->orientation.m[i][j], expect.m[i][j], 1e-6f);
        }
    }
    // objRotate turns about the node's own axes: R · S.
    Mat3 before = node->orientation;
    // Passing s first to matMultiply yields before · s, the turn in the node's own frame; the
    // other order would turn it about the parent's axes.
    objRotate(node, 0, 0, 0.25f);
    Mat3 s;
    matRotationZ(s, 0.25f);
    Mat3 after;
    matMultiply(s, before, after);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(node->orientation.m[i][j], after.m[i][j], 1e-6f);
        }
    }
    objFree(node);
}

int g_moveCalls = 0;
Vec3 g_lastMove;
// Returns 5, an arbitrary value, so that the test can tell that objMoveLocal hands the callback's
// result back to its caller.
int recordMove(Object3D*, const Vec3* d)
{
    ++g_moveCalls;
    g_lastMove = *d;
    return 5;
}

TEST_F(ObjectTest, PlacementCallsTheMoveCallback)
{
    Object3D* node = objNew();
    objSetMoveCallback(node, recordMove);
    g_moveCalls = 0;
    objSetPosition(node, 1, 2, 3);
    EXPECT_EQ(g_moveCalls, 1);
    EXPECT_EQ(g_lastMove.z, 3.0f);
    // After a quarter turn about z the node's own x axis points along the parent's +y. A local
    // move of (1, 0, 0) therefore takes the position from (1, 2) to (1, 3), and the callback sees
    // the turned offset.
    objSetOrientation(node, 0, 0, static_cast<float>(M_PI / 2));
    EXPECT_EQ(objMoveLocal(node, 1, 0, 0), 5);
    EXPECT_NEAR(g_lastMove.y, 1.0f, 1e-6f);
    EXPECT_NEAR(node->position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(node->position.y, 3.0f, 1e-6f);
    objFree(node);
}

TEST_F(ObjectTest, MotionStepUsesTheClock)
{
    Object3D* node = objNew();
    objUpdateMotion(node);
    Mat3 identity;
    matIdentity(identity);
    EXPECT_EQ(std::memcmp(&node->orientation, &identity, sizeof identity), 0);
    EXPECT_EQ(std::memcmp(&node->stepRotation, &identity, sizeof identity), 0);

    // 1000 ticks make one second, so the later clock value of 500 stands for a step of 0.5 s.
    engineSetMotionClock(testClock, 1000);
    g_clockValue = 0;
    // An impulse is a turn applied whole at the next update and then cleared. It takes effect even
    // though no time has passed, while the velocity of 10 moves the node by 10 x 0 = 0.
    objSetAngularImpulse(node, 0, 0, 0.1f);
    objSetWorldVelocity(node, 10, 0, 0);
    objUpdateMotion(node);
    EXPECT_EQ(node->position.x, 0.0f);  // no time passed
    EXPECT_NEAR(std::atan2(node->orientation.m[1][0], node->orientation.m[0][0]), 0.1f, 1e-6f);
    EXPECT_EQ(node->angularImpulse.z, 0.0f);

    g_clockValue = 500;
    objStopMotion(node);
    // Back to no rotation, so that the local x velocity set below moves the node along the
    // parent's x.
    objSetOrientation(node, 0, 0, 0);
    objSetWorldVelocity(node, 0, 0, 0);
    objSetLocalVelocity(node, 2, 0, 0);
    node->acceleration = Vec3{4, 0, 0};
    objUpdateMotion(node);
    // The position advances with the velocity from before the step: 2 x 0.5 = 1. Adding the
    // acceleration first would give 4 x 0.5 = 2.
    EXPECT_FLOAT_EQ(node->position.x, 1.0f);
    // Velocity grows by acceleration x dt (4 x 0.5).
    EXPECT_FLOAT_EQ(node->localVelocity.x, 4.0f);
    objFree(node);
}

TEST_F(ObjectTest, TreeLinksFindAndFreeOrder)
{
    Object3D* root = objNew();
    Object3D* a = objNew();
    Object3D* b = objNew();
    Object3D* grandchild = objNew();
    objAttach(root, a);
    objAttach(root, b);  // b becomes the first child
    objAttach(a, grandchild);
    EXPECT_EQ(root->firstChild, b);
    EXPECT_EQ(b->nextSibling, a);
    a->tag = 7;
    grandchild->tag = 7;
    b->tag = 3;
    // Both a and its child carry tag 7; the search has to meet the parent before its descendants.
    EXPECT_EQ(objFindByTag(root, 7), a);
    EXPECT_EQ(objFindByTag(root, 3), b);
    EXPECT_EQ(objFindByTag(root, 99), nullptr);

    objAttach(b, grandchild);  // moves
    EXPECT_EQ(a->firstChild, nullptr);
    EXPECT_EQ(grandchild->parent, b);
    objDetach(root);  // a root stays as it is
    EXPECT_EQ(root->firstChild, b);

    ASSERT_EQ(objAddDeleteHook(recordDelete), 1);
    objFreeTree(root);
    // The grandchild now hangs under b, the first child, so it goes first; children are freed
    // before their parent and the root comes last.
    ASSERT_EQ(g_deleted.size(), 4u);
    EXPECT_EQ(g_deleted.back(), root);
    EXPECT_EQ(g_deleted[0], grandchild);
}

TEST_F(ObjectTest, DeleteHooksStopAtSixteen)
{
    // The same function is registered repeatedly, so a duplicate takes a slot of its own and the
    // seventeenth attempt returns 0.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(objAddDeleteHook(recordDelete), 1);
    }
    EXPECT_EQ(objAddDeleteHook(recordDelete), 0);
}

TEST_F(ObjectTest, ClonesShareGeometryAndCopiesOwnIt)
{
    Object3D* model = makeModel();
    // Gives the polygons their vertex normals, which the deep copy below must duplicate rather
    // than share.
    objComputeNormals(model);
    Light* light = static_cast<Light*>(std::calloc(1, sizeof(Light)));
    lightLink(light);
    // Room for two pointers, zeroed, so that a null follows the single light.
    model->lights = static_cast<Light**>(std::calloc(2, sizeof(Light*)));
    model->lights[0] = light;

    std::vector<Object3D*> clones;
    for (int i = 0; i < 5; ++i) {
        clones.push_back(objCloneNode(model));
    }
    // The model's own reference plus one for each of the five clones.
    EXPECT_EQ(arrayRefCount(model->points), 6);
    EXPECT_EQ(arrayRefCount(model->polygons), 6);
    EXPECT_EQ(arrayRefCount(model->surfaces), 6);
    EXPECT_EQ(arrayRefCount(model->pointIndexHeap), 6);
    EXPECT_EQ(clones[0]->points, model->points);
    EXPECT_NE(clones[0]->pointAlpha, model->pointAlpha);
    EXPECT_NE(clones[0]->lights[0], light);
    // Lights are duplicated by a clone, unlike geometry: 1 original + 5 copies.
    EXPECT_EQ(lightCount(), 6);
    EXPECT_EQ(clones[0]->tag, -1);
    EXPECT_EQ(clones[0]->motionSteps, 0);
    EXPECT_STREQ(objAreaName(clones[0], 1), "bridge");

    Object3D* copy = objCopyNode(model);
    EXPECT_NE(copy->points, model->points);
    EXPECT_NE(copy->polygons, model->polygons);
    EXPECT_NE(copy->polygons[0].vertexNormals, model->polygons[0].vertexNormals);
    // This is the last of the ten indices; reading it through the copy shows that the copied lists
    // kept their contents.
    EXPECT_EQ(copy->polygons[2].pointIndices[3], 1);
    EXPECT_EQ(arrayRefCount(copy->points), 1);
    EXPECT_EQ(objAreaNameCount(copy), 2);
    EXPECT_STREQ(objAreaName(copy, 0), "hull");
    EXPECT_STREQ(objAreaName(model, 1), "bridge");
    EXPECT_EQ(objAreaNameCount(model), 2);
    EXPECT_EQ(copy->parent, nullptr);

    for (Object3D* c : clones) {
        objFree(c);
    }
    // Freeing the clones gives back five of the six references. The deep copy held none, since it
    // has arrays of its own.
    EXPECT_EQ(arrayRefCount(model->points), 1);
    objFree(copy);
    objFree(model);
    EXPECT_EQ(lightCount(), 0);
}

TEST_F(ObjectTest, TreeCopiesKeepShape)
{
    Object3D* root = makeModel();
    Object3D* child = makeModel();
    Object3D* sibling = makeModel();
    objAttach(root, sibling);
    objAttach(root, child);
    child->tag = 11;
    // Both functions share one signature, so the same shape checks run on the reference-sharing
    // copy and on the deep one.
    for (auto copyTree : {objCloneTree, objDeepCopyTree}) {
        Object3D* copy = copyTree(root);
        ASSERT_NE(copy->firstChild, nullptr);
        ASSERT_NE(copy->firstChild->nextSibling, nullptr);
        EXPECT_EQ(copy->firstChild->parent, copy);
        EXPECT_EQ(copy->firstChild->nextSibling->parent, copy);
        EXPECT_EQ(copy->firstChild->tag, -1);
        objFreeTree(copy);
    }
    // Back to 1 once the cloned tree is gone, so freeing it released the child's geometry
    // reference too.
    EXPECT_EQ(arrayRefCount(child->points), 1);
    objFreeTree(root);
}

TEST_F(ObjectTest, NormalsSkipColinearStartsAndSmoothWithinTheAngle)
{
    Object3D* node = objNew();
    node->pointCount = 5;
    node->points = pointArrayNew(5);
    // The first three points lie on one line and span no plane; the normal has to come from a
    // later corner, such as 1, 2, 3, which gives +z.
    const Vec3 pts[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    std::memcpy(node->points, pts, sizeof pts);
    node->pointIndexHeap = byteArrayNew(10);
    auto* idx = reinterpret_cast<uint16_t*>(node->pointIndexHeap);
    const uint16_t list[5] = {0, 1, 2, 3, 4};
    std::memcpy(idx, list, sizeof list);
    node->polygonCount = 1;
    node->polygons = polygonArrayNew(1);
    node->polygons[0].pointIndices = idx;
    node->polygons[0].vertexCount = 5;
    objComputeNormals(node);
    EXPECT_EQ(node->polygons[0].flags & kPolyExcluded, 0u);
    EXPECT_NEAR(node->polygons[0].normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(node->polygons[0].planeD, 0.0f, 1e-6f);
    // Keeps just the three points on the line, which leaves no corner to take a normal from.
    node->polygons[0].vertexCount = 3;  // all colinear now
    objComputeNormals(node);
    EXPECT_EQ(node->polygons[0].flags & (kPolyExcluded | kPolyNoNormal), kPolyExcluded | kPolyNoNormal);
    objFree(node);

    // Two faces meeting at 90 degrees: a smoothing angle of 1 rad keeps their normals apart,
    // 1.6 rad blends them at the shared points.
    Object3D* model = makeModel();
    objComputeNormals(model);
    const Polygon& top = model->polygons[0];
    // The right angle is about 1.571 rad, above the limit of 1, so the side face does not tilt
    // this normal.
    EXPECT_NEAR(top.vertexNormals[0].z, 1.0f, 1e-6f);
    objFree(model);
    model = makeModel();
    model->surfaces[0].smoothingAngle = 1.6f;
    objComputeNormals(model);
    // The sum is unweighted: (0,0,1) + (0,0,1) + (0,1,0) = (0,1,2), whose length is the square
    // root of 5.
    const Vec3& shared = model->polygons[0].vertexNormals[0];
    // Point 0 is on both top triangles (+z each) and on the side face (+y).
    EXPECT_NEAR(shared.z, 2.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(shared.y, 1.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(model->polygons[0].vertexNormals[2].z, 1.0f, 1e-6f);  // point 2: top faces only
    objFree(model);
}

TEST_F(ObjectTest, BoundsCentroidAndScale)
{
    Object3D* root = makeModel();
    Object3D* child = makeModel();
    objAttach(root, child);
    objSetPosition(child, 10, 0, 0);
    objComputeBounds(root);
    // The root's bounds take in its children: the child's points at x = 0 to 1, moved by 10, reach
    // 11. The farthest point, such as (11, 1, 0), sets the radius.
    EXPECT_FLOAT_EQ(root->boundsMax.x, 11.0f);
    EXPECT_FLOAT_EQ(root->boundsMin.x, 0.0f);
    EXPECT_NEAR(root->radius, std::sqrt(121.0f + 1.0f), 1e-4f);
    objCentroidRadius(child);
    EXPECT_NEAR(child->centroid.x, 0.5f, 1e-6f);
    // Measured from the node's origin to (1, 1, 0), not from the centroid.
    EXPECT_NEAR(child->maxPointDistance, std::sqrt(2.0f), 1e-6f);
    // A factor of 0 leaves that axis as it is instead of flattening it: x doubles to 2 and y stays
    // 1.
    objScale(child, 2, 0, 1);
    EXPECT_EQ(child->points[1].x, 2.0f);
    EXPECT_EQ(child->points[2].y, 1.0f);
    objLocalBounds(child);
    EXPECT_EQ(child->boundsMax.x, 2.0f);
    objFreeTree(root);
}

TEST_F(ObjectTest, AreaNamesAreCaseBlindAndFlagPastThirtyTwo)
{
    Object3D* node = objNew();
    // The result is the name's index; adding it again in another case returns the existing index
    // and stores nothing new.
    EXPECT_EQ(objAddAreaName(node, "Warp"), 0);
    EXPECT_EQ(objAddAreaName(node, "WARP"), 0);
    char name[16];
    for (int i = 1; i < 33; ++i) {
        std::snprintf(name, sizeof name, "a%d", i);
        EXPECT_EQ(objAddAreaName(node, name), i);
    }
    // One "Warp" plus a1 to a32. The thirty-third name still gets an index and is counted.
    EXPECT_EQ(objAreaNameCount(node), 33);
    objFree(node);
}

}  // namespace
