#include "game/space/sunglow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Seen from near, a sphere's outline lies outside a disc of its radius at its centre: the glow
// grows by 1 / sqrt(1 - (r / d)^2) so that its disc covers the outline (the sphere's polygons
// showed round it as a hard-edged ring), never by more than 8, and not at all from far away.
TEST(SunGlowScale, TheDiscCoversTheSpheresOutlineFromNear)
{
    struct Case {
        float radius;
        float distance;
        float scale;
    };
    const Case cases[] = {
        {100.0f, 1.0e6f, 1.0f},                                  // far: as made
        {100.0f, 150.0f, 1.0f / std::sqrt(1.0f - 4.0f / 9.0f)},  // 1.5 radii: about 1.342
        {100.0f, 200.0f, 1.0f / std::sqrt(0.75f)},               // 2 radii: about 1.155
        {100.0f, 100.5f, 8.0f},                                  // at the surface: the most
        {100.0f, 50.0f, 8.0f},                                   // inside
        {0.0f, 50.0f, 8.0f},                                     // no radius: the most, never a NaN
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(spaceSunGlowScale(c.radius, c.distance), c.scale, 1e-3f) << c.radius << " " << c.distance;
    }
    // Growing steadily as the camera comes in.
    float previous = 1.0f;
    for (float d = 2000.0f; d > 100.0f; d -= 1.0f) {
        const float s = spaceSunGlowScale(100.0f, d);
        EXPECT_GE(s, previous) << d;
        previous = s;
    }
}

}  // namespace

namespace {

// The glow is drawn fully from the corona's edge outward and fades away inside it, gone at 1.5
// radii: from within, its picture would spread a few texels over the whole view.
TEST(SunGlowStrength, FadesInsideTheCoronaAndIsGoneNearTheSun)
{
    struct Case {
        float distance;
        float strength;
    };
    // A sun of radius 240 with its corona at 600 (2.5 radii), as Tarvos.
    const Case cases[] = {
        {1.0e6f, 1.0f}, {1440.0f, 1.0f}, {720.0f, 1.0f}, {600.0f, 1.0f},  // 6 and 3 radii, the edge
        {480.0f, 0.5f},                                                   // half way in
        {360.0f, 0.0f}, {264.0f, 0.0f},  {100.0f, 0.0f}, {0.0f, 0.0f},    // 1.5, 1.1 radii, inside
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(spaceSunGlowStrength(240.0f, 600.0f, c.distance), c.strength, 1e-4f) << c.distance;
    }
    float previous = 0.0f;
    for (float d = 360.0f; d <= 600.0f; d += 1.0f) {
        const float s = spaceSunGlowStrength(240.0f, 600.0f, d);
        EXPECT_GE(s, previous) << d;
        previous = s;
    }
    // A corona no wider than 1.5 radii: drawn fully outside 1.5 radii, never a NaN.
    EXPECT_EQ(spaceSunGlowStrength(240.0f, 300.0f, 400.0f), 1.0f);
    EXPECT_EQ(spaceSunGlowStrength(0.0f, 0.0f, 10.0f), 1.0f);
}

}  // namespace

namespace {

// The sun is drawn at full brightness while it is small in the view and dims steadily as the
// camera comes in, to the floor from 3 radii inward, where its disc covers the whole view.
TEST(SunExposure, DimsSteadilyAsTheSunFillsTheView)
{
    struct Case {
        float distance;
        float exposure;
    };
    // Tarvos again: radius 240.
    const Case cases[] = {
        {1.0e6f, 1.0f},        {2400.0f, 1.0f},       {1560.0f, 0.7f},  // 10 radii, half way
        {720.0f, kSunDimmest}, {360.0f, kSunDimmest}, {0.0f, kSunDimmest},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(spaceSunExposure(240.0f, c.distance), c.exposure, 1e-4f) << c.distance;
    }
    float previous = 1.0f;
    for (float d = 3000.0f; d >= 0.0f; d -= 5.0f) {
        const float e = spaceSunExposure(240.0f, d);
        EXPECT_LE(e, previous) << d;
        previous = e;
    }
    // No radius: full brightness, never a NaN.
    EXPECT_EQ(spaceSunExposure(0.0f, 10.0f), 1.0f);
}

}  // namespace
