/*
 * Checks the polygon and line clippers, the point projection and the distance fade against values
 * worked out by hand. The fixture sets a view and a stamp, then writes camera-space points into
 * the shared vertex records, and a work polygon holds indices into them. Clipping rewrites that
 * index list in place and adds records, so results are read through the polygon's indices. The
 * view is global: some tests replace it, and SetUp sets it again for the next one.
 */
#include "engine/clip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/poly_fixture.h"

namespace {

PolyView testView(int w, int h)
{
    return polyfixture::makeView(w, h, 1000.0f);
}

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        polySetView(testView(640, 480));
        polySetCurrentStamp(5);
    }

    // Puts camera-space points into records 0.. and a work polygon over them.
    WorkPolygon polygonOf(std::initializer_list<Vec3> points)
    {
        // The polygon holds record indices, not coordinates. The next call writes from record 0
        // again, so a polygon built earlier must not be used after it.
        WorkPolygon p{};
        VertexRecord* r = polyVertexRecords();
        int i = 0;
        for (const Vec3& v : points) {
            r[i] = VertexRecord{};
            r[i].x = v.x;
            r[i].y = v.y;
            r[i].z = v.z;
            r[i].red = static_cast<float>(i);
            r[i].u = static_cast<float>(10 * i);
            p.vertices[i] = i;
            ++i;
        }
        p.count = static_cast<uint16_t>(i);
        // Records made while clipping start after the input points, so they do not overwrite
        // vertices that are still to be read.
        polySetNextFreeRecord(i);
        return p;
    }
};

TEST_F(ClipTest, ClipCodesAgainstTheViewVolume)
{
    struct Case {
        Vec3 p;
        uint32_t code;
    };
    // At z = 10 the side planes lie at x = -10 and 10, and top and bottom at y = 7.5 and -7.5,
    // since 480 / 640 = 0.75. The last point breaks three planes and needs their bits combined.
    const Case cases[] = {
        {{0, 0, 10}, 0},           {{0, 0, 0.5f}, kClipNear},  {{0, 0, 2000}, kClipFar},
        {{-11, 0, 10}, kClipLeft}, {{11, 0, 10}, kClipRight},  {{10, 0, 10}, 0},  // on the plane is inside
        {{0, 8, 10}, kClipTop},    {{0, -8, 10}, kClipBottom}, {{-20, 20, 0.5f}, kClipLeft | kClipTop | kClipNear},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(polyClipCode(c.p.x, c.p.y, c.p.z), c.code) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST_F(ClipTest, PolygonVertexCountsAgainstOnePlane)
{
    struct Case {
        const char* name;
        std::initializer_list<Vec3> points;
        uint32_t plane;
        int count;
    };
    // A cut drops the outside vertices and adds two crossings: one behind gives 3 - 1 + 2 = 4, two
    // behind give 3 - 2 + 2 = 3. A vertex at distance 0 counts as inside, so the last case gains
    // nothing.
    const Case cases[] = {
        {"inside", {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, kClipNear, 3},
        {"one behind", {{0, 0, 0}, {1, 0, 5}, {0, 1, 5}}, kClipNear, 4},
        {"two behind", {{0, 0, 0}, {1, 0, 0}, {0, 1, 5}}, kClipNear, 3},
        {"all behind", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, kClipNear, 0},
        {"square corner", {{-20, -1, 10}, {0, -1, 10}, {0, 1, 10}, {-20, 1, 10}}, kClipLeft, 4},
        {"square cut corner", {{-15, 0, 10}, {0, -5, 10}, {5, 0, 10}, {0, 5, 10}}, kClipLeft, 5},
        {"vertex on the plane", {{0, 0, 1}, {1, 0, 5}, {0, 1, 5}}, kClipNear, 3},
    };
    for (const Case& c : cases) {
        WorkPolygon p = polygonOf(c.points);
        const ClipDistanceFn distance = polyClipDistanceFor(c.plane);
        EXPECT_EQ(polyClipPolygon(&p, distance, 1), c.count) << c.name;
        ASSERT_EQ(p.count, c.count) << c.name;
        for (int i = 0; i < p.count; ++i) {
            EXPECT_GE(distance(polyVertexRecords()[p.vertices[i]]), -1e-4f) << c.name;
        }
    }
}

TEST_F(ClipTest, NewVerticesInterpolateAndWaitForProjection)
{
    WorkPolygon p = polygonOf({{0, 0, -1}, {0, 0, 3}, {4, 0, 3}});
    ASSERT_EQ(polyClipPolygon(&p, clipDistanceNear, 1), 4);
    // Edge 2 -> 0 enters first: z from 3 to -1 reaches 1 half way.
    const VertexRecord& a = polyVertexRecords()[p.vertices[0]];
    EXPECT_GE(p.vertices[0], 3);
    EXPECT_FLOAT_EQ(a.z, 1.0f);
    EXPECT_FLOAT_EQ(a.x, 2.0f);
    EXPECT_FLOAT_EQ(a.red, 1.0f);  // 2 -> 0 half way
    EXPECT_FLOAT_EQ(a.u, 10.0f);
    EXPECT_EQ(a.projectStamp, 4);
    const VertexRecord& b = polyVertexRecords()[p.vertices[1]];
    EXPECT_FLOAT_EQ(b.z, 1.0f);
    EXPECT_FLOAT_EQ(b.red, 0.5f);
    EXPECT_EQ(p.vertices[2], 1);
    EXPECT_EQ(p.vertices[3], 2);

    // Untextured polygons leave u and v of new records alone.
    WorkPolygon q = polygonOf({{0, 0, -1}, {0, 0, 3}, {4, 0, 3}});
    // Rebuilding the polygon set the next free record back to 3, so the first crossing takes this
    // record and must leave the mark in place.
    polyVertexRecords()[3].u = 99.0f;
    polyClipPolygon(&q, clipDistanceNear, 0);
    EXPECT_FLOAT_EQ(polyVertexRecords()[q.vertices[0]].u, 99.0f);
}

TEST_F(ClipTest, ClipByCodeRunsOnlyTheFlaggedPlanes)
{
    // With the left plane alone, the vertex at x = 20 stays although it lies outside the right
    // plane: 3 - 1 + 2 = 4. With both planes, two corners are cut and five vertices result.
    WorkPolygon p = polygonOf({{-20, 0, 10}, {20, 0, 10}, {0, 5, 10}});
    EXPECT_EQ(polyClipPolygonByCode(&p, kClipLeft, 0), 4);
    WorkPolygon q = polygonOf({{-20, 0, 10}, {20, 0, 10}, {0, 5, 10}});
    EXPECT_EQ(polyClipPolygonByCode(&q, kClipLeft | kClipRight, 0), 5);
}

TEST_F(ClipTest, ScreenLineClips)
{
    polySetView(testView(100, 50));
    struct Case {
        ScreenPoint a, b;
        int result;
        ScreenPoint ca, cb;
    };
    const int32_t one = 65536;
    // Result 2 means unchanged, 1 clipped and 0 rejected. The third line runs from x = -10 to 10,
    // so it meets x = 0 half way, at depth 50. The fourth ends at y = 49, the last row of a view
    // 50 high.
    const Case cases[] = {
        {{10 * one, 10 * one, 0}, {20 * one, 20 * one, 0}, 2, {10 * one, 10 * one, 0}, {20 * one, 20 * one, 0}},
        {{-10 * one, 10 * one, 0}, {-5 * one, 20 * one, 0}, 0, {}, {}},
        {{-10 * one, 10 * one, 0}, {10 * one, 10 * one, 100}, 1, {0, 10 * one, 50}, {10 * one, 10 * one, 100}},
        {{50 * one, -10 * one, 0}, {50 * one, 90 * one, 0}, 1, {50 * one, 0, 0}, {50 * one, 49 * one, 0}},
    };
    for (const Case& c : cases) {
        ScreenPoint a = c.a;
        ScreenPoint b = c.b;
        int32_t ia = 0;
        int32_t ib = 0x10000;
        EXPECT_EQ(polyClipLine2D(&a, &b, &ia, &ib), c.result);
        if (c.result != 0) {
            EXPECT_EQ(a.x, c.ca.x);
            EXPECT_EQ(a.y, c.ca.y);
            EXPECT_EQ(a.depth, c.ca.depth);
            EXPECT_EQ(b.x, c.cb.x);
            EXPECT_EQ(b.y, c.cb.y);
        }
    }
    ScreenPoint a{-100 * one, 10 * one, 0};
    ScreenPoint b{100 * one, 10 * one, 0};
    int32_t rgbA[3] = {0, 0, 0};
    int32_t rgbB[3] = {31 << 16, 0, 0};
    EXPECT_EQ(polyClipLine2DGouraud(&a, &b, rgbA, rgbB), 1);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(rgbA[0], (31 << 16) / 2);
}

TEST_F(ClipTest, ProjectionValues)
{
    float out[3] = {7, 8, 9};
    projectPointFloat(Vec3{0, 0, 128}, out);
    EXPECT_FLOAT_EQ(out[0], 320.0f);
    EXPECT_FLOAT_EQ(out[1], 240.0f);
    EXPECT_NEAR(out[2], 0.0f, 1e-3f);
    out[0] = 7;
    out[1] = 8;
    projectPointFloat(Vec3{1, 1, -5}, out);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 8.0f);
    EXPECT_EQ(out[2], 0.0f);
    // One scale of 320 serves both axes: 320 * 64 / 128 = 160 to the right and 320 * 32 / 128 = 80
    // up, as screen y grows downward.
    projectPointFloat(Vec3{64, 32, 128}, out);
    EXPECT_NEAR(out[0], 320.0f + 160.0f, 1e-2f);
    EXPECT_NEAR(out[1], 240.0f - 80.0f, 1e-2f);
    projectPointFloat(Vec3{0, 0, 1e9f}, out);
    EXPECT_NEAR(out[2], 32767.0f, 0.01f);
    int32_t fixed[3];
    projectPointFixed(Vec3{64, 32, 128}, fixed);
    EXPECT_NEAR(fixed[0], 480 * 65536, 64);
    EXPECT_NEAR(fixed[1], 160 * 65536, 64);
    EXPECT_NEAR(fixed[2], 0, 64);
}

TEST_F(ClipTest, DistanceFade)
{
    PolyView v = testView(64, 48);
    v.nearClip = 10.0f;
    v.farClip = 110.0f;
    v.fadeFactor1 = 0.5f;
    polySetView(v);
    // The expected values fit a ramp from 60, half way between near and far, up to 110: z = 85
    // gives (85 - 60) / 50 = 0.5, and z = 500 is held at 1.
    EXPECT_EQ(polyDistanceFade(Vec3{0, 0, 50}), 0.0f);
    EXPECT_FLOAT_EQ(polyDistanceFade(Vec3{0, 0, 85}), 0.5f);
    EXPECT_FLOAT_EQ(polyDistanceFade(Vec3{0, 0, 500}), 1.0f);
    v.fadeFactor1 = 1.0f;
    polySetView(v);
    EXPECT_EQ(polyDistanceFade(Vec3{0, 0, 100}), 0.0f);
}

}  // namespace
