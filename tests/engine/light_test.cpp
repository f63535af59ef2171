#include "engine/light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "zwk/color.h"

namespace {

double g_time = 0.0;
double testTime()
{
    return g_time;
}
int g_here = 1;
int systemTest(const int32_t*, const int32_t*, const int32_t*)
{
    return g_here;
}
int g_destroyed = 0;
void countDestroy(Light*, void* data)
{
    g_destroyed += *static_cast<int*>(data);
}

class LightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        lightInit();
        engineSetFrameTimeCallback(testTime);
        lightSetSystemTest(nullptr);
        g_time = 0.0;
    }
    void TearDown() override
    {
        lightShutdown();
        engineResetCallbacks();
        lightSetSystemTest(nullptr);
    }
};

TEST_F(LightTest, NewLightsAreLimitedAndStartOff)
{
    Light* l = lightNew(1.5f, 0, 0, 10);
    EXPECT_EQ(l->intensity, 1.0f);
    EXPECT_FLOAT_EQ(l->direction.z, -1.0f);
    EXPECT_EQ(l->flags & kLightOn, 0u);
    EXPECT_EQ(lightNew(NAN, 0, 0, 1)->intensity, 0.0f);
    lightSetIntensity(l, -0.5f);
    EXPECT_EQ(l->intensity, -0.5f);
    EXPECT_NE(l->flags & kLightOn, 0u);
    lightSetIntensity(l, -2.0f);
    EXPECT_EQ(l->intensity, 1.0f);
    lightAddIntensity(l, -1.0f);
    EXPECT_EQ(l->flags & kLightOn, 0u);
    lightMakePoint(l);
    EXPECT_EQ(l->rangeSquared, 65536.0f);
    lightSetPositionXYZ(l, 5, 0, 0);  // point lights keep their direction
    EXPECT_FLOAT_EQ(l->direction.z, -1.0f);
    Vec3 d;
    lightGetDirection(l, d);
    EXPECT_FLOAT_EQ(d.z, 1.0f);
}

TEST_F(LightTest, ListOrderCloneAndFree)
{
    Light* first = lightNew(0.1f, 1, 0, 0);
    Light* second = lightNew(0.2f, 2, 0, 0);
    Light* third = lightNew(0.3f, 3, 0, 0);
    EXPECT_EQ(lightCount(), 3);
    EXPECT_EQ(lightNext(nullptr), third);
    EXPECT_EQ(lightPrevious(nullptr), first);
    EXPECT_EQ(lightNext(third), second);
    Light* copy = lightClone(second);
    EXPECT_EQ(copy->flags & (kLightOn | kLightVisible), kLightOn | kLightVisible);
    EXPECT_EQ(lightNext(nullptr), copy);
    int weight = 5;
    lightSetDestroyCallback(second, countDestroy, &weight);
    g_destroyed = 0;
    EXPECT_EQ(lightFree(second), 3);
    EXPECT_EQ(g_destroyed, 5);
    EXPECT_EQ(lightNext(third), first);
    // Shut-down frees every light, not only the head.
    lightShutdown();
    EXPECT_EQ(lightCount(), 0);
    EXPECT_EQ(lightNext(nullptr), nullptr);
}

TEST_F(LightTest, ActiveListTakesSixteenAndKeepsFadingLightsAlive)
{
    Light* lights[17];
    for (int i = 0; i < 17; ++i) {
        lights[i] = lightNew(0.5f, 0, 0, 1);
        lightOn(lights[i]);
    }
    lightUpdateActive();
    int n = 0;
    while (lightActiveList()[n] != nullptr) {
        ++n;
    }
    EXPECT_EQ(n, 16);
    // The first light made is at the tail and is left out.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(lightActiveList()[i], lights[0]);
    }
    // An explosion-style light that is not located stays active while it fades.
    for (int frame = 0; frame < 5; ++frame) {
        lightAddIntensity(lights[16], -0.01f);
        lightUpdateActive();
        EXPECT_EQ(lightActiveList()[0], lights[16]) << frame;
    }
}

// With dynamic lighting off no light reaches the vertices; switched on again, the next update
// collects the lights as before, and lightInit restores the default.
TEST_F(LightTest, DynamicLightingOffLeavesTheActiveListEmpty)
{
    Light* l = lightNew(0.5f, 0, 0, 1);
    lightOn(l);
    lightSetDynamic(0);
    lightUpdateActive();
    EXPECT_EQ(lightActiveList()[0], nullptr);
    lightSetDynamic(1);
    lightUpdateActive();
    EXPECT_EQ(lightActiveList()[0], l);
    lightSetDynamic(0);
    lightShutdown();
    lightInit();
    EXPECT_EQ(lightGetDynamic(), 1);
}

TEST_F(LightTest, LocatedLightsFollowTheCurrentSystem)
{
    Light* l = lightNew(0.5f, 0, 0, 1);
    lightOn(l);
    l->flags |= kLightLocated;
    lightSetSystemTest(systemTest);
    g_here = 0;
    lightUpdateActive();
    EXPECT_EQ(lightActiveList()[0], nullptr);
    g_here = 1;
    lightUpdateActive();
    EXPECT_EQ(lightActiveList()[0], l);
}

TEST_F(LightTest, PulsingLightsFollowTheTable)
{
    Light* l = lightNew(0.5f, 0, 0, 1);
    lightOn(l);
    l->flags |= kLightPulsing;
    l->pulseAmplitude = 2.0f;
    l->pulseRate = 4.0f;
    g_time = 1.0;  // step 4 of the table: 2.0
    lightUpdateActive();
    EXPECT_FLOAT_EQ(l->currentIntensity, 2.0f);
    g_time = 0.0;
    lightUpdateActive();
    EXPECT_FLOAT_EQ(l->currentIntensity, 1.0f);
}

TEST_F(LightTest, ModulationPatterns)
{
    struct Case {
        int pattern;
        double t;
        float value;
    } cases[] = {
        {0, 0.3, 1.0f},           {2, 0.0, 1.0f}, {2, 0.2, 0.0f},  {2, 1.05, 1.0f}, {3, 0.25, 0.5f},
        {3, 0.75, 0.5f},          {3, 1.2, 0.0f}, {3, 2.1, 0.2f},  {6, 0.0, 0.0f},  {6, 7.0 / 16, 1.0f},
        {6, 12.0 / 16, 3.0f / 7}, {7, 0.4, 1.0f}, {12, 0.4, 1.0f},
    };
    for (const Case& c : cases) {
        g_time = c.t;
        EXPECT_NEAR(lightPatternValue(c.pattern), c.value, 1e-5f) << c.pattern << " at " << c.t;
    }
    // Flickers hold one value per frame and lie in [0, 1).
    const float a = lightPatternValue(1);
    EXPECT_EQ(lightPatternValue(1), a);
    EXPECT_GE(a, 0.0f);
    EXPECT_LT(a, 1.0f);
    const uint32_t firstDraw = 1u * 1103515245u + 12345u;
    EXPECT_FLOAT_EQ(a, ((firstDraw >> 16) & 0x7FFF) / 32768.0f);
    lightUpdateActive();
    EXPECT_NE(lightPatternValue(1), a);

    lightGetLevels()[2] = 0.5f;
    g_time = 0.25;
    lightSelectModulation(2 * 16 + 3);
    EXPECT_FLOAT_EQ(lightModulation(), 0.25f);
}

TEST_F(LightTest, SpotLevelsAndResourceNames)
{
    EXPECT_EQ(lightSpotLevel(30), 2);
    EXPECT_EQ(lightSpotLevel(90), 0);
    EXPECT_EQ(lightSpotLevel(45), 1);
    EXPECT_EQ(lightSpotLevel(10), 3);
    EXPECT_EQ(lightSpotLevel(0), 3);
    int g = -1;
    lightResourceGroup(&g, "nacelle[warp]glow");
    EXPECT_EQ(g, 2);
    lightResourceGroup(&g, "x[AQcb]");
    EXPECT_EQ(g, 8);
    lightResourceGroup(&g, "x[Nothing]");
    EXPECT_EQ(g, 0);
    lightResourceGroup(&g, "x[Warp");
    EXPECT_EQ(g, 0);
    lightResourceGroupByRow(&g, 0);
    EXPECT_EQ(g, 0);
    lightResourceGroupByRow(&g, 22);
    EXPECT_EQ(g, 8);
    lightResourceGroupByRow(&g, 12);
    EXPECT_EQ(g, 1);
}

TEST_F(LightTest, VertexLightingInTheNodeFrame)
{
    Object3D* node = objNew();
    objSetPosition(node, 10, 0, 0);
    // Directional: the direction is the negated position; it lights the normals that look back
    // toward the side it comes from.
    Light* sun = lightNew(0.5f, 0, 0, 10);
    lightOn(sun);
    Light* lamp = lightNew(1.0f, 0, 0, 0);
    lightMakePoint(lamp);
    lightSetRange(lamp, 100);
    lightSetPositionXYZ(lamp, 10, 0, 5);  // 5 above the node's origin
    lightOn(lamp);
    lightSetColor(lamp, 1, 0, 0);
    lightUpdateActive();
    lightsToObjectFrame(node);
    EXPECT_FLOAT_EQ(lamp->localPosition.z, 5.0f);
    EXPECT_FLOAT_EQ(lamp->localPosition.x, 0.0f);
    lightSetAmbientColor(0.5f, 0.5f, 0.5f);
    lightSetAmbient(0.2f);
    lightSelectModulation(0);
    const float in[3] = {0.1f, 0.0f, 0.0f};
    float out[3];
    EXPECT_EQ(lightAtVertex(Vec3{0, 0, 0}, Vec3{0, 0, 1}, node, 1.0f, 0.0f, in, out), 1.0f);
    const float lampPart = 1.0f * 100 * 0.01f * (1.0f / 25.0f) * 5.0f;
    EXPECT_NEAR(out[0], 0.1f + 0.1f + 0.5f + lampPart, 1e-3f);
    EXPECT_NEAR(out[1], 0.1f + 0.5f, 1e-3f);
    // Facing away from both: only the brought colour and ambient.
    lightAtVertex(Vec3{0, 0, 0}, Vec3{0, 0, -1}, node, 1.0f, 0.0f, in, out);
    EXPECT_NEAR(out[0], 0.2f, 1e-5f);
    objFree(node);
}

// Inside a polygon's pair the directional shares of a corner serve the next corners of the same
// normal and diffuse factor; a corner with another normal or factor, or a light changed between
// polygons, is worked out afresh. Every corner comes out bit for bit as when lit alone.
TEST_F(LightTest, CornersOfAPolygonAreLitAsEachAlone)
{
    Object3D* node = objNew();
    objSetPosition(node, 10, 0, 0);
    Light* sun = lightNew(0.5f, 0, 0, 10);
    lightOn(sun);
    Light* side = lightNew(0.7f, 10, 0, 0);
    lightOn(side);
    lightSetColor(side, 0.2f, 0.9f, 0.4f);
    Light* lamp = lightNew(1.0f, 0, 0, 0);
    lightMakePoint(lamp);
    lightSetRange(lamp, 100);
    lightSetPositionXYZ(lamp, 10, 3, 5);
    lightOn(lamp);
    lightUpdateActive();
    lightsToObjectFrame(node);
    lightSetAmbient(0.1f);
    struct Corner {
        Vec3 point;
        Vec3 normal;
        float diffuse;
    };
    const float in[3] = {0.1f, 0.2f, 0.3f};
    const std::vector<std::vector<Corner>> polygons = {
        {{{0, 0, 0}, {0, 0, 1}, 1.0f}, {{1, 0, 0}, {0, 0, 1}, 1.0f}, {{0, 1, 0}, {0, 0, 1}, 1.0f}},  // flat
        {{{0, 0, 0}, {0.6f, 0, 0.8f}, 1.0f}, {{1, 0, 0}, {0, 0.6f, 0.8f}, 1.0f}, {{0, 1, 0}, {0, 0, 1}, 1.0f}},  // smooth
        {{{0, 0, 0}, {0, 0, 1}, 1.0f}, {{1, 0, 0}, {0, 0, 1}, 0.5f}},  // another factor
        {{{0, 0, 0}, {0, 0, -1}, 1.0f}, {{2, 2, 2}, {0, 0, -1}, 1.0f}},  // facing away
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t p = 0; p < polygons.size(); ++p) {
            if (pass == 1) {
                // A light changed between polygons counts at once.
                lightSetColor(side, 0.9f, 0.1f * static_cast<float>(p), 0.3f);
            }
            std::vector<float> alone;
            for (const Corner& c : polygons[p]) {
                float out[3];
                lightAtVertex(c.point, c.normal, node, c.diffuse, 0.0f, in, out);
                alone.insert(alone.end(), out, out + 3);
            }
            std::vector<float> paired;
            lightStartPolygon();
            for (const Corner& c : polygons[p]) {
                float out[3];
                lightAtVertex(c.point, c.normal, node, c.diffuse, 0.0f, in, out);
                paired.insert(paired.end(), out, out + 3);
            }
            lightEndPolygon();
            ASSERT_EQ(paired.size(), alone.size());
            EXPECT_EQ(std::memcmp(paired.data(), alone.data(), alone.size() * sizeof(float)), 0)
                << "pass " << pass << " polygon " << p;
        }
    }
    objFree(node);
}

// Directional lights are brought into a turned child node's frame several at a time and their
// shares summed from a copy: every corner comes out bit for bit as each light worked out alone in
// the node's frame (through the parent's and the child's orientations) and summed in the list's
// order, inside a polygon's pair or out of it.
TEST_F(LightTest, DirectionalLightsInATurnedChildsFrameSumInListOrder)
{
    Object3D* parent = objNew();
    Object3D* child = objNew();
    objAttach(parent, child);
    objSetPosition(parent, 5, 6, 7);
    objSetOrientation(parent, 20000, 51000, 7000);
    objSetOrientation(child, 3000, 90000, 41000);
    for (int i = 0; i < 7; ++i) {
        const float a = 0.9f * static_cast<float>(i);
        Light* light = lightNew(0.15f + 0.1f * static_cast<float>(i), std::cos(a) * 10, std::sin(a) * 10,
                                static_cast<float>(i - 3) * 4);
        lightOn(light);
        lightSetColor(light, 0.2f + 0.1f * static_cast<float>(i), 0.9f - 0.1f * static_cast<float>(i), 0.5f);
    }
    lightUpdateActive();
    lightsToObjectFrame(child);
    lightSetAmbient(0.1f);
    lightSelectModulation(0);
    const float in[3] = {0.2f, 0.1f, 0.3f};
    const float diffuse = 0.8f;
    auto expected = [&](const Vec3& normal, float* out) {
        for (int c = 0; c < 3; ++c) {
            out[c] = lightModulation() * in[c] + 1.0f * lightGetAmbient();
        }
        for (Light* const* l = lightActiveList(); *l != nullptr; ++l) {
            Vec3 d;
            lightGetDirection(*l, d);  // toward the light: the light's own runs away from it
            d = Vec3{-d.x, -d.y, -d.z};
            matTransformTransposed(d, parent->orientation, d);
            matTransformTransposed(d, child->orientation, d);
            const float n = -(normal.x * d.x + normal.y * d.y + normal.z * d.z);
            if (n > 0.0f) {
                const float h = diffuse * lightGetIntensity(*l) * n;
                for (int c = 0; c < 3; ++c) {
                    out[c] += h * lightColorOf(*l)[c];
                }
            }
        }
    };
    const Vec3 normals[] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {-0.48f, 0.6f, -0.64f}, {0, -1, 0}, {0.6f, 0, 0.8f}};
    for (int pass = 0; pass < 2; ++pass) {
        for (const Vec3& normal : normals) {
            float want[3];
            expected(normal, want);
            if (pass == 1) {
                lightStartPolygon();
            }
            for (int corner = 0; corner < 3; ++corner) {
                float got[3];
                lightAtVertex(Vec3{static_cast<float>(corner), 0, 0}, normal, child, diffuse, 0.0f, in, got);
                EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << "pass " << pass << " corner " << corner;
            }
            if (pass == 1) {
                lightEndPolygon();
            }
        }
    }
    objFreeTree(parent);
}

// A corner that no light faces keeps its start bit for bit, the sign of a zero included: lights
// that face away, or lie edge on, add nothing to it, with directional lights alone and beside a
// point light, inside a polygon's pair or out of it.
TEST_F(LightTest, LightsFacingAwayLeaveTheStartAsItIs)
{
    Object3D* node = objNew();
    for (int i = 0; i < 6; ++i) {
        // Behind the normal (0, 0, 1), the last edge on.
        const float z = i < 5 ? -10.0f : 0.0f;
        Light* light = lightNew(0.9f, static_cast<float>(i) - 2.0f, i < 5 ? 1.0f : 0.0f, i < 5 ? z : 0.0f);
        if (i == 5) {
            lightSetPositionXYZ(light, 10, 0, 0);
        }
        lightOn(light);
        lightSetColor(light, 0.5f, 0.25f * static_cast<float>(i), 1.0f);
    }
    // The start's red and blue are -0: -0 brought in plus an ambient of none in a negative colour.
    lightSetAmbientColor(-1.0f, 1.0f, -1.0f);
    lightSetAmbient(0.0f);
    lightSelectModulation(0);
    const float in[3] = {-0.0f, 0.25f, -0.0f};
    const float start[3] = {-0.0f, 0.25f, -0.0f};
    for (const bool withPoint : {false, true}) {
        if (withPoint) {
            Light* lamp = lightNew(1.0f, 0, 0, 0);
            lightMakePoint(lamp);
            lightSetRange(lamp, 10);
            lightSetPositionXYZ(lamp, 0, 0, 50);  // out of reach
            lightOn(lamp);
            node->maxPointDistance = 0.0f;  // kept in the node's list all the same
        }
        lightUpdateActive();
        lightsToObjectFrame(node);
        for (const bool paired : {false, true}) {
            if (paired) {
                lightStartPolygon();
            }
            for (int corner = 0; corner < 2; ++corner) {
                float out[3];
                lightAtVertex(Vec3{static_cast<float>(corner), 0, 0}, Vec3{0, 0, 1}, node, 1.0f, 0.0f, in, out);
                EXPECT_EQ(std::memcmp(out, start, sizeof out), 0)
                    << "point " << withPoint << " paired " << paired << " corner " << corner << ": " << out[0] << " "
                    << out[1] << " " << out[2] << (std::signbit(out[0]) ? " (-0 red)" : " (+0 red)");
            }
            if (paired) {
                lightEndPolygon();
            }
        }
    }
    objFree(node);
}

struct BatchCorner {
    Vec3 normal;
    float diffuse;
    int code;
    float in[3];
};

// Lights the corners one by one with lightAtVertex and at once on each instruction set; every
// output value must match bit for bit.
void expectLitAtOnceAsAlone(const Object3D* node, const std::vector<BatchCorner>& corners, const char* what)
{
    LightCorners batch;
    batch.count = static_cast<int>(corners.size());
    std::vector<float> want;
    for (size_t k = 0; k < corners.size(); ++k) {
        const BatchCorner& c = corners[k];
        lightSelectModulation(c.code);
        float out[3];
        lightAtVertex(Vec3{static_cast<float>(k), 1, 2}, c.normal, node, c.diffuse, 0.0f, c.in, out);
        want.insert(want.end(), out, out + 3);
        EXPECT_EQ(lightModulationOf(c.code), lightModulation()) << "code " << c.code;
        batch.nx[k] = c.normal.x;
        batch.ny[k] = c.normal.y;
        batch.nz[k] = c.normal.z;
        batch.diffuse[k] = c.diffuse;
        batch.modulation[k] = lightModulationOf(c.code);
        batch.red[k] = c.in[0];
        batch.green[k] = c.in[1];
        batch.blue[k] = c.in[2];
    }
    for (const bool avx2 : {false, true}) {
        if (!lightCornersUseAvx2(avx2)) {
            continue;  // the processor lacks it
        }
        LightCorners lit = batch;
        lightCornersAtOnce(lit);
        for (size_t k = 0; k < corners.size(); ++k) {
            const float got[3] = {lit.red[k], lit.green[k], lit.blue[k]};
            EXPECT_EQ(std::memcmp(got, &want[k * 3], sizeof got), 0)
                << what << (avx2 ? ", AVX2" : ", baseline") << ", corner " << k << " of " << corners.size() << ": "
                << got[0] << " " << got[1] << " " << got[2] << (std::signbit(got[0]) ? " (-0 red)" : "")
                << " against " << want[k * 3] << " " << want[k * 3 + 1] << " " << want[k * 3 + 2]
                << (std::signbit(want[k * 3]) ? " (-0 red)" : "");
        }
    }
    lightCornersUseAvx2(true);
}

// Corners lit at once come out bit for bit as each lit alone by lightAtVertex, on the baseline
// instructions and on AVX2: a turned child's frame, a light edge on, a light of negative colour,
// starts of -0 that no light faces (a share facing away is -0, never +0), modulation codes that
// follow the clock and the levels, and runs of corners that end inside a vector step.
TEST_F(LightTest, CornersLitAtOnceMatchEachLitAlone)
{
    Object3D* parent = objNew();
    Object3D* child = objNew();
    objAttach(parent, child);
    objSetOrientation(parent, 20000, 51000, 7000);
    objSetOrientation(child, 3000, 90000, 41000);
    for (int i = 0; i < 9; ++i) {
        const float a = 0.7f * static_cast<float>(i);
        Light* light = lightNew(0.1f + 0.1f * static_cast<float>(i), std::cos(a) * 10, std::sin(a) * 10,
                                static_cast<float>(i - 4) * 3);
        lightOn(light);
        lightSetColor(light, 0.3f + 0.05f * static_cast<float>(i), i == 3 ? -0.5f : 0.8f,
                      0.05f * static_cast<float>(i));
    }
    Light* edgeOn = lightNew(0.6f, 0, 0, 0);
    lightSetPositionXYZ(edgeOn, 0, 0, 10);
    lightOn(edgeOn);
    lightUpdateActive();
    ASSERT_EQ(lightsToObjectFrame(child), 1);
    ASSERT_EQ(lightCornersAtOnceFit(), 1);
    lightGetLevels()[2] = 0.625f;
    g_time = 0.4;
    // The normal the edge-on light lies across, in the child's frame.
    Vec3 across{1, 0, 0};
    matTransformTransposed(across, parent->orientation, across);
    matTransformTransposed(across, child->orientation, across);
    const int codes[] = {0, 2, 3, 6, 0x23, 0x36, 7};
    const struct {
        float ambient;
        float ambientColour[3];
        int corners;
    } cases[] = {{0.1f, {1.0f, 0.5f, 0.25f}, 37}, {0.0f, {-1.0f, 1.0f, -1.0f}, 8}, {0.3f, {0.2f, 0.9f, 0.4f}, 3}};
    for (const auto& c : cases) {
        lightSetAmbientColor(c.ambientColour[0], c.ambientColour[1], c.ambientColour[2]);
        lightSetAmbient(c.ambient);
        std::vector<BatchCorner> corners;
        for (int k = 0; k < c.corners; ++k) {
            const float t = 0.37f * static_cast<float>(k);
            const Vec3 normal{std::cos(t) * std::sin(1.3f * t), std::sin(t) * std::sin(1.3f * t), std::cos(1.3f * t)};
            corners.push_back({k % 5 == 4 ? across : normal, 0.25f * static_cast<float>(1 + k % 4), codes[k % 7],
                               {k % 3 == 0 ? -0.0f : 0.01f * static_cast<float>(k), 0.2f, k % 2 == 0 ? -0.0f : 0.5f}});
        }
        expectLitAtOnceAsAlone(child, corners, "lights all round");
    }
    // Lights all behind the normal (0, 0, 1), one of them edge on, and starts of -0.
    lightShutdown();
    lightInit();
    for (int i = 0; i < 6; ++i) {
        Light* light = lightNew(0.9f, static_cast<float>(i) - 2.0f, 1.0f, i < 5 ? -10.0f : 0.0f);
        lightOn(light);
        lightSetColor(light, 0.5f, i == 2 ? -0.25f : 0.25f * static_cast<float>(i), 1.0f);
    }
    Object3D* node = objNew();
    lightSetAmbientColor(-1.0f, 1.0f, -1.0f);
    lightSetAmbient(0.0f);
    lightUpdateActive();
    lightsToObjectFrame(node);
    std::vector<BatchCorner> behind;
    for (int k = 0; k < 11; ++k) {
        behind.push_back({Vec3{0, 0, 1}, 1.0f, 0, {-0.0f, k % 2 == 0 ? -0.0f : 0.25f, -0.0f}});
    }
    expectLitAtOnceAsAlone(node, behind, "lights behind");
    // A point light needs each corner's place: such a list is lit corner by corner, and so is an
    // empty one. One out of the node's reach is left out of its list, which is then lit at once.
    Light* lamp = lightNew(1.0f, 0, 0, 0);
    lightMakePoint(lamp);
    lightOn(lamp);
    lightSetRange(lamp, 1.0f);
    lightSetPositionXYZ(lamp, 1000.0f, 0.0f, 0.0f);
    child->maxPointDistance = 2.0f;
    lightUpdateActive();
    EXPECT_EQ(lightsToObjectFrame(child), 1);
    EXPECT_EQ(lightCornersAtOnceFit(), 1);
    lightSetPositionXYZ(lamp, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(lightsToObjectFrame(child), 0);
    EXPECT_EQ(lightCornersAtOnceFit(), 0);
    lightSetDynamic(0);
    lightUpdateActive();
    EXPECT_EQ(lightsToObjectFrame(child), 0);
    EXPECT_EQ(lightCornersAtOnceFit(), 0);
    objFree(node);
    objFreeTree(parent);
}

TEST_F(LightTest, AmbientIsLimitedAndIndexed)
{
    lightSetAmbient(2.0f);
    EXPECT_EQ(lightGetAmbient(), 1.0f);
    lightAddAmbient(-5.0f);
    EXPECT_EQ(lightGetAmbient(), 0.0f);
    uint8_t palette[768] = {};
    palette[42 * 3] = 252;
    palette[42 * 3 + 1] = 124;
    color_build_table_from_palette(palette, nullptr);
    lightSetAmbientColor(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(lightGetAmbientIndex(), 42);
    color_reset();
}

}  // namespace
